/*
 * Declares the streams for stored bodies, which pass the received bytes to FileStream::WriteBlock
 * without decoding them; the base class writes into the memory file system, and the derived one
 * swaps the folder and finishing hooks for those of the download cache.
 */
#pragma once

#include "Runtime/Networking/WebStreams/FileStream.h"

// A stored ("ZolvaRaw") body: the bytes are the uncompressed body. Its expected length is set by
// the owner (the header's complete size minus the header size).
class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream() : FileStream(std::string(), Hash128()) {}

    void Feed(const uint8_t* data, size_t size) override;
    int GetKind() const override { return kUncompressedFileStream; }
    uint64_t GetExpectedSize() const override { return m_ExpectedLength; }
    void SetExpectedLength(uint64_t length) { m_ExpectedLength = length; }

protected:
    UncompressedFileStream(const std::string& url, const Hash128& versionHash) : FileStream(url, versionHash) {}

private:
    // Also keeps the mounted file system for CreateMemoryFile; WriteBlock makes the folder before
    // it opens the first file, so the pointer is set by then.
    bool CreateCacheFolder() override { return CreateMemoryCacheFolder(&m_MemoryFileSystem); }
    bool FinishCache() override { return true; }
    bool CreateMemoryFile(const std::string& path, uint64_t reserve) override;

    uint64_t m_ExpectedLength = 0;
    bool m_ExcessLogged = false;
    MemoryFileSystem* m_MemoryFileSystem = nullptr;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, const Hash128& versionHash) : UncompressedFileStream(url, versionHash) {}

    int GetKind() const override { return kUncompressedFileStreamDiskCache; }

private:
    bool CreateCacheFolder() override { return CreateDiskCacheFolder(); }
    bool FinishCache() override { return FinishDiskCache(); }
    // The disk kind mounts no memory file system, so the inherited version would fail on its null
    // pointer.
    bool CreateMemoryFile(const std::string& path, uint64_t reserve) override { return true; }
};
