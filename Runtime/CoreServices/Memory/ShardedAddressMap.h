#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/AddressBitmap.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

// The live blocks of an allocator any thread calls, split by address over independently locked
// address bitmaps. The split follows the 64 MB windows the system heap gives each of its
// per-thread arenas, so threads working in their own arenas rarely meet on a lock, and every
// address has exactly one shard: ownership stays exact.
class ShardedAddressMap
{
public:
    enum
    {
        kShardCount = 16,
        kShardShift = 26
    };

    explicit ShardedAddressMap(AddressBitmap::TableHeap heap);
    ~ShardedAddressMap();
    ShardedAddressMap(const ShardedAddressMap&) = delete;
    ShardedAddressMap& operator=(const ShardedAddressMap&) = delete;

    // False when a table could not be created (the address is then not recorded).
    bool Set(const void* ptr)
    {
        Shard* shards = GetOrCreateShards();
        if (shards == nullptr)
            return false;
        Shard& shard = shards[ShardIndex(ptr)];
        SpinLockScope lock(shard.lock);
        bool recorded = shard.bitmap.Set(ptr);
        Publish(shard);
        return recorded;
    }
    // Takes missing tables from `spares` when the heap refuses them.
    bool Set(const void* ptr, AddressBitmap::Reservation& spares);
    // Answers whether the address was recorded (and is no longer).
    bool Clear(const void* ptr)
    {
        // Blocks start on granules: an interior pointer must not clear the block it lies in.
        Shard* shards = m_Shards.load(std::memory_order_acquire);
        if (shards == nullptr || (reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
            return false;
        Shard& shard = shards[ShardIndex(ptr)];
        SpinLockScope lock(shard.lock);
        bool cleared = shard.bitmap.Clear(ptr);
        Publish(shard);
        return cleared;
    }
    bool Test(const void* ptr) const
    {
        Shard* shards = m_Shards.load(std::memory_order_acquire);
        if (shards == nullptr)
            return false;
        Shard& shard = shards[ShardIndex(ptr)];
        SpinLockScope lock(shard.lock);
        return shard.bitmap.Test(ptr);
    }
    size_t GetTableBytes() const;
    // Addresses recorded; read without the locks (statistics only).
    size_t GetCount() const;

    // A set of spare tables with which one Set cannot fail, for an owner that must record an
    // address it cannot give back. The set is taken from a pool (filled from the heap as needed);
    // false when the heap refuses (or the shards cannot be made). Return it, used or not, when done.
    bool TakeReservation(AddressBitmap::Reservation& spares);
    void ReturnReservation(AddressBitmap::Reservation& spares);

private:
    struct alignas(64) Shard
    {
        explicit Shard(AddressBitmap::TableHeap heap) : bitmap(heap) {}

        mutable SpinLock lock;
        // Mirror the bitmap's figures for readers that do not take the lock.
        std::atomic<size_t> tableBytes{0};
        std::atomic<size_t> count{0};
        AddressBitmap bitmap;
    };

    static size_t ShardIndex(const void* ptr) { return (reinterpret_cast<uintptr_t>(ptr) >> kShardShift) & (kShardCount - 1); }
    // The shards are made on the first Set, so an owner built before the heap is usable takes
    // no heap memory; null when the heap refuses them.
    Shard* GetOrCreateShards()
    {
        if (Shard* shards = m_Shards.load(std::memory_order_acquire))
            return shards;
        return CreateShards();
    }
    Shard* CreateShards();
    // Plain stores under the shard's lock: the hot path takes no further atomic read-modify-write.
    static void Publish(Shard& shard)
    {
        size_t bytes = shard.bitmap.GetTableBytes();
        if (shard.tableBytes.load(std::memory_order_relaxed) != bytes)
            shard.tableBytes.store(bytes, std::memory_order_relaxed);
        shard.count.store(shard.bitmap.GetCount(), std::memory_order_relaxed);
    }

    enum
    {
        kShardBlockSize = kShardCount * sizeof(Shard) + alignof(Shard)
    };

    AddressBitmap::TableHeap m_Heap;
    std::atomic<Shard*> m_Shards{nullptr};
    void* m_ShardBlock = nullptr;
    SpinLock m_SpareLock;
    AddressBitmap::Reservation m_Spares;
};
