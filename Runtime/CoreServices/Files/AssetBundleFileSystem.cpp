/*
 * Turns entries with archive names into entries for the extracted files. MapPath stores a redirect
 * and mounts the handler when it can; BindEntry later looks the name up, rewrites the entry's path
 * and hands the entry to the target's own handler. Both reduce names through KeyOf, so they agree
 * on the key. One lock guards the redirect table, another the creation and destruction of the
 * single instance.
 */
#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"

#include <cstring>
#include <google/dense_hash_map>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
// The table reserves these two keys to mark unused and erased buckets, so MapPath and
// LookupRedirect turn them away before touching the map.
const char* kEmptyKey = "";
const char* kDeletedKey = "<>";

struct EngineStringHash
{
    size_t operator()(const std::string& text) const
    {
        // Each step multiplies by 33 and mixes in one sign-extended byte: "a" (97) gives 5381 * 33
        // = 177573, then 177573 ^ 97 = 177604.
        uint64_t h = 5381;
        for (const char* c = text.c_str(); *c != 0; ++c)
            h = (h * 33) ^ (uint64_t)(int64_t)(signed char)*c;
        return (size_t)h;
    }
};

AssetBundleFileSystem* g_AssetBundleFileSystem = nullptr;
Mutex g_InstanceLock;

void CleanupAssetBundleFileSystem(void*)
{
    DestroyAssetBundleFileSystem();
}

RuntimeInitCallbacks::Registration g_CleanupRegistration(nullptr, CleanupAssetBundleFileSystem, 0);
}

struct AssetBundleFileSystem::RedirectTable
{
    google::dense_hash_map<std::string, std::string, EngineStringHash> map{32};
};

AssetBundleFileSystem::AssetBundleFileSystem()
    : m_Prefix("archive:/")
{
    m_Redirects = ZOLVA_NEW(RedirectTable, kMemFile)();
    // dense_hash_map needs its empty key before the first insert or lookup.
    m_Redirects->map.set_empty_key(kEmptyKey);
    m_Redirects->map.set_deleted_key(kDeletedKey);
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    ZOLVA_DELETE(m_Redirects, kMemFile);
}

std::string AssetBundleFileSystem::KeyOf(const char* path) const
{
    const char* key = path;
    if (strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0)
        key += m_Prefix.size();
    while (*key == '/')
        ++key;
    return key;
}

bool AssetBundleFileSystem::MapPath(const char* path, const char* target)
{
    std::string key = KeyOf(path);
    if (key == kEmptyKey || key == kDeletedKey)
    {
        ErrorStringMsg("Cannot redirect the archive name '%s'", path);
        return false;
    }
    // Mounted before the lock is released, so no thread sees the redirect while entries are still
    // resolved without this handler. Until a file system exists there is nothing to mount in: a
    // later redirect mounts then.
    MutexLock lock(m_Lock);
    m_Redirects->map[key] = target;
    if (!m_MountedYet && IsFileSystemCreated())
    {
        GetFileSystem().Mount(this);
        m_MountedYet = true;
    }
    return true;
}

bool AssetBundleFileSystem::LookupRedirect(const char* path, std::string& target)
{
    std::string key = KeyOf(path);
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    MutexLock lock(m_Lock);
    auto it = m_Redirects->map.find(key);
    if (it == m_Redirects->map.end())
        return false;
    // Copied while the lock is held, since another thread may replace the stored string as soon as
    // it is released. On a miss the caller's target stays unchanged.
    target = it->second;
    return true;
}

bool AssetBundleFileSystem::Handles(const char* path)
{
    return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

std::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(m_Prefix, path);
}

void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    std::string target;
    // Without a redirect the entry stays unbound: handing "archive:/..." to the local handler
    // would treat it as a relative path on disk and could open or delete an unrelated file.
    if (!LookupRedirect(entry.GetPath(), target))
    {
        entry.m_Handler = nullptr;
        entry.m_AccessorHandler = nullptr;
        return;
    }
    // The entry's text becomes the target here. A target that is too long is refused, which leaves
    // the archive name in an unbound entry.
    if (!entry.SetPathText(target.c_str()) || !IsFileSystemCreated())
    {
        entry.m_Handler = nullptr;
        entry.m_AccessorHandler = nullptr;
        return;
    }
    FileSystemHandler* handler = GetFileSystem().FindHandler(target.c_str());
    if (handler == this)
    {
        // A redirect onto another archive name would recurse forever.
        entry.m_Handler = nullptr;
        entry.m_AccessorHandler = nullptr;
        return;
    }
    handler->BindEntry(entry);
}

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    MutexLock lock(g_InstanceLock);
    if (g_AssetBundleFileSystem == nullptr)
        g_AssetBundleFileSystem = ZOLVA_NEW(AssetBundleFileSystem, kMemFile)();
    return g_AssetBundleFileSystem;
}

void DestroyAssetBundleFileSystem()
{
    MutexLock lock(g_InstanceLock);
    if (g_AssetBundleFileSystem == nullptr)
        return;
    // Unmounting comes before the delete, so that the file system does not keep a pointer to a
    // destroyed handler. With the global cleared, a later GetAssetBundleFileSystem builds a new
    // instance with an empty table.
    if (IsFileSystemCreated())
        GetFileSystem().Unmount(g_AssetBundleFileSystem);
    ZOLVA_DELETE(g_AssetBundleFileSystem, kMemFile);
    g_AssetBundleFileSystem = nullptr;
}
