/*
 * Ties the navigation data of loaded scenes to the navigation mesh manager. When a scene's
 * settings awake, their data is loaded as a surface, and its id is kept in m_LoadedData under the
 * level name. Settings of an additively loaded scene hand their data to the surviving object under
 * a key of their own. UnloadAll removes those surfaces again, before the object is destroyed.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshObsolete)
ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshSettings)

NavMeshObsolete::~NavMeshObsolete() = default;

void NavMeshObsolete::RegisterClass()
{
    // The base class must be registered first, whichever class the start-up reaches earlier.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kNavMeshObsoleteClassID, kNamedObjectClassID, "NavMeshObsolete", sizeof(NavMeshObsolete),
                          &Object::ProduceHelper<NavMeshObsolete>, false);
}

void NavMeshObsolete::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNavMeshObsoleteClassID, &NavMeshObsolete::RegisterClass, nullptr, nullptr, nullptr);
}

// The count follows construction and destruction: an object destroyed without its clean-up step
// must not keep every later scene from loading its data.
NavMeshSettings::NavMeshSettings(MemLabelId label) : LevelGameManager(label)
{
    ++s_LiveCount;
}

NavMeshSettings::~NavMeshSettings()
{
    --s_LiveCount;
}

void NavMeshSettings::CleanupBeforeDestroy()
{
    // Runs before the base clean-up, while this object's own records are still intact.
    UnloadAll();
    LevelGameManager::CleanupBeforeDestroy();
}

void NavMeshSettings::AwakeAfterLoad(AwakeFromLoadMode)
{
    // During an additive load the loaded scene's settings live beside these until they are merged.
    if (s_LiveCount != 1)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (!HasNavMeshData())
    {
        // A scene without data must not keep the mesh of the one before it.
        if (manager != nullptr)
            manager->CleanupMesh();
        return;
    }
    AddNavMeshData(GetLoadedLevelName(), m_NavMeshData);
}

void NavMeshSettings::AddNavMeshData(const std::string& key, PPtr<NavMeshData> data)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshData* resolved = data.Resolve();
    // A key that is already loaded is left alone, so a repeated awake does not add a second
    // surface.
    if (manager == nullptr || resolved == nullptr || m_LoadedData.count(key) != 0)
        return;
    // Id 0 means that nothing was loaded; it is not recorded, so the same key can be tried again.
    if (const int surfaceId = manager->LoadData(*resolved); surfaceId != 0)
        m_LoadedData.emplace(key, surfaceId);
}

void NavMeshSettings::MergeAdditiveSettings(const std::string& key, NavMeshSettings& other)
{
    if (!other.HasNavMeshData())
        return;
    AddNavMeshData(key, other.m_NavMeshData);
    // The other object gives up its reference even when the load did not succeed.
    other.m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::UnloadAll()
{
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr)
    {
        for (const auto& entry : m_LoadedData)
            manager->RemoveSurface(entry.second);
    }
    // Cleared even without a manager, since the ids mean nothing once it is gone.
    m_LoadedData.clear();
    m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::RegisterClass()
{
    if (Object::GetClassRecord(kLevelGameManagerClassID) == nullptr)
        LevelGameManager::RegisterClass();
    Object::RegisterClass(kNavMeshSettingsClassID, kLevelGameManagerClassID, "NavMeshSettings", sizeof(NavMeshSettings),
                          &Object::ProduceHelper<NavMeshSettings>, false);
}

void NavMeshSettings::InstallClassCallbacks()
{
    // The manager's creation and destruction are hooked to this class's callbacks.
    Object::RegisterClassCallbacks(kNavMeshSettingsClassID, &NavMeshSettings::RegisterClass, &CreateNavMeshManager, nullptr,
                                   &DestroyNavMeshManager);
}

NavMeshSettings* GetNavMeshSettings()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotNavMeshSettings);
    // The type is checked before the cast; an empty slot or another class gives null.
    return manager != nullptr && manager->IsDerivedFrom(kNavMeshSettingsClassID) ? static_cast<NavMeshSettings*>(manager) : nullptr;
}
