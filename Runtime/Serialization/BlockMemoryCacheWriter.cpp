/*
 * Grows a list of heap blocks as higher indices are locked, trims it once the final size is known
 * and frees the rest on destruction.
 */
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label)
{
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        ZOLVA_FREE(m_Label, block);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Size = finalSize;
    // Rounds up past exact multiples: 600 and 512 bytes both keep three blocks, and an empty
    // stream keeps one.
    size_t keep = finalSize / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        ZOLVA_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int blockIndex, uint8_t** begin, uint8_t** end)
{
    // Fills any gap below blockIndex too. Growing the vector moves only the pointers, so blocks
    // handed out earlier keep their addresses.
    while (m_Blocks.size() <= size_t(blockIndex))
        m_Blocks.push_back(static_cast<uint8_t*>(ZOLVA_MALLOC(m_Label, kBlockSize)));
    *begin = m_Blocks[blockIndex];
    *end = *begin + kBlockSize;
}
