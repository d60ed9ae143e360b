/*
 * Loads precomputed GI data from files named by hash and owns it in maps of systems, probe sets
 * and cube maps. Each loader reads into a local first and touches the map entry after the read has
 * succeeded, so a failed read leaves older data alone; the system core is the exception, as it
 * drops the entry when one of its companion files fails. Hash lists record what was loaded and
 * raise change flags. The entries hold raw pointers, so they are freed explicitly before they
 * leave a map.
 */
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitRecords.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"
#include "Runtime/Lighting/RealtimeGI/GIFileStream.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityNormalTexture.h"

namespace
{
const char kAlbedoDescription[] = "albedoTextureData";
const char kEmissionDescription[] = "emissiveTextureData";
const char kVisibilityDescription[] = "GIKit visibility";
const char kCubeMapDescription[] = "GIKit cube map";

// Wanted sections of each kit record: only the third optional section of the input workspace,
// none of the core's, the albedo workspace's material section, every section of a probe set.
const uint32_t kInputWorkspaceSections = 4;
const uint32_t kSystemCoreSections = 0;
const uint32_t kAlbedoWorkspaceSections = 1;
const uint32_t kProbeSetSections = 0xFFFFFFFFu;

// Opens the hash's file of the kind (the three kit cores carry the platform suffix) and runs
// read on it; a failed read is reported with the file's name.
template<class Read>
bool ReadGIFile(const std::string& folder, const Hash128& hash, const char* kind, bool platformSuffix, Read read)
{
    // The kind becomes the file extension: "vis" is used as it is, while "iws" with the suffix
    // wanted becomes "iws.", followed by the platform tag.
    std::string extension = kind;
    if (platformSuffix)
        extension = extension + "." + GetGIPlatformTag(-1);
    const std::string name = BuildGIDataFileName(hash, extension.c_str());
    FileAccessor accessor;
    // A file that cannot be opened returns here, before the read error below, which is kept for
    // files that opened but could not be read.
    if (!OpenGIDataFile(accessor, folder, name))
        return false;
    bool ok;
    {
        GIFileStream stream(accessor);
        ok = read(stream);
    }
    if (!ok)
        LogMessageFormat(kLogModeError, 0, __LINE__, "Failed reading from: '%s'.\n", name.c_str());
    return ok;
}

// Reads a record kind into record, freeing what it held; record is untouched on failure.
template<class Record, class Reader>
bool ReadRecord(const std::string& folder, const Hash128& hash, const char* kind, bool platformSuffix, Reader reader,
                uint32_t sections, Record*& record)
{
    Record* loaded = nullptr;
    if (!ReadGIFile(folder, hash, kind, platformSuffix, [&](GIFileStream& stream) {
            loaded = reader(stream, sections);
            return loaded != nullptr;
        }))
        return false;
    GIKit::FreeRecord(record);
    record = loaded;
    return true;
}

void FreeVisibility(void* visibility)
{
    GIKit::Free(visibility, __FILE__, __LINE__, kVisibilityDescription);
}

void FreeCubeMap(CubeMapRadiosityData& data)
{
    GIKit::Free(data.cubeMapCore, __FILE__, __LINE__, kCubeMapDescription);
    GIKit::Free(data.subBlocks[0], __FILE__, __LINE__, kCubeMapDescription);
    GIKit::Free(data.subBlocks[1], __FILE__, __LINE__, kCubeMapDescription);
    // Clearing the entry drops the freed pointers, so it can be filled again or freed again
    // without touching them.
    data = CubeMapRadiosityData();
}
} // namespace

// Keeps the hashes unique and in the order they were added. The search is linear, and a hash
// already listed returns early without raising the change flags.
void GIDataHashList::Add(const Hash128& hash)
{
    for (const Hash128& listed : m_Hashes)
    {
        if (memcmp(listed.bytes, hash.bytes, sizeof(hash.bytes)) == 0)
            return;
    }
    m_Hashes.push_back(hash);
    MarkChanged();
}

// Goes through Add, so hashes already listed are skipped and the flags rise just when something
// new comes in.
void GIDataHashList::Append(const GIDataHashList& other)
{
    for (const Hash128& hash : other.m_Hashes)
        Add(hash);
}

// Raises the change flags even when the list was already empty.
void GIDataHashList::Clear()
{
    m_Hashes.clear();
    MarkChanged();
}

void GIDataHashList::MarkChanged()
{
    for (bool& changed : m_Changed)
        changed = true;
}

bool SystemRadiosityData::GetAlbedoSize(int32_t& width, int32_t& height) const
{
    if (systemCore == nullptr)
        return false;
    GIKit::GetAlbedoTextureSize(*systemCore, width, height);
    return true;
}

// Makes the albedo and emission buffers as a pair, both or neither. The size comes from the system
// core, so without a core this fails and leaves existing buffers alone; once the size is known the
// old pair is freed, even if the new size turns out to be unusable.
bool SystemRadiosityData::CreateAlbedoBuffers()
{
    int32_t width = 0, height = 0;
    if (!GetAlbedoSize(width, height))
        return false;
    FreeAlbedoBuffers();
    if (width <= 0 || height <= 0)
        return false;
    // Four bytes per texel: 64 x 32 gives 8192 bytes for each buffer. The factors are widened
    // first so that the product is not computed in 32-bit int.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    m_AlbedoBuffer = static_cast<uint8_t*>(GIKit::Allocate(bytes, 16, __FILE__, __LINE__, kAlbedoDescription));
    m_EmissionBuffer = static_cast<uint8_t*>(GIKit::Allocate(bytes, 16, __FILE__, __LINE__, kEmissionDescription));
    // If one allocation succeeded and the other did not, the successful one is released here.
    if (m_AlbedoBuffer == nullptr || m_EmissionBuffer == nullptr)
    {
        FreeAlbedoBuffers();
        return false;
    }
    memset(m_AlbedoBuffer, 0, bytes);
    memset(m_EmissionBuffer, 0, bytes);
    return true;
}

// The first request creates both buffers, zeroed. A null result means no core, an empty size or a
// failed allocation, and the next call tries again. The pointer is valid until the buffers are
// freed or created anew.
uint8_t* SystemRadiosityData::GetAlbedoBuffer()
{
    if (m_AlbedoBuffer == nullptr && !CreateAlbedoBuffers())
        return nullptr;
    return m_AlbedoBuffer;
}

uint8_t* SystemRadiosityData::GetEmissionBuffer()
{
    if (m_EmissionBuffer == nullptr && !CreateAlbedoBuffers())
        return nullptr;
    return m_EmissionBuffer;
}

void SystemRadiosityData::FreeAlbedoBuffers()
{
    GIKit::Free(m_AlbedoBuffer, __FILE__, __LINE__, kAlbedoDescription);
    GIKit::Free(m_EmissionBuffer, __FILE__, __LINE__, kEmissionDescription);
    // Null marks the buffers as absent, which makes the next request create a fresh pair.
    m_AlbedoBuffer = nullptr;
    m_EmissionBuffer = nullptr;
}

// Releases each member through the function that matches its kind, then resets the struct so that
// no freed pointer remains in it.
void SystemRadiosityData::FreeAll()
{
    GIKit::FreeRecord(inputWorkspace);
    FreeVisibility(visibility);
    GIKit::FreeRecord(systemCore);
    GIKit::FreeRecord(albedoWorkspace);
    DestroyRadiosityNormalTexture(normalTexture);
    DestroyGIIndexMap(ecmGrid);
    FreeAlbedoBuffers();
    *this = SystemRadiosityData();
}

RadiosityDataManager::~RadiosityDataManager()
{
    Clear();
}

SystemRadiosityData& RadiosityDataManager::GetOrCreateSystem(const Hash128& hash)
{
    // An existing entry is kept as it is.
    return m_Systems.try_emplace(hash).first->second;
}

void RadiosityDataManager::EraseSystem(const Hash128& hash)
{
    const auto it = m_Systems.find(hash);
    if (it == m_Systems.end())
        return;
    // The members are freed before the entry goes, as the map holds the last pointers to them.
    it->second.FreeAll();
    m_Systems.erase(it);
}

bool RadiosityDataManager::LoadInputWorkspace(const std::string& folder, const Hash128& hash)
{
    // ReadRecord fills this local, not the entry, so a failed read neither creates an entry nor
    // replaces an older workspace.
    GIKit::InputWorkspace* workspace = nullptr;
    if (!ReadRecord(folder, hash, "iws", true, ReadInputWorkspace, kInputWorkspaceSections, workspace))
        return false;
    SystemRadiosityData& system = GetOrCreateSystem(hash);
    GIKit::FreeRecord(system.inputWorkspace);
    system.inputWorkspace = workspace;
    return true;
}

// Visibility is a plain kit allocation and not a record, so it is read through ReadGIFile directly
// and released with FreeVisibility.
bool RadiosityDataManager::LoadVisibility(const std::string& folder, const Hash128& hash)
{
    void* visibility = nullptr;
    if (!ReadGIFile(folder, hash, "vis", false, [&](GIFileStream& stream) {
            visibility = ReadVisibilityData(stream);
            return visibility != nullptr;
        }))
        return false;
    SystemRadiosityData& system = GetOrCreateSystem(hash);
    FreeVisibility(system.visibility);
    system.visibility = visibility;
    return true;
}

bool RadiosityDataManager::LoadAlbedoWorkspace(const std::string& folder, const Hash128& hash)
{
    GIKit::AlbedoWorkspace* workspace = nullptr;
    if (!ReadRecord(folder, hash, "taw", false, ReadAlbedoWorkspace, kAlbedoWorkspaceSections, workspace))
        return false;
    SystemRadiosityData& system = GetOrCreateSystem(hash);
    GIKit::FreeRecord(system.albedoWorkspace);
    system.albedoWorkspace = workspace;
    return true;
}

// Needs three files: the core, the normal texture and the index map. If either of the last two
// fails, the whole entry for the hash is erased, including data that other loaders put there.
bool RadiosityDataManager::LoadSystemCore(const std::string& folder, const Hash128& hash)
{
    GIKit::SystemCore* core = nullptr;
    if (!ReadRecord(folder, hash, "rsc", true, ReadSystemCore, kSystemCoreSections, core))
        return false;
    SystemRadiosityData& system = GetOrCreateSystem(hash);
    GIKit::FreeRecord(system.systemCore);
    system.systemCore = core;

    RadiosityNormalTexture* normals = nullptr;
    const bool normalsRead = ReadGIFile(folder, hash, "rnt", false, [&](GIFileStream& stream) {
        normals = ReadRadiosityNormalTexture(stream);
        return normals != nullptr;
    });
    GIIndexMap* grid = nullptr;
    // The index map is tried only after the normals were read, so gridRead being true means that
    // both succeeded.
    const bool gridRead = normalsRead && ReadGIFile(folder, hash, "ecm", false, [&](GIFileStream& stream) {
                              grid = CreateGIIndexMap(0, 0);
                              return grid != nullptr && ReadGIIndexMap(*grid, stream);
                          });
    if (!gridRead)
    {
        DestroyRadiosityNormalTexture(normals);
        // The map is created before it is read, so it can exist even though reading failed.
        DestroyGIIndexMap(grid);
        // This ends the life of the entry that system refers to, so the reference must not be used
        // afterwards.
        EraseSystem(hash);
        return false;
    }
    DestroyRadiosityNormalTexture(system.normalTexture);
    system.normalTexture = normals;
    DestroyGIIndexMap(system.ecmGrid);
    system.ecmGrid = grid;
    // The hash is listed once the core, normals and grid are all in the entry.
    m_LoadedSystems.Add(hash);
    return true;
}

// Attempts all four parts and succeeds when all of them do.
bool RadiosityDataManager::LoadSystem(const std::string& folder, const Hash128& hash)
{
    bool ok = LoadInputWorkspace(folder, hash);
    // The load stands on the left of && so that it runs even when ok is already false. If the
    // visibility fails, the core and albedo workspace are still loaded and the result is false.
    ok = LoadVisibility(folder, hash) && ok;
    ok = LoadSystemCore(folder, hash) && ok;
    ok = LoadAlbedoWorkspace(folder, hash) && ok;
    if (!ok)
        LogMessageFormat(kLogModeError, 0, __LINE__, "Failed loading system data for hash: 0x%s", Hash128ToHexString(hash).c_str());
    return ok;
}

bool RadiosityDataManager::LoadProbeSet(const std::string& folder, const Hash128& hash)
{
    GIKit::ProbeSetCore* core = nullptr;
    if (!ReadRecord(folder, hash, "rpc", true, ReadProbeSetCore, kProbeSetSections, core))
        return false;
    ProbeSetRadiosityData& probeSet = m_ProbeSets.try_emplace(hash).first->second;
    GIKit::FreeRecord(probeSet.probeSetCore);
    probeSet.probeSetCore = core;
    m_LoadedProbeSets.Add(hash);
    return true;
}

// Moves the newly loaded hashes to the active list: active A, B and loaded B, C give active A, B,
// C and an empty loaded list. The probe data itself stays in m_ProbeSets.
void RadiosityDataManager::MergeLoadedProbeSets()
{
    m_ActiveProbeSets.Append(m_LoadedProbeSets);
    m_LoadedProbeSets.Clear();
}

// Looks up without creating: an unknown hash gives null. The pointer must not be kept past the
// erasing of the entry.
SystemRadiosityData* RadiosityDataManager::FindSystem(const Hash128& hash)
{
    const auto it = m_Systems.find(hash);
    return it != m_Systems.end() ? &it->second : nullptr;
}

ProbeSetRadiosityData* RadiosityDataManager::FindProbeSet(const Hash128& hash)
{
    const auto it = m_ProbeSets.find(hash);
    return it != m_ProbeSets.end() ? &it->second : nullptr;
}

CubeMapRadiosityData* RadiosityDataManager::FindCubeMap(const Hash128& hash)
{
    const auto it = m_CubeMaps.find(hash);
    return it != m_CubeMaps.end() ? &it->second : nullptr;
}

// Takes over the buffers that data points to, which must come from the kit's allocation since
// FreeCubeMap returns them there. They must not be the ones the entry already holds, because those
// are freed before the copy.
void RadiosityDataManager::AddCubeMap(const Hash128& hash, const CubeMapRadiosityData& data)
{
    CubeMapRadiosityData& entry = m_CubeMaps.try_emplace(hash).first->second;
    FreeCubeMap(entry);
    entry = data;
    m_CubeMapHashes.Add(hash);
}

void RadiosityDataManager::RemoveCubeMap(const Hash128& hash)
{
    const auto it = m_CubeMaps.find(hash);
    if (it == m_CubeMaps.end())
        return;
    FreeCubeMap(it->second);
    m_CubeMaps.erase(it);
}

// Drops the texture buffers of all systems but keeps their loaded data, so a later request for a
// buffer makes it again, zeroed.
void RadiosityDataManager::FreeAlbedoBuffers()
{
    for (auto& entry : m_Systems)
        entry.second.FreeAlbedoBuffers();
}

void RadiosityDataManager::ClearSystems()
{
    // The entries are freed one by one first, because clearing the map alone would lose their raw
    // pointers.
    for (auto& entry : m_Systems)
        entry.second.FreeAll();
    m_Systems.clear();
    m_LoadedSystems.Clear();
}

// Empties both hash lists along with the map, so neither names a probe set that is gone.
void RadiosityDataManager::ClearProbeSets()
{
    for (auto& entry : m_ProbeSets)
        GIKit::FreeRecord(entry.second.probeSetCore);
    m_ProbeSets.clear();
    m_ActiveProbeSets.Clear();
    m_LoadedProbeSets.Clear();
}

void RadiosityDataManager::ClearCubeMaps()
{
    for (auto& entry : m_CubeMaps)
        FreeCubeMap(entry.second);
    m_CubeMaps.clear();
    m_CubeMapHashes.Clear();
}

void RadiosityDataManager::Clear()
{
    ClearSystems();
    ClearProbeSets();
    ClearCubeMaps();
}
