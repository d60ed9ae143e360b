/*
 * Lets a BlockCacheWriter fill plain memory instead of a file.
 */
#pragma once

#include <vector>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/Serialization/CacheWriterBase.h"

// Collects written bytes in 256-byte blocks allocated on demand; owns them. Read them back
// through MemoryCacherReadBlocks over GetCacheBlocks().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kBlockSize = 256
    };

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    // A copy would free the same blocks a second time.
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(int blockIndex, uint8_t** begin, uint8_t** end) override;
    // Blocks stay allocated after unlocking, until CompleteWriting trims them or the destructor
    // runs.
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    // Stays 0 until CompleteWriting stores the final size, however much was written before.
    size_t GetFileLength() const override { return m_Size; }

    // Points into the vector's storage, which locking a new block may move, so fetch it after
    // writing is complete.
    uint8_t* const* GetCacheBlocks() const { return m_Blocks.data(); }

private:
    MemLabelId m_Label;
    std::vector<uint8_t*> m_Blocks;
    size_t m_Size = 0;
};
