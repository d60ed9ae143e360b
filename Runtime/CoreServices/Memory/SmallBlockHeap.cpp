#include "Runtime/CoreServices/Memory/SmallBlockHeap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#if defined(ZOLVA_HEAP_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace SmallBlockHeapDetail
{
constinit SmallBlockHeap::ThreadHeap g_NoThreadHeap{};
constinit thread_local ThreadHeapSlots t_Heaps __attribute__((tls_model("initial-exec")));
uint8_t g_SegmentHeaps[kSegmentEntries];
}

using namespace SmallBlockHeapDetail;

namespace
{
const size_t kSegmentSize = size_t(1) << SmallBlockHeap::kSegmentShift;
const size_t kPageSize = size_t(1) << SmallBlockHeap::kPageShift;
// One bit per page of a segment (a shift by the full width would be undefined).
constexpr uint64_t PageMask(unsigned pages)
{
    return pages >= 64 ? ~uint64_t(0) : (uint64_t(1) << pages) - 1;
}
const uint64_t kAllPages = PageMask(SmallBlockHeap::kPagesPerSegment);

// A fresh mapping is zero, which every page header reads as "no slot handed out".
void* MapSegment()
{
    // Twice the size, trimmed to an aligned segment.
    void* mapped = mmap(nullptr, 2 * kSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    uintptr_t start = uintptr_t(mapped);
    uintptr_t aligned = (start + kSegmentSize - 1) & ~(kSegmentSize - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    uintptr_t end = start + 2 * kSegmentSize;
    if (end > aligned + kSegmentSize)
        munmap(reinterpret_cast<void*>(aligned + kSegmentSize), end - aligned - kSegmentSize);
#if defined(ZOLVA_HEAP_SANITIZED)
    // Blocks here may hold the only pointers to blocks of the system heap.
    __lsan_register_root_region(reinterpret_cast<void*>(aligned), kSegmentSize);
#endif
    return reinterpret_cast<void*>(aligned);
}

void UnmapSegment(void* segment)
{
#if defined(ZOLVA_HEAP_SANITIZED)
    __lsan_unregister_root_region(segment, kSegmentSize);
    ASAN_UNPOISON_MEMORY_REGION(segment, kSegmentSize);
#endif
    munmap(segment, kSegmentSize);
}

// Names the segment's heap (0: none); false for a segment beyond the table's addresses.
bool SetSegmentByte(const void* segment, uint32_t byte)
{
    uintptr_t index = uintptr_t(segment) >> SmallBlockHeap::kSegmentShift;
    if (index >= kSegmentEntries)
        return false;
    std::atomic_ref<uint8_t>(g_SegmentHeaps[index]).store(uint8_t(byte), std::memory_order_release);
    return true;
}

// A thread in the registry: its heap slots, so that a heap being destroyed can clear them.
struct ThreadLink
{
    ThreadLink* prev;
    ThreadLink* next;
    std::atomic<SmallBlockHeap::ThreadHeap*>* heaps;
};
}

namespace
{
struct ThreadExitHook;
}

// Serialises what joins or leaves the per-thread slots: a thread attaching to a heap, a thread
// exiting, a heap being made or destroyed.
struct SmallBlockHeapRegistry
{
    static inline SpinLock lock;
    static inline ThreadLink* threads = nullptr;
    static inline SmallBlockHeap* heaps[SmallBlockHeap::kMaxHeaps] = {};

    static void RegisterThread(ThreadExitHook& hook);
    static void ThreadExit(ThreadLink& link);
};

namespace
{
thread_local bool t_Exited = false;

// Its destructor runs when the thread exits: the thread's heaps leave their pages to others.
struct ThreadExitHook
{
    ThreadLink link{};
    bool registered = false;
    ~ThreadExitHook()
    {
        t_Exited = true;
        if (registered)
            SmallBlockHeapRegistry::ThreadExit(link);
    }
};
thread_local ThreadExitHook t_ExitHook;
}

// Under the registry lock, with the hook the caller reached before taking it.
void SmallBlockHeapRegistry::RegisterThread(ThreadExitHook& hook)
{
    if (hook.registered)
        return;
    hook.link.heaps = t_Heaps.slots;
    hook.link.prev = nullptr;
    hook.link.next = threads;
    if (threads != nullptr)
        threads->prev = &hook.link;
    threads = &hook.link;
    hook.registered = true;
}

void SmallBlockHeapRegistry::ThreadExit(ThreadLink& link)
{
    SpinLockScope scope(lock);
    for (int id = 0; id < SmallBlockHeap::kMaxHeaps; ++id)
    {
        SmallBlockHeap::ThreadHeap* heap = link.heaps[id + 1].load(std::memory_order_relaxed);
        if (heap != &g_NoThreadHeap)
            heap->owner->AbandonThreadHeap(heap);
        link.heaps[id + 1].store(&g_NoThreadHeap, std::memory_order_relaxed);
    }
    if (link.prev != nullptr)
        link.prev->next = link.next;
    else
        threads = link.next;
    if (link.next != nullptr)
        link.next->prev = link.prev;
}

struct SmallBlockHeap::Segment
{
    Segment* next;
    // A bit per page that no thread heap holds.
    uint64_t freePages;
};

SmallBlockHeap::SmallBlockHeap(bool enabled, SteppedByteTotal* bytes) : m_Bytes(bytes)
{
    static_assert(sizeof(Segment) <= kSegmentHeaderBytes);
    if (!enabled)
        return;
    SpinLockScope scope(SmallBlockHeapRegistry::lock);
    for (int id = 0; id < kMaxHeaps; ++id)
    {
        if (SmallBlockHeapRegistry::heaps[id] == nullptr)
        {
            SmallBlockHeapRegistry::heaps[id] = this;
            m_Id = id;
            return;
        }
    }
}

SmallBlockHeap::~SmallBlockHeap()
{
    if (m_Id < 0)
        return;
    {
        SpinLockScope scope(SmallBlockHeapRegistry::lock);
        for (ThreadLink* link = SmallBlockHeapRegistry::threads; link != nullptr; link = link->next)
            link->heaps[m_Id + 1].store(&g_NoThreadHeap, std::memory_order_relaxed);
        SmallBlockHeapRegistry::heaps[m_Id] = nullptr;
    }
    Segment* segment = m_Segments;
    while (segment != nullptr)
    {
        Segment* next = segment->next;
        bool holdsBlocks = false;
        for (int index = 0; index < kPagesPerSegment && !holdsBlocks; ++index)
        {
            char* page = reinterpret_cast<char*>(segment) + index * kPageSize;
            holdsBlocks = (segment->freePages & (uint64_t(1) << index)) == 0 && PageOf(page)->used != 0;
        }
        SetSegmentByte(segment, 0);
        // A segment with live blocks stays mapped: they are no one's now, and left alone.
        if (!holdsBlocks)
            UnmapSegment(segment);
        segment = next;
    }
    ThreadHeap* heap = m_ThreadHeaps.load(std::memory_order_acquire);
    while (heap != nullptr)
    {
        ThreadHeap* next = heap->next;
        free(heap);
        heap = next;
    }
}

SmallBlockHeap::ThreadHeap* SmallBlockHeap::AttachThread()
{
    // A thread past its exit clean-up is served by the caller's other path.
    if (t_Exited)
        return nullptr;
    // The hook's first use registers its destructor with the C library, which takes the dynamic
    // loader's lock: that must happen before the registry lock is taken, since a thread loading a
    // library holds the loader's lock while the library's constructors allocate (and may attach).
    ThreadExitHook& hook = t_ExitHook;
    SpinLockScope scope(SmallBlockHeapRegistry::lock);
    SmallBlockHeapRegistry::RegisterThread(hook);
    // A heap left by an exited thread is taken over with its counts.
    ThreadHeap* heap = m_ThreadHeaps.load(std::memory_order_relaxed);
    while (heap != nullptr && heap->inUse.load(std::memory_order_relaxed))
        heap = heap->next;
    if (heap == nullptr)
    {
        // On cache lines of its own: its thread writes it on every call.
        const size_t bytes = (sizeof(ThreadHeap) + 63) & ~size_t(63);
        heap = static_cast<ThreadHeap*>(aligned_alloc(64, bytes));
        if (heap == nullptr)
            return nullptr;
        memset(static_cast<void*>(heap), 0, bytes);
        heap->owner = this;
        heap->counted = m_Bytes != nullptr;
        heap->next = m_ThreadHeaps.load(std::memory_order_relaxed);
        m_ThreadHeaps.store(heap, std::memory_order_release);
    }
    heap->inUse.store(true, std::memory_order_relaxed);
    t_Heaps.slots[m_Id + 1].store(heap, std::memory_order_relaxed);
    return heap;
}

// Under the registry lock, at the thread's exit: pages with live blocks become orphans, the
// rest go back to their segments.
void SmallBlockHeap::AbandonThreadHeap(ThreadHeap* heap)
{
    for (unsigned cls = 0; cls < kClassCount; ++cls)
    {
        while (Page* page = heap->current[cls])
        {
            CollectRemoteFrees(page);
            if (page->used == 0)
            {
                RetirePage(heap, page);
                continue;
            }
            Unlink(heap, page);
            page->owner.store(Orphaned(), std::memory_order_release);
            SpinLockScope scope(m_PageLock);
            page->next = m_Orphans[cls];
            m_Orphans[cls] = page;
        }
    }
    // The next thread to allocate may take another heap: it sees these bytes in the total.
    if (m_Bytes != nullptr)
    {
        m_Bytes->AddShared(heap->bytes.pending.exchange(0, std::memory_order_relaxed));
        // Worked out afresh by the next thread to count here: the shared total has grown.
        heap->bytes.room = 0;
    }
    heap->inUse.store(false, std::memory_order_relaxed);
}

void* SmallBlockHeap::AllocateSlow(size_t size) noexcept
{
    ThreadHeap* heap = GetThreadHeap();
    if (heap == nullptr)
        return nullptr;
    unsigned cls = SmallBlockClasses::kClassOfGranules.classes[(size + kGranule - 1) / kGranule];
    if (heap->current[cls] != nullptr && heap->current[cls]->freeList != nullptr)
        return Pop(heap, cls, size);
    return AllocateFromPages(heap, cls, size);
}

void* SmallBlockHeap::AllocateFromPages(ThreadHeap* heap, unsigned cls, size_t size)
{
    // Each page of the ring in turn, then an orphan (which may be full) or a fresh page. A page
    // with nothing to give is passed by without a write, as other threads may be freeing into it.
    if (Page* start = heap->current[cls])
    {
        Page* page = start;
        do
        {
            if (page == start || HasFreeSlots(page))
            {
                SetCurrent(heap, cls, page);
                if (Refill(page))
                    return Pop(heap, cls, size);
            }
            page = page->next;
        } while (page != start);
    }
    for (;;)
    {
        Page* page = TakePage(heap, cls);
        if (page == nullptr)
            return nullptr;
        if (Refill(page))
            return Pop(heap, cls, size);
    }
}

bool SmallBlockHeap::HasFreeSlots(const Page* page)
{
    return page->freeList != nullptr || page->remoteFree.load(std::memory_order_relaxed) != 0 ||
           page->carved < page->slotCount.load(std::memory_order_relaxed);
}

bool SmallBlockHeap::Refill(Page* page)
{
    if (page->freeList != nullptr)
        return true;
    // Other threads only add to the list: once seen, it is not empty.
    if (char* taken = TakeRemoteList(page))
    {
        page->freeList = taken;
        page->marked = true;
        return true;
    }
    return Carve(page);
}

char* SmallBlockHeap::TakeRemoteList(Page* page)
{
    if (page->remoteFree.load(std::memory_order_relaxed) == 0)
        return nullptr;
    uint32_t word = page->remoteFree.exchange(0, std::memory_order_acquire);
    page->used -= word >> 16;
    return page->Start() + (word & 0xffff);
}

void SmallBlockHeap::CollectRemoteFrees(Page* page)
{
    char* block = TakeRemoteList(page);
    while (block != nullptr)
    {
        char* next = NextFree(block);
        RecordAt(page, block).store(0, std::memory_order_relaxed);
        SetNextFree(block, page->freeList);
        page->freeList = block;
        block = next;
    }
}

void SmallBlockHeap::FreeSlow(char* block, Page* page, uint32_t route, uint8_t record) noexcept
{
    // The caller found the block in a segment of this heap, which therefore lives.
    SmallBlockHeap* self = SmallBlockHeapRegistry::heaps[(route & 0xff) - 1];
    ThreadHeap* heap = self->GetThreadHeap();
    self->CountFree(heap, RecordSize(page, record));
    if (heap == nullptr || page->owner.load(std::memory_order_relaxed) != heap)
    {
        FreeRemote(page, block, record);
        return;
    }
    ReleaseSlot(page, block);
    // An empty page beside the one being allocated from goes back to its segment.
    if (page->used == 0 && !page->current)
        self->RetirePage(heap, page);
}

void SmallBlockHeap::FinishOwnFree(ThreadHeap* heap, Page* page) noexcept
{
    SmallBlockHeap* self = heap->owner;
    if (page->used == 0 && !page->current)
        self->RetirePage(heap, page);
    if (self->m_Bytes != nullptr)
        self->m_Bytes->Subtract(heap->bytes, 0, kByteStep);
}

void SmallBlockHeap::FreeRemote(Page* page, char* block, uint8_t record)
{
    RecordAt(page, block).store(record | kRemoteFreed, std::memory_order_relaxed);
    ZOLVA_HEAP_POISON(block, page->slotSize.load(std::memory_order_relaxed));
    char* start = page->Start();
    uint32_t offset = uint32_t(block - start);
    uint32_t word = page->remoteFree.load(std::memory_order_relaxed);
    // The owner takes the list whole, so a head seen again is the head of a list of that length.
    do
        SetNextFree(block, (word & 0xffff) != 0 ? start + (word & 0xffff) : nullptr);
    while (!page->remoteFree.compare_exchange_weak(word, (word & 0xffff0000) + 0x10000 + offset, std::memory_order_release,
                                                   std::memory_order_relaxed));
}

bool SmallBlockHeap::Resize(void* ptr, size_t size)
{
    Page* page = PageOf(ptr);
    uint8_t record = RecordOf(page, ptr);
    if (size > page->slotSize.load(std::memory_order_relaxed) || !IsLiveRecord(record))
        return false;
    size_t oldSize = RecordSize(page, record);
    RecordAt(page, ptr).store(MakeRecord(page, size), std::memory_order_relaxed);
    // The old size leaves the count before the new one joins it, so the peak sees only the block.
    if (m_Bytes != nullptr)
    {
        SubtractBytes(oldSize);
        AddBytes(size);
    }
    ZOLVA_HEAP_POISON(ptr, page->slotSize.load(std::memory_order_relaxed));
    ZOLVA_HEAP_UNPOISON(ptr, size);
    return true;
}

void SmallBlockHeap::SetCurrent(ThreadHeap* heap, unsigned cls, Page* page)
{
    Page*& current = heap->current[cls];
    if (current == page)
        return;
    if (current != nullptr)
        current->current = false;
    current = page;
    if (page != nullptr)
        page->current = true;
    unsigned granules = cls == 0 ? 0 : SmallBlockClasses::ClassSize(cls - 1) / kGranule + 1;
    for (; granules <= SmallBlockClasses::ClassSize(cls) / kGranule; ++granules)
        heap->currentOfGranules[granules] = page;
}

bool SmallBlockHeap::Carve(Page* page)
{
    // Up to 4 KB of slots at a time, so a page's memory is touched as it is needed.
    uint32_t carved = page->carved;
    uint32_t slotSize = page->slotSize.load(std::memory_order_relaxed);
    uint32_t end = std::min(page->slotCount.load(std::memory_order_relaxed), carved + std::max(1u, 4096 / slotSize));
    if (carved == end)
        return false;
    char* first = page->FirstSlot();
    char* freeList = page->freeList;
    for (uint32_t index = end; index-- > carved;)
    {
        char* block = first + size_t(index) * slotSize;
        SetNextFree(block, freeList);
        freeList = block;
    }
    page->freeList = freeList;
    page->carved = end;
    return true;
}

// Into the ring, as its current page.
void SmallBlockHeap::Link(ThreadHeap* heap, Page* page)
{
    Page* current = heap->current[page->sizeClass];
    if (current == nullptr)
    {
        page->prev = page->next = page;
    }
    else
    {
        page->prev = current;
        page->next = current->next;
        current->next->prev = page;
        current->next = page;
    }
    SetCurrent(heap, page->sizeClass, page);
}

void SmallBlockHeap::Unlink(ThreadHeap* heap, Page* page)
{
    if (heap->current[page->sizeClass] == page)
        SetCurrent(heap, page->sizeClass, page->next != page ? page->next : nullptr);
    page->prev->next = page->next;
    page->next->prev = page->prev;
}

void SmallBlockHeap::InitializePage(ThreadHeap* heap, Page* page, unsigned cls)
{
    uint32_t slotSize = SmallBlockClasses::ClassSize(cls);
    char* start = page->Start();
    size_t first = (size_t(reinterpret_cast<char*>(page) - start) + sizeof(Page) + kGranule - 1) & ~size_t(kGranule - 1);
    page->slotSize.store(slotSize, std::memory_order_relaxed);
    page->recordBase = slotSize + 1;
    page->slotCount.store(uint32_t((kPageSize - first) / slotSize), std::memory_order_relaxed);
    page->firstSlot.store(uint32_t(first), std::memory_order_relaxed);
    // The records are all 0: a fresh mapping is zero, and a retired page had no live block or mark left.
    page->carved = 0;
    page->remoteFree.store(0, std::memory_order_relaxed);
    page->freeList = nullptr;
    page->used = 0;
    page->sizeClass = uint16_t(cls);
    page->current = false;
    page->marked = false;
    ZOLVA_HEAP_POISON(start + first, kPageSize - first);
    page->owner.store(heap, std::memory_order_release);
}

SmallBlockHeap::Page* SmallBlockHeap::TakePage(ThreadHeap* heap, unsigned cls)
{
    Page* page = nullptr;
    {
        SpinLockScope scope(m_PageLock);
        if (Page* orphan = m_Orphans[cls])
        {
            m_Orphans[cls] = orphan->next;
            orphan->owner.store(heap, std::memory_order_release);
            page = orphan;
        }
        else
        {
            Segment* segment = m_Segments;
            while (segment != nullptr && segment->freePages == 0)
                segment = segment->next;
            if (segment == nullptr)
            {
                segment = static_cast<Segment*>(MapSegment());
                if (segment == nullptr)
                    return nullptr;
                if (!SetSegmentByte(segment, uint32_t(m_Id + 1)))
                {
                    UnmapSegment(segment);
                    return nullptr;
                }
                segment->freePages = kAllPages;
                segment->next = m_Segments;
                m_Segments = segment;
            }
            int index = __builtin_ctzll(segment->freePages);
            segment->freePages &= ~(uint64_t(1) << index);
            page = PageOf(reinterpret_cast<char*>(segment) + index * kPageSize);
            InitializePage(heap, page, cls);
        }
    }
    Link(heap, page);
    // An adopted page takes back at once what was freed while it had no owner.
    CollectRemoteFrees(page);
    return page;
}

void SmallBlockHeap::RetirePage(ThreadHeap* heap, Page* page)
{
    Unlink(heap, page);
    // No block is live: only free slots' remote-freed marks can be left.
    if (page->marked)
    {
        for (std::atomic<uint8_t>& record : page->records)
            record.store(0, std::memory_order_relaxed);
    }
    page->owner.store(nullptr, std::memory_order_relaxed);
    char* start = page->Start();
    Segment* segment = reinterpret_cast<Segment*>(uintptr_t(start) & ~(kSegmentSize - 1));
    Segment* released = nullptr;
    {
        SpinLockScope scope(m_PageLock);
        segment->freePages |= uint64_t(1) << ((start - reinterpret_cast<char*>(segment)) / kPageSize);
        // A segment that has emptied goes back to the system unless it is the only one.
        if (segment->freePages == kAllPages && (m_Segments != segment || segment->next != nullptr))
        {
            Segment** link = &m_Segments;
            while (*link != segment)
                link = &(*link)->next;
            *link = segment->next;
            SetSegmentByte(segment, 0);
            released = segment;
        }
    }
    if (released != nullptr)
        UnmapSegment(released);
}

void SmallBlockHeap::AddBytes(size_t bytes)
{
    if (ThreadHeap* heap = GetThreadHeap())
        m_Bytes->Add(heap->bytes, bytes, kByteStep);
    else
        m_Bytes->RaisePeak(m_Bytes->AddShared(int64_t(bytes)));
}

void SmallBlockHeap::SubtractBytes(size_t bytes)
{
    if (ThreadHeap* heap = GetThreadHeap())
        m_Bytes->Subtract(heap->bytes, bytes, kByteStep);
    else
        m_Bytes->AddShared(-int64_t(bytes));
}

int64_t SmallBlockHeap::GetPendingBytes() const
{
    int64_t bytes = 0;
    for (ThreadHeap* heap = m_ThreadHeaps.load(std::memory_order_acquire); heap != nullptr; heap = heap->next)
        bytes += heap->bytes.pending.load(std::memory_order_relaxed);
    return bytes;
}

template<class Visit>
void SmallBlockHeap::ForEachPageInUse(Visit visit) const
{
    // The page bits and the segment list hold still meanwhile: no page is taken or given back.
    SpinLockScope scope(m_PageLock);
    for (const Segment* segment = m_Segments; segment != nullptr; segment = segment->next)
    {
        for (int index = 0; index < kPagesPerSegment; ++index)
        {
            if ((segment->freePages & (uint64_t(1) << index)) == 0)
                visit(*PageOf(reinterpret_cast<const char*>(segment) + index * kPageSize));
        }
    }
}

size_t SmallBlockHeap::GetBlockCount() const
{
    if (m_Bytes == nullptr)
        return 0;
    size_t blocks = 0;
    ForEachPageInUse([&](const Page& page) {
        for (const std::atomic<uint8_t>& record : page.records)
            blocks += IsLiveRecord(record.load(std::memory_order_relaxed)) ? 1 : 0;
    });
    return blocks;
}

size_t SmallBlockHeap::GetLiveLeafBytes() const
{
    if (m_Bytes == nullptr)
        return 0;
    const unsigned kGranulesPerLeaf = 1u << (kLeafShift - 4);
    static_assert(kGranule == 16 && (1 << (kPageShift - kLeafShift)) * kGranulesPerLeaf == sizeof(Page::records));
    size_t leaves = 0;
    ForEachPageInUse([&](const Page& page) {
        for (unsigned first = 0; first < sizeof(page.records); first += kGranulesPerLeaf)
        {
            for (unsigned granule = first; granule < first + kGranulesPerLeaf; ++granule)
            {
                if (IsLiveRecord(page.records[granule].load(std::memory_order_relaxed)))
                {
                    leaves++;
                    break;
                }
            }
        }
    });
    return leaves * kLeafBytes;
}
