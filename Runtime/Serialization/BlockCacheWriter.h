#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheWriterBase.h"

// Walks a write position over a cacher's blocks. Lives for one write; borrows the cacher.
class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);
    void CompleteWriting();

    template<class T>
    void Write(const T& value)
    {
        // In place only when the value ends strictly before the block end, so that the position
        // never rests on a block end.
        if (sizeof(T) < size_t(m_End - m_Cur))
        {
            memcpy(m_Cur, &value, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            WriteAcrossBlocks(&value, sizeof(T));
    }
    void WriteByte(uint8_t value) { Write(value); }
    void WriteChar(char value) { Write(value); }

    void WriteBytes(const void* source, size_t size);
    // size must be at most one block; larger sizes write nothing.
    void WriteAcrossBlocks(const void* source, size_t size);
    void Align4();
    size_t GetPosition() const { return size_t(m_Cur - m_Begin) + size_t(m_Block) * m_BlockSize; }

private:
    uint8_t* m_Cur = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    int m_Block = 0;
    size_t m_BlockSize = 0;
    CacheWriterBase* m_Cacher = nullptr;
};
