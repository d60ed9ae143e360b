/*
 * Runs language texts through the managed Language call, one table row at a time, and compares
 * both the resulting key table and the warnings logged meanwhile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Tests/GameTestSupport.h"

using namespace GameTest;

TEST(LanguageData, KeysTextsAndSkippedLines)
{
    struct Case
    {
        const char* text;
        const char* table;
        std::vector<std::string> warnings;
    };
    // A key ends at the first colon, so TIME keeps the second one in its text. Lines end at the
    // line feed alone, which leaves the carriage return in the value.
    const Case cases[] = {
        {"PLAY:Play", "PLAY=Play", {}},
        {"TIME:Next gift in: 5 min", "TIME=Next gift in: 5 min", {}},
        {":no key", "=no key", {}},
        {"A:first\r\nB:second", "A=first\r|B=second", {}},
        {"A:1\nno colon here\nB:2", "A=1|B=2", {"LanguageData: line 2 has no ':' and was skipped"}},
        {"A:first\nA:again\nB:2", "A=first|B=2", {"LanguageData: line 2 repeats the key 'A' and was skipped"}},
        {"A:1\n\nB:2\n", "A=1|B=2", {"LanguageData: line 2 has no ':' and was skipped", "LanguageData: line 4 has no ':' and was skipped"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogRecorder recorder;
        EXPECT_EQ(CallText("Language", {Str(c.text)}), c.table);
        // Stops on a mismatch, since the loop below indexes the entries by the expected count.
        ASSERT_EQ(recorder.entries.size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_EQ(recorder.entries[i].substr(0, recorder.entries[i].find('\n')), c.warnings[i]);
    }
}
