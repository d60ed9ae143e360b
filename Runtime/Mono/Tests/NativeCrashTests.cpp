#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Tests/ScratchPath.h"

// A native crash under the managed runtime prints its stack and ends the process at once: the
// runtime attaches no debugger for a backtrace (tens of seconds) and writes no report file into
// the working directory.
TEST(NativeCrash, PrintsTheStackAndLeavesNoReportFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this test again: it takes the parent's folder instead of
    // making one of its own that nobody would remove.
    const char* parentFolder = getenv("ZOLVA_CRASH_TEST_FOLDER");
    std::string folder = parentFolder != nullptr ? parentFolder : ScratchPath("zolva-crash-XXXXXX");
    if (parentFolder == nullptr)
    {
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        setenv("ZOLVA_CRASH_TEST_FOLDER", folder.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            if (chdir(folder.c_str()) != 0)
                _exit(3);
            // The runtime's crash report goes to standard output; the death test reads standard error.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGABRT), "Got a SIGSEGV while executing native code");

    std::vector<std::string> left;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    std::filesystem::remove_all(folder);
    unsetenv("ZOLVA_CRASH_TEST_FOLDER");
}
