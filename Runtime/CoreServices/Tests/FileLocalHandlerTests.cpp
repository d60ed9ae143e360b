/*
 * Drives the disk handler through FileAccessor, FileEntry and FileSystem, then compares the
 * results with what is really on disk. The fixture's helpers set up and read back the files with
 * the standard library, so a fault in the code under test cannot hide itself. The tests build
 * their paths under the fixture's scratch root, and the folder tests change platform folders and
 * environment variables, which belong to the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/LocalFileSystem.h"
#include "Runtime/CoreServices/Tests/FileTestFixture.h"

namespace
{
using LocalHandlerTests = FileSystemTest;

// Strips the root and sorts, so a comparison does not depend on the order in which the file system
// lists a folder. The root must come without a trailing slash: the extra 1 skips the separator,
// and "<root>/dir/nested" becomes "dir/nested".
std::vector<std::string> Names(const FileListing& listing, const std::string& root)
{
    std::vector<std::string> names;
    for (const FileEntryInfo& info : listing)
        names.push_back(std::string(info.entry.GetPath()).substr(root.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LocalHandlerTests, OpenModes)
{
    std::string missing = Path("created-by-rw");
    FileAccessor readMissing;
    EXPECT_FALSE(readMissing.Open(Path("nothing").c_str(), kFilePermissionRead));

    FileAccessor readWrite;
    // Read-write mode creates the missing file, while the read mode above refuses one.
    ASSERT_TRUE(readWrite.Open(missing.c_str(), kFilePermissionReadWrite));
    uint64_t count = 0;
    ASSERT_TRUE(readWrite.Write(10, "0123456789", &count));
    EXPECT_TRUE(readWrite.Close());

    FileAccessor append;
    ASSERT_TRUE(append.Open(missing.c_str(), kFilePermissionAppend));
    // Append starts at the end of the ten bytes already there, so the two bytes written next bring
    // the file to twelve.
    EXPECT_EQ(append.Position(), 10u);
    ASSERT_TRUE(append.Write(2, "ab", &count));
    EXPECT_TRUE(append.Close());
    EXPECT_EQ(ReadDiskFile("created-by-rw"), "0123456789ab");

    FileAccessor truncate;
    // Opening for writing empties the file by itself; nothing is written before the close.
    ASSERT_TRUE(truncate.Open(missing.c_str(), kFilePermissionWrite));
    EXPECT_TRUE(truncate.Close());
    EXPECT_EQ(ReadDiskFile("created-by-rw"), "");

    FileAccessor bad;
    // The file exists at this point, so the refusal can only come from the mode value.
    EXPECT_FALSE(bad.Open(missing.c_str(), 7));
}

TEST_F(LocalHandlerTests, ReadAtPastEndSucceedsButReadAtEndFails)
{
    WriteDiskFile("f", "hello");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("f").c_str(), kFilePermissionRead));
    char buffer[16];
    // Starts at 99 so that the zero expected below proves the call stored a count.
    uint64_t count = 99;
    EXPECT_TRUE(file.ReadAt(100, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.ReadAt(0, 5, buffer, &count));
    EXPECT_EQ(count, 5u);
    // ReadAt moves the position that Read uses: five bytes from 0 leave it at 5, the end of the
    // file. Had it stayed at 0, this read would have found data.
    EXPECT_FALSE(file.Read(4, buffer, &count));
    EXPECT_TRUE(file.Seek(1, kFileSeekBegin));
    EXPECT_TRUE(file.Read(2, buffer, &count));
    EXPECT_EQ(std::string(buffer, 2), "el");
    EXPECT_EQ(file.Size(), 5u);
}

TEST_F(LocalHandlerTests, FileNameAndParentPath)
{
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    EXPECT_STREQ(local.GetFileName("plain"), "plain");
    EXPECT_STREQ(local.GetFileName("a\\b"), "b");
    EXPECT_STREQ(local.GetFileName("a/b\\c/d"), "d");
    std::string out = "unchanged";
    // A trailing slash does not count as an empty last name: "/a/b/" gives "/a", not "/a/b".
    EXPECT_TRUE(local.GetParentPath("/a/b/", out));
    EXPECT_EQ(out, "/a");
    // The parent of a top-level name is the empty string, and that is a success. Only a path with
    // no separator fails, and then the output is left as it was.
    EXPECT_TRUE(local.GetParentPath("/a", out));
    EXPECT_EQ(out, "");
    out = "unchanged";
    EXPECT_FALSE(local.GetParentPath("plain", out));
    EXPECT_EQ(out, "unchanged");
}

TEST_F(LocalHandlerTests, DeleteRecursiveAndNot)
{
    std::filesystem::create_directories(Path("d/sub/deeper"));
    WriteDiskFile("d/file", "x");
    WriteDiskFile("d/sub/deeper/file", "y");
    FileEntry directory(Path("d").c_str());
    // Without the recursive flag a folder that has contents is refused before anything inside it
    // is removed.
    EXPECT_FALSE(directory.Delete(false));
    EXPECT_TRUE(DiskExists("d/file"));
    EXPECT_TRUE(directory.Delete(true));
    EXPECT_FALSE(DiskExists("d"));
}

TEST_F(LocalHandlerTests, SymbolicLinksAreNeverFollowed)
{
    std::filesystem::create_directories(Path("outside"));
    WriteDiskFile("outside/keep", "keep");
    std::filesystem::create_directories(Path("tree"));
    WriteDiskFile("tree/own", "own");
    std::filesystem::create_directory_symlink(Path("outside"), Path("tree/link"));

    FileEntry link(Path("tree/link").c_str());
    EXPECT_TRUE(link.IsSymLink());
    // Both answers are true for a link to a folder: IsSymLink describes the link itself,
    // IsDirectory what it points to.
    EXPECT_TRUE(link.IsDirectory());
    FileEntry target;
    ASSERT_TRUE(GetFileSystem().GetLocalHandler()->ReadLink(link, target));
    EXPECT_EQ(std::string(target.GetPath()), Path("outside"));

    FileListing listing;
    ASSERT_TRUE(GetFileSystem().Enumerate(Path("tree").c_str(), listing, true, 0));
    // The recursive listing names the link but does not descend into it, otherwise "link/keep"
    // would appear as well.
    EXPECT_EQ(Names(listing, Path("tree")), (std::vector<std::string>{"link", "own"}));
    for (const FileEntryInfo& info : listing)
        EXPECT_EQ(info.isSymLink, std::string(info.entry.GetFileName()) == "link");

    testing::internal::CaptureStdout();
    FileEntry tree(Path("tree").c_str());
    FileEntry copy(Path("copy").c_str());
    EXPECT_TRUE(tree.CopyRecursive(copy));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(DiskExists("copy/own"));
    // The copy leaves the link out and still reports success.
    EXPECT_FALSE(DiskExists("copy/link"));

    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(DiskExists("tree"));
    // Deleting the tree removes the link, not the folder behind it.
    EXPECT_EQ(ReadDiskFile("outside/keep"), "keep");
}

TEST_F(LocalHandlerTests, EnumerateFilters)
{
    std::filesystem::create_directories(Path("root/dir"));
    std::filesystem::create_directories(Path("root/.hiddendir"));
    WriteDiskFile("root/file", "");
    WriteDiskFile("root/.hidden", "");
    WriteDiskFile("root/dir/nested", "");
    struct Row
    {
        uint32_t flags;
        bool recursive;
        // Has to be written in the order Names sorts by: a dot comes before letters, and "dir"
        // before "dir/nested".
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {0, false, {".hidden", ".hiddendir", "dir", "file"}},
        {0, true, {".hidden", ".hiddendir", "dir", "dir/nested", "file"}},
        {0x20, true, {"dir", "dir/nested", "file"}},
        {0x8 | 0x2, true, {".hiddendir", "dir"}},
        {0x10, true, {".hidden", ".hiddendir", "file"}},
        {0x4 | 0x2, false, {"dir", "file"}},
    };
    for (const Row& row : rows)
    {
        FileListing listing;
        ASSERT_TRUE(GetFileSystem().Enumerate(Path("root").c_str(), listing, row.recursive, row.flags));
        // The flags are printed in decimal, so a failure in the 0x20 row reads "flags 32".
        EXPECT_EQ(Names(listing, Path("root")), row.expected) << "flags " << row.flags << " recursive " << row.recursive;
    }
    FileListing missing;
    // A missing folder is a failure, not an empty listing.
    EXPECT_FALSE(GetFileSystem().Enumerate(Path("nope").c_str(), missing, false, 0));
}

TEST_F(LocalHandlerTests, LockedFilesAndFlags)
{
    WriteDiskFile("f", "x");
    FileEntry entry(Path("f").c_str());
    EXPECT_FALSE(entry.IsLocked());
    int descriptor = open(Path("f").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // An flock lock belongs to the open file description, not to the process, so a separate open
    // of the same file sees the conflict even though this process holds the lock.
    ASSERT_EQ(flock(descriptor, LOCK_EX), 0);
    EXPECT_TRUE(entry.IsLocked());
    std::filesystem::create_directories(Path("dir"));
    EXPECT_FALSE(FileEntry(Path("dir").c_str()).IsLocked());
    // Closing the only descriptor releases the lock.
    close(descriptor);
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(FileEntry(Path("missing").c_str()).IsLocked());

    EXPECT_TRUE(entry.SetFlags(0x2, 0x2));
    EXPECT_FALSE(FileEntry(Path("missing").c_str()).SetFlags(0x1, 0x1));
}

TEST_F(LocalHandlerTests, CreateAsFileTruncatesAndDirectoryCreationIsSingleLevel)
{
    WriteDiskFile("f", "contents");
    FileEntry file(Path("f").c_str());
    EXPECT_TRUE(file.CreateAsFile());
    EXPECT_EQ(ReadDiskFile("f"), "");
    FileEntry nested(Path("x/y").c_str());
    // "x" does not exist yet, and the parent is not created along the way.
    EXPECT_FALSE(nested.CreateAsDirectory());
    FileEntry single(Path("x").c_str());
    EXPECT_TRUE(single.CreateAsDirectory());
    // An existing folder makes this call fail, unlike the CreateDirectory helper, which accepts
    // one.
    EXPECT_FALSE(single.CreateAsDirectory());
    EXPECT_FALSE(single.GetModificationTime().IsCleared());
    // A cleared time is how a missing file is reported.
    EXPECT_TRUE(FileEntry(Path("none").c_str()).GetModificationTime().IsCleared());
}

TEST_F(LocalHandlerTests, PlatformFoldersAreInjectable)
{
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    // SetUp named the folders "platform" plus their index, so each getter shows which index it
    // reads.
    EXPECT_EQ(local.GetBundlePath(), Path("platform0"));
    const std::string data = Path("platform" + std::to_string(kPlatformFolderData));
    EXPECT_EQ(local.GetDataFolder(), data);
    EXPECT_EQ(local.GetManagedFolder(), data + "/Managed");
    // Without a data folder of its own, the bundle's "Data" folder.
    SetPlatformFolder(kPlatformFolderData, "");
    EXPECT_EQ(local.GetDataFolder(), Path("platform0/Data"));
    EXPECT_EQ(local.GetManagedFolder(), Path("platform0/Data/Managed"));
    EXPECT_EQ(local.GetCachesFolder(), Path("platform2"));

    std::string savedHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
    setenv("HOME", m_Root.c_str(), 1);
    // With ".config" already present only its last level is missing, which matches the single line
    // of output expected below.
    std::filesystem::create_directories(Path(".config"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(local.GetUserConfigFolder(), Path(".config/zolva3d"));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Creating user config folder: " + Path(".config/zolva3d") + "\n");
    EXPECT_TRUE(DiskExists(".config/zolva3d"));
    // With an empty HOME there is no folder to build on, and the result is an empty path rather
    // than one relative to the process folder.
    setenv("HOME", "", 1);
    EXPECT_EQ(local.GetUserConfigFolder(), "");
    setenv("HOME", savedHome.c_str(), 1);

    // The defaults follow the XDG variables.
    SetPlatformFolder(kPlatformFolderCaches, "");
    setenv("XDG_CACHE_HOME", Path("xdg-cache").c_str(), 1);
    EXPECT_EQ(local.GetCachesFolder(), Path("xdg-cache/zolva3d"));
    unsetenv("XDG_CACHE_HOME");
}
}
