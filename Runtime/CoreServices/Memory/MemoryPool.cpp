/*
 * Serves fixed-size blocks from a free list and refills it a bubble at a time through the labelled
 * allocation functions. Allocate pops the list head and Deallocate pushes onto it, so neither
 * reaches the memory manager until the list runs dry. The second half holds a global list of
 * pools, which start-up or the first registration creates and the clean-up callback destroys.
 */
#include "Runtime/CoreServices/Memory/MemoryPool.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

// The block count is computed from the two adjusted members, so they must stay declared before it.
// For blockSize 24 and bubbleSize 32768 the bubble stays at 32768 and holds 1365 blocks, leaving 8
// bytes unused.
MemoryPool::MemoryPool(bool, const char*, int blockSize, int bubbleSize, MemLabelId label, int alignment)
    : m_BlockSize(blockSize < int(sizeof(FreeBlock)) ? int(sizeof(FreeBlock)) : blockSize),
      m_BubbleSize((bubbleSize + 4095) & ~4095),
      m_BlocksPerBubble(m_BubbleSize / m_BlockSize),
      m_Bubbles(label),
      m_BubbleAlignment(alignment),
      m_Label(label)
{
}

MemoryPool::~MemoryPool()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles = dynamic_array<void*>(m_Label);
    m_FreeList = nullptr;
}

void* MemoryPool::Allocate(size_t requested)
{
    if (requested > size_t(m_BlockSize))
    {
        ErrorStringMsg("requested larger amount than block size! requested: %d, blocksize: %d", int(requested), m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AllocNewBubble();
    // A failed refill leaves the list empty, so this second look is what reports it to the caller.
    if (m_FreeList == nullptr)
        return nullptr;
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    // The link overwrites the first bytes of the block. The block must come from this pool and be
    // given back once, since a repeated free would put it on the list twice.
    freed->next = m_FreeList;
    m_FreeList = freed;
}

void MemoryPool::AllocNewBubble()
{
    char* bubble = static_cast<char*>(AllocateWithLabel(size_t(m_BubbleSize), size_t(m_BubbleAlignment), m_Label, kAllocateOptionNone, "", __LINE__));
    if (bubble == nullptr || m_BlocksPerBubble == 0)
    {
        FreeWithLabel(bubble, m_Label);
        ErrorString("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);
    // New blocks are handed out from the bubble start, before older free blocks.
    for (int i = 0; i < m_BlocksPerBubble; ++i)
    {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(bubble + size_t(i) * size_t(m_BlockSize));
        // The last block links to the former list head, so a call made while free blocks remain
        // keeps them reachable.
        block->next = i + 1 < m_BlocksPerBubble ? reinterpret_cast<FreeBlock*>(bubble + size_t(i + 1) * size_t(m_BlockSize)) : m_FreeList;
    }
    m_FreeList = reinterpret_cast<FreeBlock*>(bubble);
}

namespace
{
dynamic_array<MemoryPool*>* g_RegisteredPools = nullptr;

void CreateRegisteredPoolList(void*)
{
    if (g_RegisteredPools == nullptr)
        g_RegisteredPools = ZOLVA_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}

void DestroyRegisteredPools(void*)
{
    if (g_RegisteredPools == nullptr)
        return;
    for (MemoryPool* pool : *g_RegisteredPools)
        ZOLVA_DELETE(pool, kMemPoolAlloc);
    ZOLVA_DELETE(g_RegisteredPools, kMemPoolAlloc);
    // Cleared so that a later registration builds a new list.
    g_RegisteredPools = nullptr;
}

RuntimeInitCallbacks::Registration g_RegisteredPoolsRegistration(CreateRegisteredPoolList, DestroyRegisteredPools, 0);
}

void RegisterMemoryPool(MemoryPool* pool)
{
    // A pool registered before runtime start-up creates the list itself.
    CreateRegisteredPoolList(nullptr);
    g_RegisteredPools->push_back(pool);
}
