/*
 * Checks which folders come out of the environment variables, and that relative values are made
 * absolute. The variables belong to the whole process, so the test saves them, sets all four
 * before each row's lookups and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "Runtime/CoreServices/Files/PlatformFolders.h"

namespace
{
const char* const kFolderVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};

// Sets each of kFolderVariables to its value, or removes it for null.
void SetFolderVariables(const std::array<const char*, 4>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i] != nullptr)
            setenv(kFolderVariables[i], values[i], 1);
        else
            unsetenv(kFolderVariables[i]);
    }
}
}

TEST(PlatformFolders, RootsFromTheEnvironmentAreAbsolute)
{
    char working[4096];
    ASSERT_NE(nullptr, getcwd(working, sizeof(working)));
    const std::string here = working;
    // Clears folders set earlier in the process, so that the lookups below go to the environment.
    for (PlatformFolder folder : {kPlatformFolderDocuments, kPlatformFolderCaches, kPlatformFolderTemporary})
        SetPlatformFolder(folder, "");
    // An empty optional keeps "unset" apart from "set to nothing", and the copy outlives later
    // setenv calls.
    std::array<std::optional<std::string>, 4> saved;
    for (size_t i = 0; i < saved.size(); ++i)
    {
        if (const char* value = getenv(kFolderVariables[i]))
            saved[i] = value;
    }
    struct Case
    {
        std::array<const char*, 4> variables;
        std::string documents, caches, temporaryFolder;
    };
    // Relative values are joined to the working folder as text, so "./" and "../" stay in the
    // result. An empty variable counts as unset: row four falls back to HOME, and without a usable
    // HOME the result is empty.
    const Case cases[] = {
        {{"/home/p", nullptr, nullptr, nullptr}, "/home/p/.local/share/zolva3d", "/home/p/.cache/zolva3d", "/tmp"},
        {{"/home/p", "/data", "/cache", "/scratch"}, "/data/zolva3d", "/cache/zolva3d", "/scratch"},
        {{"/home/p", "data", "./cache", "scratch"}, here + "/data/zolva3d", here + "/./cache/zolva3d", here + "/scratch"},
        {{"home", "", "", ""}, here + "/home/.local/share/zolva3d", here + "/home/.cache/zolva3d", "/tmp"},
        {{"", nullptr, nullptr, nullptr}, "", "", "/tmp"},
        {{nullptr, "../up", nullptr, nullptr}, here + "/../up/zolva3d", "", "/tmp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.variables[0] ? c.variables[0] : "<unset>") + " / " + (c.variables[1] ? c.variables[1] : "<unset>"));
        SetFolderVariables(c.variables);
        EXPECT_EQ(c.documents, GetPlatformFolder(kPlatformFolderDocuments));
        EXPECT_EQ(c.caches, GetPlatformFolder(kPlatformFolderCaches));
        EXPECT_EQ(c.temporaryFolder, GetPlatformFolder(kPlatformFolderTemporary));
    }
    // Reached even after a mismatch, since EXPECT_EQ does not leave the test.
    SetFolderVariables({saved[0] ? saved[0]->c_str() : nullptr, saved[1] ? saved[1]->c_str() : nullptr,
                        saved[2] ? saved[2]->c_str() : nullptr, saved[3] ? saved[3]->c_str() : nullptr});
}
