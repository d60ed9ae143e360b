#pragma once

// Standard-container allocator over the kit's memory, so containers inside the kit count too.

#include <cstddef>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

namespace PhysicsKit
{
template<class T>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U>&)
    {}

    T* allocate(size_t count)
    {
        void* memory = btAlignedAlloc(count * sizeof(T), 16);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { btAlignedFree(pointer); }

    template<class U>
    bool operator==(const KitAllocator<U>&) const
    {
        return true;
    }
};
} // namespace PhysicsKit
