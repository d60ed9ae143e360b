/*
 * Checks the two block allocators and the relative pointer used to build relocatable blobs. The
 * chained allocator is probed through its chunk list, cursor and capacities: when a chunk is
 * added, how large it is, and what a refused request leaves behind. The in-place allocator is
 * probed over a fixed buffer up to its last byte. The final test joins the parts: it builds
 * records in one reserved chunk, copies the bytes away and reads them through the copied pointers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/Animation/Torvane/OffsetPtr.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

using torvane::OffsetPtr;
using torvane::memory::ChainedAllocator;
using torvane::memory::InPlaceAllocator;

namespace
{
// Far beyond any address space: the memory manager refuses it after its report.
const size_t kRefusedSize = size_t(1) << 62;

size_t ChunkCount(const ChainedAllocator& allocator)
{
    // An allocator that has not served anything has a null head, so the walk ends at once and
    // gives 0.
    size_t count = 0;
    for (const ChainedAllocator::Chunk* chunk = allocator.GetHead(); chunk != nullptr; chunk = chunk->next)
        ++count;
    return count;
}
} // namespace

TEST(ChainedAllocatorTests, FirstChunkThenAnOversizedRequestChainsItsOwnChunk)
{
    ChainedAllocator allocator(4096);
    EXPECT_EQ(allocator.GetHead(), nullptr);
    void* first = allocator.Allocate(1, 16);
    ASSERT_NE(allocator.GetHead(), nullptr);
    EXPECT_EQ(first, allocator.GetHead()->dataStart);
    EXPECT_EQ(allocator.GetHead()->capacity, 4096u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator.GetHead()->dataStart) % 16, 0u);

    void* large = allocator.Allocate(5000, 16);
    ASSERT_EQ(ChunkCount(allocator), 2u);
    // The chunk has room for the worst alignment padding: 5000 + 16 - 1 = 5015, although the block
    // itself starts at dataStart.
    EXPECT_EQ(allocator.GetCurrent()->capacity, 5015u);
    EXPECT_EQ(large, allocator.GetCurrent()->dataStart);

    // Small requests go on filling the current chunk, each aligned as asked.
    void* next = allocator.Allocate(3, 8);
    EXPECT_EQ(static_cast<uint8_t*>(next), static_cast<uint8_t*>(large) + 5000);
    // The cursor stands at offset 5003, so the block moves up to 5008 and ends at 5012, still
    // inside the 5015 bytes.
    void* aligned = allocator.Allocate(4, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 16, 0u);
    EXPECT_EQ(ChunkCount(allocator), 2u);
}

TEST(ChainedAllocatorTests, AReservedChunkIsFilledExactly)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(0);
    EXPECT_EQ(allocator.GetHead(), nullptr);

    allocator.Reserve(256);
    ASSERT_NE(allocator.GetHead(), nullptr);
    // A reservation is taken at its own size, not rounded up to the 4096 default.
    EXPECT_EQ(allocator.GetHead()->capacity, 256u);
    void* block = allocator.Allocate(256, 16);
    EXPECT_EQ(block, allocator.GetHead()->dataStart);
    EXPECT_EQ(ChunkCount(allocator), 1u);
    EXPECT_EQ(allocator.GetUsedSize(), 256u);
    // Full: the next byte chains a default chunk.
    allocator.Allocate(1, 4);
    EXPECT_EQ(ChunkCount(allocator), 2u);
    EXPECT_EQ(allocator.GetCurrent()->capacity, 4096u);
    // The used size adds up over the chunks: 256 in the first and 1 in the second.
    EXPECT_EQ(allocator.GetUsedSize(), 257u);
}

TEST(ChainedAllocatorTests, ARefusedBlockLeavesTheChainAsItWas)
{
    ChainedAllocator allocator(64);
    void* first = allocator.Allocate(16, 16);
    const ChainedAllocator::Chunk* head = allocator.GetHead();
    const uint8_t* cursor = allocator.GetCursor();
    {
        LogCapture capture;
        EXPECT_EQ(allocator.Allocate(kRefusedSize, 16), nullptr);
        allocator.Reserve(kRefusedSize);
        // Adding the alignment slack to SIZE_MAX would wrap round to 14, which a 64-byte chunk
        // could hold, so the size has to be refused before such a sum is relied on.
        EXPECT_EQ(allocator.Allocate(SIZE_MAX, 16), nullptr);
    }
    EXPECT_EQ(allocator.GetHead(), head);
    EXPECT_EQ(allocator.GetCurrent(), head);
    EXPECT_EQ(allocator.GetCursor(), cursor);
    EXPECT_EQ(ChunkCount(allocator), 1u);
    EXPECT_EQ(static_cast<uint8_t*>(allocator.Allocate(16, 16)), static_cast<uint8_t*>(first) + 16);
}

TEST(ChainedAllocatorTests, ResetFreesTheChainAndKeepsTheChunkSize)
{
    ChainedAllocator allocator(128);
    allocator.Allocate(100, 4);
    // 100 + 100 exceeds 128, so the second block needs a second chunk.
    allocator.Allocate(100, 4);
    EXPECT_EQ(ChunkCount(allocator), 2u);
    allocator.Reset();
    EXPECT_EQ(allocator.GetHead(), nullptr);
    EXPECT_EQ(allocator.GetCurrent(), nullptr);
    EXPECT_EQ(allocator.GetCursor(), nullptr);
    EXPECT_EQ(allocator.GetDefaultChunkSize(), 128u);
    allocator.Allocate(1, 4);
    EXPECT_EQ(allocator.GetHead()->capacity, 128u);
}

TEST(InPlaceAllocatorTests, ServesAlignedBlocksAndRefusesPastItsEnd)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(3, 1), buffer);
    // The cursor is at 3, so 16-byte alignment skips to offset 16; the next block then takes 32 to
    // 64 and fills the buffer.
    EXPECT_EQ(allocator.Allocate(16, 16), buffer + 16);
    EXPECT_EQ(allocator.Allocate(32, 16), buffer + 32);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    // An empty block still fits in a full buffer and gets the end address, which differs from the
    // null of a refusal.
    EXPECT_EQ(allocator.Allocate(0, 1), buffer + 64);
    InPlaceAllocator small(buffer, 8);
    EXPECT_EQ(small.Allocate(9, 1), nullptr);
    EXPECT_EQ(small.Allocate(SIZE_MAX, 1), nullptr);
    // Getting the whole buffer shows that the two refusals did not move the cursor.
    EXPECT_EQ(small.Allocate(8, 1), buffer);
}

namespace
{
struct Leaf
{
    int32_t value;
};
struct Root
{
    OffsetPtr<Leaf> leaf;
    uint32_t count;
    OffsetPtr<int32_t> values;
};
} // namespace

TEST(OffsetPtrTests, ABlobImageCopiedElsewhereResolvesToTheSameRecords)
{
    ChainedAllocator allocator(4096);
    // The records must share one chunk, because the image is taken as the single run from the
    // head's dataStart to the cursor.
    allocator.Reserve(256);
    Root* root = new (allocator.Allocate(sizeof(Root), 16)) Root();
    Leaf* leaf = new (allocator.Allocate(sizeof(Leaf), 4)) Leaf{42};
    int32_t* values = static_cast<int32_t*>(allocator.Allocate(3 * sizeof(int32_t), 4));
    values[0] = 7;
    values[1] = 8;
    values[2] = 9;
    root->leaf.Set(leaf);
    root->count = 3;
    root->values.Set(values);
    EXPECT_TRUE(OffsetPtr<Leaf>().IsNull());
    EXPECT_EQ(root->leaf.Get(), leaf);

    const uint8_t* start = allocator.GetHead()->dataStart;
    const size_t used = size_t(allocator.GetCursor() - start);
    alignas(16) uint8_t image[256];
    memcpy(image, start, used);
    // The originals are freed before the copy is read, so the pointers have to resolve inside the
    // image. The copy and the used size must therefore be taken first.
    allocator.Reset();
    memset(image + used, 0xCD, sizeof(image) - used);

    const Root* copy = reinterpret_cast<const Root*>(image);
    ASSERT_NE(copy->leaf.Get(), nullptr);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(copy->leaf.Get()), image);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(copy->leaf.Get()), image + used);
    EXPECT_EQ(copy->leaf->value, 42);
    ASSERT_EQ(copy->count, 3u);
    EXPECT_EQ(copy->values[0], 7);
    EXPECT_EQ(copy->values[2], 9);
}
