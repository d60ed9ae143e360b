#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Threads/SpinLock.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free slots are poisoned, and the heap keeps its free lists inside them.
#define ZOLVA_HEAP_UNCHECKED __attribute__((no_sanitize("address")))
#define ZOLVA_HEAP_POISON(ptr, size) ASAN_POISON_MEMORY_REGION((ptr), (size))
#define ZOLVA_HEAP_UNPOISON(ptr, size) ASAN_UNPOISON_MEMORY_REGION((ptr), (size))
#else
#define ZOLVA_HEAP_UNCHECKED
#define ZOLVA_HEAP_POISON(ptr, size) ((void)(ptr), (void)(size))
#define ZOLVA_HEAP_UNPOISON(ptr, size) ((void)(ptr), (void)(size))
#endif

// Size classes of the small-block heap: 16-byte steps to 256, 32-byte steps to 512, 64-byte steps
// to 1024, and the class of each request size in granules.
namespace SmallBlockClasses
{
enum { kGranule = 16, kMaxBlockSize = 1024, kClassCount = 32 };

constexpr uint32_t ClassSize(unsigned cls)
{
    return cls < 16 ? (cls + 1) * 16 : cls < 24 ? 256 + (cls - 15) * 32 : 512 + (cls - 23) * 64;
}
static_assert(ClassSize(kClassCount - 1) == kMaxBlockSize);

struct Table
{
    uint8_t classes[kMaxBlockSize / kGranule + 1];
};

constexpr Table MakeTable()
{
    Table table{};
    for (unsigned granules = 0; granules <= kMaxBlockSize / kGranule; ++granules)
    {
        unsigned cls = 0;
        while (ClassSize(cls) < granules * kGranule)
            ++cls;
        table.classes[granules] = uint8_t(cls);
    }
    return table;
}
inline constexpr Table kClassOfGranules = MakeTable();
}

// Small blocks (up to kMaxBlockSize bytes, 16-byte aligned) for an allocator any thread calls,
// without shared state on the common path. Every thread has its own pages per size class, cut
// from 4 MB aligned segments; a process-wide segment table, written only when a segment is
// created or released, says which heap owns an address. A page records every slot's requested
// size (0 = free), which is both the live record and what GetPtrSize answers, and counts its live
// blocks per 8 KB stretch of addresses (an address-bitmap leaf's span), so the heap can report
// the leaves that hold live blocks. Only the page's owning thread writes these, with plain stores.
// A block freed by another thread is marked remote-freed in its size record and pushed onto the
// page's remote list with one atomic exchange; the owner takes such blocks back when it next
// allocates from the page. A thread that exits gives its pages with live blocks to an orphan
// list, from which other threads adopt them.
//
// Statistics (when enabled): live blocks and the bytes of leaves with live blocks are sums of
// per-thread counts, read on demand; the thread that frees a block counts the free, so the sums
// are exact whenever no call runs, while a leaf's release by another thread shows once its owner
// takes the block back. The requested bytes are the caller's to count.
//
// Destroying the heap unmaps its empty segments; segments that still hold live blocks stay mapped
// (their blocks are then no one's, and are left alone) so late readers of such blocks do not fault.
class SmallBlockHeap
{
public:
    enum
    {
        kMaxBlockSize = SmallBlockClasses::kMaxBlockSize,
        kGranule = SmallBlockClasses::kGranule,
        kPageShift = 16,
        kSegmentShift = 22,
        kLeafShift = 13,
        kPagesPerSegment = 1 << (kSegmentShift - kPageShift),
        kMaxHeaps = 64,
        kClassCount = SmallBlockClasses::kClassCount,
        // Bytes charged per leaf with live blocks: the size of an address-bitmap leaf.
        kLeafBytes = 68,
        kSegmentHeaderBytes = 64
    };

    struct Page;
    struct ThreadHeap;

    // A disabled heap serves nothing and owns no address (allocators over a substitute system heap).
    SmallBlockHeap(bool enabled, bool statistics);
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    static bool Serves(size_t size, size_t alignment) { return size <= kMaxBlockSize && alignment <= kGranule; }

    // A block of `size` bytes (Serves must hold); null when the heap cannot serve this thread
    // (disabled, more than kMaxHeaps heaps, the thread is exiting) or the system refuses memory.
    ZOLVA_HEAP_UNCHECKED void* Allocate(size_t size)
    {
        ThreadHeap* heap = GetThreadHeap();
        if (heap == nullptr)
            return nullptr;
        unsigned cls = SmallBlockClasses::kClassOfGranules.classes[(size + kGranule - 1) / kGranule];
        if (Page* page = heap->current[cls])
        {
            if (char* block = TakeSlot(page))
                return Hand(heap, page, block, size);
        }
        return AllocateSlow(heap, cls, size);
    }

    // Whether the address lies in one of this heap's segments (then only this heap can own it).
    bool OwnsAddress(const void* ptr) const { return m_Id >= 0 && LookUpSegment(ptr) == this; }

    // Exact: a block start in this heap's pages that is live and not freed by another thread.
    bool Contains(const void* ptr) const
    {
        if (!OwnsAddress(ptr))
            return false;
        uint16_t record;
        return FindRecord(ptr, record) && IsLiveRecord(record);
    }

    // For an address OwnsAddress accepts: frees the block when it is live; `size` receives its
    // requested size.
    ZOLVA_HEAP_UNCHECKED bool TryDeallocate(void* ptr, size_t& size);

    size_t GetPtrSize(const void* ptr) const
    {
        uint16_t record;
        return FindRecord(ptr, record) ? RecordSize(record) : 0;
    }

    // Changes a live block's requested size where its slot holds the new size; false otherwise.
    bool Resize(void* ptr, size_t size);

    // Live blocks, and bytes of the leaves that hold them (statistics only; 0 when disabled).
    size_t GetBlockCount() const;
    size_t GetLiveLeafBytes() const;

    // The heap whose segment holds an address (null when none).
    static const SmallBlockHeap* LookUpSegment(const void* ptr);
    // The page that holds an address of one of the heap's segments.
    static Page* PageOf(const void* ptr)
    {
        uintptr_t address = uintptr_t(ptr);
        uintptr_t page = address & ~((uintptr_t(1) << kPageShift) - 1);
        // The first page of a segment starts with the segment's own header.
        if ((address & ((uintptr_t(1) << kSegmentShift) - 1)) < (uintptr_t(1) << kPageShift))
            page += kSegmentHeaderBytes;
        return reinterpret_cast<Page*>(page);
    }

    struct Page
    {
        // The thread heap that allocates from the page; null while orphaned or unused.
        std::atomic<ThreadHeap*> owner;
        std::atomic<char*> remoteFree;
        char* freeList;
        Page* prev;
        Page* next;
        // Slot geometry, read by any thread that asks about an address.
        std::atomic<uint32_t> slotSize;
        std::atomic<uint32_t> slotCount;
        std::atomic<uint32_t> firstSlot;
        std::atomic<uint64_t> reciprocal;
        std::atomic<uint32_t> carved;
        // Slots live or freed by another thread and not yet taken back.
        uint32_t used;
        uint32_t sizeClass;
        uint16_t leafBlocks[1 << (kPageShift - kLeafShift)];
        // Per slot: requested size + 1 (kRemoteFreed set once another thread freed it); 0 when free.
        std::atomic<uint16_t> records[1];

        char* Start() const { return reinterpret_cast<char*>(uintptr_t(this) & ~((uintptr_t(1) << kPageShift) - 1)); }
        char* FirstSlot() const { return Start() + firstSlot.load(std::memory_order_relaxed); }
    };

    struct ThreadHeap
    {
        SmallBlockHeap* owner;
        ThreadHeap* next;
        std::atomic<bool> inUse;
        // Written by the thread that holds the heap; summed by readers.
        std::atomic<int64_t> blocks;
        std::atomic<int64_t> liveLeaves;
        Page* current[kClassCount];
    };

private:
    enum : uint16_t { kRemoteFreed = 0x8000 };


    static bool IsLiveRecord(uint16_t record) { return record != 0 && (record & kRemoteFreed) == 0; }
    static size_t RecordSize(uint16_t record) { return size_t(record & ~kRemoteFreed) - 1; }

    // The slot an offset from the first slot falls in (a multiply by the slot size's reciprocal).
    static uint32_t SlotIndex(const Page* page, uint64_t offset)
    {
        return uint32_t(((offset / kGranule) * page->reciprocal.load(std::memory_order_relaxed)) >> 32);
    }
    // The slot of a block start; false for an interior pointer or a slot never handed out.
    static bool FindSlot(const Page* page, const void* ptr, uint32_t& index)
    {
        uintptr_t first = uintptr_t(page->FirstSlot());
        uintptr_t address = uintptr_t(ptr);
        if (address < first)
            return false;
        uint64_t offset = address - first;
        index = SlotIndex(page, offset);
        return uint64_t(index) * page->slotSize.load(std::memory_order_relaxed) == offset &&
               index < page->carved.load(std::memory_order_relaxed);
    }
    static bool FindRecord(const void* ptr, uint16_t& record)
    {
        const Page* page = PageOf(ptr);
        uint32_t index;
        if (!FindSlot(page, ptr, index))
            return false;
        record = page->records[index].load(std::memory_order_relaxed);
        return true;
    }

    inline ThreadHeap* GetThreadHeap();

    ZOLVA_HEAP_UNCHECKED void* Hand(ThreadHeap* heap, Page* page, char* block, size_t size)
    {
        uint32_t index = SlotIndex(page, uint64_t(block - page->FirstSlot()));
        page->records[index].store(uint16_t(size + 1), std::memory_order_relaxed);
        page->used++;
        if (m_Statistics)
        {
            heap->blocks.store(heap->blocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            if (page->leafBlocks[LeafOf(block)]++ == 0)
                heap->liveLeaves.store(heap->liveLeaves.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ZOLVA_HEAP_UNPOISON(block, size);
        return block;
    }
    static unsigned LeafOf(const void* block) { return unsigned(uintptr_t(block) >> kLeafShift) & ((1u << (kPageShift - kLeafShift)) - 1); }

    void* AllocateSlow(ThreadHeap* heap, unsigned cls, size_t size);
    // A free slot of the page (its free list first, then slots never handed out); null when full.
    ZOLVA_HEAP_UNCHECKED static char* TakeSlot(Page* page)
    {
        char* block = page->freeList;
        if (block != nullptr)
        {
            page->freeList = *reinterpret_cast<char**>(block);
            return block;
        }
        uint32_t carved = page->carved.load(std::memory_order_relaxed);
        if (carved == page->slotCount.load(std::memory_order_relaxed))
            return nullptr;
        page->carved.store(carved + 1, std::memory_order_relaxed);
        return page->FirstSlot() + size_t(carved) * page->slotSize.load(std::memory_order_relaxed);
    }
    // Takes back the blocks other threads freed; answers whether any came back.
    ZOLVA_HEAP_UNCHECKED bool CollectRemoteFrees(ThreadHeap* heap, Page* page);
    ZOLVA_HEAP_UNCHECKED void ReleaseSlot(ThreadHeap* heap, Page* page, char* block, uint32_t index);
    void FreeLocal(ThreadHeap* heap, Page* page, char* block, uint32_t index);
    Page* TakePage(ThreadHeap* heap, unsigned cls);
    void RetirePage(ThreadHeap* heap, Page* page);
    void Link(ThreadHeap* heap, Page* page);
    void Unlink(ThreadHeap* heap, Page* page);
    void CountFree(ThreadHeap* heap);
    void InitializePage(ThreadHeap* heap, Page* page, unsigned cls);

    friend struct SmallBlockHeapRegistry;
    ThreadHeap* AttachThread();
    void AbandonThreadHeap(ThreadHeap* heap);

    struct Segment;

    int m_Id = -1;
    bool m_Statistics;
    // Heads of the thread heaps made for this heap (never removed before destruction).
    std::atomic<ThreadHeap*> m_ThreadHeaps{nullptr};
    // Frees counted by threads that hold no thread heap of this heap (exiting threads).
    std::atomic<int64_t> m_StrayFrees{0};
    SpinLock m_PageLock;
    Segment* m_Segments = nullptr;
    Page* m_Orphans[kClassCount] = {};
};

namespace SmallBlockHeapDetail
{
// The calling thread's heaps, one slot per heap number; null until the thread first allocates.
extern constinit thread_local std::atomic<SmallBlockHeap::ThreadHeap*>* t_Heaps;
// Segment table: the upper address bits pick a second-level table of kSecondLevelEntries heaps.
enum { kSecondLevelShift = 32, kSecondLevelEntries = 1 << (kSecondLevelShift - SmallBlockHeap::kSegmentShift), kTopEntries = 1 << 16 };
extern std::atomic<std::atomic<const SmallBlockHeap*>*> g_SegmentTable[kTopEntries];
}

inline const SmallBlockHeap* SmallBlockHeap::LookUpSegment(const void* ptr)
{
    using namespace SmallBlockHeapDetail;
    uintptr_t address = uintptr_t(ptr);
    if ((address >> kSecondLevelShift) >= kTopEntries)
        return nullptr;
    std::atomic<const SmallBlockHeap*>* second = g_SegmentTable[address >> kSecondLevelShift].load(std::memory_order_acquire);
    if (second == nullptr)
        return nullptr;
    return second[(address >> kSegmentShift) & (kSecondLevelEntries - 1)].load(std::memory_order_acquire);
}

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::GetThreadHeap()
{
    if (m_Id < 0)
        return nullptr;
    if (std::atomic<ThreadHeap*>* heaps = SmallBlockHeapDetail::t_Heaps)
    {
        if (ThreadHeap* heap = heaps[m_Id].load(std::memory_order_relaxed))
            return heap;
    }
    return AttachThread();
}
