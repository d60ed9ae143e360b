#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Networking/WebStreams/WebStreamHeader.h"

class FileStream;

// The consumer of one download that is a streamed web file: the download hands it every byte it
// receives (Feed), the bytes wait in pooled 128 KiB chunks (queued for the thread once full, the
// last one when the download is complete), and the stream's own thread,
// "WebStreamDecompression", parses the header from the first chunk and feeds the body to a file
// stream of the right kind. Once per frame UpdateWebStreams counts the levels whose bytes are
// processed and maps each written file under "archive:/". Reference-counted: created with none,
// the creator retains it; the last Release destroys it, stopping its thread.
//
// Feed, Update, Retain, Release and FinishDecompression run on the main thread.
class WebStream
{
public:
    // cacheUrl (null or empty: memory) sends the files to the download cache under the URL and the
    // version hash (low half first); expectedCRC 0 is no check.
    WebStream(const char* cacheUrl, uint64_t versionHashLow, uint64_t versionHashHigh, uint32_t expectedCRC);
    // Only the last Release destroys a stream: it stops and joins the thread first.
    ~WebStream();
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    void Retain();
    void Release();

    // The bytes received since the previous call; last when the download has ended. A complete
    // stored download handed over at once is processed on the calling thread. With 9 chunks
    // outstanding the call waits for the thread (0.05 s steps), and drops the rest once the
    // stream has failed.
    void Feed(const uint8_t* data, size_t size, bool last);
    void Update();
    // Waits for the thread to end (the download must be complete), then updates once.
    void FinishDecompression();

    // Failed, or usable once no CRC is expected or decoding has finished.
    bool IsDone() const;
    bool IsUsable() const { return m_Usable.load(); }
    bool IsFailed() const { return m_Failed.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    // Read once failed.
    const std::string& GetError() const { return m_Error; }
    // Read once the header is parsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    int GetReadyLevelCount() const { return m_ReadyLevels.load(); }
    // Whether the files go to the download cache (false after a fall-back to memory).
    bool IsCached() const { return m_Cached.load(); }
    // The kind of its file stream, -1 before there is one.
    int GetFileStreamKind() const;
    // The first directory entry's name, when the stream keeps its files in memory.
    bool GetFirstMemoryFileName(std::string& name) const;
    Thread& GetThread() { return m_Thread; }
    // Chunks taken from the pool and not given back.
    int GetOutstandingChunkCount() const { return m_OutstandingChunks.load(); }

    // Streams in the list of live streams (tests).
    static size_t GetLiveCount();

private:
    struct Chunk
    {
        size_t fill = 0;
        uint8_t* buffer = nullptr;
    };

    static void* DecompressionThread(void* stream);
    void RunDecompression();
    bool ProcessChunk(const uint8_t* data, size_t size);
    void CreateFileStream();
    bool CheckLength();
    void FinishDecoding();
    void Fail(const std::string& error);
    // Hands the chunk being filled to the thread.
    void QueueFillingChunk();
    uint8_t* AllocateChunk();
    void ReleaseChunk(uint8_t* buffer);
    void MapArchivePaths();
    void Link();
    void Unlink();

    friend void UpdateWebStreams();
    friend void StopLiveWebStreams(void*);

    WebStream* m_Previous = nullptr;
    WebStream* m_Next = nullptr;
    bool m_Linked = false;

    std::atomic<int> m_OutstandingChunks{0};
    std::string m_CacheUrl;
    std::atomic<bool> m_Cached{false};
    Hash128 m_VersionHash;
    std::atomic<int> m_ReadyLevels{0};
    int m_RefCount = 0;
    uint32_t m_ExpectedCRC;

    std::atomic<bool> m_Usable{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    bool m_AnyBytesFed = false;

    std::string m_Error;
    WebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_FileStream = nullptr;
    // The chunk the main thread fills, its own until it is full or the download complete: the
    // pieces fed into it take no lock.
    Chunk m_Filling;
    std::deque<Chunk> m_Queue;
    Mutex m_QueueLock;
    // The 0.05 s waits end early on these: a full chunk queued, the download complete or a stop
    // (for the thread); a chunk given back or a failure (for a feed held back).
    Semaphore m_WorkQueued;
    Semaphore m_ChunkReturned;

    // Entries whose files already have their "archive:/" redirect.
    std::vector<uint8_t> m_Mapped;
};

// The player loop's step for streamed web files: updates every live stream under the list's lock.
void UpdateWebStreams();
