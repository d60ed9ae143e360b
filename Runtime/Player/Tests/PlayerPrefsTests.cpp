/*
 * Checks that a key-value store on disk comes back intact after a restart, after a save that stops
 * before its rename and after two threads save to one path, and that unreadable files load as
 * empty. Every test works in a scratch folder that SetUp makes and TearDown removes, and the usual
 * pattern is to save through one UserDefaults and load the same path through a second. The last
 * test goes through the static PlayerPrefs functions, which act on the store last given to
 * SetStore.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

namespace
{
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer and
        // afterwards holds the real folder name.
        std::string pattern = ScratchPath("zolva-prefs-XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
        // Nothing here creates "sub", so the first save has to make it.
        path = folder + "/sub/UserDefaults";
    }
    void TearDown() override
    {
        // The store was a local of the test body and is gone by now, so the static pointer to it
        // is cleared before another test runs.
        PlayerPrefs::SetStore(nullptr);
        // The store and any temporary file an interrupted save left beside it.
        const std::string sub = folder + "/sub";
        if (DIR* dir = opendir(sub.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                if (entry->d_name[0] != '.')
                    unlink((sub + "/" + entry->d_name).c_str());
            }
            closedir(dir);
        }
        // rmdir removes empty folders only, hence the files first, then the inner folder, then the
        // outer one.
        rmdir(sub.c_str());
        rmdir(folder.c_str());
    }
    std::string ReadFile() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder;
    std::string path;
};
}

TEST_F(PlayerPrefsTest, TypedValuesSurviveARestart)
{
    {
        UserDefaults store(path);
        store.SetInteger("count", -7);
        // 0.1 has no exact binary form, so the exact comparison after the reload fails if the file
        // drops any precision.
        store.SetFloat("volume", 0.1);
        store.SetString("name", "line one\nline two @ \xC3\xA9");
        store.SetString("", "empty key");
        ASSERT_TRUE(store.Synchronize());
    }
    UserDefaults reopened(path);
    ASSERT_TRUE(reopened.Load());
    EXPECT_EQ(4u, reopened.Count());
    // std::get throws when the variant holds another type, so the stored type is checked along
    // with the value.
    EXPECT_EQ(int64_t{-7}, std::get<int64_t>(*reopened.Find("count")));
    EXPECT_EQ(0.1, std::get<double>(*reopened.Find("volume")));
    EXPECT_EQ("line one\nline two @ \xC3\xA9", std::get<std::string>(*reopened.Find("name")));
    EXPECT_EQ("empty key", std::get<std::string>(*reopened.Find("")));
}

TEST_F(PlayerPrefsTest, SaveInterruptedBeforeTheRenameKeepsTheOldFile)
{
    UserDefaults store(path);
    store.SetInteger("level", 3);
    ASSERT_TRUE(store.Synchronize());
    const std::string before = ReadFile();

    store.SetInteger("level", 4);
    // The save now gives up after preparing the new contents but before they replace the old file,
    // so level must still read 3, not 4.
    store.SetFailBeforeRename(true);
    EXPECT_FALSE(store.Synchronize());
    EXPECT_EQ(before, ReadFile());

    UserDefaults reopened(path);
    ASSERT_TRUE(reopened.Load());
    EXPECT_EQ(int64_t{3}, std::get<int64_t>(*reopened.Find("level")));
}

// Two players saving one store at once: every save succeeds and the file stays whole.
TEST_F(PlayerPrefsTest, ConcurrentSavesOfOneStoreEachSucceed)
{
    // Each thread has its own UserDefaults, and only the path is shared. Writer 0 pads with 4096
    // times 'a' and writer 1 with 'b'.
    auto saveRepeatedly = [this](int64_t value, int& failures) {
        UserDefaults store(path);
        store.SetInteger("writer", value);
        store.SetString("padding", std::string(4096, char('a' + value)));
        for (int i = 0; i < 40; ++i)
            failures += store.Synchronize() ? 0 : 1;
    };
    int failures[2] = {0, 0};
    std::thread first(saveRepeatedly, 0, std::ref(failures[0]));
    std::thread second(saveRepeatedly, 1, std::ref(failures[1]));
    first.join();
    second.join();
    EXPECT_EQ(0, failures[0]);
    EXPECT_EQ(0, failures[1]);

    UserDefaults reopened(path);
    ASSERT_TRUE(reopened.Load());
    const int64_t writer = std::get<int64_t>(*reopened.Find("writer"));
    // Either thread may save last, so the test accepts both writers but demands the padding that
    // belongs to the one found.
    EXPECT_EQ(std::string(4096, char('a' + writer)), std::get<std::string>(*reopened.Find("padding")));
}

TEST_F(PlayerPrefsTest, DamagedOrForeignFilesStartEmpty)
{
    const char* contents[] = {
        "not a defaults file",
        "ZolvaUserDefaults 1\ni 3 1\nabc", // cut short
        "ZolvaUserDefaults 1\ni 3 2\nabcx1\n", // not a number
        "ZolvaUserDefaults 1\nq 1 1\nab\n", // unknown kind
        "ZolvaUserDefaults 1\ns 99999999999 1\nab\n", // lengths past the end
        "ZolvaUserDefaults 1\ns 1 1 extra\nab\n",
    };
    // Saving an empty store creates the "sub" folder, which the ofstream below could not do.
    UserDefaults seed(path);
    ASSERT_TRUE(seed.Synchronize());
    for (const char* text : contents)
    {
        SCOPED_TRACE(text);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        UserDefaults store(path);
        // A value set before the failed Load must be gone afterwards, not merged with the file.
        store.SetInteger("stale", 1);
        EXPECT_FALSE(store.Load());
        EXPECT_EQ(0u, store.Count());
    }
}

TEST_F(PlayerPrefsTest, PrefsKeepIntegersAndStringsApartAndConvertKeys)
{
    UserDefaults store(path);
    PlayerPrefs::SetStore(&store);
    EXPECT_TRUE(PlayerPrefs::SetInt("a@b", 5));
    EXPECT_EQ(5, PlayerPrefs::GetInt("a_b", 0));
    EXPECT_TRUE(PlayerPrefs::SetString("text", "hello"));
    // An entry of another type counts as absent, so the caller's default comes back.
    EXPECT_EQ(9, PlayerPrefs::GetInt("text", 9));
    EXPECT_EQ("fallback", PlayerPrefs::GetString("a_b", "fallback"));
    store.SetFloat("ratio", 2.5);
    EXPECT_EQ(-1, PlayerPrefs::GetInt("ratio", -1));
    EXPECT_EQ("plain", PlayerPrefs::ConvertKey("plain"));
    // 2^32 + 3 does not fit an int, and the read keeps the low 32 bits, which are 3.
    store.SetInteger("wide", (int64_t{1} << 32) + 3);
    EXPECT_EQ(3, PlayerPrefs::GetInt("wide", 0));
    ASSERT_TRUE(PlayerPrefs::Sync());

    UserDefaults reopened(path);
    ASSERT_TRUE(reopened.Load());
    PlayerPrefs::SetStore(&reopened);
    EXPECT_EQ(5, PlayerPrefs::GetInt("a@b", 0));
    EXPECT_EQ("hello", PlayerPrefs::GetString("text", ""));
}
