#pragma once

#include "Runtime/Networking/WebStreams/FileStream.h"

// The LZMA layer of a "ZolvaWeb" body: the body starts with the 13-byte LZMA-alone header (5
// property bytes, then the uncompressed size, of which the low 32 bits count), then the
// compressed data, decoded in blocks of at most 256 KiB and never past the uncompressed size.
// Dictionaries above 64 MiB are refused as a bad header.
class CompressedFileStream : public FileStream
{
public:
    ~CompressedFileStream() override;

    void Feed(const uint8_t* data, size_t size) override;
    uint64_t GetExpectedSize() const override { return m_UncompressedSize; }

protected:
    using FileStream::FileStream;

private:
    bool StartDecoder(const uint8_t* header);
    void ReleaseDecoder();
    bool FinishCache() override;
    virtual bool FinishCompressedCache() = 0;

    // An lzma_stream while decoding.
    void* m_Decoder = nullptr;
    bool m_DecoderStarted = false;
    uint64_t m_UncompressedSize = 0;
    uint8_t* m_Output = nullptr;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory() : CompressedFileStream(std::string(), Hash128()) {}

    int GetKind() const override { return kCompressedFileStreamMemory; }

protected:
    using CompressedFileStream::CompressedFileStream;

private:
    bool CreateCacheFolder() override { return CreateMemoryCacheFolder(nullptr); }
    bool FinishCompressedCache() override { return true; }
};

class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const std::string& url, const Hash128& versionHash) : CompressedFileStreamMemory(url, versionHash) {}

    int GetKind() const override { return kCompressedFileStreamDiskCache; }

private:
    bool CreateCacheFolder() override { return CreateDiskCacheFolder(); }
    bool FinishCompressedCache() override { return FinishDiskCache(); }
};
