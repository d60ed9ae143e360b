/*
 * Keeps one navigation mesh built from the loaded data assets, and drives the crowd, the carving
 * and the off-mesh links that work on it. The first asset loaded creates the mesh and fixes its
 * bake parameters; each load becomes a surface whose ID ties together its tiles, height data and
 * links, and the mesh goes with the last surface. Per frame, Update applies finished carving,
 * refreshes the links, steps the crowd and writes agent transforms back, then the post update
 * feeds obstacles to the crowd or the carving and schedules new carving. Baked blobs are read in
 * place, so an asset must outlive its surfaces.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Navigation/Carving/NavMeshCarving.h"
#include "Runtime/Navigation/Components/NavMeshAgent.h"
#include "Runtime/Navigation/Components/NavMeshObstacle.h"
#include "Runtime/Navigation/Components/OffMeshLink.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
NavMeshManager* g_NavMeshManager = nullptr;

const int kQueryNodes = 4096;
// An area is used as a bit of a 32-bit flag word, 1u << area, so 31 is the last one that fits.
const int kMaxAreaIndex = 31;
// Sizes both the static job array and the share counts in UpdateCrowd; AgentTransformJobCount
// clamps to it.
const int kMaxTransformJobs = 16;
const char kAgentAndObstacleWarning[] = "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

// Rewritten every frame by the write-back.
AgentTransformJobData s_TransformJobs[kMaxTransformJobs];

// Handles one contiguous slice of the agents. The slices don't overlap, so parallel jobs write to
// different elements of the shared arrays. A mask of 0 tells UpdateCrowd that there is no move to
// report for that agent.
void SyncAgentTransformsJob(void* data, unsigned index)
{
    AgentTransformJobData& job = static_cast<AgentTransformJobData*>(data)[index];
    for (int i = 0; i < job.count; ++i)
    {
        job.transforms[i] = nullptr;
        job.changeMasks[i] = uint32_t(job.agents[i]->UpdateTransformFromCrowd(job.transforms[i], job.deltaTime));
    }
}

// Removes an entry in constant time by moving the last one into its place, so the order of entries
// is not kept. The moved entry's owner has its handle rewritten: removing index 1 of 4 puts entry
// 3 in slot 1 and sets that owner's handle to 1. The caller's index becomes -1, so a repeated call
// returns at the range check.
template<class Entry, class Handle>
void SwapRemove(dynamic_array<Entry>& entries, int& index, Handle handleOf)
{
    if (index < 0 || size_t(index) >= entries.size())
        return;
    const size_t last = entries.size() - 1;
    if (size_t(index) != last)
    {
        entries[size_t(index)] = entries[last];
        handleOf(entries[size_t(index)]) = index;
    }
    entries.pop_back();
    index = -1;
}

// Reports exhaustion by returning null, which is why each navAlloc in this file is followed by a
// null test.
void* NavAllocate(size_t size)
{
    return AllocateWithLabel(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void NavFree(void* block)
{
    FreeWithLabel(block, kMemAI);
}
// Temporary blocks carry their own label, and NavFreeTemp has to release them under the same one.
void* NavAllocateTemp(size_t size)
{
    return AllocateWithLabel(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void NavFreeTemp(void* block)
{
    FreeWithLabel(block, kMemTempAlloc);
}
void* NavReallocate(void* block, size_t size)
{
    return ReallocateWithLabel(block, size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

// Reads the whole callback set, changes two slots and writes it back, so the callbacks of other
// systems stay in place.
void ResetNavigationSlots(PlayerLoopCallbacks::Callback update, PlayerLoopCallbacks::Callback postUpdate)
{
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.navigationUpdate = update;
    loop.navigationPostUpdate = postUpdate;
    SetPlayerLoopCallbacks(loop);
}
} // namespace

// The hooks are set before the manager makes its first navAlloc.
NavMeshManager::NavMeshManager()
{
    SetNavMemoryHooks(NavMemoryHooks{&NavAllocate, &NavFree, &NavAllocateTemp, &NavFreeTemp, &NavReallocate});
}

NavMeshManager::~NavMeshManager()
{
    // The carving waits for its jobs, which read the surfaces, before the mesh goes.
    ZOLVA_DELETE(m_Carving, kMemAI);
    m_Carving = nullptr;
    // Agents leave the crowd during the mesh cleanup, so the crowd has to exist until that is
    // done.
    CleanupMesh();
    DestroyCrowd();
    // Last, because the two calls above still release memory through navFree.
    ResetNavMemoryHooks();
}

// Compares four bake parameters with a tolerance of 1e-5, so a radius of 0.5 matches 0.500001 but
// not 0.51.
bool NavMeshManager::ParamsMatch(const NavMeshParams& params) const
{
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-5f; };
    return near(params.tileSize, m_NavMeshParams.tileSize) && near(params.walkableHeight, m_NavMeshParams.walkableHeight) &&
           near(params.walkableRadius, m_NavMeshParams.walkableRadius) && near(params.walkableClimb, m_NavMeshParams.walkableClimb);
}

// Returns the new surface's ID, or 0 on failure. With no mesh yet, the data's own parameters are
// taken for it; once a mesh exists, the data has to match what it was built with.
int NavMeshManager::LoadData(NavMeshData& data)
{
    if (m_Mesh == nullptr)
    {
        InitializeNavMesh(data);
        // Also reached without an error message when the data has no tiles.
        if (m_Mesh == nullptr)
            return 0;
    }
    else if (!ParamsMatch(data.GetNavMeshParams()))
    {
        ErrorString("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    const int id = LoadSurface(data);
    if (id == 0)
    {
        // A mesh made just for this data must not stay behind empty, or its parameters would be
        // held against the next data to load.
        if (m_Surfaces.empty())
            CleanupMesh();
        return 0;
    }
    // Agents that could not join the crowd while there was no mesh get another chance now.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->CreateAgentIfMissing();
    return id;
}

// Builds the mesh, its queries and the crowd, in that order, as the later ones take the earlier
// ones. Each failure goes through InitializeFailed, which tears everything down again, so LoadData
// can tell success by m_Mesh alone.
void NavMeshManager::InitializeNavMesh(const NavMeshData& data)
{
    CleanupMesh();
    if (const_cast<NavMeshData&>(data).GetNavMeshTiles().empty())
        return;
    m_NavMeshParams = data.GetNavMeshParams();
    m_Mesh = NavMesh::Create();
    if (m_Mesh == nullptr)
        return InitializeFailed("Out of memory");
    if (NavStatusFailed(m_Mesh->setup(m_NavMeshParams)))
        return InitializeFailed("Initialization");
    m_Query = NavMeshQuery::Create(m_Mesh, kQueryNodes);
    if (m_Query == nullptr)
        return InitializeFailed("Query allocation");
    void* memory = navAlloc(sizeof(HeightMeshQuery));
    if (memory == nullptr)
        return InitializeFailed("Height query allocation");
    // Built in navAlloc memory, so CleanupMesh has to call the destructor by hand and then
    // navFree.
    m_HeightQuery = new (memory) HeightMeshQuery();
    // The climb gets five per cent of slack: 0.4 is passed as 0.42.
    m_HeightQuery->Init(m_NavMeshParams.walkableClimb * 1.05f, m_NavMeshParams.cellSize);
    // The bound is ten times the baked radius, so 0.5 gives 5.
    if (!InitializeCrowd(m_NavMeshParams.walkableRadius * 10.0f))
        return InitializeFailed("Crowd initialization");
    InitializeCarving();
}

// The carving is made once and outlives CleanupMesh; a later mesh uses the same object.
void NavMeshManager::InitializeCarving()
{
    if (m_Carving == nullptr)
        m_Carving = ZOLVA_NEW(NavMeshCarving, kMemAI)(*this);
}

// Brings outstanding carve results into the mesh. It runs before a surface is added or removed and
// at the start of Update, so none of them works on tiles that are still being replaced.
void NavMeshManager::FinishCarving()
{
    if (m_Carving != nullptr)
        m_Carving->ApplyCarveResults();
}

void NavMeshManager::DestroyCrowd()
{
    if (m_Crowd == nullptr)
        return;
    m_Crowd->~CrowdManager();
    navFree(m_Crowd);
    m_Crowd = nullptr;
}

// The crowd is kept when a mesh is cleaned up, so a later mesh normally just gets attached to the
// existing one. Returns false if the crowd can't be made or does not accept the mesh.
bool NavMeshManager::InitializeCrowd(float radiusBound)
{
    if (m_Crowd == nullptr)
    {
        void* memory = navAlloc(sizeof(CrowdManager));
        if (memory == nullptr)
            return false;
        m_Crowd = new (memory) CrowdManager();
        // A crowd that could not start is not kept half made: the next mesh tries afresh.
        if (!m_Crowd->Init(4))
        {
            DestroyCrowd();
            return false;
        }
        SetManagerAvoidancePatterns(*m_Crowd);
    }
    // Copied again for each new mesh, since CleanupMesh puts both settings back to their defaults.
    m_Crowd->predictionTime = m_PredictionTime;
    m_Crowd->pathIterationsPerFrame = m_PathIterationsPerFrame;
    return m_Crowd->SetNavMesh(m_Mesh, m_HeightQuery, kQueryNodes, radiusBound);
}

void NavMeshManager::InitializeFailed(const char* stage)
{
    ErrorStringMsg("Creating NavMesh failed: '%s'", stage);
    CleanupMesh();
}

// Adds the data's tiles, height data and automatic links under a fresh ID and returns it, or 0 if
// a tile is refused. The surface is recorded only at the end, so a failed load leaves no entry in
// m_Surfaces.
int NavMeshManager::LoadSurface(NavMeshData& data)
{
    FinishCarving();
    // 0 means failure to the callers, so numbering starts at 1 and skips 0 when the counter wraps.
    // A failed load uses up its ID too: if surface 2 fails, the next one is 3.
    const uint32_t id = m_NextSurfaceId == 0 ? 1 : m_NextSurfaceId;
    m_NextSurfaceId = id + 1;
    NavMeshSurface surface;
    surface.data = &data;
    std::vector<NavMeshTileData>& tiles = data.GetNavMeshTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        dynamic_array<uint8_t>& blob = tiles[i].m_MeshData;
        // An empty blob stands for a tile without content and is no error.
        if (blob.empty())
            continue;
        NavMeshPolyRef ref = 0;
        // The flags are 0, not kTileFreeBlob as for carved tiles: these bytes belong to the data,
        // and the mesh must not free them.
        const NavMeshStatus status = m_Mesh->insertTile(blob.data(), int(blob.size()), 0, id, &ref);
        if (NavStatusFailed(status))
        {
            if ((status & (kNavWrongMagic | kNavWrongVersion)) != 0)
                ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if ((status & kNavOutOfMemory) != 0)
                ErrorString("Loading NavMesh failed - out of memory.");
            else
                ErrorStringMsg("Loading NavMesh tile #%i failed. Error code: %x", int(i), status);
            // The tiles this data already added would stay under an ID nothing records.
            for (const NavMeshSurface::TilePosition& tile : surface.tiles)
                m_Mesh->eraseTile(m_Mesh->tileRefAt(tile.x, tile.y, id), nullptr, nullptr);
            return 0;
        }
        // Positions are stored and not tile references, because carving can erase a tile and
        // insert another in its place. The position and the surface ID still find whichever tile
        // is there at removal.
        const NavMeshTileHeader* header = m_Mesh->tileByRef(ref)->header;
        surface.tiles.push_back(NavMeshSurface::TilePosition{header->x, header->y});
    }
    // The height query is given pointers to the data's own arrays, which must stay put until
    // RemoveData.
    m_HeightQuery->AddData(int(id), &data.GetHeightMeshes(), &data.GetHeightmaps(), data.GetName());
    for (const AutoOffMeshLinkData& link : data.GetOffMeshLinks())
    {
        // A larger area would shift 1u out of its 32 bits below, so the link is left out and
        // loading goes on.
        if (link.m_Area > kMaxAreaIndex)
            continue;
        // The zeroed userId stays 0, which marks a link without a component; Update passes over
        // such links.
        NavMeshConnectionParams params{};
        params.start[0] = link.m_Start.x;
        params.start[1] = link.m_Start.y;
        params.start[2] = link.m_Start.z;
        params.end[0] = link.m_End.x;
        params.end[1] = link.m_End.y;
        params.end[2] = link.m_End.z;
        params.radius = link.m_Radius;
        params.costOverride = -1.0f;
        params.direction = link.m_LinkDirection;
        params.flags = 1u << link.m_Area;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        // A link the mesh does not take is dropped without failing the load.
        if (const NavMeshPolyRef ref = m_Mesh->addConnection(params); ref != 0)
            surface.connections.push_back(ref);
    }
    m_Surfaces.emplace(int(id), std::move(surface));
    if (m_Carving != nullptr)
        m_Carving->AddSurface(int(id));
    return int(id);
}

// Takes a surface's height data, tiles and links out again. An unknown ID changes nothing beyond
// the carve results applied first.
void NavMeshManager::RemoveSurface(int surfaceId)
{
    FinishCarving();
    auto it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end())
        return;
    m_HeightQuery->RemoveData(surfaceId);
    for (const NavMeshSurface::TilePosition& tile : it->second.tiles)
    {
        // Carving may have removed the tile altogether, in which case there is no reference to
        // erase.
        if (const NavMeshPolyRef ref = m_Mesh->tileRefAt(tile.x, tile.y, uint32_t(surfaceId)); ref != 0)
            m_Mesh->eraseTile(ref, nullptr, nullptr);
    }
    for (NavMeshPolyRef ref : it->second.connections)
        m_Mesh->removeConnection(ref);
    m_Surfaces.erase(it);
    // With the mesh gone, the next data may bring different bake settings.
    if (m_Surfaces.empty())
        CleanupMesh();
}

// Removes every surface made from this data, which may have been loaded more than once. The IDs
// are gathered first, because RemoveSurface erases from the map this loop walks.
void NavMeshManager::UnloadData(const NavMeshData& data)
{
    std::vector<int> ids;
    for (const auto& [id, surface] : m_Surfaces)
    {
        if (surface.data == &data)
            ids.push_back(id);
    }
    for (int id : ids)
        RemoveSurface(id);
}

// Drops the mesh and all that refers to it, but keeps the crowd and the carving. Agents and links
// let go first, while the mesh and crowd are still there to be told; the queries go before the
// mesh they were set up for.
void NavMeshManager::CleanupMesh()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowd();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->RemoveLink();
    NavMeshQuery::Destroy(m_Query);
    m_Query = nullptr;
    if (m_HeightQuery != nullptr)
    {
        m_HeightQuery->~HeightMeshQuery();
        navFree(m_HeightQuery);
        m_HeightQuery = nullptr;
    }
    NavMesh::Destroy(m_Mesh);
    m_Mesh = nullptr;
    // The next surface gets ID 1 again.
    m_NextSurfaceId = 0;
    // Tiles need no erasing one by one, since the mesh that held them is already destroyed.
    m_Surfaces.clear();
    m_PredictionTime = 2.0f;
    m_PathIterationsPerFrame = 100;
}

// Adds to what the set already holds; data loaded twice appears once.
void NavMeshManager::CollectLoadedData(std::set<int>& instanceIDs) const
{
    for (const auto& entry : m_Surfaces)
        instanceIDs.insert(entry.second.data->GetInstanceID());
}

// Returns 0 without a mesh or for an area outside 0 to 31. The radius is the one the mesh was
// baked with. Update later reads userId back as the instance ID of an OffMeshLink.
NavMeshPolyRef NavMeshManager::AddOffMeshConnection(const float* start, const float* end, uint32_t userId, bool bidirectional, int area)
{
    if (m_Mesh == nullptr || area < 0 || area > kMaxAreaIndex)
        return 0;
    NavMeshConnectionParams params{};
    navVcopy(params.start, start);
    navVcopy(params.end, end);
    params.radius = m_NavMeshParams.walkableRadius;
    params.costOverride = -1.0f;
    params.direction = bidirectional ? 1 : 0;
    // The flag is the area's bit: area 3 gives 8.
    params.flags = 1u << area;
    params.area = uint8_t(area);
    params.userId = userId;
    return m_Mesh->addConnection(params);
}

NavMeshStatus NavMeshManager::RemoveOffMeshConnection(NavMeshPolyRef ref)
{
    return m_Mesh != nullptr ? m_Mesh->removeConnection(ref) : kNavFailure;
}

NavMeshStatus NavMeshManager::SetOffMeshConnectionCost(NavMeshPolyRef ref, float cost)
{
    // Any negative cost is stored as -1, the value new connections start with.
    return m_Mesh != nullptr ? m_Mesh->setConnectionCost(ref, cost < 0.0f ? -1.0f : cost) : kNavFailure;
}

// A connection is inactive when its flags are 0. Its area is kept meanwhile, so activating it can
// rebuild the flags: area 3 gives 1 << 3 = 8. A connection already in the wanted state is not
// written.
void NavMeshManager::SetOffMeshConnectionActive(NavMeshPolyRef ref, bool active)
{
    if (m_Mesh == nullptr)
        return;
    uint32_t flags = 0;
    uint8_t area = 0;
    m_Mesh->polyFlagsAndArea(ref, &flags, &area);
    if (active && flags == 0)
        m_Mesh->setConnectionFlags(ref, 1u << area);
    else if (!active && flags != 0)
        m_Mesh->setConnectionFlags(ref, 0);
}

// On false the three outputs are left untouched.
bool NavMeshManager::GetOffMeshConnectionEndPoints(NavMeshPolyRef ref, float* start, float* end, float& radius) const
{
    const NavMeshConnection* connection = m_Mesh != nullptr ? m_Mesh->connectionByRef(ref) : nullptr;
    if (connection == nullptr)
        return false;
    navVcopy(start, connection->endPoints[0].position);
    navVcopy(end, connection->endPoints[1].position);
    radius = connection->radius;
    return true;
}

// Appends the bounds of the baked tiles to out and keeps what is there. They are read from the
// assets and not from the mesh, so a tile that carving has replaced or removed is still listed
// with its baked bounds.
void NavMeshManager::CollectTileBounds(dynamic_array<NavMeshTileBounds>& out) const
{
    // An upper bound, since tiles without a full header are skipped below.
    size_t count = out.size();
    for (const auto& entry : m_Surfaces)
        count += entry.second.data->GetNavMeshTiles().size();
    out.reserve(count);
    for (const auto& [id, surface] : m_Surfaces)
    {
        for (const NavMeshTileData& tile : surface.data->GetNavMeshTiles())
        {
            if (tile.m_MeshData.size() < sizeof(NavMeshTileHeader))
                continue;
            // Read in place, which relies on the 16-byte alignment of the blob.
            const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(tile.m_MeshData.data());
            NavMeshTileBounds bounds{};
            navVcopy(bounds.boundsMin, header->boundsMin);
            navVcopy(bounds.boundsMax, header->boundsMax);
            bounds.x = header->x;
            bounds.y = header->y;
            bounds.surfaceId = id;
            out.push_back(bounds);
        }
    }
}

// Searches the surface's baked blobs one after the other. The result points into the data's own
// array, so it must not be kept beyond the surface.
const NavMeshTileData* NavMeshManager::FindTileData(int surfaceId, int x, int y) const
{
    auto it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end())
        return nullptr;
    for (const NavMeshTileData& tile : it->second.data->GetNavMeshTiles())
    {
        if (tile.m_MeshData.size() < sizeof(NavMeshTileHeader))
            continue;
        const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(tile.m_MeshData.data());
        if (header->x == x && header->y == y)
            return &tile;
    }
    return nullptr;
}

NavMeshStatus NavMeshManager::RemoveTile(int surfaceId, int x, int y)
{
    if (m_Mesh == nullptr)
        return kNavFailure;
    const NavMeshPolyRef ref = m_Mesh->tileRefAt(x, y, uint32_t(surfaceId));
    // No tile at that position is already the wanted state and counts as success.
    return ref != 0 ? m_Mesh->eraseTile(ref, nullptr, nullptr) : kNavSuccess;
}

// Tells a baked tile from a carved one by address: a baked tile uses the asset's bytes directly,
// while a carved one has a blob of its own.
bool NavMeshManager::HoldsBakedTile(int surfaceId, int x, int y) const
{
    const NavMeshTileData* baked = FindTileData(surfaceId, x, y);
    const MeshTile* tile = m_Mesh != nullptr ? m_Mesh->tileAt(x, y, uint32_t(surfaceId)) : nullptr;
    return baked != nullptr && !baked->m_MeshData.empty() && tile != nullptr && tile->blob == baked->m_MeshData.data();
}

// Puts the baked tile back where carving changed or removed it. If the mesh already uses the baked
// blob, nothing is done; otherwise the tile in its place is erased before the insert.
NavMeshStatus NavMeshManager::RestoreTile(int surfaceId, int x, int y)
{
    const NavMeshTileData* baked = FindTileData(surfaceId, x, y);
    if (m_Mesh == nullptr || baked == nullptr || baked->m_MeshData.empty())
        return kNavFailure;
    unsigned char* blob = const_cast<unsigned char*>(baked->m_MeshData.data());
    if (const NavMeshPolyRef ref = m_Mesh->tileRefAt(x, y, uint32_t(surfaceId)); ref != 0)
    {
        if (m_Mesh->tileByRef(ref)->blob == blob)
            return kNavSuccess;
        m_Mesh->eraseTile(ref, nullptr, nullptr);
    }
    // As in LoadSurface, flags of 0 leave the bytes with the asset.
    return m_Mesh->insertTile(blob, int(baked->m_MeshData.size()), 0, uint32_t(surfaceId), nullptr);
}

// Takes over the blob whatever the outcome, so the caller must not free it; it has to come from
// navAlloc. On success kTileFreeBlob passes it to the mesh, otherwise it is freed here. The border
// is freed here only when there is no mesh, and is handed to insertTile otherwise.
NavMeshStatus NavMeshManager::AddCarvedTile(unsigned char* blob, int size, int surfaceId, NavTileBorder* border)
{
    if (m_Mesh == nullptr)
    {
        navFree(blob);
        NavFreeTileBorder(border);
        return kNavFailure;
    }
    const NavMeshStatus status = m_Mesh->insertTile(blob, size, kTileFreeBlob, uint32_t(surfaceId), nullptr, border);
    if (NavStatusFailed(status))
        navFree(blob);
    return status;
}

// One job for each full ten agents plus one, at most 16: 9 agents give 1 job, 10 give 2, 25 give
// 3, and from 150 on it stays at 16.
int AgentTransformJobCount(int count)
{
    return std::min(count / 10 + 1, kMaxTransformJobs);
}

void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& index)
{
    index = int(m_Agents.size());
    m_Agents.push_back(&agent);
    // RegisterObstacle makes the same test the other way round, so the warning comes from
    // whichever of the two registers second.
    const auto* obstacle = static_cast<const NavMeshObstacle*>(agent.GetGameObject().QueryComponentByType(kNavMeshObstacleClassID));
    if (obstacle != nullptr && obstacle->GetManagerHandle() != -1)
        WarningStringObject(kAgentAndObstacleWarning, agent.GetGameObject().GetInstanceID());
}

void NavMeshManager::UnregisterAgent(int& index)
{
    SwapRemove(m_Agents, index, [](NavMeshAgent* agent) -> int& { return agent->ManagerHandle(); });
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& index)
{
    // Both handles start at -1, meaning neither carved nor in the crowd; UpdateObstacles decides
    // later where it goes.
    m_Obstacles.push_back(NavMeshObstacleEntry{&obstacle, -1, -1});
    index = int(m_Obstacles.size()) - 1;
    const auto* agent = static_cast<const NavMeshAgent*>(obstacle.GetGameObject().QueryComponentByType(kNavMeshAgentClassID));
    if (agent != nullptr && agent->GetManagerHandle() != -1)
        WarningStringObject(kAgentAndObstacleWarning, obstacle.GetGameObject().GetInstanceID());
}

// Releases the carving and crowd handles before SwapRemove, which overwrites or drops the entry
// that holds them.
void NavMeshManager::UnregisterObstacle(int& index)
{
    if (index < 0 || size_t(index) >= m_Obstacles.size())
        return;
    NavMeshObstacleEntry& entry = m_Obstacles[size_t(index)];
    if (entry.carvingHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveObstacle(entry.carvingHandle);
    entry.carvingHandle = -1;
    if (entry.crowdHandle != -1 && m_Crowd != nullptr)
        m_Crowd->RemoveObstacle(entry.crowdHandle);
    entry.crowdHandle = -1;
    SwapRemove(m_Obstacles, index, [](NavMeshObstacleEntry& moved) -> int& { return moved.obstacle->ManagerHandle(); });
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& index)
{
    index = int(m_Links.size());
    m_Links.push_back(&link);
}

void NavMeshManager::UnregisterOffMeshLink(int& index)
{
    SwapRemove(m_Links, index, [](OffMeshLink* link) -> int& { return link->ManagerHandle(); });
}

// Refreshing a link can give its connection a new reference, and an agent crossing it would be
// left with the old one. So the link's instance ID is noted for each crossing agent first, the
// links are refreshed, and the agents get the current reference before the crowd steps.
void NavMeshManager::Update()
{
    if (m_Query == nullptr)
        return;
    FinishCarving();
    struct Crossing
    {
        NavMeshAgent* agent;
        uint32_t userId;
    };
    dynamic_array<Crossing> crossings(kMemTempAlloc);
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        uint32_t userId = 0;
        const NavMeshPolyRef ref = m_Agents[i]->GetLinkRef();
        // A userId of 0 belongs to a baked link, which has no component to look up afterwards.
        if (ref != 0 && !NavStatusFailed(m_Mesh->connectionUserId(ref, userId)) && userId != 0)
            crossings.push_back(Crossing{m_Agents[i], userId});
    }
    UpdateOffMeshLinks();
    for (const Crossing& crossing : crossings)
    {
        // Found by ID and checked for its class, because the ID may no longer belong to a live
        // OffMeshLink.
        Object* object = Object::IDToPointer(InstanceID(crossing.userId), 0);
        if (object == nullptr || !object->IsDerivedFrom(kOffMeshLinkClassID))
            continue;
        // If the link has no connection now, the agent keeps the reference it had.
        if (const NavMeshPolyRef ref = static_cast<OffMeshLink*>(object)->GetLinkRef(); ref != 0)
            crossing.agent->SetLinkRef(ref);
    }
    UpdateCrowd();
}

void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsPlayMode();
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        // In play mode a link decides itself whether it needs refreshing; outside it the update is
        // unconditional.
        if (playing)
            m_Links[i]->UpdateLinkIfNeeded();
        else
            m_Links[i]->UpdateLink();
    }
}

// Steps the crowd, lets jobs write the agents' transforms, then reports the moves from the calling
// thread. With a time step of 0 nothing is stepped or written back.
void NavMeshManager::UpdateCrowd()
{
    const TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (dt == 0.0f || m_Agents.empty() || m_Crowd == nullptr)
        return;
    m_Crowd->Update(dt);

    const int count = int(m_Agents.size());
    // Both arrays run parallel to m_Agents, so index i means the same agent in all three.
    dynamic_array<Transform*> transforms(size_t(count), kMemTempAlloc);
    dynamic_array<uint32_t> masks(size_t(count), kMemTempAlloc);
    const int jobCount = AgentTransformJobCount(count);
    int counts[kMaxTransformJobs];
    SplitCrowdRows(count, jobCount, counts);
    // first has to grow by counts[job] before job is advanced, or each slice would start after the
    // wrong share. The third slice starts at counts[0] + counts[1].
    for (int job = 0, first = 0; job < jobCount; first += counts[job], ++job)
        s_TransformJobs[job] = AgentTransformJobData{m_Agents.data() + first, transforms.data() + first, masks.data() + first, counts[job], dt};
    JobQueue* jobs = GetJobQueue();
    if (jobs != nullptr && jobs->GetWorkerCount() > 0)
    {
        JobFence fence;
        jobs->ScheduleJobForEach(fence, &SyncAgentTransformsJob, s_TransformJobs, unsigned(jobCount), nullptr);
        // Waits at once, because the temporary arrays the jobs write are read just below.
        jobs->SyncFence(fence);
    }
    else
    {
        // Without workers the same job function runs here, slice by slice.
        for (int job = 0; job < jobCount; ++job)
            SyncAgentTransformsJob(s_TransformJobs, unsigned(job));
    }

    // The other components of the moved objects hear of the move; the agents themselves put it there.
    MessageHandler* handler = GetMessageHandler();
    if (handler != nullptr)
        handler->SetHandlesMessage(kNavMeshAgentClassID, kTransformChanged.messageID, false);
    for (int i = 0; i < count; ++i)
    {
        if (masks[size_t(i)] != 0)
            transforms[size_t(i)]->SendTransformChanged(int(masks[size_t(i)]));
    }
    if (handler != nullptr)
        handler->SetHandlesMessage(kNavMeshAgentClassID, kTransformChanged.messageID, true);
}

// Brings each obstacle's place up to date: a carving one belongs to the carving and leaves the
// crowd, any other is kept in the crowd as something to steer around. The state is updated before
// IsCarving is asked.
void NavMeshManager::UpdateObstacles()
{
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        NavMeshObstacleEntry& entry = m_Obstacles[i];
        NavMeshObstacle& obstacle = *entry.obstacle;
        obstacle.UpdateState();
        if (m_Carving != nullptr)
        {
            if (obstacle.IsCarving() && entry.carvingHandle == -1)
                m_Carving->AddObstacle(obstacle, entry.carvingHandle);
            else if (!obstacle.IsCarving() && entry.carvingHandle != -1)
                m_Carving->RemoveObstacle(entry.carvingHandle);
        }
        if (m_Crowd == nullptr)
            continue;
        if (obstacle.IsCarving())
        {
            if (entry.crowdHandle != -1)
                m_Crowd->RemoveObstacle(entry.crowdHandle);
            continue;
        }
        // An obstacle the crowd does not accept is passed over, and tried again on the next call
        // while its handle is -1.
        if (entry.crowdHandle == -1 && !m_Crowd->AddObstacle(entry.crowdHandle))
            continue;
        Vector3f centre, xAxis, yAxis, zAxis;
        obstacle.GetWorldCenterAndAxes(centre, xAxis, yAxis, zAxis);
        const Vector3f extents = obstacle.GetScaledExtents();
        const Vector3f& velocity = obstacle.GetVelocity();
        const float position[3] = {centre.x, centre.y, centre.z}, moving[3] = {velocity.x, velocity.y, velocity.z};
        const float e[3] = {extents.x, extents.y, extents.z};
        const float x[3] = {xAxis.x, xAxis.y, xAxis.z}, y[3] = {yAxis.x, yAxis.y, yAxis.z}, z[3] = {zAxis.x, zAxis.y, zAxis.z};
        // Position, velocity and shape are sent on each call, with no check whether they changed.
        m_Crowd->SetObstaclePositionAndVelocity(entry.crowdHandle, position, moving);
        // Every shape other than the capsule is treated as a box.
        if (obstacle.GetShape() != NavMeshObstacle::kShapeCapsule)
            m_Crowd->SetObstacleBox(entry.crowdHandle, e, x, y, z);
        else
            m_Crowd->SetObstacleCapsule(entry.crowdHandle, e, x, y, z);
    }
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carving == nullptr)
        return;
    m_Carving->PrepareCarving();
    m_Carving->ScheduleCarving();
    // In play mode the results are picked up later by FinishCarving, which gives the jobs time to
    // run; outside it they are applied at once.
    if (!IsPlayMode())
        m_Carving->ApplyCarveResults();
}

void CreateNavMeshManager()
{
    g_NavMeshManager = ZOLVA_NEW(NavMeshManager, kMemAI)();
    ResetNavigationSlots(&NavMeshUpdate, &NavMeshPostUpdate);
}

void DestroyNavMeshManager()
{
    ZOLVA_DELETE(g_NavMeshManager, kMemAI);
    g_NavMeshManager = nullptr;
    // The loop must not keep calling into a manager that is gone.
    ResetNavigationSlots(nullptr, nullptr);
}

// Null before creation and after destruction, so callers have to check.
NavMeshManager* GetNavMeshManager()
{
    return g_NavMeshManager;
}

void NavMeshUpdate()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Update();
}

// Obstacles go first, so that the carving prepared after them works with the current set.
void NavMeshPostUpdate()
{
    if (NavMeshManager* manager = GetNavMeshManager())
    {
        manager->UpdateObstacles();
        manager->UpdateCarving();
    }
}
