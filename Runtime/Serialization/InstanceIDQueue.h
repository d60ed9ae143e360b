#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/InstanceID.h"

// A single-producer, single-consumer queue of instance IDs between the preload thread (writer)
// and the main thread (reader), without a lock. It is a chain of ring chunks: the writer wraps
// within its chunk while the reader keeps up, and appends a chunk as large as the whole queue
// when its chunk fills, so stored IDs never move and the queue allocates rarely. The reader frees
// each chunk once it has passed its end.
class InstanceIDQueue
{
public:
    enum
    {
        kInitialChunkSize = 4096
    };

    // A limit of -1 means none.
    explicit InstanceIDQueue(MemLabelId label, int32_t limit = -1);
    ~InstanceIDQueue();
    InstanceIDQueue(const InstanceIDQueue&) = delete;
    InstanceIDQueue& operator=(const InstanceIDQueue&) = delete;

    // Writer. An ID that does not fit under the limit is dropped.
    void Push(InstanceID instanceID);
    // Reader. False when nothing is queued.
    bool Pop(InstanceID& instanceID);
    // Frees every chunk; neither side may be using the queue.
    void FreeAll();

    int32_t GetBytesQueued() const { return m_BytesQueued.load(); }
    int32_t GetCapacity() const { return m_Capacity.load(); }

private:
    struct Chunk
    {
        uint8_t* data;
        int32_t size;
        std::atomic<int32_t> readPosition{0};
        std::atomic<int32_t> writePosition{0};
        std::atomic<Chunk*> next{nullptr};
    };

    Chunk* CreateChunk(int32_t size);
    void DestroyChunk(Chunk* chunk);
    // Moves the reader past an exhausted chunk that has a successor.
    bool AdvanceReadChunk();

    MemLabelId m_Label;
    int32_t m_Limit;
    std::atomic<int32_t> m_Capacity{0};
    std::atomic<int32_t> m_BytesQueued{0};
    // Owned by the reader and the writer respectively.
    Chunk* m_ReadChunk = nullptr;
    Chunk* m_WriteChunk = nullptr;
};
