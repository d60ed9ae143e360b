/*
 * Pins down the exact bytes BitStream produces and how its reads behave at the end of the data.
 * Most tests write values, compare the buffer with bytes spelled out by hand, then read the values
 * back from the same stream, which works because reading keeps its own position. The test of write
 * runs instead builds its expected bytes with a separate bit list, so BitStream is not checked
 * against itself. A change in any expected byte here means a change in the wire format.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"

namespace
{
using namespace NetKit;

// Copies from the start of the buffer whatever the read position, including a last byte that is
// only partly filled.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(BitStream, IntegersAndFloatsGoInNetworkByteOrder)
{
    BitStream stream;
    stream.WriteU8(0x81);
    stream.WriteU16(0x1234);
    stream.WriteU32(0xA1B2C3D4u);
    stream.WriteU64(0x0102030405060708ull);
    stream.WriteFloat(1.0f);
    const std::vector<uint8_t> expected = {0x81, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 1, 2, 3, 4, 5, 6, 7, 8,
                                           0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(Bytes(stream), expected);

    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    ASSERT_TRUE(stream.ReadU8(u8) && stream.ReadU16(u16) && stream.ReadU32(u32) && stream.ReadU64(u64) &&
                stream.ReadFloat(f));
    EXPECT_EQ(u8, 0x81);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.0f);
    // The five reads used up all 19 bytes, so even one more byte must be refused.
    EXPECT_FALSE(stream.ReadU8(u8));
}

TEST(BitStream, SingleBitsPackFromTheHighBitAndShiftLaterValues)
{
    BitStream stream;
    stream.Write(true);
    stream.Write(false);
    stream.Write(true);
    stream.WriteU16(0xFFFF);
    const uint8_t field = 0xA0; // the three bits 101
    stream.WriteBits(&field, 3);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 22u);
    // The bits are 101, sixteen ones and 101. They group as 10111111, 11111111 and 111101, and the
    // last group is padded with two zero bits to 0xF4.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0xBF, 0xFF, 0xF4}));

    // Each flag starts as the opposite of what was written, so a read that succeeds without
    // storing its bit is caught.
    bool a = false, b = true, c = false;
    uint16_t value = 0;
    uint8_t back = 0;
    ASSERT_TRUE(stream.Read(a) && stream.Read(b) && stream.Read(c) && stream.ReadU16(value) &&
                stream.ReadBits(&back, 3));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    EXPECT_EQ(value, 0xFFFF);
    // A partial byte comes back in the high bits, laid out as it was given to WriteBits, not
    // shifted down to 5.
    EXPECT_EQ(back, 0xA0);
    EXPECT_FALSE(stream.Read(a));
    // Reading nothing at an unaligned end needs no buffer.
    EXPECT_TRUE(stream.ReadBits(nullptr, 0));
    EXPECT_EQ(stream.GetReadOffset(), 22u);
}

// The bits of a value, most significant first, appended to a plain bit list.
void AppendBits(std::vector<bool>& bits, uint32_t value, unsigned count)
{
    // The test comes before the decrement, so the unsigned index stops after 0 without wrapping.
    // The value 3 in 5 bits gives 0, 0, 0, 1, 1.
    for (unsigned i = count; i-- > 0;)
        bits.push_back(((value >> i) & 1u) != 0);
}

// Rounds up to whole bytes and leaves the spare low bits zero. Bit 10, for example, lands in byte
// 1 under the mask 0x20.
std::vector<uint8_t> PackBits(const std::vector<bool>& bits)
{
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    return bytes;
}

TEST(BitStream, WriteRunsGiveTheSameBitsAtEveryAlignmentAndPastTheirMaximum)
{
    const uint8_t start[] = {0xC3, 0x5A};
    // Zero to seven leading bits put the start of the run at each position within a byte.
    for (unsigned lead = 0; lead < 8; ++lead)
    {
        SCOPED_TRACE(lead);
        // A stream made from bytes has no room to spare: the writes grow it.
        BitStream stream(start, sizeof(start));
        std::vector<bool> expected;
        AppendBits(expected, 0xC35A, 16);
        for (unsigned i = 0; i < lead; ++i)
        {
            stream.Write(i % 2 == 0);
            expected.push_back(i % 2 == 0);
        }
        {
            // Room made for 8 bits, given 380: past its maximum a run grows the room as it goes.
            BitStream::WriteRun run(stream, 8);
            // Each round adds 1 + 32 + 5 = 38 bits, which is not a multiple of 8, so the alignment
            // also changes from round to round.
            for (uint32_t i = 0; i < 10; ++i)
            {
                // Unsigned multiplication wraps, giving a different bit pattern each round; the
                // second is 0x3C6EF372.
                const uint32_t word = 0x9E3779B9u * (i + 1);
                run.Write(i % 3 == 0);
                run.WriteU32(word);
                run.WriteField(i, 5);
                expected.push_back(i % 3 == 0);
                AppendBits(expected, word, 32);
                AppendBits(expected, i, 5);
            }
        }
        // The run's scope has closed by now. This write checks that the stream itself continues
        // right behind the run's last bit.
        stream.WriteU16(0xBEEF);
        AppendBits(expected, 0xBEEF, 16);
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), expected.size());
        EXPECT_EQ(Bytes(stream), PackBits(expected));

        // Skips the two starting bytes, the leading bits and the run's first flag, 20 bits when
        // lead is 3, to reach the first word.
        ASSERT_TRUE(stream.IgnoreBits(16 + lead + 1));
        uint32_t word = 0;
        ASSERT_TRUE(stream.ReadU32(word));
        EXPECT_EQ(word, 0x9E3779B9u);
    }
}

TEST(BitStream, TimeStampPrefixAndPacketIdentifier)
{
    BitStream stream;
    stream.WriteTimeStamp(0x1122334455667788ull);
    stream.WriteU8(130);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{27, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 130}));
    // With the prefix complete, the identifier is the byte after the marker and the eight time
    // bytes, at index 9.
    EXPECT_EQ(GetPacketIdentifier(stream.GetData(), stream.GetNumberOfBytesUsed()), 130);
    uint64_t time = 0;
    ASSERT_TRUE(stream.ReadTimeStamp(time));
    EXPECT_EQ(time, 0x1122334455667788ull);

    // A time-stamp byte without room for the time is the identifier itself.
    const uint8_t shortPacket[] = {27, 1, 2, 3};
    EXPECT_EQ(GetPacketIdentifier(shortPacket, sizeof(shortPacket)), 27);
    BitStream truncated(shortPacket, sizeof(shortPacket));
    EXPECT_FALSE(truncated.ReadTimeStamp(time));
    // The failed read must not use up the marker byte, so the caller can still read the packet as
    // one without a time.
    EXPECT_EQ(truncated.GetReadOffset(), 0u);
    BitStream plain;
    plain.WriteU8(14);
    EXPECT_FALSE(plain.ReadTimeStamp(time));
    EXPECT_EQ(GetPacketIdentifier(nullptr, 0), 0);
}

TEST(BitStream, SystemAddressIsInvertedAsStoredThenThePort)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("127.0.0.1"));
    address.port = 25000;
    BitStream stream;
    stream.WriteSystemAddress(address);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8}));
    EXPECT_EQ(address.ToString(), "127.0.0.1|25000");
    EXPECT_EQ(address.ToString(false), "127.0.0.1");

    SystemAddress back;
    ASSERT_TRUE(stream.ReadSystemAddress(back));
    EXPECT_EQ(back, address);
    EXPECT_FALSE(stream.ReadSystemAddress(back));
    EXPECT_FALSE(back.SetBinaryAddress("not an address"));
    EXPECT_TRUE(SystemAddress{}.IsUnassigned());
}

TEST(BitStream, CompressedStringsCarryTheirByteCountAndUtf8)
{
    BitStream stream;
    ASSERT_TRUE(stream.WriteCompressedString("h\xC3\xA9"));
    // The count is 3 although the text has two characters, because it counts UTF-8 bytes.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0, 3, 'h', 0xC3, 0xA9}));
    std::string text;
    ASSERT_TRUE(stream.ReadCompressedString(text));
    EXPECT_EQ(text, "h\xC3\xA9");

    // 4096 characters of two bytes each pass; one more is refused both ways.
    std::string longest;
    for (int i = 0; i < 4096; ++i)
        longest += "\xC3\xA9";
    BitStream big;
    ASSERT_TRUE(big.WriteCompressedString(longest));
    ASSERT_TRUE(big.ReadCompressedString(text));
    EXPECT_EQ(text, longest);
    EXPECT_FALSE(big.WriteCompressedString(longest + "x"));

    BitStream forged;
    // These 4097 bytes are fewer than the 8192 accepted above, so a refusal shows that the limit
    // counts characters. The count and bytes are written by hand because WriteCompressedString
    // would refuse the text.
    const std::string over(4097, 'x');
    forged.WriteU16(static_cast<uint16_t>(over.size()));
    forged.WriteBytes(over.data(), over.size());
    text = "kept";
    EXPECT_FALSE(forged.ReadCompressedString(text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(forged.GetReadOffset(), 0u);
}

TEST(BitStream, ReadsFailAtTheEndAndLeaveTheirOutput)
{
    // The first two bytes announce a text of 5 bytes, but only two follow, so the string read
    // fails at each of the lengths tried.
    const uint8_t data[] = {0x00, 0x05, 'a', 'b'};
    struct Case
    {
        const char* name;
        size_t bytes;
    };
    for (const Case& c : {Case{"empty", 0}, Case{"one byte", 1}, Case{"count without text", 2},
                          Case{"text cut short", 4}})
    {
        SCOPED_TRACE(c.name);
        BitStream stream(data, c.bytes);
        std::string text = "kept";
        EXPECT_FALSE(stream.ReadCompressedString(text));
        EXPECT_EQ(text, "kept");
        uint32_t u32 = 7;
        // Succeeds with four bytes only if the failed string read put the position back to the
        // start; had it kept the count, two bytes would be left.
        EXPECT_EQ(stream.ReadU32(u32), c.bytes >= 4);
        if (c.bytes < 4)
            EXPECT_EQ(u32, 7u);
        // In the four-byte case the read above moved to the end, so the position is reset to try
        // the 64-bit read against all the data.
        stream.ResetReadPointer();
        uint64_t u64 = 9;
        EXPECT_FALSE(stream.ReadU64(u64));
        EXPECT_EQ(u64, 9u);
    }
    BitStream stream(data, 2);
    EXPECT_TRUE(stream.IgnoreBits(12));
    // Twelve of the 16 bits are skipped, so four remain and skipping five must fail.
    EXPECT_FALSE(stream.IgnoreBits(5));
    // An offset equal to the length is valid and means that nothing is left to read; one bit
    // further is refused.
    EXPECT_TRUE(stream.SetReadOffset(16));
    EXPECT_FALSE(stream.SetReadOffset(17));
}
} // namespace
