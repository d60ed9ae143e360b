/*
 * Hands out memory by moving an offset through the newest chunk, and takes another chunk under the
 * arena's label when a request does not fit.
 */
#include "Runtime/CoreServices/Memory/LinearArena.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

void* LinearArena::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (!m_Chunks.empty())
    {
        const Chunk& chunk = m_Chunks.back();
        const uintptr_t start = reinterpret_cast<uintptr_t>(chunk.memory) + m_Used;
        // With the chunk at 4096, m_Used 20, size 8 and alignment 16, the padding is 12, m_Used
        // becomes 40 and the block starts at 4128.
        const size_t padding = (alignment - start % alignment) % alignment;
        if (m_Used + padding + size <= chunk.size)
        {
            m_Used += padding + size;
            return chunk.memory + (m_Used - size);
        }
    }
    // Padding stays below the alignment, so adding the whole alignment leaves room wherever the
    // chunk starts.
    const size_t chunkSize = std::max(m_ChunkSize, size + alignment);
    uint8_t* memory = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(m_Label, chunkSize, std::max<size_t>(alignment, 16)));
    if (memory == nullptr)
        return nullptr;
    m_Chunks.push_back(Chunk{memory, chunkSize});
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const size_t padding = (alignment - start % alignment) % alignment;
    m_Used = padding + size;
    return memory + padding;
}

void LinearArena::FreeAll()
{
    for (const Chunk& chunk : m_Chunks)
        ZOLVA_FREE(m_Label, chunk.memory);
    m_Chunks.clear();
    m_Used = 0;
}

void LinearArena::FreeAllButFirst()
{
    for (size_t i = 1; i < m_Chunks.size(); ++i)
        ZOLVA_FREE(m_Label, m_Chunks[i].memory);
    if (m_Chunks.size() > 1)
        m_Chunks.resize(1);
    // m_Used counts within the last chunk, which is now the first.
    m_Used = 0;
}
