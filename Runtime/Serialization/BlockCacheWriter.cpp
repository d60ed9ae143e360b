/*
 * Writes bytes forward through a cacher's blocks, keeping one block locked from InitWrite until
 * CompleteWriting unlocks it and passes on the final size. Small writes are copied in place, while
 * larger ones are cut into pieces of at most one block. WriteAcrossBlocks is the step that moves
 * the lock to the next block.
 */
#include "Runtime/Serialization/BlockCacheWriter.h"

#include <algorithm>

void BlockCacheWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_Block = 0;
    m_Cacher->LockCacheBlock(0, &m_Begin, &m_End);
    m_Cur = m_Begin;
}

void BlockCacheWriter::CompleteWriting()
{
    size_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Cacher->CompleteWriting(position);
}

void BlockCacheWriter::WriteBytes(const void* source, size_t size)
{
    if (size == 0)
        return;
    if (size < size_t(m_End - m_Cur))
    {
        memcpy(m_Cur, source, size);
        m_Cur += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (size_t done = 0; done < size;)
    {
        size_t piece = std::min(size - done, m_BlockSize);
        WriteAcrossBlocks(in + done, piece);
        done += piece;
    }
}

void BlockCacheWriter::WriteAcrossBlocks(const void* source, size_t size)
{
    if (size > m_BlockSize)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t first = std::min(size, size_t(m_End - m_Cur));
    memcpy(m_Cur, in, first);
    m_Cur += first;
    // With 256-byte blocks, 10 bytes at offset 250 put 6 here and 4 in the next block. An exact
    // fit moves on too, with nothing left to copy.
    if (m_Cur < m_End)
        return;
    // The value reached the block end: continue in the next block.
    m_Cacher->UnlockCacheBlock(m_Block);
    ++m_Block;
    m_Cacher->LockCacheBlock(m_Block, &m_Begin, &m_End);
    m_Cur = m_Begin;
    memcpy(m_Cur, in + first, size - first);
    m_Cur += size - first;
}

void BlockCacheWriter::Align4()
{
    // Ends even across a block change, since the offset restarts at 0 there.
    while (size_t(m_Cur - m_Begin) % 4 != 0)
        WriteByte(0);
}
