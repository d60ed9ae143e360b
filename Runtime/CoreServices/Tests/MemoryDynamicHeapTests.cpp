#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"
#include "Runtime/CoreServices/Memory/TlsfHeap.h"

namespace
{
const size_t kPool = 1024 * 1024;
using Heap = DynamicHeapAllocator<LowLevelAllocator>;

// Whether a thread that keeps taking a lock gets its bias here (the kernel may lack the barrier).
bool LocksAreBiased()
{
    OwnerBiasedLock probe;
    for (int i = 0; i <= OwnerBiasedLock::kBiasAfter; ++i)
        probe.Unlock(probe.Lock());
    OwnerBiasedLock::Mode mode = probe.Lock();
    probe.Unlock(mode);
    return mode == OwnerBiasedLock::kOwner;
}
}

TEST(TlsfHeap, PoolsBelowTheMinimumAreRefused)
{
    EXPECT_EQ(6576u, TlsfHeap::GetMinimumPoolSize());
    std::vector<char> memory(8192);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, TlsfHeap::Create(memory.data(), 6575));
    EXPECT_EQ("tlsf_create: Pool size must be at least 6576 bytes.\n", testing::internal::GetCapturedStdout());
    TlsfHeap* heap = TlsfHeap::Create(memory.data(), 6576);
    ASSERT_NE(nullptr, heap);
    void* block = heap->AllocateAligned(8, 24);
    EXPECT_NE(nullptr, block);
    EXPECT_EQ(nullptr, heap->AllocateAligned(8, 24));
    heap->Free(block);
    EXPECT_TRUE(heap->Check());
}

// The heap keeps its free lists inside freed blocks. A block's user may leave parts of it
// poisoned for the address sanitizer (the compiler poisons the element count that new[] keeps in
// front of an array); freeing such a block must neither trip the sanitizer nor lose the block.
TEST(TlsfHeap, ABlockLeftPartlyPoisonedIsTakenBack)
{
    std::vector<char> memory(64 * 1024);
    TlsfHeap* heap = TlsfHeap::Create(memory.data(), memory.size());
    ASSERT_NE(nullptr, heap);
    void* block = heap->AllocateAligned(16, 2048);
    ASSERT_NE(nullptr, block);
    ZOLVA_HEAP_POISON(block, 8);
    heap->Free(block);
    EXPECT_TRUE(heap->Check());
    void* again = heap->AllocateAligned(16, 2048);
    EXPECT_EQ(block, again);
    heap->Free(again);
    EXPECT_TRUE(heap->Check());
}

TEST(TlsfHeap, AlignedAllocationsReallocationAndCoalescing)
{
    std::vector<char> memory(64 * 1024);
    TlsfHeap* heap = TlsfHeap::Create(memory.data(), memory.size());
    ASSERT_NE(nullptr, heap);
    std::vector<void*> blocks;
    for (size_t alignment : {8, 16, 32, 64, 128, 256})
    {
        void* block = heap->AllocateAligned(alignment, 40);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
        EXPECT_GE(TlsfHeap::GetBlockSize(block), 40u);
        blocks.push_back(block);
    }
    EXPECT_TRUE(heap->Check());

    char* grown = static_cast<char*>(heap->AllocateAligned(16, 100));
    memset(grown, 0x3C, 100);
    grown = static_cast<char*>(heap->ReallocateAligned(grown, 16, 5000));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0x3C, grown[99]);
    EXPECT_EQ(nullptr, heap->ReallocateAligned(grown, 16, 0));
    for (void* block : blocks)
        heap->Free(block);
    EXPECT_TRUE(heap->Check());

    // Everything coalesced: one free block spans the pool again.
    int blockCount = 0;
    EXPECT_TRUE(heap->Walk(
        memory.size(), [](void*, size_t, bool used, void* data) {
            EXPECT_FALSE(used);
            ++*static_cast<int*>(data);
        },
        &blockCount));
    EXPECT_EQ(1, blockCount);
}

// Random requests of every alignment, frees in random order and reallocations: the free lists
// stay consistent with the blocks at every step, and once everything is freed the whole pool is
// one free block again that the lists can hand out whole.
TEST(TlsfHeap, RandomChurnKeepsTheListsConsistentAndCoalescesFully)
{
    std::vector<char> memory(256 * 1024);
    TlsfHeap* heap = TlsfHeap::Create(memory.data(), memory.size());
    ASSERT_NE(nullptr, heap);
    size_t whole = 0;
    heap->Walk(
        memory.size(), [](void*, size_t size, bool, void* data) { *static_cast<size_t*>(data) = size; }, &whole);
    std::mt19937 random(99);
    std::vector<void*> live;
    for (int step = 0; step < 20000; ++step)
    {
        unsigned choice = random() % 8;
        if (choice < 4 || live.empty())
        {
            size_t alignment = size_t(8) << (random() % 4 == 0 ? random() % 5 : 1);
            size_t size = 1 + random() % (random() % 10 == 0 ? 8000 : 300);
            if (void* ptr = heap->AllocateAligned(alignment, size))
            {
                ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % alignment);
                ASSERT_GE(TlsfHeap::GetBlockSize(ptr), size);
                live.push_back(ptr);
            }
        }
        else
        {
            size_t index = random() % live.size();
            if (choice == 7)
            {
                if (void* moved = heap->ReallocateAligned(live[index], 16, 1 + random() % 2000))
                    live[index] = moved;
                continue;
            }
            heap->Free(live[index]);
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 64 == 0)
        {
            ASSERT_TRUE(heap->Check()) << step;
        }
    }
    for (void* ptr : live)
        heap->Free(ptr);
    EXPECT_TRUE(heap->Check());
    int blocks = 0;
    EXPECT_TRUE(heap->Walk(
        memory.size(), [](void*, size_t, bool used, void* data) {
            EXPECT_FALSE(used);
            ++*static_cast<int*>(data);
        },
        &blocks));
    EXPECT_EQ(1, blocks);
    // A search rounds the request up to the next size class, so not quite the whole pool.
    void* most = heap->AllocateAligned(8, whole / 16 * 15);
    EXPECT_NE(nullptr, most);
    heap->Free(most);
}

TEST(DynamicHeapAllocator, RequestsAreRoundedBeforeTheSearch)
{
    struct Case
    {
        size_t size, alignment, rounded;
    };
    const Case cases[] = {{33, 16, 48}, {100, 16, 112}, {2000, 16, 2016}, {16, 16, 16}, {1, 64, 64}, {300000, 16, 303104}};
    for (const Case& c : cases)
        EXPECT_EQ(c.rounded, Heap::GetRoundedSize(c.size, c.alignment)) << c.size << " / " << c.alignment;
}

TEST(DynamicHeapAllocator, PoolThresholds)
{
    Heap heap(kPool, 0, true, "test");

    // At least the pool size: a large block at once, no pool.
    void* huge = heap.Allocate(2000000, 16);
    ASSERT_NE(nullptr, huge);
    EXPECT_EQ(2000000u, heap.GetReservedMemorySize());
    EXPECT_EQ(2000000u, heap.GetPtrSize(huge));

    // Below half the pool size: a new pool.
    void* a = heap.Allocate(300000, 16);
    EXPECT_EQ(2000000u + kPool, heap.GetReservedMemorySize());
    void* b = heap.Allocate(300000, 16);
    void* c = heap.Allocate(300000, 16);
    EXPECT_EQ(2000000u + kPool, heap.GetReservedMemorySize());

    // Between half and the whole pool size: the first pool only, then a large block.
    void* big = heap.Allocate(600000, 16);
    EXPECT_EQ(2000000u + kPool + 600000u, heap.GetReservedMemorySize());

    // The first pool is full: a 300,000-byte request gets a second pool.
    void* d = heap.Allocate(300000, 16);
    EXPECT_EQ(2000000u + 2 * kPool + 600000u, heap.GetReservedMemorySize());
    for (void* ptr : {huge, a, b, c, big, d})
        EXPECT_TRUE(heap.Contains(ptr));
    EXPECT_TRUE(heap.CheckIntegrity());

    // Freeing the last block of a pool releases the pool.
    heap.Deallocate(d);
    EXPECT_EQ(2000000u + kPool + 600000u, heap.GetReservedMemorySize());
    for (void* ptr : {huge, a, b, c, big})
        heap.Deallocate(ptr);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_FALSE(heap.Contains(a));
}

TEST(DynamicHeapAllocator, SmallRequestsUseExistingPools)
{
    Heap heap(kPool, 0, true, "test");
    void* first = heap.Allocate(400000, 16);
    void* second = heap.Allocate(400000, 16);
    void* third = heap.Allocate(400000, 16);
    ASSERT_EQ(2 * kPool, heap.GetReservedMemorySize());
    void* small = heap.Allocate(100, 16);
    EXPECT_EQ(2 * kPool, heap.GetReservedMemorySize());
    for (void* ptr : {first, second, third, small})
        heap.Deallocate(ptr);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

TEST(DynamicHeapAllocator, PoolsTooSmallForTheHeapAreNeverCreated)
{
    Heap heap(4096, 0, true, "test");
    testing::internal::CaptureStdout();
    void* ptr = heap.Allocate(100, 16);
    std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ("tlsf_create: Pool size must be at least 6576 bytes.\n", output);
    EXPECT_EQ(100u, heap.GetReservedMemorySize());
    EXPECT_EQ(100u, heap.GetPtrSize(ptr));
    heap.Deallocate(ptr);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

TEST(DynamicHeapAllocator, SplitSizeSeparatesTheLists)
{
    Heap heap(64 * 1024, 256, true, "test");
    void* small = heap.Allocate(64, 16);
    void* large = heap.Allocate(1024, 16);
    // One pool per list.
    EXPECT_EQ(2u * 64 * 1024, heap.GetReservedMemorySize());
    heap.Deallocate(small);
    heap.Deallocate(large);
}

TEST(DynamicHeapAllocator, RandomChurnKeepsContentsAndIntegrity)
{
    Heap heap(256 * 1024, 0, true, "test");
    std::mt19937 random(1234);
    struct Live
    {
        unsigned char* ptr;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step)
    {
        if (live.empty() || random() % 3 != 0)
        {
            size_t size = 1 + random() % (random() % 8 == 0 ? 100000 : 512);
            size_t alignment = size_t(16) << (random() % 3);
            unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(nullptr, ptr);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % alignment);
            unsigned char fill = static_cast<unsigned char>(step);
            memset(ptr, fill, size);
            live.push_back({ptr, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live entry = live[index];
            if (random() % 2 == 0)
            {
                size_t size = 1 + random() % 4096;
                unsigned char* moved = static_cast<unsigned char*>(heap.Reallocate(entry.ptr, size, 16));
                ASSERT_NE(nullptr, moved);
                for (size_t i = 0; i < std::min(size, entry.size); ++i)
                    ASSERT_EQ(entry.fill, moved[i]);
                memset(moved, entry.fill, size);
                live[index] = {moved, size, entry.fill};
                continue;
            }
            for (size_t i = 0; i < entry.size; ++i)
                ASSERT_EQ(entry.fill, entry.ptr[i]);
            heap.Deallocate(entry.ptr);
            live[index] = live.back();
            live.pop_back();
        }
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    for (const Live& entry : live)
        heap.Deallocate(entry.ptr);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

// Threads sharing one heap race on pools being created and released and on system blocks of
// large requests; every block keeps its contents and the counters add up exactly afterwards.
TEST(DynamicHeapAllocator, ThreadsSharingOneHeapKeepContentsAndExactCounters)
{
    Heap heap(64 * 1024, 0, true, "test");
    const int kThreads = 4;
    struct Live
    {
        unsigned char* ptr;
        size_t size;
        unsigned char fill;
    };
    std::vector<std::vector<Live>> kept(kThreads);
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(77 + t);
            std::vector<Live>& live = kept[t];
            for (int step = 0; step < 20000; ++step)
            {
                if (live.size() < 64 && (live.empty() || random() % 3 != 0))
                {
                    size_t size = 1 + random() % (random() % 16 == 0 ? 40000 : 512);
                    unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(size, 16));
                    if (ptr == nullptr)
                    {
                        faults[t]++;
                        continue;
                    }
                    unsigned char fill = static_cast<unsigned char>(t * 64 + step);
                    memset(ptr, fill, size);
                    live.push_back({ptr, size, fill});
                    continue;
                }
                size_t index = random() % live.size();
                Live entry = live[index];
                for (size_t i = 0; i < entry.size; ++i)
                    faults[t] += entry.ptr[i] != entry.fill;
                if (random() % 2 == 0)
                {
                    size_t size = 1 + random() % 4096;
                    unsigned char* moved = static_cast<unsigned char*>(heap.Reallocate(entry.ptr, size, 16));
                    if (moved == nullptr)
                    {
                        faults[t]++;
                        continue;
                    }
                    memset(moved, entry.fill, size);
                    live[index] = {moved, size, entry.fill};
                    continue;
                }
                heap.Deallocate(entry.ptr);
                live[index] = live.back();
                live.pop_back();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, faults[t]) << "thread " << t;

    size_t liveCount = 0;
    size_t liveBytes = 0;
    for (const std::vector<Live>& live : kept)
    {
        for (const Live& entry : live)
        {
            liveCount++;
            liveBytes += heap.GetPtrSize(entry.ptr);
        }
    }
    EXPECT_EQ(liveCount, heap.GetNumberOfAllocations());
    EXPECT_EQ(liveBytes, heap.GetAllocatedMemorySize());
    EXPECT_TRUE(heap.CheckIntegrity());
    for (const std::vector<Live>& live : kept)
    {
        for (const Live& entry : live)
            heap.Deallocate(entry.ptr);
    }
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

// One thread: every counter follows each step exactly, the peak included, through pool blocks,
// blocks of their own and reallocations in place, within a pool and out of it.
TEST(DynamicHeapAllocator, OneThreadKeepsEveryCounterAndThePeakExact)
{
    const size_t kSmallPool = 64 * 1024;
    Heap heap(kSmallPool, 0, true, "test");
    struct Step
    {
        int slot;
        size_t size; // 0 frees the slot
        bool reallocate;
    };
    // Sizes below a quarter, below half and above the pool size; growing and shrinking. A move
    // holds both blocks for a moment, so moves happen below the peak.
    const Step steps[] = {{0, 100, false}, {1, 20000, false}, {2, 100000, false}, {3, 5000, false}, {0, 3000, true}, {3, 200, true}, {1, 0, false}, {4, 70000, false}, {4, 0, false}, {2, 50, true}, {5, 30000, false}, {0, 0, false}, {6, 16, false}, {5, 0, false}, {3, 0, false}, {2, 0, false}, {6, 0, false}};
    void* slots[7] = {};
    size_t peak = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "slot " << step.slot << " size " << step.size);
        if (step.size == 0)
        {
            heap.Deallocate(slots[step.slot]);
            slots[step.slot] = nullptr;
        }
        else
        {
            slots[step.slot] = step.reallocate ? heap.Reallocate(slots[step.slot], step.size, 16) : heap.Allocate(step.size, 16);
            ASSERT_NE(nullptr, slots[step.slot]);
        }
        size_t used = 0;
        uint32_t count = 0;
        for (void* ptr : slots)
        {
            if (ptr == nullptr)
                continue;
            EXPECT_TRUE(heap.Contains(ptr));
            used += heap.GetPtrSize(ptr);
            count++;
        }
        peak = std::max(peak, used);
        EXPECT_EQ(used, heap.GetAllocatedMemorySize());
        EXPECT_EQ(count, heap.GetNumberOfAllocations());
        EXPECT_EQ(peak, heap.GetPeakAllocatedMemorySize());
        EXPECT_TRUE(heap.CheckIntegrity());
    }
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatorOverheadSize());
}

// Requests below the inline way's size limit but too large for the front pool, counted by the inline
// way first (the peak leaves the part room for them): they still get a pool or a large block of
// their own as on the other ways, and the counters stay exact.
TEST(DynamicHeapAllocator, RequestsTheFrontPoolCannotHoldLeaveTheInlineWayWithExactCounters)
{
    if (!LocksAreBiased())
        GTEST_SKIP() << "The kernel offers no expedited process-wide barrier: no lock is ever biased";
    const size_t kSmallPool = 8 * 1024;
    Heap heap(kSmallPool, 0, true, "test");
    for (int i = 0; i <= OwnerBiasedLock::kBiasAfter; ++i)
        heap.Deallocate(heap.Allocate(64, 16));
    // Two large blocks move the part's bytes into the shared total and raise the peak, so that the
    // part's room afterwards is a whole step.
    void* first = heap.Allocate(60000, 16);
    void* second = heap.Allocate(10000, 16);
    heap.Deallocate(first);
    heap.Deallocate(second);
    void* keep = heap.Allocate(64, 16);
    const size_t reservedWithPool = heap.GetReservedMemorySize();
    ASSERT_EQ(kSmallPool, reservedWithPool);
    struct Case
    {
        size_t size;
        bool large;
    };
    // Below half the pool size a request gets a new pool, which cannot hold 3,000 bytes beside the
    // heap's own record; from half the pool size on only the front pool is tried.
    const Case cases[] = {{200, false}, {1000, false}, {3000, true}, {5000, true}, {10000, true}, {40000, true}, {70000, true}};
    for (const Case& c : cases)
    {
        size_t usedBefore = heap.GetAllocatedMemorySize();
        void* ptr = heap.Allocate(c.size, 16);
        ASSERT_NE(nullptr, ptr) << c.size;
        memset(ptr, 0x5a, c.size);
        EXPECT_TRUE(heap.Contains(ptr)) << c.size;
        EXPECT_EQ(2u, heap.GetNumberOfAllocations()) << c.size;
        EXPECT_EQ(usedBefore + heap.GetPtrSize(ptr), heap.GetAllocatedMemorySize()) << c.size;
        if (c.large)
        {
            EXPECT_EQ(c.size, heap.GetPtrSize(ptr)) << c.size;
            EXPECT_EQ(reservedWithPool + c.size, heap.GetReservedMemorySize()) << c.size;
        }
        else
        {
            EXPECT_LE(c.size, heap.GetPtrSize(ptr)) << c.size;
            EXPECT_EQ(reservedWithPool, heap.GetReservedMemorySize()) << c.size;
        }
        heap.Deallocate(ptr);
        EXPECT_EQ(usedBefore, heap.GetAllocatedMemorySize()) << c.size;
        EXPECT_EQ(1u, heap.GetNumberOfAllocations()) << c.size;
        EXPECT_EQ(reservedWithPool, heap.GetReservedMemorySize()) << c.size;
        EXPECT_TRUE(heap.CheckIntegrity()) << c.size;
    }
    heap.Deallocate(keep);
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

// A thread that keeps to its part takes the part's lock as owner, and then most blocks are cut from
// and merged back into the heads of free lists inline: batches freed in reverse order (every free
// merges into the list head that follows it), in a shuffled order and with other alignments mixed
// in, across pools made and released, keep the contents, the counters and the peak exact.
TEST(DynamicHeapAllocator, TheOwnersInlineWayKeepsContentsCountersAndThePeakExact)
{
    if (!LocksAreBiased())
        GTEST_SKIP() << "The kernel offers no expedited process-wide barrier: no lock is ever biased";

    Heap heap(64 * 1024, 0, true, "test");
    for (int i = 0; i <= OwnerBiasedLock::kBiasAfter; ++i)
        heap.Deallocate(heap.Allocate(64, 16));
    struct Live
    {
        unsigned char* ptr;
        size_t size;
        unsigned char fill;
    };
    std::mt19937 random(5);
    std::vector<Live> live;
    size_t peak = 0;
    auto check = [&](int round) {
        size_t used = 0;
        for (const Live& entry : live)
        {
            ASSERT_EQ(entry.fill, entry.ptr[0]) << round;
            ASSERT_EQ(entry.fill, entry.ptr[entry.size - 1]) << round;
            used += heap.GetPtrSize(entry.ptr);
        }
        peak = std::max(peak, used);
        ASSERT_EQ(used, heap.GetAllocatedMemorySize()) << round;
        ASSERT_EQ(live.size(), heap.GetNumberOfAllocations()) << round;
        ASSERT_EQ(peak, heap.GetPeakAllocatedMemorySize()) << round;
    };
    for (int round = 0; round < 300; ++round)
    {
        int count = 1 + int(random() % 64);
        for (int i = 0; i < count; ++i)
        {
            size_t size = 1 + random() % (random() % 16 == 0 ? 40000 : 256);
            size_t alignment = random() % 8 == 0 ? size_t(32) << (random() % 2) : size_t(1) << (random() % 5);
            unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(nullptr, ptr);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % std::max<size_t>(alignment, 16));
            unsigned char fill = static_cast<unsigned char>(round * 7 + i);
            memset(ptr, fill, size);
            live.push_back({ptr, size, fill});
            check(round);
        }
        if (round % 3 == 0)
            std::shuffle(live.begin(), live.end(), random);
        // Most rounds free everything, the rest keep a few blocks for the next round.
        size_t keep = round % 4 == 3 ? live.size() / 4 : 0;
        while (live.size() > keep)
        {
            heap.Deallocate(live.back().ptr);
            live.pop_back();
            check(round);
        }
        if (round % 16 == 0)
            ASSERT_TRUE(heap.CheckIntegrity()) << round;
    }
    for (const Live& entry : live)
        heap.Deallocate(entry.ptr);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

// Blocks made on one thread are reallocated and freed on another, so frees reach parts of the heap
// other than the freeing thread's own, taken from threads that had been using them alone.
TEST(DynamicHeapAllocator, BlocksFreedOnOtherThreadsLeaveExactCountersAndASoundHeap)
{
    const size_t kSmallPool = 64 * 1024;
    Heap heap(kSmallPool, 0, true, "test");
    const int kThreads = 4;
    const int kBlocks = 300;
    struct Block
    {
        unsigned char* ptr;
        size_t size;
        unsigned char fill;
    };
    std::vector<std::vector<Block>> made(kThreads);
    std::vector<int> faults(kThreads, 0);
    std::atomic<int> arrived{0};
    std::atomic<bool> freeing{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(500 + t);
            // Long enough alone in its part for the part's lock to be this thread's.
            for (int i = 0; i < 6000; ++i)
                heap.Deallocate(heap.Allocate(1 + random() % 256, 16));
            for (int i = 0; i < kBlocks; ++i)
            {
                size_t size = 1 + random() % (i % 50 == 0 ? 100000 : 2000);
                unsigned char fill = static_cast<unsigned char>(t * 61 + i);
                unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(size, 16));
                if (ptr == nullptr)
                {
                    faults[t]++;
                    continue;
                }
                memset(ptr, fill, size);
                made[t].push_back({ptr, size, fill});
            }
            arrived.fetch_add(1);
            while (!freeing.load())
                std::this_thread::yield();
            for (Block& block : made[(t + 1) % kThreads])
            {
                faults[t] += !heap.Contains(block.ptr) || heap.GetPtrSize(block.ptr) < block.size;
                for (size_t i = 0; i < block.size; ++i)
                    faults[t] += block.ptr[i] != block.fill;
                if (block.size % 3 == 0)
                {
                    size_t size = block.size / 2 + 1 + random() % (2 * block.size);
                    unsigned char* moved = static_cast<unsigned char*>(heap.Reallocate(block.ptr, size, 16));
                    if (moved == nullptr)
                    {
                        faults[t]++;
                        continue;
                    }
                    for (size_t i = 0; i < std::min(size, block.size); ++i)
                        faults[t] += moved[i] != block.fill;
                    block.ptr = moved;
                }
                heap.Deallocate(block.ptr);
            }
        });
    }
    while (arrived.load() < kThreads)
        std::this_thread::yield();

    // Every block is live: the counters add up, whichever thread made the block.
    size_t liveBytes = 0;
    size_t requested = 0;
    uint32_t liveCount = 0;
    for (const std::vector<Block>& blocks : made)
    {
        for (const Block& block : blocks)
        {
            liveBytes += heap.GetPtrSize(block.ptr);
            requested += block.size;
            liveCount++;
        }
    }
    EXPECT_EQ(liveCount, heap.GetNumberOfAllocations());
    EXPECT_EQ(liveBytes, heap.GetAllocatedMemorySize());
    EXPECT_TRUE(heap.CheckIntegrity());
    // The peak is at least this total, short of at most what the other parts had not yet counted.
    const size_t bound = (Heap::kPartCount - 1) * size_t(Heap::kPublishBytes);
    EXPECT_GE(heap.GetPeakAllocatedMemorySize() + bound, liveBytes);

    freeing.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, faults[t]) << "thread " << t;
    EXPECT_GE(liveBytes, requested);
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatorOverheadSize());
    EXPECT_TRUE(heap.CheckIntegrity());
}

// Without the locking flag one part holds every pool: a block is found and freed through it.
TEST(DynamicHeapAllocator, WithoutLockingEveryPoolIsInOnePart)
{
    Heap heap(64 * 1024, 256, false, "test");
    std::vector<void*> blocks;
    for (size_t size : {10, 300, 20000, 40, 100000, 600})
        blocks.push_back(heap.Allocate(size, 16));
    EXPECT_EQ(2u * 64 * 1024 + 100000, heap.GetReservedMemorySize());
    for (void* ptr : blocks)
    {
        EXPECT_TRUE(heap.Contains(ptr));
        EXPECT_TRUE(heap.TryDeallocate(ptr));
    }
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

// Enough pools in one part for its address table to grow; another thread finds each block's pool
// through the table, in shuffled order, and every pool is returned once empty.
TEST(DynamicHeapAllocator, ManyPoolsStayFindableFromOtherThreads)
{
    const size_t kSmallPool = 64 * 1024;
    Heap heap(kSmallPool, 0, true, "test");
    std::vector<void*> blocks;
    // Between a quarter and half a pool: two to a pool (beside the heap's control record), a new
    // pool when the front one is full.
    for (int i = 0; i < 60; ++i)
        blocks.push_back(heap.Allocate(20000, 16));
    EXPECT_EQ(30u * kSmallPool, heap.GetReservedMemorySize());
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
    int faults = 0;
    std::thread other([&] {
        int local = 0;
        faults += heap.Contains(&local);
        for (void* ptr : blocks)
        {
            faults += !heap.Contains(ptr) || heap.GetPtrSize(ptr) < 20000;
            faults += !heap.TryDeallocate(ptr);
        }
        for (void* ptr : blocks)
            faults += heap.Contains(ptr);
    });
    other.join();
    EXPECT_EQ(0, faults);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_TRUE(heap.CheckIntegrity());
}

// Threads alive together allocate in parts of their own; the blocks are found from another
// thread while some parts empty and fill again, and a part whose pools are all gone claims
// nothing.
TEST(DynamicHeapAllocator, BlocksAreFoundWhileOtherPartsEmptyAndFill)
{
    const int kThreads = 4, kBlocks = 8;
    Heap heap(64 * 1024, 0, true, "test");
    std::vector<std::vector<void*>> blocks(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
                blocks[size_t(t)].push_back(heap.Allocate(size_t(64 + 1000 * t + i), 16));
            // Every thread holds its part until all have allocated.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int faults = 0;
    std::thread other([&] {
        for (int round = 0; round < 3; ++round)
        {
            // Empties the even threads' blocks (their parts' pools go), keeps the odd ones'.
            for (int t = 0; t < kThreads; t += 2)
            {
                for (void* ptr : blocks[size_t(t)])
                    faults += !heap.Contains(ptr) || !heap.TryDeallocate(ptr);
            }
            // At first they fill parts of their own, whose pools are then gone; later this
            // thread's part may share a pool with the odd threads' blocks.
            for (int t = 0; t < kThreads && round == 0; t += 2)
            {
                for (void* ptr : blocks[size_t(t)])
                    faults += heap.Contains(ptr);
            }
            for (int t = 1; t < kThreads; t += 2)
            {
                for (void* ptr : blocks[size_t(t)])
                    faults += !heap.Contains(ptr) || heap.GetPtrSize(ptr) < 64;
            }
            // Refilled from this thread's own part.
            for (int t = 0; t < kThreads; t += 2)
            {
                for (void*& ptr : blocks[size_t(t)])
                    ptr = heap.Allocate(128, 16);
            }
        }
        for (std::vector<void*>& list : blocks)
        {
            for (void* ptr : list)
                faults += !heap.TryDeallocate(ptr);
        }
    });
    other.join();
    EXPECT_EQ(0, faults);
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_TRUE(heap.CheckIntegrity());
}
