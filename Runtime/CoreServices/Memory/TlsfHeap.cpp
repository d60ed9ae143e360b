#include "Runtime/CoreServices/Memory/TlsfHeap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// The steps of allocate and free are small and called from both; inlined, a request is one
// straight run of code with no calls.
#define ZOLVA_TLSF_HOT inline __attribute__((always_inline))

namespace
{
using Block = TlsfHeap::BlockHeader;

const size_t kFreeBit = TlsfHeap::kFreeBit;
const size_t kPrevFreeBit = TlsfHeap::kPrevFreeBit;
// The visible overhead of a used block: its size word (the previous-block link lives in the
// previous block's tail).
const size_t kBlockOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(Block, size) + sizeof(size_t);
const size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
const size_t kBlockSizeMax = size_t(1) << TlsfHeap::kFlIndexMax;

ZOLVA_TLSF_HOT int FindLastSet(size_t value)
{
    return value == 0 ? -1 : 63 - __builtin_clzll(value);
}

ZOLVA_TLSF_HOT int FindFirstSet(uint32_t value)
{
    return value == 0 ? -1 : __builtin_ctz(value);
}

ZOLVA_TLSF_HOT size_t BlockSize(const Block* block) { return block->size & ~(kFreeBit | kPrevFreeBit); }
ZOLVA_TLSF_HOT void SetBlockSize(Block* block, size_t size) { block->size = size | (block->size & (kFreeBit | kPrevFreeBit)); }
ZOLVA_TLSF_HOT bool IsLast(const Block* block) { return BlockSize(block) == 0; }
ZOLVA_TLSF_HOT bool IsFree(const Block* block) { return (block->size & kFreeBit) != 0; }
ZOLVA_TLSF_HOT void SetFree(Block* block) { block->size |= kFreeBit; }
ZOLVA_TLSF_HOT void SetUsed(Block* block) { block->size &= ~kFreeBit; }
ZOLVA_TLSF_HOT bool IsPrevFree(const Block* block) { return (block->size & kPrevFreeBit) != 0; }
ZOLVA_TLSF_HOT void SetPrevFree(Block* block) { block->size |= kPrevFreeBit; }
ZOLVA_TLSF_HOT void SetPrevUsed(Block* block) { block->size &= ~kPrevFreeBit; }

ZOLVA_TLSF_HOT Block* FromPointer(const void* ptr)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}
ZOLVA_TLSF_HOT void* ToPointer(const Block* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}
ZOLVA_TLSF_HOT Block* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
ZOLVA_TLSF_HOT Block* NextBlock(const Block* block)
{
    return OffsetToBlock(ToPointer(block), ptrdiff_t(BlockSize(block)) - ptrdiff_t(kBlockOverhead));
}
ZOLVA_TLSF_HOT Block* LinkNext(Block* block)
{
    Block* next = NextBlock(block);
    next->prevPhysical = block;
    return next;
}
ZOLVA_TLSF_HOT void MarkAsFree(Block* block)
{
    Block* next = LinkNext(block);
    SetPrevFree(next);
    SetFree(block);
}
ZOLVA_TLSF_HOT void MarkAsUsed(Block* block)
{
    Block* next = NextBlock(block);
    SetPrevUsed(next);
    SetUsed(block);
}
ZOLVA_TLSF_HOT bool CanSplit(const Block* block, size_t size)
{
    return BlockSize(block) >= sizeof(Block) + size;
}
ZOLVA_TLSF_HOT Block* Split(Block* block, size_t size)
{
    Block* remaining = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
    size_t remainingSize = BlockSize(block) - (size + kBlockOverhead);
    SetBlockSize(remaining, remainingSize);
    SetBlockSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}
ZOLVA_TLSF_HOT Block* Absorb(Block* previous, Block* block)
{
    previous->size += BlockSize(block) + kBlockOverhead;
    LinkNext(previous);
    return previous;
}
ZOLVA_TLSF_HOT char* AlignPointerTo(char* ptr, size_t alignment)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(ptr) + alignment - 1) & ~(uintptr_t(alignment) - 1));
}

ZOLVA_TLSF_HOT size_t AdjustRequestSize(size_t size, size_t alignment)
{
    if (size == 0)
        return 0;
    size_t aligned = (size + alignment - 1) & ~(alignment - 1);
    if (aligned >= kBlockSizeMax)
        return 0;
    return std::max(aligned, kBlockSizeMin);
}
}

// The list heads are left unset: a head is read only while its bitmap bit says the list holds
// blocks, and the first insertion sets it. A pool is made whenever a heap's last block goes and
// a new one comes, so not writing 800 heads each time matters.
TlsfHeap::TlsfHeap()
{
    m_BlockNull.prevPhysical = nullptr;
    m_BlockNull.size = 0;
    m_BlockNull.nextFree = &m_BlockNull;
    m_BlockNull.prevFree = &m_BlockNull;
    m_FlBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
        m_SlBitmap[i] = 0;
}

size_t TlsfHeap::GetMinimumPoolSize()
{
    return sizeof(TlsfHeap) + 2 * kBlockOverhead + kBlockSizeMin;
}

TlsfHeap* TlsfHeap::Create(void* memory, size_t bytes)
{
    if (bytes < GetMinimumPoolSize())
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", int(GetMinimumPoolSize()));
        return nullptr;
    }
    TlsfHeap* heap = new (memory) TlsfHeap();
    heap->AddPool(static_cast<char*>(memory) + sizeof(TlsfHeap), bytes - sizeof(TlsfHeap));
    return heap;
}

void TlsfHeap::AddPool(void* memory, size_t bytes)
{
    size_t poolBytes = (bytes - 2 * kBlockOverhead) & ~size_t(kAlignSize - 1);
    // The first block's previous-block link would lie before the pool; it is never read
    // because the block is marked as having a used predecessor.
    Block* block = OffsetToBlock(memory, -ptrdiff_t(kBlockOverhead));
    block->size = 0;
    SetBlockSize(block, poolBytes);
    SetFree(block);
    SetPrevUsed(block);
    InsertBlock(block);

    Block* sentinel = LinkNext(block);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
}

ZOLVA_TLSF_HOT void TlsfHeap::MappingInsert(size_t size, int* fl, int* sl)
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

ZOLVA_TLSF_HOT void TlsfHeap::MappingSearch(size_t size, int* fl, int* sl)
{
    // Round up to the next class so every block of the found class is large enough.
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (FindLastSet(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

ZOLVA_TLSF_HOT TlsfHeap::BlockHeader* TlsfHeap::SearchSuitableBlock(int* fl, int* sl)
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

ZOLVA_TLSF_HOT void TlsfHeap::RemoveFreeBlock(BlockHeader* block, int fl, int sl)
{
    Block* previous = block->prevFree;
    Block* next = block->nextFree;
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

ZOLVA_TLSF_HOT void TlsfHeap::InsertFreeBlock(BlockHeader* block, int fl, int sl)
{
    Block* current = (m_SlBitmap[fl] & (1u << sl)) != 0 ? m_Blocks[fl][sl] : &m_BlockNull;
    block->nextFree = current;
    block->prevFree = &m_BlockNull;
    current->prevFree = block;
    m_Blocks[fl][sl] = block;
    m_FlBitmap |= 1u << fl;
    m_SlBitmap[fl] |= 1u << sl;
}

ZOLVA_TLSF_HOT void TlsfHeap::RemoveBlock(BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(block, fl, sl);
}

ZOLVA_TLSF_HOT void TlsfHeap::InsertBlock(BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(block, fl, sl);
}

ZOLVA_TLSF_HOT TlsfHeap::BlockHeader* TlsfHeap::MergePrevious(BlockHeader* block)
{
    if (IsPrevFree(block))
    {
        Block* previous = block->prevPhysical;
        RemoveBlock(previous);
        block = Absorb(previous, block);
    }
    return block;
}

ZOLVA_TLSF_HOT TlsfHeap::BlockHeader* TlsfHeap::MergeNext(BlockHeader* block)
{
    Block* next = NextBlock(block);
    if (IsFree(next))
    {
        RemoveBlock(next);
        block = Absorb(block, next);
    }
    return block;
}

ZOLVA_TLSF_HOT void TlsfHeap::TrimFree(BlockHeader* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* remaining = Split(block, size);
        LinkNext(block);
        SetPrevFree(remaining);
        InsertBlock(remaining);
    }
}

void TlsfHeap::TrimUsed(BlockHeader* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* remaining = Split(block, size);
        SetPrevUsed(remaining);
        remaining = MergeNext(remaining);
        InsertBlock(remaining);
    }
}

ZOLVA_TLSF_HOT TlsfHeap::BlockHeader* TlsfHeap::TrimFreeLeading(BlockHeader* block, size_t size)
{
    Block* remaining = block;
    if (CanSplit(block, size))
    {
        remaining = Split(block, size - kBlockOverhead);
        SetPrevFree(remaining);
        LinkNext(block);
        InsertBlock(block);
    }
    return remaining;
}

ZOLVA_TLSF_HOT TlsfHeap::BlockHeader* TlsfHeap::LocateFree(size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    if (fl >= kFlIndexCount)
        return nullptr;
    Block* block = SearchSuitableBlock(&fl, &sl);
    if (block == nullptr || block == &m_BlockNull)
        return nullptr;
    RemoveFreeBlock(block, fl, sl);
    return block;
}

ZOLVA_TLSF_HOT void* TlsfHeap::PrepareUsed(BlockHeader* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    TrimFree(block, size);
    MarkAsUsed(block);
    return ToPointer(block);
}

// Twice the granularity is the alignment every engine request asks for. A block sized so that
// the block after it starts on that alignment too (its size word included) keeps a heap of
// such blocks aligned throughout, so a free block's memory needs no leading gap: without this
// every other request would split off a gap block and every free merge it back.
ZOLVA_TLSF_HOT size_t TlsfHeap::SpacedSize(size_t adjusted)
{
    const size_t alignment = 2 * kAlignSize;
    return ((adjusted + kBlockOverhead + alignment - 1) & ~(alignment - 1)) - kBlockOverhead;
}

void* TlsfHeap::AllocateAligned(size_t alignment, size_t size)
{
    size_t adjusted = AdjustRequestSize(size, kAlignSize);
    if (adjusted == 0)
        return nullptr;
    if (alignment == 2 * kAlignSize)
    {
        size_t spaced = SpacedSize(adjusted);
        if (Block* block = LocateFree(spaced))
        {
            if ((reinterpret_cast<uintptr_t>(ToPointer(block)) & (alignment - 1)) == 0)
                return PrepareUsed(block, spaced);
            // A block left unaligned by a request of another alignment: the general way.
            InsertBlock(block);
        }
    }
    // A leading gap must hold a free block, so a larger gap than asked may be needed.
    const size_t gapMinimum = sizeof(Block);
    size_t sizeWithGap = AdjustRequestSize(adjusted + alignment + gapMinimum, alignment);
    size_t alignedSize = alignment > kAlignSize ? sizeWithGap : adjusted;
    if (alignedSize == 0)
        return nullptr;

    Block* block = LocateFree(alignedSize);
    if (block == nullptr)
        return nullptr;
    char* ptr = static_cast<char*>(ToPointer(block));
    char* aligned = AlignPointerTo(ptr, alignment);
    size_t gap = size_t(aligned - ptr);
    if (gap != 0 && gap < gapMinimum)
    {
        size_t offset = std::max(gapMinimum - gap, alignment);
        aligned = AlignPointerTo(aligned + offset, alignment);
        gap = size_t(aligned - ptr);
    }
    if (gap != 0)
        block = TrimFreeLeading(block, gap);
    return PrepareUsed(block, adjusted);
}

void TlsfHeap::Free(void* ptr)
{
    if (ptr == nullptr)
        return;
    Block* block = FromPointer(ptr);
    MarkAsFree(block);
    block = MergePrevious(block);
    block = MergeNext(block);
    InsertBlock(block);
}

void* TlsfHeap::ReallocateAligned(void* ptr, size_t alignment, size_t size)
{
    if (ptr != nullptr && size == 0)
    {
        Free(ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return AllocateAligned(alignment, size);

    Block* block = FromPointer(ptr);
    Block* next = NextBlock(block);
    size_t currentSize = BlockSize(block);
    size_t combined = currentSize + BlockSize(next) + kBlockOverhead;
    size_t adjusted = AdjustRequestSize(size, kAlignSize);
    if (adjusted == 0)
        return nullptr;
    if (alignment == 2 * kAlignSize)
        adjusted = SpacedSize(adjusted);

    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    bool fits = adjusted <= currentSize || (IsFree(next) && adjusted <= combined);
    if (!aligned || !fits)
    {
        void* moved = AllocateAligned(alignment, size);
        if (moved != nullptr)
        {
            memcpy(moved, ptr, std::min(currentSize, size));
            Free(ptr);
        }
        return moved;
    }
    if (adjusted > currentSize)
    {
        MergeNext(block);
        MarkAsUsed(block);
    }
    TrimUsed(block, adjusted);
    return ptr;
}

bool TlsfHeap::Check() const
{
    bool sound = true;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            bool flBit = (m_FlBitmap & (1u << i)) != 0;
            bool slBit = (m_SlBitmap[i] & (1u << j)) != 0;
            if (!flBit && m_SlBitmap[i] != 0)
                sound = false;
            // An empty list's head is not kept.
            if (!slBit)
                continue;
            const Block* block = m_Blocks[i][j];
            if (block == &m_BlockNull)
                sound = false;
            for (; block != &m_BlockNull; block = block->nextFree)
            {
                int fl, sl;
                MappingInsert(BlockSize(block), &fl, &sl);
                if (!IsFree(block) || IsPrevFree(block) || IsFree(NextBlock(block)) || !IsPrevFree(NextBlock(block)) ||
                    BlockSize(block) < kBlockSizeMin || fl != i || sl != j)
                    sound = false;
            }
        }
    }
    return sound;
}

bool TlsfHeap::Walk(size_t bytes, Walker walker, void* userData) const
{
    const char* pool = reinterpret_cast<const char*>(this) + sizeof(TlsfHeap);
    size_t poolBytes = (bytes - sizeof(TlsfHeap) - 2 * kBlockOverhead) & ~size_t(kAlignSize - 1);
    const Block* block = OffsetToBlock(pool, -ptrdiff_t(kBlockOverhead));
    // Each block spans its size plus its size word, up to the sentinel.
    size_t covered = 0;
    while (!IsLast(block))
    {
        walker(ToPointer(block), BlockSize(block), !IsFree(block), userData);
        covered += BlockSize(block) + kBlockOverhead;
        if (covered > poolBytes + kBlockOverhead)
            return false;
        block = NextBlock(block);
    }
    return covered == poolBytes + kBlockOverhead;
}
