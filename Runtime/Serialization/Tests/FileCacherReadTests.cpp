/*
 * Checks that FileCacherRead serves a file in fixed-size blocks in the same way from disk, memory
 * and archive paths, reads the next block ahead, and answers failed reads with empty blocks and
 * zeroed buffers. Reads ahead run in the background, so tests that change a file first wait with
 * DrainAsyncReads and then close the reader's handle, which may still buffer old bytes.
 * LockedBytes pairs each lock with its unlock and returns a copy. The last test opens a whole
 * SerializedFile through memory and archive paths.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include <functional>
#include <memory>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/BlockCacheReader.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

namespace
{
// Neighbouring bytes differ and the pattern repeats only after 256 bytes, because 7 is odd. Blocks
// taken from the wrong position therefore show up: byte 0 is 1, byte 16 is 113.
std::vector<uint8_t> Sequence(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// Returns once every read queued so far has finished: the reader runs its queue in order and
// a close of a path nobody reads is queued behind them.
void DrainAsyncReads()
{
    AsyncReadCloseFile("/tmp/zolva-cacher-nothing-reads-this");
}

std::vector<uint8_t> LockedBytes(FileCacherRead& cacher, int block)
{
    const uint8_t* begin;
    const uint8_t* end;
    cacher.LockCacheBlock(block, &begin, &end);
    // Copied before the unlock, since the pointers may be used only while the block is locked.
    std::vector<uint8_t> bytes(begin, end);
    cacher.UnlockCacheBlock(block);
    return bytes;
}

// from + size must not exceed the size of bytes; there is no check.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t size)
{
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + size);
}

// A "mem:/" file holding bytes; deleted (and the memory file system unmounted when empty) with it.
struct MemoryFile
{
    MemoryFile(const char* path, const std::vector<uint8_t>& bytes) : path(path)
    {
        // The memory file system has to be mounted before a "mem:/" path can be written.
        GetFileSystem().MountMemoryFileSystem();
        EXPECT_TRUE(WriteToFile(bytes.data(), bytes.size(), path));
    }
    ~MemoryFile() { DeleteFileOrDirectory(path.c_str()); }
    std::string path;
};

// Lets a unique_ptr give up its SerializedFile through Release instead of delete.
struct ReleaseFile
{
    void operator()(SerializedFile* file) const { file->Release(); }
};
} // namespace

TEST(FileCacherRead, EveryFileSystemServesTheSameBlocks)
{
    std::vector<uint8_t> bytes = Sequence(100);
    TempFile disk(bytes);
    MemoryFile memory("mem:/cacher/blocks.bin", bytes);
    // The archive path is mapped onto the memory file, so all three paths lead to the same 100
    // bytes.
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-cacher/blocks", "mem:/cacher/blocks.bin");
    const char* paths[] = {disk.path.c_str(), "mem:/cacher/blocks.bin", "archive:/CAB-cacher/blocks"};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        FileCacherRead cacher(path, 16);
        ASSERT_EQ(cacher.GetFileLength(), 100u);
        // 100 bytes in blocks of 16 are six full blocks and a last one of 4 bytes.
        for (int block = 0; block < 7; ++block)
            EXPECT_EQ(LockedBytes(cacher, block), Slice(bytes, size_t(block) * 16, block < 6 ? 16 : 4)) << block;
        EXPECT_TRUE(LockedBytes(cacher, 7).empty()) << "a block past the end holds nothing";

        // A value straddling blocks, a bulk read taking whole blocks directly, and a direct read.
        BlockCacheReader reader;
        reader.InitRead(cacher, 0, 100);
        // The 4-byte value at 14 covers bytes 14 to 17 and so crosses from block 0 into block 1 at
        // 16.
        reader.Seek(14);
        uint32_t value;
        reader.Read(value);
        uint32_t expected;
        memcpy(&expected, bytes.data() + 14, 4);
        EXPECT_EQ(value, expected);
        // Runs from 18 to 88: the rest of block 1, the whole blocks 2 to 4, and the first 8 bytes
        // of block 5.
        std::vector<uint8_t> bulk(70);
        reader.ReadBytes(bulk.data(), bulk.size());
        EXPECT_EQ(bulk, Slice(bytes, 18, 70));
        EXPECT_EQ(reader.End(), 88u);
        EXPECT_FALSE(reader.IsOutOfBounds());
        std::vector<uint8_t> direct(50);
        EXPECT_TRUE(cacher.DirectRead(direct.data(), 50, 50));
        EXPECT_EQ(direct, Slice(bytes, 50, 50));
    }
}

TEST(FileCacherRead, ReadsAheadAndStopsAtTheFileEnd)
{
    std::vector<uint8_t> bytes = Sequence(40);
    TempFile file(bytes);
    FileCacherRead cacher(file.path.c_str(), 16);
    EXPECT_EQ(cacher.GetFileLength(), 40u);
    EXPECT_EQ(LockedBytes(cacher, 0).size(), 16u);
    // Locking block 0 has queued the read of block 1. Without this wait it might run after the
    // file is overwritten and find zeros.
    DrainAsyncReads();

    // Block 1 was read ahead while block 0 was locked: a later change on disk is not seen.
    // (The reader's open handle buffers what it read; closing it makes the change visible.)
    file.Write(std::vector<uint8_t>(40, 0));
    AsyncReadCloseFile(file.path.c_str());
    EXPECT_EQ(LockedBytes(cacher, 1), Slice(bytes, 16, 16));
    // Block 2 was read ahead while block 1 was locked, after the change.
    EXPECT_EQ(LockedBytes(cacher, 2), std::vector<uint8_t>(8, 0)) << "the last block holds only the bytes up to the file length";
}

TEST(FileCacherRead, FailedReadsHandOutNothingStaleAndAreRetried)
{
    std::vector<uint8_t> bytes = Sequence(64);
    // The file shrinks (the truncated disk file) or vanishes (the memory file) after it was measured.
    struct Case
    {
        // make creates the file and returns its path, fail takes bytes away after the cacher has
        // measured the length, and restore puts them back.
        const char* name;
        std::function<std::string()> make;
        std::function<void(const std::string&)> fail;
        std::function<void(const std::string&)> restore;
    };
    // Declared outside the loop because the lambdas fill them by reference; each file thus
    // outlives the cacher opened on it.
    std::unique_ptr<TempFile> disk;
    std::unique_ptr<MemoryFile> memory;
    Case cases[] = {
        {"truncated disk file", [&] { disk = std::make_unique<TempFile>(bytes); return disk->path; },
         [&](const std::string& path) { disk->Write(Slice(bytes, 0, 20)); AsyncReadCloseFile(path.c_str()); },
         [&](const std::string& path) { disk->Write(bytes); AsyncReadCloseFile(path.c_str()); }},
        {"deleted memory file", [&] { memory = std::make_unique<MemoryFile>("mem:/cacher/gone.bin", bytes); return memory->path; },
         [&](const std::string& path) { AsyncReadCloseFile(path.c_str()); DeleteFileOrDirectory(path.c_str()); },
         [&](const std::string& path) { GetFileSystem().MountMemoryFileSystem(); WriteToFile(bytes.data(), bytes.size(), path.c_str()); }},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = c.make();
        FileCacherRead cacher(path.c_str(), 16);
        ASSERT_EQ(LockedBytes(cacher, 0), Slice(bytes, 0, 16));
        // The read-ahead of block 1 must finish while the file is still whole, or its outcome
        // would depend on timing.
        DrainAsyncReads();
        c.fail(path);

        StdoutCapture log;
        // Both slots hold earlier blocks (0 and the read-ahead 1); none of their bytes may come back.
        const uint8_t* begin;
        const uint8_t* end;
        cacher.LockCacheBlock(2, &begin, &end);
        // A failed block looks like one past the end: an empty range. It is unlocked all the same.
        EXPECT_EQ(begin, end);
        cacher.UnlockCacheBlock(2);
        // Filled with 0xFF so that the zeroing can be seen. The range from 30 to 50 begins in the
        // cached block 1 and runs into the failed blocks 2 and 3; even the two bytes at hand are
        // not delivered.
        std::vector<uint8_t> range(20, 0xFF);
        EXPECT_FALSE(ReadFromCacher(cacher, range.data(), 30, 20));
        EXPECT_EQ(range, std::vector<uint8_t>(20, 0));
        std::vector<uint8_t> direct(40, 0xFF);
        // On the truncated disk file, bytes 16 to 19 still exist, but the whole buffer comes back
        // as zeros.
        EXPECT_FALSE(cacher.DirectRead(direct.data(), 16, 40)) << "a short read delivers nothing it cannot vouch for";
        EXPECT_EQ(direct, std::vector<uint8_t>(40, 0));

        BlockCacheReader reader;
        reader.InitRead(cacher, 0, 64);
        // The value at 46 lies across blocks 2 and 3, so both halves fail; it becomes 0 and the
        // reader is marked out of bounds.
        reader.Seek(46);
        uint32_t value = 0xFFFFFFFF;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(reader.IsOutOfBounds());
        reader.End();
        // Lets queued reads end before the log is taken and the file restored, so none of them
        // meets the restored bytes.
        DrainAsyncReads();
        std::string text = log.Take();
        EXPECT_NE(text.find("Could not read 16 bytes at position 32 of '" + path + "'"), std::string::npos) << text;
        EXPECT_NE(text.find("Could not read 40 bytes at position 16 of '" + path + "'"), std::string::npos) << text;

        // A failed block is not remembered: once the bytes are back, it reads again.
        c.restore(path);
        EXPECT_EQ(LockedBytes(cacher, 2), Slice(bytes, 32, 16));
        EXPECT_EQ(LockedBytes(cacher, 3), Slice(bytes, 48, 16));
    }
}

TEST(FileCacherRead, MissingFileHasNoBytes)
{
    // A missing disk file, an unmapped archive path and a directory: each gives length 0 and an
    // empty first block instead of an error the caller must handle.
    const char* paths[] = {"/tmp/zolva-serial-does-not-exist", "archive:/CAB-none/missing", "/tmp"};
    for (const char* path : paths)
    {
        FileCacherRead cacher(path, 16);
        EXPECT_EQ(cacher.GetFileLength(), 0u) << path;
        EXPECT_TRUE(LockedBytes(cacher, 0).empty()) << path;
    }
}

TEST(FileCacherRead, DestroyingTheCacherClosesTheReadersHandle)
{
    TempFile file(Sequence(32));
    // The manager's count is shared, so only the increase from here matters.
    uint32_t opens = GetAsyncReadManager()->GetOpenCount();
    for (int round = 1; round <= 2; ++round)
    {
        FileCacherRead cacher(file.path.c_str(), 16);
        LockedBytes(cacher, 0);
        LockedBytes(cacher, 1);
        // Two blocks share one open. The second round must open the file anew, because the first
        // cacher closed its handle when it was destroyed; a handle left open would keep the count
        // at opens + 1.
        EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), opens + round) << "one open per cacher";
    }
}

TEST(FileCacherRead, SerializedFileOpensFromMemoryAndArchivePaths)
{
    TestRecord record;
    // The long name and the many values spread the object's data over a long stretch of the file,
    // so reading it is more than one small access.
    record.m_Name = std::string(9000, 'n');
    record.m_Values.assign(4000, 7);
    record.m_Table = {{"key", 3}};
    SerializedFileWriter writer;
    // Without type trees the file holds no layout to read by, which is why the type is added with
    // a null tree and TestRecord's own field order has to fit the data.
    writer.SetHasTypeTrees(false);
    writer.AddType(1, nullptr);
    ASSERT_TRUE(writer.AddObject(5, 1, 1, record));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    MemoryFile memory("mem:/cacher/level.assets", bytes);
    GetAssetBundleFileSystem()->MapPath("archive:/CAB-cacher/level.assets", "mem:/cacher/level.assets");

    for (const char* path : {"mem:/cacher/level.assets", "archive:/CAB-cacher/level.assets"})
    {
        SCOPED_TRACE(path);
        // Created anew for each path, so nothing loaded through the memory path can help the
        // archive path.
        std::unique_ptr<SerializedFile, ReleaseFile> file(ZOLVA_NEW(SerializedFile, kMemSerialization)());
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        ASSERT_EQ(file->InitializeRead(path, images, 7168, 0), 0);
        TestRecord back;
        EXPECT_TRUE(file->ReadObjectData(5, back, kMemBaseObject, "TestRecord"));
        EXPECT_EQ(back.m_Name, record.m_Name);
        EXPECT_EQ(back.m_Values, record.m_Values);
        EXPECT_EQ(back.m_Table, record.m_Table);
    }
}
