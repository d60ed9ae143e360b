/*
 * Checks how switches and their values are looked up in the command line, and that the copy buffer
 * keeps its last text. Both are process-wide state: each command line test installs its own
 * arguments, and the fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/CopyBuffer.h"

namespace
{
class CommandLineTest : public testing::Test
{
protected:
    // Replaces the arguments with none, so that a switch such as -batchMode does not carry over
    // into later tests.
    void TearDown() override { SetupCommandLine(0, nullptr); }
};

TEST_F(CommandLineTest, SwitchesNeedTheDashAndIgnoreCase)
{
    // Without a dash, "automated" is no switch but a value following -BATCHMODE. Queries leave the
    // dash out and must match the whole name, so "batch" does not find it.
    const char* argv[] = {"/app/zolva-player", "-BATCHMODE", "automated", "-rununittests"};
    SetupCommandLine(4, argv);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsAutomated());
    EXPECT_TRUE(IsRunUnitTestsMode());
    EXPECT_FALSE(IsInteractive());
    EXPECT_TRUE(HasCommandLineArgument("batchMode"));
    EXPECT_FALSE(HasCommandLineArgument("automated"));
    EXPECT_FALSE(HasCommandLineArgument("batch"));
}

TEST_F(CommandLineTest, InteractiveUnlessBatchOrAutomated)
{
    const char* plain[] = {"player"};
    SetupCommandLine(1, plain);
    EXPECT_TRUE(IsInteractive());
    const char* automated[] = {"player", "-automated"};
    SetupCommandLine(2, automated);
    EXPECT_TRUE(IsAutomated());
    EXPECT_FALSE(IsInteractive());
}

TEST_F(CommandLineTest, ValuesRunUpToTheNextSwitch)
{
    const char* argv[] = {"player", "-data", "one", "two", "-frames", "30", "-no-extensions"};
    SetupCommandLine(7, argv);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), GetCommandLineValues("data"));
    EXPECT_EQ("30", GetCommandLineValue("FRAMES"));
    EXPECT_EQ("", GetCommandLineValue("absent"));
    EXPECT_TRUE(GetCommandLineValues("no-extensions").empty());
    EXPECT_TRUE(HasCommandLineArgument("no-extensions"));
}

TEST_F(CommandLineTest, TheProgramPathIsSearchedToo)
{
    const char* argv[] = {"-weird", "value"};
    SetupCommandLine(2, argv);
    EXPECT_EQ("value", GetCommandLineValue("weird"));
}

TEST(CopyBuffer, StartsEmptyAndKeepsTheLastText)
{
    // Holds only while nothing else in the process has set the buffer; the last step empties it
    // again, so the test can be repeated.
    EXPECT_EQ("", GetSystemCopyBuffer());
    SetSystemCopyBuffer("copied text");
    EXPECT_EQ("copied text", GetSystemCopyBuffer());
    SetSystemCopyBuffer("");
    EXPECT_EQ("", GetSystemCopyBuffer());
}
}
