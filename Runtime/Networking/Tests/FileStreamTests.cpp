/*
 * Feeds bodies to file streams piece by piece and compares the files, folders, messages and log
 * lines that result. A body is a directory of names and byte ranges followed by the files' data;
 * the tests build it, compress it for the compressed kinds, and hand it to a stream made by the
 * fixture. Feeding unpacks entries into a working folder, either in memory or in the download
 * cache, and finishing checks the CRC and moves a disk stream's folder to its cache entry. The
 * tests share one URL, the current cache and the memory file system, so they remove what they
 * leave there before the next case runs.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Networking/Tests/ScratchDocumentsTest.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WebStreams/FileStream.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"

using namespace WebStreamFiles;

namespace
{
// Make and EntryFolder must use the same URL, because the cache entry's folder name is derived
// from it.
const char* const kUrl = "http://127.0.0.1/streams/level.zolva?v=1";
// Tests feed pieces of this size, or build directories and files larger than it, to make data
// cross a block border.
const size_t kBlock = 262144;

using StreamPointer = std::unique_ptr<FileStream, void (*)(FileStream*)>;

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    // The standard fixes the output of this generator for a given seed, so a failing test sees the
    // same bytes on each run.
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(generator());
    return bytes;
}

// A failed read gives an empty vector, the same as an empty file does, so comparisons against
// non-empty data catch both.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes(size_t(GetFileLength(path.c_str())));
    if (!bytes.empty() && !ReadFromFile(path.c_str(), bytes.data(), 0, bytes.size()))
        bytes.clear();
    return bytes;
}

struct KindCase
{
    // The value GetKind must report for a stream made with the two flags below.
    int kind;
    bool compressed;
    bool disk;
};

// The order matters: tests pick rows by index, 0 and 2 for the memory kinds, 1 and 3 for the disk
// kinds, and 0 wherever LZMA input is needed.
const KindCase kKinds[] = {
    {kCompressedFileStreamMemory, true, false},
    {kCompressedFileStreamDiskCache, true, true},
    {kUncompressedFileStream, false, false},
    {kUncompressedFileStreamDiskCache, false, true},
};

class FileStreamTest : public ScratchDocumentsTest
{
protected:
    // Only the disk kinds get the URL. The length is that of the uncompressed body, also for
    // compressed kinds; tests whose LZMA header decides the size pass 0. With the default crc of
    // 0, arbitrary data finishes without a mismatch.
    static StreamPointer Make(const KindCase& kind, uint64_t bodyLength, uint32_t crc = 0)
    {
        return StreamPointer(CreateFileStream(kind.compressed, kind.disk ? kUrl : "", Hash128(), crc, bodyLength), DestroyFileStream);
    }

    // The body as the stream gets it: compressed for the compressed kinds.
    static std::vector<uint8_t> Encode(const KindCase& kind, const std::vector<uint8_t>& body)
    {
        return kind.compressed ? CompressBody(body, 1) : body;
    }

    // Stops at the first error, so the message a test reads is the one from the piece that failed.
    // The last piece is cut to what remains: 10 bytes in pieces of 4 go in as 4, 4 and 2.
    static void Feed(FileStream& stream, const std::vector<uint8_t>& bytes, size_t piece)
    {
        for (size_t at = 0; at < bytes.size() && stream.GetError().empty(); at += piece)
            stream.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }

    // Uses the URL and the default hash that Make passes, and asks for the current cache on each
    // call, so the result changes once a test switches caches.
    static std::string EntryFolder() { return GetDownloadCacheManager()->GetCurrentCache()->GetEntryPath(DownloadCache::GetFolderNameForURL(kUrl, Hash128()), false); }

    // With the error code overload a missing Temp folder yields an end iterator instead of an
    // exception, so "no folder" and "empty folder" both return an empty list.
    static std::vector<std::string> TemporaryFolders()
    {
        std::vector<std::string> folders;
        std::error_code error;
        for (const auto& member : std::filesystem::directory_iterator(GetCachePath("Temp", false), error))
            folders.push_back(member.path().string());
        return folders;
    }

    // The files' data lies behind the directory with bytes between them that are no file's.
    static std::vector<uint8_t> SampleBody(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
    {
        // Offsets in the directory count from the start of the body, so the directory's own size
        // has to be known before the entries can be written. With 300000 bytes in the first file,
        // it starts at directory + 7 and the second at directory + 300010.
        const uint32_t directory = DirectorySize({"Folder/CAB-sample", "Folder/CAB-sample.resS"});
        std::vector<uint8_t> data(7, 0xEE);
        data.insert(data.end(), first.begin(), first.end());
        data.insert(data.end(), 3, 0xEE);
        data.insert(data.end(), second.begin(), second.end());
        return BuildBody({{"Folder/CAB-sample", directory + 7, uint32_t(first.size())},
                          {"Folder/CAB-sample.resS", directory + 7 + uint32_t(first.size()) + 3, uint32_t(second.size())}},
                         data);
    }
};
} // namespace

// The first file's 300000 bytes exceed one block of 262144, so it is written across a block
// border, while the second fits into one. Each kind goes through feeding, finishing and
// destruction, and the files are compared before the stream is destroyed.
TEST_F(FileStreamTest, EveryKindWritesItsFilesAndChecksTheCRCOverTheirDataOnly)
{
    const std::vector<uint8_t> first = RandomBytes(300000, 1);
    const std::vector<uint8_t> second = RandomBytes(1000, 2);
    const std::vector<uint8_t> body = SampleBody(first, second);
    std::vector<uint8_t> data = first;
    data.insert(data.end(), second.begin(), second.end());
    // Runs over the two files back to back. Including the directory or one of the 0xEE filler
    // bytes would give another value and fail the finish.
    const uint32_t crc = CRC32End(CRC32Update(CRC32Begin(), data.data(), data.size()));
    for (const KindCase& kind : kKinds)
    {
        // A new capture for each kind keeps the "cached to" line of an earlier disk kind from
        // satisfying the check below.
        LogCapture log;
        StreamPointer stream = Make(kind, body.size(), crc);
        EXPECT_EQ(stream->GetKind(), kind.kind);
        Feed(*stream, Encode(kind, body), 65536);
        // Both sizes count uncompressed bytes, so compressed kinds must report the body's size and
        // not the number of bytes fed.
        EXPECT_EQ(stream->GetProcessedSize(), body.size()) << kind.kind;
        EXPECT_EQ(stream->GetExpectedSize(), body.size()) << kind.kind;
        stream->Finish();
        ASSERT_EQ(stream->GetError(), "") << kind.kind;
        const std::vector<FileStream::Entry> directory = stream->GetDirectory();
        ASSERT_EQ(directory.size(), 2u);
        EXPECT_EQ(directory[0].name, "Folder/CAB-sample");
        if (kind.disk)
        {
            EXPECT_EQ(stream->GetCacheEntryFolder(), EntryFolder());
            EXPECT_EQ(ReadWholeFile(EntryFolder() + "/Folder/CAB-sample"), first);
            EXPECT_EQ(ReadWholeFile(EntryFolder() + "/Folder/CAB-sample.resS"), second);
            std::vector<std::string> names;
            EXPECT_TRUE(ReadCacheFolderInfo(EntryFolder(), nullptr, &names));
            EXPECT_EQ(names, (std::vector<std::string>{"Folder/CAB-sample", "Folder/CAB-sample.resS"}));
            EXPECT_FALSE(IsFileCreated((EntryFolder() + "/__lock").c_str()));
            EXPECT_NE(log.Text().find(std::string(kUrl) + " cached to " + EntryFolder()), std::string::npos);
            // The finished data was moved out of the working folder, so nothing may remain under
            // Temp.
            EXPECT_TRUE(TemporaryFolders().empty());
        }
        else
        {
            // The memory folder takes the last part of the first entry's name, while the files
            // below it keep their full names; hence CAB-sample appears twice in the path.
            EXPECT_EQ(stream->GetCacheFolder(), "mem:/CAB-sample");
            EXPECT_EQ(directory[0].path, "mem:/CAB-sample/Folder/CAB-sample");
            EXPECT_EQ(ReadWholeFile(directory[0].path), first);
            EXPECT_EQ(ReadWholeFile(directory[1].path), second);
        }
        // Destroying the stream is what removes the memory folder, so its files must have been
        // read by now.
        stream.reset();
        EXPECT_FALSE(IsDirectoryCreated("mem:/CAB-sample"));
        // A cache entry must not reach the next disk kind, which could otherwise pass on the files
        // of this one.
        DeleteFileOrDirectory(EntryFolder().c_str());
    }
}

// Each kind is given a CRC that cannot match, and the failure must show up after the finish with
// both values in its text. Disk kinds must also leave neither a cache entry nor a working folder.
TEST_F(FileStreamTest, ACRCMismatchNamesBothValuesAndLeavesTheCacheUntouched)
{
    const std::vector<uint8_t> body = SampleBody(RandomBytes(500, 3), RandomBytes(20, 4));
    // The CRC of the whole body, directory and gaps included, is not the one of the file data.
    const uint32_t wrong = CRC32End(CRC32Update(CRC32Begin(), body.data(), body.size()));
    for (const KindCase& kind : kKinds)
    {
        StreamPointer stream = Make(kind, body.size(), wrong);
        Feed(*stream, Encode(kind, body), 100);
        stream->Finish();
        const std::vector<uint8_t> data = ReadWholeFile(stream->GetDirectory()[0].path);
        char expected[160];
        // Recomputes the value the stream should have found, using the ranges from its own
        // directory. Start and end are offsets into the uncompressed body, so the gaps between
        // files are skipped.
        uint32_t calculated = CRC32Begin();
        for (const FileStream::Entry& entry : stream->GetDirectory())
            calculated = CRC32Update(calculated, body.data() + entry.start, size_t(entry.end - entry.start));
        snprintf(expected, sizeof(expected), "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", wrong,
                 CRC32End(calculated));
        EXPECT_EQ(stream->GetError(), expected) << kind.kind;
        // The folder checks come after destruction, when the stream has had its last chance to
        // clean up.
        stream.reset();
        EXPECT_FALSE(IsDirectoryCreated(EntryFolder().c_str())) << kind.kind;
        EXPECT_TRUE(TemporaryFolders().empty()) << kind.kind;
    }
}

// Feeds a directory that does not fit into one block and checks after each piece that no folder
// exists until the directory has been processed whole.
TEST_F(FileStreamTest, ADirectoryLongerThanABlockWritesNothingUntilItIsComplete)
{
    std::vector<StreamFile> files;
    for (int i = 0; i < 2600; ++i)
    {
        char name[128];
        // The name is "d/" and 96 zero-padded digits, 98 characters. The 2600 names alone take
        // 254800 bytes, just under a block, and the directory's other fields carry it over the
        // border.
        snprintf(name, sizeof(name), "d/%096d", i);
        files.push_back({name, RandomBytes(16, uint32_t(i))});
    }
    const std::vector<uint8_t> body = BuildBody(files);
    // The data is 2600 files of 16 bytes, 41600 in all; what is left of the body is the directory.
    const uint32_t directorySize = uint32_t(body.size() - 2600 * 16);
    // Without this the test could pass while the directory fits into one block and the case it is
    // for is not reached.
    ASSERT_GT(directorySize, kBlock);
    for (const KindCase& kind : {kKinds[0], kKinds[2]})
    {
        StreamPointer stream = Make(kind, body.size());
        const std::vector<uint8_t> encoded = Encode(kind, body);
        // Feeds by hand instead of through Feed, because the folder has to be checked after each
        // piece.
        for (size_t at = 0; at < encoded.size(); at += 4096)
        {
            stream->Feed(encoded.data() + at, std::min<size_t>(4096, encoded.size() - at));
            if (stream->GetProcessedSize() < directorySize)
                ASSERT_EQ(stream->GetCacheFolder(), "") << kind.kind << " at " << at;
        }
        stream->Finish();
        ASSERT_EQ(stream->GetError(), "");
        const std::vector<FileStream::Entry> directory = stream->GetDirectory();
        ASSERT_EQ(directory.size(), files.size());
        // Steps of 433 read seven files, from index 0 to 2598; the last file, 2599, is compared
        // separately below.
        for (size_t i = 0; i < files.size(); i += 433)
            EXPECT_EQ(ReadWholeFile(directory[i].path), files[i].data) << kind.kind << " " << i;
        EXPECT_EQ(ReadWholeFile(directory.back().path), files.back().data);
    }
}

TEST_F(FileStreamTest, AnEntryBehindAnOpenFileIsWrittenInASecondPass)
{
    // "late" is listed first but its data follows "long", whose file is still open when the
    // block holding "late" arrives.
    const std::vector<uint8_t> longData = RandomBytes(300000, 5);
    const std::vector<uint8_t> lateData = RandomBytes(10, 6);
    const uint32_t directory = DirectorySize({"late", "long"});
    std::vector<uint8_t> data = longData;
    data.insert(data.end(), lateData.begin(), lateData.end());
    // The body is the directory plus 300010 bytes. The first 262144 bytes end inside "long"; the
    // second piece brings the rest of it and all of "late", so going through the entries once in
    // listed order would miss "late".
    const std::vector<uint8_t> body = BuildBody({{"late", directory + 300000, 10}, {"long", directory, 300000}}, data);
    for (const KindCase& kind : {kKinds[0], kKinds[2]})
    {
        StreamPointer stream = Make(kind, body.size());
        Feed(*stream, Encode(kind, body), kBlock);
        stream->Finish();
        ASSERT_EQ(stream->GetError(), "");
        const std::vector<FileStream::Entry> entries = stream->GetDirectory();
        EXPECT_EQ(ReadWholeFile(entries[0].path), lateData) << kind.kind;
        EXPECT_EQ(ReadWholeFile(entries[1].path), longData) << kind.kind;
    }
}

// One entry covers the whole data, another lies inside it and a third shares its end. The test
// needs feeding and finishing to return without an error, and compares only the outer file's
// bytes.
TEST_F(FileStreamTest, OverlappingRangesEndEveryPass)
{
    const uint32_t directory = DirectorySize({"outer", "inner", "tail"});
    const std::vector<uint8_t> data = RandomBytes(400000, 7);
    const std::vector<uint8_t> body =
        BuildBody({{"outer", directory, 400000}, {"inner", directory + 100, 100}, {"tail", directory + 300000, 100000}}, data);
    StreamPointer stream = Make(kKinds[2], body.size());
    Feed(*stream, body, kBlock);
    stream->Finish();
    EXPECT_EQ(stream->GetError(), "");
    EXPECT_EQ(ReadWholeFile(stream->GetDirectory()[0].path), data);
}

// The last part of the first name becomes the folder when it starts with one of the three prefixes
// used here and is still free. Otherwise the lowest free number is taken: with CAB-abc and number
// 1 in use, the result is number 2.
TEST_F(FileStreamTest, MemoryFoldersAreNamedAfterTheFirstEntryOrNumbered)
{
    struct FolderCase
    {
        const char* firstName;
        // Folders created before the stream is made, so that it finds them in use.
        std::vector<const char*> taken;
        const char* folder;
    };
    const std::vector<FolderCase> cases = {
        {"Folder/CAB-abc", {}, "mem:/CAB-abc"},
        {"BuildPlayer-Level", {}, "mem:/BuildPlayer-Level"},
        {"x/CustomAssetBundle-7", {}, "mem:/CustomAssetBundle-7"},
        {"Folder/CAB-abc", {"mem:/CAB-abc"}, "mem:/ZolvaWebStream-1"},
        {"Folder/CAB-abc", {"mem:/CAB-abc", "mem:/ZolvaWebStream-1"}, "mem:/ZolvaWebStream-2"},
        {"plain.txt", {}, "mem:/ZolvaWebStream-1"},
    };
    for (const FolderCase& c : cases)
    {
        // The memory file system has to be mounted before a mem: path can be created; here no
        // stream has done that yet.
        for (const char* taken : c.taken)
            ASSERT_TRUE(GetFileSystem().MountMemoryFileSystem() && CreateDirectoryRecursive(taken));
        const std::vector<uint8_t> body = BuildBody({{c.firstName, {1, 2, 3}}});
        StreamPointer stream = Make(kKinds[2], body.size());
        // There is no finish in this test: the folder and the file's content must be in place once
        // the last byte is fed.
        Feed(*stream, body, body.size());
        EXPECT_EQ(stream->GetCacheFolder(), c.folder) << c.firstName;
        EXPECT_EQ(ReadWholeFile(stream->GetDirectory()[0].path), (std::vector<uint8_t>{1, 2, 3}));
        stream.reset();
        EXPECT_FALSE(IsDirectoryCreated(c.folder));
        // The stream removes only its own folder. Left behind, number 1 from the fifth case would
        // push the last case, which expects number 1, to another number.
        for (const char* taken : c.taken)
            DeleteFileOrDirectory(taken);
    }
}

// The numbers run from 1 to 9999, and "plain" gives no folder name of its own, so no candidate is
// left. The error must come while feeding, and the folder must stay empty.
TEST_F(FileStreamTest, WithEveryNumberedFolderTakenNoFolderIsMade)
{
    GetFileSystem().MountMemoryFileSystem();
    for (int n = 1; n <= 9999; ++n)
        ASSERT_TRUE(CreateDirectoryRecursive(("mem:/ZolvaWebStream-" + std::to_string(n)).c_str()));
    const std::vector<uint8_t> body = BuildBody({{"plain", {1}}});
    for (const KindCase& kind : {kKinds[0], kKinds[2]})
    {
        StreamPointer stream = Make(kind, body.size());
        Feed(*stream, Encode(kind, body), 64);
        EXPECT_EQ(stream->GetError(), "Couldn't create cache directory!");
        EXPECT_EQ(stream->GetCacheFolder(), "");
    }
    // Frees the numbers again for other tests in this process that use the memory file system.
    for (int n = 1; n <= 9999; ++n)
        DeleteFileOrDirectory(("mem:/ZolvaWebStream-" + std::to_string(n)).c_str());
}

// The LZMA data holds 600000 bytes more than its size field admits. Decoding has to stop at the
// field's value, 314: 14 bytes of directory and the 300 of the file.
TEST_F(FileStreamTest, AnLZMASizeFieldShorterThanTheDataEndsDecodingThere)
{
    const std::vector<uint8_t> file = RandomBytes(300, 8);
    std::vector<uint8_t> body = BuildBody({{"a", file}});
    const size_t used = body.size();
    const std::vector<uint8_t> extra = RandomBytes(600000, 9);
    body.insert(body.end(), extra.begin(), extra.end());
    std::vector<uint8_t> compressed = CompressBody(body, 1);
    // Only the low 32 bits of the field count.
    SetUncompressedSizeField(compressed, used | 0xABCD000000000000ull);
    StreamPointer stream = Make(kKinds[0], 0);
    Feed(*stream, compressed, 1000);
    // Make was given a length of 0, so this number can only come from the LZMA header.
    EXPECT_EQ(stream->GetExpectedSize(), used);
    EXPECT_EQ(stream->GetProcessedSize(), used);
    stream->Finish();
    EXPECT_EQ(stream->GetError(), "");
    EXPECT_EQ(ReadWholeFile(stream->GetDirectory()[0].path), file);
}

// Covers a size far too large, an end beyond 32 bits and an end one byte too far. In the second
// case 4294967280 + 32 is 4294967312, which would wrap to 16 in 32 bits and seem to lie inside the
// 32-byte body.
TEST_F(FileStreamTest, AnEntryOutsideTheBodyFailsTheStreamBeforeAnyFileIsMade)
{
    struct EntryCase
    {
        DirectoryEntry entry;
        const char* error;
    };
    const uint32_t directory = DirectorySize({"Big/CAB-x"});
    const std::vector<EntryCase> cases = {
        {{"Big/CAB-x", directory, 0xFFFFFF00u},
         "Invalid Zolva Web File (the entry \"Big/CAB-x\" lies outside the body: bytes 22 to 4294967062 of 32)."},
        {{"Big/CAB-x", 0xFFFFFFF0u, 0x20u},
         "Invalid Zolva Web File (the entry \"Big/CAB-x\" lies outside the body: bytes 4294967280 to 4294967312 of 32)."},
        {{"Big/CAB-x", directory, 11}, "Invalid Zolva Web File (the entry \"Big/CAB-x\" lies outside the body: bytes 22 to 33 of 32)."},
    };
    for (const EntryCase& c : cases)
    {
        const std::vector<uint8_t> body = BuildBody({c.entry}, std::vector<uint8_t>(10, 1));
        // The error texts contain the numbers 22 and 32, so they hold only while the directory
        // takes 22 bytes and the data 10.
        ASSERT_EQ(body.size(), 32u);
        for (const KindCase& kind : kKinds)
        {
            StreamPointer stream = Make(kind, body.size());
            Feed(*stream, Encode(kind, body), 5000);
            EXPECT_EQ(stream->GetError(), c.error) << kind.kind;
            EXPECT_EQ(stream->GetCacheFolder(), "");
            EXPECT_FALSE(IsDirectoryCreated("mem:/CAB-x"));
            EXPECT_TRUE(TemporaryFolders().empty());
        }
    }
}

// Parent steps that would climb out are dropped and "escape" is undone by the step after it, which
// leaves x.txt. Leading and doubled slashes disappear, and so does the mem: prefix, so an entry
// cannot pick another file system.
TEST_F(FileStreamTest, NamesStayInsideTheFolder)
{
    const std::vector<uint8_t> body = BuildBody({{"../../escape/../../x.txt", {1}}, {"/abs//y.txt", {2}}, {"mem:/z.txt", {3}}});
    for (const KindCase& kind : kKinds)
    {
        StreamPointer stream = Make(kind, body.size());
        Feed(*stream, Encode(kind, body), 64);
        stream->Finish();
        ASSERT_EQ(stream->GetError(), "");
        const std::vector<FileStream::Entry> entries = stream->GetDirectory();
        EXPECT_EQ(entries[0].name, "x.txt");
        EXPECT_EQ(entries[1].name, "abs/y.txt");
        EXPECT_EQ(entries[2].name, "z.txt");
        // Finishing moved a disk stream's files to the cache entry; a memory stream's files stay
        // where they were written.
        const std::string folder = kind.disk ? EntryFolder() : stream->GetCacheFolder();
        EXPECT_EQ(ReadWholeFile(folder + "/x.txt"), std::vector<uint8_t>{1});
        EXPECT_EQ(ReadWholeFile(folder + "/abs/y.txt"), std::vector<uint8_t>{2});
        stream.reset();
        DeleteFileOrDirectory(EntryFolder().c_str());
    }
}

TEST_F(FileStreamTest, AReplacedDiskEntryLosesItsOldFiles)
{
    const std::string entry = EntryFolder();
    ASSERT_TRUE(CreateDirectoryRecursive(entry.c_str()));
    ASSERT_TRUE(WriteToFile("old", 3, (entry + "/old.txt").c_str()));
    const std::vector<uint8_t> body = BuildBody({{"new.txt", {4, 5}}});
    for (const KindCase& kind : {kKinds[1], kKinds[3]})
    {
        StreamPointer stream = Make(kind, body.size());
        Feed(*stream, Encode(kind, body), 64);
        stream->Finish();
        ASSERT_EQ(stream->GetError(), "");
        EXPECT_FALSE(IsFileCreated((entry + "/old.txt").c_str()));
        EXPECT_EQ(ReadWholeFile(entry + "/new.txt"), (std::vector<uint8_t>{4, 5}));
        // Plants the old file again for the second kind. The entry folder exists already, made by
        // the stream that just finished.
        ASSERT_TRUE(WriteToFile("old", 3, (entry + "/old.txt").c_str()));
    }
}

// The limit of 5000 bytes holds either the old 3000 or the new 4000, not both. If the old entry
// may go, it is evicted and the new one stored; if it is locked, the stream fails and leaves the
// cache as it was.
TEST_F(FileStreamTest, AFullCacheEvictsOlderEntriesOrRefusesBeforeAnyFile)
{
    for (bool locked : {false, true})
    {
        const std::string old = GetCachePath("Evict/old", true);
        ASSERT_TRUE(WriteToFile(std::string(3000, 'o').data(), 3000, (old + "/data").c_str()));
        // The entry is dated 100 seconds back, which makes it older than anything the stream
        // writes.
        ASSERT_GT(WriteCacheFolderInfo(old, {"data"}, GetCurrentTimeSeconds() - 100), 0u);
        DownloadCacheManager* manager = GetDownloadCacheManager();
        manager->SetCurrentCache("Evict", 5000);
        // The index is built in the background. The test waits for it, so that the old entry is
        // counted before space is asked for.
        while (!manager->GetCurrentCache()->IsIndexComplete())
            std::this_thread::yield();
        if (locked)
            manager->GetCurrentCache()->LockEntry(old);
        const std::vector<uint8_t> body = BuildBody({{"big", RandomBytes(4000, 10)}});
        StreamPointer stream = Make(kKinds[3], body.size());
        Feed(*stream, body, 1000);
        stream->Finish();
        if (locked)
        {
            EXPECT_EQ(stream->GetError(), "Not enough space in cache to write file.");
            EXPECT_TRUE(IsDirectoryCreated(old.c_str()));
            EXPECT_TRUE(TemporaryFolders().empty());
            EXPECT_FALSE(IsDirectoryCreated(EntryFolder().c_str()));
        }
        else
        {
            EXPECT_EQ(stream->GetError(), "");
            EXPECT_FALSE(IsDirectoryCreated(old.c_str()));
            EXPECT_EQ(ReadWholeFile(EntryFolder() + "/big").size(), 4000u);
        }
        stream.reset();
        // Switches to another cache before the folder is deleted, so the current cache does not
        // lose its folder while in use.
        manager->SetCurrentCache("Shared", 9223372036854775807ull);
        DeleteFileOrDirectory(GetCachePath("Evict", false).c_str());
    }
}

// Bytes 0 to 12 of the LZMA data are the header: one properties byte, four of dictionary size and
// eight of uncompressed size. Each damaged copy changes one part and must give its own message
// while feeding.
TEST_F(FileStreamTest, FailuresGiveTheirMessages)
{
    const std::vector<uint8_t> body = BuildBody({{"CAB-m", RandomBytes(2000, 11)}});
    std::vector<uint8_t> badProperties = CompressBody(body, 1);
    // The properties byte encodes three small parameters and must be below 225, so 255 cannot be
    // valid.
    badProperties[0] = 0xFF;
    std::vector<uint8_t> hugeDictionary = CompressBody(body, 1);
    // The dictionary size is little-endian: 00 00 00 08 reads as 0x08000000, or 128 MiB, which the
    // stream refuses.
    hugeDictionary[1] = 0x00;
    hugeDictionary[2] = 0x00;
    hugeDictionary[3] = 0x00;
    hugeDictionary[4] = 0x08;
    std::vector<uint8_t> damaged = CompressBody(body, 1);
    // The first byte after the header starts the range coder's data and has to be 0 in a valid
    // LZMA stream.
    damaged[13] = 0xFF;
    struct MessageCase
    {
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<MessageCase> cases = {
        {{0x5D, 0, 0, 0x10, 0}, "Invalid Zolva Web File (LZMA header to short, got 5, needed 13)."},
        {badProperties, "Invalid Zolva Web File (Couldn't Decode LZMA Header, Error 8, props: ff00001000)"},
        {hugeDictionary, "Invalid Zolva Web File (Couldn't Decode LZMA Header, Error 8, props: 5d00000008)"},
        {damaged, "Invalid Zolva Web File (Decompression Failure)."},
    };
    for (const MessageCase& c : cases)
    {
        StreamPointer stream = Make(kKinds[0], 0);
        Feed(*stream, c.bytes, c.bytes.size());
        EXPECT_EQ(stream->GetError(), c.error);
        // Later feeds and the finish change nothing.
        stream->Feed(body.data(), body.size());
        stream->Finish();
        EXPECT_EQ(stream->GetError(), c.error);
    }

    // A name that leaves nothing inside the folder would stand for the folder itself.
    const std::vector<uint8_t> folderName = BuildBody({{"x/..", {1, 2}}});
    for (const KindCase& kind : kKinds)
    {
        StreamPointer stream = Make(kind, folderName.size());
        Feed(*stream, Encode(kind, folderName), 100);
        EXPECT_EQ(stream->GetError(), "Invalid Zolva Web File (the entry \"x/..\" names no file inside its folder).") << kind.kind;
        EXPECT_EQ(stream->GetCacheFolder(), "");
    }

    // A file in the way of an entry's folder.
    const std::vector<uint8_t> blocked = BuildBody({{"CAB-b/file", {1}}, {"CAB-b/file/inner", {2}}});
    // Writing the first entry makes "file" a plain file, so the folder that the second entry needs
    // cannot be created there.
    for (const KindCase& kind : {kKinds[1], kKinds[3]})
    {
        StreamPointer stream = Make(kind, blocked.size());
        Feed(*stream, Encode(kind, blocked), 100);
        EXPECT_EQ(stream->GetError(), "Couldn't open the cache file!") << kind.kind;
    }
}

TEST_F(FileStreamTest, ProcessingMoreThanExpectedIsLoggedOncePerStream)
{
    const std::vector<uint8_t> body = BuildBody({{"a", {1, 2, 3}}});
    LogCapture log;
    StreamPointer stream = Make(kKinds[2], 10);
    // The body is 17 bytes against an expected 10. The first feed already goes over, and the three
    // after it must neither log again nor raise the processed size.
    for (int i = 0; i < 4; ++i)
        stream->Feed(body.data(), body.size());
    const std::string text = log.Text();
    const std::string message = "Processing more than expected, 17 < 10";
    ASSERT_NE(text.find(message), std::string::npos) << text;
    // Searches from one character past the first hit, so a result other than npos means a second
    // message.
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos);
    EXPECT_EQ(stream->GetProcessedSize(), 17u);
}

TEST_F(FileStreamTest, DiskFailuresGiveTheirMessages)
{
    const std::vector<uint8_t> body = BuildBody({{"data", RandomBytes(5000, 12)}});
    const std::string entry = EntryFolder();

    // An old entry the engine cannot delete: a path below it is longer than any path it handles.
    std::string deep = entry;
    // Five parts of 240 characters and their slashes add 1205 to the path. Each part stays within
    // the usual 255-character limit for one name, so the standard library can still create them.
    for (int i = 0; i < 5; ++i)
        deep += "/" + std::string(240, char('a' + i));
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    {
        StreamPointer stream = Make(kKinds[3], body.size());
        Feed(*stream, body, body.size());
        EXPECT_EQ(stream->GetError(), "Couldn't remove existing cached file.");
    }
    // Uses the standard library because, as just shown, the engine's own delete fails on this
    // tree.
    std::filesystem::remove_all(entry);

    // The working folder gone before the finish.
    {
        StreamPointer stream = Make(kKinds[3], body.size());
        Feed(*stream, body, body.size());
        ASSERT_EQ(stream->GetError(), "");
        std::filesystem::remove_all(stream->GetCacheFolder());
        stream->Finish();
        EXPECT_EQ(stream->GetError(), "Couldn't write cache header file.");
    }

    // Something already at the entry folder when the data is moved there.
    {
        StreamPointer stream = Make(kKinds[1], body.size());
        Feed(*stream, CompressBody(body, 1), 100000);
        ASSERT_EQ(stream->GetError(), "");
        // Created only after feeding: an entry present earlier would be removed while the stream
        // is fed, and the move would succeed.
        ASSERT_TRUE(std::filesystem::create_directories(entry + "/blocker"));
        stream->Finish();
        EXPECT_EQ(stream->GetError(), "Couldn't move cache data into place.");
    }
    std::filesystem::remove_all(entry);

    // Writes refused by the file-size limit.
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the stream can report.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, because an unprivileged process could not raise a
        // lowered hard limit again. The 1000 bytes allowed are fewer than the 5000 the file needs.
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        StreamPointer stream = Make(kKinds[3], body.size());
        Feed(*stream, body, body.size());
        // Limit and handler apply to the whole process, so both are restored before the
        // expectation, whose outcome then cannot affect later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, handler);
        EXPECT_EQ(stream->GetError(), "Couldn't write to the cache file!");
    }
}
