#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/HeapSanitizer.h"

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

    // Inline up to the common case, a request aligned to twice the granularity met by a free block
    // that already has that alignment: one straight run of code with no call.
    __attribute__((always_inline)) void* AllocateAligned(size_t alignment, size_t size)
    {
        if (alignment == 2 * kAlignSize && size != 0 && size < kBlockSizeMax - kAlignSize)
        {
            size_t spaced = SpacedSize(AdjustRequestSize(size));
            int fl, sl;
            MappingSearch(spaced, &fl, &sl);
            if (fl < kFlIndexCount)
            {
                BlockHeader* block = SearchSuitableBlock(&fl, &sl);
                if (block != nullptr && block != &m_BlockNull && (reinterpret_cast<uintptr_t>(ToPointer(block)) & (alignment - 1)) == 0)
                    return UseListHead(block, fl, sl, spaced);
            }
        }
        return AllocateAlignedWithGap(alignment, size);
    }

    // Inline: merges with free neighbours and files the result in one pass.
    __attribute__((always_inline)) void Free(void* ptr)
    {
        if (ptr == nullptr)
            return;
        BlockHeader* block = FromPointer(ptr);
        size_t size = BlockSize(block);
        // The free lists live in freed blocks; under the sanitizer the block's user may have left
        // parts of it poisoned (the compiler poisons array cookies of new[] in the block itself).
        ZOLVA_HEAP_UNPOISON(ptr, size);
        if (IsPrevFree(block))
        {
            BlockHeader* previous = block->prevPhysical;
            RemoveBlock(previous);
            size += BlockSize(previous) + kBlockOverhead;
            block = previous;
        }
        BlockHeader* next = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
        BlockHeader* replaced = nullptr;
        bool mergedNext = IsFree(next);
        int fl, sl;
        if (mergedNext)
        {
            MappingInsert(BlockSize(next), &fl, &sl);
            // Only a list's head links back to the null block.
            replaced = next->prevFree == &m_BlockNull ? next : nullptr;
            if (replaced == nullptr)
                RemoveFreeBlock(next, fl, sl);
            size += BlockSize(next) + kBlockOverhead;
            next = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
        }
        // Free blocks never touch, so the merged block's predecessor is in use; a merged free
        // follower had already marked the block after it.
        block->size = size | kFreeBit;
        next->prevPhysical = block;
        if (!mergedNext)
            next->size |= kPrevFreeBit;
        int mergedFl, mergedSl;
        MappingInsert(size, &mergedFl, &mergedSl);
        if (replaced != nullptr && mergedFl == fl && mergedSl == sl)
            ReplaceListHead(replaced, block, fl, sl);
        else
        {
            if (replaced != nullptr)
                RemoveFreeBlock(replaced, fl, sl);
            InsertFreeBlock(block, mergedFl, mergedSl);
        }
    }

    // Resizes in place when the pointer already has the alignment and the block (with a free
    // follower) fits; otherwise moves. Size 0 frees; failure returns null and keeps the block.
    void* ReallocateAligned(void* ptr, size_t alignment, size_t size);
    // Inline: every allocation and free of the pool heap asks it.
    static size_t GetBlockSize(const void* ptr) { return BlockSize(FromPointer(ptr)); }

    // Consistency of the free lists and bitmaps with the blocks; true when sound.
    bool Check() const;
    using Walker = void (*)(void* ptr, size_t size, bool used, void* userData);
    // Visits every block of the heap created over `bytes` in address order; answers whether
    // the blocks tile the pool exactly.
    bool Walk(size_t bytes, Walker walker, void* userData) const;

private:
    // The visible overhead of a used block: its size word (the previous-block link lives in the
    // previous block's tail).
    static constexpr size_t kBlockOverhead = sizeof(size_t);
    static constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
    static constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
    static constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;

    TlsfHeap();

    static int FindLastSet(size_t value) { return value == 0 ? -1 : 63 - __builtin_clzll(value); }
    static int FindFirstSet(uint32_t value) { return value == 0 ? -1 : __builtin_ctz(value); }

    static size_t BlockSize(const BlockHeader* block) { return block->size & ~size_t(kFreeBit | kPrevFreeBit); }
    static void SetBlockSize(BlockHeader* block, size_t size) { block->size = size | (block->size & (kFreeBit | kPrevFreeBit)); }
    static bool IsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
    static bool IsFree(const BlockHeader* block) { return (block->size & kFreeBit) != 0; }
    static void SetFree(BlockHeader* block) { block->size |= kFreeBit; }
    static void SetUsed(BlockHeader* block) { block->size &= ~size_t(kFreeBit); }
    static bool IsPrevFree(const BlockHeader* block) { return (block->size & kPrevFreeBit) != 0; }
    static void SetPrevFree(BlockHeader* block) { block->size |= kPrevFreeBit; }
    static void SetPrevUsed(BlockHeader* block) { block->size &= ~size_t(kPrevFreeBit); }

    static BlockHeader* FromPointer(const void* ptr)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
    }
    static void* ToPointer(const BlockHeader* block)
    {
        return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
    }
    static BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
    }
    static BlockHeader* NextBlock(const BlockHeader* block)
    {
        return OffsetToBlock(ToPointer(block), ptrdiff_t(BlockSize(block)) - ptrdiff_t(kBlockOverhead));
    }

    // A request in granules, at least the smallest block; the caller bounds it below the largest.
    static size_t AdjustRequestSize(size_t size)
    {
        size_t aligned = (size + kAlignSize - 1) & ~size_t(kAlignSize - 1);
        return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
    }

    // Twice the granularity is the alignment every engine request asks for. A block sized so that
    // the block after it starts on that alignment too (its size word included) keeps a heap of
    // such blocks aligned throughout, so a free block's memory needs no leading gap: without this
    // every other request would split off a gap block and every free merge it back.
    static size_t SpacedSize(size_t adjusted)
    {
        const size_t alignment = 2 * kAlignSize;
        return ((adjusted + kBlockOverhead + alignment - 1) & ~(alignment - 1)) - kBlockOverhead;
    }

    static void MappingInsert(size_t size, int* fl, int* sl)
    {
        if (size < kSmallBlockSize)
        {
            *fl = 0;
            *sl = int(size) / (kSmallBlockSize / kSlIndexCount);
        }
        else
        {
            int f = FindLastSet(size);
            *sl = int(size >> (f - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
            *fl = f - (kFlIndexShift - 1);
        }
    }

    static void MappingSearch(size_t size, int* fl, int* sl)
    {
        // Round up to the next class so every block of the found class is large enough.
        if (size >= kSmallBlockSize)
            size += (size_t(1) << (FindLastSet(size) - kSlIndexCountLog2)) - 1;
        MappingInsert(size, fl, sl);
    }

    BlockHeader* SearchSuitableBlock(int* fl, int* sl)
    {
        uint32_t slMap = m_SlBitmap[*fl] & (~0u << *sl);
        if (slMap == 0)
        {
            uint32_t flMap = *fl + 1 >= 32 ? 0 : m_FlBitmap & (~0u << (*fl + 1));
            if (flMap == 0)
                return nullptr;
            *fl = FindFirstSet(flMap);
            slMap = m_SlBitmap[*fl];
        }
        *sl = FindFirstSet(slMap);
        return m_Blocks[*fl][*sl];
    }

    void RemoveFreeBlock(BlockHeader* block, int fl, int sl)
    {
        BlockHeader* previous = block->prevFree;
        BlockHeader* next = block->nextFree;
        next->prevFree = previous;
        previous->nextFree = next;
        if (m_Blocks[fl][sl] == block)
        {
            m_Blocks[fl][sl] = next;
            if (next == &m_BlockNull)
            {
                m_SlBitmap[fl] &= ~(1u << sl);
                if (m_SlBitmap[fl] == 0)
                    m_FlBitmap &= ~(1u << fl);
            }
        }
    }

    void InsertFreeBlock(BlockHeader* block, int fl, int sl)
    {
        BlockHeader* current = (m_SlBitmap[fl] & (1u << sl)) != 0 ? m_Blocks[fl][sl] : &m_BlockNull;
        block->nextFree = current;
        block->prevFree = &m_BlockNull;
        current->prevFree = block;
        m_Blocks[fl][sl] = block;
        m_FlBitmap |= 1u << fl;
        m_SlBitmap[fl] |= 1u << sl;
    }

    void InsertFreeBlock(BlockHeader* block, size_t size)
    {
        int fl, sl;
        MappingInsert(size, &fl, &sl);
        InsertFreeBlock(block, fl, sl);
    }

    void RemoveBlock(BlockHeader* block)
    {
        int fl, sl;
        MappingInsert(BlockSize(block), &fl, &sl);
        RemoveFreeBlock(block, fl, sl);
    }

    void InsertBlock(BlockHeader* block) { InsertFreeBlock(block, BlockSize(block)); }

    // The head of a free list gives way to a block of the same class: the lists end as they would
    // after removing the head and filing the new block, which goes to the front, without touching
    // the bitmaps.
    void ReplaceListHead(BlockHeader* head, BlockHeader* block, int fl, int sl)
    {
        BlockHeader* following = head->nextFree;
        block->nextFree = following;
        block->prevFree = &m_BlockNull;
        following->prevFree = block;
        m_Blocks[fl][sl] = block;
    }

    // Marks a block taken off the free lists as used, first splitting off and filing what lies
    // beyond `size` when that can make a block of its own.
    void* UseFreeBlock(BlockHeader* block, size_t size)
    {
        size_t blockSize = BlockSize(block);
        BlockHeader* next = OffsetToBlock(ToPointer(block), ptrdiff_t(blockSize) - ptrdiff_t(kBlockOverhead));
        if (blockSize >= sizeof(BlockHeader) + size)
        {
            BlockHeader* remaining = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
            size_t remainingSize = blockSize - size - kBlockOverhead;
            remaining->size = remainingSize | kFreeBit;
            next->prevPhysical = remaining;
            block->size = size | (block->size & kPrevFreeBit);
            InsertFreeBlock(remaining, remainingSize);
        }
        else
        {
            SetUsed(block);
            SetPrevUsed(next);
        }
        return ToPointer(block);
    }

    // UseFreeBlock for the head of list (fl, sl), still on it: a remainder of the same class takes
    // its place (a large free block serving many small requests stays in its class for long).
    __attribute__((always_inline)) void* UseListHead(BlockHeader* block, int fl, int sl, size_t size)
    {
        size_t blockSize = BlockSize(block);
        if (blockSize >= sizeof(BlockHeader) + size)
        {
            size_t remainingSize = blockSize - size - kBlockOverhead;
            int remainingFl, remainingSl;
            MappingInsert(remainingSize, &remainingFl, &remainingSl);
            if (remainingFl == fl && remainingSl == sl)
            {
                BlockHeader* next = OffsetToBlock(ToPointer(block), ptrdiff_t(blockSize) - ptrdiff_t(kBlockOverhead));
                BlockHeader* remaining = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
                remaining->size = remainingSize | kFreeBit;
                next->prevPhysical = remaining;
                ReplaceListHead(block, remaining, fl, sl);
                block->size = size | (block->size & kPrevFreeBit);
                return ToPointer(block);
            }
        }
        RemoveFreeBlock(block, fl, sl);
        return UseFreeBlock(block, size);
    }

    void* AllocateAlignedWithGap(size_t alignment, size_t size);
    static BlockHeader* LinkNext(BlockHeader* block);
    static BlockHeader* Split(BlockHeader* block, size_t size);
    static BlockHeader* Absorb(BlockHeader* previous, BlockHeader* block);
    BlockHeader* MergeNext(BlockHeader* block);
    void TrimUsed(BlockHeader* block, size_t size);
    BlockHeader* TrimFreeLeading(BlockHeader* block, size_t size);
    BlockHeader* LocateFree(size_t size);
    void AddPool(void* memory, size_t bytes);

    BlockHeader m_BlockNull;
    uint32_t m_FlBitmap;
    uint32_t m_SlBitmap[kFlIndexCount];
    BlockHeader* m_Blocks[kFlIndexCount][kSlIndexCount];
};
