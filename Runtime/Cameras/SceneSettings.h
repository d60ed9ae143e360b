#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class OcclusionData;
class OcclusionPortal;
class Renderer;

enum
{
    kSceneSettingsClassID = 29
};

// The per-scene manager (game-manager slot 19) holding the scene's baked occlusion data and the
// tables that map the data's object and portal user ids back to renderers and portals. It owns the
// loaded data; the renderer scene borrows it and is told before it goes. Main thread only.
class SceneSettings : public LevelGameManager
{
public:
    explicit SceneSettings(MemLabelId label);
    ~SceneSettings() override;

    // Unbinds the data from the renderer scene when the scene uses it, then releases it.
    void CleanupBeforeDestroy() override;
    // The renderer scene rebuilds its static range before the next camera renders.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kSceneSettingsClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "SceneSettings"; }
    // "m_PVSData" is read into a temporary array and loaded through the occlusion module; the data
    // in use is unbound from the renderer scene and released first. The write pass writes the loaded
    // data's bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Null when none is loaded (or without the occlusion module).
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // The renderer of each object user id and the portal of each gate user id (numbered after the
    // objects).
    const dynamic_array<PPtr<Renderer>>& GetPVSObjects() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortals() const { return m_PVSPortalsArray; }
    dynamic_array<PPtr<Renderer>>& GetPVSObjectsForEditing() { return m_PVSObjectsArray; }
    dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortalsForEditing() { return m_PVSPortalsArray; }

    // Unbinds and releases the current data, then loads the bytes (none for an empty array). A null
    // result of the module leaves the manager without data.
    void SetOcclusionDataBytes(const uint8_t* bytes, size_t size);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void ReleaseOcclusionData();

    OcclusionData* m_OcclusionData = nullptr;
    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal>> m_PVSPortalsArray;
};

// The scene's manager of slot 19, or null.
SceneSettings* GetSceneSettingsPtr();
