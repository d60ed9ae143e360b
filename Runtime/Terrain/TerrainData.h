#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"

class GameObject;

enum
{
    kTerrainDataClassID = 156
};

// The change flags a TerrainData sends its users with "OnTerrainChanged".
enum TerrainChangedFlags
{
    kTerrainChangedHeightmap = 1,
    kTerrainChangedTreeInstances = 2,
    kTerrainChangedDelayedHeightmapUpdate = 4,
    kTerrainChangedFlushEverything = 8,
    kTerrainChangedRemoveDirtyDetailsImmediately = 16,
    kTerrainChangedWillBeDestroyed = 256
};

// The asset a terrain is made of: the height map, the texture layers, the detail layers and the
// trees, each owned and embedded here. It keeps the game objects of the terrains that use it
// (sorted instance IDs) and tells them of changes. Main thread, except AwakeOnLoadingThread.
class TerrainData : public NamedObject
{
public:
    explicit TerrainData(MemLabelId label);
    ~TerrainData() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kTerrainDataClassID; }
    ZOLVA_TRANSFER_SLOTS

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }

    // The users are game objects by instance ID; null counts as ID 0.
    void AddUser(GameObject* user);
    bool RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    const dynamic_array<int32_t>& GetUsers() const { return m_Users; }
    // Sends "OnTerrainChanged" with flags to every user that still resolves, in ID order.
    void NotifyUsers(int flags);

    static const char* GetTypeString() { return "TerrainData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
        transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int32_t> m_Users;
};
