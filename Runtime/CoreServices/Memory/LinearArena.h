#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// Bump allocation from chunks of a fixed size; memory is never given back one piece at a time,
// only all chunks at once (or all but the first, kept for reuse). A request larger than a chunk
// gets a chunk of its own size. Not thread-safe.
class LinearArena
{
public:
    LinearArena(MemLabelId label, size_t chunkSize) : m_Label(label),
                                                      m_ChunkSize(chunkSize) {}
    ~LinearArena() { FreeAll(); }
    LinearArena(const LinearArena&) = delete;
    LinearArena& operator=(const LinearArena&) = delete;

    void* Allocate(size_t size, size_t alignment);
    template<class T, class... Arguments>
    T* New(Arguments&&... arguments)
    {
        void* memory = Allocate(sizeof(T), alignof(T));
        return memory != nullptr ? new (memory) T(std::forward<Arguments>(arguments)...) : nullptr;
    }
    // Every chunk is freed.
    void FreeAll();
    // Every chunk but the first is freed; the first is reused from its start.
    void FreeAllButFirst();

    size_t GetChunkCount() const { return m_Chunks.size(); }
    size_t GetChunkSize() const { return m_ChunkSize; }

private:
    struct Chunk
    {
        uint8_t* memory;
        size_t size;
    };

    MemLabelId m_Label;
    size_t m_ChunkSize;
    std::vector<Chunk> m_Chunks;
    size_t m_Used = 0;
};
