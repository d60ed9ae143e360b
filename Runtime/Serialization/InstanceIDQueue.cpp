/*
 * Passes IDs from one writer to one reader through linked ring chunks, using atomic positions
 * instead of a lock. Push writes at the tail chunk and links a new one when it fills; Pop reads at
 * the head chunk and destroys it once it is drained and has a successor. Positions only grow and
 * are reduced modulo the chunk size on access, so write minus read is the number of bytes held.
 */
#include "Runtime/Serialization/InstanceIDQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

InstanceIDQueue::InstanceIDQueue(MemLabelId label, int32_t limit) : m_Label(label),
                                                                    m_Limit(limit)
{
    m_WriteChunk = CreateChunk(kInitialChunkSize);
    m_ReadChunk = m_WriteChunk;
}

InstanceIDQueue::~InstanceIDQueue()
{
    FreeAll();
}

InstanceIDQueue::Chunk* InstanceIDQueue::CreateChunk(int32_t size)
{
    Chunk* chunk = ZOLVA_NEW(Chunk, m_Label)();
    chunk->data = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(m_Label, size_t(size), 16));
    chunk->size = size;
    m_Capacity.fetch_add(size);
    return chunk;
}

void InstanceIDQueue::DestroyChunk(Chunk* chunk)
{
    m_Capacity.fetch_sub(chunk->size);
    ZOLVA_FREE(m_Label, chunk->data);
    ZOLVA_DELETE(chunk, m_Label);
}

void InstanceIDQueue::Push(InstanceID instanceID)
{
    // Only after FreeAll, when no reader runs.
    if (m_WriteChunk == nullptr)
    {
        m_WriteChunk = CreateChunk(kInitialChunkSize);
        m_ReadChunk = m_WriteChunk;
    }
    Chunk& chunk = *m_WriteChunk;
    const int32_t write = chunk.writePosition.load();
    const int32_t read = chunk.readPosition.load();
    // The smaller of the bytes up to the chunk's end and the free bytes. With size 4096, write
    // 4100 and read 8, the end is 4092 bytes away but only 4 are free.
    int32_t room = std::min(chunk.size - write % chunk.size, chunk.size - (write - read));
    if (m_Limit != -1)
        room = std::min(room, m_Limit - m_BytesQueued.load());
    if (room >= int32_t(sizeof(InstanceID)))
    {
        memcpy(chunk.data + write % chunk.size, &instanceID, sizeof(InstanceID));
        // Advanced after the copy, since the reader takes bytes below this position as complete.
        chunk.writePosition.fetch_add(sizeof(InstanceID));
        m_BytesQueued.fetch_add(sizeof(InstanceID));
    }

    const bool full = chunk.writePosition.load() - chunk.readPosition.load() == chunk.size;
    if (full && (m_Limit == -1 || m_BytesQueued.load() < m_Limit))
    {
        // The largest power of two not above twice the capacity less one: the capacity doubles.
        const int32_t capacity = m_Capacity.load();
        int32_t size = 1;
        // At capacity 4096 the bound is 8191, so size stops at 4096 and the total becomes 8192.
        // The 64-bit products keep the doubling from overflowing.
        while (int64_t(size) * 2 <= int64_t(capacity) * 2 - 1)
            size *= 2;
        Chunk* next = CreateChunk(size);
        // The writer's last access to the old chunk: once linked, the reader may destroy it.
        chunk.next.store(next);
        m_WriteChunk = next;
    }
}

bool InstanceIDQueue::AdvanceReadChunk()
{
    Chunk* chunk = m_ReadChunk;
    // The successor is loaded before the positions. In the other order the writer could fill the
    // chunk and link a successor between the two checks, and the reader would drop unread IDs.
    Chunk* next = chunk->next.load();
    if (next == nullptr || chunk->writePosition.load() != chunk->readPosition.load())
        return false;
    m_ReadChunk = next;
    DestroyChunk(chunk);
    return true;
}

bool InstanceIDQueue::Pop(InstanceID& instanceID)
{
    if (m_ReadChunk == nullptr)
        return false;
    // The writer links a successor only after filling its chunk, so an exhausted chunk with a
    // successor is never written again.
    while (m_ReadChunk->writePosition.load() - m_ReadChunk->readPosition.load() < int32_t(sizeof(InstanceID)))
    {
        if (!AdvanceReadChunk())
            return false;
    }
    Chunk& chunk = *m_ReadChunk;
    const int32_t read = chunk.readPosition.load();
    memcpy(&instanceID, chunk.data + read % chunk.size, sizeof(InstanceID));
    chunk.readPosition.fetch_add(sizeof(InstanceID));
    m_BytesQueued.fetch_sub(sizeof(InstanceID));
    // Frees the chunk as soon as its last ID is out, if a successor is linked, instead of at the
    // next Pop.
    AdvanceReadChunk();
    return true;
}

void InstanceIDQueue::FreeAll()
{
    Chunk* chunk = m_ReadChunk;
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next.load();
        DestroyChunk(chunk);
        chunk = next;
    }
    m_ReadChunk = nullptr;
    m_WriteChunk = nullptr;
    m_BytesQueued.store(0);
}
