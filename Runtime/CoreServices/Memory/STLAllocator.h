#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// Routes a standard container's memory through the memory manager under a fixed label.
// A failed allocation (reported by the manager) throws std::bad_alloc, as containers require.
template<class T, MemLabelIdentifier Label = kMemSTLId, int Alignment = kDefaultMemoryAlignment>
class stl_allocator
{
public:
    using value_type = T;

    template<class U>
    struct rebind
    {
        using other = stl_allocator<U, Label, Alignment>;
    };

    stl_allocator() noexcept = default;
    template<class U>
    stl_allocator(const stl_allocator<U, Label, Alignment>&) noexcept
    {}

    T* allocate(size_t count)
    {
        // A count whose byte size does not fit asks for the largest size, which fails as usual.
        size_t bytes;
        if (__builtin_mul_overflow(count, sizeof(T), &bytes))
            bytes = SIZE_MAX;
        void* ptr = AllocateWithLabel(bytes, Alignment, Label, kAllocateOptionNone, "", __LINE__);
        if (ptr == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(ptr);
    }
    void deallocate(T* ptr, size_t) noexcept { FreeWithLabelNoexcept(ptr, Label); }

    template<class U>
    bool operator==(const stl_allocator<U, Label, Alignment>&) const noexcept
    {
        return true;
    }
};
