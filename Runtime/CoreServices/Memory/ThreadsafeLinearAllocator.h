#pragma once

#include <atomic>

#include "Runtime/CoreServices/Memory/AddressBitmap.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

// A bump allocator over up to `maxBlocks` blocks shared by all threads, for data that crosses
// threads within a frame. Allocation and release are atomic additions; only switching the
// current block takes the mutex. A block is reset once every allocation in it is freed.
// What does not fit goes to label 97 of the memory manager; those blocks are recorded so
// ownership is answered exactly.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    enum : uint32_t
    {
        kMagic = 0xCACEF00Du,
        kFreedMagic = 0xCDCDCDCDu
    };

    struct Header
    {
        uint64_t size;
        // Bits 31..9: distance from the raw start; bits 8..1: block index; bit 0: overflow.
        uint32_t info;
        uint32_t magic;
    };

    // `manager` serves the overflow; null means the process-wide manager.
    ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlocks, const char* name, MemoryManager* manager = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    int32_t GetBlockCount() const { return m_BlockCount.load(); }
    int32_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int32_t GetOverflowAllocationCount() const { return m_OverflowAllocations.load(); }

private:
    struct Block
    {
        char* memory;
        std::atomic<int32_t> usedBytes;
        std::atomic<int32_t> liveAllocations;
    };

    static Header* GetHeader(const void* ptr);
    bool ChooseBlock();
    int32_t FindBlock(const void* ptr) const;

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<int32_t> m_OverflowAllocations{0};
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    mutable Mutex m_Mutex;
    AddressBitmap m_OverflowBlocks;
    MemoryManager* m_Manager;
};
