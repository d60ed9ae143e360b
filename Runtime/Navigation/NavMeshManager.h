#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class CrowdManager;
class NavMeshCarving;
class HeightMeshQuery;
class Transform;
class NavMesh;
class NavMeshData;
class NavMeshAgent;
class NavMeshObstacle;
class NavMeshQuery;
struct NavTileBorder;
class OffMeshLink;
struct NavMeshTileData;

// One loaded NavMeshData: the tile positions it added and the connections of its automatic links.
struct NavMeshSurface
{
    struct TilePosition
    {
        int32_t x;
        int32_t y;
    };

    NavMeshData* data = nullptr;
    dynamic_array<TilePosition> tiles{kMemDynamicArray};
    dynamic_array<NavMeshPolyRef> connections{kMemDynamicArray};
};

// The world box of one baked tile, for carving.
struct NavMeshTileBounds
{
    float boundsMin[3];
    float boundsMax[3];
    int32_t x;
    int32_t y;
    int32_t surfaceId;
};

// A registered obstacle with its places in the carving and among the crowd's obstacles (-1 none).
struct NavMeshObstacleEntry
{
    NavMeshObstacle* obstacle;
    int carvingHandle;
    int crowdHandle;
};

// The write-back of one job: a run of the agent registry and its places in the frame's arrays.
struct AgentTransformJobData
{
    NavMeshAgent* const* agents;
    Transform** transforms;
    uint32_t* changeMasks;
    int count;
    float deltaTime;
};

// The number of write-back jobs for count agents: count / 10 + 1, at most 16.
int AgentTransformJobCount(int count);

// The run-time owner of navigation: the one mesh into which the loaded NavMeshData assets merge,
// each under its own surface ID, with the path query and the height query bound to it. One exists
// between the NavMeshSettings class's initialisation and clean-up; it installs the navigation
// allocation hooks while it lives. Main thread only.
class NavMeshManager
{
public:
    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The new surface ID, or 0 when the data is refused (logged).
    int LoadData(NavMeshData& data);
    void RemoveSurface(int surfaceId);
    // Removes every surface of this data; called before the data goes.
    void UnloadData(const NavMeshData& data);
    // The mesh and its queries go; the surface IDs restart.
    void CleanupMesh();
    void CollectLoadedData(std::set<int>& instanceIDs) const;
    // Within 1e-5 of the mesh's bake parameters; the cell size does not count.
    bool ParamsMatch(const NavMeshParams& params) const;

    // The registries of the enabled components; each component keeps its index, which a removal
    // hands to the entry moved into its place. Registering an agent and an obstacle of one game
    // object warns.
    void RegisterAgent(NavMeshAgent& agent, int& index);
    void UnregisterAgent(int& index);
    void RegisterObstacle(NavMeshObstacle& obstacle, int& index);
    void UnregisterObstacle(int& index);
    void RegisterOffMeshLink(OffMeshLink& link, int& index);
    void UnregisterOffMeshLink(int& index);
    const dynamic_array<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const dynamic_array<NavMeshObstacleEntry>& GetObstacles() const { return m_Obstacles; }
    const dynamic_array<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

    // The frame: links refreshed, agents on a replaced link moved over to it, the crowd stepped
    // and the agents written to their transforms. Nothing without a mesh.
    void Update();
    void UpdateOffMeshLinks();
    void UpdateCrowd();
    // After the scripts' Update: each obstacle carves or becomes a crowd obstacle.
    void UpdateObstacles();
    // The next carving batch is prepared and scheduled; outside play mode applied at once.
    void UpdateCarving();

    // Off-mesh connections of link components; 0 or failure without a mesh. An area above 31 is
    // refused: its flag would not fit the flags word.
    NavMeshPolyRef AddOffMeshConnection(const float* start, const float* end, uint32_t userId, bool bidirectional, int area);
    NavMeshStatus RemoveOffMeshConnection(NavMeshPolyRef ref);
    NavMeshStatus SetOffMeshConnectionCost(NavMeshPolyRef ref, float cost);
    void SetOffMeshConnectionActive(NavMeshPolyRef ref, bool active);
    bool GetOffMeshConnectionEndPoints(NavMeshPolyRef ref, float* start, float* end, float& radius) const;

    // The baked tiles, for carving: their bounds surface by surface, a baked blob by position, and
    // the three operations that put carved or baked tiles in place.
    void CollectTileBounds(dynamic_array<NavMeshTileBounds>& out) const;
    const NavMeshTileData* FindTileData(int surfaceId, int x, int y) const;
    NavMeshStatus RemoveTile(int surfaceId, int x, int y);
    NavMeshStatus RestoreTile(int surfaceId, int x, int y);
    // Whether the mesh's tile there is the baked blob itself.
    bool HoldsBakedTile(int surfaceId, int x, int y) const;
    // The mesh owns blob (and border, the blob's border lines or null) from here on; a refused
    // blob is freed at once.
    NavMeshStatus AddCarvedTile(unsigned char* blob, int size, int surfaceId, NavTileBorder* border = nullptr);

    NavMesh* GetNavMesh() const { return m_Mesh; }
    NavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightQuery; }
    // Made with the first mesh and kept, rebound to each later one, until the manager goes.
    CrowdManager* GetCrowdManager() const { return m_Crowd; }
    // Made with the first mesh and kept until the manager goes.
    NavMeshCarving* GetCarving() const { return m_Carving; }
    const NavMeshParams& GetNavMeshParams() const { return m_NavMeshParams; }
    const std::map<int, NavMeshSurface>& GetSurfaces() const { return m_Surfaces; }
    float GetPredictionTime() const { return m_PredictionTime; }
    int GetPathIterationsPerFrame() const { return m_PathIterationsPerFrame; }

private:
    void InitializeNavMesh(const NavMeshData& data);
    void InitializeFailed(const char* stage);
    // The crowd, made once, bound to the mesh with query boxes from radiusBound; false when
    // memory cannot be had.
    bool InitializeCrowd(float radiusBound);
    void DestroyCrowd();
    void InitializeCarving();
    // Carving jobs read the surfaces: their results go in before the surfaces change.
    void FinishCarving();
    int LoadSurface(NavMeshData& data);

    NavMeshParams m_NavMeshParams = {};
    float m_PredictionTime = 2.0f;
    int m_PathIterationsPerFrame = 100;
    NavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
    CrowdManager* m_Crowd = nullptr;
    NavMeshCarving* m_Carving = nullptr;
    dynamic_array<NavMeshAgent*> m_Agents{kMemDynamicArray};
    dynamic_array<NavMeshObstacleEntry> m_Obstacles{kMemDynamicArray};
    dynamic_array<OffMeshLink*> m_Links{kMemDynamicArray};
    uint32_t m_NextSurfaceId = 0;
    std::map<int, NavMeshSurface> m_Surfaces;
};

// The NavMeshSettings class's initialise and clean-up: the singleton and its two frame hooks.
void CreateNavMeshManager();
void DestroyNavMeshManager();
NavMeshManager* GetNavMeshManager();

// The frame hooks of the player loop's navigation slots.
void NavMeshUpdate();
void NavMeshPostUpdate();
