#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/CoreServices/Memory/LinearArena.h"

TEST(LinearArena, AllocationsBumpThroughAChunkAlignedAndOverflowIntoTheNext)
{
    LinearArena arena(kMemDefault, 256);
    auto* first = static_cast<uint8_t*>(arena.Allocate(10, 1));
    auto* second = static_cast<uint8_t*>(arena.Allocate(8, 8));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % 8);
    EXPECT_GE(second, first + 10);
    EXPECT_LT(second, first + 24);
    EXPECT_EQ(1u, arena.GetChunkCount());
    // Past the chunk's end: a new chunk.
    EXPECT_NE(nullptr, arena.Allocate(240, 16));
    EXPECT_EQ(2u, arena.GetChunkCount());
    // Larger than a chunk: a chunk of its own size.
    EXPECT_NE(nullptr, arena.Allocate(1000, 16));
    EXPECT_EQ(3u, arena.GetChunkCount());
    EXPECT_EQ(nullptr, arena.Allocate(8, 3)) << "alignments are powers of two";
}

TEST(LinearArena, FreeingAllOrAllButTheFirstChunk)
{
    LinearArena arena(kMemDefault, 64);
    void* first = arena.Allocate(48, 16);
    arena.Allocate(48, 16);
    arena.Allocate(48, 16);
    ASSERT_EQ(3u, arena.GetChunkCount());
    arena.FreeAllButFirst();
    EXPECT_EQ(1u, arena.GetChunkCount());
    // The first chunk is reused from its start.
    EXPECT_EQ(first, arena.Allocate(48, 16));
    arena.FreeAll();
    EXPECT_EQ(0u, arena.GetChunkCount());
    struct Pair
    {
        int a;
        double b;
    };
    Pair* pair = arena.New<Pair>(Pair{3, 0.5});
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ(3, pair->a);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pair) % alignof(Pair));
}
