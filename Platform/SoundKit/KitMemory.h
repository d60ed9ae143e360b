#pragma once

// Every kit allocation goes through here, so that the memory callbacks see all of it.

#include <cstddef>
#include <new>
#include <utility>

#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
void* KitAlloc(size_t size, MemoryType type);
// Keeps the contents up to the smaller size; null (old block intact) on failure.
void* KitRealloc(void* pointer, size_t size, MemoryType type);
void KitFree(void* pointer, MemoryType type);

template<class T, class... Args>
T* KitNew(MemoryType type, Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), type);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void KitDelete(T* object, MemoryType type)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, type);
}

// Standard-container allocator over the kit's memory.
template<class T, MemoryType Type = kMemoryNormal>
struct KitAllocator
{
    using value_type = T;
    template<class U>
    struct rebind
    {
        using other = KitAllocator<U, Type>;
    };

    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U, Type>&)
    {}

    T* allocate(size_t count)
    {
        void* memory = KitAlloc(count * sizeof(T), Type);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer, Type); }

    template<class U>
    bool operator==(const KitAllocator<U, Type>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const KitAllocator<U, Type>&) const
    {
        return false;
    }
};
} // namespace SoundKit
