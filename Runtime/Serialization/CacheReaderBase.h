#pragma once

#include <cstddef>
#include <cstdint>

// A byte source handed out in fixed-size blocks. Used by one thread at a time.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes at the absolute position, bypassing the blocks. False when not every byte
    // could be delivered; the missing bytes are then zeros, never bytes of another block.
    virtual bool DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes block i available as [begin, end): at most one block, fewer at the source's end and
    // none (begin == end) for a block at or past it.
    virtual void LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int blockIndex) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The source's memory; sources that have none log an error and answer null.
    virtual const void* GetAddressOfMemory();
};

// Copies a range block by block. False, with the missing bytes zeroed, when a block delivers
// fewer bytes than the range needs.
bool ReadFromCacher(CacheReaderBase& cacher, void* destination, size_t position, size_t size);
