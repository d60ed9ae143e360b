#include "Runtime/Serialization/DownloadCache.h"

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"

CacheEntryLock::CacheEntryLock(const std::string& folder, const std::vector<std::string>& fileNames)
    : m_Folder(folder), m_FileNames(fileNames)
{
    m_LockFile.Open(AppendPathName(m_Folder, "__lock").c_str(), kFilePermissionWrite);
}

CacheEntryLock::~CacheEntryLock()
{
    if (!m_LockFile.IsOpen())
        return;
    const std::string path = m_LockFile.GetPath();
    m_LockFile.Close();
    DeleteFileOrDirectory(path.c_str());
}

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

DownloadCacheManager* GetDownloadCacheManager()
{
    static DownloadCacheManager s_Manager;
    return &s_Manager;
}
