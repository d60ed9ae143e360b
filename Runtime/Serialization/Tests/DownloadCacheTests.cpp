/*
 * Tests the download cache on a real file system: its folder names, its info files, the index kept
 * in memory and the eviction that makes room. Each fixture test points the documents folder at a
 * new scratch folder, so the cache root derived from it starts empty. Entries are then made on
 * disk and reach the index either by a background scan or by hand, and the tests compare the index
 * with what is left on disk. Locks held by other processes are played by a forked child. The
 * process-wide shared cache is tested in a child process, since it is made once per process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"

namespace
{
// Every test of this binary keeps the documents folder, and with it the download cache's root,
// in a scratch folder: the shared cache may be made by any test that touches a cache entry.
class ScratchDocumentsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = ScratchPath("zolva-documents-XXXXXX");
        // mkdtemp fills in the X's inside the pattern's own buffer and returns a pointer to it, so
        // the result is copied into the member before the local string goes.
        m_Folder = mkdtemp(pattern.data());
        SetPlatformFolder(kPlatformFolderDocuments, m_Folder);
    }

    void TearDown() override
    {
        SetPlatformFolder(kPlatformFolderDocuments, std::string());
        DeleteFileOrDirectory(m_Folder.c_str());
    }

private:
    std::string m_Folder;
};

// Registration runs while statics are initialized, so the folder is set before the first test
// starts. The framework owns the environment and deletes it.
testing::Environment* const g_ScratchDocuments = testing::AddGlobalTestEnvironment(new ScratchDocumentsEnvironment);

const uint64_t kDay = 24 * 60 * 60;

// A live writer: a child process that holds an exclusive lock on a file until destroyed (locks
// are per process, so the test's own handles would not count).
class LockHolder
{
public:
    explicit LockHolder(const std::string& path)
    {
        // Two pipes with opposite jobs: "ready" brings one byte from the child once it has tried
        // to lock, and m_Release carries no data at all, since closing it is the signal.
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_Release) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0)
        {
            // The release pipe's write end stays with the test alone, so that closing it ends the child.
            close(m_Release[1]);
            close(ready[0]);
            // Creates the file if it is absent, so a "__lock" need not exist beforehand. The
            // descriptor stays open on purpose, because the lock lasts only as long as it does.
            const int file = open(path.c_str(), O_RDWR | O_CREAT, 0644);
            const char locked = file >= 0 && flock(file, LOCK_EX) == 0 ? 1 : 0;
            if (write(ready[1], &locked, 1) != 1)
                _exit(1);
            char done;
            // Blocks until the pipe reports its end, which happens when the last write end is
            // closed. This holds also if the test process dies, so the child does not outlive it
            // for long.
            while (read(m_Release[0], &done, 1) > 0)
            {
            }
            // Leaves without running exit handlers or destructors, which belong to the test
            // process and would otherwise run a second time here.
            _exit(0);
        }
        // Without this close the read below would wait forever if the child died before writing.
        // With it the read returns 0 and the lock counts as not held.
        close(ready[1]);
        close(m_Release[0]);
        char locked = 0;
        // The constructor returns only after the child has answered, so a test that sees IsHeld()
        // knows the lock is already in force.
        m_Held = read(ready[0], &locked, 1) == 1 && locked == 1;
        close(ready[0]);
    }

    ~LockHolder()
    {
        // The close must come before the wait, as the child ends only when this pipe closes. After
        // the wait the child is gone and its lock with it.
        close(m_Release[1]);
        if (m_Child > 0)
            waitpid(m_Child, nullptr, 0);
    }

    bool IsHeld() const { return m_Held; }

private:
    pid_t m_Child = -1;
    int m_Release[2] = {-1, -1};
    bool m_Held = false;
};

// Gives each test its own documents folder with an empty "Shared" cache in it, and puts the
// environment's folder back afterwards.
class DownloadCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("zolva-download-cache-XXXXXX");
        m_Documents = mkdtemp(pattern.data());
        m_SavedDocuments = GetPlatformFolder(kPlatformFolderDocuments);
        SetPlatformFolder(kPlatformFolderDocuments, m_Documents);
        // Asked for only after the documents folder is switched, because the path is derived from
        // that folder.
        m_Shared = GetCachePath("Shared", true);
        ASSERT_FALSE(m_Shared.empty());
    }

    void TearDown() override
    {
        SetPlatformFolder(kPlatformFolderDocuments, m_SavedDocuments);
        DeleteFileOrDirectory(m_Documents.c_str());
    }

    // An entry folder of the shared cache with a file of the given size and, unless time is 0, its
    // "__info" of that time.
    std::string MakeEntry(const std::string& name, uint64_t time, size_t bytes = 10) const
    {
        // The size on disk is the data plus the text of "__info". With time 600 and 10 bytes the
        // text is "-1", "600", "1" and "data", each with a line end, so 14 bytes, and the folder
        // measures 24.
        const std::string folder = AppendPathName(m_Shared, name);
        CreateDirectoryRecursive(folder.c_str());
        const std::string data(bytes, 'x');
        WriteToFile(data.data(), data.size(), AppendPathName(folder, "data").c_str());
        if (time != 0)
            WriteCacheFolderInfo(folder, {"data"}, time);
        return folder;
    }

    static void WaitForIndex(const DownloadCache& cache)
    {
        // Polls for about ten seconds at most, so a scan that hangs becomes a failure instead of a
        // stuck run.
        for (int i = 0; i < 1000 && !cache.IsIndexComplete(); ++i)
            Thread::Sleep(0.01);
        ASSERT_TRUE(cache.IsIndexComplete());
    }

    // Keeps the order of the index, which runs from the oldest entry to the newest. Comparing the
    // result therefore checks the order of eviction as well as the content.
    static std::vector<std::string> Folders(const DownloadCache& cache)
    {
        std::vector<std::string> folders;
        for (const CacheEntry& entry : cache.GetEntries())
            folders.push_back(GetLastPathNameComponent(entry.folder));
        return folders;
    }

    // A cache over "Shared" indexed by hand, with the given entries added in order.
    static void IndexByHand(DownloadCache& cache, const std::vector<std::string>& folders)
    {
        // With false no scan is started, so folders already on disk stay unknown until they are
        // added below. The order of adding is what breaks ties between equal times.
        cache.ReadIndex("Shared", false);
        for (const std::string& folder : folders)
            cache.AddEntryFolder(folder, int32_t(GetFolderSize(folder)));
    }

    std::string m_Documents;
    std::string m_SavedDocuments;
    std::string m_Shared;
};

bool CachePathExists(const std::string& path)
{
    return IsDirectoryCreated(path.c_str()) || IsFileCreated(path.c_str());
}
} // namespace

TEST_F(DownloadCacheTest, FoldersLieUnderTheLibraryFolder)
{
    EXPECT_EQ(GetCacheRootPath(), m_Documents + "/Library/ZolvaCache");
    EXPECT_EQ(GetCachePath("", false), GetCacheRootPath());
    EXPECT_EQ(m_Shared, GetCacheRootPath() + "/Shared");
    EXPECT_TRUE(IsDirectoryCreated(m_Shared.c_str()));
    EXPECT_EQ(GetCachePath("Other", false), GetCacheRootPath() + "/Other");
    EXPECT_FALSE(CachePathExists(GetCachePath("Other", false))) << "only asked for";
    // A plain file where a folder would be needed, so the request to create a path below it has to
    // give up and return an empty path.
    WriteToFile("x", 1, (m_Shared + "/blocked").c_str());
    EXPECT_EQ(GetCachePath("Shared/blocked/below", true), "") << "a file is in the way";

    const std::string temporary = GetTemporaryCacheFolder();
    EXPECT_TRUE(IsDirectoryCreated(temporary.c_str()));
    EXPECT_EQ(DeleteLastPathNameComponent(temporary), GetCacheRootPath() + "/Temp");
    EXPECT_EQ(GetLastPathNameComponent(temporary).size(), 32u);
    // Each call makes a new folder, so two writers never share one.
    EXPECT_NE(GetTemporaryCacheFolder(), temporary);
}

TEST_F(DownloadCacheTest, FolderNamesHashTheFileNameAndTheVersion)
{
    Hash128 version;
    // Gives the bytes 0x00, 0x11, 0x22 and so on up to 15 * 17 = 255, so every byte differs and
    // none overflows.
    for (int i = 0; i < 16; ++i)
        version.bytes[i] = uint8_t(i * 17);
    const std::string versionDigits = Hash128ToHexString(version);
    struct Row
    {
        const char* url;
        bool versioned;
        std::string hashed;
    };
    // Only the part after the last slash and before the query is hashed, followed by the version's
    // hex digits if there is a version. Entries from different hosts with the same file name and
    // version thus share a folder.
    const Row rows[] = {
        {"https://example.invalid/data/pack.bin?rev=7", false, "pack.bin"},
        {"https://example.invalid/data/pack.bin?rev=7", true, "pack.bin" + versionDigits},
        {"pack.bin", false, "pack.bin"},
        {"https://example.invalid/data/", false, ""},
    };
    for (const Row& row : rows)
    {
        const std::string name = DownloadCache::GetFolderNameForURL(row.url, row.versioned ? version : Hash128());
        EXPECT_EQ(name, SHA1Hex(row.hashed.data(), row.hashed.size())) << row.url << (row.versioned ? " versioned" : "");
        EXPECT_EQ(name.size(), 40u);
    }
}

// The text holds a negative first line, the time, the number of names and the names. Reading stops
// at the first thing that does not fit, but what was read before that is still handed out.
TEST_F(DownloadCacheTest, EntryInfoReadsBackWhatItCarries)
{
    struct Row
    {
        const char* text;
        bool wantNames;
        bool valid;
        uint64_t time;
        std::vector<std::string> names;
    };
    // Any negative first line will do, blank lines are skipped and text after the last name is
    // ignored. A count of 0 fails only when names are wanted, a negative count gives an empty
    // list, and a count above the names present fails but leaves those found.
    const Row rows[] = {
        {"-1\n600\n2\na.bin\nb.bin\n", true, true, 600, {"a.bin", "b.bin"}},
        {"-7\n\n600\n2\na.bin\nb.bin\nextra\n", true, true, 600, {"a.bin", "b.bin"}},
        {"5\n600\n2\na.bin\nb.bin\n", true, false, 0, {}},
        {"-1\n600\n0\n", false, true, 600, {}},
        {"-1\n600\n0\n", true, false, 600, {}},
        {"-1\n600\n", false, false, 600, {}},
        {"-1\n600\n3\na.bin\nb.bin\n", true, false, 600, {"a.bin", "b.bin"}},
        // A corrupt or hostile count: no list of two billion names.
        {"-1\n600\n2000000000\na.bin\n", true, false, 600, {"a.bin"}},
        {"-1\n600\n-4\nb.bin\n", true, true, 600, {}},
        {"", true, false, 0, {}},
    };
    const std::string folder = MakeEntry("info", 0);
    for (const Row& row : rows)
    {
        WriteToFile(row.text, strlen(row.text), (folder + "/__info").c_str());
        uint64_t time = 0;
        // A leftover value shows whether the list is cleared before it is filled. Rows whose first
        // line is not negative are left out of that check.
        std::vector<std::string> names = {"stale"};
        EXPECT_EQ(ReadCacheFolderInfo(folder, &time, row.wantNames ? &names : nullptr), row.valid) << row.text;
        EXPECT_EQ(time, row.time) << row.text;
        if (row.wantNames && row.text[0] == '-')
            EXPECT_EQ(names, row.names) << row.text;
    }
    EXPECT_FALSE(ReadCacheFolderInfo(m_Shared + "/missing", nullptr, nullptr));

    const std::vector<std::string> names = {"CAB-0f3a", "CAB-0f3a.resS"};
    const size_t written = WriteCacheFolderInfo(folder, names, 1234);
    std::string text;
    ASSERT_TRUE(ReadTextFile(text, (folder + "/__info").c_str()));
    EXPECT_EQ(text, "-1\n1234\n2\nCAB-0f3a\nCAB-0f3a.resS\n");
    // The result is the number of bytes written, here 3 + 5 + 2 + 9 + 14 = 33. That is why 0 can
    // stand for failure below.
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(WriteCacheFolderInfo(m_Shared + "/missing", names, 1234), 0u);
}

TEST_F(DownloadCacheTest, CacheInfoKeepsExpiryVersionAndOldestTime)
{
    struct Row
    {
        const char* text;
        bool valid;
        uint64_t expiry;
        uint64_t oldest;
    };
    // The expiry may stand alone, and the oldest time then reads as 0. Once a second line follows
    // it must be 1 and be followed by the oldest time; if not, the read fails but the expiry is
    // still delivered.
    const Row rows[] = {
        {"2000000000\n1\n1500\n", true, 2000000000, 1500},
        {"2000000000\n", true, 2000000000, 0},
        {"2000000000\n0\n1500\n", false, 2000000000, 0},
        {"2000000000\n1\n", false, 2000000000, 0},
        {"", false, 0, 0},
    };
    for (const Row& row : rows)
    {
        WriteToFile(row.text, strlen(row.text), (m_Shared + "/__info").c_str());
        uint64_t expiry = 0;
        uint64_t oldest = 0;
        EXPECT_EQ(ReadCacheRootInfo(m_Shared, &expiry, &oldest), row.valid) << row.text;
        EXPECT_EQ(expiry, row.expiry) << row.text;
        EXPECT_EQ(oldest, row.oldest) << row.text;
    }
}

// The writer of a streamed web file: a temporary folder, the files, "__info", the move into place
// and the index.
TEST_F(DownloadCacheTest, AWrittenEntryIsMovedIntoPlaceAndIndexed)
{
    DownloadCache cache;
    cache.ReadIndex("Shared", false);
    cache.SetMaximumBytes(1000);
    const std::string name = DownloadCache::GetFolderNameForURL("https://example.invalid/pack.bin", Hash128());
    const std::string target = cache.GetEntryPath(name, false);
    EXPECT_FALSE(CachePathExists(target));

    const std::string temporary = GetTemporaryCacheFolder();
    ASSERT_FALSE(temporary.empty());
    // Space is asked for before anything is written, and the limit of 1000 leaves room for the 600
    // bytes.
    ASSERT_TRUE(cache.RequestSpace(600));
    WriteToFile(std::string(600, 'b').data(), 600, (temporary + "/CAB-pack").c_str());
    // An empty name stands for the cache's own folder. Asking with true has it created, so the
    // target's parent exists when the move comes.
    EXPECT_EQ(cache.GetEntryPath("", true), m_Shared);
    // Written into the temporary folder after the data and before the move, so the entry appears
    // in the cache complete with its info.
    const size_t infoLength = WriteCacheFolderInfoNow(temporary, {"CAB-pack"});
    ASSERT_NE(infoLength, 0u);
    ASSERT_TRUE(MoveCacheFolderIntoPlace(temporary, target));
    EXPECT_FALSE(CachePathExists(temporary));
    EXPECT_FALSE(MoveCacheFolderIntoPlace(temporary, target)) << "nothing left to move";
    // The cache takes the size from the caller, so the length of "__info" has to be added to match
    // what GetFolderSize measures.
    cache.AddEntryFolder(target, int32_t(600 + infoLength));

    uint64_t time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(ReadCacheFolderInfo(target, &time, &names));
    EXPECT_EQ(names, std::vector<std::string>{"CAB-pack"});
    // The subtraction is unsigned, so a time in the future would wrap to a huge number and fail as
    // well.
    EXPECT_LE(GetCurrentTimeSeconds() - time, 5u);
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.GetEntries()[0].folder, target);
    EXPECT_EQ(cache.GetEntries()[0].time, time);
    EXPECT_EQ(cache.GetUsedBytes(), 600 + infoLength);
    EXPECT_EQ(GetFolderSize(target), int64_t(600 + infoLength));
    EXPECT_EQ(GetFolderSize(target + "/CAB-pack"), 0) << "a file is no folder";
}

// Shows what the index takes from where: the version from the digits after "@", the time from
// "__info" and the size from the argument alone.
TEST_F(DownloadCacheTest, IndexingRecordsVersionsAndSizes)
{
    const uint64_t now = GetCurrentTimeSeconds();
    const std::string versioned = MakeEntry("0123abcd@42", now - 50, 100);
    const std::string plain = MakeEntry("4567ef01", now - 60, 20);
    DownloadCache cache;
    cache.ReadIndex("Shared", false);
    cache.AddEntryFolder(versioned, 100);
    cache.AddEntryFolder(plain, -1);
    const std::vector<CacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Added second but ten seconds older, so it comes first.
    EXPECT_EQ(entries[0].folder, plain);
    EXPECT_EQ(entries[0].version, 0);
    EXPECT_EQ(entries[0].size, ~uint64_t(0)) << "sizes are signed 32-bit counts";
    EXPECT_EQ(entries[1].version, 42);
    EXPECT_EQ(entries[1].time, now - 50);
    // The size of -1 widens to the largest 64-bit number, and adding it wraps: 100 + (2^64 - 1)
    // gives 99.
    EXPECT_EQ(cache.GetUsedBytes(), 99u);
}

TEST_F(DownloadCacheTest, ScanDeletesExpiredEntriesAndIndexesTheRestOldestFirst)
{
    const uint64_t now = GetCurrentTimeSeconds();
    // The two ages lie one day on either side of 150 days, so this pair brackets the point where
    // the scan starts to delete.
    const std::string expired = MakeEntry("aaaa", now - 151 * kDay);
    const std::string recent = MakeEntry("bbbb", now - 149 * kDay);
    // Its time counts as 0, yet the scan keeps it: a missing "__info" makes an entry the oldest,
    // not an expired one.
    const std::string withoutInfo = MakeEntry("cccc", 0);
    WriteToFile("loose", 5, (m_Shared + "/loose").c_str());
    DownloadCache cache;
    cache.SetMaximumBytes(1u << 20);
    ASSERT_TRUE(cache.ReadIndex("Shared", true));
    WaitForIndex(cache);

    EXPECT_FALSE(CachePathExists(expired)) << "151 days unused";
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"cccc", "bbbb"})) << "no __info is time 0, the oldest";
    EXPECT_EQ(cache.GetUsedBytes(), uint64_t(GetFolderSize(recent) + GetFolderSize(withoutInfo)));
    uint64_t expiry = 0;
    // Starts at 1 so that the 0 expected below has to come from the file.
    uint64_t oldest = 1;
    EXPECT_TRUE(ReadCacheRootInfo(m_Shared, &expiry, &oldest));
    EXPECT_EQ(oldest, 0u);
    EXPECT_EQ(expiry, cache.GetExpiryTime());
    EXPECT_GE(expiry, now + DownloadCache::kLifetimeSeconds);

    // The entry without "__info" goes first.
    cache.SetMaximumBytes(cache.GetUsedBytes());
    // The limit was just set to the bytes in use, so even one more byte forces an eviction, and
    // one entry is enough.
    EXPECT_TRUE(cache.RequestSpace(1));
    EXPECT_FALSE(CachePathExists(withoutInfo));
    EXPECT_TRUE(CachePathExists(recent));
    EXPECT_EQ(Folders(cache), std::vector<std::string>{"bbbb"});
}

// All five entries have the same size S, since their data and the number of digits in their times
// are equal. The limit is 5S, which makes it easy to count how many must go for each request.
TEST_F(DownloadCacheTest, SpaceRequestsEvictTheOldestUnlockedEntriesInIndexingOrder)
{
    const uint64_t now = GetCurrentTimeSeconds();
    const std::string locked = MakeEntry("e0", now - 900);
    const std::string withLockedFile = MakeEntry("e1", now - 800);
    // Equal times: the one indexed first goes first, whatever the names.
    const std::string sameTimeFirst = MakeEntry("e3", now - 700);
    const std::string sameTimeSecond = MakeEntry("e2", now - 700);
    const std::string newest = MakeEntry("e4", now - 100);
    DownloadCache cache;
    IndexByHand(cache, {newest, locked, withLockedFile, sameTimeFirst, sameTimeSecond});
    const uint64_t entrySize = uint64_t(GetFolderSize(newest));
    cache.SetMaximumBytes(0);

    // The limit is 0 and five entries are over it, but a request for nothing neither fails nor
    // evicts.
    EXPECT_TRUE(cache.RequestSpace(0)) << "nothing is needed";
    EXPECT_EQ(cache.GetEntries().size(), 5u);

    // Two kinds of protection are set up: e0 is locked through the cache itself, and e1 through a
    // lock that another process holds on its data file.
    cache.LockEntry(locked);
    LockHolder writer(withLockedFile + "/data");
    ASSERT_TRUE(writer.IsHeld());
    cache.SetMaximumBytes(cache.GetUsedBytes());
    // 5S in use plus S is one too many. e0 and e1 are older but locked, so e3 goes, being indexed
    // before e2 with the same time.
    EXPECT_TRUE(cache.RequestSpace(entrySize));
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"e0", "e1", "e2", "e4"}));
    // 4S in use plus 2S is again one over, so e2 goes and 3S + 2S fits exactly.
    EXPECT_TRUE(cache.RequestSpace(2 * entrySize));
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"e0", "e1", "e4"}));

    // A request that cannot be met still evicts what it can on the way: e4 is gone although the
    // answer is false.
    EXPECT_FALSE(cache.RequestSpace(10 * entrySize)) << "the locked entries cannot make room";
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"e0", "e1"}));
    EXPECT_TRUE(CachePathExists(locked));
    EXPECT_TRUE(CachePathExists(withLockedFile));

    // A folder that is gone stays indexed; it frees nothing.
    cache.UnlockEntry(locked);
    DeleteFileOrDirectory(locked.c_str());
    EXPECT_FALSE(cache.RequestSpace(10 * entrySize));
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"e0", "e1"}));
}

TEST_F(DownloadCacheTest, TouchingMovesAnEntryToItsNewTime)
{
    const uint64_t now = GetCurrentTimeSeconds();
    const std::string first = MakeEntry("t1", now - 300);
    const std::string second = MakeEntry("t2", now - 200);
    DownloadCache cache;
    IndexByHand(cache, {first, second});
    cache.TouchEntry(first, now);
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"t2", "t1"}));
    EXPECT_EQ(cache.GetEntries()[1].time, now);
    cache.TouchEntry(m_Shared + "/absent", 1);
    // Paths are compared with case, so "T2" does not match the entry "t2".
    cache.TouchEntry(m_Shared + "/T2", 1);
    EXPECT_EQ(Folders(cache), (std::vector<std::string>{"t2", "t1"})) << "only an indexed folder moves";
    uint64_t written = 0;
    ASSERT_TRUE(ReadCacheFolderInfo(first, &written, nullptr));
    EXPECT_EQ(written, now - 300) << "touching leaves the entry's __info";
}

// A damaged cache neither stalls nor misleads the scan: links are never followed (two back to
// their entry folder, one to a folder outside the cache), a named pipe as "__info" is never
// opened, and a huge sparse "__info" is read at its start alone.
TEST_F(DownloadCacheTest, ADamagedCacheIsScannedWithoutFollowingLinksOrOpeningPipes)
{
    const uint64_t now = GetCurrentTimeSeconds();
    const std::string looped = MakeEntry("looped", now - 10, 10);
    // Measured before the links are added, so the size found by the scan must not count them or
    // what they lead to.
    const int64_t loopedSize = GetFolderSize(looped);
    ASSERT_EQ(symlink(looped.c_str(), (looped + "/back").c_str()), 0);
    ASSERT_EQ(symlink(looped.c_str(), (looped + "/again").c_str()), 0);
    const std::string outside = AppendPathName(m_Documents, "outside");
    CreateDirectoryRecursive(outside.c_str());
    const std::string large(5000, 'o');
    WriteToFile(large.data(), large.size(), AppendPathName(outside, "large").c_str());
    ASSERT_EQ(symlink(outside.c_str(), (looped + "/out").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), AppendPathName(m_Shared, "linked").c_str()), 0);

    // A time of 0 makes no "__info", which leaves the name free for the pipe.
    const std::string piped = MakeEntry("piped", 0, 20);
    ASSERT_EQ(mkfifo((piped + "/__info").c_str(), 0600), 0);
    const std::string sparse = MakeEntry("sparse", now - 30, 30);
    // Grows the file to 3 GiB without storing that much; the valid text stays at its start. The
    // cast comes before the shift because 3 << 30 does not fit a 32-bit int.
    ASSERT_EQ(truncate((sparse + "/__info").c_str(), off_t(3) << 30), 0);

    DownloadCache cache;
    cache.ReadIndex("Shared", true);
    WaitForIndex(cache);
    std::vector<CacheEntry> entries = cache.GetEntries();
    // The index is ordered by time, which would give piped, sparse, looped. Sorting by folder lets
    // the checks below use fixed positions.
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) { return a.folder < b.folder; });
    // The link named "linked" in the cache folder is not an entry, even though it leads to a
    // folder.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].folder, looped);
    EXPECT_EQ(entries[0].size, uint64_t(loopedSize));
    EXPECT_EQ(entries[0].time, now - 10);
    EXPECT_EQ(entries[1].folder, piped);
    EXPECT_EQ(entries[1].size, 20u);
    EXPECT_EQ(entries[1].time, 0u);
    EXPECT_EQ(entries[2].folder, sparse);
    EXPECT_EQ(entries[2].time, now - 30);
}

// A temporary folder whose "__lock" is a named pipe holds no writer's lock: it is cleaned at once.
TEST_F(DownloadCacheTest, ATemporaryFolderWithAPipeForItsLockIsCleaned)
{
    const std::string temporary = GetTemporaryCacheFolder();
    ASSERT_EQ(mkfifo((temporary + "/__lock").c_str(), 0600), 0);
    CleanTemporaryCacheFolders();
    EXPECT_FALSE(CachePathExists(temporary));
}

// Writing an entry's "__info" or taking its "__lock" over a named pipe fails at once, where an
// open would wait for a reader that never comes; the pipe stays as it was.
TEST_F(DownloadCacheTest, WritesOverAPipeFailWithoutWaiting)
{
    const std::string piped = MakeEntry("piped", 0, 20);
    const std::string info = piped + "/__info";
    const std::string lock = piped + "/__lock";
    ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    // Both start with the opposite of the expected result, so the checks at the end fail if the
    // writer never sets them.
    size_t written = 1;
    bool locked = true;
    std::thread writer([&] {
        written = WriteCacheFolderInfo(piped, {"data"}, GetCurrentTimeSeconds());
        {
            CacheEntryLock entryLock(piped, {"data"});
            locked = entryLock.IsHeld();
        }
        done = true;
    });
    // Gives the writer about five seconds. It runs in a thread of its own so that a blocked open
    // cannot hang the test.
    for (int i = 0; i < 500 && !done; ++i)
        Thread::Sleep(0.01);
    // Taken before the rescue loop below, since done turns true afterwards in either case and
    // would hide a writer that had waited.
    const bool ended = done;
    // Should the writer wait in an open, a reader lets it go.
    while (!done)
    {
        for (const std::string& pipe : {info, lock})
        {
            // An open for reading with O_NONBLOCK returns at once and releases a writer blocked on
            // the same pipe. The loop repeats because the writer may reach the second pipe only
            // after the first lets it go.
            const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            if (reader >= 0)
                close(reader);
        }
        Thread::Sleep(0.01);
    }
    // The plain variables written by the thread are read only after the join.
    writer.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(locked);
    struct stat status;
    ASSERT_EQ(lstat(info.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(DownloadCacheTest, DestroyingACacheMidScanJoinsItsThread)
{
    // At 200 days every entry is due for deletion, so the scan has 300 folders to remove and is
    // likely still busy when the cache is destroyed.
    const uint64_t expired = GetCurrentTimeSeconds() - 200 * kDay;
    for (int i = 0; i < 300; ++i)
        MakeEntry("expired" + std::to_string(1000 + i), expired, 1);
    auto* cache = new DownloadCache();
    cache->ReadIndex("Shared", true);
    delete cache;
    std::set<std::string> before;
    // How many entries survive depends on timing and is not checked. What counts is that two
    // listings taken 50 ms apart agree, as a thread still deleting would shrink the second.
    GetFolderContentsAtPath(m_Shared.c_str(), before);
    Thread::Sleep(0.05);
    std::set<std::string> after;
    GetFolderContentsAtPath(m_Shared.c_str(), after);
    EXPECT_EQ(before, after) << "no scan runs after the cache is gone";
}

namespace
{
// Two threads ask for the manager first, together; the shared cache starts over a root holding
// temporary folders of an earlier run: abandoned ones, and one a live writer still fills.
int CheckSharedCacheFromTwoThreads()
{
    const std::string root = GetCacheRootPath();
    CreateDirectoryRecursive((root + "/Shared").c_str());
    // Three cases for the clean-up: no "__lock" at all, a "__lock" that nobody holds, and one
    // locked by a live process. Only the last folder may stay.
    const std::string abandoned = GetTemporaryCacheFolder();
    const std::string lockedByNobody = GetTemporaryCacheFolder();
    WriteToFile("", 0, (lockedByNobody + "/__lock").c_str());
    const std::string writing = GetTemporaryCacheFolder();
    // The child is forked before the threads below are started, so the fork does not copy a
    // process in the middle of their work.
    LockHolder writer(writing + "/__lock");

    std::atomic<bool> go{false};
    DownloadCacheManager* seen[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (DownloadCacheManager*& manager : seen)
    {
        threads.emplace_back([&go, &manager] {
            // Both threads spin here until the flag is set, so that their first calls come as
            // close together as possible.
            while (!go.load())
            {
            }
            manager = GetDownloadCacheManager();
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    // Each check has its own exit code, so a failed run tells which one it was. This one covers
    // the lock and the single manager, which a later call must return as well.
    if (!writer.IsHeld() || seen[0] == nullptr || seen[0] != seen[1] || seen[0] != GetDownloadCacheManager())
        return 10;
    DownloadCache* cache = seen[0]->GetCurrentCache();
    // The number is 2^63 - 1, the largest signed 64-bit value, so the shared cache starts with
    // practically no limit.
    if (cache == nullptr || cache->GetMaximumBytes() != 9223372036854775807ull)
        return 11;
    if (CachePathExists(abandoned) || CachePathExists(lockedByNobody) || !CachePathExists(writing))
        return 12;
    // The start-up index in the root, written before the cache's folder was set.
    uint64_t expiry = 0;
    uint64_t oldest = 1;
    if (!ReadCacheRootInfo(root, &expiry, &oldest) || oldest != 0 || expiry < GetCurrentTimeSeconds())
        return 13;
    fprintf(stderr, "shared cache made once\n");
    return 0;
}

// In the death test's child, which ends by exit: its documents folder, and the one this binary's
// environment made for the child, are removed before.
int StartSharedCacheFromTwoThreads()
{
    // Read before the setting is replaced below, as the path could not be found afterwards. The
    // child ends by exit, so the environment's TearDown never runs to remove that folder.
    const std::string environmentFolder = GetPlatformFolder(kPlatformFolderDocuments);
    std::string folder = ScratchPath("zolva-shared-cache-XXXXXX");
    if (mkdtemp(folder.data()) == nullptr)
        return 9;
    SetPlatformFolder(kPlatformFolderDocuments, folder);
    // The helper's LockHolder is destroyed when it returns, so its child is gone before the
    // folders are deleted.
    const int result = CheckSharedCacheFromTwoThreads();
    DeleteFileOrDirectory(folder.c_str());
    DeleteFileOrDirectory(environmentFolder.c_str());
    return result;
}
} // namespace

// The shared cache is made once per process, so this runs in a process of its own.
TEST(DownloadCacheManager, SharedCacheIsMadeOnceAndCleansTheTemporaryFolders)
{
    // In this style the binary is started again and runs just this test, so the child has not yet
    // made the shared cache, whatever other tests did before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both conditions must hold: exit code 0 and the message on stderr, which is printed only
    // after the last check has passed.
    EXPECT_EXIT(exit(StartSharedCacheFromTwoThreads()), testing::ExitedWithCode(0), "shared cache made once");
}
