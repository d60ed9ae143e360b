/*
 * Exercises a byte stream that has one position for reading and writing. Most tests read from a
 * fixed ten-byte array; the last starts from an empty stream and lets writes build its content.
 * Between them they pin down three things that callers lean on: how far a short read advances,
 * when the ok state is lost, and which positions a seek accepts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Platform/GIKit/GIKitStream.h"

namespace
{
// Each byte equals its offset, so a wrong byte in a read also tells where it came from.
const uint8_t kTenBytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

TEST(GIKitMemoryStream, ReadsWholeElementsAndClearsTheStateOnAShortRead)
{
    struct Case
    {
        const char* name;
        int64_t start;
        size_t elementSize, count;
        size_t expectedElements;
        bool expectedOk;
        int64_t expectedPosition;
    };
    // A read counts whole elements. From position 3 seven bytes are left, which hold one element
    // of 4, so the position stops at 7 and not at the end. In the last case the byte count does
    // not fit in size_t, and the read must move nothing instead of using the wrapped product.
    const Case cases[] = {
        {"all", 0, 2, 5, 5, true, 10},
        {"from the middle", 4, 3, 2, 2, true, 10},
        {"short: whole elements only", 3, 4, 3, 1, false, 7},
        {"nothing left", 10, 1, 1, 0, false, 10},
        {"zero count", 2, 4, 0, 0, true, 2},
        {"element size times count overflows", 0, 8, std::numeric_limits<size_t>::max() / 4, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        GIKit::MemoryStream stream(kTenBytes, sizeof(kTenBytes));
        ASSERT_TRUE(stream.SetPosition(c.start)) << c.name;
        uint8_t destination[16] = {};
        EXPECT_EQ(c.expectedElements, stream.Read(destination, c.elementSize, c.count)) << c.name;
        EXPECT_EQ(c.expectedOk, stream.IsOk()) << c.name;
        EXPECT_EQ(c.expectedPosition, stream.GetPosition()) << c.name;
        for (size_t i = 0; i < c.expectedElements * c.elementSize; ++i)
            EXPECT_EQ(kTenBytes[c.start + int64_t(i)], destination[i]) << c.name << " byte " << i;
    }
}

TEST(GIKitMemoryStream, AFailedReadLeavesTheStateCleared)
{
    // One 16-byte element does not fit in ten bytes. The second read then gets both its elements
    // from the start, yet the ok state stays false: a later success does not restore it.
    GIKit::MemoryStream stream(kTenBytes, sizeof(kTenBytes));
    uint8_t destination[16];
    EXPECT_EQ(0u, stream.Read(destination, 16, 1));
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(2u, stream.Read(destination, 4, 2));
    EXPECT_FALSE(stream.IsOk());
}

TEST(GIKitMemoryStream, SeeksInsideTheStreamOnlyAndReportsItsEnd)
{
    GIKit::MemoryStream stream(kTenBytes, sizeof(kTenBytes));
    EXPECT_FALSE(stream.IsEof());
    // Position 10, just past the last byte, is the highest one accepted. A refused seek changes
    // neither the position nor the ok state.
    EXPECT_FALSE(stream.SetPosition(-1));
    EXPECT_FALSE(stream.SetPosition(11));
    EXPECT_EQ(0, stream.GetPosition());
    EXPECT_TRUE(stream.SetPosition(10));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_TRUE(stream.IsOk());
}

TEST(GIKitMemoryStream, WritesOverwriteAndExtendAndReadBack)
{
    GIKit::MemoryStream stream;
    const int32_t values[] = {7, -3, 1 << 30};
    EXPECT_EQ(3u, stream.Write(values, sizeof(int32_t), 3));
    ASSERT_EQ(12u, stream.GetSize());
    // Position 4 is the second element. Twelve bytes written from there replace the last eight and
    // add four, so the size goes from 12 to 16 and not to 24.
    ASSERT_TRUE(stream.SetPosition(4));
    const int32_t replacement[] = {99, 100, 101};
    EXPECT_EQ(3u, stream.Write(replacement, sizeof(int32_t), 3));
    EXPECT_EQ(16u, stream.GetSize());
    ASSERT_TRUE(stream.SetPosition(0));
    int32_t readBack[4] = {};
    EXPECT_EQ(4u, stream.Read(readBack, sizeof(int32_t), 4));
    EXPECT_EQ(7, readBack[0]);
    EXPECT_EQ(99, readBack[1]);
    EXPECT_EQ(101, readBack[3]);
    EXPECT_TRUE(stream.IsOk());
}
