/*
 * Pins the conversions between text and numbers, hex, versions and identifiers, and the helpers
 * that compare, join, trim and split strings. The tests keep no state between them, and the tables
 * gather the edge cases, with the input in the failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
TEST(Format, FormatsAndCutsAtTheBufferSize)
{
    EXPECT_EQ("level3", Format("level%d", 3));
    const std::string big(20000, 'q');
    const std::string cut = Format("%s", big.c_str());
    // One less than 10240: the terminating null takes the last place.
    EXPECT_EQ(10239u, cut.size());
    EXPECT_EQ(big.substr(0, 10239), cut);
}

TEST(IntToString, WritesDecimal)
{
    EXPECT_EQ("0", IntToString(0));
    // The magnitude of INT32_MIN does not fit in an int32_t, so negating it first would overflow.
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
    EXPECT_EQ("2147483647", IntToString(INT32_MAX));
}

TEST(StringToInt, ReadsLikeTheSystemConversion)
{
    // Leading spaces and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0.
    EXPECT_EQ(42, StringToInt("  +42abc"));
    EXPECT_EQ(-17, StringToInt("-17"));
    EXPECT_EQ(0, StringToInt("abc"));
}

struct FloatCase
{
    const char* text;
    float value;
    // Characters used, with sign and point included: "-12.5x" uses 5, and "1e3" uses 1 because the
    // "e" ends the number.
    int count;
};

TEST(StringToFloat, ReadsSignDigitsAndFractionWithoutExponent)
{
    const FloatCase cases[] = {
        {"-12.5x", -12.5f, 5},
        {".5", 0.5f, 2},
        {"1e3", 1.0f, 1},
        {"+3", 3.0f, 2},
        {"", 0.0f, 0},
        {"7.", 7.0f, 2},
        {"0.25", 0.25f, 4},
    };
    for (const FloatCase& c : cases)
    {
        // Starts at a value no row expects, so the empty text shows that 0 is really written.
        int count = -1;
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
    }
    EXPECT_FLOAT_EQ(2.5f, StringToFloat("2.5", nullptr));
}

TEST(Hex, ConvertsBothWays)
{
    uint8_t bytes[2] = {};
    // The 2 counts bytes written, not digits read.
    HexStringToBytes("0aFf", 2, bytes);
    EXPECT_EQ(0x0a, bytes[0]);
    EXPECT_EQ(0xff, bytes[1]);

    const uint8_t data[] = {0x00, 0x7f, 0xa5, 0xff};
    EXPECT_EQ("007fa5ff", BytesToHexString(data, sizeof(data)));
    // The filler shows that one byte writes exactly two characters and no terminating null.
    char raw[3] = {'#', '#', '#'};
    BytesToHex(data + 2, 1, raw);
    EXPECT_EQ(std::string("a5#"), std::string(raw, 3));
}

struct VersionCase
{
    const char* text;
    uint32_t expected;
};

TEST(VersionStringToNumber, PacksComparableNumbers)
{
    // Each decimal digit takes one hex digit: two for the first number, one each for the second
    // and third, one for the letter and three for the last. "1.4.0b15" gives 01, 4, 0, 6, 015. The
    // letter digit is 2 for d, 4 for a, 6 for b, 8 for f and A for p; with no letter it is 8, and
    // an unknown one such as x gives 0.
    const VersionCase cases[] = {
        {"", 0},
        {"1.2.3f4", 0x01238004u},
        {"8.0.1p2", 0x0801A002u},
        {"1.4.0b15", 0x01406015u},
        {"1.1.0a123", 0x01104123u},
        {"9", 0x09008000u},
        {"12.1", 0x12108000u},
        {"1.3.", 0x01308000u},
        {"1.0.0d", 0x01002000u},
        {"1.0.0x7", 0x01000007u},
        {"1.6.2R1", 0x01628001u},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(c.expected, uint32_t(VersionStringToNumber(c.text))) << c.text;
    EXPECT_LT(VersionStringToNumber("1.0.0b2"), VersionStringToNumber("1.0.0f1"));
    EXPECT_LT(VersionStringToNumber("1.0.0f1"), VersionStringToNumber("1.0.0p1"));
}

TEST(StringCompare, ComparesBytesAndIgnoresAsciiCase)
{
    EXPECT_EQ(0, StrCmp("abc", "abc"));
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    // Bytes compare as unsigned: 0xE9 sorts after "c", where a signed char would be negative and
    // sort before it.
    EXPECT_GT(StrCmp("ab\xE9", "abc"), 0);
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_EQ(0, StrICmp("BatchMode", "batchmode"));
    EXPECT_NE(0, StrICmp("\xC9", "\xE9"));
    EXPECT_NE(0, StrICmp("batch", "batchmode"));
    // Only ASCII letters change case; other bytes stay.
    EXPECT_EQ("mp3/\xC9z_9", ToLowerASCII("MP3/\xC9Z_9"));
    EXPECT_TRUE(BeginsWith("archive:/x", "archive:/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
}

TEST(StringJoin, ConcatenatesAndSeparatesOnlyNonEmptyParts)
{
    EXPECT_EQ("ab", Concat("a", "b"));
    EXPECT_EQ("ab", Concat(std::string("a"), "b"));
    EXPECT_EQ("path, mesh", std::string(ConcatWithSeparator("path", ", ", "mesh").c_str()));
    // The separator appears only between two parts that both have text.
    EXPECT_EQ("mesh", std::string(ConcatWithSeparator("", ", ", "mesh").c_str()));
    EXPECT_EQ("path", std::string(ConcatWithSeparator("path", ", ", "").c_str()));
}

TEST(Trim, RemovesTheSetFromBothEnds)
{
    EXPECT_EQ("abc", Trim("xxabcxx", "x"));
    EXPECT_EQ("", Trim("xxxx", "x"));
    EXPECT_EQ("a b", Trim(" \ta b\n", " \t\n"));
}

struct SplitCase
{
    const char* text;
    int maxCount;
    std::vector<std::string> expected;
};

TEST(Split, SkipsEmptyPiecesAndKeepsTheRestAtTheMaximum)
{
    // A maximum of 0 means no limit. Otherwise the last piece is the untouched rest, empty pieces
    // included: "a,,b,c" with 2 gives "a" and ",b,c".
    const SplitCase cases[] = {
        {"a,,b", 0, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {",a,", 0, {"a"}},
        {"a,b", 1, {"a,b"}},
        {"", 0, {}},
    };
    for (const SplitCase& c : cases)
    {
        // The piece already there shows that Split appends and does not clear the vector.
        std::vector<std::string> pieces{"kept"};
        Split(c.text, ',', pieces, c.maxCount);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, pieces) << c.text << " max " << c.maxCount;
    }
}

TEST(GUID, WritesEachWordLeastSignificantNibbleFirst)
{
    GUID guid;
    guid.data[0] = 0x0123ABCDu;
    EXPECT_EQ("dcba3210000000000000000000000000", GUIDToString(guid));
    // Words print in index order, so this one fills the last eight digits, reversed to "1000000f".
    guid.data[3] = 0xF0000001u;
    EXPECT_EQ("dcba321000000000000000001000000f", GUIDToString(guid));
}

TEST(GUID, GeneratedGUIDsAreRandom)
{
    GUID a = GenerateGUID();
    GUID b = GenerateGUID();
    EXPECT_NE(GUIDToString(a), GUIDToString(b));
    EXPECT_NE(std::string(32, '0'), GUIDToString(a));
}

TEST(Hash128, PrintsBytesInOrderAndResets)
{
    Hash128 hash;
    // i * 17 is 0x11 * i, so byte 10 prints as "aa" and the last, 255, just fits.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(i * 17);
    EXPECT_EQ("00112233445566778899aabbccddeeff", Hash128ToHexString(hash));
    hash.Reset();
    EXPECT_EQ(std::string(32, '0'), Hash128ToHexString(hash));
}
}
