#pragma once

#include "Runtime/CoreServices/Memory/DynamicArray.h"

// Hands out blocks of one fixed size from large bubbles taken from the memory manager, with a
// free list threaded through the free blocks (last freed, first reused). Bubbles are kept
// until the pool is destroyed, which invalidates every block. No lock: one thread at a time.
class MemoryPool
{
public:
    // The flag and the name are not kept. The block size is raised to 8 (a free block holds
    // the next pointer) and the bubble size rounded up to a multiple of 4,096; it must be at
    // least the block size. No memory is taken before the first allocation.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabelId label = kMemPoolAlloc, int alignment = kDefaultMemoryAlignment);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with an error) for a request above the block size, or when memory is exhausted.
    void* Allocate() { return Allocate(size_t(m_BlockSize)); }
    void* Allocate(size_t requested);
    // Null is ignored.
    void Deallocate(void* block);
    void AllocNewBubble();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    int m_BubbleAlignment;
    MemLabelId m_Label;
    FreeBlock* m_FreeList = nullptr;
};

// Keeps the pool (made with ZOLVA_NEW under kMemPoolAlloc) until runtime clean-up, which
// destroys and frees every registered pool.
void RegisterMemoryPool(MemoryPool* pool);
