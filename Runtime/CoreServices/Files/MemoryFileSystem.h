#pragma once

#include <map>
#include <string>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryFileData;

// Files and directories in memory, for every path that contains the mount text ("mem:").
// Keys are case-insensitive (ASCII) and independent of each other: no parent is needed.
// Any number of readers may be open at once; one writer, and no new reader while it is open.
// Thread-safe: one recursive lock guards the entries and their states.
class MemoryFileSystem : public FileSystemHandler
{
public:
    enum EntryState
    {
        kStateOpenForReading = 1,
        kStateOpenForWriting = 2,
        kStateClosed = 8
    };

    explicit MemoryFileSystem(const char* mountText);
    ~MemoryFileSystem() override;

    bool Open(FileEntry& entry, int permission, int behaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* buffer, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* buffer, uint64_t* count) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, uint64_t offset, int origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t size) override;
    uint64_t Size(FileEntry& entry) override;

    bool Handles(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() const override { return "Memory"; }
    bool GetParentPath(const char* path, std::string& out) override;
    const char* GetFileName(const char* path) override { return GetFileNameOfPath(path); }
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override { return false; }
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override { return false; }
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override { return false; }
    bool CopyFile(FileEntry& from, FileEntry& to) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override { return false; }
    bool Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    // Only the root is left.
    bool IsEmpty();
    // Replaces the file's contents by a single-block store over (bytes, size, adopt); with no
    // bytes, reserves size bytes of storage for a file that stays 0 bytes long until written.
    bool SetFileData(const char* path, void* bytes, uint64_t size, bool adopt);
    // The entry's state (EntryState), or 0 when there is no entry.
    int GetEntryState(const char* path);
    // The stored contents of a file (borrowed; valid while the entry keeps them), or null.
    MemoryFileData* GetFileData(const char* path);

    std::string KeyOf(const char* path) const;

private:
    struct Entry
    {
        MemoryFileData* data = nullptr;
        DateTime modified;
        int32_t state = kStateClosed;
    };
    using EntryMap = std::map<std::string, Entry*, std::less<std::string>, stl_allocator<std::pair<const std::string, Entry*>, kMemFileId>>;

    Entry* Find(const std::string& key);
    Entry* CreateFileEntry(const std::string& key);
    void RemoveEntry(EntryMap::iterator it);

    EntryMap m_Entries;
    Mutex m_Lock;
    std::string m_Prefix;
};
