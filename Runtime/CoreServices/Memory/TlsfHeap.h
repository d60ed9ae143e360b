#pragma once

#include <cstddef>
#include <cstdint>

// Two-level segregated-fit heap over one memory block: O(1) allocation and free with
// immediate coalescing. 8-byte granularity and block header, 24-byte smallest block; sizes
// below 256 bytes form the first first-level class (32 classes of 8 bytes), each power of two
// above it one first-level class of 32 second-level classes. The control record sits at the
// start of the memory. Not thread-safe: the owner locks.
class TlsfHeap
{
public:
    enum
    {
        kAlignSizeLog2 = 3,
        kAlignSize = 1 << kAlignSizeLog2,
        kSlIndexCountLog2 = 5,
        kSlIndexCount = 1 << kSlIndexCountLog2,
        kFlIndexMax = 32,
        kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2,
        kFlIndexCount = kFlIndexMax - kFlIndexShift + 1,
        kSmallBlockSize = 1 << kFlIndexShift
    };
    // Flag bits of a block's size word.
    enum { kFreeBit = 1, kPrevFreeBit = 2 };

    struct BlockHeader
    {
        // Only valid while the previous physical block is free.
        BlockHeader* prevPhysical;
        // Bit 0: this block is free; bit 1: the previous block is free.
        size_t size;
        // Only valid while this block is free.
        BlockHeader* nextFree;
        BlockHeader* prevFree;
    };

    // Null (after printing the minimum to standard output) when the memory is too small.
    static TlsfHeap* Create(void* memory, size_t bytes);
    static size_t GetMinimumPoolSize();
    // Nothing to release: the heap lives inside the caller's memory.
    void Destroy() {}

    void* AllocateAligned(size_t alignment, size_t size);
    void Free(void* ptr);
    // Resizes in place when the pointer already has the alignment and the block (with a free
    // follower) fits; otherwise moves. Size 0 frees; failure returns null and keeps the block.
    void* ReallocateAligned(void* ptr, size_t alignment, size_t size);
    // Inline: every allocation and free of the pool heap asks it.
    static size_t GetBlockSize(const void* ptr)
    {
        const BlockHeader* block = reinterpret_cast<const BlockHeader*>(static_cast<const char*>(ptr) - offsetof(BlockHeader, nextFree));
        return block->size & ~size_t(kFreeBit | kPrevFreeBit);
    }

    // Consistency of the free lists and bitmaps with the blocks; true when sound.
    bool Check() const;
    using Walker = void (*)(void* ptr, size_t size, bool used, void* userData);
    // Visits every block of the heap created over `bytes` in address order; answers whether
    // the blocks tile the pool exactly.
    bool Walk(size_t bytes, Walker walker, void* userData) const;

private:
    TlsfHeap();

    static size_t SpacedSize(size_t adjusted);
    static void MappingInsert(size_t size, int* fl, int* sl);
    static void MappingSearch(size_t size, int* fl, int* sl);
    BlockHeader* SearchSuitableBlock(int* fl, int* sl);
    void RemoveFreeBlock(BlockHeader* block, int fl, int sl);
    void InsertFreeBlock(BlockHeader* block, int fl, int sl);
    void RemoveBlock(BlockHeader* block);
    void InsertBlock(BlockHeader* block);
    BlockHeader* MergePrevious(BlockHeader* block);
    BlockHeader* MergeNext(BlockHeader* block);
    void TrimFree(BlockHeader* block, size_t size);
    void TrimUsed(BlockHeader* block, size_t size);
    BlockHeader* TrimFreeLeading(BlockHeader* block, size_t size);
    BlockHeader* LocateFree(size_t size);
    void* PrepareUsed(BlockHeader* block, size_t size);
    void AddPool(void* memory, size_t bytes);

    BlockHeader m_BlockNull;
    uint32_t m_FlBitmap;
    uint32_t m_SlBitmap[kFlIndexCount];
    BlockHeader* m_Blocks[kFlIndexCount][kSlIndexCount];
};
