#include "Runtime/Navigation/Crowd/CrowdManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"

namespace
{
// The job rows' queries, shared by the crowd: row i searches with query i.
NavMeshQuery* s_JobQueries[CrowdManager::kJobRows] = {};

void DestroyJobQueries()
{
    for (NavMeshQuery*& query : s_JobQueries)
    {
        NavMeshQuery::Destroy(query);
        query = nullptr;
    }
}

void DestroyAgents(CrowdAgent* agents, int count)
{
    for (int i = 0; i < count; ++i)
        agents[i].~CrowdAgent();
    navFree(agents);
}

template<class T>
T* AllocArray(int count)
{
    return static_cast<T*>(navAlloc(sizeof(T) * size_t(count)));
}

Vector3f ToVector(const float* v) { return Vector3f(v[0], v[1], v[2]); }

void FromVector(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
} // namespace

int CrowdJobRowCount(int activeAgentCount, int workerCount)
{
    if (workerCount <= 0 || activeAgentCount < 50)
        return 1;
    return std::min({4 * (workerCount + 1), int(CrowdManager::kJobRows), activeAgentCount / 50});
}

void SplitCrowdRows(int activeAgentCount, int rowCount, int* rowCounts)
{
    int left = activeAgentCount;
    for (int k = 0; k < rowCount; ++k)
    {
        rowCounts[k] = left / (rowCount - k);
        left -= rowCounts[k];
    }
}

CrowdManager::~CrowdManager()
{
    Clear();
}

void CrowdManager::Clear()
{
    DestroyAgents(m_Agents, m_AgentCapacity);
    navFree(m_Traversals);
    navFree(m_Filters);
    navFree(m_ActiveAgents);
    navFree(m_Obstacles);
    navFree(m_Links);
    NavMeshQuery::Destroy(m_Query);
    DestroyJobQueries();
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_ActiveAgents = nullptr;
    m_Obstacles = nullptr;
    m_Links = nullptr;
    m_Query = nullptr;
    m_AgentCapacity = m_FreeAgent = 0;
    m_ObstacleCapacity = m_FreeObstacle = 0;
    m_LinkCount = m_LinkCapacity = 0;
    m_ActiveAgentCount = 0;
}

bool CrowdManager::Init(int maxAgents)
{
    Clear();
    const AvoidanceParams defaults{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};
    std::fill(m_Avoidance, m_Avoidance + AvoidanceParams::kSetCount, defaults);
    m_DefaultFilter = QueryFilter();
    if (maxAgents > 0 && (!GrowAgents(maxAgents) || !GrowObstacles(maxAgents)))
        return false;
    return navGrowArray(m_Links, m_LinkCapacity, 1, CrowdMoveRequests::kPathStep);
}

bool CrowdManager::SetNavMesh(const NavMesh* mesh, const HeightMeshQuery* heightQuery, int maxNodes, float extentScale)
{
    m_Mesh = mesh;
    m_HeightQuery = heightQuery;
    m_QueryExtents[0] = 2.0f * extentScale;
    m_QueryExtents[1] = 1.5f * extentScale;
    m_QueryExtents[2] = 2.0f * extentScale;
    if (!m_MoveRequests.Init(mesh, m_AgentCapacity, maxNodes))
        return false;
    NavMeshQuery::Destroy(m_Query);
    m_Query = NavMeshQuery::Create(mesh, std::min(maxNodes, int(kCrowdQueryNodes)));
    DestroyJobQueries();
    bool created = m_Query != nullptr;
    for (NavMeshQuery*& query : s_JobQueries)
    {
        query = NavMeshQuery::Create(mesh, kJobQueryNodes);
        created = created && query != nullptr;
    }
    return created;
}

NavMeshQuery* CrowdManager::jobQuery(int row)
{
    return row >= 0 && row < kJobRows ? s_JobQueries[row] : nullptr;
}

void CrowdManager::SetAvoidanceParams(int index, const AvoidanceParams& params)
{
    if (index >= 0 && index < AvoidanceParams::kSetCount)
        m_Avoidance[index] = params;
}

const AvoidanceParams& CrowdManager::GetAvoidanceParams(int index) const
{
    return m_Avoidance[std::clamp(index, 0, int(AvoidanceParams::kSetCount) - 1)];
}

bool CrowdManager::IsAgent(int handle) const
{
    return handle >= 0 && handle < m_AgentCapacity && (m_Agents[handle].flags & CrowdAgent::kFlagActive) != 0;
}

bool CrowdManager::IsObstacle(int handle) const
{
    return handle >= 0 && handle < m_ObstacleCapacity && m_Obstacles[handle].kind != CrowdObstacle::kFree;
}

void CrowdManager::ResizeGrid()
{
    const int items = 8 * (m_AgentCapacity + m_ObstacleCapacity);
    if (items > m_Grid.maxItems())
        m_Grid.Init(std::min(items, 0xFFFF));
}

bool CrowdManager::GrowAgents(int n)
{
    if (n <= m_AgentCapacity)
        return false;
    CrowdAgent* agents = AllocArray<CrowdAgent>(n);
    CrowdLinkTraversal* traversals = AllocArray<CrowdLinkTraversal>(n);
    QueryFilter* filters = AllocArray<QueryFilter>(n);
    int* active = AllocArray<int>(n);
    if (agents == nullptr || traversals == nullptr || filters == nullptr || active == nullptr || !m_MoveRequests.Grow(n))
    {
        navFree(agents);
        navFree(traversals);
        navFree(filters);
        navFree(active);
        return false;
    }
    for (int i = 0; i < m_AgentCapacity; ++i)
        new (&agents[i]) CrowdAgent(std::move(m_Agents[i]));
    for (int i = m_AgentCapacity; i < n; ++i)
    {
        new (&agents[i]) CrowdAgent();
        agents[i].boundary.Reset();
        agents[i].neighbourCount = i + 1;
        new (&filters[i]) QueryFilter();
    }
    if (m_AgentCapacity > 0)
    {
        std::memcpy(traversals, m_Traversals, sizeof(CrowdLinkTraversal) * size_t(m_AgentCapacity));
        std::memcpy(filters, m_Filters, sizeof(QueryFilter) * size_t(m_AgentCapacity));
        std::memcpy(active, m_ActiveAgents, sizeof(int) * size_t(m_AgentCapacity));
    }
    std::memset(traversals + m_AgentCapacity, 0, sizeof(CrowdLinkTraversal) * size_t(n - m_AgentCapacity));
    std::memset(active + m_AgentCapacity, 0, sizeof(int) * size_t(n - m_AgentCapacity));
    DestroyAgents(m_Agents, m_AgentCapacity);
    navFree(m_Traversals);
    navFree(m_Filters);
    navFree(m_ActiveAgents);
    m_Agents = agents;
    m_Traversals = traversals;
    m_Filters = filters;
    m_ActiveAgents = active;
    // The free list ended at the old capacity, which is now the first new slot: the new slots
    // join its end in index order.
    m_AgentCapacity = n;
    ResizeGrid();
    return true;
}

bool CrowdManager::GrowObstacles(int n)
{
    if (n <= m_ObstacleCapacity)
        return true;
    CrowdObstacle* obstacles = static_cast<CrowdObstacle*>(navRealloc(m_Obstacles, sizeof(CrowdObstacle) * size_t(n)));
    if (obstacles == nullptr)
        return false;
    std::memset(obstacles + m_ObstacleCapacity, 0, sizeof(CrowdObstacle) * size_t(n - m_ObstacleCapacity));
    for (int i = m_ObstacleCapacity; i < n; ++i)
        obstacles[i].nextFree = i + 1;
    m_Obstacles = obstacles;
    m_ObstacleCapacity = n;
    ResizeGrid();
    return true;
}

bool CrowdManager::AddAgent(const float* position, const CrowdAgentParams& params, int& handle)
{
    handle = -1;
    if (m_Query == nullptr || m_Mesh == nullptr)
        return false;
    QueryFilter filter = m_DefaultFilter;
    filter.includeFlags = params.walkableMask;
    NavMeshPolyRef ref = 0;
    float point[3];
    m_Query->findNearestPoly(position, m_QueryExtents, filter, &ref, point);
    if (ref == 0)
        return false;
    if (m_HeightQuery != nullptr)
    {
        Vector3f ground = ToVector(point);
        if (m_HeightQuery->GetHeight(ground))
            FromVector(point, ground);
    }
    if (m_FreeAgent == m_AgentCapacity && !GrowAgents(std::max(2 * m_AgentCapacity, 1)))
        return false;
    const int index = m_FreeAgent;
    CrowdAgent& agent = m_Agents[index];
    if (!agent.corridor.Init(m_Mesh, CrowdMoveRequests::kPathStep))
        return false;
    m_Filters[index] = filter;
    m_FreeAgent = agent.neighbourCount;
    agent.corridor.Reset(ref, point);
    agent.boundary.Reset();
    agent.params = params;
    agent.neighbourCount = 0;
    agent.cornerCount = 0;
    navVcopy(agent.position, point);
    for (float* v : {agent.displacement, agent.desiredVelocity, agent.velocity, agent.avoidVelocity, agent.measuredVelocity})
        v[0] = v[1] = v[2] = 0.0f;
    agent.remainingDistance = -1.0f;
    agent.topologyTimer = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.state = CrowdAgent::kStateIdle;
    agent.flags = CrowdAgent::kFlagActive;
    agent.targetRef = 0;
    agent.requestState = CrowdAgent::kRequestNone;
    navVcopy(agent.moveTarget, point);
    std::memset(&m_Traversals[index], 0, sizeof(CrowdLinkTraversal));
    handle = index;
    return true;
}

void CrowdManager::RemoveAgent(int& handle)
{
    if (!IsAgent(handle))
        return;
    CompleteOffMeshLink(handle, false);
    CrowdAgent& agent = m_Agents[handle];
    m_MoveRequests.CancelRequest(m_Agents, handle);
    agent.flags = 0;
    agent.corridor.Release();
    agent.neighbourCount = m_FreeAgent;
    m_FreeAgent = handle;
    handle = -1;
}

void CrowdManager::UpdateAgentParams(int handle, const CrowdAgentParams& params)
{
    if (!IsAgent(handle))
        return;
    CrowdAgent& agent = m_Agents[handle];
    agent.params = params;
    QueryFilter& filter = m_Filters[handle];
    if (filter.includeFlags == params.walkableMask)
        return;
    filter.includeFlags = params.walkableMask;
    if (agent.cornerCount > 0 || agent.corridor.pathCount() > 1 || agent.corridor.isPartial())
        agent.corridor.SetMeshStamp(0);
    m_MoveRequests.MarkRequestStale(m_Agents, handle);
}

void CrowdManager::SetAgentAreaCosts(int handle, const float* costs, int count)
{
    if (!IsAgent(handle) || count <= 0)
        return;
    std::memcpy(m_Filters[handle].areaCost, costs, sizeof(float) * size_t(std::min(count, int(kNavMeshMaxAreas))));
}

void CrowdManager::MoveAgent(int handle, const float* position)
{
    if (!IsAgent(handle))
        return;
    CrowdAgent& agent = m_Agents[handle];
    navVcopy(agent.position, position);
    agent.remainingDistance = -1.0f;
    if (agent.state != CrowdAgent::kStateIdle || m_Query == nullptr)
        return;
    agent.corridor.MovePosition(position, *m_Query, m_Filters[handle]);
    float reached[3];
    navVcopy(reached, agent.corridor.position());
    agent.corridor.Reset(agent.corridor.firstPoly(), reached);
    navVcopy(agent.position, reached);
    agent.cornerCount = 0;
}

bool CrowdManager::RequestMoveTarget(int handle, const float* target)
{
    if (!IsAgent(handle) || m_Query == nullptr)
        return false;
    CrowdAgent& agent = m_Agents[handle];
    navVcopy(agent.moveTarget, target);
    agent.flags |= CrowdAgent::kFlagHasDestination;
    NavMeshPolyRef ref = 0;
    float point[3];
    m_Query->findNearestPoly(target, m_QueryExtents, m_Filters[handle], &ref, point);
    if (ref == 0)
    {
        agent.targetRef = 0;
        return false;
    }
    m_MoveRequests.PlaceMoveRequest(m_Agents, handle, ref, point, *m_Query);
    if (m_Traversals[handle].linkRef == 0)
        agent.state = CrowdAgent::kStateWalking;
    return true;
}

void CrowdManager::CompleteOffMeshLink(int handle, bool snapToEnd)
{
    if (!IsAgent(handle))
        return;
    CrowdLinkTraversal& traversal = m_Traversals[handle];
    if (traversal.linkRef == 0)
        return;
    UnmarkLink(traversal.linkRef);
    traversal.linkRef = 0;
    CrowdAgent& agent = m_Agents[handle];
    agent.state = CrowdAgent::kStateWalking;
    agent.remainingDistance = -1.0f;
    if (snapToEnd)
        navVcopy(agent.position, traversal.linkEnd);
}

NavMeshPolyRef CrowdManager::GetLinkRef(int handle) const
{
    return IsAgent(handle) ? m_Traversals[handle].linkRef : 0;
}

void CrowdManager::SetLinkRef(int handle, NavMeshPolyRef ref)
{
    if (IsAgent(handle))
        m_Traversals[handle].linkRef = ref;
}

CrowdAgent* CrowdManager::GetAgent(int handle)
{
    return IsAgent(handle) ? &m_Agents[handle] : nullptr;
}

const QueryFilter* CrowdManager::GetAgentFilter(int handle) const
{
    return IsAgent(handle) ? &m_Filters[handle] : nullptr;
}

bool CrowdManager::AddObstacle(int& handle)
{
    handle = -1;
    if (m_FreeObstacle == m_ObstacleCapacity && !GrowObstacles(std::max(2 * m_ObstacleCapacity, 1)))
        return false;
    const int index = m_FreeObstacle;
    CrowdObstacle& obstacle = m_Obstacles[index];
    m_FreeObstacle = obstacle.nextFree;
    std::memset(&obstacle, 0, sizeof(CrowdObstacle));
    obstacle.kind = CrowdObstacle::kCapsule;
    handle = index;
    return true;
}

void CrowdManager::RemoveObstacle(int& handle)
{
    if (!IsObstacle(handle))
        return;
    m_Obstacles[handle].kind = CrowdObstacle::kFree;
    m_Obstacles[handle].nextFree = m_FreeObstacle;
    m_FreeObstacle = handle;
    handle = -1;
}

void CrowdManager::SetObstaclePositionAndVelocity(int handle, const float* position, const float* velocity)
{
    if (!IsObstacle(handle))
        return;
    navVcopy(m_Obstacles[handle].position, position);
    navVcopy(m_Obstacles[handle].velocity, velocity);
}

CrowdObstacle* CrowdManager::SetObstacleShape(int handle, int kind, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis)
{
    if (!IsObstacle(handle))
        return nullptr;
    CrowdObstacle& obstacle = m_Obstacles[handle];
    obstacle.kind = kind;
    navVcopy(obstacle.extents, extents);
    navVcopy(obstacle.xAxis, xAxis);
    navVcopy(obstacle.yAxis, yAxis);
    navVcopy(obstacle.zAxis, zAxis);
    return &obstacle;
}

void CrowdManager::SetObstacleCapsule(int handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis)
{
    if (CrowdObstacle* obstacle = SetObstacleShape(handle, CrowdObstacle::kCapsule, extents, xAxis, yAxis, zAxis))
        FromVector(obstacle->worldExtents, CapsuleWorldExtents(ToVector(extents), ToVector(yAxis)));
}

void CrowdManager::SetObstacleBox(int handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis)
{
    if (CrowdObstacle* obstacle = SetObstacleShape(handle, CrowdObstacle::kBox, extents, xAxis, yAxis, zAxis))
        FromVector(obstacle->worldExtents, BoxWorldExtents(ToVector(extents), ToVector(xAxis), ToVector(yAxis), ToVector(zAxis)));
}

const CrowdObstacle* CrowdManager::GetObstacle(int handle) const
{
    return IsObstacle(handle) ? &m_Obstacles[handle] : nullptr;
}

bool CrowdManager::IsLinkInUse(NavMeshPolyRef ref) const
{
    return std::binary_search(m_Links, m_Links + m_LinkCount, ref);
}

bool CrowdManager::MarkLinkInUse(NavMeshPolyRef ref)
{
    NavMeshPolyRef* at = std::lower_bound(m_Links, m_Links + m_LinkCount, ref);
    if (at != m_Links + m_LinkCount && *at == ref)
        return true;
    const int offset = int(at - m_Links);
    if (!navGrowArray(m_Links, m_LinkCapacity, m_LinkCount + 1, CrowdMoveRequests::kPathStep))
        return false;
    std::memmove(m_Links + offset + 1, m_Links + offset, sizeof(NavMeshPolyRef) * size_t(m_LinkCount - offset));
    m_Links[offset] = ref;
    ++m_LinkCount;
    return true;
}

void CrowdManager::UnmarkLink(NavMeshPolyRef ref)
{
    NavMeshPolyRef* at = std::lower_bound(m_Links, m_Links + m_LinkCount, ref);
    if (at == m_Links + m_LinkCount || *at != ref)
        return;
    std::memmove(at, at + 1, sizeof(NavMeshPolyRef) * size_t(m_Links + m_LinkCount - at - 1));
    --m_LinkCount;
}
