#pragma once

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/TlsfHeap.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"
#include "Runtime/CoreServices/Threads/Thread.h"

// A pool heap: requests are carved out of large system blocks ("pools") by a TLSF heap each;
// requests too large for a pool get a system block of their own. Requests whose rounded size
// is below the split size use the first pool list, others the second. With the locking flag
// every operation takes the allocator's spin lock and any thread may call it; the lock is held only
// for the pool and list work, never across a copy, a system block of a large request or a log line,
// and no locked step calls back into the allocator (the lock is not recursive).
template<class LowLevel = LowLevelAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
        : BaseAllocator(name), m_SplitSize(splitSize), m_UseLocking(useLocking), m_PoolSize(poolSize)
    {
    }

    ~DynamicHeapAllocator() override
    {
        SpinLockScope lock(m_Lock);
        for (PoolList* list : {&m_SmallPools, &m_LargePools})
        {
            while (list->head != nullptr)
            {
                Pool* pool = list->head;
                Unlink(*list, pool);
                pool->heap->Destroy();
                LowLevel::Free(pool->memory, pool->size);
                LowLevel::Free(pool, sizeof(Pool));
            }
        }
        while (m_LargeBlocks != nullptr)
        {
            LargeBlock* block = m_LargeBlocks;
            m_LargeBlocks = block->next;
            LowLevel::Free(block->raw, block->rawSize);
            LowLevel::Free(block, sizeof(LargeBlock));
        }
    }

    // The size a request occupies before the TLSF search: the alignment, then a granule of
    // 1/32 to 1/64 of the size above 32 bytes, so that similar sizes share free blocks.
    static size_t GetRoundedSize(size_t size, size_t alignment)
    {
        size_t rounded = (size + alignment - 1) & ~(alignment - 1);
        if (rounded > 32)
        {
            int shift = 63 - __builtin_clzll(rounded / 32);
            size_t granule = size_t(1) << shift;
            rounded = (rounded + granule - 1) & ~(granule - 1);
        }
        return rounded;
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        alignment = NormalizeAlignment(alignment);
        // Also bounds the rounding below: a request whose block size does not fit is refused.
        size_t rawSize;
        if (!AllocationHeader::GetRawSize(size, alignment, rawSize))
            return nullptr;
        size_t rounded = GetRoundedSize(size, alignment);
        {
            OptionalLock lock(*this, m_UseLocking);
            if (void* ptr = AllocateInPools(size, rounded, alignment))
                return ptr;
        }
        return AllocateLargeBlock(size, alignment, rawSize);
    }

    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        if (ptr == nullptr)
            return Allocate(size, alignment);
        if (size == 0)
        {
            Deallocate(ptr);
            return nullptr;
        }
        alignment = NormalizeAlignment(alignment);
        size_t rawSize;
        if (!AllocationHeader::GetRawSize(size, alignment, rawSize))
            return nullptr;
        size_t oldSize;
        {
            OptionalLock lock(*this, m_UseLocking);
            if (Pool* pool = FindPool(ptr))
            {
                oldSize = TlsfHeap::GetBlockSize(ptr);
                if (void* resized = pool->heap->ReallocateAligned(ptr, alignment, GetRoundedSize(size, alignment)))
                {
                    m_UsedBytes += TlsfHeap::GetBlockSize(resized);
                    m_UsedBytes -= oldSize;
                    m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
                    return resized;
                }
            }
            else
            {
                oldSize = AllocationHeader::GetSize(ptr);
            }
        }
        // The caller owns the block, so it stays put while the move takes the lock afresh.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, ptr, std::min(oldSize, size));
        TryDeallocate(ptr);
        return moved;
    }

    void Deallocate(void* ptr) override { TryDeallocate(ptr); }

    bool TryDeallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return true;
        LargeBlock* unlinked = nullptr;
        {
            OptionalLock lock(*this, m_UseLocking);
            for (PoolList* list : {&m_SmallPools, &m_LargePools})
            {
                for (Pool* pool = list->head; pool != nullptr; pool = pool->next)
                {
                    if (!PoolContains(pool, ptr))
                        continue;
                    m_UsedBytes -= TlsfHeap::GetBlockSize(ptr);
                    m_AllocationCount--;
                    pool->heap->Free(ptr);
                    if (--pool->liveAllocations == 0)
                        ReleasePool(*list, pool);
                    return true;
                }
            }
            LargeBlock** link = &m_LargeBlocks;
            for (LargeBlock* block = m_LargeBlocks; block != nullptr; link = &block->next, block = block->next)
            {
                if (block->user != ptr)
                    continue;
                *link = block->next;
                UnregisterUsed(block->size, block->rawSize - block->size, block->size);
                unlinked = block;
                break;
            }
        }
        if (unlinked == nullptr)
            return false;
        LowLevel::Free(unlinked->raw, unlinked->rawSize);
        LowLevel::Free(unlinked, sizeof(LargeBlock));
        return true;
    }

    bool Contains(const void* ptr) const override
    {
        OptionalLock lock(*this, m_UseLocking || !Thread::CurrentThreadIsMainThread());
        if (FindPool(ptr) != nullptr)
            return true;
        for (LargeBlock* block = m_LargeBlocks; block != nullptr; block = block->next)
        {
            if (block->user == ptr)
                return true;
        }
        return false;
    }

    size_t GetPtrSize(const void* ptr) const override
    {
        OptionalLock lock(*this, m_UseLocking || !Thread::CurrentThreadIsMainThread());
        if (FindPool(ptr) != nullptr)
            return TlsfHeap::GetBlockSize(ptr);
        return AllocationHeader::GetSize(ptr);
    }

    bool CheckIntegrity() override
    {
        SpinLockScope lock(m_Lock);
        bool sound = true;
        for (const PoolList* list : {&m_SmallPools, &m_LargePools})
        {
            for (Pool* pool = list->head; pool != nullptr; pool = pool->next)
            {
                sound = pool->heap->Check() && sound;
                sound = pool->heap->Walk(pool->size, [](void*, size_t, bool, void*) {}, nullptr) && sound;
            }
        }
        return sound;
    }

private:
    struct Pool
    {
        Pool* previous;
        Pool* next;
        TlsfHeap* heap;
        void* memory;
        uint32_t size;
        uint32_t liveAllocations;
    };

    struct PoolList
    {
        Pool* head = nullptr;
        Pool* tail = nullptr;
    };

    struct LargeBlock
    {
        LargeBlock* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };

    class OptionalLock
    {
    public:
        OptionalLock(const DynamicHeapAllocator& allocator, bool lock) : m_Lock(lock ? &allocator.m_Lock : nullptr)
        {
            if (m_Lock != nullptr)
                m_Lock->Lock();
        }
        ~OptionalLock()
        {
            if (m_Lock != nullptr)
                m_Lock->Unlock();
        }
        OptionalLock(const OptionalLock&) = delete;
        OptionalLock& operator=(const OptionalLock&) = delete;

    private:
        SpinLock* m_Lock;
    };

    static bool PoolContains(const Pool* pool, const void* ptr)
    {
        const char* bytes = static_cast<const char*>(ptr);
        const char* memory = static_cast<const char*>(pool->memory);
        return bytes >= memory && bytes < memory + pool->size;
    }

    Pool* FindPool(const void* ptr) const
    {
        for (const PoolList* list : {&m_SmallPools, &m_LargePools})
        {
            for (Pool* pool = list->head; pool != nullptr; pool = pool->next)
            {
                if (PoolContains(pool, ptr))
                    return pool;
            }
        }
        return nullptr;
    }

    static void Unlink(PoolList& list, Pool* pool)
    {
        (pool->previous != nullptr ? pool->previous->next : list.head) = pool->next;
        (pool->next != nullptr ? pool->next->previous : list.tail) = pool->previous;
        pool->previous = pool->next = nullptr;
    }

    static void PushFront(PoolList& list, Pool* pool)
    {
        pool->previous = nullptr;
        pool->next = list.head;
        (list.head != nullptr ? list.head->previous : list.tail) = pool;
        list.head = pool;
    }

    // The pool part of a request, under the lock: the front pool, then (for a small request) every
    // pool from the oldest, then a new pool. Null sends the request to a system block of its own.
    void* AllocateInPools(size_t size, size_t rounded, size_t alignment)
    {
        PoolList& list = m_SplitSize > rounded ? m_SmallPools : m_LargePools;

        if (size < m_PoolSize && list.head != nullptr)
        {
            if (void* ptr = AllocateInPool(list.head, rounded, alignment))
                return ptr;
        }
        if (size < m_PoolSize / 4)
        {
            for (Pool* pool = list.tail; pool != nullptr; pool = pool->previous)
            {
                if (void* ptr = AllocateInPool(pool, rounded, alignment))
                {
                    Unlink(list, pool);
                    PushFront(list, pool);
                    return ptr;
                }
            }
        }
        if (size < m_PoolSize / 2)
        {
            if (Pool* pool = CreatePool(list, size))
            {
                if (void* ptr = AllocateInPool(pool, rounded, alignment))
                    return ptr;
                ReleasePool(list, pool);
            }
        }
        return nullptr;
    }

    void* AllocateInPool(Pool* pool, size_t rounded, size_t alignment)
    {
        void* ptr = pool->heap->AllocateAligned(alignment, rounded);
        if (ptr == nullptr)
            return nullptr;
        pool->liveAllocations++;
        m_AllocationCount++;
        m_UsedBytes += TlsfHeap::GetBlockSize(ptr);
        m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
        return ptr;
    }

    // A refused pool is retried at half the size while it stays above twice the request.
    Pool* CreatePool(PoolList& list, size_t size)
    {
        size_t poolBytes = m_PoolSize;
        void* memory = LowLevel::Malloc(poolBytes);
        while (memory == nullptr && poolBytes / 2 > 2 * size)
        {
            poolBytes /= 2;
            memory = LowLevel::Malloc(poolBytes);
        }
        if (memory == nullptr)
            return nullptr;
        TlsfHeap* heap = TlsfHeap::Create(memory, poolBytes);
        Pool* pool = heap != nullptr ? static_cast<Pool*>(LowLevel::Malloc(sizeof(Pool))) : nullptr;
        if (pool == nullptr)
        {
            LowLevel::Free(memory, poolBytes);
            return nullptr;
        }
        *pool = Pool{nullptr, nullptr, heap, memory, uint32_t(poolBytes), 0};
        m_ReservedBytes += poolBytes;
        PushFront(list, pool);
        return pool;
    }

    void ReleasePool(PoolList& list, Pool* pool)
    {
        Unlink(list, pool);
        pool->heap->Destroy();
        m_ReservedBytes -= pool->size;
        LowLevel::Free(pool->memory, pool->size);
        LowLevel::Free(pool, sizeof(Pool));
    }

    // Runs outside the lock: only linking the block and counting it take it.
    void* AllocateLargeBlock(size_t size, size_t alignment, size_t rawSize)
    {
        LargeBlock* block = static_cast<LargeBlock*>(LowLevel::Malloc(sizeof(LargeBlock)));
        void* raw = block != nullptr ? LowLevel::Malloc(rawSize) : nullptr;
        if (raw == nullptr)
        {
            ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            LowLevel::Free(block, sizeof(LargeBlock));
            return nullptr;
        }
        void* user = AllocationHeader::Write(raw, size, alignment);
        OptionalLock lock(*this, m_UseLocking);
        *block = LargeBlock{m_LargeBlocks, raw, user, rawSize, size};
        m_LargeBlocks = block;
        RegisterUsed(size, rawSize - size, size);
        return user;
    }

    size_t m_SplitSize;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    // On a line of its own, so waiters spinning on it do not take the holder's pool and counter lines.
    alignas(64) mutable SpinLock m_Lock;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeBlock* m_LargeBlocks = nullptr;
};
