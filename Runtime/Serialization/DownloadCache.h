#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"

struct Hash128;

// The download cache keeps downloaded data between runs (the files on disk are described in
// DownloadCacheFolders.h). The current cache indexes its entry folders by last use on a
// background thread, "ReadCacheIndex", at start-up; the index serves space requests, which delete
// the oldest unlocked entries first, and the scan deletes entries unused for 150 days. Folder
// paths are compared byte for byte.

// Held by a bundle loaded from a cache entry: the entry's file names (the first names the bundle's
// file), its folder, and the open "__lock" file in that folder. Destroying it closes the file and
// deletes it. Owned by the bundle.
class CacheEntryLock
{
public:
    // Creates (or truncates) the folder's "__lock" and keeps it open; IsHeld is false when that
    // fails.
    CacheEntryLock(const std::string& folder, const std::vector<std::string>& fileNames);
    ~CacheEntryLock();
    CacheEntryLock(const CacheEntryLock&) = delete;
    CacheEntryLock& operator=(const CacheEntryLock&) = delete;

    bool IsHeld() const { return m_LockFile.IsOpen(); }
    const std::string& GetFolder() const { return m_Folder; }
    const std::vector<std::string>& GetFileNames() const { return m_FileNames; }

private:
    std::string m_Folder;
    std::vector<std::string> m_FileNames;
    File m_LockFile;
};

// One indexed entry folder.
struct CacheEntry
{
    std::string folder;
    uint64_t size = 0;
    // The number after the last "@" of the folder's name; 0 without one.
    int32_t version = 0;
    uint64_t time = 0;
};

// One cache folder and its index. Owned by the manager; any thread may call it.
class DownloadCache
{
public:
    DownloadCache() = default;
    // Stops a running scan at its next entry and waits for the thread.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // The entry folder name of a download: the SHA-1 (hexadecimal) of the URL's last path
    // component without its query, followed by the version hash's digits when it is not all zero.
    static std::string GetFolderNameForURL(const std::string& url, const Hash128& versionHash);
    // The named entry's folder (the cache's own folder for an empty name), as GetCachePath makes it.
    std::string GetEntryPath(const std::string& name, bool create) const;

    // Starts the index of the cache folder path: on a thread that scans the entry folders with
    // startThread, else the index is taken as complete as it is. Always true.
    bool ReadIndex(const std::string& path, bool startThread);
    bool IsIndexComplete() const { return m_IndexComplete.load(); }
    // Indexes an entry folder of size bytes under the time of its "__info" (0 when that is missing
    // or invalid), or deletes it when that time is older than the lifetime.
    void AddEntryFolder(const std::string& folder, int32_t size);
    // Moves the oldest entry of the folder to the new time; nothing when the folder is not indexed.
    void TouchEntry(const std::string& folder, uint64_t time);
    // Whether the cache has room for bytes more, after deleting as many of the oldest entries as it
    // takes; locked entries, and entries with a locked file, are never deleted.
    bool RequestSpace(uint64_t bytes);

    // Folders in use by loaded bundles, kept from eviction.
    void LockEntry(const std::string& folder);
    // Nothing happens for a folder that is not locked.
    void UnlockEntry(const std::string& folder);
    bool IsEntryLocked(const std::string& folder) const;

    // Writes the cache folder's "__info" (expiry, oldest indexed time) when the folder exists;
    // moveExpiry first pushes the expiry to a lifetime from now. Failures are ignored.
    void WriteRootInfo(bool moveExpiry);

    // Callers may read the byte counts without a lock for a first check before RequestSpace.
    uint64_t GetMaximumBytes() const { return m_MaximumBytes.load(); }
    void SetMaximumBytes(uint64_t bytes) { m_MaximumBytes.store(bytes); }
    uint64_t GetUsedBytes() const { return m_UsedBytes.load(); }
    uint64_t GetExpiryTime() const;
    // The index, oldest first.
    std::vector<CacheEntry> GetEntries() const;

    static const int32_t kLifetimeSeconds = 12960000;

private:
    static void* IndexThreadMain(void* cache);
    void ScanEntryFolders();

    // Guards the entries, the locked folders, the used bytes' changes and the index-complete flag's.
    mutable Mutex m_Lock;
    std::string m_Path;
    uint64_t m_ExpiryTime = 2147483647;
    std::atomic<uint64_t> m_UsedBytes{0};
    std::atomic<uint64_t> m_MaximumBytes{0};
    // Setting it also stops a running scan.
    std::atomic<bool> m_IndexComplete{false};
    // Oldest first; equal times in indexing order.
    std::multimap<uint64_t, CacheEntry> m_Entries;
    std::set<std::string> m_LockedFolders;
    Thread m_IndexThread;
};

// Owns the current cache for the life of the process.
class DownloadCacheManager
{
public:
    DownloadCacheManager() = default;
    ~DownloadCacheManager();
    DownloadCacheManager(const DownloadCacheManager&) = delete;
    DownloadCacheManager& operator=(const DownloadCacheManager&) = delete;

    DownloadCache* GetCurrentCache() { return m_CurrentCache; }
    // Replaces the current cache by one over the named cache folder, and starts its index.
    void SetCurrentCache(const std::string& name, uint64_t maximumBytes);
    // Removes the folder from the current cache's locked folders.
    void UnlockEntry(const std::string& folder);

private:
    DownloadCache* m_CurrentCache = nullptr;
};

// Made on first use, once even when threads ask at the same time: the cache "Shared" without a
// size limit, after which the temporary folders of earlier runs are cleaned.
DownloadCacheManager* GetDownloadCacheManager();
