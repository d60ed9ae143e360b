#include "Runtime/CoreServices/Memory/ShardedAddressMap.h"

#include <new>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"

ShardedAddressMap::ShardedAddressMap(AddressBitmap::TableHeap heap) : m_Heap(heap) {}

ShardedAddressMap::~ShardedAddressMap()
{
    if (Shard* shards = m_Shards.load(std::memory_order_acquire))
    {
        for (int i = 0; i < kShardCount; ++i)
            shards[i].~Shard();
        m_Heap.free(m_ShardBlock, kShardBlockSize);
    }
    AddressBitmap::Release(m_Spares, m_Heap);
}

ShardedAddressMap::Shard* ShardedAddressMap::CreateShards()
{
    void* block = m_Heap.calloc(1, kShardBlockSize);
    if (block == nullptr)
        return nullptr;
    Shard* created = static_cast<Shard*>(AlignPointer(block, alignof(Shard)));
    for (int i = 0; i < kShardCount; ++i)
        new (&created[i]) Shard(m_Heap);
    Shard* expected = nullptr;
    {
        SpinLockScope lock(m_SpareLock);
        if (m_Shards.compare_exchange_strong(expected, created, std::memory_order_acq_rel))
        {
            m_ShardBlock = block;
            return created;
        }
    }
    for (int i = 0; i < kShardCount; ++i)
        created[i].~Shard();
    m_Heap.free(block, kShardBlockSize);
    return expected;
}

bool ShardedAddressMap::Set(const void* ptr, AddressBitmap::Reservation& spares)
{
    // Taking the reservation made the shards.
    Shard& shard = m_Shards.load(std::memory_order_acquire)[ShardIndex(ptr)];
    SpinLockScope lock(shard.lock);
    bool recorded = shard.bitmap.Set(ptr, spares);
    Publish(shard);
    return recorded;
}

size_t ShardedAddressMap::GetTableBytes() const
{
    Shard* shards = m_Shards.load(std::memory_order_acquire);
    if (shards == nullptr)
        return 0;
    size_t bytes = kShardBlockSize;
    for (int i = 0; i < kShardCount; ++i)
        bytes += shards[i].tableBytes.load(std::memory_order_relaxed);
    return bytes;
}

size_t ShardedAddressMap::GetCount() const
{
    Shard* shards = m_Shards.load(std::memory_order_acquire);
    if (shards == nullptr)
        return 0;
    size_t count = 0;
    for (int i = 0; i < kShardCount; ++i)
        count += shards[i].count.load(std::memory_order_relaxed);
    return count;
}

bool ShardedAddressMap::TakeReservation(AddressBitmap::Reservation& spares)
{
    if (GetOrCreateShards() == nullptr)
        return false;
    {
        SpinLockScope lock(m_SpareLock);
        spares = m_Spares;
        m_Spares = AddressBitmap::Reservation();
    }
    return AddressBitmap::Fill(spares, m_Heap);
}

void ShardedAddressMap::ReturnReservation(AddressBitmap::Reservation& spares)
{
    AddressBitmap::Reservation surplus;
    {
        SpinLockScope lock(m_SpareLock);
        auto keep = [](auto*& pooled, auto*& returned, auto*& extra) {
            if (pooled == nullptr)
                pooled = returned;
            else
                extra = returned;
            returned = nullptr;
        };
        keep(m_Spares.chunk, spares.chunk, surplus.chunk);
        keep(m_Spares.top, spares.top, surplus.top);
        keep(m_Spares.second, spares.second, surplus.second);
        keep(m_Spares.third, spares.third, surplus.third);
        keep(m_Spares.leaf, spares.leaf, surplus.leaf);
    }
    AddressBitmap::Release(surplus, m_Heap);
}
