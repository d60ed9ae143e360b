#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/HeapPartIndex.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"
#include "Runtime/CoreServices/Memory/SteppedByteTotal.h"
#include "Runtime/CoreServices/Memory/TlsfHeap.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"
#include "Runtime/CoreServices/Threads/Thread.h"

// A pool heap: requests are carved out of large system blocks ("pools") by a TLSF heap each;
// requests too large for a pool get a system block of their own. Requests whose rounded size
// is below the split size use the first pool list, others the second.
//
// With the locking flag any thread may call it. The heap is then split into kPartCount parts,
// each with its own two pool lists, counters and lock: a thread allocates in its own part
// (HeapPartIndex; or, when another thread holds that one, in the first free one after it), so
// threads do not meet on one lock. A block is freed into the part whose pool holds it: the calling thread's part is
// searched first, then each part's table of its pools sorted by address. A thread that keeps to
// its part takes its lock without an atomic instruction (OwnerBiasedLock). Locks are held only for
// pool and list work, never across a copy, a large request's system block or a log line, and no
// locked step calls back into the allocator. Without the locking flag one part serves everything.
//
// Counters are exact whenever no call runs: each part counts its own blocks and pool bytes, large
// blocks count under their own lock. Used bytes are a SteppedByteTotal with a slot per part and a
// step of kPublishBytes; its peak is exact while one thread uses the heap, as before start-up and
// after shutdown.
template<class LowLevel = LowLevelAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    enum
    {
        kPartCount = kHeapPartCount
    };
    static_assert(kPartCount < 32, "a part's mark is a bit of one word");
    static const int64_t kPublishBytes = 64 * 1024;
    // The alignment every request gets at least.
    static const size_t kLeastAlignment = 16;
    // Requests below it may take the inline way: a pool may hold them, and their rounded size is a
    // multiple of the least alignment that a TLSF block can hold.
    static const size_t kInlineSizeLimit = kPublishBytes;

    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
        : BaseAllocator(name),
          m_SplitSize(splitSize),
          m_UseLocking(useLocking),
          m_PoolSize(poolSize)
    {
    }

    ~DynamicHeapAllocator() override
    {
        for (Part& part : m_Parts)
        {
            PartLock lock(*this, part);
            for (PoolList* list : {&part.smallPools, &part.largePools})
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
        }
        for (Part& part : m_Parts)
            LowLevel::Free(part.table.pools, part.table.capacity * sizeof(Pool*));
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
    // GetRoundedSize for the least alignment: below 64 granules of it the granule is no coarser.
    static size_t GetRoundedSizeForLeastAlignment(size_t size)
    {
        size_t rounded = (size + kLeastAlignment - 1) & ~(kLeastAlignment - 1);
        return rounded < 64 * kLeastAlignment ? rounded : GetRoundedSize(size, kLeastAlignment);
    }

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

    // Most requests ask for the least alignment, come from a thread that holds its part's lock as
    // owner and are cut from the head of a free list of the front pool: that way is inline and
    // calls nothing; every other way is a call of its own. It counts the block before cutting it,
    // so that little stays live across the cut. Without the locking flag no part's lock is ever
    // taken, so none is biased and the owner's way is never open.
    void* Allocate(size_t size, size_t alignment) override
    {
        uint32_t index = t_HeapPart;
        if (alignment - 1 < kLeastAlignment && size - 1 < kInlineSizeLimit && index != UINT32_MAX)
        {
            Part& own = m_Parts[index];
            if (own.lock.TryLockAsOwner())
            {
                // Below the limit the rounded size is a request the list head's cut takes.
                size_t rounded = GetRoundedSizeForLeastAlignment(size);
                Pool* front = ListFor(own, rounded).head;
                if (front == nullptr || !m_Used.TryAddWithinRoom(own.unpublished, TlsfHeap::ListHeadBlockSize(rounded)))
                    return AllocateUnderOwnLock(own, size, rounded, kLeastAlignment);
                front->liveAllocations++;
                Add(own.count, 1);
                void* ptr = front->heap->TryAllocateFromListHead(rounded);
                if (ptr == nullptr)
                    return UncountAndAllocateUnderOwnLock(size);
                own.lock.UnlockAsOwner();
                return ptr;
            }
        }
        return AllocateAnyWay(size, NormalizeAlignment(alignment));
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
        size_t rounded = GetRoundedSize(size, alignment);
        size_t oldSize;
        bool inOwnPart;
        {
            PartLock lock(*this, m_Parts[GetOwnPartIndex()]);
            Pool* pool = FindPoolInPart(lock.GetPart(), ptr);
            inOwnPart = pool != nullptr;
            if (inOwnPart)
            {
                if (void* resized = ResizeInPool(lock.GetPart(), pool, ptr, rounded, alignment, oldSize))
                    return resized;
            }
        }
        if (!inOwnPart)
        {
            if (Pool* pool = m_UseLocking ? FindPoolInTables(ptr, true) : nullptr)
            {
                PartLock lock(*this, *pool->part);
                if (void* resized = ResizeInPool(*pool->part, pool, ptr, rounded, alignment, oldSize))
                    return resized;
            }
            else
            {
                oldSize = AllocationHeader::GetSize(ptr);
            }
        }
        // The caller owns the block, so it stays put while the move takes the locks afresh.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, ptr, std::min(oldSize, size));
        Free(ptr);
        return moved;
    }

    void Deallocate(void* ptr) override { Free(ptr); }
    bool TryDeallocate(void* ptr) override { return Free(ptr); }

    bool Contains(const void* ptr) const override
    {
        bool lock = m_UseLocking || !Thread::CurrentThreadIsMainThread();
        if (FindPoolInTables(ptr, lock) != nullptr)
            return true;
        OptionalSpinLock largeLock(m_LargeLock, lock);
        for (LargeBlock* block = m_LargeBlocks; block != nullptr; block = block->next)
        {
            if (block->user == ptr)
                return true;
        }
        return false;
    }

    size_t GetPtrSize(const void* ptr) const override
    {
        if (Pool* pool = FindPoolInTables(ptr, m_UseLocking || !Thread::CurrentThreadIsMainThread()))
        {
            PartLock lock(*this, *pool->part);
            return TlsfHeap::GetBlockSize(ptr);
        }
        return AllocationHeader::GetSize(ptr);
    }

    bool CheckIntegrity() override
    {
        bool sound = true;
        for (Part& part : m_Parts)
        {
            PartLock lock(*this, part);
            for (const PoolList* list : {&part.smallPools, &part.largePools})
            {
                for (Pool* pool = list->head; pool != nullptr; pool = pool->next)
                {
                    sound = pool->heap->Check() && sound;
                    sound = pool->heap->Walk(
                                pool->size, [](void*, size_t, bool, void*) {}, nullptr) &&
                            sound;
                }
            }
        }
        return sound;
    }

    size_t GetAllocatedMemorySize() const override
    {
        int64_t used = m_Used.GetShared();
        for (const Part& part : m_Parts)
            used += part.unpublished.pending.load(std::memory_order_relaxed);
        return used > 0 ? size_t(used) : 0;
    }

    size_t GetReservedMemorySize() const override
    {
        size_t reserved = m_LargeUsed.load(std::memory_order_relaxed);
        for (const Part& part : m_Parts)
            reserved += part.reserved.load(std::memory_order_relaxed);
        return reserved;
    }

    uint32_t GetNumberOfAllocations() const override
    {
        uint32_t count = m_LargeCount.load(std::memory_order_relaxed);
        for (const Part& part : m_Parts)
            count += part.count.load(std::memory_order_relaxed);
        return count;
    }

    size_t GetPeakAllocatedMemorySize() const override { return m_Used.GetPeak(); }
    size_t GetAllocatorOverheadSize() const override { return m_LargeOverhead.load(std::memory_order_relaxed); }

private:
    struct Part;
    struct PoolList;

    struct Pool
    {
        Pool* previous;
        Pool* next;
        TlsfHeap* heap;
        void* memory;
        uint32_t size;
        uint32_t liveAllocations;
        Part* part;
        PoolList* list;
    };

    struct PoolList
    {
        Pool* head = nullptr;
        Pool* tail = nullptr;
    };

    // A part's pools sorted by address, for frees from other threads and Contains. Changed under
    // the part's lock and its own; read under its own, so readers leave the part's lock alone.
    struct PoolTable
    {
        mutable SpinLock lock;
        Pool** pools = nullptr;
        size_t count = 0;
        size_t capacity = 0;
    };

    // Each on lines of its own, so threads in different parts do not share cache lines. The
    // counters are written only under the part's lock and read by the statistics from any thread.
    struct alignas(64) Part
    {
        OwnerBiasedLock lock;
        PoolList smallPools;
        PoolList largePools;
        std::atomic<uint32_t> count{0};
        std::atomic<size_t> reserved{0};
        // Used bytes of the part not yet moved into the shared total (negative after frees), and
        // the room its adds have before they must look at the shared total and the peak.
        SteppedByteSlot unpublished{{0}, 0};
        alignas(64) PoolTable table;
    };

    struct LargeBlock
    {
        LargeBlock* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };

    // Holds a part's lock for a scope; takes nothing without the locking flag.
    class PartLock
    {
    public:
        PartLock(const DynamicHeapAllocator& heap, Part& part) : m_Part(&part),
                                                                 m_Locked(heap.m_UseLocking)
        {
            if (m_Locked)
                m_Mode = part.lock.Lock();
        }
        // The calling thread's part, or when another thread holds it, the first free one after it.
        explicit PartLock(DynamicHeapAllocator& heap) : m_Locked(heap.m_UseLocking)
        {
            uint32_t own = heap.GetOwnPartIndex();
            m_Part = &heap.m_Parts[own];
            if (m_Locked && !m_Part->lock.TryLock(m_Mode))
                m_Part = heap.LockAnotherPart(own, m_Mode);
        }
        ~PartLock()
        {
            if (m_Locked)
                m_Part->lock.Unlock(m_Mode);
        }
        PartLock(const PartLock&) = delete;
        PartLock& operator=(const PartLock&) = delete;

        Part& GetPart() const { return *m_Part; }

    private:
        Part* m_Part;
        bool m_Locked;
        OwnerBiasedLock::Mode m_Mode = OwnerBiasedLock::kShared;
    };

    class OptionalSpinLock
    {
    public:
        OptionalSpinLock(SpinLock& lock, bool take) : m_Lock(take ? &lock : nullptr)
        {
            if (m_Lock != nullptr)
                m_Lock->Lock();
        }
        ~OptionalSpinLock()
        {
            if (m_Lock != nullptr)
                m_Lock->Unlock();
        }
        OptionalSpinLock(const OptionalSpinLock&) = delete;
        OptionalSpinLock& operator=(const OptionalSpinLock&) = delete;

    private:
        SpinLock* m_Lock;
    };

    // Deallocate and TryDeallocate without a second virtual call. Inline and without a call for
    // a block of the calling thread's part, freed under the part's lock taken as owner, that
    // leaves its pool in use and takes the place of a free list's head.
    bool Free(void* ptr)
    {
        uint32_t index = t_HeapPart;
        if (ptr != nullptr && index != UINT32_MAX)
        {
            Part& own = m_Parts[index];
            if (own.lock.TryLockAsOwner())
            {
                Pool* pool = FindPoolInPart(own, ptr);
                if (pool == nullptr || pool->liveAllocations == 1)
                    return FreeUnderOwnLock(own, pool, ptr);
                pool->liveAllocations--;
                Add(own.count, -1);
                CountFreed(own, TlsfHeap::GetBlockSize(ptr));
                TlsfHeap* heap = pool->heap;
                if (!heap->TryFreeIntoListHead(ptr))
                    return FreeMergingUnderOwnLock(own, heap, ptr);
                own.lock.UnlockAsOwner();
                return true;
            }
        }
        return FreeAnyWay(ptr);
    }

    void UnlockOwnPart(Part& own)
    {
        if (m_UseLocking)
            own.lock.UnlockAsOwner();
    }

    // Allocate past its inline way, with the calling thread's part locked as owner.
    __attribute__((noinline)) void* AllocateUnderOwnLock(Part& own, size_t size, size_t rounded, size_t alignment)
    {
        void* ptr = nullptr;
        if (Pool* front = ListFor(own, rounded).head)
            ptr = AllocateInPool(own, front, rounded, alignment);
        if (ptr == nullptr)
            ptr = AllocateInOtherPools(own, size, rounded, alignment);
        UnlockOwnPart(own);
        return ptr != nullptr ? ptr : AllocateLargeBlock(size, alignment);
    }

    // The inline way counted a block it then could not cut. It found the part, the size and the
    // front pool as here; nothing has changed them since, under the part's lock.
    __attribute__((noinline)) void* UncountAndAllocateUnderOwnLock(size_t size)
    {
        Part& own = m_Parts[t_HeapPart];
        size_t rounded = GetRoundedSizeForLeastAlignment(size);
        ListFor(own, rounded).head->liveAllocations--;
        Add(own.count, -1);
        m_Used.AddWithinRoom(own.unpublished, size_t(0) - TlsfHeap::ListHeadBlockSize(rounded));
        return AllocateUnderOwnLock(own, size, rounded, kLeastAlignment);
    }

    // The inline way's block, counted, goes back to its heap the general way.
    __attribute__((noinline)) bool FreeMergingUnderOwnLock(Part& own, TlsfHeap* heap, void* ptr)
    {
        heap->Free(ptr);
        own.lock.UnlockAsOwner();
        return true;
    }

    // Allocate when the calling thread does not hold its part as owner: its part, or when another
    // thread holds it, the first free one after it.
    __attribute__((noinline)) void* AllocateAnyWay(size_t size, size_t alignment)
    {
        if (size < m_PoolSize && alignment < m_PoolSize)
        {
            size_t rounded = GetRoundedSize(size, alignment);
            PartLock lock(*this);
            Part& part = lock.GetPart();
            void* ptr = nullptr;
            if (Pool* front = ListFor(part, rounded).head)
                ptr = AllocateInPool(part, front, rounded, alignment);
            if (ptr == nullptr)
                ptr = AllocateInOtherPools(part, size, rounded, alignment);
            if (ptr != nullptr)
                return ptr;
        }
        return AllocateLargeBlock(size, alignment);
    }

    // Free past its inline way, with the calling thread's part locked as owner; `pool` is the
    // part's pool holding the block, if one does.
    __attribute__((noinline)) bool FreeUnderOwnLock(Part& own, Pool* pool, void* ptr)
    {
        if (pool != nullptr)
            FreeInPool(own, pool, ptr);
        UnlockOwnPart(own);
        return pool != nullptr || FreeOutsideOwnPart(ptr);
    }

    // Free when the calling thread does not hold its part as owner.
    __attribute__((noinline)) bool FreeAnyWay(void* ptr)
    {
        if (ptr == nullptr)
            return true;
        {
            PartLock lock(*this, m_Parts[GetOwnPartIndex()]);
            if (Pool* pool = FindPoolInPart(lock.GetPart(), ptr))
            {
                FreeInPool(lock.GetPart(), pool, ptr);
                return true;
            }
        }
        return FreeOutsideOwnPart(ptr);
    }

    // A block in another part's pool, or a large block.
    __attribute__((noinline)) bool FreeOutsideOwnPart(void* ptr)
    {
        // Without locking every pool is in the one part searched first.
        if (m_UseLocking)
        {
            if (Pool* pool = FindPoolInTables(ptr, true))
            {
                PartLock lock(*this, *pool->part);
                FreeInPool(*pool->part, pool, ptr);
                return true;
            }
        }
        return FreeLargeBlock(ptr);
    }

    // Out of line: the calling thread's part was taken.
    __attribute__((noinline)) Part* LockAnotherPart(uint32_t own, OwnerBiasedLock::Mode& mode)
    {
        for (uint32_t i = 1; i < kPartCount; ++i)
        {
            Part& other = m_Parts[(own + i) % kPartCount];
            if (other.lock.TryLock(mode))
                return &other;
        }
        mode = m_Parts[own].lock.Lock();
        return &m_Parts[own];
    }

    uint32_t GetOwnPartIndex() const { return m_UseLocking ? GetHeapPart() : 0; }

    static bool PoolContains(const Pool* pool, const void* ptr)
    {
        const char* bytes = static_cast<const char*>(ptr);
        const char* memory = static_cast<const char*>(pool->memory);
        return bytes >= memory && bytes < memory + pool->size;
    }

    static Pool* FindPoolInList(Pool* pool, const void* ptr)
    {
        for (; pool != nullptr; pool = pool->next)
        {
            if (PoolContains(pool, ptr))
                return pool;
        }
        return nullptr;
    }

    static Pool* FindPoolInPart(const Part& part, const void* ptr)
    {
        if (Pool* pool = FindPoolInList(part.largePools.head, ptr))
            return pool;
        return FindPoolInList(part.smallPools.head, ptr);
    }

    // The pool whose memory holds the pointer, from the parts' tables of pools sorted by address:
    // the calling thread's part first, as most blocks are freed where they were allocated, so
    // threads do not meet on each other's table locks. The record stays valid after the lock
    // while the caller owns a block in it.
    Pool* FindPoolInTables(const void* ptr, bool lock) const
    {
        uint32_t own = GetOwnPartIndex();
        uint32_t marked = m_PartsWithPools.load(std::memory_order_acquire);
        // The marks turned so that bit 0 is the calling thread's part.
        uint32_t parts = ((marked >> own) | (marked << ((kPartCount - own) % kPartCount))) & kAllParts;
        for (; parts != 0; parts &= parts - 1)
        {
            const PoolTable& table = m_Parts[(uint32_t(__builtin_ctz(parts)) + own) % kPartCount].table;
            OptionalSpinLock tableLock(table.lock, lock);
            Pool** end = table.pools + table.count;
            Pool** after = std::upper_bound(table.pools, end, ptr, [](const void* value, const Pool* pool) {
                return static_cast<const char*>(value) < static_cast<const char*>(pool->memory);
            });
            if (after != table.pools && PoolContains(after[-1], ptr))
                return after[-1];
        }
        return nullptr;
    }

    static Pool** TableSlot(const PoolTable& table, const Pool* pool)
    {
        return std::lower_bound(table.pools, table.pools + table.count, pool, [](const Pool* entry, const Pool* value) {
            return static_cast<const char*>(entry->memory) < static_cast<const char*>(value->memory);
        });
    }

    bool AddToTable(PoolTable& table, Pool* pool)
    {
        OptionalSpinLock lock(table.lock, m_UseLocking);
        if (table.count == table.capacity)
        {
            size_t capacity = std::max<size_t>(16, table.capacity * 2);
            Pool** grown = static_cast<Pool**>(LowLevel::Malloc(capacity * sizeof(Pool*)));
            if (grown == nullptr)
                return false;
            if (table.count != 0)
                memcpy(grown, table.pools, table.count * sizeof(Pool*));
            LowLevel::Free(table.pools, table.capacity * sizeof(Pool*));
            table.pools = grown;
            table.capacity = capacity;
        }
        Pool** slot = TableSlot(table, pool);
        // A part whose pools come and go one at a time has none to move.
        if (Pool** end = table.pools + table.count; slot != end)
            memmove(slot + 1, slot, size_t(end - slot) * sizeof(Pool*));
        *slot = pool;
        // Once marked, a part stays marked: a thread whose pools come and go does not write the
        // heap-wide word, and so the other threads' lines, with every pool.
        uint32_t bit = PartBit(*pool->part);
        if (table.count++ == 0 && (m_PartsWithPools.load(std::memory_order_relaxed) & bit) == 0)
            m_PartsWithPools.fetch_or(bit, std::memory_order_release);
        return true;
    }

    void RemoveFromTable(PoolTable& table, Pool* pool)
    {
        OptionalSpinLock lock(table.lock, m_UseLocking);
        Pool** slot = TableSlot(table, pool);
        if (Pool** last = table.pools + table.count - 1; slot != last)
            memmove(slot, slot + 1, size_t(last - slot) * sizeof(Pool*));
        table.count--;
    }

    uint32_t PartBit(const Part& part) const { return 1u << uint32_t(&part - m_Parts); }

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

    PoolList& ListFor(Part& part, size_t rounded) const { return m_SplitSize > rounded ? part.smallPools : part.largePools; }

    // Counter updates under the part's lock: plain loads and stores, read racily by the statistics.
    template<class T, class U>
    static void Add(std::atomic<T>& counter, U delta)
    {
        counter.store(T(counter.load(std::memory_order_relaxed) + T(delta)), std::memory_order_relaxed);
    }

    // A part's used bytes reach the shared total once they add up to a step either way.
    void CountAllocated(Part& part, size_t bytes) { m_Used.Add(part.unpublished, bytes, kPublishBytes); }
    void CountFreed(Part& part, size_t bytes) { m_Used.Subtract(part.unpublished, bytes, kPublishBytes); }

    // The rest of a request's pool search under the part's lock, after the front pool refused it:
    // (for a small request) every pool from the oldest, then a new pool. Null sends the request to
    // a system block of its own.
    __attribute__((noinline)) void* AllocateInOtherPools(Part& part, size_t size, size_t rounded, size_t alignment)
    {
        PoolList& list = ListFor(part, rounded);
        if (size < m_PoolSize / 4)
        {
            for (Pool* pool = list.tail; pool != nullptr; pool = pool->previous)
            {
                if (void* ptr = AllocateInPool(part, pool, rounded, alignment))
                {
                    Unlink(list, pool);
                    PushFront(list, pool);
                    return ptr;
                }
            }
        }
        if (size < m_PoolSize / 2)
        {
            if (Pool* pool = CreatePool(part, list, size))
            {
                if (void* ptr = AllocateInPool(part, pool, rounded, alignment))
                    return ptr;
                ReleasePool(part, list, pool);
            }
        }
        return nullptr;
    }

    __attribute__((always_inline)) void* AllocateInPool(Part& part, Pool* pool, size_t rounded, size_t alignment)
    {
        void* ptr = pool->heap->AllocateAligned(alignment, rounded);
        if (ptr == nullptr)
            return nullptr;
        pool->liveAllocations++;
        Add(part.count, 1);
        CountAllocated(part, TlsfHeap::GetBlockSize(ptr));
        return ptr;
    }

    __attribute__((always_inline)) void FreeInPool(Part& part, Pool* pool, void* ptr)
    {
        CountFreed(part, TlsfHeap::GetBlockSize(ptr));
        Add(part.count, -1);
        pool->heap->Free(ptr);
        if (--pool->liveAllocations == 0)
            ReleasePool(part, *pool->list, pool);
    }

    // Under the part's lock. Null when the pool cannot resize the block; `oldSize` is set either way.
    void* ResizeInPool(Part& part, Pool* pool, void* ptr, size_t rounded, size_t alignment, size_t& oldSize)
    {
        oldSize = TlsfHeap::GetBlockSize(ptr);
        void* resized = pool->heap->ReallocateAligned(ptr, alignment, rounded);
        if (resized == nullptr)
            return nullptr;
        size_t newSize = TlsfHeap::GetBlockSize(resized);
        if (newSize >= oldSize)
            CountAllocated(part, newSize - oldSize);
        else
            CountFreed(part, oldSize - newSize);
        return resized;
    }

    // A refused pool is retried at half the size while it stays above twice the request.
    Pool* CreatePool(Part& part, PoolList& list, size_t size)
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
        if (pool != nullptr)
        {
            *pool = Pool{nullptr, nullptr, heap, memory, uint32_t(poolBytes), 0, &part, &list};
            if (!AddToTable(part.table, pool))
            {
                LowLevel::Free(pool, sizeof(Pool));
                pool = nullptr;
            }
        }
        if (pool == nullptr)
        {
            LowLevel::Free(memory, poolBytes);
            return nullptr;
        }
        Add(part.reserved, poolBytes);
        PushFront(list, pool);
        return pool;
    }

    void ReleasePool(Part& part, PoolList& list, Pool* pool)
    {
        Unlink(list, pool);
        RemoveFromTable(part.table, pool);
        pool->heap->Destroy();
        Add(part.reserved, -int64_t(pool->size));
        LowLevel::Free(pool->memory, pool->size);
        LowLevel::Free(pool, sizeof(Pool));
    }

    // Runs outside the parts' locks: only linking the block and counting it take the large-block lock.
    // Also refuses a request whose block size does not fit.
    __attribute__((noinline)) void* AllocateLargeBlock(size_t size, size_t alignment)
    {
        size_t rawSize;
        if (!AllocationHeader::GetRawSize(size, alignment, rawSize))
            return nullptr;
        LargeBlock* block = static_cast<LargeBlock*>(LowLevel::Malloc(sizeof(LargeBlock)));
        void* raw = block != nullptr ? LowLevel::Malloc(rawSize) : nullptr;
        if (raw == nullptr)
        {
            ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            LowLevel::Free(block, sizeof(LargeBlock));
            return nullptr;
        }
        void* user = AllocationHeader::Write(raw, size, alignment);
        {
            OptionalSpinLock lock(m_LargeLock, m_UseLocking);
            *block = LargeBlock{m_LargeBlocks, raw, user, rawSize, size};
            m_LargeBlocks = block;
            Add(m_LargeCount, 1);
            Add(m_LargeUsed, size);
            Add(m_LargeOverhead, rawSize - size);
        }
        // Through the calling thread's slot, whose room for pool blocks the bytes then use up, so
        // that one thread's peak stays exact.
        PartLock lock(*this, m_Parts[GetOwnPartIndex()]);
        CountAllocated(lock.GetPart(), size);
        return user;
    }

    bool FreeLargeBlock(void* ptr)
    {
        LargeBlock* unlinked = nullptr;
        {
            OptionalSpinLock lock(m_LargeLock, m_UseLocking);
            LargeBlock** link = &m_LargeBlocks;
            for (LargeBlock* block = m_LargeBlocks; block != nullptr; link = &block->next, block = block->next)
            {
                if (block->user != ptr)
                    continue;
                *link = block->next;
                Add(m_LargeCount, -1);
                Add(m_LargeUsed, -int64_t(block->size));
                Add(m_LargeOverhead, -int64_t(block->rawSize - block->size));
                m_Used.AddShared(-int64_t(block->size));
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

    size_t m_SplitSize;
    bool m_UseLocking;
    size_t m_PoolSize;
    mutable Part m_Parts[kPartCount];
    // A bit per part whose table holds or has held a pool, so that a pointer search visits only
    // those parts (an emptied part's table holds nothing to find). Set before the part's first
    // pool has a block, so a caller that owns a block always finds its part marked.
    std::atomic<uint32_t> m_PartsWithPools{0};
    static const uint32_t kAllParts = (1u << kPartCount) - 1;

    alignas(64) mutable SpinLock m_LargeLock;
    LargeBlock* m_LargeBlocks = nullptr;
    std::atomic<uint32_t> m_LargeCount{0};
    std::atomic<size_t> m_LargeUsed{0};
    std::atomic<size_t> m_LargeOverhead{0};

    SteppedByteTotal m_Used;
};
