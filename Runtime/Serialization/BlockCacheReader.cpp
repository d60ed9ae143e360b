/*
 * Serves reads at absolute positions from one locked block at a time, with m_Begin, m_Cur and
 * m_End pointing into that block. A read that fits copies from m_Cur and advances it; one that
 * does not goes through CheckBounds and Seek, which swap the locked block. InitRead has to come
 * first and End last, because they take and release the block lock. Failure is sticky: once
 * ReportCorrupted has set m_OutOfBounds, Seek no longer moves and the slow read paths deliver
 * zeros.
 */
#include "Runtime/Serialization/BlockCacheReader.h"

#include <algorithm>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/ResourceImage.h"

void BlockCacheReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfBounds = false;
    m_Block = -1;
    m_Begin = m_Cur = m_End = nullptr;
    // Needs m_BlockSize and m_RangeEnd, which trim the block. It runs before Seek because Seek
    // returns early on a bad position, and GetPosition must still have a block to work from.
    LockBlock(int(position / m_BlockSize));
    Seek(position);
}

size_t BlockCacheReader::End()
{
    // With no block locked, m_Block is -1 and GetPosition would compute a meaningless value.
    size_t position = m_Block >= 0 ? GetPosition() : m_RangeStart;
    CheckBounds(position, 0);
    UnlockBlock();
    return position;
}

void BlockCacheReader::LockBlock(int blockIndex)
{
    const uint8_t* begin;
    const uint8_t* end;
    m_Cacher->LockCacheBlock(blockIndex, &begin, &end);
    m_Block = blockIndex;
    m_Begin = m_Cur = begin;
    // Every block, not only the first, ends at the range end: in-place reads stay inside the range.
    size_t blockStart = size_t(blockIndex) * m_BlockSize;
    // With 256-byte blocks and a range end of 600, block 2 starts at 512 and keeps at most 88
    // bytes; a block starting at or after the range end keeps none.
    size_t usable = m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0;
    m_End = begin + std::min(size_t(end - begin), usable);
}

void BlockCacheReader::UnlockBlock()
{
    if (m_Block >= 0)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
}

void BlockCacheReader::ReportCorrupted()
{
    std::string message = std::string("The file '") + m_Cacher->GetPathName() +
                          "' is corrupted! Remove it and launch zolva again!\n[Position out of bounds!]";
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeFatal, 0);
    m_OutOfBounds = true;
}

void BlockCacheReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return;
    // Compared without forming position + size, which a count read from a file could wrap.
    uint64_t length = m_Cacher->GetFileLength();
    // Testing size first keeps length - size from wrapping below zero. For length 100 and size 8,
    // position 92 passes and 93 fails.
    if (size > length || position > length - size)
        ReportCorrupted();
    if (size > m_RangeEnd || position > m_RangeEnd - size)
        ReportCorrupted();
    if (position < m_RangeStart)
        ReportCorrupted();
}

bool BlockCacheReader::CheckAvailable(uint64_t bytes)
{
    if (!m_OutOfBounds)
        CheckBounds(GetPosition(), bytes);
    return !m_OutOfBounds;
}

void BlockCacheReader::Seek(size_t position)
{
    CheckBounds(position, 0);
    if (m_OutOfBounds)
        return;
    // A position equal to the range end is legal. With 256-byte blocks and a range end of 512 it
    // locks block 2, which has no usable bytes, and offset 0 still passes the test below.
    int block = int(position / m_BlockSize);
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    size_t offset = position - size_t(block) * m_BlockSize;
    // The block delivered fewer bytes than the file was measured to hold: those bytes are gone.
    if (offset > size_t(m_End - m_Begin))
    {
        ReportCorrupted();
        return;
    }
    m_Cur = m_Begin + offset;
}

void BlockCacheReader::ReadAcrossBlocks(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    size_t done = 0;
    while (done < size)
    {
        // Locks the next block once the current one is used up: 8 bytes at position 252 with
        // 256-byte blocks take 4 from block 0, then Seek(256) brings block 1 for the other 4.
        Seek(position + done);
        size_t take = m_OutOfBounds ? 0 : std::min(size - done, size_t(m_End - m_Cur));
        // A block without bytes would otherwise keep the loop running forever. The whole
        // destination is cleared, so no half-read value is left behind.
        if (take == 0)
        {
            if (!m_OutOfBounds)
                ReportCorrupted();
            memset(out, 0, size);
            return;
        }
        memcpy(out + done, m_Cur, take);
        m_Cur += take;
        done += take;
    }
}

// Copies in up to three stages: a head up to the next block boundary, whole blocks straight into
// the destination, and a tail through the blocks. With 256-byte blocks, 600 bytes at position 200
// split into 56, 512 and 32.
void BlockCacheReader::ReadBytes(void* destination, size_t size)
{
    if (size <= size_t(m_End - m_Cur))
    {
        memcpy(destination, m_Cur, size);
        m_Cur += size;
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    size_t done = 0;
    if (position % m_BlockSize != 0)
    {
        done = std::min(size, m_BlockSize - position % m_BlockSize);
        ReadAcrossBlocks(out, done);
    }
    size_t wholeEnd = std::min(m_Cacher->GetFileLength(), position + size);
    size_t direct = wholeEnd > position + done ? (wholeEnd - position - done) / m_BlockSize * m_BlockSize : 0;
    if (direct > 0 && !m_OutOfBounds)
    {
        if (!m_Cacher->DirectRead(out + done, position + done, direct))
        {
            ReportCorrupted();
            memset(out, 0, size);
            return;
        }
        done += direct;
        // DirectRead does not touch m_Cur, and the tail starts from GetPosition, so the position
        // has to be moved by hand.
        Seek(position + done);
    }
    while (done < size && !m_OutOfBounds)
    {
        size_t piece = std::min(size - done, m_BlockSize);
        ReadAcrossBlocks(out + done, piece);
        done += piece;
    }
    if (m_OutOfBounds)
        memset(out, 0, size);
}

void BlockCacheReader::Skip(size_t bytes)
{
    if (bytes <= size_t(m_End - m_Cur))
        m_Cur += bytes;
    else
        Seek(GetPosition() + bytes);
}

void BlockCacheReader::Align4()
{
    // The offset in the block stands for the absolute position, which holds while the block size
    // is a multiple of four. Offset 5 becomes 8; offset 8 stays.
    size_t offset = size_t(m_Cur - m_Begin);
    size_t aligned = (offset + 3) & ~size_t(3);
    if (aligned <= size_t(m_End - m_Begin))
        m_Cur = m_Begin + aligned;
    else
        Seek(size_t(m_Block) * m_BlockSize + aligned);
}

void BlockCacheReader::SetResourceImages(ResourceImage* const images[3])
{
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = images[i];
}

const uint8_t* BlockCacheReader::FetchResourceImageData(uint64_t offset, uint64_t size)
{
    ResourceImage* image = m_PendingResourceImage;
    // Offset is compared before it is subtracted, so GetSize() - offset cannot wrap. The result
    // points into the image's own data and is valid no longer than that data.
    if (image == nullptr || image->GetData() == nullptr || offset > image->GetSize() || size > image->GetSize() - offset)
    {
        ErrorStringMsg("Resource image for '%s' couldn't be loaded!", m_Cacher->GetPathName());
        RecordFileLoadFailure(m_Cacher->GetPathName());
        return nullptr;
    }
    return image->GetData() + offset;
}
