#pragma once

#include <string>

#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/CacherFileReader.h"

// Reads a file in blocks through two slots, reading the next block ahead into the other slot.
// Owned by its serialized file. Block reads are synchronous positioned reads for now; the slots
// and their read order are those of the asynchronous reader that will serve them.
class FileCacherRead : public CacheReaderBase
{
public:
    // Measures the file once; a missing file has length 0.
    FileCacherRead(const char* path, size_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(int blockIndex) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileLength; }

private:
    enum { kSlotCount = 2 };
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int blockIndex = -1;
        bool locked = false;
        // Bytes the last read delivered; only these are handed out.
        size_t delivered = 0;
    };

    bool RequestBlock(int blockIndex, int slot);
    int FindOrRequestBlock(int blockIndex);

    size_t m_BlockSize;
    size_t m_FileLength;
    std::string m_Path;
    CacherFileReader m_File;
    Slot m_Slots[kSlotCount];
};
