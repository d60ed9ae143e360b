// The GI runtime's level data and its synchronisation: what the kit holds follows what is loaded.
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"

#include <cstring>

#include "Platform/GIKit/GIKitRecords.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"

namespace
{
// The word order a, b has to match the places that build a GIKit::Guid from words[0] and words[1];
// otherwise lookups in the GUID maps would miss.
GIKey ToKey(const GIKit::Guid& guid)
{
    GIKey key;
    key.words[0] = guid.a;
    key.words[1] = guid.b;
    return key;
}

// A set of bare data hashes in the shape of the added records, for comparing and diffing.
template<class Record>
void FillDesired(SortedKeyArray<Record>& desired, const dynamic_array<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
    {
        // Only the data hash is filled in and the GUID stays zero. That is enough for entries to
        // be added, because the Apply methods read their GUID from the loaded core and use a
        // record's own GUID only when removing.
        Record record{};
        record.dataHash = GIKey::FromHash(hash);
        desired.Append(record);
    }
}

} // namespace

// The data sits in a GI folder beside the level, in a subfolder with the level's name:
// "Levels/Harbor.scene" gives "Levels/GI/Harbor".
std::string GIRuntimeManager::GetGIDataFolder(const std::string& levelPath)
{
    const std::string folder = AppendPathName(DeleteLastPathNameComponent(levelPath), "GI");
    return AppendPathName(folder, DeletePathNameExtension(GetLastPathNameComponent(levelPath)));
}

void GIRuntimeManager::OnLevelLoaded(const std::string& path)
{
    LoadSceneGIData(GetGIDataFolder(path));
}

// Hands the probes a raw pointer into m_ProbeOutput. It has to be called again whenever that array
// is resized, because its storage may move. An empty array has no first element to point to, hence
// the null.
void GIRuntimeManager::AttachProbeOutput()
{
    if (LightProbes* probes = GetCurrentLightProbes())
        probes->SetRealtimeOutput(m_ProbeOutput.empty() ? nullptr : &m_ProbeOutput[0].coefficients[0][0], int(m_ProbeOutput.size()));
}

// Compares what the scene lists with what the data store holds, and reloads only when they differ
// and realtime lightmaps are enabled. The steps at the end run in either case, so probes,
// materials and published textures are refreshed even when the data was already there.
void GIRuntimeManager::LoadSceneGIData(const std::string& folder)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    LightProbes* probes = GetCurrentLightProbes();
    dynamic_array<Hash128> systemHashes(kMemTempAlloc);
    if (settings != nullptr)
        for (const RealtimeGISystemInformation& system : settings->GetRealtimeGISceneMapping().GetSystems())
            systemHashes.push_back(system.radiositySystemHash);
    dynamic_array<Hash128> probeSetHashes(kMemTempAlloc);
    if (probes != nullptr)
        for (const ProbeSetIndex& probeSet : probes->GetData().m_Data.m_ProbeSets)
            probeSetHashes.push_back(probeSet.m_Hash);

    // Both sides are put into sorted arrays of the same record type, so that the order in which
    // the scene or the store lists its hashes plays no part in the comparison.
    SortedKeyArray<GIAddedSystem> wantedSystems(kMemTempAlloc), loadedSystems(kMemTempAlloc);
    SortedKeyArray<GIAddedProbeSet> wantedProbeSets(kMemTempAlloc), loadedProbeSets(kMemTempAlloc);
    FillDesired(wantedSystems, systemHashes);
    FillDesired(loadedSystems, m_DataStore.GetLoadedSystems().GetHashes());
    FillDesired(wantedProbeSets, probeSetHashes);
    FillDesired(loadedProbeSets, m_DataStore.GetActiveProbeSets().GetHashes());
    const bool loaded = wantedSystems.GetSetHash() == loadedSystems.GetSetHash() && wantedProbeSets.GetSetHash() == loadedProbeSets.GetSetHash();
    if (!loaded && GetGISettings().m_EnableRealtimeLightmaps)
    {
        ResetGIState();
        LoadSystemData(folder, systemHashes);
        UpdateSystems();
        if (probes != nullptr)
        {
            // The lookup must exist before UpdateProbeSets runs: RepairProbeSetState changes
            // nothing while any wanted set has no lookup offset.
            probes->BuildProbeSetLookup();
            // This also sizes m_ProbeOutput, which has to happen before probe sets are added,
            // since AddProbeSet gives the kit pointers into that array.
            LoadProbeSetData(folder, *probes);
            // UpdateProbeSets takes its wanted sets from the store's active probe sets, so the
            // newly loaded ones are merged first.
            m_DataStore.MergeLoadedProbeSets();
            UpdateProbeSets(*probes);
        }
    }
    AttachProbeOutput();
    m_EnvironmentHash = Hash128();
    RefreshAllSystemMaterials();
    // Comes after the systems are in place, because the textures are looked up through
    // m_AddedSystems and m_Systems.
    PublishAtlasTextures();
}

// Fills only the data store. The kit learns of the systems when UpdateSystems compares the store
// with m_AddedSystems.
void GIRuntimeManager::LoadSystemData(const std::string& folder, const dynamic_array<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
        m_DataStore.LoadSystem(folder, hash);
}

void GIRuntimeManager::LoadProbeSetData(const std::string& folder, LightProbes& probes)
{
    for (const ProbeSetIndex& probeSet : probes.GetData().m_Data.m_ProbeSets)
        m_DataStore.LoadProbeSet(folder, probeSet.m_Hash);
    ResizeProbeOutput(probes.GetProbeCount());
}

void GIRuntimeManager::ResizeProbeOutput(int32_t count)
{
    // The kit's probe sets hold pointers into m_ProbeOutput, and the resize may move its storage.
    // They are all removed first, so that none can write to the old memory.
    if (m_UpdateManager != nullptr)
        RemoveAllProbeSets();
    // A negative count is treated as 0. The array is then zeroed as a whole, old entries included,
    // so a probe that no set writes to reads as zero.
    m_ProbeOutput.resize(size_t(count > 0 ? count : 0));
    if (!m_ProbeOutput.empty())
        memset(m_ProbeOutput.data(), 0, m_ProbeOutput.size() * sizeof(GIKit::ProbeL1Output));
}

void GIRuntimeManager::UpdateSystems()
{
    SortedKeyArray<GIAddedSystem> desired(kMemTempAlloc);
    // With realtime lightmaps disabled the wanted set stays empty, and the comparison then removes
    // every system added before.
    if (GetGISettings().m_EnableRealtimeLightmaps)
        FillDesired(desired, m_DataStore.GetLoadedSystems().GetHashes());
    // The result counts differences, not successes, so the command is queued even if some of the
    // systems could not be added.
    if (RepairSystemState(desired) > 0 && GetUpdateManager() != nullptr)
        Enqueue(GIKit::CommandKind::kSetUpdateCounter, GIKey(), -1);
}

void GIRuntimeManager::UpdateProbeSets(LightProbes& probes)
{
    SortedKeyArray<GIAddedProbeSet> desired(kMemTempAlloc);
    FillDesired(desired, m_DataStore.GetActiveProbeSets().GetHashes());
    if (RepairProbeSetState(desired, probes) > 0 && GetUpdateManager() != nullptr)
        Enqueue(GIKit::CommandKind::kSetUpdateCounter, GIKey(), -1);
}

// Brings m_AddedSystems in line with the wanted set and returns the number of differences. A
// system that failed to be added is not recorded, so it shows up as a difference again on the next
// call and is retried.
int GIRuntimeManager::RepairSystemState(SortedKeyArray<GIAddedSystem>& desired)
{
    dynamic_array<GIAddedSystem> added(kMemTempAlloc), removed(kMemTempAlloc);
    const int changes = DiffKeyArrays(m_AddedSystems, desired, added, removed);
    if (changes > 0 && !ApplySystemChanges(added, removed))
        ErrorString("GIRuntimeManager::RepairSystemState - Failed to update GI systems.");
    return changes;
}

// Works like RepairSystemState, but all or nothing at first: if a single wanted set is unknown to
// the probes, not even removals are carried out, and 0 tells the caller that nothing changed.
int GIRuntimeManager::RepairProbeSetState(SortedKeyArray<GIAddedProbeSet>& desired, LightProbes& probes)
{
    dynamic_array<GIAddedProbeSet> added(kMemTempAlloc), removed(kMemTempAlloc);
    const int changes = DiffKeyArrays(m_AddedProbeSets, desired, added, removed);
    if (changes == 0)
        return 0;
    // Every probe set writes into the probes' output from its first probe on: until the probes
    // know them all, nothing changes.
    for (const GIAddedProbeSet& probeSet : desired.GetRecords())
        if (probes.FindProbeSetLookupOffset(SerializedHash128{probeSet.dataHash.ToHash()}) < 0)
            return 0;
    if (!ApplyProbeSetChanges(added, removed, probes))
        ErrorString("GIRuntimeManager::RepairProbeSetState - Failed to update light probes.");
    return changes;
}

// The command is flushed at once so that callers can go on to free or replace the system's data.
// It uses m_UpdateManager unchecked, so a manager must exist. The pointer is dropped from
// m_Systems without a Release, as an accepted system is no longer ours.
void GIRuntimeManager::RemoveSystemFromKit(const GIKey& guid)
{
    Enqueue(GIKit::CommandKind::kRemoveSystem, guid);
    m_UpdateManager->Flush();
    m_GuidToHash.erase(guid);
    m_Systems.erase(guid);
}

// Same order as for systems. The entry in m_ProbeSets has to go too, because UploadAtlasTextures
// calls into every probe set in that map.
void GIRuntimeManager::RemoveProbeSetFromKit(const GIKey& guid)
{
    Enqueue(GIKit::CommandKind::kRemoveProbeSet, guid);
    m_UpdateManager->Flush();
    m_GuidToHash.erase(guid);
    m_ProbeSets.erase(guid);
}

// Serves systems and probe sets alike, and parameterKind tells them apart. The environment's GUID
// travels as two signed 64-bit arguments, its words cast without loss of bits.
void GIRuntimeManager::SetObjectEnvironment(const GIKey& guid, int64_t parameterKind)
{
    GIKit::Command command;
    command.kind = GIKit::CommandKind::kSetParameter;
    command.guid = GIKit::Guid{guid.words[0], guid.words[1]};
    command.arguments[0] = parameterKind;
    command.arguments[1] = int64_t(m_EnvironmentGuid.words[0]);
    command.arguments[2] = int64_t(m_EnvironmentGuid.words[1]);
    m_UpdateManager->EnqueueCommand(command);
}

// Removes first, then adds. One bad entry doesn't stop the rest: it is reported, skipped and turns
// the result to false.
bool GIRuntimeManager::ApplySystemChanges(const dynamic_array<GIAddedSystem>& added, const dynamic_array<GIAddedSystem>& removed)
{
    GIUpdateManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return false;
    for (const GIAddedSystem& entry : removed)
    {
        // Only systems the kit was given have a GUID entry; those leave the kit before their data
        // can be freed, whether or not the scene still lists them.
        const auto known = m_GuidToHash.find(entry.guid);
        // The GUID may have passed to other data since. If system B with the same GUID replaced A
        // in the kit, m_GuidToHash now holds B's hash; removing A's record must then leave B
        // alone, and the hash comparison sees to that.
        if (known != m_GuidToHash.end() && GIKey::FromHash(known->second) == entry.dataHash)
            RemoveSystemFromKit(entry.guid);
        m_AddedSystems.Erase(entry.dataHash);
    }

    LightmapSettings* settings = GetLightmapSettingsPtr();
    bool ok = true;
    for (const GIAddedSystem& entry : added)
    {
        const Hash128 hash = entry.dataHash.ToHash();
        SystemRadiosityData* data = m_DataStore.FindSystem(hash);
        if (data == nullptr || data->systemCore == nullptr)
        {
            ErrorString("Error adding system: No precomputed data present.");
            ok = false;
            continue;
        }
        const GIKey guid = ToKey(GIKit::GetSystemGuid(*data->systemCore));
        if (settings == nullptr || !settings->GetRealtimeGISceneMapping().HasRadiositySystem(SerializedHash128{hash}))
        {
            // Counted as added, with nothing in the kit: no renderer of this scene uses it.
            m_AddedSystems.Append(GIAddedSystem{entry.dataHash, guid});
            continue;
        }
        // The system is skipped without being recorded, so the mismatch is tested and reported
        // again at the next repair.
        if (GIKit::GetEnvironmentResolution(*data->systemCore) != m_EnvironmentResolution)
        {
            ErrorString("Error adding system: Environment resolution is not matching.");
            ok = false;
            continue;
        }
        // The kit may already hold an object with this GUID from other data. It is taken out
        // first, which leaves one object per GUID and keeps m_Systems and m_GuidToHash
        // unambiguous.
        if (manager->HasSystem(GIKit::Guid{guid.words[0], guid.words[1]}))
            RemoveSystemFromKit(guid);
        GIKit::CpuSystem* system = manager->AllocateSystem(data->systemCore, data->inputWorkspace, data->visibility, 1);
        if (system == nullptr)
        {
            ErrorString("Error adding system: Failed to allocate system.");
            ok = false;
            continue;
        }
        if (!manager->AddSystem(system))
        {
            Enqueue(GIKit::CommandKind::kRemoveSystem, guid);
            // Refused, it is still ours.
            system->Release();
            ErrorString("Error adding system: Failed to add system to manager.");
            ok = false;
            continue;
        }
        // From here on the manager has accepted the system. Its environment is set, then the
        // record and both maps are written, and the material refresh comes last, when the GUID can
        // be resolved.
        SetObjectEnvironment(guid, GIKit::kParameterSystemEnvironment);
        m_AddedSystems.Append(GIAddedSystem{entry.dataHash, guid});
        m_Systems[guid] = system;
        m_GuidToHash[guid] = hash;
        RefreshSystemMaterial(guid);
    }
    return ok;
}

bool GIRuntimeManager::ApplyProbeSetChanges(const dynamic_array<GIAddedProbeSet>& added, const dynamic_array<GIAddedProbeSet>& removed,
                                            LightProbes& probes)
{
    GIUpdateManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return false;
    for (const GIAddedProbeSet& entry : removed)
    {
        const auto known = m_GuidToHash.find(entry.guid);
        if (known != m_GuidToHash.end() && GIKey::FromHash(known->second) == entry.dataHash)
            RemoveProbeSetFromKit(entry.guid);
        // The record goes even when the kit had nothing to remove, so m_AddedProbeSets no longer
        // lists the set either way.
        m_AddedProbeSets.Erase(entry.dataHash);
    }
    bool ok = true;
    for (const GIAddedProbeSet& entry : added)
    {
        const Hash128 hash = entry.dataHash.ToHash();
        const ProbeSetRadiosityData* data = m_DataStore.FindProbeSet(hash);
        if (data == nullptr || data->probeSetCore == nullptr)
        {
            ErrorString("Error adding probeSet: No precomputed data present.");
            ok = false;
            continue;
        }
        const GIKey guid = ToKey(GIKit::GetProbeSetGuid(*data->probeSetCore));
        if (manager->HasProbeSet(GIKit::Guid{guid.words[0], guid.words[1]}))
            RemoveProbeSetFromKit(guid);
        // Recorded only after the kit has taken the set. A refused one remains a difference and is
        // tried again by the next RepairProbeSetState.
        if (AddProbeSet(hash, *data->probeSetCore, probes))
            m_AddedProbeSets.Append(GIAddedProbeSet{entry.dataHash, guid});
    }
    return ok;
}

// Creates the kit object for one probe set and registers it. Until the manager accepts it the
// object is ours, so each failure after allocation releases it, and the maps are written only at
// the very end.
bool GIRuntimeManager::AddProbeSet(const Hash128& hash, const GIKit::ProbeSetCore& core, LightProbes& probes)
{
    GIUpdateManager* manager = GetUpdateManager();
    const int first = probes.FindProbeSetLookupOffset(SerializedHash128{hash});
    // The kit writes one record per probe of the set from the first on: a set that does not fit
    // the output gets no kit object.
    const bool fits = first >= 0 && int64_t(first) + GIKit::GetProbeCount(core) <= int64_t(m_ProbeOutput.size());
    // The set writes straight into m_ProbeOutput from its first probe on. With 128 records, a set
    // of 32 probes starting at 96 ends exactly at 128 and fits; starting at 100 it would need 132
    // and gets no object.
    GIKit::ProbeSet* probeSet = manager != nullptr && fits ? manager->AllocateProbeSet(&core, 0, 0, 4, &m_ProbeOutput[size_t(first)]) : nullptr;
    if (probeSet == nullptr)
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (GIKit::GetEnvironmentResolution(core) != m_EnvironmentResolution)
    {
        probeSet->Release();
        ErrorString("Error adding probe set: Environment resolution is not matching.");
        return false;
    }
    if (!manager->AddProbeSet(probeSet))
    {
        probeSet->Release();
        ErrorString("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    const GIKey guid = ToKey(probeSet->GetGuid());
    SetObjectEnvironment(guid, GIKit::kParameterProbeSetEnvironment);
    // Being in this map makes the set part of the loop in UploadAtlasTextures, while m_GuidToHash
    // lets a later removal check that the GUID still belongs to this data.
    m_ProbeSets[guid] = probeSet;
    m_GuidToHash[guid] = hash;
    return true;
}
