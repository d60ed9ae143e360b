/*
 * Hands out animation memory by bumping a cursor through linked chunks or one fixed buffer, or by
 * forwarding to the memory manager. In the chain, Allocate and Reserve both create a chunk and
 * append it, which moves the cursor there for good, so the previous chunk's tail is not used
 * again. Reset invalidates every pointer the chain has served.
 */
#include "Runtime/Animation/Torvane/Memory.h"

#include <limits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace torvane
{
namespace memory
{
namespace
{
// The header, plus room to round the data start up to 16.
constexpr uint64_t kChunkOverhead = sizeof(ChainedAllocator::Chunk) + 15;

// Works only for powers of two, as the mask clears the low bits: 0x1009 at 16 becomes 0x1018, then
// 0x1010.
uintptr_t AlignUp(uintptr_t address, size_t alignment)
{
    return (address + alignment - 1) & ~uintptr_t(alignment - 1);
}
} // namespace

ChainedAllocator::Chunk* ChainedAllocator::CreateChunk(uint64_t capacity)
{
    // Tested before the sum below, which could otherwise wrap to a tiny block.
    if (capacity > std::numeric_limits<size_t>::max() - kChunkOverhead)
        return nullptr;
    void* block = AllocateWithLabel(size_t(capacity + kChunkOverhead), 16, kMemAnimation, kAllocateOptionNone, "", __LINE__);
    if (block == nullptr)
        return nullptr;
    Chunk* chunk = static_cast<Chunk*>(block);
    chunk->next = nullptr;
    // With a 24-byte header, a block at 0x1000 has its data at 0x1020.
    chunk->dataStart = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(block) + sizeof(Chunk), 16));
    chunk->capacity = capacity;
    return chunk;
}

void ChainedAllocator::Append(Chunk* chunk)
{
    if (m_Current == nullptr)
        m_Head = chunk;
    else
        m_Current->next = chunk;
    m_Current = chunk;
    m_Cursor = chunk->dataStart;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    // Keeps size + alignment - 1 below from wrapping.
    if (size > std::numeric_limits<size_t>::max() - alignment)
        return nullptr;
    if (m_Current == nullptr)
    {
        Chunk* first = CreateChunk(m_DefaultChunkSize);
        if (first == nullptr)
            return nullptr;
        Append(first);
    }
    // The aligned block must fit: a reserved chunk is then filled exactly, its data start being
    // aligned to 16 already. A new chunk keeps room for any alignment.
    const uint64_t used = AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment) - reinterpret_cast<uintptr_t>(m_Current->dataStart);
    // The padding counts as used: with 20 of 64 bytes taken, 32 bytes aligned to 16 start at 32
    // and fit exactly.
    if (used + size > m_Current->capacity)
    {
        // Alignment - 1 spare bytes cover the worst padding in the new chunk.
        const uint64_t needed = uint64_t(size) + alignment - 1;
        Chunk* chunk = CreateChunk(needed > m_DefaultChunkSize ? needed : m_DefaultChunkSize);
        if (chunk == nullptr)
            return nullptr;
        Append(chunk);
    }
    uint8_t* block = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment));
    m_Cursor = block + size;
    return block;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    // A refused reservation is harmless, since Allocate makes chunks on demand.
    Chunk* chunk = CreateChunk(size);
    if (chunk != nullptr)
        Append(chunk);
}

void ChainedAllocator::Reset()
{
    for (Chunk* chunk = m_Head; chunk != nullptr;)
    {
        // Read before the free, because the header lies inside the block being released.
        Chunk* next = chunk->next;
        FreeWithLabel(chunk, kMemAnimation);
        chunk = next;
    }
    m_Head = m_Current = nullptr;
    m_Cursor = nullptr;
}

uint64_t ChainedAllocator::GetUsedSize() const
{
    uint64_t used = 0;
    for (const Chunk* chunk = m_Head; chunk != nullptr; chunk = chunk->next)
        used += chunk == m_Current ? uint64_t(m_Cursor - chunk->dataStart) : chunk->capacity;
    return used;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t block = AlignUp(m_Cursor, alignment);
    const uintptr_t end = m_Start + m_Size;
    // The first test catches a wrap in the rounding. Comparing size with the space left, rather
    // than adding it to block, cannot overflow.
    if (block < m_Cursor || block > end || size > end - block)
        return nullptr;
    m_Cursor = block + size;
    return reinterpret_cast<void*>(block);
}

void* TorvaneAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, alignment, m_Label, kAllocateOptionNone, "", __LINE__);
}

void TorvaneAllocator::Deallocate(void* address)
{
    if (address != nullptr)
        FreeWithLabel(address, m_Label);
}
} // namespace memory
} // namespace torvane
