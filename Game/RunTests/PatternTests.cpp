#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/RunTests/RunTestSupport.h"

using namespace RunTest;

namespace
{
using RunPatternTest = RunWorldTest;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}
} // namespace

// While the score is 0 to 3 every pattern is the short kind, numbered in order on its line; after
// that no kind follows itself, so the first is never the short kind.
TEST_F(RunPatternTest, TheFirstFourPatternsAreShortAndThenNoKindRepeats)
{
    bool keep = false;
    CallOk("RunCalls", "StartRun", {&keep});
    for (int score = 0; score < 3; ++score)
    {
        int one = 1;
        EXPECT_EQ(CallText("RunCalls", "Generate", {&one, &score}), "15");
    }
    EXPECT_EQ(CallText("RunCalls", "LineNumbers"), "1/1@0.5 2/1@0.5 3/1@0.5 4/1@0.5") << "dim until passed";

    int many = 200, score = 4;
    const std::vector<std::string> kinds = Split(CallText("RunCalls", "Generate", {&many, &score}), ',');
    ASSERT_EQ(kinds.size(), 200u);
    EXPECT_NE(kinds[0], "15");
    std::set<std::string> seen(kinds.begin(), kinds.end());
    EXPECT_EQ(seen, (std::set<std::string>{"12", "13", "14", "15"}));
    for (size_t i = 1; i < kinds.size(); ++i)
        ASSERT_NE(kinds[i], kinds[i - 1]) << "pattern " << i;
    // Lines 10 and beyond take as many digit slots as their number has digits.
    const std::vector<std::string> lines = Split(CallText("RunCalls", "LineNumbers"), ' ');
    ASSERT_EQ(lines.size(), 204u);
    EXPECT_EQ(lines[9], "10/2@0.5");
    EXPECT_EQ(lines[203], "204/3@0.5");
}

// Each builder raises the mark by its height; the line sits on the new mark at depth 6, the
// obstacles around the band's centre at the course's depth (2), and each shadow, of the same index,
// 0.05 right, 0.05 down and one behind, turned as its obstacle.
TEST_F(RunPatternTest, PatternsPlaceTheirLinesObstaclesAndShadows)
{
    struct Case
    {
        int kind;
        // The mark, then each object as family, position and angle, with the index left out.
        const char* expected;
    };
    const Case cases[] = {
        {12, "13.1 L@0,13.1,6/0 B@0,12.05,2/90 b@0.05,12,3/90 C@0,11.05,2/0 c@0.05,11,3/0"},
        {13, "12.2 L@0,12.2,6/0 A@0,11.1,2/0 a@0.05,11.05,3/0 B@0,11.1,2/0 b@0.05,11.05,3/0"},
        {15, "11.8 L@0,11.8,6/0 ?@0,10.9,2/0 ?@0.05,10.85,3/0"},
    };
    for (const Case& c : cases)
    {
        for (int draw = 0; draw < 10; ++draw)
        {
            int kind = c.kind;
            std::vector<std::string> parts = Split(CallText("RunCalls", "Build", {&kind}), ' ');
            std::string shape = parts[0];
            for (size_t i = 1; i < parts.size(); ++i)
            {
                std::string part = parts[i];
                if (part[0] != 'L')
                {
                    // Every shadow has the index of the obstacle before it; kind 15 takes family A or C.
                    if (i % 2 == 1)
                        EXPECT_EQ(part[1], parts[i - 1][1]) << parts[i];
                    if (c.kind == 15)
                    {
                        EXPECT_TRUE(part[0] == 'A' || part[0] == 'C' || part[0] == 'a' || part[0] == 'c') << part;
                        part[0] = '?';
                    }
                    part.erase(1, 1);
                }
                shape += " " + part;
            }
            EXPECT_EQ(shape, c.expected) << "kind " << c.kind;
        }
    }
}

// Kind 14 puts two different prefabs of family C side by side; the right one's turn follows its
// index: 0 none, 1 a quarter, any other as the prefab is (not turned here).
TEST_F(RunPatternTest, KindFourteenUsesTwoDifferentPrefabs)
{
    std::set<char> rightIndices;
    for (int draw = 0; draw < 60; ++draw)
    {
        int kind = 14;
        const std::vector<std::string> parts = Split(CallText("RunCalls", "Build", {&kind}), ' ');
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(parts[0], "13.2");
        const std::string left = parts[2], right = parts[4];
        ASSERT_EQ(left.substr(0, 1), "C");
        ASSERT_EQ(right.substr(0, 1), "C");
        EXPECT_NE(left[1], right[1]) << "the same prefab twice";
        EXPECT_EQ(left.substr(2), "@-0.3,11,2/0");
        const char* angle = right[1] == '1' ? "/90" : "/0";
        EXPECT_EQ(right.substr(2), std::string("@0.3,12.2,2") + angle);
        EXPECT_EQ(parts[5].substr(2), std::string("@0.35,12.15,3") + angle);
        rightIndices.insert(right[1]);
    }
    EXPECT_EQ(rightIndices.size(), 5u) << "every index turns up on the right";
}
