#pragma once

#include <set>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Navigation/Geometry/ObstacleHull.h"

struct NavTileBorder;

class NavMeshManager;
class NavMeshObstacle;

struct CarveObstacleSlot
{
    CarveShape shape;
    // The box at the last refresh.
    MinMaxAABB bounds;
    // Null while the slot is free.
    NavMeshObstacle* obstacle;
    // The obstacle's change count at the last refresh; -1 until the first.
    int version;
};

struct CarveTileRecord
{
    int surfaceId;
    int tileX;
    int tileY;
    dynamic_array<CarveShape> shapes{kMemAI};
};

struct CarveTileResult
{
    unsigned char* data;
    int dataSize;
    // A CarveTileStatus; kCarveTileUnusable until the job ran.
    int status;
    // The carved blob's border lines, made in the job so that the main thread links the tile
    // without making them; null without a blob.
    NavTileBorder* border = nullptr;
};

// Cuts the shapes of resting carving obstacles out of the loaded surfaces' baked tiles. Each
// cycle finds the tiles a change touched (an obstacle that came, changed or went, a surface just
// loaded), rebuilds each from its baked blob less every overlapping shape in a job of its own,
// and swaps the results into the mesh on the main thread; a tile no obstacle overlaps any more
// gets its baked blob back. One batch is in flight at a time; scheduling, applying and
// destruction wait for it first.
class NavMeshCarving
{
public:
    explicit NavMeshCarving(NavMeshManager& manager) : m_Manager(manager) {}
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    // The most recently freed slot, or a new one; refreshed in the next cycle.
    void AddObstacle(NavMeshObstacle& obstacle, int& handle);
    // The slot's last box becomes dirty; handle -1.
    void RemoveObstacle(int& handle);
    void AddSurface(int surfaceId);

    void PrepareCarving();
    void ScheduleCarving();
    void ApplyCarveResults();

    const std::vector<CarveTileRecord>& GetRecords() const { return m_Records; }
    const dynamic_array<CarveTileResult>& GetResults() const { return m_Results; }
    bool HasPendingSurface(int surfaceId) const { return m_NewSurfaces.count(surfaceId) != 0; }

private:
    struct JobData
    {
        int count;
        CarveTileRecord* records;
        CarveTileResult* results;
        const NavMeshManager* manager;
    };
    static void CarveTileJob(void* data, unsigned index);
    void WaitForBatch();
    void FreeResults();

    NavMeshManager& m_Manager;
    JobFence m_Fence;
    dynamic_array<CarveObstacleSlot> m_Slots{kMemDynamicArray};
    dynamic_array<int> m_FreeSlots{kMemDynamicArray};
    dynamic_array<MinMaxAABB> m_DirtyRegions{kMemDynamicArray};
    std::set<int> m_NewSurfaces;
    std::vector<CarveTileRecord> m_Records;
    dynamic_array<CarveTileResult> m_Results{kMemDynamicArray};
    JobData m_JobData{};
};
