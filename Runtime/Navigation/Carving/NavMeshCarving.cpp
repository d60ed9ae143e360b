/*
 * Recarves the navigation mesh tiles touched by obstacles that came, changed or went.
 * PrepareCarving turns obstacle slots, dirty regions and new surfaces into one record per affected
 * tile, ScheduleCarving has a job per record carve the tile's baked data into the result of the
 * same index, and ApplyCarveResults swaps the tiles and empties both lists. The three run in that
 * order, and records and results must not be resized while jobs hold pointers into them.
 */
#include "Runtime/Navigation/Carving/NavMeshCarving.h"

#include <algorithm>
#include <limits>

#include "Runtime/Navigation/Carving/CarvedTile.h"
#include "Runtime/Navigation/Components/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"

namespace
{
const float kTileGrowth = 1.415f;

bool Overlaps(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Touching boxes overlap. The inverted box that AddObstacle stores overlaps nothing, as its
    // minimum of +infinity is above any finite maximum.
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a.m_Min[axis] > b.m_Max[axis] || b.m_Min[axis] > a.m_Max[axis])
            return false;
    }
    return true;
}

bool OverlapsAny(const MinMaxAABB& box, const dynamic_array<MinMaxAABB>& regions)
{
    return std::any_of(regions.begin(), regions.end(), [&box](const MinMaxAABB& region) { return Overlaps(box, region); });
}

float SqrLength(const Vector3f& v)
{
    return Dot(v, v);
}

// By x, then z, then y; equal positions put the larger shape first.
bool ShapeOrder(const CarveShape& a, const CarveShape& b)
{
    if (a.position.x != b.position.x)
        return a.position.x < b.position.x;
    if (a.position.z != b.position.z)
        return a.position.z < b.position.z;
    if (a.position.y != b.position.y)
        return a.position.y < b.position.y;
    return SqrLength(a.extents) > SqrLength(b.extents);
}
} // namespace

NavMeshCarving::~NavMeshCarving()
{
    // Running jobs still write to the results, so the wait has to come before the freeing.
    WaitForBatch();
    FreeResults();
}

void NavMeshCarving::WaitForBatch()
{
    if (m_Fence.IsEmpty())
        return;
    SyncFence(m_Fence);
    m_Fence = JobFence();
}

void NavMeshCarving::FreeResults()
{
    // Pointers that ApplyCarveResults handed on are null by now, so what gets freed is what no
    // tile took over.
    for (CarveTileResult& result : m_Results)
    {
        navFree(result.data);
        NavFreeTileBorder(result.border);
        result.data = nullptr;
        result.border = nullptr;
    }
    m_Results.clear();
    m_Records.clear();
}

void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& handle)
{
    if (!m_FreeSlots.empty())
    {
        handle = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        handle = int(m_Slots.size());
        m_Slots.push_back(CarveObstacleSlot{});
    }
    CarveObstacleSlot& slot = m_Slots[size_t(handle)];
    slot = CarveObstacleSlot{};
    slot.obstacle = &obstacle;
    slot.version = -1;
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted bounds overlap no tile, so the obstacle's first update, or a removal before it,
    // dirties nothing.
    slot.bounds = MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

void NavMeshCarving::RemoveObstacle(int& handle)
{
    if (handle < 0 || size_t(handle) >= m_Slots.size() || m_Slots[size_t(handle)].obstacle == nullptr)
        return;
    CarveObstacleSlot& slot = m_Slots[size_t(handle)];
    slot.obstacle = nullptr;
    // The tiles this obstacle cut must be carved again without it, and its last bounds find them.
    m_DirtyRegions.push_back(slot.bounds);
    m_FreeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::AddSurface(int surfaceId)
{
    m_NewSurfaces.insert(surfaceId);
}

void NavMeshCarving::PrepareCarving()
{
    const bool anyObstacle = std::any_of(m_Slots.begin(), m_Slots.end(), [](const CarveObstacleSlot& slot) { return slot.obstacle != nullptr; });
    // New surfaces stay in the set on this return, to be looked at once there is an obstacle.
    if (!anyObstacle && m_DirtyRegions.empty())
        return;
    dynamic_array<MinMaxAABB> newRegions(kMemTempAlloc);
    for (CarveObstacleSlot& slot : m_Slots)
    {
        if (slot.obstacle == nullptr || slot.obstacle->GetVersion() == slot.version)
            continue;
        slot.version = slot.obstacle->GetVersion();
        // The old bounds go in before they are replaced below, so that tiles the obstacle has left
        // are carved again too.
        m_DirtyRegions.push_back(slot.bounds);
        slot.obstacle->GetCarveShape(slot.shape);
        slot.bounds = slot.shape.bounds;
        newRegions.push_back(slot.bounds);
    }
    if (newRegions.empty() && m_DirtyRegions.empty() && m_NewSurfaces.empty())
        return;

    const NavMeshParams& params = m_Manager.GetNavMeshParams();
    const float h = params.walkableHeight, r = params.walkableRadius;
    dynamic_array<NavMeshTileBounds> tiles(kMemTempAlloc);
    m_Manager.CollectTileBounds(tiles);
    for (const NavMeshTileBounds& tile : tiles)
    {
        const float grow = r * kTileGrowth;
        // With a walkable radius of 0.5 the box grows by 0.7075 to each side, and upwards by the
        // walkable height, so shapes beside or above the tile count too.
        const MinMaxAABB box(Vector3f(tile.boundsMin[0] - grow, tile.boundsMin[1], tile.boundsMin[2] - grow),
                             Vector3f(tile.boundsMax[0] + grow, tile.boundsMax[1] + h, tile.boundsMax[2] + grow));
        const bool newSurface = m_NewSurfaces.count(tile.surfaceId) != 0;
        bool dirty = false;
        if (!newSurface)
        {
            dirty = OverlapsAny(box, m_DirtyRegions);
            if (!dirty && !OverlapsAny(box, newRegions))
                continue;
        }
        CarveTileRecord record{tile.surfaceId, tile.x, tile.y};
        for (const CarveObstacleSlot& slot : m_Slots)
        {
            if (slot.obstacle != nullptr && Overlaps(slot.bounds, box))
                record.shapes.push_back(slot.shape);
        }
        // A dirty tile gets a record even without shapes, since its old cuts have to be undone. A
        // new surface's tile without shapes gets none and stays as it is.
        if (!record.shapes.empty() || dirty)
            m_Records.push_back(std::move(record));
    }
    m_Results.resize(m_Records.size());
    std::fill(m_Results.begin(), m_Results.end(), CarveTileResult{nullptr, 0, 0, nullptr});
    m_NewSurfaces.clear();
    m_DirtyRegions.clear();
}

void NavMeshCarving::ScheduleCarving()
{
    // The fence and m_JobData are reused, so an earlier batch must end first.
    WaitForBatch();
    if (m_Records.empty())
        return;
    m_JobData = JobData{int(m_Records.size()), m_Records.data(), m_Results.data(), &m_Manager};
    JobQueue* jobs = GetJobQueue();
    if (jobs == nullptr || jobs->GetWorkerCount() == 0)
    {
        // Run in place, the jobs leave the fence empty, and WaitForBatch later returns at once.
        for (int i = 0; i < m_JobData.count; ++i)
            CarveTileJob(&m_JobData, unsigned(i));
        return;
    }
    jobs->ScheduleJobForEach(m_Fence, &NavMeshCarving::CarveTileJob, &m_JobData, unsigned(m_JobData.count), nullptr, kJobHighPriority);
}

void NavMeshCarving::CarveTileJob(void* data, unsigned index)
{
    const JobData& job = *static_cast<const JobData*>(data);
    CarveTileResult& result = job.results[index];
    // Stays unusable when no baked data is found; ApplyCarveResults then removes the tile and adds
    // none.
    result = CarveTileResult{nullptr, 0, kCarveTileUnusable, nullptr};
    CarveTileRecord& record = job.records[index];
    const NavMeshTileData* baked = job.manager->FindTileData(record.surfaceId, record.tileX, record.tileY);
    if (baked == nullptr)
        return;
    // Slot order depends on which slots were freed and reused; sorting makes the carving order
    // follow the positions instead. Each job sorts just its own record, so jobs do not disturb one
    // another.
    std::sort(record.shapes.begin(), record.shapes.end(), &ShapeOrder);
    const NavMeshParams& params = job.manager->GetNavMeshParams();
    // The input is the baked data, not the tile now in the mesh, so cuts of earlier batches do not
    // add up.
    result.status = CarveNavMeshTile(result.data, result.dataSize, baked->m_MeshData.data(), int(baked->m_MeshData.size()), int(record.shapes.size()),
                                     record.shapes.data(), params.walkableHeight, params.walkableRadius, params.tileSize);
    if (result.status == kCarveTileBuilt && result.data != nullptr && result.dataSize >= 1)
        result.border = NavBuildTileBorder(result.data, result.dataSize);
}

void NavMeshCarving::ApplyCarveResults()
{
    // Every old tile goes before a new one comes, so that a border between two tiles of the batch
    // is linked once, not also to the old tile on its other side first. Removing in reverse order
    // hands the slots back so that, when every record replaces its tile, each new tile takes the
    // slot of the tile it replaces. A tile other than the baked one goes whatever its job answers
    // (it is replaced, or the baked tile comes back), and the jobs read no tile of the mesh: those
    // go while the jobs still run.
    for (size_t i = m_Records.size(); i-- > 0;)
    {
        const CarveTileRecord& record = m_Records[i];
        // A tile that is still the baked one waits for its result, as the job may find nothing to
        // cut.
        if (!m_Manager.HoldsBakedTile(record.surfaceId, record.tileX, record.tileY))
            m_Manager.RemoveTile(record.surfaceId, record.tileX, record.tileY);
    }
    WaitForBatch();
    for (size_t i = m_Records.size(); i-- > 0;)
    {
        const CarveTileRecord& record = m_Records[i];
        // This also reaches tiles the first pass removed, so RemoveTile has to accept a tile that
        // is already gone.
        if (m_Results[i].status != kCarveTileNothingToCut)
            m_Manager.RemoveTile(record.surfaceId, record.tileX, record.tileY);
    }
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        const CarveTileRecord& record = m_Records[i];
        CarveTileResult& result = m_Results[i];
        if (result.status == kCarveTileNothingToCut)
        {
            m_Manager.RestoreTile(record.surfaceId, record.tileX, record.tileY);
        }
        else if (result.status == kCarveTileBuilt && result.data != nullptr && result.dataSize >= 1)
        {
            m_Manager.AddCarvedTile(result.data, result.dataSize, record.surfaceId, result.border);
            // Data and border have been handed over with the tile; null keeps FreeResults from
            // freeing them.
            result.data = nullptr;
            result.border = nullptr;
        }
    }
    FreeResults();
}
