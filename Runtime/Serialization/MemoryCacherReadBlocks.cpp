/*
 * Serves reads from an array of equally sized memory blocks by turning a block index into a byte
 * range; direct reads go through the shared ReadFromCacher helper.
 */
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"

#include <algorithm>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t blockSize)
    : m_Blocks(blocks),
      m_Length(length),
      m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    return ReadFromCacher(*this, destination, position, size);
}

void MemoryCacherReadBlocks::LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end)
{
    // With length 2500 and block size 1000, block 2 starts at 2000 and spans 500 bytes, while
    // block 3 starts at 3000 and is empty.
    size_t start = size_t(blockIndex) * m_BlockSize;
    // Blocks past the end do not exist in the array: hand back an empty range.
    if (blockIndex < 0 || start >= m_Length)
    {
        static const uint8_t kNoBytes = 0;
        *begin = *end = &kNoBytes;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + std::min(m_BlockSize, m_Length - start);
}

const void* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    return m_Length > 0 ? m_Blocks[0] : nullptr;
}
