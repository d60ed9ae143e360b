/*
 * Routes the kit's allocations through one replaceable hook, held in an atomic pointer that starts
 * at a system-heap allocator. Blocks carry no note of the hook that made them: Free uses whichever
 * is installed at that moment, so changing it while blocks are live would hand them to the wrong
 * allocator.
 */
#include "Platform/GIKit/GIKitMemory.h"

#include <atomic>
#include <cstdlib>

namespace GIKit
{
namespace
{
// The system heap, for a process that installs no hook.
class SystemAllocator final : public IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, int, const char*) override
    {
        if (alignment < alignof(std::max_align_t))
            alignment = alignof(std::max_align_t);
        // aligned_alloc wants a size that is a multiple of the alignment.
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        // With 16-byte alignment, 20 bytes become 32. A zero size still requests one alignment
        // unit.
        return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    }
    void Free(void* pointer, const char*, int, const char*) override { std::free(pointer); }
};

SystemAllocator s_SystemAllocator;
std::atomic<IAllocator*> s_Allocator{&s_SystemAllocator};
} // namespace

void SetAllocator(IAllocator* allocator)
{
    // The pointer is never null, so GetAllocator can dereference it unchecked.
    s_Allocator.store(allocator != nullptr ? allocator : &s_SystemAllocator);
}

IAllocator& GetAllocator()
{
    return *s_Allocator.load();
}

void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description)
{
    return GetAllocator().Allocate(size, alignment, file, line, description);
}

void Free(void* pointer, const char* file, int line, const char* description)
{
    if (pointer != nullptr)
        GetAllocator().Free(pointer, file, line, description);
}
} // namespace GIKit
