/*
 * Checks that view IDs survive a trip through a bit stream with an exact bit layout, and that a
 * batch allocator traces an ID back to a player. The encoding table writes each ID, compares the
 * bits with a literal string and reads them back; separate tests feed the reader truncated or
 * hand-built input. The allocator test prepares server, client and zero-size instances with Reset
 * before asking them for owners.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"
#include "Runtime/Networking/Legacy/ViewIDBatchAllocator.h"

namespace
{
NetworkViewID Scene(uint32_t id, uint32_t prefix) { return NetworkViewID{prefix, id, NetworkViewID::kScene}; }
NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, NetworkViewID::kAllocated}; }

std::string BitsOf(const NetKit::BitStream& stream)
{
    std::string bits;
    // Bits come out highest first within a byte: i = 10 takes byte 1 shifted right by 5.
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += (stream.GetData()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

struct EncodingCase
{
    NetworkViewID viewID;
    const char* bits; // null: not encodable
};

TEST(NetworkViewID, EdgeIDsTakeTheirBitsAndReadBack)
{
    // A scene ID fits 16 bits only with an ID up to 1023 and a prefix up to 15; exceeding either
    // one forces the 32-bit form, as ID 5 with prefix 16 shows. An allocated ID carries no prefix,
    // so its long form has 29 bits for the number and 0x1FFFFFFF is the last that fits.
    const EncodingCase cases[] = {
        {Scene(1023, 15), "00"
                          "1111"
                          "1111111111"},
        {Scene(1024, 0), "100"
                         "000000000000000"
                         "00010000000000"},
        {Scene(5, 16), "100"
                       "000000000010000"
                       "00000000000101"},
        {Scene(16383, 32767), "100"
                              "111111111111111"
                              "11111111111111"},
        {Scene(16384, 0), nullptr},
        {Scene(1, 32768), nullptr},
        {Allocated(16383), "01"
                           "11111111111111"},
        {Allocated(16384), "101"
                           "00000000000000"
                           "1"
                           "00000000000000"},
        {Allocated(0x1FFFFFFF), "101"
                                "11111111111111111111111111111"},
        {Allocated(0x20000000), nullptr},
    };
    for (const EncodingCase& row : cases)
    {
        SCOPED_TRACE(row.viewID.ToString());
        NetKit::BitStream stream;
        ASSERT_EQ(WriteViewID(row.viewID, stream), row.bits != nullptr);
        if (row.bits == nullptr)
        {
            EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
            continue;
        }
        EXPECT_EQ(BitsOf(stream), row.bits);
        NetworkViewID read;
        ASSERT_TRUE(ReadViewID(read, stream));
        EXPECT_EQ(read, row.viewID);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewID, AReadWithFifteenBitsLeftFailsWithTheIDAllZero)
{
    NetKit::BitStream stream;
    for (int i = 0; i < 15; ++i)
        stream.Write(true);
    // Starts as a real ID so that the check below can tell a reset from an untouched output.
    NetworkViewID read = Allocated(7);
    EXPECT_FALSE(ReadViewID(read, stream));
    EXPECT_TRUE(read.IsUnassigned());
}

TEST(NetworkViewID, ShortLongFormsFailAndTheWideFormGivesOnlyItsType)
{
    // "10" announces 32 bits, of which only 16 are there.
    NetKit::BitStream shortForm;
    shortForm.WriteU16(0x8000);
    NetworkViewID read;
    EXPECT_FALSE(ReadViewID(read, shortForm));
    EXPECT_TRUE(read.IsUnassigned());

    NetKit::BitStream wide;
    // The leading bits 111 choose the wide form and the allocated type; the low 0x12345 must not
    // turn up in the ID.
    wide.WriteU64(0xE000000000000000ull | 0x12345);
    ASSERT_TRUE(ReadViewID(read, wide));
    EXPECT_EQ(read, Allocated(0));
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ(Scene(3, 2).ToString(), "SceneID: 3 Level Prefix: 2");
    EXPECT_EQ(Allocated(120).ToString(), "AllocatedID: 120");
}

TEST(ViewIDBatchAllocator, FindOwnerOnServerAndClient)
{
    ViewIDBatchAllocator server;
    server.Reset(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(1), 0u);
    EXPECT_EQ(server.AllocateBatch(1), 1u);
    EXPECT_EQ(server.AllocateBatch(2), 2u);
    // Owners go by batches of 50: ID 49 lies in batch 0, 100 in batch 2, and 150 in batch 3, which
    // nobody holds.
    EXPECT_EQ(server.FindOwner(Allocated(49)), 1);
    EXPECT_EQ(server.FindOwner(Allocated(100)), 2);
    EXPECT_EQ(server.FindOwner(Allocated(150)), -1);
    EXPECT_EQ(server.FindOwner(Scene(3, 0)), 0);

    ViewIDBatchAllocator client;
    client.Reset(50, 100, 0, 4);
    client.FeedBatch(6);
    ASSERT_EQ(client.GetFreeRanges().size(), 1u);
    // Batch 6 starts at 6 * 50 = 300 and ends at 349. A client answers 0, not -1, for IDs outside
    // its own batches.
    EXPECT_EQ(client.GetFreeRanges()[0].first, 300u);
    EXPECT_EQ(client.GetFreeRanges()[0].count, 50u);
    EXPECT_EQ(client.FindOwner(Allocated(349)), 4);
    EXPECT_EQ(client.FindOwner(Allocated(350)), 0);
    EXPECT_EQ(client.FindOwner(Allocated(3)), 0);
    EXPECT_EQ(client.FindOwner(Scene(3, 0)), 0);

    ViewIDBatchAllocator unsized;
    unsized.Reset(0, 100, 0, 0);
    unsized.AllocateBatch(5);
    EXPECT_EQ(unsized.FindOwner(Allocated(1000)), 5);
}
} // namespace
