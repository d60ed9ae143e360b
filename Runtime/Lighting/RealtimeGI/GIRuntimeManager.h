#pragma once

#include <cstdint>
#include <map>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Lighting/RealtimeGI/GICubemapTextures.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"
#include "Runtime/Lighting/RealtimeGI/SortedKeyArray.h"
#include "Runtime/ObjectModel/Modules/IEnlighten.h"

class GIUpdateManager;

// What the runtime has added to the kit, by data hash.
struct GIAddedSystem
{
    GIKey dataHash;
    GIKey guid;
};
struct GIAddedProbeSet
{
    GIKey dataHash;
    GIKey guid;
};
struct GIAddedCubeMap
{
    GIKey dataHash;
    GIKey guid;
    int32_t resolution = 0;
};

// The engine's realtime-GI runtime: the scene manager's client that drives the GI kit. It owns the
// kit's update manager (made on demand, with as many workers as the scene's CPU usage allows), the
// data loaded for the level, the registries pairing each added kit object with its data, and the
// environment buffer; it is the IEnlighten module interface. One instance, made and destroyed by
// the GI module (label "GI"). Main thread only; the kit's workers see its data only through the
// commands it queues.
class GIRuntimeManager final : public GISceneManagerClient, public IEnlighten
{
public:
    static constexpr int32_t kEnvironmentResolution = 8;

    // Registers with the GI scene manager, which must exist.
    GIRuntimeManager();
    ~GIRuntimeManager() override;

    int32_t GetUpdateOrder() const override { return 3; }
    // 0 with realtime lightmaps off; else the light and environment checks and the post-update
    // (0x78), with the pre-update too outside play mode.
    int32_t GetUpdateFlags() const override;
    void OnEnterPlayMode() override { RefreshAllSystemMaterials(); }
    void OnExitPlayMode() override { RefreshAllSystemMaterials(); }
    // Removed lights leave the kit, added ones that convert are sent (all are recorded), and the
    // kit updates every object when anything changed. Without an update manager and without
    // realtime-GI systems in the scene only the light set is kept.
    void OnLightsChanged(const LightSetChanges& changes, int32_t lightCount) override;
    // Renders the environment into its buffer and hands it to the kit (or removes the kit's
    // environment when it cannot be rendered or the hash is (0, 0)), then stores the hash. Without
    // an update manager and without realtime-GI systems only the hash is stored.
    void OnEnvironmentChanged(const Hash128& hash) override;
    // Every light without baked lightmaps; else only realtime lights, when realtime lightmaps are on.
    int32_t GetLightBakeModeMask() const override;
    // The frame's kit work: the update manager at the right worker count, material refreshes, the
    // worker properties, the material uploads and one kit update. Nothing, and no update manager,
    // while the scene has no realtime-GI systems and none was made.
    void OnPostUpdate() override;
    // Removes every added kit object, stops the kit's workers and forgets the level's data.
    void ResetGIState() override;
    // The scene's environment hash while the environment is realtime (or nothing is baked); else
    // (0, 0), so a baked environment never reaches the kit.
    Hash128 ComputeEnvironmentHash() override;

    bool UpdateEmission(InstanceID renderer, const ColorRGBA& color) override;
    bool UpdateMaterials(InstanceID renderer) override;

    bool HasUpdateManager() const { return m_UpdateManager != nullptr; }
    // The update manager, made on first request; null when the kit cannot make one.
    GIUpdateManager* GetUpdateManager();
    // Releases the update manager and makes a new one with the current worker count; the
    // registries, the light set and the environment hash are cleared so everything is sent again.
    // False when the kit cannot make it or refuses the worker properties.
    bool RecreateUpdateManager();
    // Sends the scene's bounce scale, indirect output scale and temporal coherence threshold when
    // one changed (always with force), asking the kit to update every object. False without an
    // update manager or when the kit refuses them.
    bool UpdateWorkerProperties(bool force);
    // processors × the scene's CPU usage (25 % without lightmap settings), at least 1.
    static int32_t CalculateWorkerCount(int32_t processors);

    // The data hash of an added object's GUID; (0, 0) for an unknown GUID.
    Hash128 GetDataHash(const GIKey& guid) const;
    void ClearRegistries();
    // Removes every added probe set from the kit and waits for the kit to have done it; nothing
    // without an update manager.
    void RemoveAllProbeSets();

    bool RefreshAllSystemMaterials();
    // Renders the system's albedo and emission again and queues them for the kit.
    bool RefreshSystemMaterial(const GIKey& guid);
    void ProcessPendingMaterialRefresh();
    // Hands the system's albedo and emission buffers to the kit; false without its data.
    bool SendSystemMaterial(const GIKey& guid);

    RadiosityDataManager& GetDataStore() { return m_DataStore; }
    SortedKeyArray<GIAddedSystem>& GetAddedSystems() { return m_AddedSystems; }
    SortedKeyArray<GIAddedProbeSet>& GetAddedProbeSets() { return m_AddedProbeSets; }
    SortedKeyArray<GIAddedCubeMap>& GetAddedCubeMaps() { return m_AddedCubeMaps; }
    std::map<GIKey, Hash128>& GetGuidToHash() { return m_GuidToHash; }
    const dynamic_array<GIKey>& GetPendingMaterialRefresh() const { return m_PendingMaterialRefresh; }
    const dynamic_array<GIKey>& GetPendingMaterialUpload() const { return m_PendingMaterialUpload; }
    const GIKit::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const GIKey& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }
    int32_t GetEnvironmentBufferSize() const { return m_EnvironmentBufferSize; }

private:
    // The update manager when there is one or the scene has realtime-GI systems to make it for.
    GIUpdateManager* GetUpdateManagerForScene();
    // The scene mapping's system of the data hash, or null.
    static const struct RealtimeGISystemInformation* FindSystemInformation(const Hash128& dataHash);
    void FreeEnvironmentBuffer();
    void Enqueue(GIKit::CommandKind kind, const GIKey& guid, int64_t argument = 0);

    dynamic_array<GIKey> m_PendingMaterialRefresh;
    dynamic_array<GIKey> m_PendingMaterialUpload;
    RadiosityDataManager m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    GIUpdateManager* m_UpdateManager = nullptr;
    GIKit::UpdateManagerWorkerProperties m_WorkerProperties;
    ZolvaGPUTextureAllocator m_TextureAllocator;
    std::map<GIKey, Hash128> m_GuidToHash;
    std::map<GIKey, GIKit::CpuSystem*> m_Systems;
    SortedKeyArray<GIAddedSystem> m_AddedSystems;
    SortedKeyArray<GIAddedProbeSet> m_AddedProbeSets;
    SortedKeyArray<GIAddedCubeMap> m_AddedCubeMaps;
    int32_t m_EnvironmentResolution = kEnvironmentResolution;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    GIKey m_EnvironmentGuid;
    int32_t m_ProcessorCount = 1;
};

// Made by the GI module's start-up after the scene manager; null outside the module's lifetime.
void CreateGIRuntimeManager();
void DestroyGIRuntimeManager();
GIRuntimeManager* GetGIRuntimeManager();
bool HasGIRuntimeManager();
