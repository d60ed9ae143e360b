/*
 * Exercises WebStream from feeding to release, and the WWW code that decides whether a download is
 * a stream at all. Files are built in memory, fed whole or in pieces, and then checked through the
 * stream's state, the "mem:" files and the archive redirects. Some work happens on a decompression
 * thread, so tests either call FinishDecompression or poll with a bounded number of sleeps. The
 * file system, documents folder and download cache are shared by the process, which is why each
 * test has to give back its streams and restore the cache it selects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/Networking/Tests/ScratchDocumentsTest.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WebStreams/FileStream.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/Serialization/DownloadCache.h"

using namespace WebStreamFiles;

namespace
{
// Has to equal the size of the chunks that Feed fills, because tests work out outstanding chunk
// counts from it.
const size_t kChunk = 131072;

// The same seed gives the same bytes, so expected data can be rebuilt. The unsigned arithmetic
// wraps by design, and the top byte is taken because the low bits of such a generator repeat
// quickly.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// The buffer is sized from the file system's own length, so comparing the result with the expected
// vector checks length and content together. An empty file skips the read.
std::vector<uint8_t> ReadMemoryFile(const std::string& path)
{
    std::vector<uint8_t> bytes(size_t(GetFileLength(path.c_str())));
    if (!bytes.empty())
        ReadFromFile(path.c_str(), bytes.data(), 0, bytes.size());
    return bytes;
}

// A stream retained once, released at the end of the scope.
struct StreamHold
{
    // The retain gives the scope its own reference, which the destructor gives back. A test that
    // releases early must null the pointer.
    explicit StreamHold(const char* cacheUrl = nullptr, uint32_t crc = 0) : stream(ZOLVA_NEW(WebStream, kMemFile)(cacheUrl, 0, 0, crc)) { stream->Retain(); }
    ~StreamHold()
    {
        if (stream != nullptr)
            stream->Release();
    }
    WebStream* stream;
};

// A download whose received bytes the test sets.
class ScriptedWWW : public WWW
{
public:
    // Whole and partial data are the same vector, so a test plays out a growing download by
    // replacing bytes between UpdateWebStream calls. No other thread writes it, so the lock
    // methods have nothing to do.
    const uint8_t* GetData() override { return bytes.empty() ? nullptr : bytes.data(); }
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() override { return bytes.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 0.0f; }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetUrl() override { return "http://127.0.0.1/CAB-download"; }
    bool IsDone() override { return done; }
    // Blocks until the stream has been decoded; without a stream there is nothing to wait for.
    void FinishWebStream() override
    {
        if (GetWebStream() != nullptr)
            GetWebStream()->FinishDecompression();
    }
    int GetDownloadType() override { return 1; }
    bool IsDownloadDone() override { return done; }

    std::vector<uint8_t> bytes;
    bool done = false;
};

class WebStreamTest : public ScratchDocumentsTest
{
protected:
    void TearDown() override
    {
        // Checked before the base class removes the file system and the folder, which a remaining
        // stream could still be using.
        EXPECT_EQ(WebStream::GetLiveCount(), 0u);
        ScratchDocumentsTest::TearDown();
    }

    static std::vector<uint8_t> TwoLevelFile(bool compressed, const std::vector<StreamFile>& files, uint32_t padding = 0)
    {
        const std::vector<uint8_t> body = BuildBody(files);
        HeaderOptions options;
        options.compressed = compressed;
        // Level ends are measured in the body before compression. For kFiles the body is 500047
        // bytes, so the levels end at 250023 and 500047 in both the stored and the compressed
        // file.
        options.levels = {{1, uint32_t(body.size() / 2)}, {2, uint32_t(body.size())}};
        options.levelsBeforeStreaming = 1;
        options.padding = padding;
        return BuildWebStreamFromBody(compressed ? CompressBody(body, 1) : body, options);
    }

    // Only the piece that reaches the end of the file carries the last flag, and only if the
    // caller asked for it. piece must be above zero or the loop makes no progress.
    static void FeedInPieces(WebStream& stream, const std::vector<uint8_t>& file, size_t piece, bool last)
    {
        for (size_t at = 0; at < file.size(); at += piece)
        {
            const size_t count = std::min(piece, file.size() - at);
            stream.Feed(file.data() + at, count, last && at + count == file.size());
        }
    }
};

// The directory takes 47 bytes, so the body is 500047 bytes and a stored file with its short
// header spans four chunks, the last one partial. Tests rely on this to stop between chunks.
const std::vector<StreamFile> kFiles = {{"CAB-levels", PatternBytes(200000, 1)}, {"CAB-levels.resS", PatternBytes(300000, 2)}};
} // namespace

TEST_F(WebStreamTest, AStoredDownloadHandedOverWholeIsFinishedOnReturn)
{
    const std::vector<uint8_t> file = TwoLevelFile(false, kFiles);
    StreamHold hold;
    hold.stream->Feed(file.data(), file.size(), true);
    EXPECT_TRUE(hold.stream->IsFinished());
    EXPECT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
    EXPECT_EQ(hold.stream->GetFileStreamKind(), kUncompressedFileStream);
    EXPECT_EQ(ReadMemoryFile("mem:/CAB-levels/CAB-levels.resS"), kFiles[1].data);
    // This test never calls FinishDecompression, so Update brings the level count up to date
    // before it is read.
    hold.stream->Update();
    EXPECT_EQ(hold.stream->GetReadyLevelCount(), 2);
    EXPECT_TRUE(hold.stream->IsUsable());
    EXPECT_TRUE(hold.stream->IsDone());
    // The files leave with the last reference.
    hold.stream->Release();
    // The test has already given up the hold's reference; nulling the pointer keeps the destructor
    // from releasing it again.
    hold.stream = nullptr;
    EXPECT_FALSE(IsFileCreated("mem:/CAB-levels/CAB-levels.resS"));
    EXPECT_FALSE(IsDirectoryCreated("mem:/CAB-levels"));
}

TEST_F(WebStreamTest, ACompressedDownloadGoesThroughTheThreadAndLevelsBecomeReadyInOrder)
{
    const std::vector<uint8_t> file = TwoLevelFile(true, kFiles);
    StreamHold hold;
    hold.stream->Feed(file.data(), file.size(), true);
    // Waits for the thread. Unlike the stored case, nothing may be assumed finished when Feed
    // returns.
    hold.stream->FinishDecompression();
    ASSERT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
    EXPECT_TRUE(hold.stream->IsFinished());
    EXPECT_EQ(hold.stream->GetFileStreamKind(), kCompressedFileStreamMemory);
    EXPECT_EQ(hold.stream->GetReadyLevelCount(), 2);
    EXPECT_TRUE(hold.stream->IsDone());
    EXPECT_EQ(ReadMemoryFile("mem:/CAB-levels/CAB-levels"), kFiles[0].data);
    // Every file is mapped under the archive folder of the first.
    std::string target;
    ASSERT_TRUE(GetAssetBundleFileSystem()->LookupRedirect("archive:/CAB-levels/CAB-levels.resS", target));
    EXPECT_EQ(target, "mem:/CAB-levels/CAB-levels.resS");
}

TEST_F(WebStreamTest, AHeaderLargerThanAChunkCannotBeParsed)
{
    for (bool compressed : {true, false})
    {
        // The 140000 bytes of padding count as header, so it cannot fit in one chunk of 131072
        // bytes, whatever follows it.
        const std::vector<uint8_t> file = TwoLevelFile(compressed, kFiles, 140000);
        StreamHold hold;
        FeedInPieces(*hold.stream, file, 65536, true);
        hold.stream->FinishDecompression();
        EXPECT_TRUE(hold.stream->IsFailed());
        EXPECT_EQ(hold.stream->GetError(), "Invalid Zolva Web File (Can't parse header).");
        EXPECT_TRUE(hold.stream->IsDone());
    }
}

TEST_F(WebStreamTest, APartialLastChunkWaitsForTheEndOfTheDownload)
{
    const std::vector<uint8_t> file = TwoLevelFile(false, kFiles);
    StreamHold hold;
    // One full chunk and 1000 bytes of the next.
    const size_t first = kChunk + 1000;
    hold.stream->Feed(file.data(), first, false);
    // The full chunk is processed; the partial one waits however long the test does.
    for (int i = 0; i < 200 && hold.stream->GetOutstandingChunkCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives the thread several more polls in which it could wrongly take the partial chunk.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(hold.stream->GetOutstandingChunkCount(), 1);
    EXPECT_FALSE(hold.stream->IsFinished());
    // The rest of the file fills up the waiting chunk, and the last flag releases the final
    // partial one, so the count can reach zero.
    hold.stream->Feed(file.data() + first, file.size() - first, true);
    hold.stream->FinishDecompression();
    EXPECT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
    EXPECT_TRUE(hold.stream->IsFinished());
    EXPECT_EQ(hold.stream->GetOutstandingChunkCount(), 0);
}

TEST_F(WebStreamTest, WithACRCTheDownloadIsDoneOnlyOnceDecodingHasFinished)
{
    // The checksum covers the contents of the files in directory order, without the 47 directory
    // bytes in front of them.
    std::vector<uint8_t> data = kFiles[0].data;
    data.insert(data.end(), kFiles[1].data.begin(), kFiles[1].data.end());
    const uint32_t crc = CRC32End(CRC32Update(CRC32Begin(), data.data(), data.size()));
    std::vector<uint8_t> body = BuildBody(kFiles);
    HeaderOptions options;
    // The only level ends at byte 1000, inside the first chunk, so the stream becomes usable long
    // before the download is complete.
    options.levels = {{1, 1000}};
    options.levelsBeforeStreaming = 1;
    const std::vector<uint8_t> file = BuildWebStreamFromBody(body, options);
    StreamHold hold(nullptr, crc);
    hold.stream->Feed(file.data(), 2 * kChunk, false);
    // At most 500 rounds of 5 ms, so a stream that never becomes usable fails the assertion after
    // a few seconds instead of hanging.
    for (int i = 0; i < 500 && !hold.stream->IsUsable(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        UpdateWebStreams();
    }
    ASSERT_TRUE(hold.stream->IsUsable());
    // Usable but not done: the checksum can only be compared once the last byte has been decoded.
    EXPECT_FALSE(hold.stream->IsDone());
    hold.stream->Feed(file.data() + 2 * kChunk, file.size() - 2 * kChunk, true);
    hold.stream->FinishDecompression();
    EXPECT_TRUE(hold.stream->IsDone());
    EXPECT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
}

TEST_F(WebStreamTest, ACacheWithoutRoomFallsBackToMemory)
{
    DownloadCacheManager* manager = GetDownloadCacheManager();
    // A limit of 10 cannot hold the 500000 bytes of file data, so storing the entry has to fail.
    manager->SetCurrentCache("Full", 10);
    for (bool compressed : {true, false})
    {
        const std::vector<uint8_t> file = TwoLevelFile(compressed, kFiles);
        StreamHold hold("http://127.0.0.1/CAB-levels");
        // The stream starts out as cached because it has a URL; it turns into a memory stream only
        // while it is being fed, which the second IsCached check shows.
        EXPECT_TRUE(hold.stream->IsCached());
        FeedInPieces(*hold.stream, file, 100000, true);
        hold.stream->FinishDecompression();
        EXPECT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
        EXPECT_FALSE(hold.stream->IsCached());
        EXPECT_EQ(hold.stream->GetFileStreamKind(), compressed ? kCompressedFileStreamMemory : kUncompressedFileStream);
        EXPECT_EQ(ReadMemoryFile("mem:/CAB-levels/CAB-levels"), kFiles[0].data);
    }
    // The manager outlives this test, so a practically unlimited cache is selected again for the
    // tests that follow.
    manager->SetCurrentCache("Shared", 9223372036854775807ull);
}

TEST_F(WebStreamTest, ReleasingAWaitingStreamStopsItsThreadAndRemovesItsFiles)
{
    const std::vector<uint8_t> file = TwoLevelFile(false, kFiles);
    // Held by a plain pointer rather than a StreamHold because the release itself is timed below.
    auto* stream = ZOLVA_NEW(WebStream, kMemFile)(nullptr, 0, 0, 0);
    stream->Retain();
    stream->Feed(file.data(), 2 * kChunk, false);
    // Once both full chunks are used up, the thread is waiting for a third that never comes. That
    // is the state in which the release has to stop it.
    for (int i = 0; i < 500 && stream->GetOutstandingChunkCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(IsDirectoryCreated("mem:/CAB-levels"));
    const auto start = std::chrono::steady_clock::now();
    stream->Release();
    // The thread polls every 0.05 s; the bound here only says that it stopped at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(IsDirectoryCreated("mem:/CAB-levels"));
}

TEST_F(WebStreamTest, AFeedWaitsAtNineChunksAndDropsTheRestOnceTheStreamFailed)
{
    // The first chunk fails the stream; the feed then fills chunks up to the limit of nine and
    // drops the rest instead of waiting for a thread that has ended. Whether the failed chunk was
    // handed back before the feed reached the limit decides whether eight or nine stay queued.
    std::vector<uint8_t> bytes(20 * kChunk, 0);
    StreamHold hold;
    hold.stream->Feed(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(hold.stream->IsFailed());
    EXPECT_GE(hold.stream->GetOutstandingChunkCount(), 8);
    EXPECT_LE(hold.stream->GetOutstandingChunkCount(), 9);
}

TEST_F(WebStreamTest, ALevelTableOfNoLevelsIsUsableOnceDecodingHasFinished)
{
    const std::vector<uint8_t> body = BuildBody(kFiles);
    const std::vector<uint8_t> file = BuildWebStreamFromBody(CompressBody(body, 1), HeaderOptions{true});
    StreamHold hold;
    hold.stream->Feed(file.data(), file.size(), true);
    hold.stream->FinishDecompression();
    EXPECT_TRUE(hold.stream->IsUsable());
    EXPECT_TRUE(hold.stream->IsDone());
    // The hold still owns the stream here, so the live count is expected to fall when the stream
    // finishes, not when it is destroyed.
    EXPECT_EQ(WebStream::GetLiveCount(), 0u);
}

TEST_F(WebStreamTest, TheDownloadWaitsForAWholeHeaderThenFeedsFromTheStart)
{
    const std::vector<uint8_t> file = TwoLevelFile(true, kFiles);
    ScriptedWWW* download = ZOLVA_NEW(ScriptedWWW, kMemNetwork)();
    // Twenty bytes hold the signature, the version and the seven characters of "5.0.0f1" but not
    // its NUL, so the header is incomplete and no stream may be created yet.
    download->bytes.assign(file.begin(), file.begin() + 20);
    download->UpdateWebStream(false);
    EXPECT_EQ(download->GetWebStream(), nullptr);
    download->bytes = file;
    download->done = true;
    download->UpdateWebStream(true);
    ASSERT_NE(download->GetWebStream(), nullptr);
    download->FinishWebStream();
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_TRUE(download->IsDoneOrStreamed());
    // The size equals the whole file, so the 20 bytes seen earlier were neither skipped nor
    // counted twice.
    EXPECT_EQ(download->GetWebStreamSize(), file.size());
    EXPECT_EQ(ReadMemoryFile("mem:/CAB-levels/CAB-levels.resS"), kFiles[1].data);
    download->Release();
}

TEST_F(WebStreamTest, ADownloadThatIsNoStreamIsDecidedOnce)
{
    const std::vector<uint8_t> file = TwoLevelFile(false, kFiles);
    ScriptedWWW* download = ZOLVA_NEW(ScriptedWWW, kMemNetwork)();
    // The NUL after "PK" ends the signature, so four bytes are enough to rule out a stream. The
    // valid file set afterwards must not reopen that decision.
    download->bytes = {'P', 'K', 0, 3};
    download->UpdateWebStream(false);
    download->bytes = file;
    download->done = true;
    download->UpdateWebStream(true);
    EXPECT_EQ(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->IsDoneOrStreamed());
    download->Release();
}

TEST_F(WebStreamTest, AFailedStreamsErrorNamesTheURL)
{
    std::vector<uint8_t> file = TwoLevelFile(false, kFiles);
    // The header still states the full complete size, so the stored body comes up 10 bytes short.
    file.resize(file.size() - 10);
    ScriptedWWW* download = ZOLVA_NEW(ScriptedWWW, kMemNetwork)();
    download->bytes = file;
    download->done = true;
    download->UpdateWebStream(true);
    ASSERT_NE(download->GetWebStream(), nullptr);
    // A failed stream counts as done, so callers that wait on this do not wait forever.
    EXPECT_TRUE(download->IsDoneOrStreamed());
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_STREQ(download->GetError(), "Bad file length. URL: http://127.0.0.1/CAB-download");
    download->Release();
}

TEST_F(WebStreamTest, ACachedDownloadsFilesAreMappedOnceTheEntryIsInPlace)
{
    const std::vector<uint8_t> file = TwoLevelFile(true, kFiles);
    StreamHold hold("http://127.0.0.1/CAB-levels");
    hold.stream->Feed(file.data(), file.size(), true);
    hold.stream->FinishDecompression();
    ASSERT_FALSE(hold.stream->IsFailed()) << hold.stream->GetError();
    EXPECT_EQ(hold.stream->GetFileStreamKind(), kCompressedFileStreamDiskCache);
    EXPECT_TRUE(hold.stream->IsCached());
    EXPECT_EQ(hold.stream->GetReadyLevelCount(), 2);
    std::string target;
    // The archive path leads to the cache entry's folder here, not to "mem:" as it does for a
    // memory stream.
    ASSERT_TRUE(GetAssetBundleFileSystem()->LookupRedirect("archive:/CAB-levels/CAB-levels.resS", target));
    const std::string entry = GetDownloadCacheManager()->GetCurrentCache()->GetEntryPath(
        DownloadCache::GetFolderNameForURL("http://127.0.0.1/CAB-levels", Hash128()), false);
    EXPECT_EQ(target, entry + "/CAB-levels.resS");
    EXPECT_EQ(ReadMemoryFile(target), kFiles[1].data);
    // A memory stream's first file names its bundle; a cached one's does not.
    std::string name;
    EXPECT_FALSE(hold.stream->GetFirstMemoryFileName(name));
}

TEST_F(WebStreamTest, AStoredVersion1FileNeverMatchesItsLength)
{
    // Version 1 carries no complete size, so the stored body's expected length is 0 minus the
    // header size.
    HeaderOptions options;
    options.version = 1;
    options.levels = {{1, 10}};
    const std::vector<uint8_t> file = BuildWebStream(kFiles, options);
    StreamHold hold;
    hold.stream->Feed(file.data(), file.size(), true);
    hold.stream->FinishDecompression();
    EXPECT_TRUE(hold.stream->IsFailed());
    EXPECT_EQ(hold.stream->GetError(), "Bad file length.");
}
