#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Lighting/RealtimeGI/GICubemapTextures.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"
#include "Runtime/Lighting/RealtimeGI/SortedKeyArray.h"
#include "Runtime/ObjectModel/Modules/IEnlighten.h"

class GIUpdateManager;
class LightProbes;
class Texture2D;
struct AtlasTextureSet;
struct RealtimeGISystemInformation;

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
    // Loads the level's GI data from its GI folder (GetGIDataFolder) and applies it.
    void OnLevelLoaded(const std::string& path) override;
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
    // The frame's kit work: the update manager at the right worker count, the systems and probe
    // sets brought in line with the loaded data, material refreshes, the worker properties, the
    // material uploads, one kit update, the upload of the atlas textures the kit wrote and the
    // release of atlases nobody uses. Nothing, and no update manager, while the scene has no
    // realtime-GI systems and none was made.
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
    // Removes every added probe set from the kit and waits for the kit to have done it, so that
    // they are added again; nothing without an update manager.
    void RemoveAllProbeSets();

    // The level file's folder, "GI" and the level's name without its extension, joined by "/".
    static std::string GetGIDataFolder(const std::string& levelPath);
    // Loads the systems of the scene's mapping and the probe sets of its light probes from folder
    // and adds them to the kit, unless the loaded data already is that set or realtime lightmaps
    // are off; then re-attaches the probe output, has the environment sent again, re-renders the
    // materials and publishes the atlas textures.
    void LoadSceneGIData(const std::string& folder);
    // Each hash's system data; a failed one is logged and the next follows.
    void LoadSystemData(const std::string& folder, const dynamic_array<Hash128>& hashes);
    void LoadProbeSetData(const std::string& folder, LightProbes& probes);
    // Probe sets leave the kit first (they write into the output); the records are zeroed.
    void ResizeProbeOutput(int32_t count);
    // Bring the kit's systems (the loaded ones while realtime lightmaps are on) and probe sets in
    // line with the loaded data, asking the kit to update everything when anything changed.
    void UpdateSystems();
    void UpdateProbeSets(LightProbes& probes);
    // The number of objects added and removed; 0 when the sets hash equal, and for probe sets also
    // while a desired probe set is unknown to the light probes.
    int RepairSystemState(SortedKeyArray<GIAddedSystem>& desired);
    int RepairProbeSetState(SortedKeyArray<GIAddedProbeSet>& desired, LightProbes& probes);
    // False when an added object could not be made (each logged).
    bool ApplySystemChanges(const dynamic_array<GIAddedSystem>& added, const dynamic_array<GIAddedSystem>& removed);
    bool ApplyProbeSetChanges(const dynamic_array<GIAddedProbeSet>& added, const dynamic_array<GIAddedProbeSet>& removed,
                              LightProbes& probes);
    bool AddProbeSet(const Hash128& hash, const GIKit::ProbeSetCore& core, LightProbes& probes);

    // The system's rectangle of output outputIndex in its atlas's textures (width × height texels;
    // pitch GetAtlasRowPitch), making the atlas set and the slot's texture when missing and taking
    // one use of the set, which goes to set. Output 1 also copies the system's normal texture into
    // slot 2. Null, set untouched and no use kept, when the system is in no atlas, a texture
    // cannot be made or the rectangle does not lie inside the atlas.
    void* GetAtlasOutputPointer(const GIKey& guid, AtlasTextureSet*& set, int32_t outputIndex, int32_t width, int32_t height);
    // Bytes per row of the system's atlas; 0 when it is in no atlas.
    int32_t GetAtlasRowPitch(const GIKey& guid);
    // Hands the lightmap settings one texture triple per atlas of the scene mapping, in its order
    // (those of the atlas's first system; black where missing); no atlas clears them.
    void PublishAtlasTextures();
    // The slot's texture of the added system's atlas set, or null.
    Texture2D* GetSystemOutputTexture(const Hash128& dataHash, int slot);
    // Frees every atlas set and its textures. A set still in use logs the error and keeps its
    // memory and textures until its use count is 0.
    void ReleaseAtlasTextures();
    const std::map<GIKey, AtlasTextureSet*>& GetAtlasTextures() const { return m_AtlasTextures; }
    size_t GetRetiredAtlasSetCount() const { return m_RetiredAtlasSets.size(); }
    const dynamic_array<GIKit::ProbeL1Output>& GetProbeOutput() const { return m_ProbeOutput; }

    // The GI texture kinds a debug texture shows.
    enum GITextureType : int32_t
    {
        kGITextureAlbedo = 1,
        kGITextureEmission = 2,
        kGITextureIrradiance = 3,
        kGITextureDirectionality = 4,
        kGITextureNormals = 7
    };
    // The content hash of the debug texture of (input system hash, kind): the SpookyHash of the
    // pair seeded with the runtime's version counter of the kind. Albedo and emission share one,
    // advanced whenever a system's materials are handed to the kit; the three atlas kinds share
    // another, advanced whenever atlas textures are uploaded.
    GIKey GetGIDebugTextureHash(const Hash128& systemHash, int32_t textureType) const;
    // A new hidden texture "Zolva GI textype:<kind> (<width>x<height>)" holding the system's albedo
    // or emission buffer, or its rectangle of the atlas slot of the kind (irradiance 0,
    // directionality 1, normals 2); the caller owns it. Null when the system, its data or the
    // output is missing.
    Texture2D* CreateGIDebugTexture(const Hash128& systemHash, int32_t textureType);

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
    const std::map<GIKey, GIKit::CpuSystem*>& GetSystems() const { return m_Systems; }
    const std::map<GIKey, GIKit::ProbeSet*>& GetProbeSets() const { return m_ProbeSets; }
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
    static const RealtimeGISystemInformation* FindSystemInformation(const Hash128& dataHash);
    // The data hash of the loaded system whose core has the GUID; (0, 0) when none has.
    Hash128 FindLoadedSystemHash(const GIKey& guid) const;
    // Removes the kit object and waits for the kit, forgetting its registry entries.
    void RemoveSystemFromKit(const GIKey& guid);
    void RemoveProbeSetFromKit(const GIKey& guid);
    void SetObjectEnvironment(const GIKey& guid, int64_t parameterKind);
    void AttachProbeOutput();
    // Uploads each flagged atlas texture once and clears the probe sets' output-changed flags.
    void UploadAtlasTextures();
    // Frees the atlas sets (current and retired) whose use count is 0.
    void FreeUnusedAtlasTextures();
    // Frees every set, in use or not: only once no kit system can write into one.
    void FreeAllAtlasTextures();
    uint64_t GetGIDebugTextureVersion(int32_t textureType) const;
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
    std::map<GIKey, AtlasTextureSet*> m_AtlasTextures;
    // Sets released while still in use, freed once their use count is 0.
    dynamic_array<AtlasTextureSet*> m_RetiredAtlasSets;
    std::map<GIKey, GIKit::ProbeSet*> m_ProbeSets;
    dynamic_array<GIKit::ProbeL1Output> m_ProbeOutput;
    SortedKeyArray<GIAddedSystem> m_AddedSystems;
    SortedKeyArray<GIAddedProbeSet> m_AddedProbeSets;
    SortedKeyArray<GIAddedCubeMap> m_AddedCubeMaps;
    int32_t m_EnvironmentResolution = kEnvironmentResolution;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    GIKey m_EnvironmentGuid;
    int32_t m_ProcessorCount = 1;
    // Version counters of the debug textures' sources.
    uint64_t m_MaterialVersion = 0;
    uint64_t m_OutputVersion = 0;
};

// Made by the GI module's start-up after the scene manager; null outside the module's lifetime.
void CreateGIRuntimeManager();
void DestroyGIRuntimeManager();
GIRuntimeManager* GetGIRuntimeManager();
bool HasGIRuntimeManager();
