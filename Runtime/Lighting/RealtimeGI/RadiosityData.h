#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Utilities/GUID.h"

namespace GIKit
{
struct SystemCore;
struct InputWorkspace;
struct AlbedoWorkspace;
struct ProbeSetCore;
struct CubeMapCore;
} // namespace GIKit
struct GIIndexMap;
struct RadiosityNormalTexture;

// GI data hashes order as a pair of unsigned 64-bit words, the first word first.
struct GIDataHashLess
{
    bool operator()(const Hash128& a, const Hash128& b) const
    {
        uint64_t x[2], y[2];
        memcpy(x, a.bytes, sizeof(x));
        memcpy(y, b.bytes, sizeof(y));
        return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
    }
};

// A list of data hashes with the two "changed" flags its readers consume: both are raised
// whenever the list is cleared or grows. A hash is listed once.
class GIDataHashList
{
public:
    enum Reader
    {
        kReaderSync = 0,
        kReaderDebug = 1,
        kReaderCount = 2
    };

    GIDataHashList() : m_Hashes(kMemGI) {}

    const dynamic_array<Hash128>& GetHashes() const { return m_Hashes; }
    bool IsChanged(Reader reader) const { return m_Changed[reader]; }
    void ClearChanged(Reader reader) { m_Changed[reader] = false; }

    // Appends a hash that is not listed yet.
    void Add(const Hash128& hash);
    void Append(const GIDataHashList& other);
    void Clear();

private:
    void MarkChanged();

    dynamic_array<Hash128> m_Hashes;
    bool m_Changed[kReaderCount] = {false, false};
};

// What is loaded for one GI system. Every block is a GI kit block (allocation hook) except the
// chart index map (label "GI"); all belong to the repository's entry.
struct SystemRadiosityData
{
    GIKit::InputWorkspace* inputWorkspace = nullptr;
    void* visibility = nullptr;
    GIKit::SystemCore* systemCore = nullptr;
    GIKit::AlbedoWorkspace* albedoWorkspace = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    GIIndexMap* ecmGrid = nullptr;

    // The albedo and emission textures handed to the kit: albedo width × height RGBA bytes each,
    // 16-byte aligned and zeroed when made. Both are made on the first request of either; null
    // without a system core, for an empty albedo size, or when a buffer cannot be had.
    uint8_t* GetAlbedoBuffer();
    uint8_t* GetEmissionBuffer();
    // The buffers as they are, made or not.
    uint8_t* GetCurrentAlbedoBuffer() const { return m_AlbedoBuffer; }
    uint8_t* GetCurrentEmissionBuffer() const { return m_EmissionBuffer; }
    // The kit's albedo-texture size for the system core; false without one.
    bool GetAlbedoSize(int32_t& width, int32_t& height) const;

    void FreeAlbedoBuffers();
    // Frees every block and both buffers; the slots become null.
    void FreeAll();

private:
    bool CreateAlbedoBuffers();

    uint8_t* m_AlbedoBuffer = nullptr;
    uint8_t* m_EmissionBuffer = nullptr;
};

struct ProbeSetRadiosityData
{
    GIKit::ProbeSetCore* probeSetCore = nullptr;
};

// A cube map's core and its two sub-blocks, all kit blocks.
struct CubeMapRadiosityData
{
    GIKit::CubeMapCore* cubeMapCore = nullptr;
    void* subBlocks[2] = {nullptr, nullptr};
};

// The loaded precomputed GI data of the scene, keyed by data hash: systems, probe sets and cube
// maps. The loads read the data files (see GIDataFiles.h) from the folder given; each failure is
// logged by the file code ("Failed opening GI file: '%s'." or "Failed reading from: '%s'.") and
// leaves nothing half-made. Owned by the GI runtime, which hands the blocks to the kit and
// changes the repository only while the kit's workers are not reading them. Main thread only.
class RadiosityDataManager
{
public:
    using SystemMap = std::map<Hash128, SystemRadiosityData, GIDataHashLess,
                               stl_allocator<std::pair<const Hash128, SystemRadiosityData>, kMemGIId>>;
    using ProbeSetMap = std::map<Hash128, ProbeSetRadiosityData, GIDataHashLess,
                                 stl_allocator<std::pair<const Hash128, ProbeSetRadiosityData>, kMemGIId>>;
    using CubeMapMap = std::map<Hash128, CubeMapRadiosityData, GIDataHashLess,
                                stl_allocator<std::pair<const Hash128, CubeMapRadiosityData>, kMemGIId>>;

    RadiosityDataManager() = default;
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    // Each reads its kind into the system entry of the hash (made, every slot null, when missing),
    // freeing what the slot held; the entry's other slots stay. False, the entry unchanged, when
    // the file cannot be opened or read.
    bool LoadInputWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadVisibility(const std::string& folder, const Hash128& hash);
    bool LoadAlbedoWorkspace(const std::string& folder, const Hash128& hash);
    // The system core, then its normal texture and chart index map. True, with the hash in the
    // loaded-systems list, when all three load; when the normal texture or the index map fails
    // the whole entry goes, with whatever was loaded for it before.
    bool LoadSystemCore(const std::string& folder, const Hash128& hash);
    // One system in the order the kit needs its parts: input workspace, visibility, core, albedo
    // workspace. Every part is tried; any failure also logs "Failed loading system data for hash:
    // 0x<hash>" and returns false.
    bool LoadSystem(const std::string& folder, const Hash128& hash);
    // Reads the probe set's core (replacing one loaded before) and lists it as newly loaded.
    bool LoadProbeSet(const std::string& folder, const Hash128& hash);
    // Moves the newly loaded probe sets to the end of the active list.
    void MergeLoadedProbeSets();

    SystemRadiosityData* FindSystem(const Hash128& hash);
    ProbeSetRadiosityData* FindProbeSet(const Hash128& hash);
    CubeMapRadiosityData* FindCubeMap(const Hash128& hash);
    // Takes over the blocks (freeing those of an entry the hash had).
    void AddCubeMap(const Hash128& hash, const CubeMapRadiosityData& data);
    // A missing hash is ignored.
    void RemoveCubeMap(const Hash128& hash);

    void FreeAlbedoBuffers();
    void ClearSystems();
    void ClearProbeSets();
    void ClearCubeMaps();
    // Systems, probe sets, cube maps, in that order.
    void Clear();

    const SystemMap& GetSystems() const { return m_Systems; }
    const ProbeSetMap& GetProbeSets() const { return m_ProbeSets; }
    const CubeMapMap& GetCubeMaps() const { return m_CubeMaps; }
    GIDataHashList& GetLoadedSystems() { return m_LoadedSystems; }
    GIDataHashList& GetActiveProbeSets() { return m_ActiveProbeSets; }
    GIDataHashList& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    GIDataHashList& GetCubeMapHashes() { return m_CubeMapHashes; }

private:
    // The hash's entry, made with every slot null when missing.
    SystemRadiosityData& GetOrCreateSystem(const Hash128& hash);
    void EraseSystem(const Hash128& hash);

    SystemMap m_Systems;
    GIDataHashList m_LoadedSystems;
    ProbeSetMap m_ProbeSets;
    GIDataHashList m_ActiveProbeSets;
    GIDataHashList m_LoadedProbeSets;
    CubeMapMap m_CubeMaps;
    GIDataHashList m_CubeMapHashes;
};
