/*
 * Checks the byte layout that BlobWrite produces: where blocks land, how wide offsets are, how
 * gaps are padded and how pointers become offsets. An offset counts from its own position in the
 * output, not from the start of the buffer, and zero stands for a null pointer. The first tests
 * reserve blocks and transfer single offsets by hand; the last one sends a small tree of nodes
 * through the structure and pointer calls and follows the offsets back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Serialization/BlobWrite.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& output, size_t from, size_t count)
{
    return std::vector<uint8_t>(output.data() + from, output.data() + from + count);
}

// Copies eight bytes with memcpy because the position need not be aligned. For a four-byte offset
// the upper half holds whatever follows it, so the caller has to mask it.
uint64_t ReadOffset(const dynamic_array<uint8_t>& output, size_t position)
{
    uint64_t value = 0;
    memcpy(&value, output.data() + position, 8);
    return value;
}

TEST(BlobWrite, ANullPointerStoresZeroAndReservesNothing)
{
    dynamic_array<uint8_t> output;
    BlobWrite writer(output, 0, 19);
    writer.ReserveAligned(16, nullptr, 16);
    BlobWrite::Reservation reservation{};
    writer.TransferOffsetPtr(false, reservation, 16);
    EXPECT_EQ(reservation.offsetPosition, 0xfffffu);
    EXPECT_EQ(reservation.targetPosition, 0xfffffu);
    EXPECT_EQ(reservation.sizeBefore, 0xfffffu);
    EXPECT_FALSE(writer.NeedsBeginBlock());
    EXPECT_EQ(ReadOffset(output, 0), 0u);
    // The size stays at the 16 reserved bytes: a null pointer appends no block for a pointee.
    EXPECT_EQ(output.size(), 16u);
}

TEST(BlobWrite, OffsetWidthAndSpaceFollowTheTarget)
{
    struct Row
    {
        int32_t target;
        size_t width;
        size_t consumed;
    };
    const Row rows[] = {{7, 4, 4}, {19, 8, 8}, {BlobWrite::kRunningPlayerTarget, 8, 16}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target);
        dynamic_array<uint8_t> output;
        // The 32 bytes already present move the first block away from position 0, so offsets
        // counted from the buffer's start would show up as wrong values.
        output.resize(32, 0xAB);
        BlobWrite writer(output, 0, row.target);
        writer.ReserveAligned(32, nullptr, 16);
        BlobWrite::Reservation first{}, second{};
        writer.TransferOffsetPtr(true, first, 16);
        writer.ReserveAligned(8, nullptr, 16);
        // Leaves the pointee's block, so the second offset is written into the outer block again.
        writer.PopBlock();
        writer.TransferOffsetPtr(true, second, 16);
        // The second offset follows the first by exactly what the first consumed.
        EXPECT_EQ(first.offsetPosition, 32u);
        EXPECT_EQ(second.offsetPosition, 32u + row.consumed);
        EXPECT_EQ(first.targetPosition, 64u);
        EXPECT_EQ(first.sizeBefore, 64u);
        const uint64_t widthMask = row.width == 4 ? 0xFFFFFFFFull : ~0ull;
        EXPECT_EQ(ReadOffset(output, 32) & widthMask, 32u);
        // The pointee of the second lands after the 8-byte block, rounded up to 80.
        EXPECT_EQ(ReadOffset(output, 32 + row.consumed) & widthMask, 80u - 32u - row.consumed);
        if (row.consumed == 16)
            EXPECT_EQ(Bytes(output, 40, 8), std::vector<uint8_t>(8, 0));
    }
}

TEST(BlobWrite, AReservationPastAnUnalignedEndIsZeroPadded)
{
    dynamic_array<uint8_t> output;
    output.resize(20, 0xAB);
    BlobWrite writer(output, 0, 7);
    writer.ReserveAligned(10, nullptr, 16);
    // 20 is rounded up to 32 and the block adds 10, giving 42. The 12 bytes of padding and the 10
    // of the block are both zeroed, hence 22 zeros from position 20.
    ASSERT_EQ(output.size(), 42u);
    EXPECT_EQ(Bytes(output, 20, 22), std::vector<uint8_t>(22, 0));
    EXPECT_EQ(output[19], 0xAB);
}

TEST(BlobWrite, ASwappedSixtyFourBitOffsetIsReversedAsOneValue)
{
    dynamic_array<uint8_t> output;
    BlobWrite writer(output, TransferFlags::SwapEndian, 19);
    writer.ReserveAligned(24, nullptr, 8);
    writer.WriteOffset(8, 0x10);
    // Reversing each four-byte half by itself would put 0x10 in the fourth byte instead of the
    // last.
    EXPECT_EQ(Bytes(output, 8, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x10}));
}

// A root with a value and two children, the first of which has a child of its own.
struct Node
{
    uint32_t value;
    const Node* left;
    const Node* right;
};

// Hands itself on as the transfer for both pointees, so the recursion ends at null pointers. The
// block is 24 bytes for eight-byte offsets: the value at 0, four bytes of padding, then the
// offsets at 8 and 16.
void TransferNode(BlobWrite& writer, const Node& node)
{
    // value (4), then two offset pointers of the target's width.
    writer.TransferStructure(24, &node, 8, [&](BlobWrite& fields) {
        fields.TransferValue(node.value);
        fields.TransferPointer(node.left, 8, TransferNode);
        fields.TransferPointer(node.right, 8, TransferNode);
    });
}

uint32_t ValueAt(const dynamic_array<uint8_t>& output, size_t position)
{
    uint32_t value = 0;
    memcpy(&value, output.data() + position, 4);
    return value;
}

TEST(BlobWrite, AGraphLaysOutWithPositiveOffsetsOntoItsBlocks)
{
    const Node grandchild{4, nullptr, nullptr};
    const Node left{2, &grandchild, nullptr};
    const Node right{3, nullptr, nullptr};
    const Node root{1, &left, &right};
    dynamic_array<uint8_t> output;
    BlobWrite writer(output, 0, 19);
    TransferNode(writer, root);

    // Blocks in the order their pointers were met: root, left, grandchild, right.
    ASSERT_EQ(output.size(), 4u * 24u);
    // A null pointer's zero would lead back to the offset itself, so null children are checked
    // through ReadOffset instead.
    auto follow = [&](size_t position) { return position + ReadOffset(output, position); };
    EXPECT_EQ(ValueAt(output, 0), 1u);
    const size_t leftBlock = follow(8);
    const size_t rightBlock = follow(16);
    EXPECT_EQ(leftBlock, 24u);
    EXPECT_EQ(ValueAt(output, leftBlock), 2u);
    EXPECT_EQ(ValueAt(output, follow(leftBlock + 8)), 4u);
    EXPECT_EQ(ReadOffset(output, leftBlock + 16), 0u);
    // The left subtree is laid out completely before the right child, so the grandchild takes 48
    // and the right block starts at 72; the offset stored at 16 is therefore 56.
    EXPECT_EQ(rightBlock, 72u);
    EXPECT_EQ(ValueAt(output, rightBlock), 3u);
    EXPECT_EQ(ReadOffset(output, rightBlock + 8), 0u);
}
} // namespace
