#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

class FileEntry;
struct FileEntryInfo;

// A path text holds at most this many characters; longer paths are refused, never cut.
enum
{
    kFilePathBufferSize = 1040,
    kMaxFilePathLength = kFilePathBufferSize - 1
};

enum FilePermission
{
    kFilePermissionRead = 0,
    kFilePermissionWrite = 1, // create or truncate
    kFilePermissionReadWrite = 2, // open existing, else create
    kFilePermissionAppend = 3 // create if missing, positioned at the end
};

enum FileSeekOrigin
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3
};

// Filter bits of Enumerate: a matching record is dropped from the listing.
enum FileEnumerateFilter
{
    kFileEnumerateSkipHiddenFiles = 0x2,
    kFileEnumerateSkipHiddenDirectories = 0x4,
    kFileEnumerateSkipVisibleFiles = 0x8,
    kFileEnumerateSkipVisibleDirectories = 0x10,
    kFileEnumerateSkipDotNames = 0x20
};

// File time stamp; all zero means no time is known.
struct DateTime
{
    uint16_t highField = 0;
    uint16_t lowField = 0;
    uint32_t seconds = 0;

    void Clear()
    {
        highField = 0;
        lowField = 0;
        seconds = 0;
    }
    void SetSeconds(uint32_t value)
    {
        highField = 0;
        lowField = 0;
        seconds = value;
    }
    bool IsCleared() const { return highField == 0 && lowField == 0 && seconds == 0; }
};

using FileListing = std::vector<FileEntryInfo, stl_allocator<FileEntryInfo, kMemDynamicArrayId>>;

// Byte access to an open entry. Every call takes the entry first; bool results are success.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntry& entry, int permission, int behaviour) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* buffer, uint64_t* count) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* buffer, uint64_t* count) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, uint64_t offset, int origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t size) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
};

// Serves one family of paths. Handlers are owned by the file system (or are process-wide
// singletons) and outlive every entry bound to them.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool Handles(const char* path) = 0;
    virtual std::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void BindEntry(FileEntry& entry) = 0;
    virtual void UnbindEntry(FileEntry& entry) = 0;
    virtual const char* GetName() const = 0;
    virtual bool GetParentPath(const char* path, std::string& out) = 0;
    virtual const char* GetFileName(const char* path) = 0;
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool IsSymLink(FileEntry& entry) = 0;
    virtual DateTime GetModificationTime(FileEntry& entry) = 0;
    virtual bool IsLocked(FileEntry& entry) = 0;
    virtual bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) = 0;
    virtual bool CreateAsFile(FileEntry& entry) = 0;
    virtual bool CreateAsDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool ReadLink(FileEntry& entry, FileEntry& out) = 0;
    virtual bool CopyFile(FileEntry& from, FileEntry& to) = 0;
    virtual bool Move(FileEntry& from, FileEntry& to) = 0;
    virtual bool Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags) = 0;
    virtual bool Exists(FileEntry& entry) = 0;
};

// The text after the last "/", else after the last "\\", else the whole text.
const char* GetFileNameOfPath(const char* path);
