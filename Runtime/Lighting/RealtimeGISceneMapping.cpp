/*
 * Answers which realtime GI system, atlas or hash belongs to a renderer, a terrain or another
 * hash. The arrays refer to each other by integer index: a renderer entry names its system, a
 * system names its atlas and its first renderer, and a terrain names its first system. SystemAt,
 * FirstRendererOf and GetSystemAtlas check those indices, and the other queries go through them.
 * Renderer lookups use a sorted index that BuildRendererIndex must rebuild after m_Renderers
 * changes, while hash and terrain lookups scan their arrays. Returned pointers lead into these
 * arrays, so they last only until an array is resized.
 */
#include "Runtime/Lighting/RealtimeGISceneMapping.h"

#include <algorithm>

#include "Runtime/Lighting/LightingHash.h"
#include "Runtime/Meshes/BaseRenderer.h"

void RealtimeGISceneMapping::BuildRendererIndex()
{
    m_RendererIndex.clear();
    m_RendererIndex.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), int32_t(i)));
    // The sort must be stable: equal IDs then stay in array order, and unique, which keeps the
    // first of each run, keeps the lowest index. IDs 7, 3, 7 become (3,1), (7,0), (7,2) and end as
    // (3,1), (7,0).
    std::stable_sort(m_RendererIndex.begin(), m_RendererIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = std::unique(m_RendererIndex.begin(), m_RendererIndex.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    m_RendererIndex.erase(last, m_RendererIndex.end());
}

const RealtimeGIRendererInformation* RealtimeGISceneMapping::FindRendererInformation(InstanceID renderer) const
{
    auto found = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                                  [](const auto& pair, InstanceID id) { return pair.first < id; });
    // The search gives the first ID not below the wanted one, which may be a larger one: looking
    // for 5 among 3 and 7 lands on 7. The last test covers an index built before m_Renderers
    // shrank.
    if (found == m_RendererIndex.end() || found->first != renderer || size_t(found->second) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[size_t(found->second)];
}

const RealtimeGISystemInformation* RealtimeGISceneMapping::SystemAt(int index) const
{
    // An index of -1, the default in the stored records, means no system and gives null.
    return index >= 0 && size_t(index) < m_Systems.size() ? &m_Systems[size_t(index)] : nullptr;
}

const RealtimeGIRendererInformation* RealtimeGISceneMapping::FirstRendererOf(int systemIndex) const
{
    const RealtimeGISystemInformation* system = SystemAt(systemIndex);
    if (system == nullptr || system->rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system->rendererIndex];
}

SerializedHash128 RealtimeGISceneMapping::GetInputSystemHashForRenderer(InstanceID renderer) const
{
    const RealtimeGIRendererInformation* entry = FindRendererInformation(renderer);
    // Either step may come up empty, a renderer without an entry or an entry without a valid
    // system, and both end in the zero hash.
    const RealtimeGISystemInformation* system = entry != nullptr ? SystemAt(entry->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : SerializedHash128();
}

SerializedHash128 RealtimeGISceneMapping::GetInstanceHash(InstanceID renderer) const
{
    int terrainSystem = -1;
    // The terrain lookup goes first, so for a terrain split into several systems the answer comes
    // from its first chunk and not from whichever entry the renderer index kept.
    if (FindTerrainSystem(terrainSystem, renderer))
    {
        const RealtimeGIRendererInformation* first = FirstRendererOf(terrainSystem);
        return first != nullptr ? first->instanceHash : SerializedHash128();
    }
    const RealtimeGIRendererInformation* entry = FindRendererInformation(renderer);
    return entry != nullptr ? entry->instanceHash : SerializedHash128();
}

// Start of the system's consecutive run in m_Renderers; GetRendererCountOfSystem gives its length.
const RealtimeGIRendererInformation* RealtimeGISceneMapping::GetRenderersOfSystem(int systemIndex) const
{
    return FirstRendererOf(systemIndex);
}

int RealtimeGISceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    const RealtimeGISystemInformation* system = SystemAt(systemIndex);
    return system != nullptr ? int(system->rendererSize) : 0;
}

void RealtimeGISceneMapping::GetRadiositySystemHashes(dynamic_array<SerializedHash128>& hashes) const
{
    // Entry i belongs to system i. Earlier contents are replaced, and systems that share a hash
    // each keep their own entry.
    hashes.resize(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

bool RealtimeGISceneMapping::FindTerrainSystem(int& systemIndex, InstanceID terrain, int* numChunksInX,
                                               int* numChunksInY) const
{
    for (const RealtimeGITerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // A terrain is recognised by the instance ID of its first system's first renderer. On
        // failure the output arguments stay untouched, and the two chunk counts may be left out.
        const RealtimeGIRendererInformation* first = FirstRendererOf(chunks.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrain)
            continue;
        systemIndex = chunks.firstSystemId;
        if (numChunksInX != nullptr)
            *numChunksInX = chunks.numChunksInX;
        if (numChunksInY != nullptr)
            *numChunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool RealtimeGISceneMapping::GetTerrainChunkUVST(Vector4f& uvst, InstanceID terrain,
                                                 const SerializedHash128& systemHash) const
{
    for (const RealtimeGITerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const RealtimeGIRendererInformation* first = FirstRendererOf(chunks.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrain)
            continue;
        const int nx = chunks.numChunksInX;
        const int ny = chunks.numChunksInY;
        // Guards the divisions and the modulo below. The scan goes on, since a later record may
        // match the same terrain.
        if (nx <= 0 || ny <= 0)
            continue;
        for (int j = 0; j < nx * ny; ++j)
        {
            const RealtimeGISystemInformation* system = SystemAt(chunks.firstSystemId + j);
            // A chunk whose system index is out of range is passed over, and the remaining chunks
            // are still tried.
            if (system == nullptr || !HashesEqual(system->inputSystemHash, systemHash))
                continue;
            const float sx = 1.0f / float(nx);
            const float sy = 1.0f / float(ny);
            // With 4 by 2 chunks, chunk 6 is column 2, row 1, which gives scale (0.25, 0.5) and
            // offset (0.5, 0.5).
            uvst = Vector4f(sx, sy, float(j % nx) * sx, float(j / nx) * sy);
            return true;
        }
    }
    return false;
}

bool RealtimeGISceneMapping::GetTerrainChunkCount(int& numChunksInX, int& numChunksInY,
                                                  const SerializedHash128& systemHash) const
{
    for (const RealtimeGITerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // Compares the hash with the terrain's first system only, whereas GetTerrainChunkUVST
        // tries every chunk.
        const RealtimeGISystemInformation* system = SystemAt(chunks.firstSystemId);
        if (system == nullptr || !HashesEqual(system->inputSystemHash, systemHash))
            continue;
        numChunksInX = chunks.numChunksInX;
        numChunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

int RealtimeGISceneMapping::FindSystemIndex(const SerializedHash128& inputSystemHash) const
{
    // The first match wins when several systems share an input hash.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (HashesEqual(m_Systems[i].inputSystemHash, inputSystemHash))
            return int(i);
    return -1;
}

const RealtimeGISystemInformation* RealtimeGISceneMapping::FindSystemInformation(
    const SerializedHash128& inputSystemHash) const
{
    // A failed search passes -1 on, which SystemAt turns into null.
    return SystemAt(FindSystemIndex(inputSystemHash));
}

bool RealtimeGISceneMapping::HasRadiositySystem(const SerializedHash128& radiositySystemHash) const
{
    return std::any_of(m_Systems.begin(), m_Systems.end(), [&](const RealtimeGISystemInformation& system) {
        return HashesEqual(system.radiositySystemHash, radiositySystemHash);
    });
}

const RealtimeGISystemAtlasInformation* RealtimeGISceneMapping::GetSystemAtlas(
    const RealtimeGISystemInformation* system) const
{
    // Null is accepted so that GetSystemAtlasForHash can pass on a failed lookup directly.
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const RealtimeGISystemAtlasInformation* RealtimeGISceneMapping::GetSystemAtlasForHash(
    const SerializedHash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystemInformation(inputSystemHash));
}

Vector4f GetDynamicLightmapSTForRenderer(const BaseRenderer* renderer, const RealtimeGIRendererInformation& entry)
{
    const Vector4f& st = entry.dynamicLightmapSTInSystem;
    // A static batch mesh ID of 0 marks a renderer that isn't batched, and its entry applies
    // unchanged.
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return st;
    // The batched mesh already carries the renderer's own scale-offset; undo it.
    const Vector4f& own = renderer->GetLightmapST(1);
    // The mesh holds u' = own.x * u + own.z, and the result must map u' to st.x * u + st.z. With
    // st.x 0.5, st.z 0.25, own.x 0.25 and own.z 0.5, the scale is 2 and the offset -0.75: u = 1 is
    // stored as 0.75 and maps to 0.75, the same as 0.5 + 0.25. This needs own.x and own.y to be
    // non-zero.
    return Vector4f(st.x * (1.0f / own.x), st.y * (1.0f / own.y), st.z - st.x * (own.z / own.x),
                    st.w - st.y * (own.w / own.y));
}
