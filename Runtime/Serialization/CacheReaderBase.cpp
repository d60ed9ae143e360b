/*
 * Provides the fallback for sources without memory of their own, and a range copy that works over
 * any block source by locking one block after another.
 */
#include "Runtime/Serialization/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool ReadFromCacher(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return true;
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t blockSize = cacher.GetCacheSize();
    bool complete = true;
    // Using the last byte's index avoids locking a block that the range only touches at its end;
    // size 0 has already returned, so the -1 is harmless. With 256-byte blocks, 20 bytes at 250
    // take 6 from block 0 and 14 from block 1.
    for (size_t block = position / blockSize; block <= (position + size - 1) / blockSize; ++block)
    {
        size_t blockStart = block * blockSize;
        size_t from = std::max(position, blockStart);
        size_t to = std::min(position + size, blockStart + blockSize);
        const uint8_t* begin;
        const uint8_t* end;
        cacher.LockCacheBlock(int(block), &begin, &end);
        size_t available = size_t(end - begin);
        size_t offset = from - blockStart;
        // A block may end before the offset, where available - offset would wrap.
        size_t copied = offset < available ? std::min(to - from, available - offset) : 0;
        memcpy(out + (from - position), begin + offset, copied);
        if (copied < to - from)
        {
            memset(out + (from - position) + copied, 0, (to - from) - copied);
            complete = false;
        }
        cacher.UnlockCacheBlock(int(block));
    }
    return complete;
}
