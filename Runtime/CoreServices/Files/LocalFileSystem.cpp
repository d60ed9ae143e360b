/*
 * Implements the local handler on C streams and POSIX calls, and derives the application's own
 * folders. BindEntry or Open attaches an entry to this handler; Open stores a FILE pointer in
 * entry.m_File, the byte calls work on it, and Close clears it. Queries such as Size, IsDirectory
 * and Exists go by the path text and need no open stream. Delete and IsLocked walk folders through
 * Enumerate, which tells links apart from real folders so that those walks stay inside the tree.
 * Relative paths are joined to the current directory only in ToAbsolutePath and its callers.
 */
#include "Runtime/CoreServices/Files/LocalFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
FILE* Stream(FileEntry& entry)
{
    return static_cast<FILE*>(entry.m_File);
}

// An unknown origin counts as the beginning of the file.
int PlatformOrigin(int origin)
{
    switch (origin)
    {
        case kFileSeekCurrent:
            return SEEK_CUR;
        case kFileSeekEnd:
            return SEEK_END;
        default:
            return SEEK_SET;
    }
}

bool IsDotName(const char* name)
{
    return name[0] == '.';
}
}

// Binds the entry even when opening fails; m_File is then null, which the other byte calls test
// for. An unknown permission opens nothing and returns false.
bool LocalFileSystemPosix::Open(FileEntry& entry, int permission, int behaviour)
{
    FILE* stream = nullptr;
    const char* path = entry.GetPath();
    switch (permission)
    {
        case kFilePermissionRead:
            stream = fopen(path, "rb");
            break;
        case kFilePermissionWrite:
            stream = fopen(path, "wb");
            break;
        case kFilePermissionReadWrite:
            // "r+b" has to be tried first, because "w+b" empties an existing file.
            stream = fopen(path, "r+b");
            if (stream == nullptr)
                stream = fopen(path, "w+b");
            break;
        case kFilePermissionAppend:
            stream = fopen(path, "ab");
            // Moves to the end at once, so that Position reports the file's length before the
            // first write. In append mode the C library puts written bytes at the end, whatever
            // position was sought before.
            if (stream != nullptr)
                fseeko(stream, 0, SEEK_END);
            break;
        default:
            break;
    }
    entry.m_File = stream;
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    return stream != nullptr;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr || fseeko(stream, (off_t)position, SEEK_SET) != 0)
        return false;
    uint64_t read = fread(buffer, 1, size, stream);
    if (count != nullptr)
        *count = read;
    entry.m_Error = ferror(stream);
    // Reaching the end of the file is no error here: a read past the end succeeds with a count of
    // 0, so callers must compare the count. When there is no stream or the seek fails, count is
    // left unwritten.
    return entry.m_Error == 0;
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    uint64_t read = fread(buffer, 1, size, stream);
    if (count != nullptr)
        *count = read;
    entry.m_Error = ferror(stream);
    // Unlike ReadAt, this fails when no byte was read, so a loop can stop on false at the end of
    // the file. A request for 0 bytes fails for the same reason.
    return read > 0 && entry.m_Error == 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* buffer, uint64_t* count)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr || fseeko(stream, (off_t)position, SEEK_SET) != 0)
        return false;
    return Write(entry, size, buffer, count);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* buffer, uint64_t* count)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    uint64_t written = fwrite(buffer, 1, size, stream);
    if (count != nullptr)
        *count = written;
    entry.m_Error = ferror(stream);
    // Success means the stream took the bytes. They may still sit in its buffer, and a full disk
    // may show only in Close.
    return entry.m_Error == 0;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = Stream(entry);
    // Closing an entry that is not open succeeds, so a second Close does no harm.
    if (stream == nullptr)
        return true;
    entry.m_Error = 0;
    // Cleared before fclose, because the stream is gone even when fclose reports an error and must
    // not be used again.
    entry.m_File = nullptr;
    if (fclose(stream) != 0)
    {
        entry.m_Error = errno;
        return entry.m_Error == 0;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, uint64_t offset, int origin)
{
    FILE* stream = Stream(entry);
    // The cast restores negative distances passed as unsigned: (uint64_t)-10 from the end becomes
    // -10 again and lands ten bytes before it.
    return stream != nullptr && fseeko(stream, (off_t)offset, PlatformOrigin(origin)) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return 0;
    off_t position = ftello(stream);
    return position < 0 ? 0 : (uint64_t)position;
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t size)
{
    FILE* stream = Stream(entry);
    // Pushes buffered bytes out before the cut; written later, they could make the file longer
    // again. The stream's own position does not move.
    if (stream != nullptr)
        fflush(stream);
    return truncate(entry.GetPath(), (off_t)size) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    FILE* stream = Stream(entry);
    // Buffered bytes are not yet part of what stat sees. After 100 unflushed bytes written to a
    // new file, the size would still read 0.
    if (stream != nullptr)
        fflush(stream);
    struct stat status;
    if (stat(entry.GetPath(), &status) != 0)
        return 0;
    return (uint64_t)status.st_size;
}

std::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(GetCurrentDirectory(), path);
}

void LocalFileSystemPosix::BindEntry(FileEntry& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

// Trailing slashes are dropped first, so "a\\b/" gives "a" and "/a" gives an empty text with true.
// A path without a separator, or one of slashes only, returns false and leaves out unchanged.
bool LocalFileSystemPosix::GetParentPath(const char* path, std::string& out)
{
    std::string text = path;
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    out = text.substr(0, slash);
    return true;
}

// stat follows links, so a link to a folder counts as a folder. Callers that must stay inside a
// tree also ask IsSymLink, which uses lstat.
bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat status;
    return stat(entry.GetPath(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    struct stat status;
    return lstat(entry.GetPath(), &status) == 0 && S_ISLNK(status.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    DateTime time;
    struct stat status;
    if (stat(entry.GetPath(), &status) == 0)
        time.SetSeconds((uint32_t)status.st_mtime);
    return time;
}

// A folder is locked when something below it is: each member goes through IsFileLocked, which
// comes back here for subfolders. A missing path is not locked.
bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    const char* path = entry.GetPath();
    if (IsDirectoryCreated(path))
    {
        FileListing members;
        Enumerate(entry, members, false, nullptr, 0);
        // Links are not followed: two links back to the folder would recurse for ever.
        std::set<std::string> sorted;
        for (FileEntryInfo& member : members)
        {
            if (!member.isSymLink)
                sorted.insert(member.entry.GetPath());
        }
        for (const std::string& member : sorted)
        {
            if (IsFileLocked(member.c_str()))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;
    // Opened without waiting: opening a named pipe waits for a writer that may never come.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that exists but cannot be opened for reading is reported as locked.
    if (descriptor < 0)
        return true;
    // Asks for an exclusive lock without waiting; refusal means that another open file holds one.
    // The lock is only a probe and is released at once.
    const bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    flock(descriptor, LOCK_UN | LOCK_NB);
    close(descriptor);
    return refused;
}

bool LocalFileSystemPosix::SetFlags(FileEntry& entry, uint32_t mask, uint32_t values)
{
    // Only bits 0 and 3 of the mask matter here; a mask with neither succeeds without touching the
    // file.
    if ((mask & 0x9) == 0)
        return true;
    return SetNoBackupFlag(entry.GetPath(), (values & 0x9) != 0);
}

bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    // Mode "w" empties a file that already exists, so callers who want to keep its content must
    // check first.
    FILE* stream = fopen(entry.GetPath(), "w");
    if (stream == nullptr)
        return false;
    fclose(stream);
    return true;
}

// Creates a single level, and fails when something already stands at the path, even a directory.
bool LocalFileSystemPosix::CreateAsDirectory(FileEntry& entry)
{
    return mkdir(entry.GetPath(), 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    const char* path = entry.GetPath();
    if (IsDirectory(entry))
    {
        // IsDirectory follows links, so without this test, deleting a link to a folder would
        // delete the members of its target. A link goes to unlink below, which removes just the
        // link.
        bool isLink = IsSymLink(entry);
        if (!isLink)
        {
            if (recursive)
            {
                FileListing members;
                Enumerate(entry, members, false, nullptr, 0);
                for (FileEntryInfo& member : members)
                {
                    // Listed entries carry only a path, so a new entry is built to get a handler
                    // bound.
                    FileEntry child(member.entry.GetPath());
                    child.Delete(true);
                }
            }
            // Results of the member deletions are not checked: whatever is left keeps the folder
            // from being empty, and rmdir fails. This is also how a non-recursive call refuses a
            // filled folder.
            return rmdir(path) == 0;
        }
    }
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::ReadLink(FileEntry& entry, FileEntry& out)
{
    if (!IsSymLink(entry))
        return out.SetPath(entry.GetPath());
    char target[1024];
    ssize_t length = readlink(entry.GetPath(), target, sizeof(target));
    // readlink adds no terminator and cuts long targets silently. A length of 1024 may be such a
    // cut and leaves no room for the zero, so 1023 is the longest target accepted.
    if (length < 0 || length > 1023)
        return false;
    target[length] = 0;
    return out.SetPath(target);
}

bool LocalFileSystemPosix::CopyFile(FileEntry& from, FileEntry& to)
{
    return CopyFileThroughAccessors(from, to);
}

bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    // rename would resolve relative paths against the process's working directory, not the one
    // kept by SetCurrentDirectory. It replaces an existing target file and fails across volumes.
    std::string source = ToAbsolutePath(from.GetPath());
    std::string target = ToAbsolutePath(to.GetPath());
    return rename(source.c_str(), target.c_str()) == 0;
}

// Appends to the listing without clearing it, each folder ahead of its members. On failure the
// records gathered so far stay in it. An empty path lists the root.
bool LocalFileSystemPosix::Enumerate(FileEntry& entry, FileListing& listing, bool recursive, void* userData, uint32_t flags)
{
    DIR* directory = opendir(entry.GetPath()[0] != 0 ? entry.GetPath() : "/");
    if (directory == nullptr)
        return false;
    std::string folder = entry.GetPath();
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    bool ok = true;
    while (dirent* member = readdir(directory))
    {
        const char* name = member->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        std::string path = folder + name;
        FileEntryInfo info;
        if (!info.entry.SetPathText(path.c_str()))
        {
            ok = false;
            break;
        }
        info.isHidden = IsDotName(name);
        struct stat status;
        // For a link whose target is missing, stat fails: the record is still listed, as a
        // non-directory with no time.
        if (stat(path.c_str(), &status) == 0)
        {
            info.isDirectory = S_ISDIR(status.st_mode);
            info.modified.SetSeconds((uint32_t)status.st_mtime);
        }
        struct stat linkStatus;
        info.isSymLink = lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);

        if (flags != 0)
        {
            uint32_t kindBit = info.isDirectory ? (info.isHidden ? kFileEnumerateSkipHiddenDirectories : kFileEnumerateSkipVisibleDirectories)
                                                : (info.isHidden ? kFileEnumerateSkipHiddenFiles : kFileEnumerateSkipVisibleFiles);
            // Skipping here also skips the descent, so a filtered folder takes its whole subtree
            // with it. With flags 0x4, a folder ".cache" and the files inside it are left out.
            if ((flags & kindBit) != 0 || ((flags & kFileEnumerateSkipDotNames) != 0 && info.isHidden))
                continue;
        }
        // Links to folders are listed but not entered, as a link back to a parent would never end.
        bool descend = recursive && info.isDirectory && !info.isSymLink;
        listing.push_back(info);
        // Descends with the local info, not the stored copy, because the nested call grows the
        // listing and may move its elements.
        if (descend && !Enumerate(info.entry, listing, recursive, userData, flags))
        {
            ok = false;
            break;
        }
    }
    closedir(directory);
    return ok;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // access follows links, so a link with a missing target does not exist by this test, though
    // Delete can still remove it.
    return access(entry.GetPath(), F_OK) == 0;
}

std::string LocalFileSystemiPhone::GetBundlePath()
{
    return GetPlatformFolder(kPlatformFolderBundle);
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    return GetBundlePath();
}

std::string LocalFileSystemiPhone::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

std::string LocalFileSystemiPhone::GetDataFolder()
{
    return GetPlatformFolder(kPlatformFolderData);
}

std::string LocalFileSystemiPhone::GetCachesFolder()
{
    return GetPlatformFolder(kPlatformFolderCaches);
}

// Empty when HOME is unset or empty. Otherwise the path is returned whether or not the folder
// could be made, so a caller cannot take its existence for granted.
std::string LocalFileSystemiPhone::GetUserConfigFolder()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return std::string();
    std::string folder = AppendPathName(home, ".config/zolva3d");
    if (!IsDirectoryCreated(folder.c_str()))
    {
        ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the folder closed to other users.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}
