#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"

// A path plus the handler that serves it. A value type: copies rebind to the same handler,
// never share an open file.
class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other)
    {
        Assign(other);
        return *this;
    }
    ~FileEntry();

    void Assign(const FileEntry& other);
    // Binds the entry to the handler chosen for path as given; "\\" is stored as "/".
    // A path longer than kMaxFilePathLength is refused with an error: the entry stays
    // unbound and empty, so every operation on it fails.
    bool SetPath(const char* path);
    // Replaces the text only (used by redirecting handlers while binding); false and
    // unchanged when too long.
    bool SetPathText(const char* path);

    const char* GetPath() const { return m_Path; }
    const char* GetFileName() const { return GetFileNameOfPath(m_Path); }

    bool Exists();
    bool IsDirectory();
    bool IsDirectoryThatExists() { return IsDirectory() && Exists(); }
    bool IsSymLink();
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool SetFlags(uint32_t mask, uint32_t values);
    uint64_t Size();
    DateTime GetModificationTime();
    bool Delete(bool recursive);
    // Replaces the destination by a copy of this entry. Refused (destination untouched) when
    // both name the same place, when the destination lies inside a source directory, or when
    // the source cannot be read. Symbolic links to directories are not followed.
    bool CopyRecursive(FileEntry& destination);
    bool MoveTo(FileEntry& destination);

    bool IsBound() const { return m_Handler != nullptr && m_AccessorHandler != nullptr; }

    FileSystemHandler* m_Handler = nullptr;
    FileAccessorHandler* m_AccessorHandler = nullptr;
    // The accessor handler's open-file object; null when closed.
    void* m_File = nullptr;
    // The accessor handler's last error.
    int32_t m_Error = 0;

private:
    void Reset();
    void ConvertSeparators();

    char m_Path[kFilePathBufferSize];
};

// One member of a directory listing; only the entry's path is filled.
struct FileEntryInfo
{
    FileEntry entry;
    DateTime modified;
    bool isDirectory = false;
    bool isSymLink = false;
    bool isHidden = false;
};

// An open file over its own copy of an entry; closes on destruction.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileEntry& entry, int permission, int behaviour = 0);
    bool Open(const char* path, int permission, int behaviour = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* count);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count);
    bool Write(uint64_t size, const void* buffer, uint64_t* count);
    bool WriteAt(uint64_t position, uint64_t size, const void* buffer, uint64_t* count);
    bool Seek(uint64_t offset, int origin);
    uint64_t Position();
    uint64_t Size();
    bool Close();

    FileEntry& GetEntry() { return m_Entry; }

private:
    FileEntry m_Entry;
    bool m_Opened = false;
};

// Byte copy of one file through two accessors in chunks of at most 64 KiB. Every read and
// write must be complete: a source that ends early fails the copy.
bool CopyFileThroughAccessors(FileEntry& source, FileEntry& destination);
