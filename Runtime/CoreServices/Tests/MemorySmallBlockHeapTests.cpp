/*
 * Tests a heap for blocks of up to 1024 bytes, both directly and through the allocators built on
 * it. Requests are rounded up to a size class and served from slots on pages that belong to one
 * thread, while any thread may free them. The tests therefore look at three things: slots that
 * really hold their request, exact ownership answers for any address, and counters that add up
 * across threads, including threads that have exited. Several of them group blocks by leaf or page
 * number, taken from the address, to see where the heap placed them. Worker threads count failures
 * in an atomic that the main thread checks after joining them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/CoreServices/Memory/SmallBlockHeap.h"
#include "Runtime/CoreServices/Memory/ZolvaDefaultAllocator.h"

#if defined(ZOLVA_HEAP_SANITIZED)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Two blocks with the same result share a leaf. The numbers follow address order, which lets a
// sorted map list leaves from low to high.
size_t LeafOf(const void* ptr)
{
    return uintptr_t(ptr) >> SmallBlockHeap::kLeafShift;
}

size_t PageOf(const void* ptr)
{
    return uintptr_t(ptr) >> SmallBlockHeap::kPageShift;
}

// The lock is needed because consumers swap the queue out at any time. The answer can be out of
// date once the lock is released, but only the calling producer adds blocks, so an empty queue
// stays empty until it adds more.
bool QueueEmpty(std::mutex& lock, const std::vector<char*>& queue)
{
    std::lock_guard<std::mutex> guard(lock);
    return queue.empty();
}

// Runs `work` on a thread of its own and waits until the thread has exited.
template<class Work>
void OnExitingThread(Work work)
{
    // By the time join returns, the thread's thread-local destructors have run, so work tied to a
    // thread's exit is complete when the caller goes on.
    std::thread thread(work);
    thread.join();
}
}

TEST(SmallBlockHeap, EverySizeGetsTheSmallestClassThatHoldsIt)
{
    for (size_t size = 0; size <= SmallBlockHeap::kMaxBlockSize; ++size)
    {
        // The table is indexed by the size in 16-byte granules, rounded up. For example, size 40
        // gives 55 / 16 = 3 granules, so its slot has to hold 48 bytes.
        unsigned cls = SmallBlockClasses::kClassOfGranules.classes[(size + 15) / 16];
        ASSERT_GE(SmallBlockClasses::ClassSize(cls), size) << size;
        // The next smaller class must be too small, otherwise the request wastes space. Class 0
        // has no smaller one, and an empty request is judged as one byte.
        if (cls > 0)
        {
            ASSERT_LT(SmallBlockClasses::ClassSize(cls - 1), std::max<size_t>(size, 1)) << size;
        }
    }
}

// Blocks of every size, taken on one thread through the heap's inline way and its slow one,
// hold their whole request: filled end to end, none overwrites another.
TEST(SmallBlockHeap, EveryRequestSizeGetsASlotThatHoldsIt)
{
    // Declared before the heap because the heap keeps using it; locals are destroyed in reverse
    // order, so the total outlives the heap.
    SteppedByteTotal bytes;
    SmallBlockHeap heap(true, &bytes);
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (int round = 0; round < 2; ++round)
    {
        for (size_t size = 1; size <= SmallBlockHeap::kMaxBlockSize; ++size)
        {
            // Three blocks of each size make it likely that slots of one class lie side by side,
            // where writing past the end of one would damage the next.
            for (int copy = 0; copy < 3; ++copy)
            {
                auto* block = static_cast<unsigned char*>(heap.Allocate(size));
                ASSERT_NE(nullptr, block) << size;
                ASSERT_EQ(0u, uintptr_t(block) % SmallBlockHeap::kGranule) << size;
                // The heap must report the requested size, not the size of the slot.
                ASSERT_EQ(size, heap.GetPtrSize(block));
                memset(block, int(size & 0xff), size);
                blocks.emplace_back(block, size);
            }
        }
        // Checked only after all 3072 blocks are filled, so damage done by any later write is seen
        // as well.
        for (const auto& [block, size] : blocks)
        {
            for (size_t i = 0; i < size; ++i)
                ASSERT_EQ(size & 0xff, block[i]) << size;
        }
        EXPECT_EQ(blocks.size(), heap.GetBlockCount());
        // The second round takes the slots these leave on the pages' free lists.
        for (const auto& [block, size] : blocks)
            ASSERT_TRUE(heap.TryDeallocate(block));
        blocks.clear();
        EXPECT_EQ(0u, heap.GetBlockCount());
    }
}

// Threads make heaps, fill several segments each, check every block against every heap, free them
// and destroy the heaps, round after round: heap numbers and segment addresses come back, and a
// segment belongs to the heap that holds it alone. A block left in a destroyed heap is no later
// heap's, whichever takes its number.
TEST(SmallBlockHeap, SegmentsMadeAndReleasedOnSeveralThreadsBelongToTheirHeapAlone)
{
    const int kThreads = 4;
    const int kRounds = 6;
    // About 9 MB of 1 KB blocks: three segments.
    const int kBlocks = 9000;
    // Each thread waits here three times in a round. The first wait ensures that all heaps are
    // full before any is checked, the second that all checks are done before any block is freed,
    // and the third that all heaps are destroyed before the next round creates new ones.
    std::barrier sync(kThreads);
    // The heap pointers and block lists are shared without a lock. Each thread writes only its own
    // entry, and others read the lists only between the first and second wait.
    SmallBlockHeap* heaps[kThreads] = {};
    std::vector<char*> blocks[kThreads];
    std::vector<char*> leftInDestroyedHeaps;
    std::mutex leftLock;
    std::atomic<int> failures{0};
    auto work = [&](int index) {
        for (int round = 0; round < kRounds; ++round)
        {
            SteppedByteTotal bytes;
            auto heap = std::make_unique<SmallBlockHeap>(true, &bytes);
            heaps[index] = heap.get();
            for (int i = 0; i < kBlocks; ++i)
            {
                char* block = static_cast<char*>(heap->Allocate(SmallBlockHeap::kMaxBlockSize));
                if (block == nullptr)
                {
                    // A failure is counted and the thread carries on to the barrier. Leaving early
                    // would keep the other three threads waiting for ever.
                    failures++;
                    break;
                }
                blocks[index].push_back(block);
            }
            sync.arrive_and_wait();
            for (int other = 0; other < kThreads; ++other)
            {
                // Every seventh block is enough to touch each segment many times, 1286 of the
                // 9000, and keeps the cross-checks short.
                for (size_t i = 0; i < blocks[other].size(); i += 7)
                {
                    char* block = blocks[other][i];
                    // The address must be claimed by the heap that made it and by no other.
                    // Contains is asked only of that heap, where the block must also count as
                    // live.
                    if (heap->OwnsAddress(block) != (other == index) || (other == index && !heap->Contains(block)))
                        failures++;
                }
            }
            {
                // These addresses come from heaps destroyed in earlier rounds. The list grows
                // during the freeing phase, after the second wait, so this loop never sees a block
                // of the current round.
                std::lock_guard<std::mutex> guard(leftLock);
                for (char* block : leftInDestroyedHeaps)
                {
                    if (heap->OwnsAddress(block) || heap->Contains(block))
                        failures++;
                }
            }
            sync.arrive_and_wait();
            // The first thread leaves a block in its heap as it is destroyed.
            size_t keep = index == 0 ? 1 : 0;
            // Starting at 1 on the first thread skips the block that is meant to stay behind.
            for (size_t i = keep; i < blocks[index].size(); ++i)
            {
                if (!heap->TryDeallocate(blocks[index][i]))
                    failures++;
            }
            // One block must remain in the first thread's heap and none in the others.
            if (heap->GetBlockCount() != keep)
                failures++;
            if (keep != 0)
            {
                std::lock_guard<std::mutex> guard(leftLock);
                leftInDestroyedHeaps.push_back(blocks[index][0]);
            }
            blocks[index].clear();
            heaps[index] = nullptr;
            // The heap goes before the byte total it refers to and before the third wait, so its
            // number and addresses are free for the next round.
            heap.reset();
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back(work, index);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    // One block is left behind in each round, six in all.
    EXPECT_EQ(size_t(kRounds), leftInDestroyedHeaps.size());
}

// Tests the ownership answer for three blocks of each size: one stays live, one is freed here and
// one is freed by another thread. A pointer that is not the start of a live block must be refused
// both by Contains and by TryDeallocate, which makes a second free harmless to the heap's records.
TEST(SmallBlockHeap, ContainsIsExactForLiveFreedRemoteFreedAndInteriorPointers)
{
    ZolvaDefaultAllocator<> defaultAllocator("test");
    IphoneNewLabelAllocator newDelete("new_delete");
    ZolvaDefaultAllocator<> other("other");
    struct Case
    {
        BaseAllocator* allocator;
        size_t size;
    };
    // The sizes run from one byte to the largest small block, on both allocators that use the
    // heap, so slots of one granule and of many are covered.
    const Case cases[] = {{&defaultAllocator, 1}, {&defaultAllocator, 16}, {&defaultAllocator, 40}, {&defaultAllocator, 256}, {&defaultAllocator, 300}, {&defaultAllocator, 1000}, {&defaultAllocator, 1024}, {&newDelete, 1}, {&newDelete, 40}, {&newDelete, 256}, {&newDelete, 1024}};
    for (const Case& c : cases)
    {
        BaseAllocator& allocator = *c.allocator;
        SCOPED_TRACE(testing::Message() << allocator.GetName() << ", size " << c.size);
        char* live = static_cast<char*>(allocator.Allocate(c.size, 16));
        char* freed = static_cast<char*>(allocator.Allocate(c.size, 16));
        char* remote = static_cast<char*>(allocator.Allocate(c.size, 16));
        ASSERT_TRUE(live && freed && remote);
        EXPECT_EQ(0u, uintptr_t(live) % 16);
        EXPECT_EQ(c.size, allocator.GetPtrSize(live));
        EXPECT_TRUE(allocator.Contains(live));
        EXPECT_FALSE(other.Contains(live));
        // An address one byte in is not aligned to a granule, and one 8 bytes in is not either;
        // the next check but one uses an aligned address inside the slot.
        EXPECT_FALSE(allocator.Contains(live + 1));
        EXPECT_FALSE(allocator.Contains(live + 8));
        EXPECT_FALSE(allocator.TryDeallocate(live + 8));
        // In a 16-byte slot the next granule is the next block.
        if (c.size > 16)
        {
            EXPECT_FALSE(allocator.Contains(live + 16));
            EXPECT_FALSE(allocator.TryDeallocate(live + 16));
        }

        allocator.Deallocate(freed);
        EXPECT_FALSE(allocator.Contains(freed));
        // A second free returns false and changes nothing.
        EXPECT_FALSE(allocator.TryDeallocate(freed));

        // The free is carried out by a thread that does not own the page and exits at once.
        OnExitingThread([&] { EXPECT_TRUE(allocator.TryDeallocate(remote)); });
        // Marked freed at once, though its page's owner has not taken it back yet.
        EXPECT_FALSE(allocator.Contains(remote));
        EXPECT_FALSE(allocator.TryDeallocate(remote));
        EXPECT_TRUE(allocator.Contains(live));
        // The live block is freed last, so its page has been in use through all the checks above.
        allocator.Deallocate(live);
    }
    EXPECT_EQ(0u, defaultAllocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, defaultAllocator.GetAllocatedMemorySize());
}

// Adds up the expected figures by hand while allocating and compares them after every size.
// Nothing is freed until the end, so the peak equals the used size throughout.
TEST(SmallBlockHeap, StatisticsAreExactOnOneThread)
{
    ZolvaDefaultAllocator<> allocator("test");
    struct Case
    {
        size_t size;
        int count;
    };
    // Small classes, the largest small size, and the system heap beyond it.
    const Case cases[] = {{16, 10}, {100, 20}, {256, 40}, {1024, 9}, {1025, 3}, {5000, 2}};
    std::vector<void*> blocks;
    size_t used = 0;
    size_t count = 0;
    std::map<size_t, int> leaves;
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.count; ++i)
        {
            void* block = allocator.Allocate(c.size, 16);
            ASSERT_NE(nullptr, block);
            blocks.push_back(block);
            used += c.size;
            count++;
            // Only small blocks lie on the heap's leaves; the sizes 1025 and 5000 come from the
            // system heap.
            if (c.size <= SmallBlockHeap::kMaxBlockSize)
                leaves[LeafOf(block)]++;
        }
        SCOPED_TRACE(testing::Message() << "after size " << c.size);
        EXPECT_EQ(used, allocator.GetAllocatedMemorySize());
        // Each block is charged 23 bytes above its request. After the first case that is 160 bytes
        // used and 160 + 230 = 390 reserved.
        EXPECT_EQ(used + 23 * count, allocator.GetReservedMemorySize());
        EXPECT_EQ(count, allocator.GetNumberOfAllocations());
        EXPECT_EQ(used, allocator.GetPeakAllocatedMemorySize());
    }
    // The system heap's blocks bring the address map's tables.
    size_t mapTables = allocator.GetAllocatorOverheadSize() - 23 * count - leaves.size() * SmallBlockHeap::kLeafBytes;
    EXPECT_GT(mapTables, 0u);
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    // Freeing must not lower the peak, which stays at 34,691 bytes.
    EXPECT_EQ(used, allocator.GetPeakAllocatedMemorySize());
    // The map's tables may outlive the blocks they were made for, so the overhead is only limited
    // here and not expected to be 0.
    EXPECT_LE(allocator.GetAllocatorOverheadSize(), mapTables);
}

// Whichever thread frees a leaf's last block, the overhead drops at once, while the page stays.
TEST(SmallBlockHeap, ALeafsOverheadDropsWhenItsLastBlockGoes)
{
    struct Case
    {
        const char* name;
        bool onAnotherThread;
    };
    const Case cases[] = {{"freed here", false}, {"freed on another thread", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZolvaDefaultAllocator<> allocator("test");
        // Frees a block either on this thread or on a short-lived one, so both cases run through
        // the same checks.
        auto release = [&](void* block) {
            if (c.onAnotherThread)
                OnExitingThread([&] { allocator.Deallocate(block); });
            else
                allocator.Deallocate(block);
        };
        // 256-byte blocks: 32 to an 8 KB leaf, so a hundred span several leaves of one page.
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(allocator.Allocate(256, 16));
        std::map<size_t, std::vector<void*>> byLeaf;
        for (void* block : blocks)
            byLeaf[LeafOf(block)].push_back(block);
        // At least three leaves are needed for the second one, in address order, to have a
        // neighbour on each side.
        ASSERT_GE(byLeaf.size(), 3u);
        EXPECT_EQ(100 * 23 + byLeaf.size() * SmallBlockHeap::kLeafBytes, allocator.GetAllocatorOverheadSize());
        const std::vector<void*>& middle = std::next(byLeaf.begin())->second;
        // Every block of the leaf except the last takes only its own 23 bytes off the overhead.
        for (size_t i = 0; i + 1 < middle.size(); ++i)
        {
            size_t before = allocator.GetAllocatorOverheadSize();
            release(middle[i]);
            EXPECT_EQ(before - 23, allocator.GetAllocatorOverheadSize());
        }
        size_t before = allocator.GetAllocatorOverheadSize();
        release(middle.back());
        // The last block also removes the leaf's share, and does so at once even when another
        // thread frees it.
        EXPECT_EQ(before - 23 - SmallBlockHeap::kLeafBytes, allocator.GetAllocatorOverheadSize());
        // The middle leaf's blocks are already gone, so Contains picks out the ones still to be
        // freed.
        for (void* block : blocks)
        {
            if (allocator.Contains(block))
                allocator.Deallocate(block);
        }
        EXPECT_EQ(0u, allocator.GetAllocatorOverheadSize());
    }
}

// Checks growth inside a slot first, then moves between slots, to the system heap and back.
TEST(SmallBlockHeap, ReallocationKeepsThePayloadInPlaceOrMoved)
{
    ZolvaDefaultAllocator<> allocator("test");
    auto* block = static_cast<unsigned char*>(allocator.Allocate(40, 16));
    // The pattern starts at 1, so zero-filled memory cannot pass for a copied payload.
    for (int i = 0; i < 40; ++i)
        block[i] = static_cast<unsigned char>(i + 1);
    // Within the 48-byte slot: the same block, whose growth is all the peak sees.
    EXPECT_EQ(block, allocator.Reallocate(block, 48, 16));
    EXPECT_EQ(48u, allocator.GetPtrSize(block));
    EXPECT_EQ(48u, allocator.GetAllocatedMemorySize());
    // A move would have held the old and the new block together, 40 + 48 = 88 bytes, and the peak
    // would show it.
    EXPECT_EQ(48u, allocator.GetPeakAllocatedMemorySize());
    struct Step
    {
        size_t size;
        size_t alignment;
    };
    // 4000 bytes leave the small heap, 30 come back to it and cut the payload, and the last step
    // also raises the alignment to 64.
    const Step steps[] = {{200, 16}, {900, 16}, {4000, 16}, {30, 16}, {64, 64}};
    size_t kept = 40;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "to " << step.size);
        block = static_cast<unsigned char*>(allocator.Reallocate(block, step.size, step.alignment));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, uintptr_t(block) % step.alignment);
        // Only bytes that fitted every size so far are still defined: 40 for the first three
        // steps, then 30, also after growing again to 64.
        kept = std::min(kept, step.size);
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(static_cast<unsigned char>(i + 1), block[i]) << i;
        EXPECT_TRUE(allocator.Contains(block));
        // A used size equal to the new size shows that the old block was released.
        EXPECT_EQ(step.size, allocator.GetAllocatedMemorySize());
        EXPECT_EQ(1u, allocator.GetNumberOfAllocations());
    }
    allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
}

// A thread's exit must not strand its blocks: they stay live, any thread can free them, and its
// page can serve another thread.
TEST(SmallBlockHeap, BlocksOfAThreadThatHasExitedAreFreedElsewhereAndItsPagesAdopted)
{
    ZolvaDefaultAllocator<> allocator("test");
    std::vector<char*> blocks;
    OnExitingThread([&] {
        for (int i = 0; i < 6; ++i)
            blocks.push_back(static_cast<char*>(allocator.Allocate(96, 16)));
    });
    for (char* block : blocks)
        EXPECT_TRUE(allocator.Contains(block));
    EXPECT_EQ(6u, allocator.GetNumberOfAllocations());

    // Half are freed here, half on another thread that exits too.
    for (size_t i = 0; i < 3; ++i)
        allocator.Deallocate(blocks[i]);
    OnExitingThread([&] {
        for (size_t i = 3; i < 6; ++i)
            allocator.Deallocate(blocks[i]);
    });
    for (char* block : blocks)
        EXPECT_FALSE(allocator.Contains(block));
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());

    // A page still holding blocks when its thread exits is adopted by the next thread needing one.
    char* left = nullptr;
    OnExitingThread([&] { left = static_cast<char*>(allocator.Allocate(96, 16)); });
    char* adopted = static_cast<char*>(allocator.Allocate(96, 16));
    // Both blocks have the same size and so the same class. Sharing a page shows that this thread
    // took over the exited one's page instead of starting a new one.
    EXPECT_EQ(PageOf(left), PageOf(adopted));
    EXPECT_TRUE(allocator.Contains(left));
    EXPECT_TRUE(allocator.Contains(adopted));
    allocator.Deallocate(left);
    allocator.Deallocate(adopted);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
}

// The bytes an exited thread still holds count for the peak another thread sees.
TEST(SmallBlockHeap, AnExitedThreadsBytesCountForAnotherThreadsPeak)
{
    ZolvaDefaultAllocator<> allocator("test");
    // This thread already has bytes of its own before the other one starts, so the peak has to
    // combine both.
    std::vector<void*> blocks{allocator.Allocate(100, 16)};
    OnExitingThread([&] {
        for (int i = 0; i < 100; ++i)
            blocks.push_back(allocator.Allocate(64, 16));
    });
    blocks.push_back(allocator.Allocate(100, 16));
    // The total is 100 + 100 * 64 + 100 = 6600 bytes, of which 6400 were allocated by the thread
    // that is gone.
    EXPECT_EQ(6600u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(6600u, allocator.GetPeakAllocatedMemorySize());
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(6600u, allocator.GetPeakAllocatedMemorySize());
}

// Slots freed on pages the thread has moved past are handed out again before any fresh page.
TEST(SmallBlockHeap, SlotsFreedOnEarlierPagesAreReusedBeforeAFreshPage)
{
    SteppedByteTotal bytes;
    SmallBlockHeap heap(true, &bytes);
    std::vector<char*> blocks;
    std::vector<size_t> pages;
    for (int i = 0; i < 600; ++i)
    {
        blocks.push_back(static_cast<char*>(heap.Allocate(1024)));
        ASSERT_NE(nullptr, blocks.back());
        pages.push_back(PageOf(blocks.back()));
    }
    // Sorted and without duplicates, as binary_search below requires.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // The blocks have to span many pages, so that most of the freed slots lie on pages other than
    // the one in current use.
    ASSERT_GE(pages.size(), 8u);
    // Every second block is freed, which leaves 300 scattered slots for the 300 requests that
    // follow. Each must land on a page already known.
    for (size_t i = 0; i < blocks.size(); i += 2)
        ASSERT_TRUE(heap.TryDeallocate(blocks[i]));
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        blocks[i] = static_cast<char*>(heap.Allocate(1024));
        ASSERT_NE(nullptr, blocks[i]);
        EXPECT_TRUE(std::binary_search(pages.begin(), pages.end(), PageOf(blocks[i]))) << i;
    }
    for (char* block : blocks)
        ASSERT_TRUE(heap.TryDeallocate(block));
    EXPECT_EQ(0u, heap.GetBlockCount());
}

// Eight threads allocate and pass half their blocks to the next thread to free: while every
// thread holds its blocks the sums are exact, and all return to zero after.
TEST(SmallBlockHeap, StatisticsAreTheSumOfEightThreads)
{
    ZolvaDefaultAllocator<> allocator("test");
    const int kThreads = 8;
    const int kBlocks = 500;
    std::vector<std::vector<char*>> handed(kThreads);
    // Lists every block for the leaf count below. The main thread reads it without the lock, which
    // is sound because all workers have finished adding by then and wait for `checked`.
    std::vector<char*> all;
    std::mutex handedLock;
    std::atomic<int> arrived{0};
    std::atomic<bool> checked{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<char*> own;
            for (int i = 0; i < kBlocks; ++i)
            {
                // Sizes run from 16 to 1015, so none exceeds the small limit of 1024. For example,
                // i = 30 on thread 1 gives 16 + 1121 % 1000 = 137.
                size_t size = 16 + (i * 37 + t * 11) % 1000;
                auto* block = static_cast<char*>(allocator.Allocate(size, 16));
                if (block == nullptr || allocator.GetPtrSize(block) != size)
                    failures++;
                // Each block is filled with the number of the thread that made it, which whoever
                // frees it checks first.
                memset(block, t, size);
                {
                    std::lock_guard<std::mutex> lock(handedLock);
                    all.push_back(block);
                }
                if (i % 2 == 0)
                    own.push_back(block);
                else
                {
                    std::lock_guard<std::mutex> lock(handedLock);
                    handed[(t + 1) % kThreads].push_back(block);
                }
            }
            // Announced only after all of this thread's blocks are made and handed on. From here
            // it holds everything still until the main thread has compared the sums.
            arrived++;
            while (!checked.load())
                std::this_thread::yield();
            for (char* block : own)
            {
                if (block[0] != char(t) || !allocator.TryDeallocate(block))
                    failures++;
            }
            std::vector<char*> mine;
            {
                std::lock_guard<std::mutex> lock(handedLock);
                // All threads had finished handing blocks over before `checked` was set, so this
                // list is complete.
                mine.swap(handed[t]);
            }
            for (char* block : mine)
            {
                // The blocks come from the thread before this one. On thread 0 the expected mark
                // is (0 + 8 - 1) % 8 = 7.
                if (block[0] != char((t + kThreads - 1) % kThreads) || !allocator.TryDeallocate(block))
                    failures++;
            }
        });
    }
    while (arrived.load() < kThreads)
        std::this_thread::yield();
    size_t expectedUsed = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i)
            expectedUsed += 16 + (i * 37 + t * 11) % 1000;
    // Every block is small: the overhead is the headers' share and the leaves that hold blocks.
    std::map<size_t, int> leaves;
    for (char* block : all)
        leaves[LeafOf(block)]++;
    const size_t count = size_t(kThreads * kBlocks);
    // The checks up to `checked = true` must not return early: the workers would spin for ever,
    // and destroying a std::thread that is not joined ends the process.
    EXPECT_EQ(count, allocator.GetNumberOfAllocations());
    EXPECT_EQ(expectedUsed, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(expectedUsed + 23 * count, allocator.GetReservedMemorySize());
    EXPECT_EQ(23 * count + leaves.size() * SmallBlockHeap::kLeafBytes, allocator.GetAllocatorOverheadSize());
    // Each thread's peak is exact; together they may differ by what the other threads' slots held.
    const size_t bound = kThreads * size_t(SmallBlockHeap::kByteStep);
    // The bound is added to the left side because subtracting it from an unsigned size could wrap.
    EXPECT_GE(allocator.GetPeakAllocatedMemorySize() + bound, expectedUsed);
    EXPECT_LE(allocator.GetPeakAllocatedMemorySize(), expectedUsed + bound);
    checked = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    EXPECT_EQ(0u, allocator.GetAllocatorOverheadSize());
}

// A producer allocates and consumers free: blocks come back to the producer's pages, and every
// block handed out is a live block of the heap exactly once.
TEST(SmallBlockHeap, BlocksFreedByConsumersAreReusedByTheProducer)
{
    SteppedByteTotal bytes;
    SmallBlockHeap heap(true, &bytes);
    const int kRounds = 1000;
    const int kBatch = 64;
    std::vector<std::thread> consumers;
    std::mutex lock;
    std::vector<char*> queue;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    for (int c = 0; c < 3; ++c)
    {
        // Takes the whole queue in one swap and frees the blocks after releasing the lock, so the
        // consumers and the producer run at the same time.
        consumers.emplace_back([&] {
            for (;;)
            {
                std::vector<char*> taken;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    taken.swap(queue);
                }
                // The producer sets `done` only after its last round, which is one of those that
                // wait for an empty queue. An empty batch with `done` set therefore means that no
                // block is left.
                if (taken.empty() && done.load())
                    return;
                for (char* block : taken)
                {
                    // The producer stores a quarter of the size in the first byte, so the recorded
                    // size can be checked without passing it along.
                    size_t expected = size_t(block[0]) * 4;
                    if (!heap.Contains(block) || heap.GetPtrSize(block) != expected || !heap.TryDeallocate(block))
                        failures++;
                }
                std::this_thread::yield();
            }
        });
    }
    std::vector<uintptr_t> pages;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<char*> batch;
        for (int i = 0; i < kBatch; ++i)
        {
            // Sizes run from 16 to 268 in steps of 4. The largest does not fit in a char, but its
            // quarter, 67, does.
            size_t size = size_t(4 + i) * 4;
            auto* block = static_cast<char*>(heap.Allocate(size));
            if (block == nullptr || !heap.Contains(block))
            {
                failures++;
                continue;
            }
            block[0] = char(4 + i);
            batch.push_back(block);
            // The page is noted for every allocation, so counting the distinct pages at the end
            // shows how far slots were reused.
            pages.push_back(uintptr_t(block) >> SmallBlockHeap::kPageShift);
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.insert(queue.end(), batch.begin(), batch.end());
        }
        // The consumers keep up within ten batches.
        while (round % 10 == 9 && !QueueEmpty(lock, queue))
            std::this_thread::yield();
    }
    done = true;
    for (std::thread& consumer : consumers)
        consumer.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, heap.GetBlockCount());
    // Bytes not yet moved to the shared total are counted as pending, so only the sum of both has
    // to come to 0.
    EXPECT_EQ(0, bytes.GetShared() + heap.GetPendingBytes());
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // 64,000 blocks of 16-268 bytes: about 140 pages without reuse.
    EXPECT_LT(pages.size(), 70u);
}

#if defined(ZOLVA_HEAP_SANITIZED)
// A request for 40 bytes gets a 48-byte slot. The byte at offset 40 is still inside the slot, yet
// it must be poisoned so that a small overrun is caught.
TEST(SmallBlockHeap, FreeSlotsAndBytesPastTheRequestArePoisoned)
{
    ZolvaDefaultAllocator<> allocator("test");
    auto* block = static_cast<char*>(allocator.Allocate(40, 16));
    EXPECT_FALSE(__asan_region_is_poisoned(block, 40));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 40));
    allocator.Deallocate(block);
    // The slot stays mapped after the free, so only the poisoning makes a later access show up.
    EXPECT_TRUE(__asan_address_is_poisoned(block));
}
#endif
