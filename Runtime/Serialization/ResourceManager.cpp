#include "Runtime/Serialization/ResourceManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

ResourceManager::~ResourceManager() = default;

ZOLVA_DEFINE_TRANSFER_SLOTS(ResourceManager)

void ResourceManager::SortDependencies()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) {
                  return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
              });
}

ResourceManager::Range ResourceManager::FindPath(const std::string& path) const
{
    return m_Container.equal_range(ToLowerASCII(path));
}

void ResourceManager::WalkDependencies(InstanceID instanceID, std::vector<InstanceID>& visited, bool scriptsOnly)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    std::vector<ResourceManagerDependency>::const_iterator record = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManagerDependency& entry, InstanceID id) { return entry.m_Object.GetInstanceID() < id; });
    if (record == m_DependentAssets.end() || record->m_Object.GetInstanceID() != instanceID)
        return;
    visited.push_back(instanceID);
    for (const PPtr<Object>& dependency : record->m_Dependencies)
    {
        const InstanceID id = dependency.GetInstanceID();
        if (!scriptsOnly || GetPersistentManager().GetSerializedClassID(id) == kMonoScriptClassID)
            dependency.Resolve();
        WalkDependencies(id, visited, scriptsOnly);
    }
}

void ResourceManager::PreloadDependencies(InstanceID instanceID)
{
    std::vector<InstanceID> visited;
    WalkDependencies(instanceID, visited, true);
    visited.clear();
    WalkDependencies(instanceID, visited, false);
}

void ResourceManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kGlobalGameManagerClassID, "ResourceManager", sizeof(ResourceManager),
                          &Object::ProduceHelper<ResourceManager>, false);
}

void RegisterResourceManagerClass()
{
    Object::RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotResourceManager);
    return manager != nullptr && manager->GetClassID() == ResourceManager::kClassID ? static_cast<ResourceManager*>(manager) : nullptr;
}
