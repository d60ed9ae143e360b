/*
 * Checks from managed code that loading a level the build does not contain gives null and logs a
 * single message.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/Bindings/Tests/BindingsTestSupport.h"

using namespace BindingsTest;

TEST(AsyncOperationBindings, LevelOutsideTheBuildGivesNullAfterTheMessage)
{
    BindingsLogRecorder recorder;
    EXPECT_NE(Unbox<uint8_t>(CallOk("LoadCalls", "LoadMissingLevel", {})), 0);
    ASSERT_EQ(recorder.entries.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this compares the prefix
    // and ignores the rest of the message.
    EXPECT_EQ(recorder.entries[0].text.rfind("Level 'NoSuchLevel' (-1) couldn't be loaded", 0), 0u) << recorder.entries[0].text;
}
