/*
 * Checks a pool that hands out blocks of one size, cut from larger bubbles that are allocated on
 * demand. Freed blocks go back to the pool and are handed out again, latest first.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"

TEST(MemoryPool, SizesAreRaisedAndRounded)
{
    // A block size of 3 is raised to 8.
    MemoryPool tiny(false, "tiny", 3, 4096);
    EXPECT_EQ(8, tiny.GetBlockSize());

    // A bubble size of 5000 becomes 8192, which holds 341 blocks of 24 bytes with 8 bytes left
    // over. No bubble exists until the first allocation.
    MemoryPool pool(false, "pool", 24, 5000);
    EXPECT_EQ(8192, pool.GetBubbleSize());
    EXPECT_EQ(341, pool.GetBlocksPerBubble());
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, BlocksComeInAddressOrderAndAFullBubbleAddsAnother)
{
    MemoryPool pool(false, "pool", 24, 5000);
    char* first = static_cast<char*>(pool.Allocate());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    // Blocks follow each other at exactly 24 bytes, so only the first is checked for an alignment
    // of 16; the second starts at offset 24.
    for (int i = 1; i < pool.GetBlocksPerBubble(); ++i)
        ASSERT_EQ(first + i * 24, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());

    char* second = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(2u, pool.GetBubbleCount());
    EXPECT_EQ(second + 24, pool.Allocate());
}

TEST(MemoryPool, LastFreedBlockIsReusedFirst)
{
    MemoryPool pool(false, "pool", 32, 4096);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Freeing null must not put anything on the free list, or the next allocation would not return
    // b.
    pool.Deallocate(nullptr);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
}

TEST(MemoryPool, OversizedRequestIsRefusedWithBothSizes)
{
    MemoryPool pool(false, "pool", 24, 4096);
    testing::internal::CaptureStdout();
    void* block = pool.Allocate(32);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, block);
    EXPECT_NE(std::string::npos, output.find("requested larger amount than block size! requested: 32, blocksize: 24"));
    // The refusal comes before any bubble is allocated.
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, BubblesAreTakenUnderThePoolsLabel)
{
    MemoryPool pool(false, "pool", 64, 4096, kMemGeometry, 64);
    void* block = pool.Allocate();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(block);
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemGeometry), owner);
}
