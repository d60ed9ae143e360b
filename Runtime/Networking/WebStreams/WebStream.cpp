/*
 * Runs a web download through a decoding thread and makes its files loadable while it is still
 * arriving. Feed copies the bytes into chunks and queues them, the thread parses the header and
 * passes the body to a FileStream, and Update maps completed files to archive paths and raises the
 * count of ready levels. A limit on outstanding chunks holds the feeder back when decoding is
 * slower. Atomic flags tell the other threads how far decoding got, while the list lock covers the
 * live list, the reference counts and the replacement of the file stream.
 */
#include "Runtime/Networking/WebStreams/WebStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Networking/WebStreams/FileStream.h"
#include "Runtime/Serialization/ArchivePaths.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// A stream holds at most nine chunks, 9 x 128 KiB = 1152 KiB, before its feeder has to wait; up to
// four free ones are shared by all streams.
const size_t kChunkSize = 131072;
const int kMaxOutstandingChunks = 9;
const size_t kMaxPooledChunks = 4;
const double kPollSeconds = 0.05;

// The live streams: a ring through a sentinel, guarded by the (recursive) list lock, which also
// guards every reference count and the file streams' creation and replacement.
Mutex s_ListLock;
struct ListHead
{
    WebStream* first = nullptr;
    WebStream* last = nullptr;
    size_t count = 0;
} s_List;

// "CacheDownloadBuffer": free chunk buffers kept for the next stream.
struct ChunkPool
{
    Mutex lock;
    std::vector<uint8_t*> free;
} s_Pool;

void FreePooledChunks(void*)
{
    MutexLock lock(s_Pool.lock);
    for (uint8_t* buffer : s_Pool.free)
        ZOLVA_FREE(kMemFile, buffer);
    s_Pool.free.clear();
}

RuntimeInitCallbacks::Registration s_PoolCleanup(nullptr, FreePooledChunks, 0);
} // namespace

void StopLiveWebStreams(void*)
{
    MutexLock lock(s_ListLock);
    for (WebStream* stream = s_List.first; stream != nullptr; stream = stream->m_Next)
    {
        stream->m_StopRequested.store(true);
        stream->m_Thread.WaitForExit(true);
    }
    while (s_List.first != nullptr)
        s_List.first->Unlink();
}

namespace
{
RuntimeInitCallbacks::Registration s_ListCleanup(nullptr, StopLiveWebStreams, 0);
} // namespace

WebStream::WebStream(const char* cacheUrl, uint64_t versionHashLow, uint64_t versionHashHigh, uint32_t expectedCRC)
    : m_CacheUrl(cacheUrl != nullptr ? cacheUrl : ""),
      m_ExpectedCRC(expectedCRC)
{
    m_Cached.store(!m_CacheUrl.empty());
    memcpy(m_VersionHash.bytes, &versionHashLow, 8);
    memcpy(m_VersionHash.bytes + 8, &versionHashHigh, 8);
    m_Thread.SetName("WebStreamDecompression");
    // The thread reads the hash, the URL and m_Cached, so these are filled in first. It finds an
    // empty queue and idles until Feed is called.
    m_Thread.Run(&WebStream::DecompressionThread, this, 0, 0xFFFFFFFFu);
    MutexLock lock(s_ListLock);
    Link();
}

WebStream::~WebStream()
{
    m_StopRequested.store(true);
    m_WorkQueued.Signal();
    // The thread uses the queue and the file stream, so both are freed after it has ended.
    m_Thread.WaitForExit(true);
    DestroyFileStream(m_FileStream);
    for (const Chunk& chunk : m_Queue)
        ReleaseChunk(chunk.buffer);
    if (m_Filling.buffer != nullptr)
        ReleaseChunk(m_Filling.buffer);
}

void WebStream::Link()
{
    m_Previous = s_List.last;
    m_Next = nullptr;
    if (s_List.last != nullptr)
        s_List.last->m_Next = this;
    else
        s_List.first = this;
    s_List.last = this;
    ++s_List.count;
    m_Linked = true;
}

void WebStream::Unlink()
{
    // Update, Release and StopLiveWebStreams can each come here for the same stream.
    if (!m_Linked)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_List.first = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    else
        s_List.last = m_Previous;
    m_Previous = m_Next = nullptr;
    --s_List.count;
    m_Linked = false;
}

size_t WebStream::GetLiveCount()
{
    MutexLock lock(s_ListLock);
    return s_List.count;
}

void WebStream::Retain()
{
    MutexLock lock(s_ListLock);
    ++m_RefCount;
}

// Unlinking under the same lock as the last decrement keeps UpdateWebStreams from meeting a dying
// stream. The delete comes after the lock is given up, because the destructor waits for the
// thread, which may need that lock to end.
void WebStream::Release()
{
    {
        MutexLock lock(s_ListLock);
        if (--m_RefCount > 0)
            return;
        Unlink();
    }
    ZOLVA_DELETE(this, kMemFile);
}

int WebStream::GetFileStreamKind() const
{
    MutexLock lock(s_ListLock);
    return m_FileStream != nullptr ? m_FileStream->GetKind() : -1;
}

bool WebStream::GetFirstMemoryFileName(std::string& name) const
{
    MutexLock lock(s_ListLock);
    if (m_FileStream == nullptr)
        return false;
    const int kind = m_FileStream->GetKind();
    if (kind != kCompressedFileStreamMemory && kind != kUncompressedFileStream)
        return false;
    const std::vector<FileStream::Entry> directory = m_FileStream->GetDirectory();
    if (directory.empty())
        return false;
    name = directory.front().name;
    return true;
}

uint8_t* WebStream::AllocateChunk()
{
    // Counts first and takes it back when over the limit: with 8 out the ninth goes through, with
    // 9 out the count goes to 10 and back while the feeder waits.
    while (m_OutstandingChunks.fetch_add(1) + 1 > kMaxOutstandingChunks)
    {
        m_OutstandingChunks.fetch_sub(1);
        // A failed thread returns no more chunks, so waiting on might never end.
        if (m_Failed.load())
            return nullptr;
        m_ChunkReturned.WaitForSignal(kPollSeconds);
    }
    {
        MutexLock lock(s_Pool.lock);
        if (!s_Pool.free.empty())
        {
            uint8_t* buffer = s_Pool.free.back();
            s_Pool.free.pop_back();
            return buffer;
        }
    }
    return static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemFile, kChunkSize, 16));
}

void WebStream::ReleaseChunk(uint8_t* buffer)
{
    {
        MutexLock lock(s_Pool.lock);
        if (s_Pool.free.size() >= kMaxPooledChunks)
            ZOLVA_FREE(kMemFile, buffer);
        else
            s_Pool.free.push_back(buffer);
    }
    m_OutstandingChunks.fetch_sub(1);
    m_ChunkReturned.Signal();
}

void WebStream::Feed(const uint8_t* data, size_t size, bool last)
{
    if (last && !m_AnyBytesFed)
    {
        // The whole download at once: a stored one needs no thread.
        WebStreamHeader header;
        // This header only serves the choice; ProcessChunk parses it again into m_Header. Working
        // here is possible because nothing was queued, so the thread has not touched the file
        // stream.
        if (ParseWebStreamHeader(header, data, data + size) == kWebStreamHeaderParsed && !header.compressed)
        {
            m_AnyBytesFed = true;
            if (ProcessChunk(data, size) && CheckLength())
                FinishDecoding();
            // Only now: the thread then finds an empty queue and a finished stream.
            m_DownloadComplete.store(true);
            m_WorkQueued.Signal();
            return;
        }
    }
    m_AnyBytesFed = m_AnyBytesFed || size > 0;
    size_t offset = 0;
    while (offset < size)
    {
        if (m_Filling.buffer == nullptr)
        {
            m_Filling.buffer = AllocateChunk();
            if (m_Filling.buffer == nullptr)
                break;
        }
        // With 131000 bytes in the chunk and 500 new ones, 72 complete it and 428 go into the
        // next.
        const size_t count = std::min(kChunkSize - m_Filling.fill, size - offset);
        memcpy(m_Filling.buffer + m_Filling.fill, data + offset, count);
        m_Filling.fill += count;
        offset += count;
        if (m_Filling.fill == kChunkSize)
            QueueFillingChunk();
    }
    if (last)
    {
        if (m_Filling.buffer != nullptr)
            QueueFillingChunk();
        // Set after the last chunk is queued, never before: RunDecompression takes this flag plus
        // an empty queue as the end.
        m_DownloadComplete.store(true);
        m_WorkQueued.Signal();
    }
}

void WebStream::QueueFillingChunk()
{
    {
        MutexLock lock(m_QueueLock);
        m_Queue.push_back(m_Filling);
    }
    m_Filling = Chunk();
    m_WorkQueued.Signal();
}

void* WebStream::DecompressionThread(void* stream)
{
    static_cast<WebStream*>(stream)->RunDecompression();
    return nullptr;
}

void WebStream::RunDecompression()
{
    while (!m_StopRequested.load())
    {
        // Read before the queue is looked at. The other way round, a last chunk queued between the
        // two looks would be missed and the body cut short.
        const bool complete = m_DownloadComplete.load();
        bool wait = false;
        while (!wait)
        {
            Chunk chunk;
            {
                MutexLock lock(m_QueueLock);
                // Only full chunks are queued, and a partial last one once the download is
                // complete.
                if (m_Queue.empty())
                {
                    if (!complete)
                    {
                        wait = true;
                        continue;
                    }
                }
                else
                {
                    chunk = m_Queue.front();
                    m_Queue.pop_front();
                }
            }
            if (chunk.buffer == nullptr)
            {
                // A stored download processed whole on the main thread has already finished.
                if (!m_Finished.load() && CheckLength())
                    FinishDecoding();
                return;
            }
            const bool processed = ProcessChunk(chunk.buffer, chunk.fill);
            ReleaseChunk(chunk.buffer);
            if (!processed)
                return;
        }
        m_WorkQueued.WaitForSignal(kPollSeconds);
    }
    MutexLock lock(s_ListLock);
    if (m_FileStream != nullptr)
        m_FileStream->Abort();
}

void WebStream::Fail(const std::string& error)
{
    // The text is stored before the flag, so a thread that sees m_Failed finds it complete. The
    // signal wakes a feeder that waits in AllocateChunk.
    m_Error = error;
    m_Failed.store(true);
    m_ChunkReturned.Signal();
}

void WebStream::CreateFileStream()
{
    MutexLock lock(s_ListLock);
    const uint32_t bodyLength = m_Header.completeSize - m_Header.headerSize;
    // The :: is needed, since the member of the same name hides the free function. An empty URL
    // selects the memory kinds.
    m_FileStream = ::CreateFileStream(m_Header.compressed, m_Cached.load() ? m_CacheUrl : std::string(), m_VersionHash, m_ExpectedCRC, bodyLength);
}

bool WebStream::ProcessChunk(const uint8_t* data, size_t size)
{
    if (!m_HeaderParsed.load())
    {
        // The header has to lie whole in the first chunk, which holds 128 KiB or a shorter
        // download; any result but a parsed header is a failure.
        if (ParseWebStreamHeader(m_Header, data, data + size) != kWebStreamHeaderParsed)
        {
            Fail("Invalid Zolva Web File (Can't parse header).");
            m_StopRequested.store(true);
            return false;
        }
        data += m_Header.headerSize;
        size -= m_Header.headerSize;
        m_HeaderParsed.store(true);
    }
    bool createdNow = false;
    if (m_FileStream == nullptr)
    {
        CreateFileStream();
        createdNow = true;
    }
    m_FileStream->Feed(data, size);
    if (m_FileStream->GetError().empty())
        return true;
    // Possible only for the chunk that created the stream, since earlier body bytes are not kept
    // for a second try. Any error comes here, so a bad body fails once more in memory and that
    // error is reported.
    if (createdNow && m_Cached.load())
    {
        // The download cache could not take the files: they go to memory instead.
        {
            MutexLock lock(s_ListLock);
            m_FileStream->Abort();
            DestroyFileStream(m_FileStream);
            m_FileStream = nullptr;
            m_Cached.store(false);
        }
        CreateFileStream();
        m_FileStream->Feed(data, size);
        if (m_FileStream->GetError().empty())
            return true;
    }
    Fail(m_FileStream->GetError());
    m_FileStream->Abort();
    return false;
}

bool WebStream::CheckLength()
{
    // An earlier failure passes as true so that its text isn't replaced by this one.
    if (m_Failed.load() || (m_FileStream != nullptr && m_FileStream->GetProcessedSize() == m_FileStream->GetExpectedSize()))
        return true;
    Fail("Bad file length.");
    m_Finished.store(true);
    if (m_FileStream != nullptr)
        m_FileStream->Abort();
    return false;
}

void WebStream::FinishDecoding()
{
    if (m_FileStream != nullptr)
    {
        m_FileStream->Finish();
        if (!m_FileStream->GetError().empty())
            Fail(m_FileStream->GetError());
    }
    // Set after Finish, because MapArchivePaths reads the cache entry folder once it sees this
    // flag.
    m_Finished.store(true);
}

void WebStream::FinishDecompression()
{
    // The thread ends after the last Feed, a failure or a stop; called earlier, this blocks.
    m_Thread.WaitForExit(true);
    Update();
}

bool WebStream::IsDone() const
{
    if (m_Failed.load())
        return true;
    // With a checksum to check, usable levels do not count until Finish has compared it; without
    // one, they count while bytes still arrive.
    if (m_ExpectedCRC == 0 || m_Finished.load())
        return m_Usable.load();
    return false;
}

void WebStream::MapArchivePaths()
{
    const int kind = m_FileStream->GetKind();
    const bool disk = kind == kCompressedFileStreamDiskCache || kind == kUncompressedFileStreamDiskCache;
    // The disk kinds' files move at the end, so their paths are final only then.
    if (disk && (!m_Finished.load() || m_FileStream->GetCacheEntryFolder().empty()))
        return;
    const std::vector<FileStream::Entry> directory = m_FileStream->GetDirectory();
    if (directory.empty())
        return;
    // The directory can grow between calls; new entries start unmapped and earlier marks stay.
    m_Mapped.resize(directory.size(), 0);
    // The first entry names the archive for all: with "CAB-1" and "CAB-1.res", both are mapped
    // under the path for "CAB-1".
    const std::string archive = GetArchivePathForFile(directory.front().name);
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
        persistent->Lock();
    for (size_t i = 0; i < directory.size(); ++i)
    {
        const std::string target = disk ? AppendPathName(m_FileStream->GetCacheEntryFolder(), directory[i].name) : directory[i].path;
        // An empty path is a file not yet complete, tried again at the next Update.
        if (m_Mapped[i] || target.empty())
            continue;
        GetAssetBundleFileSystem()->MapPath(AppendPathName(archive, directory[i].name).c_str(), target.c_str());
        m_Mapped[i] = 1;
    }
    if (persistent != nullptr)
        persistent->Unlock();
}

void WebStream::Update()
{
    MutexLock lock(s_ListLock);
    if (m_Failed.load() || m_FileStream == nullptr)
        return;
    // The processed size is taken before the paths are mapped: the decoding thread goes on, and a
    // level counted ready must have every one of its files mapped by the time scripts hear of it.
    const uint64_t processed = m_FileStream->GetProcessedSize();
    MapArchivePaths();
    const std::vector<std::pair<uint32_t, uint32_t>>& levels = m_Header.levels;
    const size_t ready = size_t(m_ReadyLevels.load());
    size_t count = ready;
    // With level ends at 1000, 3000 and 8000 and 3500 bytes processed, the count becomes 2. Ends
    // are taken in order, so a level waits for those before it.
    while (count < levels.size() && processed >= levels[count].second)
        ++count;
    const int kind = m_FileStream->GetKind();
    const bool disk = kind == kCompressedFileStreamDiskCache || kind == kUncompressedFileStreamDiskCache;
    // A table of no levels is usable once decoding has finished.
    if (count > ready || (levels.empty() && m_Finished.load()))
    {
        // Leaves the ready count unchanged, so the levels are picked up by an Update after
        // decoding has finished.
        if (disk && !m_Finished.load())
            return;
        m_ReadyLevels.store(int(count));
        m_Usable.store(count >= m_Header.levelsBeforeStreaming);
    }
    // Files written after the last level was ready still get their redirects.
    if (count == levels.size() && m_Finished.load())
        Unlink();
}

void UpdateWebStreams()
{
    MutexLock lock(s_ListLock);
    for (WebStream* stream = s_List.first; stream != nullptr;)
    {
        // Taken first, because Update may unlink the stream, which clears its m_Next.
        WebStream* next = stream->m_Next;
        stream->Update();
        stream = next;
    }
}
