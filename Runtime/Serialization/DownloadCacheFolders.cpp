/*
 * Lays out the download cache on disk and reads, writes, measures and cleans its folders. Paths
 * are built from the root by GetCachePath, and both kinds of "__info" pass through ReadInfoLines
 * and WriteInfoFile as lines of text. File types are checked with lstat before a file is opened
 * through OpenCacheFile or an "__info" is read, so links and pipes are turned away. No state is
 * kept between calls, so what callers share is the disk itself.
 */
#include "Runtime/Serialization/DownloadCacheFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <sys/stat.h>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

namespace
{
const char* const kInfoFileName = "__info";
const char* const kLockFileName = "__lock";
const char* const kTemporaryFolderName = "Temp";
// Both "__info" files are excluded from backups.
const uint32_t kInfoFileFlags = 10;
// An "__info" holds a few short lines; a longer one is damaged, and only its start is read.
const uint64_t kMaxInfoBytes = 16 * 1024;

// What path itself is: a link is never followed.
bool LinkStatus(const std::string& path, struct stat& status)
{
    return lstat(path.c_str(), &status) == 0;
}

// The lines of a folder's "__info", empty lines left out; false when it cannot be read or is not
// a regular file (a named pipe would block the read).
bool ReadInfoLines(const std::string& folder, std::vector<std::string>& lines)
{
    const std::string path = AppendPathName(folder, kInfoFileName);
    struct stat status;
    if (!LinkStatus(path, status) || !S_ISREG(status.st_mode))
        return false;
    // An empty file skips the read and succeeds with no lines, so callers test for that. A file
    // cut at the limit can end in a partial last line, which is returned like the others.
    std::string text(size_t(std::min(uint64_t(status.st_size), kMaxInfoBytes)), '\0');
    if (!text.empty() && !ReadFromFile(path.c_str(), text.data(), 0, text.size()))
        return false;
    lines = SplitString(text.c_str(), text.size(), '\n');
    return true;
}

// Numbers are stored as text and read back through a signed 32-bit conversion.
uint64_t ReadNumber(const std::string& line)
{
    // Widening through int64_t keeps the sign, so "-1" becomes 18446744073709551615, while
    // "1700000000" reads back unchanged.
    return uint64_t(int64_t(StringToInt(line.c_str())));
}

size_t WriteInfoFile(const std::string& folder, const std::string& text)
{
    const std::string path = AppendPathName(folder, kInfoFileName);
    File file;
    if (!OpenCacheFile(file, path, kFilePermissionWrite, kFileOpenRetry))
        return 0;
    SetFileFlags(path.c_str(), kInfoFileFlags, kInfoFileFlags);
    const bool written = file.Write(text.data(), text.size());
    // Closed even when the write failed, and its result counts too, because buffered data may
    // reach the disk only on closing.
    const bool closed = file.Close();
    return written && closed ? text.size() : 0;
}
} // namespace

std::string GetCacheRootPath()
{
    const std::string documents = GetPlatformFolder(kPlatformFolderDocuments);
    if (documents.empty())
        return std::string();
    return AppendPathName(AppendPathName(documents, "Library"), "ZolvaCache");
}

std::string GetCachePath(const std::string& name, bool create)
{
    const std::string root = GetCacheRootPath();
    // Without create nothing is checked on disk, so the returned folder need not exist.
    if (name.empty() && !create)
        return root;
    const std::string path = AppendPathName(root, name);
    if (create && !CreateDirectoryRecursive(path.c_str()))
        return std::string();
    return path;
}

std::string GetTemporaryCacheFolder()
{
    // A fresh GUID for each call gives writers working at the same time folders of their own.
    return GetCachePath(AppendPathName(kTemporaryFolderName, GUIDToString(GenerateGUID())), true);
}

bool MoveCacheFolderIntoPlace(const std::string& from, const std::string& to)
{
    if (!MoveFileOrDirectory(from.c_str(), to.c_str()))
        return false;
    // The result is not checked: true means that the move succeeded, whatever became of the mark.
    SetFileFlags(to.c_str(), 1, 0);
    return true;
}

bool IsCacheFolder(const std::string& path)
{
    struct stat status;
    return LinkStatus(path, status) && S_ISDIR(status.st_mode);
}

bool IsCacheFile(const std::string& path)
{
    struct stat status;
    return LinkStatus(path, status) && S_ISREG(status.st_mode);
}

bool OpenCacheFile(File& file, const std::string& path, int permission, int flags)
{
    struct stat status;
    // The whole "or" belongs to the branch where lstat failed: the path is then accepted only if
    // it does not exist and the file is not opened for reading. errno must be read directly after
    // lstat, before another call can change it.
    if (LinkStatus(path, status) ? !S_ISREG(status.st_mode) : errno != ENOENT || permission == kFilePermissionRead)
        return false;
    return file.Open(path.c_str(), permission, flags);
}

int64_t GetFolderSize(const std::string& path)
{
    if (!IsCacheFolder(path))
        return 0;
    std::set<std::string> members;
    if (!GetFolderContentsAtPath(path.c_str(), members))
        return 0;
    int64_t size = 0;
    for (const std::string& member : members)
    {
        struct stat status;
        // A member may vanish between the listing and this check; it then counts as nothing. Links
        // are neither descended into nor counted, so a link back to a parent cannot make the
        // recursion endless.
        if (!LinkStatus(member, status))
            continue;
        if (S_ISDIR(status.st_mode))
            size += GetFolderSize(member);
        else if (S_ISREG(status.st_mode))
            size += int64_t(status.st_size);
    }
    return size;
}

bool ReadCacheFolderInfo(const std::string& folder, uint64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    // The negative marker tells an entry's "__info" from a cache-level one, which starts with its
    // expiry time.
    if (!ReadInfoLines(folder, lines) || lines.empty() || StringToInt(lines[0].c_str()) >= 0)
        return false;
    // Stored before the rest is checked, so the caller may rely on it only when the result is
    // true.
    if (lines.size() >= 2 && time != nullptr)
        *time = ReadNumber(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    // The list holds only the names present: a corrupt count must not size it.
    const int32_t count = StringToInt(lines[2].c_str());
    names->clear();
    if (lines.size() < 4)
        return false;
    if (count <= 0)
        return true;
    // The lines -1, 1700000000, 2, a, b leave 5 - 3 = 2 names, which matches the count and gives
    // true. With a count of 5 the same two names are returned, but with false.
    const size_t present = std::min<size_t>(size_t(count), lines.size() - 3);
    names->assign(lines.begin() + 3, lines.begin() + 3 + present);
    return present == size_t(count);
}

size_t WriteCacheFolderInfo(const std::string& folder, const std::vector<std::string>& names, uint64_t time)
{
    char header[64];
    // Two 32-bit numbers of at most 11 characters, the marker and the newlines need at most 28
    // bytes with the terminator, so 64 is enough.
    snprintf(header, sizeof(header), "-1\n%i\n%i\n", int32_t(time), int32_t(names.size()));
    std::string text = header;
    for (const std::string& name : names)
        text += name + "\n";
    return WriteInfoFile(folder, text);
}

size_t WriteCacheFolderInfoNow(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteCacheFolderInfo(folder, names, GetCurrentTimeSeconds());
}

bool ReadCacheRootInfo(const std::string& folder, uint64_t* expiry, uint64_t* oldestTime)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(folder, lines) || lines.empty())
        return false;
    if (expiry != nullptr)
        *expiry = ReadNumber(lines[0]);
    // The expiry alone is a complete file, but oldestTime is then left untouched, so a caller who
    // wants it must set it beforehand.
    if (lines.size() == 1)
        return true;
    if (StringToInt(lines[1].c_str()) <= 0 || lines.size() < 3)
        return false;
    if (oldestTime != nullptr)
        *oldestTime = ReadNumber(lines[2]);
    return true;
}

bool WriteCacheRootInfo(const std::string& folder, uint64_t expiry, uint64_t oldestTime)
{
    char text[96];
    // Two numbers of up to 20 digits, the version and three newlines take 45 bytes with the
    // terminator.
    snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)expiry, 1, (unsigned long long)oldestTime);
    return WriteInfoFile(folder, text) != 0;
}

void CleanTemporaryCacheFolders()
{
    const std::string temporary = GetCachePath(kTemporaryFolderName, false);
    if (!IsDirectoryCreated(temporary.c_str()))
        return;
    std::set<std::string> members;
    GetFolderContentsAtPath(temporary.c_str(), members);
    for (const std::string& member : members)
    {
        const std::string lock = AppendPathName(member, kLockFileName);
        // A "__lock" that exists but is no longer held does not keep its folder from being
        // deleted.
        if (IsCacheFile(lock) && IsFileLocked(lock.c_str()))
            continue;
        DeleteFileOrDirectory(member.c_str());
    }
}

// The wall clock can be set back between runs, so a stored time may lie in the future; the age
// test in AddEntryFolder keeps such an entry.
uint64_t GetCurrentTimeSeconds()
{
    return uint64_t(time(nullptr));
}
