/*
 * Holds the process-wide table that maps a fixed slot number to a live manager and to the class
 * that belongs there, plus the play-mode flag. ResolveGameManagerTableClassIDs fills the class
 * half from the name list and has to run after the classes are registered, since it looks them up
 * by name. The loaders then seat managers through SetGameManagerAt, and a manager clears its own
 * slots on destruction. The table holds plain pointers and owns none of the managers.
 */
#include "Runtime/ObjectModel/GameManager.h"

namespace
{
// Static storage starts zeroed: until ResolveGameManagerTableClassIDs runs, the slots are null and
// the class IDs are 0, not the -1 that the loaders test for.
GameManagerTable s_GameManagerTable;
bool s_IsPlayMode = true;

// The position is the slot number, so the order has to follow ManagerContextSlot: entry 7,
// TimeManager, belongs to kGameManagerSlotTimeManager = 7.
const char* const kGameManagerSlotClassNames[kGameManagerSlotCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshAreas",
    "Physics2DSettings", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager", "SceneSettings",
    "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings"};
} // namespace

GameManager::~GameManager() = default;
GlobalGameManager::~GlobalGameManager() = default;
LevelGameManager::~LevelGameManager() = default;

void GameManager::CleanupBeforeDestroy()
{
    // The loop has no early exit, because SetGameManagerAt does not stop one manager from standing
    // in two slots.
    for (Object*& slot : s_GameManagerTable.managers)
    {
        if (slot == this)
            slot = nullptr;
    }
}

void GameManager::RegisterClass()
{
    // The parent's record comes first because the new record refers to it; the test keeps the
    // parent from being registered again.
    if (Object::GetClassRecord(kObjectClassID) == nullptr)
        Object::RegisterClassObject();
    Object::RegisterClass(kGameManagerClassID, kObjectClassID, "GameManager", sizeof(GameManager), nullptr, true);
}

void GameManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kGameManagerClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
}

void GlobalGameManager::RegisterClass()
{
    if (Object::GetClassRecord(kGameManagerClassID) == nullptr)
        GameManager::RegisterClass();
    Object::RegisterClass(kGlobalGameManagerClassID, kGameManagerClassID, "GlobalGameManager",
                          sizeof(GlobalGameManager), nullptr, true);
}

void GlobalGameManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kGlobalGameManagerClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
}

void LevelGameManager::RegisterClass()
{
    if (Object::GetClassRecord(kGameManagerClassID) == nullptr)
        GameManager::RegisterClass();
    Object::RegisterClass(kLevelGameManagerClassID, kGameManagerClassID, "LevelGameManager",
                          sizeof(LevelGameManager), nullptr, true);
}

void LevelGameManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kLevelGameManagerClassID, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
}

GameManagerTable& GetGameManagerTable()
{
    return s_GameManagerTable;
}

Object* GetGameManagerAt(int slot)
{
    return slot >= 0 && slot < kGameManagerSlotCount ? s_GameManagerTable.managers[slot] : nullptr;
}

void SetGameManagerAt(int slot, Object* manager)
{
    if (slot >= 0 && slot < kGameManagerSlotCount)
        s_GameManagerTable.managers[slot] = manager;
}

bool HasGameManagerAt(int slot)
{
    return GetGameManagerAt(slot) != nullptr;
}

void ResolveGameManagerTableClassIDs()
{
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        s_GameManagerTable.classIDs[slot] = Object::StringToClassID(kGameManagerSlotClassNames[slot]);
}

bool IsPlayMode()
{
    return s_IsPlayMode;
}

void SetIsPlayMode(bool playMode)
{
    s_IsPlayMode = playMode;
}
