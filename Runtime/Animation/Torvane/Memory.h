#pragma once

// The allocators of the animation runtime. Constant blobs (avatar, controller, clip data) are
// built in one ChainedAllocator owned by their asset and are released only as a whole; animator
// runtime records come from whichever allocator the animator passes in.

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

namespace torvane
{
namespace memory
{
// The most an owner reserves up front for a stored blob size; the size only hints the first
// chunk, and a larger blob loads into ordinary chunks.
inline constexpr uint64_t kMaxBlobReservation = 64u * 1024u * 1024u;

// Callers hold allocators by this interface; no allocator is destroyed through it.
class Allocator
{
public:
    // size bytes aligned to alignment (a power of two), or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* address) = 0;

protected:
    ~Allocator() = default;
};

// A chain of chunks served by bumping a cursor. Each chunk is one block under the label
// "Animation" beginning with a 24-byte header (next chunk, data start, capacity); nothing is
// freed before Reset, which frees the whole chain. Used by one thread at a time.
class ChainedAllocator final : public Allocator
{
public:
    struct Chunk
    {
        Chunk* next;
        uint8_t* dataStart;
        uint64_t capacity;
    };

    explicit ChainedAllocator(uint64_t defaultChunkSize) : m_DefaultChunkSize(defaultChunkSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Null when the memory manager refuses a new chunk; the chain then stays as it was.
    void* Allocate(size_t size, size_t alignment) override;
    // Memory comes back only with Reset.
    void Deallocate(void*) override {}

    // Chains a fresh chunk of exactly size bytes of capacity and makes it current, so that the
    // next allocations fill it from its start. Nothing for 0 or when the block is refused.
    void Reserve(size_t size);
    // Frees every chunk; the default chunk size stays.
    void Reset();

    // Bytes the chain holds in use: every chunk's capacity but the current chunk's unused tail.
    uint64_t GetUsedSize() const;

    const Chunk* GetHead() const { return m_Head; }
    const Chunk* GetCurrent() const { return m_Current; }
    const uint8_t* GetCursor() const { return m_Cursor; }
    uint64_t GetDefaultChunkSize() const { return m_DefaultChunkSize; }

private:
    // A chunk of the given capacity, or null.
    static Chunk* CreateChunk(uint64_t capacity);
    void Append(Chunk* chunk);

    Chunk* m_Head = nullptr;
    Chunk* m_Current = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint64_t m_DefaultChunkSize;
};

// Serves from a buffer the caller owns and keeps alive; nothing is freed.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Cursor(reinterpret_cast<uintptr_t>(buffer)),
          m_Start(reinterpret_cast<uintptr_t>(buffer)),
          m_Size(size)
    {
    }

    // Null when the aligned block would pass the buffer's end.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    uintptr_t m_Cursor;
    uintptr_t m_Start;
    uint64_t m_Size;
};

// Forwards to the memory manager under one label; blocks are freed one by one.
class TorvaneAllocator final : public Allocator
{
public:
    explicit TorvaneAllocator(MemLabelId label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    // Null is ignored.
    void Deallocate(void* address) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// count value-initialised elements from allocator, aligned to alignment; null for a count of 0, a
// count too large to size, or a refused block.
template<class T>
T* NewArray(Allocator& allocator, size_t count, size_t alignment = alignof(T))
{
    if (count == 0 || count > SIZE_MAX / sizeof(T))
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    if (elements != nullptr)
        for (size_t i = 0; i < count; ++i)
            new (&elements[i]) T();
    return elements;
}

// Points array at count new elements; false only when a non-empty array was refused.
template<class T>
bool NewArrayInto(T*& array, size_t count, Allocator& allocator, size_t alignment = alignof(T))
{
    array = NewArray<T>(allocator, count, alignment);
    return count == 0 || array != nullptr;
}

// Frees a block of the allocator unless it is null.
template<class T>
void DeleteArray(T* block, Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}
} // namespace memory
} // namespace torvane
