/*
 * Lets code written for the cache-reader interface read data that already lies in memory, so
 * unlocking a block has nothing to release.
 */
#pragma once

#include "Runtime/Serialization/CacheReaderBase.h"

// Presents blocks already in memory. Owns nothing: the blocks must outlive the cacher.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t blockSize);

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_Length; }
    const void* GetAddressOfMemory() override;

private:
    // Each block holds m_BlockSize bytes, except that the last may be shorter.
    uint8_t* const* m_Blocks;
    // Total bytes over all blocks, not a number of blocks.
    size_t m_Length;
    size_t m_BlockSize;
};
