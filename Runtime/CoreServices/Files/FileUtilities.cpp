/*
 * Offers one-call file operations on path texts, built on FileEntry, File and the process-wide
 * FileSystem. Some functions first resolve the path against the current directory, while others
 * hand it to the entry as given. The creating functions build on each other: PreparedFolder uses
 * CreateDirectoryRecursive, which climbs to an existing parent and then makes one level at a time
 * with CreateDirectory. The file system must have been created before these are called, and no
 * state is kept here between calls.
 */
#include "Runtime/CoreServices/Files/FileUtilities.h"

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/LocalFileSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
// An empty result covers both an unknown folder and one that could not be created, so callers need
// a single test.
std::string PreparedFolder(PlatformFolder folder)
{
    std::string path = GetPlatformFolder(folder);
    if (path.empty())
        return path;
    if (!IsDirectoryCreated(path.c_str()) && !CreateDirectoryRecursive(path.c_str()))
        return std::string();
    return path;
}
}

bool IsAbsoluteFilePath(const char* path)
{
    return GetFileSystem().IsAbsolutePath(path);
}

std::string ToAbsoluteFilePath(const char* path)
{
    return GetFileSystem().ToAbsolutePath(path);
}

bool IsDirectoryCreated(const char* path)
{
    // The temporary string lives until the end of this statement, and the entry keeps the text in
    // its own buffer, so nothing dangles afterwards.
    FileEntry entry(ToAbsoluteFilePath(path).c_str());
    return entry.IsDirectoryThatExists();
}

bool IsFileCreated(const char* path)
{
    FileEntry entry(ToAbsoluteFilePath(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool IsFileLocked(const char* path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

uint64_t GetFileLength(const char* path)
{
    FileEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    FileEntry entry(path);
    return entry.SetFlags(mask, values);
}

bool DeleteFileOrDirectory(const char* path)
{
    return GetFileSystem().DeletePath(path, true);
}

// Makes one level only; a missing parent is a failure here, and CreateDirectoryRecursive is the
// one that fills in parents.
bool CreateDirectory(const char* path)
{
    std::string absolute = ToAbsoluteFilePath(path);
    FileEntry entry(absolute.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    ConsolePrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(), GetFileSystem().GetLocalHandler()->GetLastErrorText().c_str());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    std::string text = path;
    // For "/a/b/c" with only "/a" present, the nested call makes "/a/b"; the next pass then finds
    // the parent in place and makes "/a/b/c".
    for (;;)
    {
        if (IsDirectoryCreated(text.c_str()))
            return true;
        std::string parent = DeleteLastPathNameComponent(text);
        // The parent of a top-level folder such as "/a" can come back empty; the root has to stand
        // in for it, or the parent test would look at an empty path.
        if (parent.empty() && !text.empty() && text[0] == '/')
            parent.assign(1, '/');
        if (IsDirectoryCreated(parent.c_str()))
            return !IsFileCreated(text.c_str()) && CreateDirectory(text.c_str());
        // Without a '/' there is no folder above to create first: nothing is created.
        if (text.find('/') == std::string::npos)
            return true;
        // A parent that is not shorter than the path would let the recursion go on without end, so
        // it counts as failure.
        if (parent.size() >= text.size() || !CreateDirectoryRecursive(parent.c_str()))
            return false;
    }
}

bool GetFolderContentsAtPath(const char* path, std::set<std::string>& contents)
{
    FileListing listing;
    GetFileSystem().Enumerate(path, listing, false, 0);
    // Adds to what the set already holds. The set drops duplicates and sorts, so the order of the
    // listing is lost.
    for (FileEntryInfo& info : listing)
        contents.insert(info.entry.GetPath());
    return true;
}

bool ReadTextFile(std::string& out, const char* path)
{
    FileEntry entry(path);
    uint64_t size = entry.Size();
    File file;
    if (!file.Open(entry, kFilePermissionRead))
        return false;
    out.resize(size);
    // An empty file skips the read, as there is no byte to point at. A failed open leaves out
    // untouched, while a short read clears it.
    bool complete = size == 0 || file.Read(&out[0], size) == size;
    file.Close();
    if (!complete)
    {
        out.clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    File file;
    if (!file.Open(path, kFilePermissionRead))
        return false;
    // A read cut short by the end of the file leaves part of the buffer stale.
    return file.ReadAt(position, buffer, size) == size;
}

bool WriteToFile(const void* data, uint64_t size, const char* path)
{
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    bool written = file.WriteAt(0, data, size);
    // Close comes first so that it runs even after a failed write. Its result counts because
    // buffered bytes may reach the disk only then.
    return file.Close() && written;
}

void ResetCurrentDirectory()
{
    SetCurrentDirectory(std::string());
}

std::string GetPersistentDataPath()
{
    return PreparedFolder(kPlatformFolderDocuments);
}

std::string GetTemporaryCachePath()
{
    return PreparedFolder(kPlatformFolderCaches);
}

bool EnsureDirectoryExists(const char* path)
{
    FileEntry entry(path);
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateAsDirectory();
}

bool EnsureFileExists(const char* path)
{
    FileEntry entry(path);
    // The test must come before CreateAsFile, which on the local handler would empty an existing
    // file.
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteIfExists(const char* path, bool recursive)
{
    FileEntry entry(path);
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool MoveFileOrDirectory(const char* from, const char* to)
{
    std::string target = to;
    size_t slash = target.rfind('/');
    // "a/b.txt" gives the parent "a". Both "b.txt" and "/b.txt" give an empty parent, which skips
    // the check.
    std::string parent = slash == std::string::npos ? std::string() : target.substr(0, slash);
    if (!parent.empty() && !IsDirectoryCreated(parent.c_str()))
        return false;
    FileEntry source(from);
    FileEntry destination(to);
    // On a volume that ignores letter case, renaming "Docs" to "docs" finds the source itself at
    // the target, so equal lower-case texts bypass this refusal. An existing file at the target is
    // not refused here.
    if (ToLowerASCII(from) != ToLowerASCII(to) && destination.IsDirectoryThatExists())
        return false;
    return source.MoveTo(destination);
}
