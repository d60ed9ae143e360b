#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/ShardedAddressMap.h"
#include "Runtime/CoreServices/Memory/SmallBlockHeap.h"

// General-purpose allocator. Small blocks come from a per-thread small-block heap whose pages
// record their live blocks; larger ones from the system heap, with a small header in front of
// every block and an address map of live blocks. Either way ownership is answered exactly. Any
// thread may call it; no lock is held across a system-heap call, and the address map, the
// small-block heap and the counters let threads proceed independently. Over a substitute system
// heap (tests) every block comes from that heap.
template<class LowLevel = LowLevelAllocator>
class ZolvaDefaultAllocator final : public BaseAllocator
{
public:
    // Bookkeeping charged per block (header, padding bound, bitmap share).
    enum
    {
        kBlockOverhead = 23
    };

    explicit ZolvaDefaultAllocator(const char* name)
        : BaseAllocator(name),
          m_Blocks(AddressBitmap::TableHeap::Of<LowLevel>()),
          m_Small(std::is_same_v<LowLevel, LowLevelAllocator>, &m_Used)
    {
    }
    ~ZolvaDefaultAllocator() override = default;

    void* Allocate(size_t size, size_t alignment) override
    {
        alignment = NormalizeAlignment(alignment);
        if (SmallBlockHeap::Serves(size, alignment))
        {
            if (void* block = m_Small.Allocate(size))
                return block;
        }
        return AllocateFromSystem(size, alignment);
    }

    // For the memory manager's label table, which calls it directly.
    SmallBlockHeap& GetSmallBlockHeap() { return m_Small; }

    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        if (ptr == nullptr)
            return Allocate(size, alignment);
        alignment = NormalizeAlignment(alignment);
        if (m_Small.OwnsAddress(ptr))
            return ReallocateSmall(ptr, size, alignment);
        size_t rawSize;
        if (!AllocationHeader::GetRawSize(size, alignment, rawSize))
            return nullptr;
        size_t oldSize = AllocationHeader::GetSize(ptr);
        size_t oldPadding = AllocationHeader::GetPaddingOfUser(ptr);
        void* oldRaw = AllocationHeader::GetRaw(ptr);

        // Once the system heap has moved the block the old one is gone, so recording the new
        // address must not fail: spare tables are taken first. The old address leaves the map
        // before the system call, so no other thread that gets it from the system heap finds
        // it still recorded.
        AddressBitmap::Reservation spares;
        if (!m_Blocks.TakeReservation(spares))
        {
            m_Blocks.ReturnReservation(spares);
            return nullptr;
        }
        m_Blocks.Clear(ptr);
        char* raw = static_cast<char*>(LowLevel::Realloc(oldRaw, rawSize, oldSize));
        if (raw == nullptr)
        {
            m_Blocks.Set(ptr, spares);
            m_Blocks.ReturnReservation(spares);
            return nullptr;
        }
        size_t padding = AllocationHeader::GetPadding(raw, alignment);
        if (padding != oldPadding)
            memmove(raw + padding + AllocationHeader::kHeaderSize, raw + oldPadding + AllocationHeader::kHeaderSize, std::min(oldSize, size));
        void* result = AllocationHeader::Write(raw, size, alignment);
        m_Blocks.Set(result, spares);
        m_Blocks.ReturnReservation(spares);
        UnregisterBlock(oldSize);
        RegisterBlock(size);
        return result;
    }

    void Deallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return;
        if (m_Small.OwnsAddress(ptr))
        {
            m_Small.TryDeallocate(ptr);
            return;
        }
        size_t size = AllocationHeader::GetSize(ptr);
        m_Blocks.Clear(ptr);
        UnregisterBlock(size);
        LowLevel::Free(AllocationHeader::GetRaw(ptr), size);
    }

    bool TryDeallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return false;
        if (m_Small.OwnsAddress(ptr))
            return m_Small.TryDeallocate(ptr);
        return TryDeallocateFromSystem(ptr);
    }

    bool Contains(const void* ptr) const override { return m_Small.OwnsAddress(ptr) ? m_Small.Contains(ptr) : m_Blocks.Test(ptr); }

    size_t GetPtrSize(const void* ptr) const override
    {
        return m_Small.OwnsAddress(ptr) ? m_Small.GetPtrSize(ptr) : AllocationHeader::GetSize(ptr);
    }

    size_t GetAllocatedMemorySize() const override
    {
        int64_t live = m_Used.GetShared() + m_Small.GetPendingBytes();
        return live > 0 ? size_t(live) : 0;
    }
    size_t GetReservedMemorySize() const override { return GetAllocatedMemorySize() + size_t(kBlockOverhead) * GetNumberOfAllocations(); }
    // Exact while one thread at a time allocates; see SteppedByteTotal for the bound otherwise.
    size_t GetPeakAllocatedMemorySize() const override { return m_Used.GetPeak(); }
    // The small-block heap's share of the tables: the address-bitmap leaves its live blocks need.
    size_t GetAllocatorOverheadSize() const override
    {
        return size_t(kBlockOverhead) * GetNumberOfAllocations() + m_Blocks.GetTableBytes() + m_Small.GetLiveLeafBytes();
    }
    uint32_t GetNumberOfAllocations() const override { return uint32_t(m_Blocks.GetCount() + m_Small.GetBlockCount()); }

private:
    __attribute__((noinline)) void* AllocateFromSystem(size_t size, size_t alignment)
    {
        size_t rawSize;
        if (!AllocationHeader::GetRawSize(size, alignment, rawSize))
            return nullptr;
        void* raw = LowLevel::Malloc(rawSize);
        if (raw == nullptr)
            return nullptr;
        void* ptr = AllocationHeader::Write(raw, size, alignment);
        if (!m_Blocks.Set(ptr))
        {
            LowLevel::Free(raw, rawSize);
            return nullptr;
        }
        RegisterBlock(size);
        return ptr;
    }

    // Asks the map once: the test and the release of the address are one step.
    __attribute__((noinline)) bool TryDeallocateFromSystem(void* ptr)
    {
        if (!m_Blocks.Clear(ptr))
            return false;
        size_t size = AllocationHeader::GetSize(ptr);
        UnregisterBlock(size);
        LowLevel::Free(AllocationHeader::GetRaw(ptr), size);
        return true;
    }

    void RegisterBlock(size_t size) { m_Small.AddBytes(size); }
    void UnregisterBlock(size_t size) { m_Small.SubtractBytes(size); }

    // In place while the slot holds the new size; otherwise moved (small or large), the old block
    // kept when the new one cannot be had.
    void* ReallocateSmall(void* ptr, size_t size, size_t alignment)
    {
        size_t oldSize = m_Small.GetPtrSize(ptr);
        if (alignment <= SmallBlockHeap::kGranule && m_Small.Resize(ptr, size))
            return ptr;
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, ptr, std::min(oldSize, size));
        m_Small.TryDeallocate(ptr);
        return moved;
    }

    ShardedAddressMap m_Blocks;
    // Requested bytes, counted per thread through the small-block heap's thread heaps. The block
    // counts are the map's and the small-block heap's.
    SteppedByteTotal m_Used;
    SmallBlockHeap m_Small;
};
