#pragma once

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/ShardedAddressMap.h"
#include "Runtime/CoreServices/Memory/PerThreadByteCounter.h"

// General-purpose allocator on the system heap: a small header in front of every block and
// an address map of live blocks, so ownership is answered exactly. Any thread may call it;
// the system heap is thread-safe itself, so no lock is held across its calls, and the address
// map and counters let threads proceed independently.
template<class LowLevel = LowLevelAllocator>
class ZolvaDefaultAllocator : public BaseAllocator
{
public:
    // Bookkeeping charged per block (header, padding bound, bitmap share).
    enum { kBlockOverhead = 23 };

    explicit ZolvaDefaultAllocator(const char* name) : BaseAllocator(name), m_Blocks(AddressBitmap::TableHeap::Of<LowLevel>()) {}
    ~ZolvaDefaultAllocator() override = default;

    void* Allocate(size_t size, size_t alignment) override
    {
        alignment = NormalizeAlignment(alignment);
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

    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        if (ptr == nullptr)
            return Allocate(size, alignment);
        alignment = NormalizeAlignment(alignment);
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
        size_t size = AllocationHeader::GetSize(ptr);
        m_Blocks.Clear(ptr);
        UnregisterBlock(size);
        LowLevel::Free(AllocationHeader::GetRaw(ptr), size);
    }

    // Asks the map once: the test and the release of the address are one step.
    bool TryDeallocate(void* ptr) override
    {
        if (ptr == nullptr || !m_Blocks.Clear(ptr))
            return false;
        size_t size = AllocationHeader::GetSize(ptr);
        UnregisterBlock(size);
        LowLevel::Free(AllocationHeader::GetRaw(ptr), size);
        return true;
    }

    bool Contains(const void* ptr) const override { return m_Blocks.Test(ptr); }

    size_t GetPtrSize(const void* ptr) const override { return AllocationHeader::GetSize(ptr); }

    size_t GetAllocatedMemorySize() const override { return m_Used.GetLive(); }
    size_t GetReservedMemorySize() const override { return m_Used.GetLive() + size_t(kBlockOverhead) * GetNumberOfAllocations(); }
    // Exact while one thread at a time allocates; see PerThreadByteCounter for the bound otherwise.
    size_t GetPeakAllocatedMemorySize() const override { return m_Used.GetPeak(); }
    size_t GetAllocatorOverheadSize() const override { return size_t(kBlockOverhead) * GetNumberOfAllocations() + m_Blocks.GetTableBytes(); }
    uint32_t GetNumberOfAllocations() const override { return uint32_t(m_Blocks.GetCount()); }

private:
    void RegisterBlock(size_t size) { m_Used.Add(size); }
    void UnregisterBlock(size_t size) { m_Used.Subtract(size); }

    ShardedAddressMap m_Blocks;
    // The block count is the map's own; the bytes are counted per thread.
    PerThreadByteCounter m_Used;
};
