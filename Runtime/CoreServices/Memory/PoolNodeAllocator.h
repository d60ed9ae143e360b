#pragma once

#include <cstddef>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"

// The process-wide pool of Size-byte blocks ("mempoolalloc", bubbles of 0x8000 bytes), made on
// first use and kept until runtime clean-up. Shared by every container whose nodes have that size.
template<size_t Size>
MemoryPool& GetNodeMemoryPool()
{
    static MemoryPool* pool = [] {
        MemoryPool* created = ZOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", int(Size), 0x8000);
        RegisterMemoryPool(created);
        return created;
    }();
    return *pool;
}

// A standard allocator whose single-node allocations (list and tree nodes) come from the node
// pool of their size, so that inserting and erasing does not reach the general allocator.
template<class T>
struct PoolNodeAllocator
{
    using value_type = T;

    PoolNodeAllocator() = default;
    template<class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        void* block = count == 1 ? GetNodeMemoryPool<sizeof(T)>().Allocate() : ::operator new(count * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, size_t count)
    {
        if (count == 1)
            GetNodeMemoryPool<sizeof(T)>().Deallocate(block);
        else
            ::operator delete(block);
    }

    template<class U>
    bool operator==(const PoolNodeAllocator<U>&) const
    {
        return true;
    }
};
