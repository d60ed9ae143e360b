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
    enum
    {
        kFreeBit = 1,
        kPrevFreeBit = 2
    };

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

    __attribute__((always_inline)) void* AllocateAligned(size_t alignment, size_t size)
    {
        if (alignment == 2 * kAlignSize && IsListHeadRequest(size))
        {
            if (void* ptr = TryAllocateFromListHead(size))
                return ptr;
        }
        return AllocateAlignedGeneral(alignment, size);
    }

    // Requests TryAllocateFromListHead takes: non-zero multiples of twice the granularity that a
    // block can hold, aligned to twice the granularity.
    static bool IsListHeadRequest(size_t size) { return size % (2 * kAlignSize) == 0 && size - 1 < kBlockSizeMax - 2 * kAlignSize; }
    // The block size TryAllocateFromListHead gives such a request: spaced by its size word, so
    // that the block after it keeps the alignment.
    static size_t ListHeadBlockSize(size_t size) { return size + kBlockOverhead; }

    // The common case of AllocateAligned, inline and without a call: cut from the front of the
    // head of the first list that can serve the request, when that block has the alignment and
    // what is left of it stays in its class, which takes its place at the head. Null otherwise
    // (AllocateAligned then takes the general way, which may still succeed).
    __attribute__((always_inline)) void* TryAllocateFromListHead(size_t size)
    {
        size_t spaced = ListHeadBlockSize(size);
        // The class that holds only blocks large enough: the size rounded up past its own class
        // (into the next first level when it passes the last second-level class). Spaced sizes
        // are multiples of the granularity, which a small class spans exactly.
        int fl = 0, sl;
        if (spaced < kSmallBlockSize)
            sl = int(spaced >> kAlignSizeLog2);
        else
        {
            int shift = ClassShift(spaced);
            int index = ClassIndex(spaced + (size_t(1) << shift) - 1, shift);
            if (index >= kFlIndexCount * kSlIndexCount)
                return nullptr;
            fl = index >> kSlIndexCountLog2;
            sl = index & (kSlIndexCount - 1);
        }
        BlockHeader* block = SearchSuitableBlock(&fl, &sl);
        if (block == nullptr || (reinterpret_cast<uintptr_t>(ToPointer(block)) & (2 * kAlignSize - 1)) != 0)
            return nullptr;
        // A free block's predecessor is in use: its size word holds the size and the free bit.
        size_t blockSize = block->size & ~size_t(kFreeBit);
        size_t remainingSize = blockSize - spaced - kBlockOverhead;
        // The remainder keeps the found block's class when their bits above the class width agree.
        // That also answers whether the block is large enough: a remainder that wrapped around
        // below zero differs in its high bits, and one in the class of its block is at least the
        // class's lower bound, far more than a free block needs. The width of first-level class fl
        // is 2^(fl + 2) bytes for fl >= 1; for the small classes (fl 0) that shift is too fine
        // for any remainder to agree, so a small block is never cut here, as its remainder could
        // never stay in its class anyway.
        int shift = fl + kFlIndexShift - 1 - kSlIndexCountLog2;
        if (((remainingSize ^ blockSize) >> shift) != 0)
            return nullptr;
        BlockHeader* remaining = PhysicalNext(block, spaced);
        remaining->size = remainingSize | kFreeBit;
        PhysicalNext(remaining, remainingSize)->prevPhysical = remaining;
        ReplaceListHead(block, remaining, &m_ListHeads[fl * kSlIndexCount + sl]);
        block->size = spaced;
        return ToPointer(block);
    }

    // Inline: merges with free neighbours and files the result in one pass.
    __attribute__((always_inline)) void Free(void* ptr)
    {
        if (ptr != nullptr && !TryFreeIntoListHead(ptr))
            FreeMerging(FromPointer(ptr));
    }

    // The common case of Free, inline and without a call: a block whose predecessor is in use and
    // whose follower heads a free list that the merged block still belongs to takes the
    // follower's place there, without touching the bitmaps. False (nothing done) otherwise.
    __attribute__((always_inline)) bool TryFreeIntoListHead(void* ptr)
    {
        BlockHeader* block = FromPointer(ptr);
        size_t word = block->size;
        size_t size = word & ~size_t(kFreeBit | kPrevFreeBit);
        BlockHeader* next = PhysicalNext(block, size);
        size_t nextWord = next->size;
        if ((word & kPrevFreeBit) != 0 || (nextWord & kFreeBit) == 0 || next->prevFree != &m_BlockNull)
            return false;
        size_t nextSize = nextWord & ~size_t(kFreeBit | kPrevFreeBit);
        size_t merged = size + nextSize + kBlockOverhead;
        int shift = ClassShift(nextSize);
        if (((merged ^ nextSize) >> shift) != 0)
            return false;
        // The free lists live in freed blocks; under the sanitizer the block's user may have left
        // parts of it poisoned (the compiler poisons array cookies of new[] in the block itself).
        ZOLVA_HEAP_UNPOISON(ptr, size);
        // The block after the follower already marks its predecessor free.
        block->size = merged | kFreeBit;
        PhysicalNext(block, merged)->prevPhysical = block;
        ReplaceListHead(next, block, &m_ListHeads[ClassIndex(nextSize, shift)]);
        return true;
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
    static BlockHeader* NextBlock(const BlockHeader* block) { return PhysicalNext(block, BlockSize(block)); }
    // The block after one of `size` bytes.
    static BlockHeader* PhysicalNext(const BlockHeader* block, size_t size)
    {
        return OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
    }
    // How far a size's second-level class lies above the granule: the bits of a size above it
    // pick its class (first and second level), so two sizes share a class when those agree. The
    // small classes are 8 bytes wide, like the second-level classes of the first power of two.
    static int ClassShift(size_t size) { return FindLastSet(size | kSmallBlockSize) - kSlIndexCountLog2; }
    // The class of a size as one index, first level times kSlIndexCount plus second level.
    static int ClassIndex(size_t size, int shift)
    {
        return ((shift + kSlIndexCountLog2 - kFlIndexShift) << kSlIndexCountLog2) + int(size >> shift);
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

    BlockHeader*& ListHead(int fl, int sl) { return m_ListHeads[fl * kSlIndexCount + sl]; }
    BlockHeader* ListHead(int fl, int sl) const { return m_ListHeads[fl * kSlIndexCount + sl]; }

    // For a class below kFlIndexCount: the head of the first non-empty list of that class or
    // above, one bit scan per level; null when there is none. A set bit always has a head.
    BlockHeader* SearchSuitableBlock(int* fl, int* sl)
    {
        static_assert(kFlIndexCount < 32, "a first-level class above the last still shifts within the bitmap");
        uint32_t slMap = m_SlBitmap[*fl] & (~0u << *sl);
        if (slMap == 0)
        {
            uint32_t flMap = m_FlBitmap & (~0u << (*fl + 1));
            if (flMap == 0)
                return nullptr;
            *fl = __builtin_ctz(flMap);
            slMap = m_SlBitmap[*fl];
        }
        *sl = __builtin_ctz(slMap);
        return ListHead(*fl, *sl);
    }

    void RemoveFreeBlock(BlockHeader* block, int fl, int sl)
    {
        BlockHeader* previous = block->prevFree;
        BlockHeader* next = block->nextFree;
        next->prevFree = previous;
        previous->nextFree = next;
        if (ListHead(fl, sl) == block)
        {
            ListHead(fl, sl) = next;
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
        BlockHeader* current = (m_SlBitmap[fl] & (1u << sl)) != 0 ? ListHead(fl, sl) : &m_BlockNull;
        block->nextFree = current;
        block->prevFree = &m_BlockNull;
        current->prevFree = block;
        ListHead(fl, sl) = block;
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
    void ReplaceListHead(BlockHeader* head, BlockHeader* block, BlockHeader** list)
    {
        BlockHeader* following = head->nextFree;
        block->nextFree = following;
        block->prevFree = &m_BlockNull;
        following->prevFree = block;
        *list = block;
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

    // AllocateAligned past its common case: a request aligned to twice the granularity still
    // takes a block with that alignment whole when there is one, otherwise a leading gap is cut.
    void* AllocateAlignedGeneral(size_t alignment, size_t size);
    void* AllocateAlignedWithGap(size_t alignment, size_t size);
    // Free's general case: merges with the free neighbours and files the result.
    void FreeMerging(BlockHeader* block);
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
    // The free lists' heads, first level times kSlIndexCount plus second level.
    BlockHeader* m_ListHeads[kFlIndexCount * kSlIndexCount];
};
