/*
 * Pins the hash functions to known check values, so that a change to their output shows up at
 * once. Beyond the fixed values, the tests cover feeding data in pieces, unaligned input, signed
 * bytes, seeds, and the length at which SpookyHash changes algorithm.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"

namespace
{
// Hashes in one go: begin, a single update, end. The piecewise test uses it as its reference.
uint32_t EngineCRC(const std::string& text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text.data(), text.size()));
}

TEST(CRC32, MatchesTheEngineCheckValues)
{
    EXPECT_EQ(0x00000000u, EngineCRC(""));
    EXPECT_EQ(0xD9D5C2DBu, EngineCRC("abc"));
    EXPECT_EQ(0x7EAD5C77u, EngineCRC("123456789"));
    // Not the standard CRC-32 of the same digits.
    EXPECT_NE(0xCBF43926u, EngineCRC("123456789"));
}

TEST(CRC32, UpdatesChainAcrossPieces)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    uint32_t state = CRC32Begin();
    // The raw state passes from one update to the next, and CRC32End is applied once, after the
    // last piece. Finishing in between would change the result.
    state = CRC32Update(state, text.data(), 10);
    state = CRC32Update(state, text.data() + 10, text.size() - 10);
    EXPECT_EQ(EngineCRC(text), CRC32End(state));
}

// Bytes of 0x80 and above are the edge case: as a signed char 0xE9 widens to 0xFFFFFFE9, while an
// unsigned one would give 0x000000E9 and another hash.
TEST(HashString, MatchesTheCheckValuesAndSignExtendsBytes)
{
    EXPECT_EQ(0x5902879Eu, HashString(""));
    EXPECT_EQ(0x02062503u, HashString("abc"));
    // 0xE9 is taken as -23: FNV-1a over the sign-extended byte, then the final mix.
    uint32_t h = (0x811C9DC5u ^ 0xFFFFFFE9u) * 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    EXPECT_EQ(h, HashString("\xE9"));
}

TEST(MurmurHash, MatchesThePublishedCheckValues)
{
    EXPECT_EQ(0x11589f67u, MurmurHash2A("abc", 3, 0));
    EXPECT_EQ(0x4e0e2aa7u, MurmurHash2A("abc", 3, 0x9747b28cu));
    EXPECT_EQ(0x9cc9c33498a95efbull, MurmurHash64A("abc", 3, 0));
}

TEST(MurmurHash, ReadsUnalignedInput)
{
    char buffer[40];
    const char* text = "unaligned input of some length";
    const int length = int(strlen(text));
    // Starting at buffer + 1 puts the two copies at different alignments. The 30 bytes leave a
    // tail after both 4-byte and 8-byte blocks, so the tail code runs too. No terminator is
    // copied, since the length is passed.
    memcpy(buffer + 1, text, length);
    EXPECT_EQ(MurmurHash2A(text, length, 7), MurmurHash2A(buffer + 1, length, 7));
    EXPECT_EQ(MurmurHash64A(text, length, 7), MurmurHash64A(buffer + 1, length, 7));
}

TEST(SpookyHash, MatchesThePublishedCheckValue)
{
    // These carry the seeds in and the two hash halves out, so they must be set again before each
    // call.
    uint64_t seed1 = 0;
    uint64_t seed2 = 0;
    SpookyHash::Hash128("abc", 3, &seed1, &seed2);
    EXPECT_EQ(0x8aab15f77537c967ull, seed1);
    EXPECT_EQ(0xc61367f8ca7811b0ull, seed2);
}

std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    // The product wraps at 256, and because 7 is odd each byte value turns up once in every 256
    // positions.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

TEST(SpookyHash, SwitchesToTheLongFormAt192Bytes)
{
    std::vector<uint8_t> bytes = Pattern(192);
    uint64_t shortA = 1, shortB = 2, hashA = 1, hashB = 2;
    // At 191 bytes Hash128 must agree with Short, and at 192 it must not. The seeds are reset in
    // between because the first calls overwrote them with results.
    SpookyHash::Short(bytes.data(), 191, &shortA, &shortB);
    SpookyHash::Hash128(bytes.data(), 191, &hashA, &hashB);
    EXPECT_EQ(shortA, hashA);
    EXPECT_EQ(shortB, hashB);

    shortA = 1, shortB = 2, hashA = 1, hashB = 2;
    SpookyHash::Short(bytes.data(), 192, &shortA, &shortB);
    SpookyHash::Hash128(bytes.data(), 192, &hashA, &hashB);
    EXPECT_FALSE(shortA == hashA && shortB == hashB);
}

struct SpookyGolden
{
    size_t length;
    uint32_t low;
};

TEST(SpookyHash, MatchesThePublishedTestVectorsAndPinsTheLongForm)
{
    // The published vectors hash bytes i + 128 with seed 0 and keep the low 32 bits of the
    // first half; the long lengths pin every path of the long form.
    const SpookyGolden cases[] = {
        {0, 0x6bf50919u},
        {1, 0x70de1d26u},
        {2, 0xa2b37298u},
        {3, 0x35bc5fbfu},
        {4, 0x8223b279u},
        {5, 0x5bcb315eu},
        {6, 0x53fe88a1u},
        {7, 0xf9f1a233u},
        {191, 0xe13d9e19u},
        {192, 0x77e012bdu},
        {193, 0x2d05114cu},
        {200, 0x1f6f7162u},
        {255, 0x2f40ee0bu},
        {256, 0x38cebf03u},
        {300, 0x37e2b1dau},
        {511, 0xcc1c8250u},
    };
    uint8_t bytes[512];
    // Wraps from 255 to 0 at i = 128. The buffer covers the longest case, 511 bytes.
    for (int i = 0; i < 512; ++i)
        bytes[i] = uint8_t(i + 128);
    for (const SpookyGolden& c : cases)
    {
        uint64_t first = 0;
        uint64_t second = 0;
        SpookyHash::Hash128(bytes, c.length, &first, &second);
        EXPECT_EQ(c.low, uint32_t(first)) << "length " << c.length;
    }
}

TEST(SpookyHash, SeedsEnterBothForms)
{
    std::vector<uint8_t> bytes = Pattern(300);
    // One length for the short form and one for the long. Only the second seed differs, yet the
    // first half of the hash must change, which shows that the seeds are mixed together.
    for (size_t length : {size_t(20), size_t(300)})
    {
        uint64_t a1 = 1, b1 = 2, a2 = 1, b2 = 3;
        SpookyHash::Hash128(bytes.data(), length, &a1, &b1);
        SpookyHash::Hash128(bytes.data(), length, &a2, &b2);
        EXPECT_NE(a1, a2) << "length " << length;
    }
}

TEST(SHA1Hex, MatchesThePublishedDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    // The 56-character text forces a second block: with the padding byte and the 8-byte length it
    // needs 65 bytes, one more than a block holds. The last text is given its length of 3, since a
    // plain literal would end at the zero.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // Bytes after a zero count too.
        {std::string("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.digest, SHA1Hex(c.text.data(), c.text.size())) << "text of length " << c.text.size();
}
}
