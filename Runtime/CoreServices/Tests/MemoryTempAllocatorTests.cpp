/*
 * Exercises the temporary memory allocators: a per-thread stack, a block-based linear allocator
 * shared between threads, and the manager that routes requests to them. The early tests build a
 * stack or linear allocator directly with small blocks, so sizes and addresses can be worked out
 * by hand. The later ones go through the manager's labels and cover overflow and thread ownership.
 * A request that does not fit the stack goes on to the job allocator, and one too large for a job
 * block goes on to the overflow allocator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/AllocationHeader.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Tests/MemoryTestManager.h"

namespace
{
class TempAllocatorTest : public testing::Test
{
protected:
    // googletest builds a new fixture object per test, so counters and stacks start afresh.
    // Allocators declared in a test body are handed this manager's raw pointer; as locals of the
    // body they are destroyed before it.
    std::unique_ptr<MemoryManager> m_Manager = MakeReadyTestManager();
};

// The header lies directly in front of the pointer handed out. Pass only blocks from a linear
// allocator, including those it sent to overflow. The result is a copy, so it has to be read again
// to see what a later free changed.
ThreadsafeLinearAllocator::Header ReadHeader(const void* ptr)
{
    ThreadsafeLinearAllocator::Header header;
    memcpy(&header, static_cast<const char*>(ptr) - sizeof(header), sizeof(header));
    return header;
}
}

TEST_F(TempAllocatorTest, StackFreesOutOfOrderReturnSpaceWhenTheTopGoes)
{
    StackAllocator stack(4096, "test", m_Manager.get());
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    // 100 bytes round up to 112 at alignment 16 and a 16-byte header precedes the block, so
    // neighbours lie 128 bytes apart.
    EXPECT_EQ(b + 112 + 16, c);
    EXPECT_EQ(3u, stack.GetNumberOfAllocations());
    // Overhead counts just the three headers (3 * 16). The 12 bytes of padding per block are left
    // out, as they are from the allocated size, which sums requested bytes.
    EXPECT_EQ(48u, stack.GetAllocatorOverheadSize());

    EXPECT_TRUE(stack.TryDeallocate(b));
    EXPECT_EQ(200u, stack.GetAllocatedMemorySize());
    // c is still the top: b's space stays taken.
    char* d = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_GT(d, c);
    EXPECT_TRUE(stack.TryDeallocate(d));

    EXPECT_TRUE(stack.TryDeallocate(c));
    // The top moved past the freed b to a.
    EXPECT_EQ(b, stack.Allocate(100, 16));
    EXPECT_TRUE(stack.TryDeallocate(b));
    EXPECT_TRUE(stack.TryDeallocate(a));
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    // The peak stays at 300 because b was given back before d was allocated: at most three blocks
    // of 100 bytes were live at once.
    EXPECT_EQ(300u, stack.GetPeakAllocatedMemorySize());
}

TEST_F(TempAllocatorTest, TopGrowsInPlaceUntilTheBlockEndAndLowerAllocationsMove)
{
    StackAllocator stack(4096, "test", m_Manager.get());
    char* low = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    memset(top, 0x11, 64);
    // Bytes from the top to the block end.
    size_t room = stack.GetBlockSize() - size_t(top - (low - 16));
    // The first header sits at the block start, hence low - 16 above. With low at offset 16 and
    // top at 96, a 4096-byte block leaves 4000 bytes: 3999 still grows in place, 4000 does not.
    EXPECT_EQ(top, stack.Reallocate(top, 1024, 16));
    EXPECT_EQ(top, stack.Reallocate(top, room - 1, 16));
    EXPECT_EQ(0x11, top[63]);
    // Touching the block end no longer fits in place: it moves to the overflow allocator.
    char* moved = static_cast<char*>(stack.Reallocate(top, room, 16));
    ASSERT_NE(nullptr, moved);
    EXPECT_FALSE(stack.IsInBlock(moved));
    EXPECT_EQ(0x11, moved[63]);
    // Reallocate has already released the old place of top, so only the moved block is freed here.
    // The final IsEmpty relies on that, for top as well as for low.
    EXPECT_TRUE(stack.TryDeallocate(moved));

    char* above = static_cast<char*>(stack.Allocate(64, 16));
    memset(low, 0x22, 64);
    char* lowMoved = static_cast<char*>(stack.Reallocate(low, 128, 16));
    // With above sitting behind it, low cannot grow where it is. It gets a new place at the top of
    // the stack and its contents are copied there.
    EXPECT_GT(lowMoved, above);
    EXPECT_EQ(0x22, lowMoved[63]);
    // Shrinking a lower allocation stays in place.
    EXPECT_EQ(above, stack.Reallocate(above, 32, 16));
    EXPECT_TRUE(stack.TryDeallocate(lowMoved));
    EXPECT_TRUE(stack.TryDeallocate(above));
    EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(TempAllocatorTest, OverflowIsCountedAndTheBlockGrowsAtFrameMaintenance)
{
    StackAllocator stack(64 * 1024, "test", m_Manager.get());
    void* big = stack.Allocate(100 * 1024, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(stack.IsInBlock(big));
    EXPECT_EQ(m_Manager->GetAllocator(kMemTempJobAlloc), m_Manager->GetAllocatorContainingPtr(big));
    // Counts the requested bytes held outside the block, without header or padding.
    EXPECT_EQ(100 * 1024, stack.GetOverflowBytes());
    EXPECT_TRUE(stack.Contains(big));

    // Not while something is held in overflow.
    stack.FrameMaintenance(false);
    EXPECT_EQ(64u * 1024, stack.GetBlockSize());

    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_EQ(0, stack.GetOverflowBytes());
    stack.FrameMaintenance(false);
    // The block grows although nothing is in overflow any more, so the need has to be remembered
    // beyond the free. Growing then sets the remembered peak back to 0.
    EXPECT_EQ(256u * 1024, stack.GetBlockSize());
    EXPECT_EQ(256u * 1024, stack.GetReservedMemorySize());
    EXPECT_EQ(0, stack.GetOverflowPeak());
    void* fits = stack.Allocate(100 * 1024, 16);
    EXPECT_TRUE(stack.IsInBlock(fits));
    EXPECT_TRUE(stack.TryDeallocate(fits));
}

TEST_F(TempAllocatorTest, StackRefusesBlocksThatAreNotItsOwn)
{
    StackAllocator stack(4096, "test", m_Manager.get());
    StackAllocator other(4096, "other", m_Manager.get());
    void* otherBlock = other.Allocate(32, 16);
    void* defaultBlock = m_Manager->Allocate(64, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    void* foreign = malloc(64);
    for (void* ptr : {otherBlock, defaultBlock, foreign})
    {
        EXPECT_FALSE(stack.Contains(ptr));
        EXPECT_FALSE(stack.TryDeallocate(ptr));
    }
    // A refused block must not be subtracted from the overflow count, which would drop below zero.
    EXPECT_EQ(0, stack.GetOverflowBytes());
    // The refused blocks are untouched and still free normally.
    EXPECT_TRUE(other.TryDeallocate(otherBlock));
    EXPECT_TRUE(m_Manager->GetAllocator(kMemDefault)->TryDeallocate(defaultBlock));
    free(foreign);
}

TEST_F(TempAllocatorTest, LinearAllocatorHeadersCarryTheMagicValues)
{
    ThreadsafeLinearAllocator linear(4096, 4, "test", m_Manager.get());
    void* ptr = linear.Allocate(100, 32);
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % 32);
    ThreadsafeLinearAllocator::Header header = ReadHeader(ptr);
    EXPECT_EQ(0xCACEF00Du, header.magic);
    EXPECT_EQ(100u, header.size);
    // Bit 0 of info marks an overflow block and the eight bits above it hold the block index. The
    // first allocation of a fresh allocator lands in block 0, so both read zero.
    EXPECT_EQ(0u, header.info & 1);
    EXPECT_EQ(0u, (header.info >> 1) & 0xFF);
    EXPECT_TRUE(linear.Contains(ptr));
    EXPECT_EQ(100u, linear.GetPtrSize(ptr));
    linear.Deallocate(ptr);
    // The block memory stays with the allocator, so the freed header can be read.
    EXPECT_EQ(0xCDCDCDCDu, ReadHeader(ptr).magic);
}

TEST_F(TempAllocatorTest, LinearRequestsTooLargeForABlockGoToLabel97)
{
    ThreadsafeLinearAllocator linear(256 * 1024, 64, "test", m_Manager.get());
    BaseAllocator* overflowAllocator = m_Manager->GetAllocator(kMemTempOverflow);
    size_t before = overflowAllocator->GetAllocatedMemorySize();
    void* ptr = linear.Allocate(300 * 1024, 16);
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ(1u, ReadHeader(ptr).info & 1);
    EXPECT_EQ(1, linear.GetOverflowAllocationCount());
    EXPECT_TRUE(linear.Contains(ptr));
    // Strictly greater, because the header comes on top of the 300K payload.
    EXPECT_GT(overflowAllocator->GetAllocatedMemorySize(), before + 300 * 1024);
    // Another allocator's block is not taken for an overflow block.
    void* defaultBlock = overflowAllocator->Allocate(64, 16);
    // This block and the overflow block come from the same allocator, so belonging to that
    // allocator is not enough to be accepted as one of linear's own.
    EXPECT_FALSE(linear.Contains(defaultBlock));
    EXPECT_FALSE(linear.TryDeallocate(defaultBlock));
    // Has to go back before the total is compared with the starting value below.
    overflowAllocator->Deallocate(defaultBlock);

    linear.Deallocate(ptr);
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    EXPECT_EQ(before, overflowAllocator->GetAllocatedMemorySize());
}

TEST_F(TempAllocatorTest, FullLinearAllocatorOverflowsAndAFreedBlockBecomesCurrentAtOnce)
{
    ThreadsafeLinearAllocator linear(4096, 4, "test", m_Manager.get());
    void* blocks[4][2];
    for (int b = 0; b < 4; ++b)
    {
        for (void*& ptr : blocks[b])
        {
            // Two requests take 4000 of the 4096 bytes, so a third does not fit and the allocator
            // moves on to the next block, in index order.
            ptr = linear.Allocate(2000, 16);
            EXPECT_EQ(uint32_t(b), (ReadHeader(ptr).info >> 1) & 0xFF);
        }
    }
    EXPECT_EQ(4, linear.GetBlockCount());
    EXPECT_EQ(4u * 4096, linear.GetReservedMemorySize());
    void* spill = linear.Allocate(2000, 16);
    EXPECT_EQ(1u, ReadHeader(spill).info & 1);
    // -1 means that no block is current.
    EXPECT_EQ(-1, linear.GetCurrentBlockIndex());

    linear.Deallocate(blocks[1][0]);
    // The second allocation in block 1 is still live, so the block cannot be reused yet.
    EXPECT_EQ(-1, linear.GetCurrentBlockIndex());
    linear.Deallocate(blocks[1][1]);
    EXPECT_EQ(1, linear.GetCurrentBlockIndex());
    void* reused = linear.Allocate(2000, 16);
    EXPECT_EQ(1u, (ReadHeader(reused).info >> 1) & 0xFF);
    EXPECT_EQ(0u, ReadHeader(reused).info & 1);

    // The first pair from block 1 is left out because it was freed above; reused now lives in that
    // block.
    for (void* ptr : {blocks[0][0], blocks[0][1], blocks[2][0], blocks[2][1], blocks[3][0], blocks[3][1], spill, reused})
        EXPECT_TRUE(linear.TryDeallocate(ptr));
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

TEST_F(TempAllocatorTest, LinearAllocatorServesManyThreads)
{
    // Each of the four threads holds at most one allocation at a time, so at least four of the
    // eight blocks have none live. That is why no overflow is expected at the end.
    ThreadsafeLinearAllocator linear(16 * 1024, 8, "test", m_Manager.get());
    std::vector<std::thread> threads;
    std::atomic<int> corrupted{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // Sizes run from 16 to 615 and differ between threads: i = 17 and t = 2 give 631 %
                // 600 = 31, so 47 bytes.
                size_t size = 16 + size_t((i * 37 + t) % 600);
                unsigned char* ptr = static_cast<unsigned char*>(linear.Allocate(size, 16));
                // Each thread writes its own byte value, so memory handed to two threads at once
                // shows up as a foreign byte.
                memset(ptr, t + 1, size);
                for (size_t k = 0; k < size; ++k)
                    corrupted += ptr[k] != t + 1;
                linear.Deallocate(ptr);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

TEST_F(TempAllocatorTest, OverflowChainRunsFromLabel94To96To97)
{
    StackAllocator* mainStack = m_Manager->GetThreadTempAllocator()->GetThreadAllocator();
    ASSERT_NE(nullptr, mainStack);
    EXPECT_EQ(1024u * 1024, mainStack->GetBlockSize());
    BaseAllocator* job = m_Manager->GetAllocator(kMemTempJobAlloc);
    BaseAllocator* overflow = m_Manager->GetAllocator(kMemTempOverflow);
    EXPECT_STREQ("ALLOC_DEFAULT", overflow->GetName());

    // The order matters: 900K leaves less than 124K of the 1024K stack, which pushes the 200K
    // request on to the job allocator. Asked for first, it would have fitted.
    void* inStack = m_Manager->Allocate(900 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    void* inJobBlock = m_Manager->Allocate(200 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    void* inJob = m_Manager->Allocate(1300 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_TRUE(mainStack->IsInBlock(inStack));
    EXPECT_EQ(m_Manager->GetThreadTempAllocator(), m_Manager->GetAllocatorContainingPtr(inStack));
    // The job allocator answers for this block even though its memory comes from the overflow
    // allocator.
    EXPECT_EQ(job, m_Manager->GetAllocatorContainingPtr(inJob));
    EXPECT_EQ(job, m_Manager->GetAllocatorContainingPtr(inJobBlock));
    EXPECT_EQ(1u, ReadHeader(inJob).info & 1) << "a request above the job block size goes on to label 97";
    EXPECT_EQ(0u, ReadHeader(inJobBlock).info & 1);
    EXPECT_GE(overflow->GetAllocatedMemorySize(), 1300u * 1024);

    // 200K + 1300K: the stack counts what it passed on, whichever allocator finally served it.
    EXPECT_EQ(ptrdiff_t(1500 * 1024), mainStack->GetOverflowBytes());
    for (void* ptr : {inJob, inJobBlock, inStack})
        m_Manager->Deallocate(ptr, kMemTempAlloc);
    EXPECT_TRUE(mainStack->IsEmpty());
    EXPECT_EQ(0, mainStack->GetOverflowBytes());
    EXPECT_EQ(0u, job->GetAllocatedMemorySize());
}

TEST_F(TempAllocatorTest, CrossThreadFreeOfATemporaryBlockIsReportedAndLeftAlone)
{
    char* block = static_cast<char*>(m_Manager->Allocate(256, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
    StackAllocator* mainStack = m_Manager->GetThreadTempAllocator()->GetThreadAllocator();
    ASSERT_TRUE(mainStack->IsInBlock(block));
    strcpy(block, "still here");

    // The freeing thread is tried with a temporary stack of its own and without one; both must
    // refuse the block.
    for (bool withOwnStack : {true, false})
    {
        // The capture is read after the join, so both messages are complete. googletest allows one
        // stdout capture at a time, so each round ends its own.
        testing::internal::CaptureStdout();
        std::thread([&] {
            if (withOwnStack)
                m_Manager->ThreadInitialize();
            m_Manager->Deallocate(block, kMemTempAlloc);
            // A refused reallocation returns null and keeps the old block, as the checks after the
            // loop confirm.
            EXPECT_EQ(nullptr, m_Manager->Reallocate(block, 512, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
            if (withOwnStack)
                m_Manager->ThreadCleanup();
        }).join();
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find("was freed on a thread that does not own it")) << output;
        EXPECT_NE(std::string::npos, output.find("was reallocated on a thread that does not own it")) << output;
    }
    EXPECT_STREQ("still here", block);
    EXPECT_EQ(256u, mainStack->GetAllocatedMemorySize());
    m_Manager->Deallocate(block, kMemTempAlloc);
    EXPECT_TRUE(mainStack->IsEmpty());
}

TEST_F(TempAllocatorTest, ThreadWithoutTemporaryAllocatorIsServedUnderDefault)
{
    std::thread([&] {
        // This thread never calls ThreadInitialize, so it has no temporary stack.
        EXPECT_FALSE(m_Manager->GetThreadTempAllocator()->IsAvailable());
        void* ptr = m_Manager->Allocate(128, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        BaseAllocator* defaultAllocator = m_Manager->GetAllocator(kMemDefault);
        EXPECT_TRUE(defaultAllocator->Contains(ptr));
        // The label still says temporary, so the free has to find the default allocator as the
        // real holder.
        m_Manager->Deallocate(ptr, kMemTempAlloc);
        EXPECT_FALSE(defaultAllocator->Contains(ptr));
    }).join();
}

TEST_F(TempAllocatorTest, WorkerThreadsGetA64KStackAndMayResizeItWhileEmpty)
{
    std::thread([&] {
        m_Manager->ThreadInitialize();
        StackAllocator* stack = m_Manager->GetThreadTempAllocator()->GetThreadAllocator();
        ASSERT_NE(nullptr, stack);
        EXPECT_EQ(64u * 1024, stack->GetBlockSize());
        EXPECT_TRUE(m_Manager->ResizeThreadTempAllocator(256 * 1024));
        // The pointer fetched before the resize is still used: the stack object stays and its
        // block changes.
        EXPECT_EQ(256u * 1024, stack->GetBlockSize());
        // A single live block of 16 bytes is enough to make the next resize fail; replacing the
        // block would leave ptr dangling.
        void* ptr = m_Manager->Allocate(16, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_Manager->ResizeThreadTempAllocator(512 * 1024));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("while it holds allocations"));
        m_Manager->Deallocate(ptr, kMemTempAlloc);
        m_Manager->ThreadCleanup();
        EXPECT_FALSE(m_Manager->GetThreadTempAllocator()->IsAvailable());
    }).join();
    // Cleaning up one worker thread must not shut down the manager for the others.
    EXPECT_TRUE(m_Manager->IsReady());
}
