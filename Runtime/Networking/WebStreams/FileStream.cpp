/*
 * Splits a streamed body into one file per directory entry while its bytes are still arriving. A
 * derived class's Feed passes uncompressed bytes in order to WriteBlock, which buffers them until
 * ParseDirectory has the whole directory, has the subclass make a folder and then cuts that block
 * and the later ones along the entries' ranges. Finish compares the checksum gathered by the
 * writes and lets the subclass complete the folder, which for the disk kinds is a move into the
 * download cache. The first error text is kept, and Finish does nothing once one is set.
 */
#include "Runtime/Networking/WebStreams/FileStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/WebStreams/CompressedFileStream.h"
#include "Runtime/Networking/WebStreams/UncompressedFileStream.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"

namespace
{
const int kMaxNumberedFolders = 9999;

// Moves the cursor only when all four bytes are there, so a failed read can be repeated later.
// Bytes 00 00 01 02 give 258.
bool ReadU32(const uint8_t* data, size_t size, size_t& cursor, uint32_t& value)
{
    if (size - cursor < 4)
        return false;
    const uint8_t* p = data + cursor;
    value = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    cursor += 4;
    return true;
}

// True also means that the folder has just been created, so the name is taken for the next caller.
bool IsFreeFolder(const std::string& path)
{
    return !IsFileCreated(path.c_str()) && !IsDirectoryCreated(path.c_str()) && CreateDirectoryRecursive(path.c_str());
}
} // namespace

FileStream::FileStream(const std::string& url, const Hash128& versionHash) : m_Url(url),
                                                                             m_VersionHash(versionHash)
{
    m_DirectoryBuffer.reserve(1024);
}

FileStream::~FileStream()
{
    // A folder that FinishDiskCache has moved away no longer exists here, so the cached files
    // stay; files in memory are deleted with their stream.
    if (m_CacheFolder.empty() || !IsDirectoryCreated(m_CacheFolder.c_str()))
        return;
    m_DataFile.Close();
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_CacheFolder, "__lock").c_str());
    for (const Entry& entry : m_Directory)
    {
        if (!entry.path.empty())
            DeleteFileOrDirectory(entry.path.c_str());
    }
    DeleteFileOrDirectory(m_CacheFolder.c_str());
}

void FileStream::SetError(const std::string& error)
{
    if (m_Error.empty())
        m_Error = error;
}

void FileStream::AddEntry(const std::string& name, uint64_t start, uint64_t end)
{
    Entry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    m_Directory.push_back(entry);
}

// Example: the 14 bytes 00 00 00 01, 61 00, 00 00 00 0E, 00 00 00 05 are a complete directory of
// one file "a" with start 14 and end 19. With only the first 10 at hand the count is kept, the
// entry is not, and false asks for more bytes.
bool FileStream::ParseDirectory(const uint8_t* data, size_t size)
{
    MutexLock lock(m_DirectoryLock);
    if (!m_FileCountRead)
    {
        m_Directory.clear();
        m_DirectoryCursor = 0;
        if (!ReadU32(data, size, m_DirectoryCursor, m_FileCount))
            return false;
        m_FileCountRead = true;
    }
    // Entries are taken one by one as their bytes arrive, never reserved from the count.
    while (m_Directory.size() < m_FileCount)
    {
        // A working copy: the member advances after a whole entry, so one that is cut off is read
        // again from its name.
        size_t cursor = m_DirectoryCursor;
        const void* nul = memchr(data + cursor, 0, size - cursor);
        if (nul == nullptr)
            return false;
        const size_t nameEnd = static_cast<const uint8_t*>(nul) - data;
        std::string name(reinterpret_cast<const char*>(data + cursor), nameEnd - cursor);
        cursor = nameEnd + 1;
        uint32_t offset = 0;
        uint32_t length = 0;
        if (!ReadU32(data, size, cursor, offset) || !ReadU32(data, size, cursor, length))
            return false;
        m_DirectoryCursor = cursor;
        // Kept in 64 bits: an end that wraps in 32 bits lies past every body and is refused by
        // CheckEntries, so the ends used agree with the format's 32-bit ones.
        const std::string normalized = NormalizePath(name, true);
        // A false result means that bytes are missing, so a bad name is just noted here and
        // refused by CheckEntries once the directory is complete.
        if (normalized.empty() && !m_HasUnnamedEntry)
        {
            m_HasUnnamedEntry = true;
            m_UnnamedEntry = name;
        }
        AddEntry(normalized, offset, uint64_t(offset) + length);
    }
    return true;
}

std::vector<FileStream::Entry> FileStream::GetDirectory() const
{
    MutexLock lock(m_DirectoryLock);
    return m_Directory;
}

// Runs before the folder is made, so a refused body creates none. Checking the end is enough,
// since start plus a length is never below start. With 100 bytes expected, an end of 100 passes
// and 101 is refused.
bool FileStream::CheckEntries()
{
    if (m_HasUnnamedEntry)
    {
        SetError(Format("Invalid Zolva Web File (the entry \"%s\" names no file inside its folder).", m_UnnamedEntry.c_str()));
        return false;
    }
    const uint64_t expected = GetExpectedSize();
    for (const Entry& entry : m_Directory)
    {
        if (entry.end > expected)
        {
            SetError(Format("Invalid Zolva Web File (the entry \"%s\" lies outside the body: bytes %llu to %llu of %llu).",
                            entry.name.c_str(), static_cast<unsigned long long>(entry.start),
                            static_cast<unsigned long long>(entry.end), static_cast<unsigned long long>(expected)));
            return false;
        }
    }
    return true;
}

void FileStream::WriteBlock(uint64_t position, const uint8_t* block, size_t count)
{
    if (!m_DirectoryRead)
    {
        // The position is not looked at here: blocks must come without gaps from the start of the
        // body.
        m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), block, block + count);
        if (!ParseDirectory(m_DirectoryBuffer.data(), m_DirectoryBuffer.size()))
            return;
        m_DirectoryRead = true;
        std::vector<uint8_t>().swap(m_DirectoryBuffer);
        // On failure the directory counts as read but the folder name stays empty, so later blocks
        // are dropped below.
        if (!CheckEntries() || !CreateCacheFolder())
            return;
        // Flag 1 keeps the folder out of device backups; flag 2 means nothing on this platform.
        // A memory folder takes no flags.
        SetFileFlags(m_CacheFolder.c_str(), 3, 3);
        m_LockFile.Open(AppendPathName(m_CacheFolder, "__lock").c_str(), kFilePermissionWrite);
        if (m_ExpectedCRC != 0)
            m_CRC = CRC32Begin();
    }
    if (m_CacheFolder.empty())
        return;

    // Each entry is written at most once per block: with overlapping ranges an entry can stay
    // deferred behind an open file on every pass, and is then left for the next block.
    m_Visited.assign(m_Directory.size(), 0);
    const uint64_t blockEnd = position + count;
    bool deferred = true;
    bool progressed = true;
    // Repeats only after a pass that visited at least one more entry, so the loop ends. If B (20
    // to 60) is open and A (60 to 100) comes first in the directory, a block reaching 100 defers A
    // and completes B in pass one, then writes A in pass two.
    while (deferred && progressed)
    {
        deferred = false;
        progressed = false;
        for (size_t i = 0; i < m_Directory.size(); ++i)
        {
            const Entry& entry = m_Directory[i];
            // An entry that starts exactly at the block's end is let through so that empty files
            // get created: one at 100 to 100 is made by the block that ends at 100, as the block
            // starting at 100 skips it.
            if (m_Visited[i] || blockEnd < entry.start || position >= entry.end)
                continue;
            if (m_OpenEntry != kNoEntry && m_OpenEntry != i)
            {
                deferred = true;
                continue;
            }
            m_Visited[i] = 1;
            progressed = true;
            if (m_OpenEntry == kNoEntry)
            {
                const uint64_t from = std::max(position, entry.start);
                // Limited to the bytes at hand, so that a large declared size takes no memory by
                // itself. Entry 1100 to 5000 in block 1000 to 2000 reserves min(3900, 900) = 900.
                const uint64_t reserve = std::min(entry.end - entry.start, blockEnd - std::min(from, blockEnd));
                if (!OpenEntryFile(i, reserve))
                    continue;
            }
            WriteToOpenEntry(position, block, count);
        }
    }
}

bool FileStream::OpenEntryFile(size_t index, uint64_t reserve)
{
    const Entry& entry = m_Directory[index];
    const std::string path = AppendPathName(m_CacheFolder, entry.name);
    CreateDirectoryRecursive(DeleteLastPathNameComponent(path).c_str());
    if (!CreateMemoryFile(path, reserve))
    {
        SetError("Couldn't create cache file in memory!");
        return false;
    }
    if (!m_DataFile.Open(path.c_str(), kFilePermissionWrite))
    {
        SetError("Couldn't open the cache file!");
        return false;
    }
    // Set after both steps have succeeded, so an index here means that m_DataFile is open.
    m_OpenEntry = index;
    m_OpenPath = path;
    return true;
}

// Needs an entry that touches the block. For entry 1100 to 5000, block 1000 to 2000 gives file
// offset 0, block offset 100 and length 900; the next block, 2000 to 6000, gives file offset 900,
// block offset 0 and length min(3000, 4000) = 3000, which completes the 3900 bytes.
void FileStream::WriteToOpenEntry(uint64_t position, const uint8_t* block, size_t count)
{
    const Entry& entry = m_Directory[m_OpenEntry];
    const uint64_t fileOffset = position > entry.start ? position - entry.start : 0;
    const uint64_t blockOffset = entry.start > position ? entry.start - position : 0;
    const uint64_t length = std::min(entry.end - entry.start - fileOffset, count - blockOffset);
    if (length > 0)
    {
        if (!m_DataFile.WriteAt(fileOffset, block + blockOffset, length))
        {
            SetError("Couldn't write to the cache file!");
            return;
        }
        m_TotalWritten += length;
        // The checksum covers the entries' bytes in the order they are written, without the
        // directory.
        if (m_ExpectedCRC != 0)
            m_CRC = CRC32Update(m_CRC, block + blockOffset, size_t(length));
    }
    if (fileOffset + length < entry.end - entry.start)
        return;
    m_DataFile.Close();
    {
        // Published after the file is closed, so a path seen by another thread names a complete
        // file.
        MutexLock lock(m_DirectoryLock);
        m_Directory[m_OpenEntry].path = m_OpenPath;
    }
    m_OpenEntry = kNoEntry;
}

void FileStream::Finish()
{
    if (m_Aborted || !m_Error.empty())
        return;
    if (m_ExpectedCRC != 0)
    {
        // Without a complete directory m_CRC was never started, so the checksum of no bytes is
        // compared.
        const uint32_t calculated = CRC32End(m_DirectoryRead ? m_CRC : CRC32Begin());
        if (calculated != m_ExpectedCRC)
        {
            SetError(Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", m_ExpectedCRC, calculated));
            return;
        }
    }
    FinishCache();
}

bool FileStream::CreateMemoryCacheFolder(MemoryFileSystem** memory)
{
    MemoryFileSystem* mounted = GetFileSystem().MountMemoryFileSystem();
    if (memory != nullptr)
        *memory = mounted;
    const std::string root = "mem:/";
    if (!m_Directory.empty())
    {
        const std::string component = GetLastPathNameComponent(m_Directory.front().name);
        // A first entry "data/CAB-12ab" gives "mem:/CAB-12ab"; if that exists already, or the name
        // has none of these marks, the numbered names are tried from "mem:/ZolvaWebStream-1".
        if (component.find("CAB-") != std::string::npos || component.find("BuildPlayer-") != std::string::npos ||
            component.find("CustomAssetBundle-") != std::string::npos)
        {
            const std::string candidate = root + component;
            if (IsFreeFolder(candidate))
            {
                m_CacheFolder = candidate;
                return true;
            }
        }
    }
    for (int n = 1; n <= kMaxNumberedFolders; ++n)
    {
        const std::string candidate = AppendPathName(root, "ZolvaWebStream-" + IntToString(n));
        if (IsFreeFolder(candidate))
        {
            m_CacheFolder = candidate;
            return true;
        }
    }
    SetError("Couldn't create cache directory!");
    return false;
}

std::string FileStream::GetDiskEntryFolder() const
{
    DownloadCache* cache = GetDownloadCacheManager()->GetCurrentCache();
    return cache->GetEntryPath(DownloadCache::GetFolderNameForURL(m_Url, m_VersionHash), false);
}

bool FileStream::CreateDiskCacheFolder()
{
    DownloadCache* cache = GetDownloadCacheManager()->GetCurrentCache();
    const std::string entryFolder = GetDiskEntryFolder();
    if (IsDirectoryCreated(entryFolder.c_str()) && !DeleteFileOrDirectory(entryFolder.c_str()))
    {
        SetError("Couldn't remove existing cached file.");
        return false;
    }
    const uint64_t maximum = cache->GetMaximumBytes();
    const uint64_t used = cache->GetUsedBytes();
    const uint64_t expected = GetExpectedSize();
    // Tested in this order because maximum - used would wrap when used is larger. With maximum
    // 100, used 80 and 30 expected, only 20 are left and RequestSpace(30) is asked.
    if ((used > maximum || maximum - used < expected) && !cache->RequestSpace(expected))
    {
        SetError("Not enough space in cache to write file.");
        return false;
    }
    // Files are gathered in a temporary folder, so a partial download never stands under the
    // entry's name.
    const std::string working = GetTemporaryCacheFolder();
    if (working.empty())
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    m_CacheFolder = working;
    return true;
}

bool FileStream::FinishDiskCache()
{
    // A directory that never completed leaves nothing to cache.
    if (m_CacheFolder.empty())
        return true;
    std::vector<std::string> names;
    for (const Entry& entry : m_Directory)
        names.push_back(entry.name);
    const size_t infoSize = WriteCacheFolderInfoNow(m_CacheFolder, names);
    if (infoSize == 0)
    {
        SetError("Couldn't write cache header file.");
        return false;
    }
    m_TotalWritten += infoSize;
    // The lock file must go before the move, or it would end up in the cache entry.
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_CacheFolder, "__lock").c_str());

    // The move needs the cache's own folder, which the first entry of a cache makes.
    GetDownloadCacheManager()->GetCurrentCache()->GetEntryPath(std::string(), true);
    const std::string entryFolder = GetDiskEntryFolder();
    if (!MoveCacheFolderIntoPlace(m_CacheFolder, entryFolder))
    {
        SetError("Couldn't move cache data into place.");
        return false;
    }
    for (const Entry& entry : m_Directory)
        SetNoBackupFlag(AppendPathName(entryFolder, entry.name).c_str(), true);
    ConsolePrintf("%s cached to %s\n", m_Url.c_str(), entryFolder.c_str());
    GetDownloadCacheManager()->GetCurrentCache()->AddEntryFolder(entryFolder, int32_t(m_TotalWritten));
    // Set last: a non-empty value tells WebStream::MapArchivePaths that the files are in place.
    m_CacheEntryFolder = entryFolder;
    return true;
}

FileStream* CreateFileStream(bool compressed, const std::string& cacheUrl, const Hash128& versionHash, uint32_t expectedCRC,
                             uint64_t expectedBodyLength)
{
    FileStream* stream;
    if (compressed)
    {
        if (cacheUrl.empty())
            stream = ZOLVA_NEW(CompressedFileStreamMemory, kMemFile)();
        else
            stream = ZOLVA_NEW(CompressedFileStreamDiskCache, kMemFile)(cacheUrl, versionHash);
    }
    else
    {
        UncompressedFileStream* stored;
        if (cacheUrl.empty())
            stored = ZOLVA_NEW(UncompressedFileStream, kMemFile)();
        else
            stored = ZOLVA_NEW(UncompressedFileStreamDiskCache, kMemFile)(cacheUrl, versionHash);
        stored->SetExpectedLength(expectedBodyLength);
        stream = stored;
    }
    // Must be set before the directory is complete, as WriteBlock starts the checksum there only
    // if one is expected.
    stream->SetExpectedCRC(expectedCRC);
    return stream;
}

void DestroyFileStream(FileStream* stream)
{
    ZOLVA_DELETE(stream, kMemFile);
}
