#pragma once

#include <cstdint>

class FileEntry;
class FileAccessor;

// Bit of File::Open's flags: retry a failed open (5 attempts, 0.2 s apart), for files still
// held briefly by another writer.
enum FileOpenFlags
{
    kFileOpenRetry = 0x2
};

// An owning wrapper around an entry and its accessor, with the position of the last transfer.
// Belongs to one thread at a time; closes on destruction.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const FileEntry& entry, int permission, int flags = 0);
    bool Open(const char* path, int permission, int flags = 0);
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    // The count read (0 when nothing was read); a short count is the caller's to judge.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    // True only when every byte was written.
    bool WriteAt(uint64_t position, const void* buffer, uint64_t size);
    bool Write(const void* buffer, uint64_t size);
    // Logs "Closing file <path>" as an error when the close fails.
    bool Close();

    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const;

private:
    void Release();

    FileEntry* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
};
