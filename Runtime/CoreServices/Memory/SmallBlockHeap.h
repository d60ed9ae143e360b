#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/SteppedByteTotal.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

// Free slots are poisoned, and the heap keeps its free lists inside them.
#include "Runtime/CoreServices/Memory/HeapSanitizer.h"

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
// created or released, says which heap owns an address. A page keeps a byte per 16-byte granule:
// non-zero at the start of a live block, holding how far the request falls short of the slot
// (so it is both the live record and what GetPtrSize answers). Only the page's owning thread
// writes these, with plain stores, apart from the remote-freed mark below.
// A block freed by another thread is marked remote-freed in its size record and pushed onto the
// page's remote list with one atomic compare-exchange; the owner takes the list when it next
// needs slots on the page and hands its blocks out again. A thread that exits gives its pages with live blocks to an orphan
// list, from which other threads adopt them.
//
// Statistics (when enabled): live blocks are a sum of per-thread counts, read on demand; the
// thread that frees a block counts the free, so the sum is exact whenever no call runs. The
// leaves with live blocks (8 KB stretches of addresses, an address-bitmap leaf's span) are
// counted from the pages' records when asked, so a leaf's release shows at once, whichever thread
// freed its last block, at no cost to the calls. Requested bytes go into the caller's stepped
// total through the thread heaps' slots, together with the bytes of the caller's other blocks
// (AddBytes), so that one thread's peak is exact.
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
        kSegmentHeaderBytes = 64,
        kPageColours = 16,
        kPageColourBytes = 256
    };
    // How far a thread's requested bytes may drift before they move into the shared total.
    static const int64_t kByteStep = 16 * 1024;

    struct Page;
    struct ThreadHeap;

    // A disabled heap serves nothing and owns no address (allocators over a substitute system heap).
    // Statistics are kept when `bytes` is given.
    SmallBlockHeap(bool enabled, SteppedByteTotal* bytes);
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    static bool Serves(size_t size, size_t alignment) { return size <= kMaxBlockSize && alignment <= kGranule; }

    // A block of `size` bytes (Serves must hold); null when the heap cannot serve this thread
    // (disabled, more than kMaxHeaps heaps, the thread is exiting) or the system refuses memory.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) void* Allocate(size_t size)
    {
        if (void* block = TryAllocate(size))
            return block;
        return AllocateSlow(size);
    }
    // The common case of Allocate, without a call: null unless the thread already has a heap, a
    // free slot listed for the size class and room in its byte slot for the request.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) void* TryAllocate(size_t size)
    {
        return m_Id >= 0 ? TryAllocateIn(m_Id, m_Bytes != nullptr, size) : nullptr;
    }
    // TryAllocate for a caller that keeps the heap's number (GetNumber, not negative) and whether
    // it keeps statistics, so that nothing of the heap itself is read on the way.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) static inline void* TryAllocateIn(int number, bool counted, size_t size);
    // The heap's slot among each thread's heaps; negative when it serves nothing.
    int GetNumber() const { return m_Id; }
    bool KeepsStatistics() const { return m_Bytes != nullptr; }

    // Whether the address lies in one of this heap's segments (then only this heap can own it). A
    // disabled heap has no segment.
    bool OwnsAddress(const void* ptr) const { return LookUpSegment(ptr) == this; }

    // Exact: a block start in this heap's pages that is live and not freed by another thread.
    bool Contains(const void* ptr) const
    {
        if (!OwnsAddress(ptr))
            return false;
        return IsLiveRecord(RecordOf(PageOf(ptr), ptr));
    }

    // For an address OwnsAddress accepts: frees the block when it is live; `size` receives its
    // requested size. Inline only for a block of the calling thread's own page that leaves the
    // page in use or is its current page.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) bool TryDeallocate(void* ptr, size_t& size)
    {
        return TryDeallocateIn(ptr, size, m_Id, m_Bytes != nullptr);
    }
    // TryDeallocate for a caller that keeps the heap's number and whether it keeps statistics.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) bool TryDeallocateIn(void* ptr, size_t& size, int number, bool counted)
    {
        Page* page = PageOf(ptr);
        uint8_t record = RecordOf(page, ptr);
        if (!IsLiveRecord(record))
            return false;
        size = RecordSize(page, record);
        ThreadHeap* heap = number >= 0 ? ThreadHeapOf(number) : nullptr;
        if (heap == nullptr || page->owner.load(std::memory_order_relaxed) != heap || (page->used == 1 && !page->current))
        {
            FreeSlow(page, static_cast<char*>(ptr), record);
            return true;
        }
        if (counted)
        {
            heap->blocks.store(heap->blocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            m_Bytes->Subtract(heap->bytes, size, kByteStep);
        }
        char* block = static_cast<char*>(ptr);
        Uncount(page, block);
        ZOLVA_HEAP_POISON(block, page->slotSize.load(std::memory_order_relaxed));
        // A slot of the page being allocated from is handed out again next.
        char*& list = page->current ? heap->classes[page->sizeClass].freeList : page->localFree;
        SetNextFree(block, list);
        list = block;
        return true;
    }

    size_t GetPtrSize(const void* ptr) const
    {
        const Page* page = PageOf(ptr);
        uint8_t record = RecordOf(page, ptr);
        return record != 0 ? RecordSize(page, record) : 0;
    }

    // Changes a live block's requested size where its slot holds the new size; false otherwise.
    bool Resize(void* ptr, size_t size);

    // Live blocks (statistics only; 0 when disabled), and bytes of the leaves that hold them: a
    // look at the records of every page in use.
    size_t GetBlockCount() const;
    size_t GetLiveLeafBytes() const;
    // Requested bytes of blocks kept elsewhere, counted with the heap's own (statistics only).
    void AddBytes(size_t bytes);
    void SubtractBytes(size_t bytes);
    // What the thread heaps' slots hold beyond the shared total.
    int64_t GetPendingBytes() const;

    // The heap whose segment holds an address (null when none).
    static const SmallBlockHeap* LookUpSegment(const void* ptr);
    // The page that holds an address of one of the heap's segments.
    static Page* PageOf(const void* ptr)
    {
        uintptr_t address = uintptr_t(ptr);
        uintptr_t page = address & ~((uintptr_t(1) << kPageShift) - 1);
        unsigned index = unsigned(page >> kPageShift) & (kPagesPerSegment - 1);
        // Each page's header starts at another offset, so that the headers and first slots of
        // the pages a thread uses at once do not all fall in the same cache sets. The first page
        // of a segment starts with the segment's own header.
        page += (index & (kPageColours - 1)) * kPageColourBytes;
        if (index == 0)
            page += kSegmentHeaderBytes;
        return reinterpret_cast<Page*>(page);
    }

    struct Page
    {
        // Read by any thread that frees into the page or asks about an address; written only when
        // the page changes hands or is set up. The thread heap that allocates from the page is
        // null while the page is orphaned or unused.
        std::atomic<ThreadHeap*> owner;
        std::atomic<uint32_t> slotSize;
        std::atomic<uint32_t> slotCount;
        std::atomic<uint32_t> firstSlot;
        uint16_t sizeClass;
        // Blocks freed by other threads, on a line of its own: they and the owner meet only here.
        alignas(64) std::atomic<char*> remoteFree;
        // The owner's alone from here on. Free slots handed out next, while the page is not its
        // thread heap's current page of the class (the heap holds them meanwhile).
        alignas(64) char* freeList;
        // Slots the owner freed since they were last taken up for allocation.
        char* localFree;
        Page* prev;
        Page* next;
        uint32_t carved;
        // Slots live, or freed by another thread and not yet released from the counts.
        uint32_t used;
        // Whether the page is its thread heap's current page of the class.
        bool current;
        // Per granule of the page: 0 unless a live block starts there; then the slot size minus the
        // requested size, plus 1, with kRemoteFreed set once another thread has freed the block.
        std::atomic<uint8_t> records[(1 << kPageShift) / kGranule];

        char* Start() const { return reinterpret_cast<char*>(uintptr_t(this) & ~((uintptr_t(1) << kPageShift) - 1)); }
        char* FirstSlot() const { return Start() + firstSlot.load(std::memory_order_relaxed); }
    };

    // A thread heap's pages of one class: a ring with the page being allocated from, whose free
    // slots are listed here (beside the pointer to it, so allocating reads one line of the heap).
    struct ClassPages
    {
        char* freeList;
        Page* current;
    };

    struct ThreadHeap
    {
        SmallBlockHeap* owner;
        ThreadHeap* next;
        std::atomic<bool> inUse;
        // Written by the thread that holds the heap; summed by readers.
        std::atomic<int64_t> blocks;
        // Requested bytes not yet moved into the shared total.
        SteppedByteSlot bytes;
        ClassPages classes[kClassCount];
    };

private:
    enum : uint8_t { kRemoteFreed = 0x80 };

    // The free lists run through the free slots, which are poisoned in sanitized builds.
    ZOLVA_HEAP_UNCHECKED_ACCESS static char* NextFree(const char* block) { return *reinterpret_cast<char* const*>(block); }
    ZOLVA_HEAP_UNCHECKED_ACCESS static void SetNextFree(char* block, char* next) { *reinterpret_cast<char**>(block) = next; }
    static bool IsLiveRecord(uint8_t record) { return record != 0 && (record & kRemoteFreed) == 0; }
    static size_t RecordSize(const Page* page, uint8_t record)
    {
        return page->slotSize.load(std::memory_order_relaxed) + 1 - (record & ~kRemoteFreed);
    }
    static uint8_t MakeRecord(const Page* page, size_t size) { return uint8_t(page->slotSize.load(std::memory_order_relaxed) + 1 - size); }
    static std::atomic<uint8_t>& RecordAt(Page* page, const void* block)
    {
        return page->records[(uintptr_t(block) & ((uintptr_t(1) << kPageShift) - 1)) / kGranule];
    }
    // An interior or unaligned pointer, or any address in the header, reads 0.
    static uint8_t RecordOf(const Page* page, const void* ptr)
    {
        if ((uintptr_t(ptr) & (kGranule - 1)) != 0)
            return 0;
        return RecordAt(const_cast<Page*>(page), ptr).load(std::memory_order_relaxed);
    }

    // The calling thread's heap, made on its first call; null when none can be had.
    inline ThreadHeap* GetThreadHeap();
    // The calling thread's heap if it has one.
    inline ThreadHeap* PeekThreadHeap() const;
    // The same for the heap numbered `number` (not negative).
    static inline ThreadHeap* ThreadHeapOf(int number);

    // Hand for a size the caller has checked fits the room of the thread's byte slot.
    ZOLVA_HEAP_UNCHECKED static void* HandWithinRoom(ThreadHeap* heap, Page* page, char* block, size_t size, bool counted)
    {
        std::atomic<uint8_t>& record = RecordAt(page, block);
        // A slot another thread freed, handed out again before its release, is still counted.
        bool wasCounted = (record.load(std::memory_order_relaxed) & kRemoteFreed) != 0;
        record.store(MakeRecord(page, size), std::memory_order_relaxed);
        if (!wasCounted)
            page->used++;
        if (counted)
        {
            SteppedByteTotal::AddWithinRoom(heap->bytes, size);
            heap->blocks.store(heap->blocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ZOLVA_HEAP_UNPOISON(block, size);
        return block;
    }

    // Marks a slot taken off a free list as live and counts it.
    ZOLVA_HEAP_UNCHECKED void* Hand(ThreadHeap* heap, Page* page, char* block, size_t size)
    {
        std::atomic<uint8_t>& record = RecordAt(page, block);
        // A slot another thread freed, handed out again before its release, is still counted.
        bool counted = (record.load(std::memory_order_relaxed) & kRemoteFreed) != 0;
        record.store(MakeRecord(page, size), std::memory_order_relaxed);
        if (!counted)
            page->used++;
        if (m_Bytes != nullptr)
        {
            m_Bytes->Add(heap->bytes, size, kByteStep);
            heap->blocks.store(heap->blocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ZOLVA_HEAP_UNPOISON(block, size);
        return block;
    }

    __attribute__((noinline)) void* AllocateSlow(size_t size);
    // From the pages of the class, an orphan or a fresh page.
    void* AllocateFromPages(ThreadHeap* heap, unsigned cls, size_t size);
    // Fills the empty free list of the current page: the slots freed here, else those freed by
    // other threads, else slots never handed out; false when the page has none. Slots other
    // threads freed are handed out as they come, each last written by another thread: they leave
    // the page's counts as they are handed out again, or when the page stops being current,
    // rather than in a walk of the list that would wait on each of them in turn.
    ZOLVA_HEAP_UNCHECKED bool Refill(ThreadHeap* heap, Page* page, char*& freeList);
    // For a page of the thread heap that is not its current page.
    static bool HasFreeSlots(const Page* page);
    // Makes a page of the ring (or none) the current page, its free slots moving with it.
    void SetCurrent(ThreadHeap* heap, unsigned cls, Page* page);
    // Lists a run of the page's slots never handed out; false when none is left.
    ZOLVA_HEAP_UNCHECKED static bool Carve(Page* page, char*& freeList);
    // Under m_PageLock: a fresh page from a segment (mapped when none has one); null on failure.
    Page* TakeFreshPage(ThreadHeap* heap, unsigned cls);
    ZOLVA_HEAP_UNCHECKED void* Pop(ThreadHeap* heap, unsigned cls, size_t size)
    {
        ClassPages& pages = heap->classes[cls];
        char* block = pages.freeList;
        pages.freeList = NextFree(block);
        return Hand(heap, pages.current, block, size);
    }
    // Takes back the blocks other threads freed.
    ZOLVA_HEAP_UNCHECKED static void CollectRemoteFrees(Page* page);
    // Takes a slot out of its page's counts.
    static void Uncount(Page* page, char* block)
    {
        RecordAt(page, block).store(0, std::memory_order_relaxed);
        page->used--;
    }
    // The slots of a free list that other threads freed, still counted, leave the counts.
    ZOLVA_HEAP_UNCHECKED static void UncountRemoteFrees(Page* page, char* freeList);
    ZOLVA_HEAP_UNCHECKED static void ReleaseSlot(Page* page, char* block)
    {
        Uncount(page, block);
        ZOLVA_HEAP_POISON(block, page->slotSize.load(std::memory_order_relaxed));
        SetNextFree(block, page->localFree);
        page->localFree = block;
    }
    // A free by another thread than the page's owner, or of the page's last block.
    ZOLVA_HEAP_UNCHECKED __attribute__((noinline)) void FreeSlow(Page* page, char* block, uint8_t record);
    // Only the owner changes a page's free lists: a block freed by another thread waits on the
    // page's remote list.
    ZOLVA_HEAP_UNCHECKED static void FreeRemote(Page* page, char* block, uint8_t record);
    // An orphan of the class or a fresh page, made the current page; null on failure.
    Page* TakePage(ThreadHeap* heap, unsigned cls);
    void RetirePage(ThreadHeap* heap, Page* page);
    void Link(ThreadHeap* heap, Page* page);
    void Unlink(ThreadHeap* heap, Page* page);
    void CountFree(ThreadHeap* heap, size_t size)
    {
        if (m_Bytes == nullptr)
            return;
        if (heap != nullptr)
        {
            heap->blocks.store(heap->blocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            m_Bytes->Subtract(heap->bytes, size, kByteStep);
        }
        else
        {
            m_StrayFrees.fetch_sub(1, std::memory_order_relaxed);
            m_Bytes->AddShared(-int64_t(size));
        }
    }
    void InitializePage(ThreadHeap* heap, Page* page, unsigned cls);

    friend struct SmallBlockHeapRegistry;
    ThreadHeap* AttachThread();
    void AbandonThreadHeap(ThreadHeap* heap);

    struct Segment;

    int m_Id = -1;
    SteppedByteTotal* m_Bytes;
    // Heads of the thread heaps made for this heap (never removed before destruction).
    std::atomic<ThreadHeap*> m_ThreadHeaps{nullptr};
    // Frees counted by threads that hold no thread heap of this heap (exiting threads).
    std::atomic<int64_t> m_StrayFrees{0};
    // Guards the segments' page bits, the segment list and the orphans.
    mutable SpinLock m_PageLock;
    Segment* m_Segments = nullptr;
    Page* m_Orphans[kClassCount] = {};
};

namespace SmallBlockHeapDetail
{
// The calling thread's heaps, one slot per heap number; null until the thread first allocates. Other
// threads clear a slot (under the registry lock) when its heap is destroyed. Initial-exec: the
// engine's code lives in executables, and the general model's address lookup is a call, which
// would give every allocation a stack frame.
extern constinit thread_local std::atomic<SmallBlockHeap::ThreadHeap*> t_Heaps[SmallBlockHeap::kMaxHeaps] __attribute__((tls_model("initial-exec")));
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

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::ThreadHeapOf(int number)
{
    return SmallBlockHeapDetail::t_Heaps[number].load(std::memory_order_relaxed);
}

inline void* SmallBlockHeap::TryAllocateIn(int number, bool counted, size_t size)
{
    ThreadHeap* heap = ThreadHeapOf(number);
    if (heap == nullptr)
        return nullptr;
    unsigned cls = SmallBlockClasses::kClassOfGranules.classes[(size + kGranule - 1) / kGranule];
    ClassPages& pages = heap->classes[cls];
    char* block = pages.freeList;
    if (block == nullptr)
        return nullptr;
    if (counted && heap->bytes.pending.load(std::memory_order_relaxed) + int64_t(size) > heap->bytes.room)
        return nullptr;
    pages.freeList = NextFree(block);
    return HandWithinRoom(heap, pages.current, block, size, counted);
}

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::PeekThreadHeap() const
{
    return m_Id >= 0 ? SmallBlockHeapDetail::t_Heaps[m_Id].load(std::memory_order_relaxed) : nullptr;
}

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::GetThreadHeap()
{
    if (m_Id < 0)
        return nullptr;
    if (ThreadHeap* heap = SmallBlockHeapDetail::t_Heaps[m_Id].load(std::memory_order_relaxed))
        return heap;
    return AttachThread();
}
