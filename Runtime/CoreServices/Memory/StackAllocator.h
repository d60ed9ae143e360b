#pragma once

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

// One fixed block used last-in-first-out by one thread, without a lock. What does not fit
// overflows to the label-96 allocator of its memory manager. Each allocation is preceded by a
// 16-byte header {previous top, size << 1 | freed}.
class StackAllocator : public BaseAllocator
{
public:
    // `manager` routes the overflow; null means the process-wide manager.
    StackAllocator(size_t blockSize, const char* name, MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    // Refuses (false) a pointer that is neither in its block nor an overflow block, so a
    // block of another thread's stack or of another allocator is never taken for one.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    // With an empty stack that overflowed since the last growth, replaces the block by one
    // that covers block size plus the overflow peak.
    void FrameMaintenance(bool cleanup) override;

    // Only while nothing is allocated; false (with an error) otherwise or when the system
    // heap refuses.
    bool ResizeBlock(size_t blockSize);

    // Address test on the block alone, for telling which thread's stack a block came from. Only
    // the owning thread may call IsInBlock; other threads use IsInBlockOfOtherThread, which reads
    // the block under the lock the owner takes to replace it.
    bool IsInBlock(const void* ptr) const;
    bool IsInBlockOfOtherThread(const void* ptr) const;
    bool IsEmpty() const { return m_Top == nullptr; }
    size_t GetBlockSize() const { return m_BlockSize; }
    ptrdiff_t GetOverflowBytes() const { return m_OverflowBytes; }
    ptrdiff_t GetOverflowPeak() const { return m_OverflowPeak; }

private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeWord;
        uint32_t unused;
    };
    enum
    {
        kHeaderSize = 16
    };
    static_assert(sizeof(Header) == kHeaderSize);

    static Header* GetHeader(const void* ptr);
    static size_t GetSizeOf(const void* ptr);
    BaseAllocator* GetOverflowAllocator() const;
    char* GetFreeStart() const;
    void ReleaseAllocation(char* ptr);

    char* m_Block;
    size_t m_BlockSize;
    // Held by the owner while it replaces the block, and by other threads reading it.
    mutable Mutex m_BlockLock;
    char* m_Top = nullptr;
    ptrdiff_t m_OverflowBytes = 0;
    ptrdiff_t m_OverflowPeak = 0;
    MemoryManager* m_Manager;
};
