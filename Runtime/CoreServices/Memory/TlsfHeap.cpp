#include "Runtime/CoreServices/Memory/TlsfHeap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

using Block = TlsfHeap::BlockHeader;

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
    block->size = poolBytes | kFreeBit;
    InsertBlock(block);

    Block* sentinel = LinkNext(block);
    sentinel->size = kPrevFreeBit;
}

TlsfHeap::BlockHeader* TlsfHeap::LinkNext(BlockHeader* block)
{
    Block* next = NextBlock(block);
    next->prevPhysical = block;
    return next;
}

// Splits off what lies beyond `size` as a free block (not yet filed) and returns it.
TlsfHeap::BlockHeader* TlsfHeap::Split(BlockHeader* block, size_t size)
{
    Block* remaining = OffsetToBlock(ToPointer(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
    size_t remainingSize = BlockSize(block) - (size + kBlockOverhead);
    SetBlockSize(remaining, remainingSize);
    SetBlockSize(block, size);
    SetPrevFree(LinkNext(remaining));
    SetFree(remaining);
    return remaining;
}

TlsfHeap::BlockHeader* TlsfHeap::Absorb(BlockHeader* previous, BlockHeader* block)
{
    previous->size += BlockSize(block) + kBlockOverhead;
    LinkNext(previous);
    return previous;
}

TlsfHeap::BlockHeader* TlsfHeap::MergeNext(BlockHeader* block)
{
    Block* next = NextBlock(block);
    if (IsFree(next))
    {
        RemoveBlock(next);
        block = Absorb(block, next);
    }
    return block;
}

void TlsfHeap::TrimUsed(BlockHeader* block, size_t size)
{
    if (BlockSize(block) >= sizeof(Block) + size)
    {
        Block* remaining = Split(block, size);
        SetPrevUsed(remaining);
        remaining = MergeNext(remaining);
        InsertBlock(remaining);
    }
}

TlsfHeap::BlockHeader* TlsfHeap::TrimFreeLeading(BlockHeader* block, size_t size)
{
    Block* remaining = block;
    if (BlockSize(block) >= sizeof(Block) + size)
    {
        remaining = Split(block, size - kBlockOverhead);
        SetPrevFree(remaining);
        LinkNext(block);
        InsertBlock(block);
    }
    return remaining;
}

TlsfHeap::BlockHeader* TlsfHeap::LocateFree(size_t size)
{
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

void TlsfHeap::FreeMerging(BlockHeader* block)
{
    size_t size = BlockSize(block);
    ZOLVA_HEAP_UNPOISON(ToPointer(block), size);
    if (IsPrevFree(block))
    {
        Block* previous = block->prevPhysical;
        RemoveBlock(previous);
        size += BlockSize(previous) + kBlockOverhead;
        block = previous;
    }
    Block* next = PhysicalNext(block, size);
    Block* replaced = nullptr;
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
        next = PhysicalNext(block, size);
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
        ReplaceListHead(replaced, block, &ListHead(fl, sl));
    else
    {
        if (replaced != nullptr)
            RemoveFreeBlock(replaced, fl, sl);
        InsertFreeBlock(block, mergedFl, mergedSl);
    }
}

namespace
{
char* AlignPointerTo(char* ptr, size_t alignment)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(ptr) + alignment - 1) & ~(uintptr_t(alignment) - 1));
}
}

void* TlsfHeap::AllocateAlignedGeneral(size_t alignment, size_t size)
{
    if (alignment == 2 * kAlignSize && size != 0 && size < kBlockSizeMax - kAlignSize)
    {
        size_t spaced = SpacedSize(AdjustRequestSize(size));
        int fl, sl;
        MappingSearch(spaced, &fl, &sl);
        if (fl < kFlIndexCount)
        {
            Block* block = SearchSuitableBlock(&fl, &sl);
            if (block != nullptr && (reinterpret_cast<uintptr_t>(ToPointer(block)) & (alignment - 1)) == 0)
            {
                RemoveFreeBlock(block, fl, sl);
                return UseFreeBlock(block, spaced);
            }
        }
    }
    return AllocateAlignedWithGap(alignment, size);
}

// The general way: a block large enough for the request after a leading gap up to the alignment,
// the gap split off as a free block of its own.
void* TlsfHeap::AllocateAlignedWithGap(size_t alignment, size_t size)
{
    if (size == 0 || size >= kBlockSizeMax - kAlignSize)
        return nullptr;
    size_t adjusted = AdjustRequestSize(size);
    // A leading gap must hold a free block, so a larger gap than asked may be needed.
    const size_t gapMinimum = sizeof(Block);
    size_t alignedSize = adjusted;
    if (alignment > kAlignSize)
    {
        alignedSize = (adjusted + alignment + gapMinimum + alignment - 1) & ~(alignment - 1);
        if (alignedSize >= kBlockSizeMax)
            return nullptr;
    }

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
    return UseFreeBlock(block, adjusted);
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
    if (size >= kBlockSizeMax - kAlignSize)
        return nullptr;
    size_t adjusted = AdjustRequestSize(size);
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
        SetUsed(block);
        SetPrevUsed(NextBlock(block));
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
            const Block* block = ListHead(i, j);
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
