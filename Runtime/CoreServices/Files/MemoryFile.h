#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// An open file object.
class IFile
{
public:
    virtual ~IFile() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* buffer, uint64_t* count) = 0;
    virtual bool Write(uint64_t size, const void* buffer, uint64_t* count) = 0;
    virtual bool Seek(uint64_t offset, int origin) = 0;
    virtual uint64_t Position() const = 0;
    virtual bool SetLength(uint64_t size) = 0;
    virtual uint64_t Size() const = 0;
};

// The shared contents of a memory file. Reference counted so an open file keeps its bytes
// alive after the entry is deleted or replaced; the last Release destroys it under its label.
// Each implementation serialises its own reads, writes and size changes.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject(label) {}

    // Holds the contents' lock until UnlockData; gives the bytes (null when empty).
    virtual bool LockData(void** data) = 0;
    virtual void UnlockData(void* data) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
};

// Contents in fixed-size blocks, allocated when first written; unwritten blocks read as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = 4096);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    uint64_t GetBlockCount();

private:
    uint64_t m_BlockSize;
    std::vector<uint8_t*, stl_allocator<uint8_t*, kMemFileId>> m_Blocks;
    uint64_t m_Size = 0;
    Mutex m_Lock;
};

// Contents in one block: either a view of caller memory (never grown or freed, writes are
// cut at its end), or storage of its own.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a size: a view of them (adopt: owned from now on, freed with label).
    // With no bytes but a size: that much storage reserved, length 0.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool adopt);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    uint64_t GetCapacity();
    const void* GetBytes();

private:
    bool Reserve(uint64_t capacity);

    uint8_t* m_Bytes = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Capacity = 0;
    bool m_Borrowed = false;
    Mutex m_Lock;
};

// One open memory file with its own position. Belongs to one thread at a time.
class MemoryFile : public IFile
{
public:
    // Takes a reference on data; without data it keeps an empty private file.
    MemoryFile(MemoryFileData* data, int mode, MemLabelId label);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* buffer, uint64_t* count) override;
    bool Write(uint64_t size, const void* buffer, uint64_t* count) override;
    // Origin 3 counts the offset backwards from the end.
    bool Seek(uint64_t offset, int origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t size) override;
    uint64_t Size() const override;

    MemoryFileData* GetData() const { return m_Data; }
    int GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Data;
    int m_Mode;
    MemLabelId m_Label;
    uint64_t m_Position = 0;
};
