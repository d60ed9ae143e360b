/*
 * Looks up assets by path in a bundle's container and loads them together with the objects they
 * need. A request passes through GetPathRange to a range of entries, and LoadAssetsInRange loads
 * each entry's scripts, tests the asset's type and then loads the rest of its preload run. The
 * transfer methods fill or write the same fields, with TransferChecked adapting older stored
 * versions. The networking and scripting layers are reached through function pointers that stay
 * null until installed, and each use tests for that.
 */
#include "Runtime/Serialization/AssetBundle.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
AssetTypeTestFunction s_AssetTypeTest = nullptr;
WebStreamReleaseFunction s_WebStreamRelease = nullptr;
WebStreamFirstFileFunction s_WebStreamFirstFile = nullptr;
} // namespace

void SetAssetTypeTestFunction(AssetTypeTestFunction function)
{
    s_AssetTypeTest = function;
}

void SetWebStreamReleaseFunction(WebStreamReleaseFunction function)
{
    s_WebStreamRelease = function;
}

void SetWebStreamFirstFileFunction(WebStreamFirstFileFunction function)
{
    s_WebStreamFirstFile = function;
}

AssetBundle::AssetBundle(MemLabelId label) : NamedObject(label),
                                             m_PreloadTable(label)
{
    SetHideFlags(kHideAndDontSave);
}

AssetBundle::~AssetBundle()
{
    // Runs on whichever thread destroys the object, so the stream release function and the cache's
    // UnlockEntry can be called off the main thread.
    ReleaseSources();
}

// The registry is read on the main and preload threads; the destructor may run on the deletion
// thread, so the bundle leaves it here, during the main thread's half of the destruction.
void AssetBundle::CleanupBeforeDestroy()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RemoveBundle(this);
    NamedObject::CleanupBeforeDestroy();
}

void AssetBundle::SetAssetBundleName(const char* name)
{
    m_AssetBundleName.Assign(name, GetMemoryLabel());
}

std::vector<std::string> AssetBundle::GetDependencyNames() const
{
    // Builds fresh copies, which TransferNames also uses as the serialized form of the shared
    // texts.
    std::vector<std::string> names;
    names.reserve(m_Dependencies.size());
    for (const ConstantString& dependency : m_Dependencies)
        names.emplace_back(dependency.c_str());
    return names;
}

void AssetBundle::SetDependencies(const std::vector<std::string>& names)
{
    m_Dependencies.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        m_Dependencies[i].Assign(names[i].c_str(), GetMemoryLabel());
}

void AssetBundle::TransferWrite(NativeStreamWriter& transfer)
{
    // This and the three overrides after it instantiate the one Transfer template, so the writer,
    // both readers and the type tree agree on fields and their order.
    Transfer(transfer);
}

void AssetBundle::TransferRead(NativeStreamReader& transfer)
{
    Transfer(transfer);
}

void AssetBundle::TransferTypeTree(TypeTreeBuilder& transfer)
{
    Transfer(transfer);
}

void AssetBundle::TransferReadSwapped(SwappedStreamReader& transfer)
{
    Transfer(transfer);
}

void AssetBundle::TransferRemap(PPtrRemapper& transfer)
{
    // Only object references are visited. Container values are changed in place, which leaves the
    // keys and their order alone.
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    for (Container::iterator entry = m_Container.begin(); entry != m_Container.end(); ++entry)
        transfer.Transfer(entry->second.asset, "asset");
    transfer.Transfer(m_MainAsset.asset, "asset");
}

void AssetBundle::TransferChecked(CheckedReader& transfer)
{
    // Version 1 returns early below, so the stamp must already be 0 by then; otherwise it would
    // keep the 1 a new bundle starts with.
    m_RuntimeCompatibility = 0;
    transfer.SetVersion(kVersion);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        NamedObject::Transfer(transfer);
        // Version 1 maps names straight to references, so it is read into a temporary, and the
        // real container is replaced only if the property was present.
        std::multimap<std::string, PPtr<Object>> container;
        transfer.Transfer(container, "m_Container");
        if (transfer.DidReadLastProperty())
        {
            m_Container.clear();
            // The source is already sorted, so inserting at the end is cheap and keeps entries
            // with equal keys in order. A preload size of 0 means these assets bring no other
            // objects with them.
            for (const std::pair<const std::string, PPtr<Object>>& entry : container)
                m_Container.insert(m_Container.end(), Container::value_type(entry.first, AssetInfo{0, 0, entry.second}));
        }
        PPtr<Object> mainAsset = m_MainAsset.asset;
        transfer.Transfer(mainAsset, "m_MainAsset");
        if (transfer.DidReadLastProperty())
            m_MainAsset = AssetInfo{0, 0, mainAsset};
        return;
    }
    Transfer(transfer);
    if (transfer.IsVersionSmallerOrEqual(2))
        m_RuntimeCompatibility = 0;
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& name) const
{
    std::string request = ToLowerASCII(name);
    std::replace(request.begin(), request.end(), '\\', '/');
    // A bare name costs a scan over the container. "Hero" matches "assets/a/hero.png" before
    // "assets/b/hero.png", and only entries under that first key are returned. Keys are compared
    // as stored, so a key with capitals is not found.
    if (request.find('/') == std::string::npos)
    {
        const bool hasExtension = !GetPathNameExtension(request).empty();
        for (const Container::value_type& entry : m_Container)
        {
            std::string component = GetLastPathNameComponent(entry.first);
            if (!hasExtension)
                component = DeletePathNameExtension(component);
            if (component == request)
            {
                request = entry.first;
                break;
            }
        }
    }
    // If the scan found nothing, the bare request itself is looked up; an unknown name gives an
    // empty range.
    return m_Container.equal_range(request);
}

void AssetBundle::LoadAssetsInRange(Container::const_iterator begin, Container::const_iterator end, ScriptingClass* type,
                                    std::vector<Object*>& results, bool firstOnly)
{
    for (Container::const_iterator entry = begin; entry != end; ++entry)
    {
        // Scripts load before the asset because the type test works on its managed wrapper. The
        // remaining objects load only once the asset fits, which spares that cost for rejected
        // candidates.
        LoadPreloadRange(entry->second, true);
        Object* asset = entry->second.asset.Resolve();
        if (asset == nullptr || s_AssetTypeTest == nullptr || !s_AssetTypeTest(*asset, type))
            continue;
        LoadPreloadRange(entry->second, false);
        results.push_back(asset);
        if (firstOnly)
            return;
    }
}

Object* AssetBundle::LoadAsset(const std::string& name, ScriptingClass* type)
{
    std::vector<Object*> results;
    const Range range = GetPathRange(name);
    LoadAssetsInRange(range.first, range.second, type, results, true);
    return results.empty() ? nullptr : results.front();
}

void AssetBundle::LoadAssetWithSubAssets(const std::string& name, ScriptingClass* type, std::vector<Object*>& results)
{
    // Results are appended, so whatever the caller already has in the vector stays.
    if (name.empty())
    {
        LoadAssetsInRange(m_Container.begin(), m_Container.end(), type, results, false);
        return;
    }
    const Range range = GetPathRange(name);
    LoadAssetsInRange(range.first, range.second, type, results, false);
}

namespace
{
// The preload-table run of info, cut to the table: a stored range that leaves it names no objects.
std::pair<size_t, size_t> PreloadSpan(const AssetInfo& info, size_t tableSize)
{
    // The sum is taken in 64 bits so that large stored values cannot overflow. With a table of 10,
    // index 8 and size 5 give 8 to 10; index -2 and size 5 give 0 to 3; a negative size gives an
    // empty run.
    const int64_t first = std::clamp<int64_t>(info.preloadIndex, 0, int64_t(tableSize));
    const int64_t last = std::clamp<int64_t>(int64_t(info.preloadIndex) + info.preloadSize, first, int64_t(tableSize));
    return {size_t(first), size_t(last)};
}
} // namespace

void AssetBundle::LoadPreloadRange(const AssetInfo& info, bool scriptsOnly)
{
    const std::pair<size_t, size_t> span = PreloadSpan(info, m_PreloadTable.size());
    std::vector<InstanceID> list;
    list.reserve(span.second - span.first);
    for (size_t i = span.first; i < span.second; ++i)
        list.push_back(m_PreloadTable[i].GetInstanceID());
    // scriptsOnly acts only through the manager; without one, the whole run is resolved.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->CollectPreloadObjects(m_Dependencies, list, scriptsOnly);
    // Resolve is called for its loading effect, and the result is dropped.
    for (InstanceID instanceID : list)
        PPtr<Object>(instanceID).Resolve();
}

bool AssetBundle::AppendPreloadObjectsOfAsset(InstanceID instanceID, std::vector<InstanceID>& list) const
{
    bool found = false;
    for (const Container::value_type& entry : m_Container)
    {
        if (entry.second.asset.GetInstanceID() != instanceID)
            continue;
        // An entry with an empty preload run still counts as found. Objects shared by several
        // matching entries are appended once for each.
        found = true;
        const std::pair<size_t, size_t> span = PreloadSpan(entry.second, m_PreloadTable.size());
        for (size_t i = span.first; i < span.second; ++i)
            list.push_back(m_PreloadTable[i].GetInstanceID());
    }
    return found;
}

std::string AssetBundle::GetSourceFileName() const
{
    std::string name;
    if (m_WebStream != nullptr && s_WebStreamFirstFile != nullptr && s_WebStreamFirstFile(m_WebStream, name))
        return name;
    // A bundle holding a cache entry is answered here: if the entry lists no files the result is
    // "", and the file link is not consulted.
    if (m_CacheEntryLock != nullptr)
        return m_CacheEntryLock->GetFileNames().empty() ? std::string() : m_CacheEntryLock->GetFileNames().front();
    if (m_FileLink != nullptr && !m_FileLink->fileLocations.empty())
        return m_FileLink->fileLocations.front();
    return std::string();
}

void AssetBundle::ReleaseSources()
{
    // Both pointers are cleared after release, so a second call does nothing. The file link is
    // borrowed and stays untouched.
    if (m_WebStream != nullptr)
    {
        if (s_WebStreamRelease != nullptr)
            s_WebStreamRelease(m_WebStream);
        m_WebStream = nullptr;
    }
    if (m_CacheEntryLock != nullptr)
    {
        // Unlocking needs the folder held by the lock object, so it comes before the delete. The
        // lock is freed even when the manager no longer exists.
        if (DownloadCacheManager* manager = GetDownloadCacheManager())
            manager->UnlockEntry(m_CacheEntryLock->GetFolder());
        ZOLVA_DELETE(m_CacheEntryLock, kMemFile);
        m_CacheEntryLock = nullptr;
    }
}

void AssetBundle::RegisterClass()
{
    // The base class record must exist before a class naming it as parent is registered; the check
    // avoids registering it twice.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "AssetBundle", sizeof(AssetBundle), &Object::ProduceHelper<AssetBundle>,
                          false);
}

void AssetBundle::InstallClassCallbacks()
{
    // Hands RegisterClass over as a callback without calling it here; the other callbacks are not
    // used.
    Object::RegisterClassCallbacks(kClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
}
