/*
 * Tracks loaded bundles by name and by scene, and works out which objects a load needs and in what
 * order. CollectPreloadObjects widens the wanted list through CollectDependencyObjects, which
 * finds each dependency with FindBundleByName, then OrderForLoading sorts the result by file
 * location. The name vector must stay in strcmp order, since insertion and lookup both
 * binary-search it. Bundle pointers are stored bare, so a bundle has to pass through RemoveBundle
 * before it is freed.
 */
#include "Runtime/Serialization/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Serialization/ArchivePaths.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/InstanceIDRemapper.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
AssetBundleManager* s_Manager = nullptr;

void CreateAssetBundleManager(void*)
{
    s_Manager = ZOLVA_NEW(AssetBundleManager, kMemSerialization)();
}

void DestroyAssetBundleManager(void*)
{
    ZOLVA_DELETE(s_Manager, kMemSerialization);
    s_Manager = nullptr;
}

RuntimeInitCallbacks::Registration g_AssetBundleManagerRegistration(&CreateAssetBundleManager, &DestroyAssetBundleManager, 1);

// One object to load and where it lies.
struct LoadOrderRecord
{
    InstanceID instanceID;
    int32_t fileIndex;
    int64_t localIdentifier;
    int32_t scriptFlag;
};

// Scripts first, then by file and by local identifier within a file; leaves out non-scripts when
// asked. Without a persistent manager no object has a location; they keep their relative order.
void OrderForLoading(std::vector<InstanceID>& list, bool scriptsOnly)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    std::vector<LoadOrderRecord> records;
    for (InstanceID instanceID : list)
    {
        // Without a persistent manager nothing counts as a script, so scriptsOnly then empties the
        // list.
        const bool isScript = persistent != nullptr && persistent->GetSerializedClassID(instanceID) == kMonoScriptClassID;
        if (scriptsOnly && !isScript)
            continue;
        FileIdentifier location;
        if (persistent != nullptr)
            persistent->GetFileIdentifier(instanceID, location);
        // The flag is the first sort key and -1 precedes 0: a script in file 5 comes before
        // identifiers 3 and 10 of file 2. Equal keys, such as duplicates, keep their order through
        // the stable sort.
        records.push_back(LoadOrderRecord{instanceID, location.fileIndex, location.pathID, isScript ? -1 : 0});
    }
    std::stable_sort(records.begin(), records.end(), [](const LoadOrderRecord& a, const LoadOrderRecord& b) {
        return std::tie(a.scriptFlag, a.fileIndex, a.localIdentifier) < std::tie(b.scriptFlag, b.fileIndex, b.localIdentifier);
    });
    list.clear();
    for (const LoadOrderRecord& record : records)
        list.push_back(record.instanceID);
}

bool NameLess(const std::pair<std::string, AssetBundle*>& entry, const char* name)
{
    return strcmp(entry.first.c_str(), name) < 0;
}
} // namespace

AssetBundleManager* GetAssetBundleManager()
{
    return s_Manager;
}

// One search serves both the duplicate test and the insertion: adding "b" to "a" and "c" stops at
// "c" and inserts before it. The name must not be null.
bool AssetBundleManager::AddBundle(const char* name, AssetBundle* bundle)
{
    std::vector<std::pair<std::string, AssetBundle*>>::iterator position =
        std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &NameLess);
    if (position != m_BundlesByName.end() && position->first == name)
        return false;
    m_BundlesByName.insert(position, std::make_pair(std::string(name), bundle));
    return true;
}

void AssetBundleManager::RemoveBundle(const AssetBundle* bundle)
{
    // Matches by pointer, so the whole vector is scanned; remove_if keeps the survivors in order,
    // which leaves the vector sorted. An unregistered bundle changes nothing.
    m_BundlesByName.erase(std::remove_if(m_BundlesByName.begin(), m_BundlesByName.end(),
                                         [bundle](const std::pair<std::string, AssetBundle*>& entry) { return entry.second == bundle; }),
                          m_BundlesByName.end());
    for (std::map<std::string, AssetBundle*>::iterator it = m_BundlesByScene.begin(); it != m_BundlesByScene.end();)
        it = it->second == bundle ? m_BundlesByScene.erase(it) : std::next(it);
}

bool AssetBundleManager::AddBundleScene(const std::string& sceneName, AssetBundle* bundle)
{
    // An existing entry is left as it is, so false also comes back when the same bundle registers
    // its scene twice.
    return m_BundlesByScene.emplace(sceneName, bundle).second;
}

std::string AssetBundleManager::FindArchivePathForFile(const std::string& sceneName) const
{
    std::map<std::string, AssetBundle*>::const_iterator found = m_BundlesByScene.find(sceneName);
    if (found == m_BundlesByScene.end())
        return std::string();
    return AppendPathName(GetArchivePathForFile(found->second->GetSourceFileName()), "BuildPlayer-" + sceneName);
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name) const
{
    // The search yields the first name not less than the wanted one, hence the equality test: "b"
    // among "a" and "c" lands on "c" and gives null.
    std::vector<std::pair<std::string, AssetBundle*>>::const_iterator position =
        std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &NameLess);
    return position != m_BundlesByName.end() && position->first == name ? position->second : nullptr;
}

// Depth-first walk that adds the listed objects and all they pull in to visited. The first
// dependency that knows an object supplies its preload objects, which are then resolved against
// that bundle's own dependencies, not the caller's. An object already visited is not expanded
// again, which ends the recursion when bundles depend on each other.
template<class Names>
void AssetBundleManager::CollectDependencyObjects(const Names& dependencies, const std::vector<InstanceID>& list,
                                                  std::set<InstanceID>& visited) const
{
    std::vector<InstanceID> scratch;
    for (InstanceID instanceID : list)
    {
        if (!visited.insert(instanceID).second)
            continue;
        for (const auto& name : dependencies)
        {
            AssetBundle* bundle = FindBundleByName(name.c_str());
            if (bundle == nullptr || !bundle->AppendPreloadObjectsOfAsset(instanceID, scratch))
                continue;
            CollectDependencyObjects(bundle->GetDependencies(), scratch, visited);
            scratch.clear();
            break;
        }
    }
}

template<class Names>
void AssetBundleManager::CollectPreloadObjects(const Names& dependencies, std::vector<InstanceID>& list, bool scriptsOnly) const
{
    if (list.empty())
        return;
    if (!dependencies.empty())
    {
        std::set<InstanceID> visited;
        CollectDependencyObjects(dependencies, list, visited);
        // The set has dropped duplicates but orders by instance ID, so the load order has to be
        // established afterwards.
        list.assign(visited.begin(), visited.end());
    }
    OrderForLoading(list, scriptsOnly);
}

// The template bodies live in this source file, so callers elsewhere can link only against the
// instantiations listed here; another container of names needs its own.
template void AssetBundleManager::CollectPreloadObjects<std::vector<std::string>>(const std::vector<std::string>&,
                                                                                  std::vector<InstanceID>&, bool) const;
template void AssetBundleManager::CollectPreloadObjects<std::vector<ConstantString>>(const std::vector<ConstantString>&,
                                                                                     std::vector<InstanceID>&, bool) const;
