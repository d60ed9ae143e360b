// The global operators new and delete of the whole process (every C++ library in it included)
// go through the memory manager under kMemNewDelete. They may run before main and after static
// destruction, on any thread: the manager is built on first use and never destroyed.
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
void* AllocateNew(size_t size, size_t alignment, const char* file)
{
    void* ptr = GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    // The out-of-memory report has been printed; a throwing new may not return null.
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

void* AllocateNewNothrow(size_t size, size_t alignment) noexcept
{
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void DeleteBlock(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

size_t NewSize(size_t size)
{
    return size == 0 ? 4 : size;
}
}

void* operator new(size_t size) { return AllocateNew(NewSize(size), kDefaultMemoryAlignment, "Overloaded New"); }
void* operator new[](size_t size) { return AllocateNew(NewSize(size), kDefaultMemoryAlignment, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateNew(NewSize(size), size_t(alignment), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateNew(NewSize(size), size_t(alignment), "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, kDefaultMemoryAlignment); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, kDefaultMemoryAlignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, size_t(alignment)); }

void operator delete(void* ptr) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, size_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, size_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
