/*
 * Tests the File class and the path-based helper functions that sit on top of the file system:
 * positions, partial reads, retries, whole-file transfers and folder handling. The disk is checked
 * with the fixture's helpers. Memory-based handlers supply what a disk cannot easily produce on
 * demand, a read that fails part-way and a file still held by a writer.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Tests/FileTestFixture.h"

namespace
{
using FileUtilityTests = FileSystemTest;

TEST_F(FileUtilityTests, FilePositionsFollowTheTransfers)
{
    File file;
    // Closing a File that was never opened succeeds.
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(Path("f").c_str(), kFilePermissionReadWrite));
    EXPECT_TRUE(file.WriteAt(100, "0123456789", 10));
    // Positioned transfers move the position as well: 100 plus 10 gives 110, and the plain write
    // goes on from there to 112.
    EXPECT_EQ(file.GetPosition(), 110u);
    EXPECT_TRUE(file.Write("ab", 2));
    EXPECT_EQ(file.GetPosition(), 112u);
    char buffer[4];
    EXPECT_EQ(file.ReadAt(108, buffer, 4), 4u);
    // Reading at 108 spans both writes: the last two digits, then "ab", ending at 112.
    EXPECT_EQ(std::string(buffer, 4), "89ab");
    EXPECT_EQ(file.GetPosition(), 112u);
    // A start beyond the end delivers nothing and reports zero bytes.
    EXPECT_EQ(file.ReadAt(200, buffer, 4), 0u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

// Memory files whose reads deliver their bytes but report failure, as a read that breaks off
// part-way does.
class FailingReadFileSystem : public MemoryFileSystem
{
public:
    FailingReadFileSystem() : MemoryFileSystem("failing:/") {}
    // The inherited read fills the buffer and the count, and only the result is turned into a
    // failure. A caller that goes by the result alone would lose the bytes.
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        MemoryFileSystem::ReadAt(entry, position, size, buffer, count);
        return false;
    }
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override
    {
        MemoryFileSystem::Read(entry, size, buffer, count);
        return false;
    }
};

TEST_F(FileUtilityTests, FailedReadsStillCountTheBytesTheyDelivered)
{
    FailingReadFileSystem failing;
    GetFileSystem().Mount(&failing);
    // Writing is not overridden, so the file can be prepared normally.
    ASSERT_TRUE(WriteToFile("0123456789", 10, "failing:/f"));
    File file;
    ASSERT_TRUE(file.Open("failing:/f", kFilePermissionRead));
    char buffer[8];
    // Eight bytes are asked for at 6 but four are left, so the count is 4 and the position 10.
    EXPECT_EQ(file.ReadAt(6, buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.ReadAt(0, buffer, 3), 3u);
    // The read before it took bytes 0 to 2, so this one continues with "34" and ends at 5.
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "34");
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_TRUE(file.Close());
    // The handler lives on this test's stack and has to be unmounted before it goes away, after
    // the file using it is closed.
    GetFileSystem().Unmount(&failing);
}

TEST_F(FileUtilityTests, CreateDirectoryRecursiveCreatesNothingForANameWithoutAFolderAbove)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(m_Root.c_str()), 0);
    // Relative to the process folder, and relative to a current folder that does not exist.
    ResetCurrentDirectory();
    // A name without a separator has no folder above it. The call reports success and creates
    // nothing, as the disk checks at the end show.
    EXPECT_TRUE(CreateDirectoryRecursive("lonely"));
    // Would expose an attempt to create the name, or the missing folder itself, under the current
    // folder.
    SetCurrentDirectory(Path("missing").c_str());
    EXPECT_TRUE(CreateDirectoryRecursive("lonely"));
    ResetCurrentDirectory();
    EXPECT_EQ(chdir(saved), 0);
    EXPECT_FALSE(DiskExists("lonely"));
    EXPECT_FALSE(DiskExists("missing"));
}

TEST_F(FileUtilityTests, RetriedOpenWaitsForAWriterToLetGo)
{
    GetFileSystem().MountMemoryFileSystem();
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/busy", kFilePermissionWrite));
    File once;
    // Without the retry option, the open gives up while the writer holds the file.
    EXPECT_FALSE(once.Open("mem:/busy", kFilePermissionRead));
    EXPECT_FALSE(once.IsOpen());

    // Lets go after 50 milliseconds, so the open below meets a busy file unless it is delayed that
    // long, and has to keep trying until the writer closes.
    std::thread releaser([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writer.Close();
    });
    File retried;
    EXPECT_TRUE(retried.Open("mem:/busy", kFilePermissionRead, kFileOpenRetry));
    releaser.join();
}

TEST_F(FileUtilityTests, ReadAndWriteWholeFiles)
{
    std::string text;
    EXPECT_FALSE(ReadTextFile(text, Path("missing").c_str()));
    WriteDiskFile("empty", "");
    // Old text shows that reading an empty file clears the output.
    text = "old";
    EXPECT_TRUE(ReadTextFile(text, Path("empty").c_str()));
    EXPECT_EQ(text, "");

    ASSERT_TRUE(WriteToFile("hello world", 11, Path("w").c_str()));
    EXPECT_EQ(ReadDiskFile("w"), "hello world");
    EXPECT_EQ(GetFileLength(Path("w").c_str()), 11u);
    char buffer[5];
    // Offset 6 plus 5 bytes ends exactly at the length of 11. The read from 8 below has only three
    // bytes left and fails.
    EXPECT_TRUE(ReadFromFile(Path("w").c_str(), buffer, 6, 5));
    EXPECT_EQ(std::string(buffer, 5), "world");
    // A read cut short by the end of the file is a failure.
    EXPECT_FALSE(ReadFromFile(Path("w").c_str(), buffer, 8, 5));
    EXPECT_FALSE(ReadFromFile(Path("missing").c_str(), buffer, 0, 1));
    EXPECT_FALSE(WriteToFile("x", 1, Path("no/such/folder/file").c_str()));
}

TEST_F(FileUtilityTests, DirectoriesAndFolderContents)
{
    WriteDiskFile("file", "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateDirectory(Path("file").c_str()));
    // A file in the way is reported through the result alone, with nothing printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(CreateDirectory(Path("dir").c_str()));
    EXPECT_TRUE(CreateDirectory(Path("dir").c_str()));

    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c").c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file/sub").c_str()));
    EXPECT_FALSE(IsFileCreated(Path("a").c_str()));
    EXPECT_TRUE(IsFileCreated(Path("file").c_str()));

    std::set<std::string> contents;
    // A missing folder counts as an empty one here, although FileSystem::Enumerate fails on it.
    EXPECT_TRUE(GetFolderContentsAtPath(Path("missing").c_str(), contents));
    EXPECT_TRUE(contents.empty());
    EXPECT_TRUE(GetFolderContentsAtPath(m_Root.c_str(), contents));
    // The names are full paths of direct children only, so "a/b" is absent. The platform folders
    // are absent too, because SetUp only names them.
    EXPECT_EQ(contents, (std::set<std::string>{Path("a"), Path("dir"), Path("file")}));

    EXPECT_TRUE(DeleteFileOrDirectory(Path("a").c_str()));
    EXPECT_FALSE(DiskExists("a"));
}

TEST_F(FileUtilityTests, PlatformDataPathsAreCreatedOnDemand)
{
    // Asking for the path is what creates the folder, including missing parents, as the
    // "deep/caches" case shows.
    EXPECT_EQ(GetPersistentDataPath(), Path("platform1"));
    EXPECT_TRUE(DiskExists("platform1"));
    SetPlatformFolder(kPlatformFolderCaches, Path("deep/caches"));
    EXPECT_EQ(GetTemporaryCachePath(), Path("deep/caches"));
    EXPECT_TRUE(DiskExists("deep/caches"));
    WriteDiskFile("blocked", "x");
    SetPlatformFolder(kPlatformFolderCaches, Path("blocked/caches"));
    testing::internal::CaptureStdout();
    // A file stands where the parent folder should be, so the folder cannot be made and the path
    // comes back empty.
    EXPECT_EQ(GetTemporaryCachePath(), "");
    testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilityTests, EnsureDeleteAndMoveHelpers)
{
    EXPECT_TRUE(EnsureDirectoryExists(Path("d").c_str()));
    EXPECT_TRUE(EnsureDirectoryExists(Path("d").c_str()));
    // The name must be of the right kind: a folder does not satisfy the file check, nor a file the
    // folder check.
    EXPECT_FALSE(EnsureFileExists(Path("d").c_str()));
    EXPECT_TRUE(EnsureFileExists(Path("f").c_str()));
    EXPECT_FALSE(EnsureDirectoryExists(Path("f").c_str()));
    EXPECT_TRUE(DeleteIfExists(Path("f").c_str(), false));
    // False here means there was nothing left to delete.
    EXPECT_FALSE(DeleteIfExists(Path("f").c_str(), false));

    WriteDiskFile("name.txt", "n");
    // Only the case changes, which on a file system that ignores case names the same file.
    EXPECT_TRUE(MoveFileOrDirectory(Path("name.txt").c_str(), Path("NAME.txt").c_str()));
    EXPECT_EQ(ReadDiskFile("NAME.txt"), "n");
    // Moving a file onto itself succeeds and keeps it, whereas CopyRecursive refuses the same
    // path.
    EXPECT_TRUE(MoveFileOrDirectory(Path("NAME.txt").c_str(), Path("NAME.txt").c_str()));
    EXPECT_EQ(ReadDiskFile("NAME.txt"), "n");
    // An existing folder as the target is refused; the file is not placed inside it. The full
    // target name has to be given, as in the last move.
    EXPECT_FALSE(MoveFileOrDirectory(Path("NAME.txt").c_str(), Path("d").c_str()));
    EXPECT_FALSE(MoveFileOrDirectory(Path("NAME.txt").c_str(), Path("nowhere/x").c_str()));
    EXPECT_TRUE(MoveFileOrDirectory(Path("NAME.txt").c_str(), Path("d/moved").c_str()));
    EXPECT_EQ(ReadDiskFile("d/moved"), "n");
}
}
