#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Utilities/GUID.h"

class MemoryFileSystem;

// The kinds of file stream (FileStream::GetKind).
enum FileStreamKind
{
    kCompressedFileStreamMemory = 0,
    kCompressedFileStreamDiskCache = 1,
    kUncompressedFileStream = 2,
    kUncompressedFileStreamDiskCache = 3
};

// Consumes the body of one streamed web file (WebStreamHeader.h) as it arrives and writes every
// directory entry out as a file of its own as soon as its bytes are there: into a folder under
// "mem:/", or, for the disk kinds, into a temporary folder of the download cache that becomes the
// download's cache entry when the stream finishes. Keeps the first error as its error text; an
// error, an entry that lies outside the body or a write that fails never writes past the entry's
// own range, and entry names stay inside the stream's folder.
//
// Feed, Finish and Abort run on one thread at a time (the owning web stream's decompression
// thread); GetKind, GetProcessedSize and GetDirectory may be called from any thread meanwhile.
// The body format: a u32 file count, then per entry a NUL-ended name, a u32 offset and a u32 size
// (big-endian), then the file data; offsets are offsets into the uncompressed body.
class FileStream
{
public:
    struct Entry
    {
        // Normalised: no "." or ".." components, no leading "/".
        std::string name;
        // The written file's full path; empty until the file is complete.
        std::string path;
        uint64_t end = 0;
        uint64_t start = 0;
    };

    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // The next bytes of the body. Ignored once the stream is aborted.
    virtual void Feed(const uint8_t* data, size_t size) = 0;
    // After the last byte: checks the CRC and finishes the folder (for the disk kinds, moves it
    // into the download cache). Does nothing once the stream is aborted or holds an error.
    void Finish();
    void Abort() { m_Aborted = true; }
    virtual int GetKind() const = 0;
    // The uncompressed body length the stream expects.
    virtual uint64_t GetExpectedSize() const = 0;
    // Uncompressed body bytes processed so far.
    uint64_t GetProcessedSize() const { return m_ProcessedSize.load(std::memory_order_acquire); }
    void AddEntry(const std::string& name, uint64_t start, uint64_t end);

    // Reads the directory from the body bytes received so far: the same bytes, grown, at every
    // call, since it goes on after the entries it read last time. True once it is complete.
    bool ParseDirectory(const uint8_t* data, size_t size);
    // A copy, taken under the directory's lock.
    std::vector<Entry> GetDirectory() const;
    const std::string& GetError() const { return m_Error; }
    // 0: no check.
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    // The folder the files are written to; empty until the directory is read.
    const std::string& GetCacheFolder() const { return m_CacheFolder; }
    // For the disk kinds: the download's cache entry folder, set once the files are moved there.
    const std::string& GetCacheEntryFolder() const { return m_CacheEntryFolder; }

protected:
    // url and versionHash name the cache entry of the disk kinds; the memory kinds pass none.
    FileStream(const std::string& url, const Hash128& versionHash);

    // Writes the body bytes [position, position + count) to the entries they belong to: while the
    // directory is incomplete they are kept for it; once it is complete, the folder is made and
    // each entry's file is written as its bytes come, one open file at a time.
    void WriteBlock(uint64_t position, const uint8_t* block, size_t count);
    void SetError(const std::string& error);
    void AddProcessedSize(uint64_t count) { m_ProcessedSize.fetch_add(count, std::memory_order_release); }
    bool IsAborted() const { return m_Aborted; }

    virtual bool CreateCacheFolder() = 0;
    virtual bool FinishCache() = 0;
    // Called before an entry's file is opened in the memory file system; reserve is the room to
    // take for it now (never more than the bytes of it at hand).
    virtual bool CreateMemoryFile(const std::string& path, uint64_t reserve) { return true; }

    // A unique folder under "mem:/"; the memory file system is mounted first (memory is set to it).
    bool CreateMemoryCacheFolder(MemoryFileSystem** memory);
    // A temporary folder in the current download cache, after the room for the expected size has
    // been asked for and an existing entry of the download has been removed.
    bool CreateDiskCacheFolder();
    // Writes the entry's information, moves the folder into the cache and indexes it.
    bool FinishDiskCache();

private:
    bool CheckEntries();
    bool OpenEntryFile(size_t index, uint64_t reserve);
    void WriteToOpenEntry(uint64_t position, const uint8_t* block, size_t count);
    std::string GetDiskEntryFolder() const;

    static const size_t kNoEntry = ~size_t(0);

    std::vector<Entry> m_Directory;
    mutable Mutex m_DirectoryLock;
    std::string m_Error;
    uint32_t m_ExpectedCRC = 0;
    uint32_t m_CRC = 0;
    bool m_Aborted = false;
    std::atomic<uint64_t> m_ProcessedSize{0};

    // Directory reading: the body bytes until it is complete, and how far it got.
    std::vector<uint8_t> m_DirectoryBuffer;
    bool m_DirectoryRead = false;
    bool m_FileCountRead = false;
    uint32_t m_FileCount = 0;
    size_t m_DirectoryCursor = 0;
    // The first name that normalises to nothing, as it was stored.
    std::string m_UnnamedEntry;
    bool m_HasUnnamedEntry = false;

    std::string m_CacheFolder;
    File m_LockFile;
    size_t m_OpenEntry = kNoEntry;
    std::string m_OpenPath;
    File m_DataFile;
    uint64_t m_TotalWritten = 0;
    // Per entry: already written during the current block.
    std::vector<uint8_t> m_Visited;

    // The disk kinds' cache entry.
    std::string m_Url;
    Hash128 m_VersionHash;
    std::string m_CacheEntryFolder;
};

// Creates the file stream for a body: compressed or stored, into memory or, with a URL, into the
// download cache under that URL and version hash. expectedBodyLength is used by the stored kinds
// only (the compressed ones take it from the LZMA header).
FileStream* CreateFileStream(bool compressed, const std::string& cacheUrl, const Hash128& versionHash, uint32_t expectedCRC,
                             uint64_t expectedBodyLength);
void DestroyFileStream(FileStream* stream);
