/*
 * Checks the process-wide registry that gives each keyword name an index, and the ShaderKeywordSet
 * bit sets built on those indices. The built-in names take 0 to 30, and new names follow in order
 * of creation up to 127. Exact indices are expected throughout, so each test must start from a
 * freshly initialised registry, which the fixture provides. The later tests turn text into sets
 * and back through the same registry, where parsing can itself register names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
class ShaderKeywordTest : public testing::Test
{
protected:
    // Cleanup comes before init because names created elsewhere in the process would shift the
    // first free index from 31. The record of messages logged once is cleared too, or an earlier
    // overflow could silence the one a test waits for.
    void SetUp() override
    {
        CleanupShaderKeywords();
        InitShaderKeywords();
        ClearLogMessagesOnce();
    }
    // The registry is process-wide: the next test of the binary finds only the built-in names.
    void TearDown() override
    {
        ClearLogMessagesOnce();
        CleanupShaderKeywords();
        InitShaderKeywords();
    }

    static size_t CountOccurrences(const std::string& text, const std::string& piece)
    {
        size_t count = 0;
        // Moves on by one character after a hit, so overlapping matches count separately.
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++count;
        return count;
    }
};
}

TEST_F(ShaderKeywordTest, BuiltinKeywordsHaveFixedIndices)
{
    struct Row
    {
        const char* name;
        ShaderKeyword index;
    };
    const Row rows[] = {
        {"SPOT", 0},
        {"POINT_COOKIE", 4},
        {"SHADOWS_SCREEN", 7},
        {"SHADOWS_SINGLE_CASCADE", 12},
        {"LIGHTMAP_ON", 14},
        {"FOG_EXP", 21},
        {"_EMISSION", 23},
        {"ZOLVA_HDR_ON", 28},
        {"LOD_FADE_CROSSFADE", 30},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // For a known name, creation acts as a lookup and returns the existing index.
        EXPECT_EQ(CreateShaderKeyword(row.name), row.index);
        EXPECT_STREQ(GetShaderKeywordName(row.index), row.name);
    }
    // The 31 built-in names fit into one 64-bit word.
    EXPECT_EQ(GetShaderKeywordWordCount(), 1);
    EXPECT_EQ(CreateShaderKeyword("MY_KEYWORD"), 31);
    // A repeated name takes no new slot, so the next new name below gets 32.
    EXPECT_EQ(CreateShaderKeyword("MY_KEYWORD"), 31);
    // Case matters.
    EXPECT_EQ(CreateShaderKeyword("fog_exp"), 32);
    // An index with no name yet gives an empty string, not null.
    EXPECT_STREQ(GetShaderKeywordName(33), "");
}

TEST_F(ShaderKeywordTest, WordCountBecomesTwoWithThe65thName)
{
    // Fills indices 31 to 63, which makes 64 names and uses the first word to its last bit.
    for (int i = kBuiltinShaderKeywordCount; i < 64; ++i)
        CreateShaderKeyword(("K" + std::to_string(i)).c_str());
    EXPECT_EQ(GetShaderKeywordWordCount(), 1);
    EXPECT_EQ(CreateShaderKeyword("K64"), 64);
    EXPECT_EQ(GetShaderKeywordWordCount(), 2);
    // A known name adds nothing, so the count stays at two words.
    CreateShaderKeyword("SPOT");
    EXPECT_EQ(GetShaderKeywordWordCount(), 2);
}

TEST_F(ShaderKeywordTest, The129thNameGets127AndOneOverflowMessageInByteOrder)
{
    std::vector<std::string> all;
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
        all.push_back(GetShaderKeywordName(i));
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
    {
        std::string name = "K" + std::to_string(i);
        ASSERT_EQ(CreateShaderKeyword(name.c_str()), i);
        all.push_back(name);
    }
    // The message lists names in byte order, not by index: "K100" comes before "K31", and
    // "_EMISSION" after the names in capitals.
    std::sort(all.begin(), all.end());
    std::string expectedList;
    for (const std::string& name : all)
        expectedList += " " + name;

    LogCapture capture;
    // A full registry answers with the last index, 127, which already belongs to K127. Callers
    // cannot tell an ignored keyword from that one by its index.
    EXPECT_EQ(CreateShaderKeyword("ONE_TOO_MANY"), 127);
    EXPECT_EQ(CreateShaderKeyword("ONE_TOO_MANY"), 127);
    const std::string text = LogCapture::Text();
    const std::string expected =
        "Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
        "You will have to delete some shaders or make them use less keywords.\n"
        "Keywords used in project now:" +
        expectedList;
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Two failed calls, one message: the overflow is reported once.
    EXPECT_EQ(CountOccurrences(text, "Maximum number"), 1u);
    // Not registered: the name at 127 is unchanged.
    EXPECT_STREQ(GetShaderKeywordName(127), "K127");
    EXPECT_EQ(CreateShaderKeyword("K127"), 127);
}

TEST_F(ShaderKeywordTest, ParsingCutsAtBlanksOnlyAndSkipsEmptyPieces)
{
    ShaderKeywordSet set;
    // This bit must be gone after parsing, which replaces the set and does not add to it.
    set.Enable(3);
    ShaderKeywordSetFromString("FOG_EXP  LIGHTMAP_ON ", set);
    ShaderKeywordSet expected;
    expected.Enable(21);
    expected.Enable(14);
    EXPECT_EQ(set, expected);

    std::string text = "stale";
    ShaderKeywordSetToString(set, text);
    // FOG_EXP (21) precedes LIGHTMAP_ON (14) since the output is sorted by name. The old content
    // of the string is replaced.
    EXPECT_EQ(text, "FOG_EXP LIGHTMAP_ON");

    // A tab does not separate, so the whole text becomes one new keyword and takes the first free
    // index, 31.
    ShaderKeywordSetFromString("FOG_EXP\tFOG_LINEAR", set);
    EXPECT_TRUE(set.IsEnabled(31));
    EXPECT_STREQ(GetShaderKeywordName(31), "FOG_EXP\tFOG_LINEAR");
    EXPECT_FALSE(set.IsEnabled(21));

    for (const char* blank : {"", " ", "   "})
    {
        ShaderKeywordSetFromString(blank, set);
        EXPECT_TRUE(set.IsEmpty());
    }
    ShaderKeywordSetToString(ShaderKeywordSet(), text);
    EXPECT_EQ(text, "");
}

TEST_F(ShaderKeywordTest, NamesAreSortedByteWiseWhateverTheEnableOrder)
{
    ShaderKeywordSet set;
    ShaderKeyword high = 0;
    // Leaves high at 99, an index in the second word: bit 99 - 64 = 35.
    for (int i = kBuiltinShaderKeywordCount; i < 100; ++i)
        high = CreateShaderKeyword(("Z" + std::to_string(i)).c_str());
    set.Enable(high);
    set.Enable(kKeywordEmission);
    set.Enable(kKeywordSpot);
    set.Enable(kKeywordFogExp2);
    set.Enable(kKeywordFogExp);
    EXPECT_TRUE(set.IsEnabled(99));
    EXPECT_EQ(set.words[1], uint64_t(1) << (99 - 64));

    std::vector<std::string> names;
    ShaderKeywordSetToNames(set, names);
    // In byte order 'Z' (0x5A) is before '_' (0x5F), and FOG_EXP is before FOG_EXP2 because it is
    // a prefix of it.
    EXPECT_EQ(names, (std::vector<std::string>{"FOG_EXP", "FOG_EXP2", "SPOT", "Z99", "_EMISSION"}));

    set.Disable(kKeywordSpot);
    std::string text;
    ShaderKeywordSetToString(set, text);
    EXPECT_EQ(text, "FOG_EXP FOG_EXP2 Z99 _EMISSION");
}
