#pragma once

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectTransferHooks.h"

// Base of the manager singletons held in the game-manager table.
class GameManager : public Object
{
public:
    explicit GameManager(MemLabelId label) : Object(label) {}
    ~GameManager() override;
    // Leaves every table slot that holds this manager.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kGameManagerClassID; }

    // Only the legacy networking managers override these.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}

    static void RegisterClass();
    static void InstallClassCallbacks();
};

// Base of the project-wide managers; named after their class.
class GlobalGameManager : public GameManager
{
public:
    explicit GlobalGameManager(MemLabelId label) : GameManager(label) {}
    ~GlobalGameManager() override;
    const char* GetName() const override { return GetClassName(); }
    int GetClassIDVirtual() const override { return kGlobalGameManagerClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(GlobalGameManager)

    // Field list of the serialization passes; the base has no field.
    static const char* GetTypeString() { return "GlobalGameManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {}

    static void RegisterClass();
    static void InstallClassCallbacks();
};

// Base of the per-scene managers; named after their class.
class LevelGameManager : public GameManager
{
public:
    explicit LevelGameManager(MemLabelId label) : GameManager(label) {}
    ~LevelGameManager() override;
    const char* GetName() const override { return GetClassName(); }
    int GetClassIDVirtual() const override { return kLevelGameManagerClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(LevelGameManager)

    static const char* GetTypeString() { return "LevelGameManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {}

    static void RegisterClass();
    static void InstallClassCallbacks();
};

// The game-manager table: 24 fixed slots, 0-18 project-wide, 19-23 per scene.
enum ManagerContextSlot
{
    kGameManagerSlotPlayerSettings = 0,
    kGameManagerSlotInputManager = 1,
    kGameManagerSlotTagManager = 2,
    kGameManagerSlotAudioManager = 3,
    kGameManagerSlotScriptMapper = 4,
    kGameManagerSlotMonoManager = 5,
    kGameManagerSlotGraphicsSettings = 6,
    kGameManagerSlotTimeManager = 7,
    kGameManagerSlotDelayedCallManager = 8,
    kGameManagerSlotPhysicsManager = 9,
    kGameManagerSlotBuildSettings = 10,
    kGameManagerSlotQualitySettings = 11,
    kGameManagerSlotResourceManager = 12,
    kGameManagerSlotNetworkManager = 13,
    kGameManagerSlotMasterServerInterface = 14,
    kGameManagerSlotNavMeshAreas = 15,
    kGameManagerSlotPhysics2DSettings = 16,
    kGameManagerSlotRuntimeInitializeOnLoadManager = 17,
    kGameManagerSlotCloudWebServicesManager = 18,
    // Slots from here on hold per-scene managers.
    kGameManagerSlotFirstLevelManager = 19,
    kGameManagerSlotSceneSettings = 19,
    kGameManagerSlotRenderSettings = 20,
    kGameManagerSlotHaloManager = 21,
    kGameManagerSlotLightmapSettings = 22,
    kGameManagerSlotNavMeshSettings = 23,
    kGameManagerSlotCount = 24
};

struct GameManagerTable
{
    Object* managers[kGameManagerSlotCount];
    int classIDs[kGameManagerSlotCount];
};

GameManagerTable& GetGameManagerTable();
Object* GetGameManagerAt(int slot);
void SetGameManagerAt(int slot, Object* manager);
bool HasGameManagerAt(int slot);
// Looks up each slot's class by name; a slot whose class is not registered gets -1.
void ResolveGameManagerTableClassIDs();

// Process-wide play-mode flag; starts set and nothing in the player clears it (tools and tests
// may).
bool IsPlayMode();
void SetIsPlayMode(bool playMode);
