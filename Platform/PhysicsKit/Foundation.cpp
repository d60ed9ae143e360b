/*
 * Holds the process's single foundation and sends Bullet's memory through the allocator callback
 * it was given. create() checks its input, allocates and publishes the foundation, then installs
 * AllocateBlock and FreeBlock as Bullet's hooks; kit objects reach the same hooks through
 * btAlignedAlloc. Successful allocations raise s_LiveBlocks and frees lower it, and release()
 * refuses to run until the count is back at zero.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include <LinearMath/btAlignedAllocator.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
namespace
{
Foundation* s_Foundation = nullptr;
// Kit blocks alive besides the foundation itself; written from any thread that runs kit code.
std::atomic<int64_t> s_LiveBlocks{0};

void* AllocateBlock(size_t size, int alignment)
{
    // Bullet asks for at most 16 bytes of alignment, which every allocator block has.
    if (alignment > 16)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "PhysicsKit: alignment %d is not supported", alignment);
        return nullptr;
    }
    // s_Foundation is used without a test, so the hooks may be installed only after it is set and
    // must be removed before it is cleared.
    void* block = s_Foundation->getAllocatorCallback().allocate(size, "PhysicsKit", __FILE__, __LINE__);
    if (block == nullptr)
    {
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "PhysicsKit: out of memory allocating %zu bytes", size);
        return nullptr;
    }
    s_LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* AllocateUnaligned(size_t size)
{
    return AllocateBlock(size, 16);
}

void FreeBlock(void* block)
{
    // Freeing null matches no allocation, so it must not lower the count.
    if (block == nullptr)
        return;
    s_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    s_Foundation->getAllocatorCallback().deallocate(block);
}
} // namespace

void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr)
        return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    s_Foundation->getErrorCallback().reportError(code, message, file, line);
}

void* KitObject::operator new(size_t size) noexcept
{
    // Kit objects are made only through create calls, which test for null.
    return btAlignedAlloc(size, 16);
}

void KitObject::operator delete(void* pointer)
{
    btAlignedFree(pointer);
}

Foundation* Foundation::create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (s_Foundation != nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Foundation::create: a foundation already exists");
        return nullptr;
    }
    if (version != kVersion)
    {
        // Goes straight to the caller's callback, since ReportError stays silent while there is no
        // foundation.
        errors.reportError(kErrorInvalidParameter, "Foundation::create: wrong version", __FILE__, __LINE__);
        return nullptr;
    }
    // Taken straight from the allocator, so the foundation's own memory is not counted in
    // s_LiveBlocks and does not block release().
    void* memory = allocator.allocate(sizeof(Foundation), "Foundation", __FILE__, __LINE__);
    if (memory == nullptr)
    {
        errors.reportError(kErrorOutOfMemory, "Foundation::create: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    s_Foundation = ::new (memory) Foundation(allocator, errors);
    // Installed before any Bullet object exists, so every Bullet block comes from the allocator.
    btAlignedAllocSetCustom(AllocateUnaligned, FreeBlock);
    btAlignedAllocSetCustomAligned(AllocateBlock, FreeBlock);
    return s_Foundation;
}

bool Foundation::release()
{
    const int64_t live = s_LiveBlocks.load(std::memory_order_relaxed);
    if (live != 0)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                    "Foundation::release: %lld kit blocks are still alive", static_cast<long long>(live));
        return false;
    }
    // Null puts Bullet's default allocators back.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    // The reference is a member of the object about to be destroyed, so it is copied out first.
    AllocatorCallback& allocator = m_Allocator;
    s_Foundation = nullptr;
    this->~Foundation();
    allocator.deallocate(this);
    return true;
}
} // namespace PhysicsKit
