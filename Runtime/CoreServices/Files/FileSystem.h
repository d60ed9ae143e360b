#pragma once

#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class LocalFileSystemiPhone;
class MemoryFileSystem;

// The process-wide router from paths to handlers. Owns the local handler (the fallback for
// every path, never mounted) and the "mem:/" memory file system (mounted on request).
// The mounted list may be read and changed from any thread.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler that claims the path, else the local handler.
    FileSystemHandler* FindHandler(const char* path);
    // A null handler is ignored; a handler mounted twice is listed twice.
    void Mount(FileSystemHandler* handler);
    // Removes every occurrence.
    void Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler);
    MemoryFileSystem* MountMemoryFileSystem();
    MemoryFileSystem* GetMemoryFileSystem() { return m_MemoryFileSystem; }
    LocalFileSystemiPhone* GetLocalHandler() { return m_LocalHandler; }

    std::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);
    bool Enumerate(const char* path, FileListing& listing, bool recursive, uint32_t flags);
    // Creates every missing folder of the path; true only when the path is a directory at the end.
    bool CreateDirectoryRecursive(const char* path);
    bool DeletePath(const char* path, bool recursive);

    // Drops the memory file system from the mounted list once it holds nothing but its root.
    void UnmountMemoryFileSystemIfEmpty();

private:
    std::vector<FileSystemHandler*> MountedSnapshot();

    LocalFileSystemiPhone* m_LocalHandler;
    MemoryFileSystem* m_MemoryFileSystem;
    std::vector<FileSystemHandler*, stl_allocator<FileSystemHandler*, kMemFileId>> m_Mounted;
    Mutex m_MountedLock;
};

void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
bool IsFileSystemCreated();

// The folder relative local paths resolve against; empty at start.
std::string GetCurrentDirectory();
// Stores the text and returns the previous one. A text longer than kMaxFilePathLength is
// refused with an error and the current directory stays as it was.
std::string SetCurrentDirectory(const std::string& path);
