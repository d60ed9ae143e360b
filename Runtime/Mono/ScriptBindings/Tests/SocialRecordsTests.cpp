/*
 * Checks the default values and text forms of the managed social records, and the text of a
 * resolution. The managed class SocialCalls builds each record and returns its fields or its text
 * as one string, which must match exactly, including number and date formats.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"

using namespace BindingsTest;

namespace
{
// Arguments for value type parameters are addresses of the caller's locals, which must stay alive
// until the call returns.
std::string CallText(const char* method, std::vector<void*> arguments = {})
{
    return ToString(CallOk("SocialCalls", method, std::move(arguments)));
}
}

TEST(SocialRecords, NewRecordsHoldTheirPlaceholdersAndDefaults)
{
    EXPECT_EQ(CallText("NewAchievement"),
              "unknown achievement|0|False|False|True|unknown achievement - 0 - False - False - 0001-01-01 00:00:00");
    // Rank -1, the placeholder user, an empty formatted value, dated now in local time.
    EXPECT_EQ(CallText("NewScore"), "001|1234|-1|0|''|True|True");
    EXPECT_EQ(CallText("NewLeaderboard"), "unknown leaderboard|1,10|0|2|0|0|0");
}

TEST(SocialRecords, TextForms)
{
    bool filled = true, empty = false;
    struct Row
    {
        const char* name;
        std::string actual;
        const char* expected;
    };
    // The calls run while this table is built, so the loop only compares finished strings. The
    // score 5000000000 does not fit 32 bits and shows that the value is kept in a wider type.
    const Row rows[] = {
        {"achievement", CallText("FullAchievement"), "007 - 42.5 - True - False - 2024-05-06 07:08:09"},
        {"score", CallText("FullScore"), "Rank: '3' Value: '5000000000' Category: '002' PlayerID: 'G:17' Date: '2025-12-31 23:59:58'"},
        {"filled leaderboard", CallText("LeaderboardText", {&filled}),
         "ID: '001' Loading: 'False' LocalUserScore: 'Rank: '7' Value: '9' Category: '001' PlayerID: 'me' Date: '2020-01-02 03:04:05'' "
         "MaxRange: '250' Title: 'Best runs' Range: [5,20] UserScope: 'FriendsOnly' TimeScope: 'Week' Scores: '2'"},
        {"new leaderboard", CallText("LeaderboardText", {&empty}),
         "ID: 'unknown leaderboard' Loading: 'False' LocalUserScore: 'Rank: '-1' Value: '0' Category: 'x' PlayerID: '0' "
         "Date: '0001-01-01 00:00:00'' MaxRange: '0' Title: 'unknown leaderboard' Range: [1,10] UserScope: 'Global' "
         "TimeScope: 'AllTime' Scores: '0'"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(SocialRecords, ResolutionKeepsItsThreeNumbersAndPrintsThem)
{
    // Three different numbers, so that swapped fields would show in the text.
    int width = 1136, height = 640, rate = 60;
    EXPECT_EQ(CallText("ResolutionText", {&width, &height, &rate}), "1136,640,60|1136 x 640 @ 60Hz");
}
