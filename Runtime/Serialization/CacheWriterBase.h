#pragma once

#include <cstddef>
#include <cstdint>

// A byte sink handed out in fixed-size blocks. Used by one thread at a time.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Writing is finished at finalSize bytes.
    virtual bool CompleteWriting(size_t finalSize) = 0;
    // Writable memory [begin, end) for block i, created when needed.
    virtual void LockCacheBlock(int blockIndex, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int blockIndex) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Sinks without one memory block log an error and answer null.
    virtual void* GetAddressOfMemory();
};
