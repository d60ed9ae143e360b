#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/CoreServices/Memory/SteppedByteTotal.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

// Free slots are poisoned, and the heap keeps its free lists inside them.
#include "Runtime/CoreServices/Memory/HeapSanitizer.h"

// Size classes of the small-block heap: 16-byte steps to 256, 32-byte steps to 512, 64-byte steps
// to 1024, and the class of each request size in granules.
namespace SmallBlockClasses
{
enum
{
    kGranule = 16,
    kMaxBlockSize = 1024,
    kClassCount = 32
};

constexpr uint32_t ClassSize(unsigned cls)
{
    return cls < 16 ? (cls + 1) * 16 : cls < 24 ? 256 + (cls - 15) * 32
                                                : 512 + (cls - 23) * 64;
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
// from 4 MB aligned segments; a process-wide segment table of a byte per segment, written only
// when a segment is created or released, says which heap owns an address. A heap is named on the
// fast paths by its route: the byte the segment table holds for it, with whether it keeps
// statistics, so that a caller keeping the route reads nothing of the heap object. A page keeps
// one free list, which the owner allocates from and frees into, and a byte per 16-byte granule:
// non-zero at the start of a live block, holding how far the request falls short of the slot
// (so it is both the live record and what GetPtrSize answers). Only the page's owning thread
// writes these, with plain stores, apart from the remote-freed mark below.
// A block freed by another thread is marked remote-freed in its size record and pushed onto the
// page's remote list with one atomic compare-exchange of a word holding the list's head and
// length; the owner takes the whole list when it next needs slots on the page, drops its length
// from the page's count of slots in use, and hands its blocks out again (their marks stay until
// then, or until the page is retired). A thread that exits gives its pages with live blocks to an
// orphan list, from which other threads adopt them.
//
// Statistics (when enabled): live blocks, and the leaves that hold them (8 KB stretches of
// addresses, an address-bitmap leaf's span), are counted from the pages' records when asked, so
// they are exact whenever no call runs, whichever thread freed a block, at no cost to the calls.
// Requested bytes go into the caller's stepped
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
    // A route: the heap's byte in the segment table, its number plus one. kNoRoute names no heap
    // and finds no thread heap.
    enum : uint32_t
    {
        kNoRoute = 0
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
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) void* TryAllocate(size_t size) { return TryAllocateRouted(GetRoute(), size); }
    // TryAllocate for a caller that keeps the heap's route (GetRoute), so that nothing of the heap
    // itself is read on the way; null for kNoRoute. The size is 1 to kMaxBlockSize.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) static inline void* TryAllocateRouted(uint32_t route, size_t size);
    // kNoRoute when the heap serves nothing.
    uint32_t GetRoute() const { return m_Id < 0 ? uint32_t(kNoRoute) : uint32_t(m_Id + 1); }

    // Whether the address lies in one of this heap's segments (then only this heap can own it). A
    // disabled heap has no segment.
    bool OwnsAddress(const void* ptr) const { return InSegmentOf(ptr, GetRoute()); }
    // Whether the address lies in a segment of the route's heap (never for kNoRoute).
    static inline bool InSegmentOf(const void* ptr, uint32_t route);

    // Exact: a block start in this heap's pages that is live and not freed by another thread.
    bool Contains(const void* ptr) const
    {
        if (!OwnsAddress(ptr))
            return false;
        return IsLiveRecord(RecordOf(PageOf(ptr), ptr));
    }

    // Frees the block when it is live and lies in one of this heap's segments; false otherwise.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) bool TryDeallocate(void* ptr) { return TryDeallocateRouted(ptr, GetRoute()); }
    // TryDeallocate for a caller that keeps the heap's route. Inline only for a block of the
    // calling thread's own page; a block freed elsewhere, or whose page empties and is not the one
    // being allocated from, takes a call.
    ZOLVA_HEAP_UNCHECKED __attribute__((always_inline)) static inline bool TryDeallocateRouted(void* ptr, uint32_t route);

    size_t GetPtrSize(const void* ptr) const
    {
        const Page* page = PageOf(ptr);
        uint8_t record = RecordOf(page, ptr);
        return record != 0 ? RecordSize(page, record) : 0;
    }

    // Changes a live block's requested size where its slot holds the new size; false otherwise.
    bool Resize(void* ptr, size_t size);

    // Live blocks (statistics only; 0 when disabled), and bytes of the leaves that hold them: a
    // look at the records of every page in use, exact whenever no call runs.
    size_t GetBlockCount() const;
    size_t GetLiveLeafBytes() const;
    // Requested bytes of blocks kept elsewhere, counted with the heap's own (statistics only).
    void AddBytes(size_t bytes);
    void SubtractBytes(size_t bytes);
    // What the thread heaps' slots hold beyond the shared total.
    int64_t GetPendingBytes() const;

    // The page that holds an address of one of the heap's segments.
    static Page* PageOf(const void* ptr)
    {
        uintptr_t address = uintptr_t(ptr);
        uintptr_t page = address & ~((uintptr_t(1) << kPageShift) - 1);
        // Each page's header starts at another offset, so that the headers and first slots of
        // the pages a thread uses at once do not all fall in the same cache sets.
        page += (address >> (kPageShift - 8)) & ((kPageColours - 1) * kPageColourBytes);
        static_assert(kPageColourBytes == 256);
        return reinterpret_cast<Page*>(page);
    }

    struct Page
    {
        // Room for the segment's own header, which the first page of a segment holds.
        unsigned char segmentHeader[kSegmentHeaderBytes];
        // Read by any thread that frees into the page or asks about an address; written only when
        // the page changes hands or is set up. The thread heap that allocates from the page is
        // null while the page is orphaned or unused.
        std::atomic<ThreadHeap*> owner;
        std::atomic<uint32_t> slotSize;
        std::atomic<uint32_t> slotCount;
        std::atomic<uint32_t> firstSlot;
        uint16_t sizeClass;
        // Blocks freed by other threads, on a line of its own: they and the owner meet only here.
        // The list's length (high half) and its head's offset in the page (low half; 0: empty).
        alignas(64) std::atomic<uint32_t> remoteFree;
        // The owner's alone from here on. Free slots, handed out next; the owner's frees join it.
        alignas(64) char* freeList;
        Page* prev;
        Page* next;
        uint32_t carved;
        // Slots live, or freed by another thread and not yet taken back from the remote list.
        uint32_t used;
        // slotSize + 1, on the line the owner's calls read: a record is this minus the requested size.
        uint32_t recordBase;
        // Whether the page is its thread heap's current page of the class.
        bool current;
        // Whether free slots may still carry remote-freed marks (cleared when the page is retired).
        bool marked;
        // Per granule of the page: 0 unless a live block starts there; then the slot size minus the
        // requested size, plus 1, with kRemoteFreed set once another thread has freed the block.
        std::atomic<uint8_t> records[(1 << kPageShift) / kGranule];

        char* Start() const { return reinterpret_cast<char*>(uintptr_t(this) & ~((uintptr_t(1) << kPageShift) - 1)); }
        char* FirstSlot() const { return Start() + firstSlot.load(std::memory_order_relaxed); }
    };

    struct ThreadHeap
    {
        SmallBlockHeap* owner;
        ThreadHeap* next;
        std::atomic<bool> inUse;
        // Whether its heap keeps statistics, beside the byte slot.
        bool counted;
        // Requested bytes not yet moved into the shared total.
        SteppedByteSlot bytes;
        // Per class, the page being allocated from (null when none), in a ring of the thread's
        // pages of the class.
        Page* current[kClassCount];
        // The same page per request size in granules, so that allocating needs no class.
        Page* currentOfGranules[kMaxBlockSize / kGranule + 1];
    };

private:
    enum : uint8_t
    {
        kRemoteFreed = 0x80
    };
    // The owner of an orphaned page: no thread heap's address, so no thread's calls are inline.
    static ThreadHeap* Orphaned() { return reinterpret_cast<ThreadHeap*>(uintptr_t(1)); }

    // The free lists run through the free slots, which are poisoned in sanitized builds.
    ZOLVA_HEAP_UNCHECKED_ACCESS static char* NextFree(const char* block) { return *reinterpret_cast<char* const*>(block); }
    ZOLVA_HEAP_UNCHECKED_ACCESS static void SetNextFree(char* block, char* next) { *reinterpret_cast<char**>(block) = next; }
    static bool IsLiveRecord(uint8_t record) { return record != 0 && (record & kRemoteFreed) == 0; }
    static size_t RecordSize(const Page* page, uint8_t record)
    {
        return page->slotSize.load(std::memory_order_relaxed) + 1 - (record & ~kRemoteFreed);
    }
    // For the page's owner.
    static size_t OwnRecordSize(const Page* page, uint8_t record) { return page->recordBase - record; }
    static uint8_t MakeRecord(const Page* page, size_t size) { return uint8_t(page->recordBase - size); }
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
    // The calling thread's heap of the route's heap; g_NoThreadHeap when it has none (always for
    // kNoRoute).
    static inline ThreadHeap* ThreadHeapOf(uint32_t route);

    // Hand for a size the caller has counted in the thread's byte slot, within its room.
    ZOLVA_HEAP_UNCHECKED static void* HandWithinRoom(Page* page, char* block, size_t size)
    {
        RecordAt(page, block).store(MakeRecord(page, size), std::memory_order_relaxed);
        page->used++;
        ZOLVA_HEAP_UNPOISON(block, size);
        return block;
    }

    // Marks a slot taken off a free list as live and counts it.
    ZOLVA_HEAP_UNCHECKED void* Hand(ThreadHeap* heap, Page* page, char* block, size_t size)
    {
        if (m_Bytes != nullptr)
            m_Bytes->Add(heap->bytes, size, kByteStep);
        return HandWithinRoom(page, block, size);
    }

    __attribute__((noinline)) void* AllocateSlow(size_t size) noexcept;
    // From the pages of the class, an orphan or a fresh page.
    void* AllocateFromPages(ThreadHeap* heap, unsigned cls, size_t size);
    // Fills the empty free list of the current page: the slots freed by other threads, else
    // slots never handed out; false when the page has none. Slots other threads freed are taken
    // without a walk of the list, which would wait on each of them in turn (each was last
    // written by another thread).
    ZOLVA_HEAP_UNCHECKED static bool Refill(Page* page);
    // For a page of the thread heap that is not its current page.
    static bool HasFreeSlots(const Page* page);
    // Makes a page of the ring (or none) the current page.
    void SetCurrent(ThreadHeap* heap, unsigned cls, Page* page);
    // Lists a run of the page's slots never handed out; false when none is left.
    ZOLVA_HEAP_UNCHECKED static bool Carve(Page* page);
    ZOLVA_HEAP_UNCHECKED void* Pop(ThreadHeap* heap, unsigned cls, size_t size)
    {
        Page* page = heap->current[cls];
        char* block = page->freeList;
        page->freeList = NextFree(block);
        return Hand(heap, page, block, size);
    }
    // Takes back the blocks other threads freed, clearing their marks.
    ZOLVA_HEAP_UNCHECKED static void CollectRemoteFrees(Page* page);
    // Takes the remote list whole: its head (null when empty), its length out of `used`.
    static char* TakeRemoteList(Page* page);
    // Takes a slot out of its page's counts.
    static void Uncount(Page* page, char* block)
    {
        RecordAt(page, block).store(0, std::memory_order_relaxed);
        page->used--;
    }
    ZOLVA_HEAP_UNCHECKED static void ReleaseSlot(Page* page, char* block)
    {
        Uncount(page, block);
        ZOLVA_HEAP_POISON(block, page->slotSize.load(std::memory_order_relaxed));
        SetNextFree(block, page->freeList);
        page->freeList = block;
    }
    // A free by another thread than the page's owner (or by a thread without a thread heap).
    ZOLVA_HEAP_UNCHECKED __attribute__((noinline)) static void FreeSlow(char* block, Page* page, uint32_t route, uint8_t record) noexcept;
    // After the owner's free that emptied a page other than the one being allocated from, or took
    // the thread's byte slot a step below what it has moved: retires the page, moves the bytes.
    __attribute__((noinline)) static void FinishOwnFree(ThreadHeap* heap, Page* page) noexcept;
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
            m_Bytes->Subtract(heap->bytes, size, kByteStep);
        else
            m_Bytes->AddShared(-int64_t(size));
    }
    void InitializePage(ThreadHeap* heap, Page* page, unsigned cls);
    // Under m_PageLock: `visit(const Page&)` for every page a thread heap holds or has orphaned.
    template<class Visit>
    void ForEachPageInUse(Visit visit) const;

    friend struct SmallBlockHeapRegistry;
    ThreadHeap* AttachThread();
    void AbandonThreadHeap(ThreadHeap* heap);

    struct Segment;

    int m_Id = -1;
    SteppedByteTotal* m_Bytes;
    // Heads of the thread heaps made for this heap (never removed before destruction).
    std::atomic<ThreadHeap*> m_ThreadHeaps{nullptr};
    // Guards the segments' page bits, the segment list and the orphans.
    mutable SpinLock m_PageLock;
    Segment* m_Segments = nullptr;
    Page* m_Orphans[kClassCount] = {};
};

namespace SmallBlockHeapDetail
{
// What a thread's heap slots hold while it has no thread heap there: a thread heap without pages,
// which no page names as its owner, so the inline ways need no check for it.
extern constinit SmallBlockHeap::ThreadHeap g_NoThreadHeap;

// A thread's heap slots, one per route: kNoRoute's first, then one per heap number.
struct ThreadHeapSlots
{
    template<size_t... Index>
    constexpr explicit ThreadHeapSlots(std::index_sequence<Index...>) : slots{((void)Index, &g_NoThreadHeap)...}
    {
    }
    constexpr ThreadHeapSlots() : ThreadHeapSlots(std::make_index_sequence<SmallBlockHeap::kMaxHeaps + 1>{}) {}

    std::atomic<SmallBlockHeap::ThreadHeap*> slots[SmallBlockHeap::kMaxHeaps + 1];
};

// The calling thread's heap slots; g_NoThreadHeap until the thread first allocates there. Other
// threads reset a slot (under the registry lock) when its heap is destroyed. Initial-exec: the
// engine's code lives in executables, and the general model's address lookup is a call, which
// would give every allocation a stack frame.
extern constinit thread_local ThreadHeapSlots t_Heaps __attribute__((tls_model("initial-exec")));
// Segment table: a byte per segment of the user address space, the owning heap's number plus one
// (0 when none), read and written atomically. Plain zero-filled storage, so that it stays zero
// pages until written: only the pages naming segments in use are ever touched.
enum : uintptr_t
{
    kAddressBits = 47,
    kSegmentEntries = uintptr_t(1) << (kAddressBits - SmallBlockHeap::kSegmentShift)
};
extern uint8_t g_SegmentHeaps[kSegmentEntries];
}

inline bool SmallBlockHeap::InSegmentOf(const void* ptr, uint32_t route)
{
    using namespace SmallBlockHeapDetail;
    uintptr_t segment = uintptr_t(ptr) >> kSegmentShift;
    return uint8_t(route) != kNoRoute && segment < kSegmentEntries &&
           std::atomic_ref<uint8_t>(g_SegmentHeaps[segment]).load(std::memory_order_acquire) == uint8_t(route);
}

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::ThreadHeapOf(uint32_t route)
{
    return SmallBlockHeapDetail::t_Heaps.slots[route & 0xff].load(std::memory_order_relaxed);
}

inline void* SmallBlockHeap::TryAllocateRouted(uint32_t route, size_t size)
{
    ThreadHeap* heap = ThreadHeapOf(route);
    Page* page = heap->currentOfGranules[(size + kGranule - 1) / kGranule];
    if (page == nullptr)
        return nullptr;
    // The bytes are counted before the slot is looked for, and given back when there is none:
    // fewer values stay live across the look.
    bool counted = heap->counted;
    if (counted)
    {
        int64_t pending = heap->bytes.pending.load(std::memory_order_relaxed) + int64_t(size);
        if (pending > heap->bytes.room)
            return nullptr;
        heap->bytes.pending.store(pending, std::memory_order_relaxed);
    }
    char* block = page->freeList;
    if (block == nullptr)
    {
        if (counted)
            heap->bytes.pending.store(heap->bytes.pending.load(std::memory_order_relaxed) - int64_t(size), std::memory_order_relaxed);
        return nullptr;
    }
    page->freeList = NextFree(block);
    return HandWithinRoom(page, block, size);
}

inline bool SmallBlockHeap::TryDeallocateRouted(void* ptr, uint32_t route)
{
    using namespace SmallBlockHeapDetail;
    // A block start lies in the table's addresses on a granule: one test for both.
    uintptr_t address = uintptr_t(ptr);
    if ((address & ((~uintptr_t(0) << kAddressBits) | (kGranule - 1))) != 0)
        return false;
    // The segment byte of an address no heap owns is kNoRoute.
    if (uint8_t(route) == kNoRoute || std::atomic_ref<uint8_t>(g_SegmentHeaps[address >> kSegmentShift]).load(std::memory_order_acquire) != uint8_t(route))
        return false;
    Page* page = PageOf(ptr);
    uint8_t record = RecordAt(page, ptr).load(std::memory_order_relaxed);
    if (!IsLiveRecord(record))
        return false;
    char* block = static_cast<char*>(ptr);
    // A page with a live block is owned by a thread heap or Orphaned(), never null.
    ThreadHeap* heap = ThreadHeapOf(route);
    if (page->owner.load(std::memory_order_relaxed) != heap)
    {
        FreeSlow(block, page, route, record);
        return true;
    }
    RecordAt(page, block).store(0, std::memory_order_relaxed);
    ZOLVA_HEAP_POISON(block, page->slotSize.load(std::memory_order_relaxed));
    SetNextFree(block, page->freeList);
    page->freeList = block;
    if (heap->counted)
    {
        int64_t pending = heap->bytes.pending.load(std::memory_order_relaxed) - int64_t(OwnRecordSize(page, record));
        heap->bytes.pending.store(pending, std::memory_order_relaxed);
        if (pending <= -kByteStep)
        {
            --page->used;
            FinishOwnFree(heap, page);
            return true;
        }
    }
    if (--page->used == 0 && !page->current)
        FinishOwnFree(heap, page);
    return true;
}

inline SmallBlockHeap::ThreadHeap* SmallBlockHeap::GetThreadHeap()
{
    if (m_Id < 0)
        return nullptr;
    ThreadHeap* heap = SmallBlockHeapDetail::t_Heaps.slots[m_Id + 1].load(std::memory_order_relaxed);
    if (heap != &SmallBlockHeapDetail::g_NoThreadHeap)
        return heap;
    return AttachThread();
}
