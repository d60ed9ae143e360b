#pragma once

#include "Runtime/CoreServices/Files/FileSystemHandler.h"

// The real file system. Stateless: the open stdio stream lives in the entry's m_File and the
// last error in its m_Error, so any thread may use it on its own entries.
class LocalFileSystemHandler : public FileSystemHandler
{
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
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

    bool Handles(const char* path) override { return true; }
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path[0] == '/'; }
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() const override { return "Local"; }
    bool GetParentPath(const char* path, std::string& out) override;
    const char* GetFileName(const char* path) override { return GetFileNameOfPath(path); }
    bool IsDirectory(FileEntry& entry) override;
    // Examines the link itself (lstat), never its target.
    bool IsSymLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    // A recursive delete removes a symbolic link itself, never what it points to.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override;
    bool CopyFile(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    // Symbolic links are reported with isSymLink and never descended into.
    bool Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;
};

// The application's folders on top of the POSIX handler (see PlatformFolders.h).
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetBundlePath();
    std::string GetApplicationPath();
    std::string GetManagedFolder();
    std::string GetDataFolder();
    std::string GetCachesFolder();
    // HOME/.config/zolva3d, created (not its parents) when missing; empty without HOME.
    std::string GetUserConfigFolder();
    std::string GetLastErrorText() { return std::string(); }
};
