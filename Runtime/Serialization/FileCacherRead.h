#pragma once

#include <string>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// Reads a file of any mounted file system ("mem:/", "archive:/", local disk) in blocks through
// the asynchronous reader: two block slots, the next block read ahead into the other slot while
// the current one is parsed. Owned by its serialized file; used by one thread at a time, which
// holds at most one block locked. Needs the file system and the asynchronous reader to exist
// for its whole life; without them the file has no bytes.
class FileCacherRead : public CacheReaderBase
{
public:
    // Measures the file once; a missing file (or a directory) has length 0.
    FileCacherRead(const char* path, size_t blockSize);
    // Waits for the slots' reads, then closes the reader's cached handle of the path.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, size_t position, size_t size) override;
    // A block whose read failed is handed out empty and logged: the slot's buffer may hold
    // part of the read or an earlier block, neither of which may pass for file data.
    void LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(int blockIndex) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileLength; }

private:
    enum
    {
        kSlotCount = 2
    };
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int blockIndex = -1;
        bool locked = false;
        AsyncReadCommand command;
    };

    bool RequestBlock(int blockIndex, int slot);
    int FindOrRequestBlock(int blockIndex);
    bool IsPending(int slot) const { return m_Slots[slot].command.status == AsyncReadCommand::kStatusPending; }
    void ReportFailedRead(uint64_t position, uint64_t size) const;

    size_t m_BlockSize;
    size_t m_FileLength = 0;
    std::string m_Path;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_DirectCommand;
};
