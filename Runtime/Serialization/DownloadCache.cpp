/*
 * Keeps an index of a cache's entry folders ordered by time, and deletes the oldest ones when room
 * is needed. The manager creates a cache, sets its size limit and calls ReadIndex, which starts a
 * thread that adds the entry folders it finds unless they have expired. The scan and the callers
 * share the entries and the locked folders under m_Lock. RequestSpace sees just the folders
 * indexed so far, so its answer can change until the scan is complete.
 */
#include "Runtime/Serialization/DownloadCache.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"

namespace
{
// The largest signed 64-bit value, in practice no limit.
const uint64_t kSharedCacheMaximumBytes = 9223372036854775807ull;

bool IsZero(const Hash128& hash)
{
    return std::all_of(std::begin(hash.bytes), std::end(hash.bytes), [](uint8_t byte) { return byte == 0; });
}

// Only the last path component is searched, so an "@" in a parent folder's name does not count;
// "hero@2@7" gives 7.
int32_t FolderVersion(const std::string& folder)
{
    const std::string name = GetLastPathNameComponent(folder);
    const size_t at = name.rfind('@');
    return at == std::string::npos ? 0 : StringToInt(name.c_str() + at + 1);
}

DownloadCacheManager* CreateSharedCacheManager()
{
    DownloadCacheManager* manager = ZOLVA_NEW(DownloadCacheManager, kMemFile)();
    manager->SetCurrentCache("Shared", kSharedCacheMaximumBytes);
    CleanTemporaryCacheFolders();
    return manager;
}
} // namespace

CacheEntryLock::CacheEntryLock(const std::string& folder, const std::vector<std::string>& fileNames)
    : m_Folder(folder),
      m_FileNames(fileNames)
{
    OpenCacheFile(m_LockFile, AppendPathName(m_Folder, "__lock"), kFilePermissionWrite);
}

// Drops only the lock on disk. The folder's mark in DownloadCache's locked folders is separate and
// goes through UnlockEntry.
CacheEntryLock::~CacheEntryLock()
{
    if (!m_LockFile.IsOpen())
        return;
    const std::string path = m_LockFile.GetPath();
    m_LockFile.Close();
    DeleteFileOrDirectory(path.c_str());
}

DownloadCache::~DownloadCache()
{
    {
        MutexLock lock(m_Lock);
        m_IndexComplete.store(true);
    }
    // Waited for after m_Lock is released: the scan takes that lock to add an entry and to finish,
    // so waiting while holding it would deadlock.
    m_IndexThread.WaitForExit(true);
}

// The version digits are joined to the file name before hashing, so the result is one SHA-1 of
// both. Host and directories take no part: URLs with the same last component and version share a
// folder.
std::string DownloadCache::GetFolderNameForURL(const std::string& url, const Hash128& versionHash)
{
    std::string name = GetLastPathNameComponent(url);
    name = name.substr(0, name.find('?'));
    if (!IsZero(versionHash))
        name += Hash128ToHexString(versionHash);
    return SHA1Hex(name.data(), name.size());
}

std::string DownloadCache::GetEntryPath(const std::string& name, bool create) const
{
    return GetCachePath(AppendPathName(m_Path, name), create);
}

bool DownloadCache::ReadIndex(const std::string& path, bool startThread)
{
    // A scan from an earlier call ends, and its thread is joined, first: one thread object, one scan.
    m_IndexComplete.store(true);
    m_IndexThread.WaitForExit(true);
    m_Path = path;
    m_ExpiryTime = GetCurrentTimeSeconds() + kLifetimeSeconds;
    // Replaces the default expiry set just above when the folder has a readable "__info"; without
    // one the default stays, which is why the result is not checked.
    ReadCacheRootInfo(GetEntryPath(std::string(), false), &m_ExpiryTime, nullptr);
    if (!startThread)
    {
        MutexLock lock(m_Lock);
        m_IndexComplete.store(true);
        return true;
    }
    {
        // The flag must be false before the thread starts, or the scan would stop at its first
        // folder.
        MutexLock lock(m_Lock);
        m_IndexComplete.store(false);
        m_UsedBytes.store(0);
        m_Entries.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_IndexThread.Run(&DownloadCache::IndexThreadMain, this);
    return true;
}

void* DownloadCache::IndexThreadMain(void* cache)
{
    static_cast<DownloadCache*>(cache)->ScanEntryFolders();
    return nullptr;
}

void DownloadCache::ScanEntryFolders()
{
    std::set<std::string> members;
    GetFolderContentsAtPath(GetEntryPath(std::string(), false).c_str(), members);
    for (const std::string& member : members)
    {
        if (m_IndexComplete.load() || m_IndexThread.IsQuitSignaled())
            break;
        if (IsCacheFolder(member))
            AddEntryFolder(member, int32_t(GetFolderSize(member)));
    }
    // WriteRootInfo takes m_Lock again on this thread, so this relies on Mutex being re-entrant.
    MutexLock lock(m_Lock);
    WriteRootInfo(false);
    m_IndexComplete.store(true);
}

void DownloadCache::AddEntryFolder(const std::string& folder, int32_t size)
{
    uint64_t read = 0;
    // The reader can fill in the time and still return false, so the result decides. An entry with
    // time 0 sorts first and is the first candidate for eviction.
    const uint64_t time = ReadCacheFolderInfo(folder, &read, nullptr) ? read : 0;
    const uint64_t now = GetCurrentTimeSeconds();
    // Time 0 means unknown, not old, and does not expire. The test on now keeps the unsigned
    // subtraction from wrapping. With now at 1700000000, entries from before 1687040000 are
    // deleted.
    if (time > 0 && now > uint64_t(kLifetimeSeconds) && time < now - kLifetimeSeconds)
    {
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    CacheEntry entry;
    entry.folder = folder;
    entry.size = uint64_t(int64_t(size));
    entry.version = FolderVersion(folder);
    entry.time = time;
    MutexLock lock(m_Lock);
    m_UsedBytes.fetch_add(entry.size);
    m_Entries.emplace(time, entry);
}

void DownloadCache::TouchEntry(const std::string& folder, uint64_t time)
{
    MutexLock lock(m_Lock);
    for (std::multimap<uint64_t, CacheEntry>::iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->second.folder != folder)
            continue;
        // A multimap key cannot be changed in place, so the entry is copied, erased and inserted
        // again. The copy must come before the erase, which destroys the original and ends the use
        // of the iterator.
        CacheEntry entry = it->second;
        entry.time = time;
        m_Entries.erase(it);
        m_Entries.emplace(time, entry);
        return;
    }
}

bool DownloadCache::RequestSpace(uint64_t bytes)
{
    MutexLock lock(m_Lock);
    const auto hasRoom = [&] { return m_MaximumBytes.load() - m_UsedBytes.load() >= bytes; };
    if (hasRoom())
        return true;
    // Walks from the oldest entry and stops as soon as there is room: with a maximum of 100, 70
    // used and 50 wanted, deleting an entry of 25 leaves 55 free and ends the loop. An entry that
    // cannot be deleted stays indexed and counted.
    for (std::multimap<uint64_t, CacheEntry>::iterator it = m_Entries.begin(); it != m_Entries.end();)
    {
        const CacheEntry& entry = it->second;
        const char* folder = entry.folder.c_str();
        if (IsDirectoryCreated(folder) && !IsFileLocked(folder) && m_LockedFolders.count(entry.folder) == 0 &&
            DeleteFileOrDirectory(folder))
        {
            // Read the size before erasing, since entry refers to the element itself.
            m_UsedBytes.fetch_sub(entry.size);
            it = m_Entries.erase(it);
        }
        else
            ++it;
        if (hasRoom())
            break;
    }
    // On false, the entries already deleted stay deleted.
    return hasRoom();
}

// A set, not a count: however often a folder is locked, one UnlockEntry releases it.
void DownloadCache::LockEntry(const std::string& folder)
{
    MutexLock lock(m_Lock);
    m_LockedFolders.insert(folder);
}

void DownloadCache::UnlockEntry(const std::string& folder)
{
    MutexLock lock(m_Lock);
    m_LockedFolders.erase(folder);
}

bool DownloadCache::IsEntryLocked(const std::string& folder) const
{
    MutexLock lock(m_Lock);
    return m_LockedFolders.count(folder) != 0;
}

void DownloadCache::WriteRootInfo(bool moveExpiry)
{
    const std::string folder = GetEntryPath(std::string(), false);
    if (!IsDirectoryCreated(folder.c_str()))
        return;
    MutexLock lock(m_Lock);
    if (moveExpiry)
        m_ExpiryTime = GetCurrentTimeSeconds() + kLifetimeSeconds;
    WriteCacheRootInfo(folder, m_ExpiryTime, m_Entries.empty() ? 0 : m_Entries.begin()->first);
}

uint64_t DownloadCache::GetExpiryTime() const
{
    MutexLock lock(m_Lock);
    return m_ExpiryTime;
}

std::vector<CacheEntry> DownloadCache::GetEntries() const
{
    MutexLock lock(m_Lock);
    std::vector<CacheEntry> entries;
    for (const std::multimap<uint64_t, CacheEntry>::value_type& entry : m_Entries)
        entries.push_back(entry.second);
    return entries;
}

DownloadCacheManager::~DownloadCacheManager()
{
    ZOLVA_DELETE(m_CurrentCache, kMemFile);
}

void DownloadCacheManager::SetCurrentCache(const std::string& name, uint64_t maximumBytes)
{
    // Deleting the old cache waits for its scan to end, and leaves pointers from GetCurrentCache
    // dangling.
    ZOLVA_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = ZOLVA_NEW(DownloadCache, kMemFile)();
    // The new cache's own folder is not set yet, so this writes the root's start-up "__info".
    if (IsDirectoryCreated(GetCachePath(name, false).c_str()))
        m_CurrentCache->WriteRootInfo(true);
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->ReadIndex(name, true);
}

void DownloadCacheManager::UnlockEntry(const std::string& folder)
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->UnlockEntry(folder);
}

DownloadCacheManager* GetDownloadCacheManager()
{
    // A function-local static is made once even when two threads ask for it first together.
    static DownloadCacheManager* const s_Manager = CreateSharedCacheManager();
    return s_Manager;
}
