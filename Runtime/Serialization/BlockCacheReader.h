#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheReaderBase.h"

class ResourceImage;

// Walks a read position over a cacher's blocks, limited to one absolute range [start, end).
// Every read outside the range or the cacher's length is refused: the file is reported corrupted
// once, the read yields zeros, and every later read that leaves the locked block yields zeros too.
// The locked block is trimmed to the range, so in-place reads never see bytes outside it.
// Lives for one object read; borrows the cacher.
class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);
    // The final absolute position, bounds-checked; unlocks the last block.
    size_t End();

    size_t GetPosition() const { return size_t(m_Cur - m_Begin) + size_t(m_Block) * m_BlockSize; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }

    void Seek(size_t position);
    void Skip(size_t bytes);
    void Align4();

    template<class T>
    void Read(T& value)
    {
        if (sizeof(T) <= size_t(m_End - m_Cur))
        {
            memcpy(&value, m_Cur, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            ReadAcrossBlocks(&value, sizeof(T));
    }
    void ReadByte(uint8_t& value) { Read(value); }
    void ReadChar(char& value) { Read(value); }

    // Positioned read of one value at an absolute position.
    template<class T>
    void ReadAt(T& value, size_t position)
    {
        size_t blockStart = size_t(m_Block) * m_BlockSize;
        if (m_Block >= 0 && position >= m_RangeStart && position >= blockStart && position - blockStart <= size_t(m_End - m_Begin) &&
            sizeof(T) <= size_t(m_End - m_Begin) - (position - blockStart))
        {
            memcpy(&value, m_Begin + (position - blockStart), sizeof(T));
            m_Cur = m_Begin + (position - blockStart) + sizeof(T);
        }
        else
        {
            Seek(position);
            ReadAcrossBlocks(&value, sizeof(T));
        }
    }

    void ReadBytes(void* destination, size_t size);
    void ReadAcrossBlocks(void* destination, size_t size);

    // Whether bytes more bytes lie inside the range from the position. When not, the file is
    // reported corrupted as for a read. Counts read from a file go through this before anything
    // is sized by them.
    bool CheckAvailable(uint64_t bytes);
    void CheckBounds(uint64_t position, uint64_t size);

    // The file's three resource images, borrowed from the serialized file.
    void SetResourceImages(ResourceImage* const images[3]);
    // The image that the next array read takes its data from; cleared by that read.
    void SetPendingResourceImage(ResourceImage* image) { m_PendingResourceImage = image; }
    ResourceImage* GetPendingResourceImage() const { return m_PendingResourceImage; }
    // The pending image's bytes at offset, or null (with an error) when there is no loaded pending
    // image or the bytes lie outside it.
    const uint8_t* FetchResourceImageData(uint64_t offset, uint64_t size);

private:
    void LockBlock(int blockIndex);
    void UnlockBlock();
    void ReportCorrupted();

    const uint8_t* m_Cur = nullptr;
    const uint8_t* m_Begin = nullptr;
    const uint8_t* m_End = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int m_Block = -1;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_PendingResourceImage = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
};
