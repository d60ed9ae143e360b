#pragma once

#include <map>
#include <set>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/TransferFlags.h"

enum
{
    kNavMeshSettingsClassID = 196,
    kNavMeshObsoleteClassID = 194
};

// The asset of an older navigation format: only its name loads; scenes that still name one are
// told to rebake.
class NavMeshObsolete : public NamedObject
{
public:
    explicit NavMeshObsolete(MemLabelId label) : NamedObject(label) {}
    ~NavMeshObsolete() override;

    int GetClassIDVirtual() const override { return kNavMeshObsoleteClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "NavMeshObsolete"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();
};

// The scene's navigation (game-manager slot 23): the NavMeshData it brings, put into the
// navigation manager when the scene has loaded, and the data of scenes loaded additively beside
// it, keyed by scene name. All of it leaves the mesh when the object goes. The class's callbacks
// create and destroy the navigation manager.
class NavMeshSettings : public LevelGameManager
{
public:
    explicit NavMeshSettings(MemLabelId label);
    ~NavMeshSettings() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kNavMeshSettingsClassID; }
    ZOLVA_TRANSFER_SLOTS

    bool HasNavMeshData() const { return m_NavMeshData.Resolve() != nullptr; }
    PPtr<NavMeshData> GetNavMeshData() const { return m_NavMeshData; }
    void SetNavMeshData(PPtr<NavMeshData> data) { m_NavMeshData = data; }
    const std::map<std::string, int>& GetLoadedData() const { return m_LoadedData; }

    // Loads the data under key unless the key is already loaded.
    void AddNavMeshData(const std::string& key, PPtr<NavMeshData> data);
    // Takes over other's data under key and clears other's reference.
    void MergeAdditiveSettings(const std::string& key, NavMeshSettings& other);
    void UnloadAll();

    // NavMeshSettings objects alive in the process; only a lone one loads its data.
    static int GetLiveCount() { return s_LiveCount; }

    static const char* GetTypeString() { return "NavMeshSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    PPtr<NavMeshData> m_NavMeshData;
    std::map<std::string, int> m_LoadedData;

    static inline int s_LiveCount = 0;
};

// The scene's manager of slot 23, or null.
NavMeshSettings* GetNavMeshSettings();

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            PPtr<NavMeshObsolete> obsolete;
            transfer.Transfer(obsolete, "m_NavMesh");
            if (obsolete.Resolve() != nullptr)
                ErrorString("NavMesh asset format has changed. Please rebake the NavMesh data.");
        }
    }
    // The unused-asset walk must see the data of additive scenes, which no field names.
    if ((transfer.GetFlags() & TransferFlags::CollectGarbage) != 0 && GetNavMeshManager() != nullptr)
    {
        std::set<int> loaded;
        GetNavMeshManager()->CollectLoadedData(loaded);
        for (int instanceID : loaded)
        {
            PPtr<Object> reference(instanceID);
            transfer.Transfer(reference, "");
        }
    }
}
