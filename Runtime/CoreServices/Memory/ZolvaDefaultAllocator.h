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

    explicit ZolvaDefaultAllocator(const char* name) : BaseAllocator(name) {}
    ~ZolvaDefaultAllocator() override = default;

    void* Allocate(size_t size, size_t alignment) override
    {
        alignment = NormalizeAlignment(alignment);
        void* raw = LowLevel::Malloc(AllocationHeader::GetRawSize(size, alignment));
        if (raw == nullptr)
            return nullptr;
        void* ptr = AllocationHeader::Write(raw, size, alignment);
        if (!RegisterBlock(ptr, size))
        {
            LowLevel::Free(raw, AllocationHeader::GetRawSize(size, alignment));
            return nullptr;
        }
        return ptr;
    }

    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        if (ptr == nullptr)
            return Allocate(size, alignment);
        alignment = NormalizeAlignment(alignment);
        size_t oldSize = AllocationHeader::GetSize(ptr);
        size_t oldPadding = AllocationHeader::GetPaddingOfUser(ptr);
        void* oldRaw = AllocationHeader::GetRaw(ptr);

        // The old address leaves the bitmap before the system heap may hand it to another thread.
        UnregisterBlock(ptr, oldSize);
        size_t rawSize = AllocationHeader::GetRawSize(size, alignment);
        char* raw = static_cast<char*>(LowLevel::Realloc(oldRaw, rawSize, oldSize));
        if (raw == nullptr)
        {
            RegisterBlock(ptr, oldSize);
            return nullptr;
        }
        size_t padding = AllocationHeader::GetPadding(raw, alignment);
        if (padding != oldPadding)
            memmove(raw + padding + AllocationHeader::kHeaderSize, raw + oldPadding + AllocationHeader::kHeaderSize, std::min(oldSize, size));
        void* result = AllocationHeader::Write(raw, size, alignment);
        if (!RegisterBlock(result, size))
        {
            LowLevel::Free(raw, rawSize);
            return nullptr;
        }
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
        size_t tableBytes = m_Blocks.GetTableBytes();
        bool recorded = m_Blocks.Set(ptr);
        m_OverheadBytes += m_Blocks.GetTableBytes() - tableBytes;
        if (recorded)
            RegisterUsed(size, kBlockOverhead, size + kBlockOverhead);
        return recorded;
    }

    void UnregisterBlock(const void* ptr, size_t size)
    {
        MutexLock lock(m_Mutex);
        UnregisterUsed(size, kBlockOverhead, size + kBlockOverhead);
        size_t tableBytes = m_Blocks.GetTableBytes();
        m_Blocks.Clear(ptr);
        m_OverheadBytes -= tableBytes - m_Blocks.GetTableBytes();
    }

    AddressBitmap m_Blocks;
    mutable Mutex m_Mutex;
};
