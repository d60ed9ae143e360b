/*
 * Pins down conversion between UTF-8 and UTF-16 at two levels. The table tests call the
 * whole-buffer functions, which return success and a count. The ConvertUTF tests call the
 * functions that advance a source and a target pointer, and check that on a stop both are left
 * where the unconverted sequence begins. Strict conversion rejects surrogates that do not form a
 * pair, where lenient conversion goes on. A round trip at the end joins both directions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/UTF8.h"

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool ok;
    // The units expected in the output; its size is also the expected count, which is 0 for
    // rejected input.
    std::vector<UTF16> units;
};

TEST(UTF8ToUTF16, ConvertsAndRejectsAsDefined)
{
    // A malformed sequence fails the call and yields a count of 0 even after good text, as in
    // "A\x80". A sequence merely cut short at the end is dropped and the call succeeds, so
    // "AB\xE2\x82" gives 2 units. For the astral pair, U+1F600 less 0x10000 is 0xF600: the upper
    // ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give 0xDE00.
    const Utf8Case cases[] = {
        {"ascii", "A", true, {0x0041}},
        {"euro", "\xE2\x82\xAC", true, {0x20AC}},
        {"astral pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"overlong NUL", std::string("\xC0\x80", 2), false, {}},
        {"lone continuation", "\x80", false, {}},
        {"overlong three bytes", "\xE0\x80\x80", false, {}},
        {"non-continuation after ED", "\xED\x41\x80", false, {}},
        {"above F4", "\xF5\x80\x80\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"encoded surrogate", "\xED\xA0\x80", true, {0xFFFD}},
        {"cut short", "\xE2\x82", true, {}},
        {"text then cut short", "AB\xE2\x82", true, {0x41, 0x42}},
        {"text around a sequence", "ab\xE2\x82\xAC"
                                   "c",
         true,
         {0x61, 0x62, 0x20AC, 0x63}},
        {"bad after good", "A\x80", false, {}},
    };
    for (const Utf8Case& c : cases)
    {
        // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough. The filler
        // makes a unit that was counted but not written stand out.
        std::vector<UTF16> output(c.bytes.size() + 1, 0xEEEE);
        // Starts at an impossible value, so the call has to set the count even when it fails.
        int count = -1;
        EXPECT_EQ(c.ok, UTF8ToUTF16(c.bytes.data(), int(c.bytes.size()), output.data(), count)) << c.name;
        ASSERT_EQ(int(c.units.size()), count) << c.name;
        EXPECT_EQ(c.units, std::vector<UTF16>(output.begin(), output.begin() + count)) << c.name;
    }
}

TEST(ConvertUTF8toUTF16, StrictModeRejectsEncodedSurrogatesAtTheSequenceStart)
{
    const UTF8 bytes[] = {'A', 0xED, 0xA0, 0x80};
    UTF16 output[4];
    const UTF8* source = bytes;
    UTF16* target = output;
    EXPECT_EQ(kSourceIllegal, ConvertUTF8toUTF16(&source, bytes + 4, &target, output + 4, kStrictConversion));
    // The A is converted and the source rests on 0xED, the first byte of the rejected sequence,
    // not on the byte that gave it away.
    EXPECT_EQ(bytes + 1, source);
    EXPECT_EQ(output + 1, target);
}

TEST(ConvertUTF8toUTF16, StopsWhenThePairDoesNotFit)
{
    const UTF8 bytes[] = {0xF0, 0x9F, 0x98, 0x80};
    UTF16 output[2];

    const UTF8* source = bytes;
    UTF16* target = output;
    EXPECT_EQ(kConversionOK, ConvertUTF8toUTF16(&source, bytes + 4, &target, output + 2, kLenientConversion));
    EXPECT_EQ(output + 2, target);
    EXPECT_EQ(0xD83D, output[0]);
    EXPECT_EQ(0xDE00, output[1]);

    source = bytes;
    target = output;
    // With room for one unit, the high half must not be written alone: both pointers stay at the
    // start.
    EXPECT_EQ(kTargetExhausted, ConvertUTF8toUTF16(&source, bytes + 4, &target, output + 1, kLenientConversion));
    EXPECT_EQ(bytes, source);
    EXPECT_EQ(output, target);

    source = bytes;
    target = output;
    // Three of the four bytes are present. The source stays on the first, so a caller can retry
    // once it has the rest.
    EXPECT_EQ(kSourceExhausted, ConvertUTF8toUTF16(&source, bytes + 3, &target, output + 2, kLenientConversion));
    EXPECT_EQ(bytes, source);
}

struct Utf16Case
{
    const char* name;
    std::vector<UTF16> units;
    std::string bytes;
};

TEST(UTF16ToUTF8, EncodesPairsAndLenientLoneSurrogates)
{
    // A lone surrogate becomes three bytes of its own, and a high one must not swallow the A that
    // follows it. This does not reverse: UTF8ToUTF16 turns ED A0 80 into U+FFFD.
    const Utf16Case cases[] = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone low", {0xDC00}, "\xED\xB0\x80"},
        {"final lone high", {0xD800}, "\xED\xA0\x80"},
        {"high before a non-surrogate", {0xD800, 0x41}, "\xED\xA0\x80"
                                                        "A"},
        {"mixed lengths", {0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
        {"empty", {}, ""},
    };
    for (const Utf16Case& c : cases)
    {
        // A unit needs at most three bytes and a pair four, so four per unit is ample; the extra
        // one keeps the buffer non-empty for the empty case.
        std::vector<char> output(4 * c.units.size() + 1);
        int count = -1;
        EXPECT_TRUE(UTF16ToUTF8(c.units.data(), int(c.units.size()), output.data(), count)) << c.name;
        EXPECT_EQ(c.bytes, std::string(output.data(), count)) << c.name;
    }
}

TEST(ConvertUTF16toUTF8, StrictModeRejectsUnpairedSurrogatesAndStopsOnAFullTarget)
{
    const UTF16 loneLow[] = {0x41, 0xDC00};
    UTF8 output[8];
    const UTF16* source = loneLow;
    UTF8* target = output;
    EXPECT_EQ(kSourceIllegal, ConvertUTF16toUTF8(&source, loneLow + 2, &target, output + 8, kStrictConversion));
    EXPECT_EQ(loneLow + 1, source);
    EXPECT_EQ(output + 1, target);

    const UTF16 unpairedHigh[] = {0xD800, 0x41};
    source = unpairedHigh;
    target = output;
    // The high surrogate is the unit at fault, so the source stays on it and not on the A that
    // showed it was unpaired.
    EXPECT_EQ(kSourceIllegal, ConvertUTF16toUTF8(&source, unpairedHigh + 2, &target, output + 8, kStrictConversion));
    EXPECT_EQ(unpairedHigh, source);

    const UTF16 pair[] = {0xD83D, 0xDE00};
    source = pair;
    target = output;
    // The pair needs four bytes and three are free, so nothing is written.
    EXPECT_EQ(kTargetExhausted, ConvertUTF16toUTF8(&source, pair + 2, &target, output + 3, kLenientConversion));
    EXPECT_EQ(pair, source);
    EXPECT_EQ(output, target);
}

TEST(UTF, RoundTripsEveryScalarValueClass)
{
    // Mixes sequences of one, two, three and four bytes, ending with the highest code point,
    // U+10FFFF.
    const char* text = "Zolva \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF end";
    const int length = int(strlen(text));
    std::vector<UTF16> units(length);
    int unitCount = 0;
    ASSERT_TRUE(UTF8ToUTF16(text, length, units.data(), unitCount));
    std::vector<char> bytes(4 * unitCount);
    int byteCount = 0;
    ASSERT_TRUE(UTF16ToUTF8(units.data(), unitCount, bytes.data(), byteCount));
    EXPECT_EQ(std::string(text), std::string(bytes.data(), byteCount));
}
}
