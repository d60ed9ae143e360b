#pragma once

#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/Crowd/CrowdMoveRequests.h"
#include "Runtime/Navigation/Crowd/ProximityGrid.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class HeightMeshQuery;
class NavMesh;
struct CrowdAgentMotion;
class CrowdManager;

// The number of job rows a frame's phases run on: 1 without worker threads or below 50 agents,
// else min(4 x (workers + 1), 16, agents / 50).
int CrowdJobRowCount(int activeAgentCount, int workerCount);
// Splits the agents into consecutive runs, one per row: each row gets the agents still
// unassigned divided by the rows still unassigned, so later rows take the remainder.
void SplitCrowdRows(int activeAgentCount, int rowCount, int* rowCounts);

// Gives avoidance sets 1 to 4 the navigation manager's sampling patterns (5, 2, 1), (5, 2, 2),
// (7, 2, 3) and (7, 3, 3) of divisions, rings and depth, each otherwise a copy of set 0.
void SetManagerAvoidancePatterns(CrowdManager& crowd);

// One of the frame's collision passes over the active agents not on a link: each takes the
// average push out of the neighbours and obstacles it overlaps, all computed before any moves.
void ResolveCrowdCollisionStep(CrowdAgent* agents, const CrowdLinkTraversal* traversals, const int* activeAgents, int activeAgentCount,
                               const CrowdObstacle* obstacles, const int* activeObstacles);

// The records of the crowd: agent slots with their link traversals and filters, obstacle slots,
// each pool with a free list, the avoidance sets and the links in use. Handles are slot indices;
// a handle outside the pool or naming a free slot makes an operation do nothing and answer false
// or 0. All memory comes from the navigation memory hooks. Main thread only.
class CrowdManager
{
public:
    enum
    {
        kJobRows = 16,
        kJobQueryNodes = 500,
        kCrowdQueryNodes = 512,
    };

    CrowdManager() = default;
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    // Clears the crowd and makes room for maxAgents agents and obstacles; false when memory
    // cannot be had.
    bool Init(int maxAgents);
    // The path queue with maxNodes search nodes, the crowd's query, the job rows' queries and the
    // box nearest polygons are looked for in; false when memory cannot be had.
    bool SetNavMesh(const NavMesh* mesh, const HeightMeshQuery* heightQuery, int maxNodes, float extentScale);

    void SetAvoidanceParams(int index, const AvoidanceParams& params);
    // An index outside the sets answers the last one.
    const AvoidanceParams& GetAvoidanceParams(int index) const;

    // False, handle -1, when position has no polygon near it or memory cannot be had.
    bool AddAgent(const float* position, const CrowdAgentParams& params, int& handle);
    void RemoveAgent(int& handle);
    void UpdateAgentParams(int handle, const CrowdAgentParams& params);
    void SetAgentAreaCosts(int handle, const float* costs, int count);
    void MoveAgent(int handle, const float* position);
    bool RequestMoveTarget(int handle, const float* target);
    void CompleteOffMeshLink(int handle, bool snapToEnd);
    NavMeshPolyRef GetLinkRef(int handle) const;
    void SetLinkRef(int handle, NavMeshPolyRef ref);
    // Null for a handle that names no agent.
    CrowdAgent* GetAgent(int handle);
    const QueryFilter* GetAgentFilter(int handle) const;

    bool AddObstacle(int& handle);
    void RemoveObstacle(int& handle);
    void SetObstaclePositionAndVelocity(int handle, const float* position, const float* velocity);
    void SetObstacleCapsule(int handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis);
    void SetObstacleBox(int handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis);
    // Null for a handle that names no obstacle.
    const CrowdObstacle* GetObstacle(int handle) const;

    // The frame: path upkeep, requests, steering, collisions and links of the active agents, the
    // per-agent phases on the job rows. Nothing at all happens without an active agent.
    void Update(float deltaTime);

    bool IsLinkInUse(NavMeshPolyRef ref) const;
    // False when memory cannot be had.
    bool MarkLinkInUse(NavMeshPolyRef ref);

    // False when n is not above the capacity or memory cannot be had.
    bool GrowAgents(int n);
    // True without change when n is not above the capacity.
    bool GrowObstacles(int n);

    int agentCapacity() const { return m_AgentCapacity; }
    int obstacleCapacity() const { return m_ObstacleCapacity; }
    int freeAgent() const { return m_FreeAgent; }
    int freeObstacle() const { return m_FreeObstacle; }
    int linksInUseCount() const { return m_LinkCount; }
    int activeAgentCount() const { return m_ActiveAgentCount; }
    // The rows the last Update ran its phases on.
    int lastRowCount() const { return m_LastRowCount; }
    const float* queryExtents() const { return m_QueryExtents; }
    const ProximityGrid& grid() const { return m_Grid; }
    CrowdMoveRequests& moveRequests() { return m_MoveRequests; }
    const NavMeshQuery* query() const { return m_Query; }
    static NavMeshQuery* jobQuery(int row);

    // Set by the navigation manager before SetNavMesh.
    float predictionTime = 2.0f;
    int pathIterationsPerFrame = 100;

private:
    struct JobData;
    static void PhaseA(void* data, unsigned row);
    static void PhaseB(void* data, unsigned row);
    static void PhaseC(void* data, unsigned row);
    static void PhaseD(void* data, unsigned row);
    static void PhaseE(void* data, unsigned row);
    static void PhaseF(void* data, unsigned row);

    void CollectActive();
    void OptimizeOneTopology(float deltaTime);
    void TriggerOffMeshLinks(float deltaTime);
    void TraverseOffMeshLinks(float deltaTime);

    void Clear();
    bool IsAgent(int handle) const;
    bool IsObstacle(int handle) const;
    void UnmarkLink(NavMeshPolyRef ref);
    // Stores the kind and the box; null for a handle that names no obstacle.
    CrowdObstacle* SetObstacleShape(int handle, int kind, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis);
    // Sizes the grid for the pools; a failure keeps the grid it had.
    void ResizeGrid();

    int m_AgentCapacity = 0;
    int m_FreeAgent = 0;
    QueryFilter m_DefaultFilter;
    CrowdAgent* m_Agents = nullptr;
    CrowdLinkTraversal* m_Traversals = nullptr;
    QueryFilter* m_Filters = nullptr;
    CrowdMoveRequests m_MoveRequests;
    AvoidanceParams m_Avoidance[AvoidanceParams::kSetCount] = {};
    ProximityGrid m_Grid;
    // The links in use, in ascending order.
    NavMeshPolyRef* m_Links = nullptr;
    int m_LinkCount = 0;
    int m_LinkCapacity = 0;
    int* m_ActiveAgents = nullptr;
    int m_ActiveAgentCount = 0;
    // The active agents' positions and velocities as a phase began, in the active order.
    CrowdAgentMotion* m_Motion = nullptr;
    int m_LastRowCount = 0;
    int m_ObstacleCapacity = 0;
    int m_FreeObstacle = 0;
    CrowdObstacle* m_Obstacles = nullptr;
    int* m_ActiveObstacles = nullptr;
    int m_ActiveObstacleCount = 0;
    float m_QueryExtents[3] = {0, 0, 0};
    const NavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    const HeightMeshQuery* m_HeightQuery = nullptr;
};
