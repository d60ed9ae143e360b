/*
 * Exercises files held in memory under the "mem:" prefix, from path keys and open modes down to
 * the block stores that hold the bytes. Most tests write and read through FileAccessor, query or
 * delete through FileEntry, and use the mounted file system's own pointer for key, state and raw
 * data checks. One test drives a block store directly, without any path. The accessors opened on
 * one path share one set of contents, so the order of opens, writes and closes inside a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/MemoryFile.h"
#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/FileTestFixture.h"

namespace
{
class MemoryFileTests : public FileSystemTest
{
protected:
    // gtest builds a new fixture object for each test, so the mount is repeated and m_Memory is
    // set before each test body runs.
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Memory = GetFileSystem().MountMemoryFileSystem();
    }

    // Opening for write truncates, so a second Put on a path replaces its contents. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void Put(const char* path, const std::string& contents)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path, kFilePermissionWrite));
        uint64_t count = 0;
        ASSERT_TRUE(file.Write(contents.size(), contents.data(), &count));
        ASSERT_TRUE(file.Close());
    }

    // Returns a marker text when the open fails, which keeps a missing file distinct from an empty
    // one. The read's result is not checked: a read that delivers nothing yields an empty string.
    std::string Get(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFilePermissionRead))
            return "<unreadable>";
        std::string text(file.Size(), 0);
        uint64_t count = 0;
        file.ReadAt(0, text.size(), text.data(), &count);
        return text.substr(0, count);
    }

    MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFileTests, KeysIgnoreCaseAndPrefixPosition)
{
    Put("mem:/A.txt", "a");
    EXPECT_EQ(Get("mem:/a.TXT"), "a");
    EXPECT_EQ(Get("mem:a.txt"), "a");
    // The key starts after "mem:" and the slashes that follow it, whatever comes before, and is
    // lower-cased: "/x/" and "//" both vanish here.
    EXPECT_EQ(m_Memory->KeyOf("/x/mem://FOLDER/file.bin"), "folder/file.bin");
    EXPECT_EQ(m_Memory->KeyOf("mem:folder/FILE.bin"), "folder/file.bin");
}

TEST_F(MemoryFileTests, OnlyOneWriterAndNoNewReaderWhileItWrites)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/nothing", kFilePermissionRead));
    EXPECT_EQ(missing.GetEntry().m_Error, -1);

    Put("mem:/shared", "0123456789");
    FileAccessor reader1;
    FileAccessor reader2;
    ASSERT_TRUE(reader1.Open("mem:/shared", kFilePermissionRead));
    ASSERT_TRUE(reader2.Open("mem:/shared", kFilePermissionRead));
    EXPECT_EQ(m_Memory->GetEntryState("mem:/shared"), MemoryFileSystem::kStateOpenForReading);

    FileAccessor writer;
    // Readers already open do not block a writer; the writer blocks later opens of either kind.
    ASSERT_TRUE(writer.Open("mem:/shared", kFilePermissionReadWrite));
    EXPECT_TRUE(FileEntry("mem:/shared").IsLocked());
    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.Open("mem:/shared", kFilePermissionAppend));
    FileAccessor lateReader;
    EXPECT_FALSE(lateReader.Open("mem:/shared", kFilePermissionRead));

    // The writer's bytes are visible to the open readers: they share the contents.
    uint64_t count = 0;
    ASSERT_TRUE(writer.WriteAt(0, 3, "abc", &count));
    char buffer[10];
    ASSERT_TRUE(reader1.ReadAt(0, 10, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "abc3456789");

    // Once the writer is gone, readers may join the ones still reading.
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(FileEntry("mem:/shared").IsLocked());
    FileAccessor thirdReader;
    EXPECT_TRUE(thirdReader.Open("mem:/shared", kFilePermissionRead));
    EXPECT_TRUE(thirdReader.Close());
    EXPECT_TRUE(reader1.Close());
    // reader2 is still open, so the state may return to closed only after the last close.
    EXPECT_NE(m_Memory->GetEntryState("mem:/shared"), MemoryFileSystem::kStateClosed);
    EXPECT_TRUE(reader2.Close());
    EXPECT_EQ(m_Memory->GetEntryState("mem:/shared"), MemoryFileSystem::kStateClosed);

    // A reader must not write.
    FileAccessor readOnly;
    ASSERT_TRUE(readOnly.Open("mem:/shared", kFilePermissionRead));
    EXPECT_FALSE(readOnly.Write(1, "x", &count));
    EXPECT_TRUE(readOnly.Close());
    // Closing an accessor that is already closed reports failure.
    EXPECT_FALSE(readOnly.Close());
}

TEST_F(MemoryFileTests, OpenModesTruncateAppendAndSeek)
{
    Put("mem:/f", "0123456789");
    FileAccessor append;
    ASSERT_TRUE(append.Open("mem:/f", kFilePermissionAppend));
    EXPECT_EQ(append.Position(), 10u);
    uint64_t count = 0;
    ASSERT_TRUE(append.Write(2, "ab", &count));
    EXPECT_EQ(append.Size(), 12u);
    // An offset from the end counts backwards: 12 - 2 gives position 10.
    EXPECT_TRUE(append.Seek(2, kFileSeekEnd));
    EXPECT_EQ(append.Position(), 10u);
    // 13 lies past the size of 12, so the seek is refused.
    EXPECT_FALSE(append.Seek(13, kFileSeekBegin));
    EXPECT_TRUE(append.Close());

    FileAccessor truncate;
    ASSERT_TRUE(truncate.Open("mem:/f", kFilePermissionWrite));
    EXPECT_EQ(truncate.Size(), 0u);
    EXPECT_TRUE(truncate.Close());

    FileAccessor created;
    EXPECT_TRUE(created.Open("mem:/new", kFilePermissionReadWrite));
    EXPECT_TRUE(created.Close());
    EXPECT_TRUE(FileEntry("mem:/new").Exists());
}

TEST_F(MemoryFileTests, BlockStoreReadsAcrossBlocksAndZeroFillsHoles)
{
    MultiBlocksMemoryFileData* data = ZOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 4096);
    std::vector<uint8_t> bytes(5000);
    // The pattern repeats every 251 bytes, which does not divide 4096, so bytes taken from the
    // wrong block would not match: offset 4096 holds 80, not 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i % 251);
    EXPECT_EQ(data->Write(0, bytes.size(), bytes.data()), 5000u);
    uint8_t out[100];
    // The range crosses the block boundary at 4096: 6 bytes come from the first block and 94 from
    // the second.
    EXPECT_EQ(data->Read(4090, 100, out), 100u);
    EXPECT_EQ(0, memcmp(out, bytes.data() + 4090, 100));
    EXPECT_EQ(data->Read(6000, 100, out), 0u);

    data->SetSize(100);
    EXPECT_EQ(data->GetSize(), 100u);
    EXPECT_EQ(data->Read(0, 100, out), 100u);
    EXPECT_EQ(0, memcmp(out, bytes.data(), 100));
    data->Release();

    MultiBlocksMemoryFileData* sparse = ZOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 4096);
    uint8_t one = 7;
    // Offset 10000 falls in the third 4096-byte block, at 1808, so the two blocks before it are
    // never written.
    sparse->Write(10000, 1, &one);
    EXPECT_EQ(sparse->GetSize(), 10001u);
    // Filled with 0xFF so that the zeros found later must have been written by Read.
    std::vector<uint8_t> all(10001, 0xFF);
    EXPECT_EQ(sparse->Read(0, all.size(), all.data()), 10001u);
    EXPECT_TRUE(std::all_of(all.begin(), all.end() - 1, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(all.back(), 7);
    void* whole = nullptr;
    // LockData offers the contents as one contiguous range, so index 10000 is valid across block
    // borders. The same pointer goes back to UnlockData.
    ASSERT_TRUE(sparse->LockData(&whole));
    EXPECT_EQ(static_cast<uint8_t*>(whole)[10000], 7);
    sparse->UnlockData(whole);
    sparse->Release();
}

TEST_F(MemoryFileTests, ReservedSingleBlockStaysEmptyUntilWritten)
{
    // A null pointer with a size reserves capacity only: the file has 1000 bytes of room and a
    // size of 0.
    ASSERT_TRUE(m_Memory->SetFileData("mem:/stream", nullptr, 1000, false));
    EXPECT_EQ(FileEntry("mem:/stream").Size(), 0u);
    SingleBlockMemoryFileData* data = static_cast<SingleBlockMemoryFileData*>(m_Memory->GetFileData("mem:/stream"));
    const void* storage = data->GetBytes();
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/stream", kFilePermissionAppend));
    std::string chunk(900, 'z');
    uint64_t count = 0;
    ASSERT_TRUE(writer.Write(chunk.size(), chunk.data(), &count));
    // 900 bytes fit in the reserved 1000, so the append must not move the storage.
    EXPECT_EQ(data->GetBytes(), storage);
    EXPECT_EQ(data->GetCapacity(), 1000u);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(FileEntry("mem:/stream").Size(), 900u);

    // Borrowed memory is never grown: writes stop at its end.
    char borrowed[4] = {'a', 'b', 'c', 'd'};
    ASSERT_TRUE(m_Memory->SetFileData("mem:/view", borrowed, 4, false));
    FileAccessor view;
    ASSERT_TRUE(view.Open("mem:/view", kFilePermissionReadWrite));
    // Only 2 of the 5 bytes fit between position 2 and the end at 4. The call still succeeds, so
    // count is the only sign of a short write.
    ASSERT_TRUE(view.WriteAt(2, 5, "XYZUV", &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(borrowed, 4), "abXY");
    EXPECT_TRUE(view.Close());
}

TEST_F(MemoryFileTests, WritesWhoseEndPassesTheLargestOffsetAreRefused)
{
    char reserved[16] = {};
    ASSERT_TRUE(m_Memory->SetFileData("mem:/single", nullptr, 100, false));
    ASSERT_TRUE(m_Memory->SetFileData("mem:/borrowed", reserved, sizeof(reserved), false));
    Put("mem:/blocks", "0123456789");
    struct Case
    {
        uint64_t position;
        uint64_t size;
    };
    // As 64-bit sums the first three ends wrap round to 5, 0 and 4096, which would look like small
    // valid ends. The last does not wrap but passes the largest signed 64-bit value.
    const Case cases[] = {
        {UINT64_MAX - 4, 10},
        {UINT64_MAX, 1},
        {UINT64_MAX - 4095, 8192},
        {uint64_t(1) << 63, 10},
    };
    for (const char* path : {"mem:/single", "mem:/borrowed", "mem:/blocks"})
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path, kFilePermissionReadWrite));
        uint64_t size = file.Size();
        for (const Case& test : cases)
        {
            SCOPED_TRACE(testing::Message() << path << " at " << test.position);
            std::string bytes(test.size, 'w');
            // Starts at a non-zero value to prove that the refused write sets it to 0.
            uint64_t count = 99;
            // Swallows whatever the refused write prints; the captured text is dropped.
            testing::internal::CaptureStdout();
            EXPECT_TRUE(file.WriteAt(test.position, test.size, bytes.data(), &count));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(0u, count);
            EXPECT_EQ(size, file.Size());
        }
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(Get("mem:/blocks"), "0123456789");
}

TEST_F(MemoryFileTests, OpenFilesOutliveDeletedEntries)
{
    Put("mem:/gone", "still here");
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/gone", kFilePermissionRead));
    Put("mem:/other", "o");
    // Deleting succeeds while the reader is open, and the reader keeps the contents alive. The
    // read below asks for 16 bytes and gets the 10 that exist.
    EXPECT_TRUE(FileEntry("mem:/gone").Delete(false));
    char buffer[16];
    uint64_t count = 0;
    ASSERT_TRUE(reader.ReadAt(0, sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "still here");
}

TEST_F(MemoryFileTests, DirectoriesDeleteAndEnumerate)
{
    FileEntry dir("mem:/dir");
    ASSERT_TRUE(dir.CreateAsDirectory());
    EXPECT_FALSE(dir.CreateAsDirectory());
    EXPECT_TRUE(dir.IsDirectory());
    Put("mem:/dir/a", "a");
    Put("mem:/dir/sub/b", "b");
    Put("mem:/dir/.dot", "");
    // Shares the leading text "mem:/dir" without being inside the directory, so listing or
    // deleting by bare prefix would wrongly catch it.
    Put("mem:/dir.bak", "sibling");
    Put("mem:/top", "t");

    FileListing root;
    ASSERT_TRUE(GetFileSystem().Enumerate("mem:/", root, false, 0));
    std::vector<std::string> names;
    for (FileEntryInfo& info : root)
        names.push_back(info.entry.GetPath());
    // The comparison is exact, so the sorted order counts too, and nothing from inside the
    // directory may appear.
    EXPECT_EQ(names, (std::vector<std::string>{"mem:/dir", "mem:/dir.bak", "mem:/top"}));

    struct Row
    {
        uint32_t flags;
        bool recursive;
        std::vector<std::string> expected;
    };
    // The directory "sub" was never created as an entry, and no row expects it; only the file
    // below it shows up, when recursive. Flag 0x20 drops the dot file.
    const Row rows[] = {
        {0, false, {"mem:/dir/.dot", "mem:/dir/a"}},
        {0, true, {"mem:/dir/.dot", "mem:/dir/a", "mem:/dir/sub/b"}},
        {0x20, true, {"mem:/dir/a", "mem:/dir/sub/b"}},
        {0x8, true, {}},
    };
    for (const Row& row : rows)
    {
        FileListing listing;
        ASSERT_TRUE(GetFileSystem().Enumerate("mem:/dir/", listing, row.recursive, row.flags));
        std::vector<std::string> got;
        for (FileEntryInfo& info : listing)
            got.push_back(info.entry.GetPath());
        EXPECT_EQ(got, row.expected) << "flags " << row.flags;
    }

    // Without the recursive argument a directory that still has contents is kept.
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(FileEntry("mem:/dir/a").Exists());
    EXPECT_FALSE(FileEntry("mem:/dir/sub/b").Exists());
    EXPECT_EQ(Get("mem:/dir.bak"), "sibling");
    // The root cannot be deleted, even recursively.
    EXPECT_FALSE(FileEntry("mem:/").Delete(true));
}
}
