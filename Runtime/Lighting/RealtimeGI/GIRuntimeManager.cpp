/*
 * Turns changes of the scene's lights, environment, materials and lightmap settings into commands
 * for the GI kit, and runs the kit once per post-update. Light and environment changes are queued
 * as they are reported. Material changes pass through two sorted pending lists: the refresh list
 * renders a system's albedo and emission again, the upload list hands the resulting buffers over.
 * OnPostUpdate empties both before it updates the kit. The registries tie a kit GUID to its data
 * hash, so a system must be registered before its materials can be refreshed or sent. Replacing
 * the update manager empties them, which makes the next update add everything again.
 */
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIInputs.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"
#include "Runtime/Lighting/RealtimeGI/GIWorkerThreadGroup.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

namespace
{
GIRuntimeManager* s_RuntimeManager = nullptr;

// The GUID every object and environment call carries: (0, 8) until the first reset, all ones after.
GIKey InitialEnvironmentGuid()
{
    GIKey guid;
    guid.words[1] = 8;
    return guid;
}

// Sorted and without duplicates.
void InsertSorted(dynamic_array<GIKey>& keys, const GIKey& key)
{
    GIKey* at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key)
        return;
    // The position is kept as an index because push_back may reallocate and invalidate the
    // iterator. Inserting 4 into {2, 5, 9} gives index 1, then {2, 5, 9, 4}, and the rotation
    // makes it {2, 4, 5, 9}.
    const size_t index = size_t(at - keys.begin());
    keys.push_back(key);
    std::rotate(keys.begin() + index, keys.end() - 1, keys.end());
}

// The kit's parameter value of a system's albedo and emission: (0, albedo, emission, 97.0).
const float kAlbedoDataScale = 97.0f;
} // namespace

GIRuntimeManager::GIRuntimeManager()
    : m_PendingMaterialRefresh(kMemGI),
      m_PendingMaterialUpload(kMemGI),
      m_RetiredAtlasSets(kMemGI),
      m_ProbeOutput(kMemDynamicArray),
      m_AddedSystems(kMemGI),
      m_AddedProbeSets(kMemGI),
      m_AddedCubeMaps(kMemGI),
      m_EnvironmentGuid(InitialEnvironmentGuid())
{
    GetGISceneManager()->RegisterClient(*this);
    // Read once here; OnPostUpdate derives the wanted worker count from this value every frame.
    m_ProcessorCount = GetProcessorCount();
}

GIRuntimeManager::~GIRuntimeManager()
{
    if (GISceneManager* sceneManager = GetGISceneManager())
        sceneManager->UnregisterClient(*this);
    // The manager goes before the buffers below: environment commands carry the address of
    // m_EnvironmentBuffer, and the kit was given a pointer to the member m_TextureAllocator.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Release();
    m_UpdateManager = nullptr;
    FreeEnvironmentBuffer();
    if (LightProbes* probes = GetCurrentLightProbes())
        probes->SetRealtimeOutput(nullptr, 0);
    // The kit, and with it every system writing into an atlas, is gone: no set is in use now.
    FreeAllAtlasTextures();
}

int32_t GIRuntimeManager::GetUpdateFlags() const
{
    if (!GetGISettings().m_EnableRealtimeLightmaps)
        return 0;
    return IsPlayMode() ? 0x78 : 0x7C;
}

// With baked lightmaps on and realtime ones off the mask is 0, so no light is selected.
int32_t GIRuntimeManager::GetLightBakeModeMask() const
{
    const GISettings& settings = GetGISettings();
    if (!settings.m_EnableBakedLightmaps)
        return 7;
    return settings.m_EnableRealtimeLightmaps ? 4 : 0;
}

Hash128 GIRuntimeManager::ComputeEnvironmentHash()
{
    const GISettings& settings = GetGISettings();
    if ((settings.m_EnvironmentLightingMode == 0 && settings.m_EnableRealtimeLightmaps) || !settings.m_EnableBakedLightmaps)
        return GISceneManagerClient::ComputeEnvironmentHash();
    return Hash128();
}

// The product is truncated, not rounded: 8 processors at 25 % give 2, 6 give 1.5 and so 1. Usage
// is clamped to 0..100 %, so the count does not exceed the processors unless the minimum of 1
// applies.
int32_t GIRuntimeManager::CalculateWorkerCount(int32_t processors)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const int32_t usage = settings != nullptr ? settings->GetRuntimeCPUUsage() : 25;
    const float fraction = std::clamp(float(usage) / 100.0f, 0.0f, 1.0f);
    const int32_t count = std::min(int32_t(float(processors) * fraction), processors);
    return count < 2 ? 1 : count;
}

// Needs an existing update manager, since m_UpdateManager is used unchecked. It fills only the
// first argument; commands with more arguments, a light or a data pointer are built by their
// callers.
void GIRuntimeManager::Enqueue(GIKit::CommandKind kind, const GIKey& guid, int64_t argument)
{
    GIKit::Command command;
    command.kind = kind;
    command.guid = GIKit::Guid{guid.words[0], guid.words[1]};
    command.arguments[0] = argument;
    m_UpdateManager->EnqueueCommand(command);
}

GIUpdateManager* GIRuntimeManager::GetUpdateManager()
{
    // The result is ignored on purpose of the null test below: a manager that was made but refused
    // its worker properties is still returned.
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
    return m_UpdateManager;
}

bool GIRuntimeManager::RecreateUpdateManager()
{
    if (m_UpdateManager != nullptr)
    {
        // The old manager finishes its queue and stops before it is released, and only then are
        // the registries describing its objects dropped.
        m_UpdateManager->Flush();
        m_UpdateManager->Shutdown();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    ClearRegistries();
    m_EnvironmentHash = Hash128();
    m_Lights.Clear();

    // Set before the thread group, which is sized by it, and compared by OnPostUpdate to notice a
    // changed CPU usage.
    m_WorkerThreadCount = CalculateWorkerCount(m_ProcessorCount);
    GIKit::UpdateManagerProperties properties;
    properties.textureAllocator = &m_TextureAllocator;
    properties.threadGroup = ZOLVA_NEW(GIWorkerThreadGroup, kMemGI)(m_WorkerThreadCount);
    properties.workerProperties = m_WorkerProperties;
    m_UpdateManager = GIUpdateManager::Create(properties);
    if (m_UpdateManager == nullptr)
    {
        // The kit takes the thread group over only with the manager it makes.
        properties.threadGroup->Release();
        return false;
    }
    // Forced, because m_WorkerProperties may still equal the scene's values from the previous
    // manager, and the comparison would then keep them from the new one. The nested
    // GetUpdateManager call does not recurse, as m_UpdateManager is already set.
    return UpdateWorkerProperties(true);
}

bool GIRuntimeManager::UpdateWorkerProperties(bool force)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const float bounceScale = settings != nullptr ? GetGISettings().m_BounceScale : 1.0f;
    const float indirectScale = settings != nullptr ? GetGISettings().m_IndirectOutputScale : 1.0f;
    const float coherence = settings != nullptr ? GetGISettings().m_TemporalCoherenceThreshold : 1.0f;
    // Exact float comparison is enough here: the stored values are copies of the settings, not
    // results of arithmetic.
    if (!force && bounceScale == m_WorkerProperties.bounceScale && indirectScale == m_WorkerProperties.indirectOutputScale &&
        coherence == m_WorkerProperties.temporalCoherenceThreshold)
        return true;

    // Kept only once the kit took them, so refused values are offered again every update.
    GIKit::UpdateManagerWorkerProperties properties = m_WorkerProperties;
    properties.temporalCoherenceMinimum = 0.2f;
    properties.debugChecks = false;
    properties.bounceScale = bounceScale;
    properties.indirectOutputScale = indirectScale;
    properties.freezeInputs = false;
    properties.temporalCoherenceThreshold = coherence;
    GIUpdateManager* manager = GetUpdateManager();
    if (manager == nullptr || !manager->SetWorkerProperties(properties))
        return false;
    m_WorkerProperties = properties;
    Enqueue(GIKit::CommandKind::kSetUpdateCounter, GIKey(), -1);
    return true;
}

GIUpdateManager* GIRuntimeManager::GetUpdateManagerForScene()
{
    // A scene without realtime-GI systems gives the kit nothing to do: no update manager (and no
    // worker threads) is made for it.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // An existing manager is returned even when the scene has no systems, so removals still reach
    // the kit.
    if (m_UpdateManager == nullptr && (settings == nullptr || settings->GetRealtimeGISceneMapping().GetSystems().empty()))
        return nullptr;
    return GetUpdateManager();
}

void GIRuntimeManager::OnLightsChanged(const LightSetChanges& changes, int32_t lightCount)
{
    if (GetUpdateManagerForScene() == nullptr)
    {
        GISceneManagerClient::OnLightsChanged(changes, lightCount);
        return;
    }
    bool changed = false;
    // The light's hash doubles as its kit GUID. Removals are queued first, so a hash found in both
    // lists ends up present in the kit and in m_Lights.
    for (const LightHashEntry& entry : changes.removed)
    {
        Enqueue(GIKit::CommandKind::kRemoveLight, entry.hash);
        m_Lights.Erase(entry.hash);
        changed = true;
    }
    for (const LightHashEntry& entry : changes.added)
    {
        // Recorded before the checks that may skip the light. One that is not loaded or does not
        // convert is therefore still in the set, and its later removal queues a kRemoveLight for a
        // GUID that was not sent.
        m_Lights.Append(entry);
        const Light* light = FindLightByInstanceID(entry.instanceID);
        GIKit::Command command;
        if (light == nullptr || !ConvertLightToGIKit(*light, command.light))
            continue;
        command.kind = GIKit::CommandKind::kUpdateLight;
        command.guid = GIKit::Guid{entry.hash.words[0], entry.hash.words[1]};
        const int64_t arguments[4] = {1, 0, 0, 1};
        memcpy(command.arguments, arguments, sizeof(arguments));
        m_UpdateManager->EnqueueCommand(command);
        changed = true;
    }
    if (changed)
        Enqueue(GIKit::CommandKind::kSetUpdateCounter, GIKey(), -1);
}

void GIRuntimeManager::OnEnvironmentChanged(const Hash128& hash)
{
    if (GetUpdateManagerForScene() != nullptr)
    {
        if (GIKey::FromHash(hash) != GIKey())
        {
            // Size in bytes: the default resolution of 8 gives 8 × 8 × 96 = 6144. The buffer is
            // reused while the resolution stays the same.
            const int32_t size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
            if (size != m_EnvironmentBufferSize)
            {
                // This also sets the stored size to 0, so after a failed allocation the sizes
                // still differ and the next change tries again.
                FreeEnvironmentBuffer();
                m_EnvironmentBuffer = static_cast<float*>(AllocateWithLabel(size_t(size), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
                if (m_EnvironmentBuffer != nullptr)
                    m_EnvironmentBufferSize = size;
            }
            if (m_EnvironmentBuffer != nullptr && RenderGIEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
            {
                GIKit::Command command;
                command.kind = GIKit::CommandKind::kSetEnvironment;
                command.guid = GIKit::Guid{m_EnvironmentGuid.words[0], m_EnvironmentGuid.words[1]};
                command.arguments[0] = m_EnvironmentResolution;
                // The command carries the buffer's address, not its contents, so the buffer must
                // outlive the kit's use of it.
                command.data = m_EnvironmentBuffer;
                m_UpdateManager->EnqueueCommand(command);
            }
            else
            {
                Enqueue(GIKit::CommandKind::kRemoveEnvironment, m_EnvironmentGuid);
            }
            Enqueue(GIKit::CommandKind::kMarkAllForUpdate, GIKey());
            Enqueue(GIKit::CommandKind::kSetUpdateCounter, GIKey(), -1);
        }
        else
        {
            Enqueue(GIKit::CommandKind::kRemoveEnvironment, m_EnvironmentGuid);
            Enqueue(GIKit::CommandKind::kMarkAllForUpdate, GIKey());
        }
    }
    // Reached on every path, including a failed render and a scene without an update manager.
    GISceneManagerClient::OnEnvironmentChanged(hash);
}

void GIRuntimeManager::OnPostUpdate()
{
    if (GetUpdateManagerForScene() == nullptr)
        return;
    // Going from 25 % to 50 % usage on 8 processors changes the count from 2 to 4 and replaces the
    // manager. The registries are empty then, and the steps below fill the new manager in the same
    // frame.
    if (m_WorkerThreadCount != CalculateWorkerCount(m_ProcessorCount) && !RecreateUpdateManager())
        return;
    // Comes before the material steps, which find a system's data through m_GuidToHash.
    UpdateSystems();
    if (LightProbes* probes = GetCurrentLightProbes())
        UpdateProbeSets(*probes);
    // Must precede the upload loop: each successful refresh adds its system to
    // m_PendingMaterialUpload, so new materials reach the kit in this frame.
    ProcessPendingMaterialRefresh();
    if (!UpdateWorkerProperties(false))
        ErrorString("GIRuntimeManager: Failed to set worker properties.\n");
    for (const GIKey& guid : m_PendingMaterialUpload)
        SendSystemMaterial(guid);
    // Cleared whatever SendSystemMaterial returned, so a system whose data is not loaded is not
    // tried again until something queues it anew.
    m_PendingMaterialUpload.clear();
    m_UpdateManager->Update();
    // Follows the kit's update so that outputs finished by then are uploaded; atlas sets are freed
    // last.
    UploadAtlasTextures();
    FreeUnusedAtlasTextures();
}

// The order matters: removals are queued from the registries, the kit is flushed and stopped, and
// only then are the data and the registries cleared.
void GIRuntimeManager::ResetGIState()
{
    GISceneManagerClient::ResetGIState();
    m_PendingMaterialRefresh.clear();
    m_PendingMaterialUpload.clear();
    if (m_UpdateManager != nullptr)
    {
        for (const GIAddedSystem& system : m_AddedSystems.GetRecords())
            Enqueue(GIKit::CommandKind::kRemoveSystem, system.guid);
        RemoveAllProbeSets();
        for (const GIAddedCubeMap& cubeMap : m_AddedCubeMaps.GetRecords())
            Enqueue(GIKit::CommandKind::kRemoveCubeMap, cubeMap.guid);
        m_UpdateManager->Flush();
        m_UpdateManager->Shutdown();
    }
    // The kit holds raw addresses of the albedo and emission buffers kept here (see
    // SendSystemMaterial), so this waits for the flush above.
    m_DataStore.Clear();
    m_WorkerProperties = GIKit::UpdateManagerWorkerProperties();
    ReleaseAtlasTextures();
    m_EnvironmentResolution = kEnvironmentResolution;
    FreeEnvironmentBuffer();
    m_EnvironmentGuid.words[0] = ~uint64_t(0);
    m_EnvironmentGuid.words[1] = ~uint64_t(0);
    ClearRegistries();
}

// Zeroing the size makes the next environment change allocate again, since it decides by comparing
// sizes.
void GIRuntimeManager::FreeEnvironmentBuffer()
{
    ZOLVA_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
}

Hash128 GIRuntimeManager::GetDataHash(const GIKey& guid) const
{
    const auto it = m_GuidToHash.find(guid);
    return it != m_GuidToHash.end() ? it->second : Hash128();
}

// Forgets the bookkeeping only. The mapped kit pointers are neither deleted nor removed from the
// kit, so callers must first queue the removals or release the manager.
void GIRuntimeManager::ClearRegistries()
{
    m_GuidToHash.clear();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_AddedSystems.Clear();
    m_AddedProbeSets.Clear();
    m_AddedCubeMaps.Clear();
}

void GIRuntimeManager::RemoveAllProbeSets()
{
    if (m_UpdateManager == nullptr)
        return;
    for (const GIAddedProbeSet& probeSet : m_AddedProbeSets.GetRecords())
    {
        Enqueue(GIKit::CommandKind::kRemoveProbeSet, probeSet.guid);
        m_GuidToHash.erase(probeSet.guid);
        m_ProbeSets.erase(probeSet.guid);
    }
    // Cleared after the loop, which walks these records. The flush then makes sure the kit has
    // dropped the sets before a caller touches the probe output they write into.
    m_AddedProbeSets.Clear();
    m_UpdateManager->Flush();
}

const RealtimeGISystemInformation* GIRuntimeManager::FindSystemInformation(const Hash128& dataHash)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    for (const RealtimeGISystemInformation& system : settings->GetRealtimeGISceneMapping().GetSystems())
    {
        // The result points at the mapping's own entry, so it must not be kept across a change of
        // the mapping.
        if (memcmp(system.radiositySystemHash.bytes, dataHash.bytes, sizeof(dataHash.bytes)) == 0)
            return &system;
    }
    return nullptr;
}

bool GIRuntimeManager::RefreshAllSystemMaterials()
{
    bool ok = true;
    for (const auto& system : m_Systems)
        ok = RefreshSystemMaterial(system.first) && ok;
    return ok;
}

// Resolves GUID to data hash to scene system, then renders into the buffers of the data store. On
// failure nothing is queued, and the kit keeps the material it was last given.
bool GIRuntimeManager::RefreshSystemMaterial(const GIKey& guid)
{
    const RealtimeGISystemInformation* system = FindSystemInformation(GetDataHash(guid));
    const GISettings& settings = GetGISettings();
    if (system == nullptr ||
        !UpdateSystemAlbedoAndEmission(m_DataStore, *system, settings.m_EnableRealtimeLightmaps, !settings.m_EnableBakedLightmaps))
        return false;
    InsertSorted(m_PendingMaterialUpload, guid);
    return true;
}

void GIRuntimeManager::ProcessPendingMaterialRefresh()
{
    // Results are ignored: a system that cannot be refreshed leaves the list like the others.
    for (const GIKey& guid : m_PendingMaterialRefresh)
        RefreshSystemMaterial(guid);
    m_PendingMaterialRefresh.clear();
}

bool GIRuntimeManager::SendSystemMaterial(const GIKey& guid)
{
    SystemRadiosityData* data = m_DataStore.FindSystem(GetDataHash(guid));
    if (data == nullptr)
        return false;
    uint8_t* albedo = data->GetAlbedoBuffer();
    uint8_t* emission = data->GetEmissionBuffer();
    GIUpdateManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return false;
    GIKit::Command command;
    command.kind = GIKit::CommandKind::kSetParameter;
    command.guid = GIKit::Guid{guid.words[0], guid.words[1]};
    command.arguments[0] = GIKit::kParameterSystemAlbedo;
    // Addresses travel as integers, so both buffers must stay allocated and in place while the kit
    // may read them.
    command.arguments[1] = int64_t(reinterpret_cast<intptr_t>(albedo));
    command.arguments[2] = int64_t(reinterpret_cast<intptr_t>(emission));
    // Stores the float's bit pattern, not the number 97 as an integer: the first four bytes of the
    // argument become 0x42C20000 and the other four keep their initial value.
    memcpy(&command.arguments[3], &kAlbedoDataScale, sizeof(kAlbedoDataScale));
    manager->EnqueueCommand(command);
    // Changes the content hash of the albedo and emission debug textures.
    ++m_MaterialVersion;
    return true;
}

// Writes the color straight into the system's emission data and queues only the upload, so no meta
// pass is rendered. The system must already have been added to the kit.
bool GIRuntimeManager::UpdateEmission(InstanceID renderer, const ColorRGBA& color)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    const RealtimeGIRendererInformation* entry = mapping.FindRendererInformation(renderer);
    const RealtimeGISystemInformation* system = entry != nullptr ? mapping.FindSystemInformation(mapping.GetInputSystemHashForRenderer(renderer)) : nullptr;
    const GIAddedSystem* added = system != nullptr ? m_AddedSystems.Find(GIKey::FromHash(system->radiositySystemHash)) : nullptr;
    // A non-null added implies a non-null entry, so entry needs no check of its own.
    if (added == nullptr || !SetInstanceEmissiveColor(entry->instanceHash, m_DataStore.FindSystem(system->radiositySystemHash), color))
        return false;
    InsertSorted(m_PendingMaterialUpload, added->guid);
    return true;
}

// Only queues the system; the rendering waits for OnPostUpdate. Many renderers of one system
// changed in a frame thus cost a single render, as the list holds no duplicates.
bool GIRuntimeManager::UpdateMaterials(InstanceID renderer)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    const RealtimeGISystemInformation* system = mapping.FindSystemInformation(mapping.GetInputSystemHashForRenderer(renderer));
    const GIAddedSystem* added = system != nullptr ? m_AddedSystems.Find(GIKey::FromHash(system->radiositySystemHash)) : nullptr;
    if (added == nullptr)
        return false;
    InsertSorted(m_PendingMaterialRefresh, added->guid);
    return true;
}

void CreateGIRuntimeManager()
{
    // The constructor registers with the GI scene manager, which therefore has to exist by now.
    s_RuntimeManager = ZOLVA_NEW(GIRuntimeManager, kMemGI)();
}

void DestroyGIRuntimeManager()
{
    ZOLVA_DELETE(s_RuntimeManager, kMemGI);
    // From here on HasGIRuntimeManager answers false and GetGIRuntimeManager null.
    s_RuntimeManager = nullptr;
}

GIRuntimeManager* GetGIRuntimeManager()
{
    return s_RuntimeManager;
}

bool HasGIRuntimeManager()
{
    return s_RuntimeManager != nullptr;
}
