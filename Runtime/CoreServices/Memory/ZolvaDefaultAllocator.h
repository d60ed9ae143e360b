#pragma once

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/AddressBitmap.h"
#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// General-purpose allocator on the system heap: a small header in front of every block and
// an address bitmap of live blocks, so ownership is answered exactly. Any thread may call it.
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
        if (!RegisterBlock(ptr, size))
        {
            LowLevel::Free(raw, rawSize);
            return nullptr;
        }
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

        // Held across the system call: once the system heap has moved the block the old one is
        // gone, so recording the new address must not fail (the spare tables are reserved
        // first), and no other thread may record the freed old address before it leaves the
        // bitmap.
        MutexLock lock(m_Mutex);
        if (!m_Blocks.Reserve())
            return nullptr;
        char* raw = static_cast<char*>(LowLevel::Realloc(oldRaw, rawSize, oldSize));
        if (raw == nullptr)
            return nullptr;
        size_t padding = AllocationHeader::GetPadding(raw, alignment);
        if (padding != oldPadding)
            memmove(raw + padding + AllocationHeader::kHeaderSize, raw + oldPadding + AllocationHeader::kHeaderSize, std::min(oldSize, size));
        void* result = AllocationHeader::Write(raw, size, alignment);
        UnregisterBlockLocked(ptr, oldSize);
        RegisterBlockLocked(result, size);
        return result;
    }

    void Deallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return;
        size_t size = AllocationHeader::GetSize(ptr);
        UnregisterBlock(ptr, size);
        LowLevel::Free(AllocationHeader::GetRaw(ptr), size);
    }

    bool Contains(const void* ptr) const override
    {
        MutexLock lock(m_Mutex);
        return m_Blocks.Test(ptr);
    }

    size_t GetPtrSize(const void* ptr) const override { return AllocationHeader::GetSize(ptr); }

private:
    bool RegisterBlock(const void* ptr, size_t size)
    {
        MutexLock lock(m_Mutex);
        return RegisterBlockLocked(ptr, size);
    }

    void UnregisterBlock(const void* ptr, size_t size)
    {
        MutexLock lock(m_Mutex);
        UnregisterBlockLocked(ptr, size);
    }

    bool RegisterBlockLocked(const void* ptr, size_t size)
    {
        size_t tableBytes = m_Blocks.GetTableBytes();
        bool recorded = m_Blocks.Set(ptr);
        m_OverheadBytes += m_Blocks.GetTableBytes() - tableBytes;
        if (recorded)
            RegisterUsed(size, kBlockOverhead, size + kBlockOverhead);
        return recorded;
    }

    void UnregisterBlockLocked(const void* ptr, size_t size)
    {
        UnregisterUsed(size, kBlockOverhead, size + kBlockOverhead);
        size_t tableBytes = m_Blocks.GetTableBytes();
        m_Blocks.Clear(ptr);
        m_OverheadBytes -= tableBytes - m_Blocks.GetTableBytes();
    }

    AddressBitmap m_Blocks;
    mutable Mutex m_Mutex;
};
