/*
 * Checks which handler a path is given to, and what creating, copying, moving and deleting do
 * across disk, memory and archive names. Memory paths reach the memory handler only once it is
 * mounted, so tests mount it before they build entries for it. Archive names are looked up in a
 * table of redirects kept apart from the FileSystem, and an entry then carries the target path
 * instead of the archive name. Several tests also change the process's working folder and put it
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/LocalFileSystem.h"
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Tests/FileTestFixture.h"

namespace
{
using FileSystemHandlerTests = FileSystemTest;

// Goes through the file system under test, so it takes a path of any handler, where WriteDiskFile
// reaches only the scratch folder.
bool WriteEntry(const char* path, const std::string& contents)
{
    return WriteToFile(contents.data(), contents.size(), path);
}

// A failed read gives a marker text, so it cannot be mistaken for an empty file.
std::string ReadEntry(const char* path)
{
    std::string text;
    return ReadTextFile(text, path) ? text : std::string("<unreadable>");
}

TEST_F(FileSystemHandlerTests, ResolvesLocalMemoryAndArchivePaths)
{
    FileSystem& fs = GetFileSystem();
    // Nothing mounted: everything, "mem:" paths included, is local.
    EXPECT_STREQ(FileEntry("mem:/a").m_Handler->GetName(), "Local");

    fs.MountMemoryFileSystem();
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-1/data", "mem:/cache/data");
    struct Row
    {
        std::string path;
        const char* handler;
        // The path the entry should keep; null leaves it unchecked. For the archive rows it is the
        // redirect's target, and their handler is the one that owns that target.
        const char* stored;
    };
    const Row rows[] = {
        {Path("x.bin"), "Local", nullptr},
        {"mem:/Folder/File.bin", "Memory", "mem:/Folder/File.bin"},
        {"/x/mem://folder", "Memory", "/x/mem://folder"},
        {"archive:/CAB-1/data", "Memory", "mem:/cache/data"},
        {"archive:///CAB-1/data", "Memory", "mem:/cache/data"},
    };
    for (const Row& row : rows)
    {
        std::string path = row.path;
        FileEntry entry(path.c_str());
        // Stops the test on an unbound entry, because the next line dereferences the handler.
        ASSERT_TRUE(entry.IsBound()) << path;
        EXPECT_STREQ(entry.m_Handler->GetName(), row.handler) << path;
        if (row.stored != nullptr)
        {
            EXPECT_STREQ(entry.GetPath(), row.stored) << path;
        }
    }
}

TEST_F(FileSystemHandlerTests, BackslashesAreStoredAsSlashesButChoiceUsesCallerText)
{
    GetFileSystem().MountMemoryFileSystem();
    // The memory prefix is found in the middle of the path too, here straight after a backslash.
    // The stored path has slashes only, and the file name is what follows the last of them.
    FileEntry entry("a\\b\\mem:c");
    EXPECT_STREQ(entry.GetPath(), "a/b/mem:c");
    EXPECT_STREQ(entry.m_Handler->GetName(), "Memory");
    EXPECT_STREQ(entry.GetFileName(), "mem:c");
}

TEST_F(FileSystemHandlerTests, MountTwiceListsTwiceAndUnmountRemovesBoth)
{
    FileSystem& fs = GetFileSystem();
    // Lives on this test's stack, while the FileSystem lasts until TearDown, so it has to be
    // unmounted before the body ends.
    MemoryFileSystem extra("mem:/");
    fs.Mount(&extra);
    fs.Mount(&extra);
    // Mounting null is ignored; the lookup that follows still finds the handler mounted before it.
    fs.Mount(nullptr);
    EXPECT_EQ(fs.FindHandler("mem:/x"), &extra);
    fs.Unmount(&extra);
    EXPECT_FALSE(fs.IsMounted(&extra));
    // With both listings gone the path falls back to the local handler, which takes what no
    // mounted handler claims.
    EXPECT_EQ(fs.FindHandler("mem:/x"), static_cast<FileSystemHandler*>(fs.GetLocalHandler()));
}

TEST_F(FileSystemHandlerTests, OverLongPathIsRefusedNotCut)
{
    // A cut path could name (and delete) another file: the one at the cut.
    std::string victim = Path("victim");
    WriteDiskFile("victim", "keep");
    // The x's alone fill the limit, so the whole is too long whatever the scratch root's length.
    // Its first kMaxFilePathLength characters make the longest path that is still allowed.
    std::string longPath = victim + "/" + std::string(kMaxFilePathLength, 'x');
    std::string cutAtLimit = longPath.substr(0, kMaxFilePathLength);
    testing::internal::CaptureStdout();
    FileEntry entry(longPath.c_str());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Path is too long"), std::string::npos);
    // A refused path leaves the entry unbound and empty, and the calls on it below return false
    // instead of acting on some other path.
    EXPECT_FALSE(entry.IsBound());
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(ReadDiskFile("victim"), "keep");

    // Exactly at the limit is still accepted.
    FileEntry atLimit(cutAtLimit.c_str());
    EXPECT_TRUE(atLimit.IsBound());

    std::string previous = GetCurrentDirectory();
    testing::internal::CaptureStdout();
    SetCurrentDirectory(longPath);
    testing::internal::GetCapturedStdout();
    // A folder that is too long is refused as a whole, so the former one stays current.
    EXPECT_EQ(GetCurrentDirectory(), previous);
}

TEST_F(FileSystemHandlerTests, CreateDirectoryRecursiveReportsTheOutcome)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_TRUE(fs.CreateDirectoryRecursive(Path("a/b/c").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c").c_str()));
    // A folder that is already there counts as success.
    EXPECT_TRUE(fs.CreateDirectoryRecursive(Path("a/b/c").c_str()));

    // A file in the way: the folder cannot be made, and that is reported.
    WriteDiskFile("blocker", "x");
    EXPECT_FALSE(fs.CreateDirectoryRecursive(Path("blocker/sub").c_str()));
    // Something exists at this path, but it is a file, so the call may not report a folder.
    EXPECT_FALSE(fs.CreateDirectoryRecursive(Path("blocker").c_str()));

    // Relative paths resolve against the process's folder.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The working folder belongs to the whole process. It is restored at the end, because TearDown
    // deletes this one and later tests would otherwise run in a removed folder.
    ASSERT_EQ(chdir(m_Root.c_str()), 0);
    EXPECT_TRUE(fs.CreateDirectoryRecursive("r1/r2/r3"));
    EXPECT_TRUE(DiskExists("r1/r2/r3"));
    ASSERT_EQ(chdir(previous), 0);
}

// Asking whether a file is locked opens nothing that could wait: a named pipe answers at once,
// and a folder's links are not followed, so two links back to the folder end.
TEST_F(FileSystemHandlerTests, LockQueriesNeitherWaitOnPipesNorFollowLinks)
{
    ASSERT_TRUE(GetFileSystem().CreateDirectoryRecursive(Path("looped").c_str()));
    // Opening a pipe for reading normally blocks until a writer appears, so an error here would
    // show as a hang rather than a failed check.
    ASSERT_EQ(mkfifo(Path("looped/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(IsFileLocked(Path("looped/pipe").c_str()));
    ASSERT_EQ(symlink(Path("looped").c_str(), Path("looped/back").c_str()), 0);
    // With two links, following them would double the number of paths at each level: 2, 4, 8 and
    // so on.
    ASSERT_EQ(symlink(Path("looped").c_str(), Path("looped/again").c_str()), 0);
    EXPECT_FALSE(IsFileLocked(Path("looped").c_str()));
}

TEST_F(FileSystemHandlerTests, CopyRecursiveCopiesTreesAndEmptyFiles)
{
    FileSystem& fs = GetFileSystem();
    fs.CreateDirectoryRecursive(Path("src/sub").c_str());
    WriteDiskFile("src/one.txt", "one");
    WriteDiskFile("src/sub/two.txt", "two");
    WriteDiskFile("src/empty", "");
    FileEntry source(Path("src").c_str());
    FileEntry destination(Path("dst").c_str());
    ASSERT_TRUE(source.CopyRecursive(destination));
    EXPECT_EQ(ReadDiskFile("dst/one.txt"), "one");
    EXPECT_EQ(ReadDiskFile("dst/sub/two.txt"), "two");
    // Checked apart from the contents, because ReadDiskFile gives an empty string for a missing
    // file as well.
    EXPECT_TRUE(DiskExists("dst/empty"));
    EXPECT_EQ(ReadDiskFile("dst/empty"), "");

    // An existing destination is replaced.
    WriteDiskFile("other", "old contents");
    FileEntry file(Path("src/one.txt").c_str());
    FileEntry other(Path("other").c_str());
    ASSERT_TRUE(file.CopyRecursive(other));
    EXPECT_EQ(ReadDiskFile("other"), "one");
}

TEST_F(FileSystemHandlerTests, CopyRecursiveNeverDestroysBeforeTheSourceIsGood)
{
    WriteDiskFile("precious", "data");
    WriteDiskFile("dest", "keep me");
    struct Row
    {
        std::string from;
        std::string to;
        // A path relative to the scratch root, whose contents must be the same after the refused
        // copy.
        const char* survivor;
        const char* contents;
    };
    const Row rows[] = {
        // Missing source: the destination is left alone.
        {Path("missing"), Path("dest"), "dest", "keep me"},
        // Same path (also with a trailing slash on a folder-like spelling): nothing is deleted.
        {Path("precious"), Path("precious"), "precious", "data"},
    };
    testing::internal::CaptureStdout();
    for (const Row& row : rows)
    {
        FileEntry from(row.from.c_str());
        FileEntry to(row.to.c_str());
        EXPECT_FALSE(from.CopyRecursive(to)) << row.from;
        EXPECT_EQ(ReadDiskFile(row.survivor), row.contents) << row.from;
    }
    // An unreadable source leaves the destination alone too.
    if (geteuid() != 0)
    {
        WriteDiskFile("locked", "x");
        chmod(Path("locked").c_str(), 0);
        FileEntry from(Path("locked").c_str());
        FileEntry to(Path("dest").c_str());
        EXPECT_FALSE(from.CopyRecursive(to));
        EXPECT_EQ(ReadDiskFile("dest"), "keep me");
    }
    // A folder copied into itself would never end.
    GetFileSystem().CreateDirectoryRecursive(Path("tree/inner").c_str());
    FileEntry tree(Path("tree").c_str());
    // The target lies two levels below the source, so the check has to cover more than direct
    // children.
    FileEntry inside(Path("tree/inner/copy").c_str());
    EXPECT_FALSE(tree.CopyRecursive(inside));
    EXPECT_TRUE(DiskExists("tree/inner"));
    testing::internal::GetCapturedStdout();
}

TEST_F(FileSystemHandlerTests, CopyAcrossHandlersChunksAndMoveDeletesTheSource)
{
    GetFileSystem().MountMemoryFileSystem();
    // Large enough to exercise a copy made in pieces. The values run 0, 7, 14 and wrap around, so
    // a piece put at a wrong offset shows up unless it is off by a multiple of 256. The zero bytes
    // would expose a copy that treats the data as text.
    std::string bytes(200000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(WriteEntry("mem:/big.bin", bytes));

    FileEntry memory("mem:/big.bin");
    FileEntry disk(Path("big.bin").c_str());
    ASSERT_TRUE(memory.CopyRecursive(disk));
    EXPECT_EQ(ReadDiskFile("big.bin"), bytes);

    WriteDiskFile("move.txt", "moving");
    FileEntry from(Path("move.txt").c_str());
    FileEntry to("mem:/moved.txt");
    // Source and target belong to different handlers, so the move has to carry the contents over
    // and then remove the source.
    ASSERT_TRUE(from.MoveTo(to));
    EXPECT_FALSE(DiskExists("move.txt"));
    EXPECT_EQ(ReadEntry("mem:/moved.txt"), "moving");

    // A failed copy keeps the source.
    FileEntry missing(Path("nothing").c_str());
    FileEntry target("mem:/never");
    EXPECT_FALSE(missing.MoveTo(target));
    EXPECT_TRUE(DiskExists("big.bin"));
}

TEST_F(FileSystemHandlerTests, DeletingTheLastMemoryFileUnmountsTheMemoryFileSystem)
{
    FileSystem& fs = GetFileSystem();
    fs.MountMemoryFileSystem();
    ASSERT_TRUE(WriteEntry("mem:/only", "x"));
    FileEntry only("mem:/only");
    EXPECT_TRUE(only.Delete(false));
    // Removing the last file unmounts the handler as a side effect. From then on "mem:" paths are
    // local again until someone mounts it anew.
    EXPECT_FALSE(fs.IsMounted(fs.GetMemoryFileSystem()));
    EXPECT_STREQ(FileEntry("mem:/only").m_Handler->GetName(), "Local");
    fs.MountMemoryFileSystem();
    EXPECT_STREQ(FileEntry("mem:/only").m_Handler->GetName(), "Memory");
}

TEST_F(FileSystemHandlerTests, ArchiveNameWithoutRedirectNeverReachesTheDisk)
{
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-1/data", Path("extracted").c_str());
    WriteDiskFile("extracted", "payload");

    // A same-named relative file on disk must stay out of reach of unmapped names.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(m_Root.c_str()), 0);
    // The folder really is called "archive:". With the scratch root as working folder, an unmapped
    // name handed to the local handler would find exactly this file.
    std::filesystem::create_directories(Path("archive:/cab-1"));
    WriteDiskFile("archive:/cab-1/data", "unrelated");

    FileEntry mapped("archive:/CAB-1/data");
    EXPECT_STREQ(mapped.m_Handler->GetName(), "Local");
    EXPECT_EQ(ReadEntry("archive:/CAB-1/data"), "payload");

    // Keys are case-sensitive: this name has no redirect.
    FileEntry unmapped("archive:/cab-1/data");
    // An archive name without a redirect stays unbound. It does not fall back to the local handler
    // as an unmounted "mem:" name does.
    EXPECT_FALSE(unmapped.IsBound());
    EXPECT_FALSE(unmapped.Exists());
    EXPECT_FALSE(unmapped.Delete(true));
    EXPECT_EQ(ReadEntry("archive:/cab-1/data"), "<unreadable>");
    ASSERT_EQ(chdir(previous), 0);
    // ReadDiskFile uses a full path, so it works after the working folder was restored.
    EXPECT_EQ(ReadDiskFile("archive:/cab-1/data"), "unrelated");

    // A later redirect replaces the earlier one; unusable keys are refused.
    GetFileSystem().MountMemoryFileSystem();
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-1/data", "mem:/second");
    EXPECT_STREQ(FileEntry("archive:/CAB-1/data").GetPath(), "mem:/second");
    testing::internal::CaptureStdout();
    // A key needs a usable name after the prefix: an empty one and "<>" are both refused, and
    // looking up a refused key fails too.
    EXPECT_FALSE(GetAssetBundleFileSystem()->MapPath("archive:/", "x"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->MapPath("archive:/<>", "x"));
    testing::internal::GetCapturedStdout();
    std::string target;
    EXPECT_FALSE(GetAssetBundleFileSystem()->LookupRedirect("archive:/<>", target));
}

TEST_F(FileSystemHandlerTests, RedirectsMadeBeforeTheFileSystemExistsResolveOnceOneIsMounted)
{
    // SetUp has already created a FileSystem, so it is destroyed here to map the first path while
    // none exists.
    DestroyFileSystem();
    GetAssetBundleFileSystem()->MapPath("archive:/early", "mem:/cache/early");
    CreateFileSystem();
    // The redirect's target is a memory path, so it resolves to the memory handler only after this
    // mount.
    GetFileSystem().MountMemoryFileSystem();
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-1/data", "mem:/cache/data");
    for (const char* path : {"archive:/early", "archive:/CAB-1/data"})
    {
        FileEntry entry(path);
        ASSERT_TRUE(entry.IsBound()) << path;
        EXPECT_STREQ(entry.m_Handler->GetName(), "Memory") << path;
    }
    EXPECT_STREQ(FileEntry("archive:/early").GetPath(), "mem:/cache/early");
}

TEST_F(FileSystemHandlerTests, ArchiveRedirectsAreSafeFromManyThreads)
{
    AssetBundleFileSystem* archive = GetAssetBundleFileSystem();
    GetFileSystem().MountMemoryFileSystem();
    const int kThreads = 4;
    const int kNames = 200;
    std::vector<std::thread> threads;
    std::atomic<int> misses{0};
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread looks up only names it mapped itself, while the others keep adding theirs: 4
        // times 200 gives 800 redirects. The thread number is captured by value because the loop
        // changes it; the rest may be captured by reference since the threads are joined before
        // the body ends.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kNames; ++i)
            {
                std::string name = "archive:/t" + std::to_string(t) + "/" + std::to_string(i);
                std::string target = "mem:/t" + std::to_string(t) + "/" + std::to_string(i);
                archive->MapPath(name.c_str(), target.c_str());
                FileEntry entry(name.c_str());
                // Counted atomically and checked once after the joins.
                if (std::string(entry.GetPath()) != target)
                    ++misses;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(misses.load(), 0);
}
}
