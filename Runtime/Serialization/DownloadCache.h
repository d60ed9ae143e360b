#pragma once

#include <set>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// The part of the download cache that asset bundles loaded from a cache entry rely on: the set of
// entry folders in use, which eviction must leave alone, and the lock file an entry holds while a
// bundle reads from it. Folder paths are compared byte for byte.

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

// One cache folder's in-use entries. Any thread.
class DownloadCache
{
public:
    void LockEntry(const std::string& folder);
    // Nothing happens for a folder that is not locked.
    void UnlockEntry(const std::string& folder);
    bool IsEntryLocked(const std::string& folder) const;

private:
    mutable Mutex m_Lock;
    std::set<std::string> m_LockedFolders;
};

// Owns the current cache for the life of the process.
class DownloadCacheManager
{
public:
    DownloadCache* GetCurrentCache() { return &m_CurrentCache; }
    // Removes the folder from the current cache's locked folders.
    void UnlockEntry(const std::string& folder) { m_CurrentCache.UnlockEntry(folder); }

private:
    DownloadCache m_CurrentCache;
};

// Created on first use.
DownloadCacheManager* GetDownloadCacheManager();
