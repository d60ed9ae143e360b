/*
 * Simulates a crowd of agents on a navigation mesh, from their destinations to steering,
 * avoidance, collisions and link crossings. Agents and obstacles sit in growable arrays indexed by
 * handle, with the free slots chained into lists. Init comes first, then SetNavMesh, which makes
 * the queries that adding and updating agents need. Update gathers the active slots and runs
 * phases A to F over rows of agents, possibly on job workers; steps that touch shared state, such
 * as path requests and link bookkeeping, run between the phases on the calling thread.
 */
#include "Runtime/Navigation/Crowd/CrowdManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/Crowd/CrowdPathUpkeep.h"
#include "Runtime/Navigation/Crowd/CrowdSteering.h"
#include "Runtime/Navigation/Crowd/ObstacleAvoidance.h"
#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"

namespace
{
// The job rows' queries, shared by the crowd: row i searches with query i.
NavMeshQuery* s_JobQueries[CrowdManager::kJobRows] = {};

// Nulls each entry, so jobQuery cannot hand out a destroyed query.
void DestroyJobQueries()
{
    for (NavMeshQuery*& query : s_JobQueries)
    {
        NavMeshQuery::Destroy(query);
        query = nullptr;
    }
}

// The count is the capacity, not the number of active agents: GrowAgents constructs every slot, so
// free ones need their destructor run as well.
void DestroyAgents(CrowdAgent* agents, int count)
{
    for (int i = 0; i < count; ++i)
        agents[i].~CrowdAgent();
    navFree(agents);
}

// Returns raw storage, or null on failure. No constructor runs, so the caller must construct or
// fill the elements before using them.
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

// Keeps at least 50 agents to a row on average and never exceeds kJobRows, the size of the fixed
// arrays in JobData. With 3 workers and 400 agents the limits are 16, kJobRows and 8.
int CrowdJobRowCount(int activeAgentCount, int workerCount)
{
    if (workerCount <= 0 || activeAgentCount < 50)
        return 1;
    return std::min({4 * (workerCount + 1), int(CrowdManager::kJobRows), activeAgentCount / 50});
}

// Set 0 stays as it is and sets 1 to 4 copy its weights, differing only in the sampling pattern.
// Call it after Init, which fills all the sets with the defaults.
void SetManagerAvoidancePatterns(CrowdManager& crowd)
{
    static const uint8_t kPatterns[][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int set = 1; set < AvoidanceParams::kSetCount; ++set)
    {
        AvoidanceParams params = crowd.GetAvoidanceParams(0);
        params.divisions = kPatterns[set - 1][0];
        params.rings = kPatterns[set - 1][1];
        params.depth = kPatterns[set - 1][2];
        crowd.SetAvoidanceParams(set, params);
    }
}

// Divides what is left by the rows that are left, so sizes differ by at most one and the last row
// takes the remainder: 10 agents in 4 rows give 2, 2, 3, 3. The row count must be above zero for
// the agents to be handed out.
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

// Returns the crowd to its empty state, so Init can begin with it and the destructor can end with
// it. The mesh and height query pointers are left alone; this class destroys neither.
void CrowdManager::Clear()
{
    // Needs the old capacity, so it must run before the counts are zeroed.
    DestroyAgents(m_Agents, m_AgentCapacity);
    navFree(m_Traversals);
    navFree(m_Filters);
    navFree(m_ActiveAgents);
    navFree(m_Motion);
    navFree(m_Obstacles);
    navFree(m_ActiveObstacles);
    navFree(m_Links);
    NavMeshQuery::Destroy(m_Query);
    DestroyJobQueries();
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_ActiveAgents = nullptr;
    m_Motion = nullptr;
    m_Obstacles = nullptr;
    m_ActiveObstacles = nullptr;
    m_Links = nullptr;
    m_Query = nullptr;
    m_AgentCapacity = m_FreeAgent = 0;
    m_ObstacleCapacity = m_FreeObstacle = 0;
    m_LinkCount = m_LinkCapacity = 0;
    m_ActiveAgentCount = m_ActiveObstacleCount = 0;
}

bool CrowdManager::Init(int maxAgents)
{
    Clear();
    const AvoidanceParams defaults{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};
    std::fill(m_Avoidance, m_Avoidance + AvoidanceParams::kSetCount, defaults);
    m_DefaultFilter = QueryFilter();
    // A maxAgents of zero is allowed: both arrays start empty and grow on the first add. After a
    // failure, whatever was allocated stays in the members until the next Clear.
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
    // Sized by the agent capacity, which is why Init has to come before this call.
    if (!m_MoveRequests.Init(mesh, m_AgentCapacity, maxNodes))
        return false;
    NavMeshQuery::Destroy(m_Query);
    m_Query = NavMeshQuery::Create(mesh, std::min(maxNodes, int(kCrowdQueryNodes)));
    DestroyJobQueries();
    bool created = m_Query != nullptr;
    for (NavMeshQuery*& query : s_JobQueries)
    {
        query = NavMeshQuery::Create(mesh, kJobQueryNodes);
        // Keeps going after a failure, so each entry ends up as a new query or null, while the
        // result still reports the failure.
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
    // An index out of range is clamped here, while the setter ignores it: 7 reads set 4 and -1
    // reads set 0.
    return m_Avoidance[std::clamp(index, 0, int(AvoidanceParams::kSetCount) - 1)];
}

// The handle is the bare slot index. RemoveAgent resets only the variable it is given, so a kept
// copy would match the slot's next user.
bool CrowdManager::IsAgent(int handle) const
{
    return handle >= 0 && handle < m_AgentCapacity && (m_Agents[handle].flags & CrowdAgent::kFlagActive) != 0;
}

bool CrowdManager::IsObstacle(int handle) const
{
    return handle >= 0 && handle < m_ObstacleCapacity && m_Obstacles[handle].kind != CrowdObstacle::kFree;
}

// Allows 8 grid items for each agent and obstacle slot, up to 65535: capacities of 100 and 100 ask
// for 1600. The grid is never made smaller.
void CrowdManager::ResizeGrid()
{
    const int items = 8 * (m_AgentCapacity + m_ObstacleCapacity);
    if (items > m_Grid.maxItems())
        m_Grid.Init(std::min(items, 0xFFFF));
}

// Builds the new arrays beside the old ones and swaps them in only when all allocations have
// succeeded, so a failure leaves the crowd as it was. Pointers and references into the old arrays
// are dead afterwards. Asking for no more than the present capacity returns false.
bool CrowdManager::GrowAgents(int n)
{
    if (n <= m_AgentCapacity)
        return false;
    CrowdAgent* agents = AllocArray<CrowdAgent>(n);
    CrowdLinkTraversal* traversals = AllocArray<CrowdLinkTraversal>(n);
    QueryFilter* filters = AllocArray<QueryFilter>(n);
    int* active = AllocArray<int>(n);
    CrowdAgentMotion* motion = AllocArray<CrowdAgentMotion>(n);
    // The move requests are grown last in the chain, only once all five blocks exist, because that
    // call changes state which the cleanup below does not undo.
    if (agents == nullptr || traversals == nullptr || filters == nullptr || active == nullptr || motion == nullptr || !m_MoveRequests.Grow(n))
    {
        navFree(agents);
        navFree(traversals);
        navFree(filters);
        navFree(active);
        navFree(motion);
        return false;
    }
    // Moved by constructor, not copied as bytes: the old agents are destroyed below, and a byte
    // copy would leave both sides holding the same corridor.
    for (int i = 0; i < m_AgentCapacity; ++i)
        new (&agents[i]) CrowdAgent(std::move(m_Agents[i]));
    for (int i = m_AgentCapacity; i < n; ++i)
    {
        new (&agents[i]) CrowdAgent();
        agents[i].boundary.Reset();
        // In a free slot this field is the link to the next one. The last link equals n, which
        // AddAgent takes as an empty list.
        agents[i].neighbourCount = i + 1;
        new (&filters[i]) QueryFilter();
    }
    // With no old slots the source pointers are null, which memcpy does not accept even for zero
    // bytes. m_Motion is not carried over, since Update takes fresh snapshots before the phases
    // that read it.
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
    navFree(m_Motion);
    m_Agents = agents;
    m_Traversals = traversals;
    m_Filters = filters;
    m_ActiveAgents = active;
    m_Motion = motion;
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
    int* active = static_cast<int*>(navRealloc(m_ActiveObstacles, sizeof(int) * size_t(n)));
    if (active == nullptr)
        return false;
    // Stored at once, because the old block may be gone after a successful reallocation. If the
    // next one fails, this array is merely larger than needed.
    m_ActiveObstacles = active;
    CrowdObstacle* obstacles = static_cast<CrowdObstacle*>(navRealloc(m_Obstacles, sizeof(CrowdObstacle) * size_t(n)));
    if (obstacles == nullptr)
        return false;
    // Zero is kFree, so the new slots count as unused before they are linked.
    std::memset(obstacles + m_ObstacleCapacity, 0, sizeof(CrowdObstacle) * size_t(n - m_ObstacleCapacity));
    for (int i = m_ObstacleCapacity; i < n; ++i)
        obstacles[i].nextFree = i + 1;
    m_Obstacles = obstacles;
    m_ObstacleCapacity = n;
    ResizeGrid();
    return true;
}

// Places the agent on the nearest polygon that its own walkable mask allows within the search
// extents, and refuses when there is none. The handle is -1 after every failure.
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
    // Where the height data has an answer, it replaces the polygon's point with the finer ground.
    if (m_HeightQuery != nullptr)
    {
        Vector3f ground = ToVector(point);
        if (m_HeightQuery->GetHeight(ground))
            FromVector(point, ground);
    }
    // A list head equal to the capacity means no free slot. Capacity then doubles, from 0 to 1, 2,
    // 4 and so on. The agent reference below must be taken after this, since growing moves the
    // array.
    if (m_FreeAgent == m_AgentCapacity && !GrowAgents(std::max(2 * m_AgentCapacity, 1)))
        return false;
    const int index = m_FreeAgent;
    CrowdAgent& agent = m_Agents[index];
    // Comes before the slot leaves the free list, so a failure here leaves it free.
    if (!agent.corridor.Init(m_Mesh, CrowdMoveRequests::kPathStep))
        return false;
    m_Filters[index] = filter;
    // Must be read before neighbourCount is cleared below: the same field holds the link to the
    // next free slot.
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
    // Has to come while the agent still counts as active, since it checks the handle. It gives the
    // link back, so other agents can use it.
    CompleteOffMeshLink(handle, false);
    CrowdAgent& agent = m_Agents[handle];
    m_MoveRequests.CancelRequest(m_Agents, handle);
    agent.flags = 0;
    agent.corridor.Release();
    // The slot goes to the head of the list, so the last one removed is the first one reused.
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
    // The steps below are only for a changed mask: the path and the pending request were worked
    // out under the old one.
    if (filter.includeFlags == params.walkableMask)
        return;
    filter.includeFlags = params.walkableMask;
    // An agent with a single polygon, no corners and a complete path has no route that the new
    // mask could spoil.
    if (agent.cornerCount > 0 || agent.corridor.pathCount() > 1 || agent.corridor.isPartial())
        agent.corridor.SetMeshStamp(0);
    m_MoveRequests.MarkRequestStale(m_Agents, handle);
}

void CrowdManager::SetAgentAreaCosts(int handle, const float* costs, int count)
{
    if (!IsAgent(handle) || count <= 0)
        return;
    // A count below kNavMeshMaxAreas leaves the remaining costs as they were. Unlike a new mask,
    // new costs neither reset the path's stamp nor mark the request stale.
    std::memcpy(m_Filters[handle].areaCost, costs, sizeof(float) * size_t(std::min(count, int(kNavMeshMaxAreas))));
}

void CrowdManager::MoveAgent(int handle, const float* position)
{
    if (!IsAgent(handle))
        return;
    CrowdAgent& agent = m_Agents[handle];
    navVcopy(agent.position, position);
    agent.remainingDistance = -1.0f;
    // Only an idle agent is fitted to the mesh at once. For a walking one, phase E of the next
    // update moves the corridor to the new position.
    if (agent.state != CrowdAgent::kStateIdle || m_Query == nullptr)
        return;
    agent.corridor.MovePosition(position, *m_Query, m_Filters[handle]);
    float reached[3];
    // Copied out first, so Reset is not handed a pointer into the corridor it is rewriting.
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
    // The wish is stored before the search, so the destination and its flag remain even when no
    // polygon is found and the call returns false.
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
    // An agent on a link keeps its state until the crossing ends; CompleteOffMeshLink then sets it
    // walking.
    if (m_Traversals[handle].linkRef == 0)
        agent.state = CrowdAgent::kStateWalking;
    return true;
}

// Ends a crossing and frees the link for others. Only linkRef is cleared, so the link's end points
// can still be read afterwards, as TraverseOffMeshLinks does.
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

// Changes the reference alone: the end points and progress stay, and the list of links in use
// catches up at the next CollectActive.
void CrowdManager::SetLinkRef(int handle, NavMeshPolyRef ref)
{
    if (IsAgent(handle))
        m_Traversals[handle].linkRef = ref;
}

// The pointer is good only until the agent array grows, which AddAgent can cause.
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
    // Must be read before the memset wipes it. The kind set afterwards is what marks the slot as
    // taken.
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

// Stores everything except worldExtents, whose formula depends on the kind; the two callers fill
// it in through the returned pointer. Null means the handle is not in use.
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
    // Relies on m_Links being sorted, which MarkLinkInUse and UnmarkLink maintain.
    return std::binary_search(m_Links, m_Links + m_LinkCount, ref);
}

// Inserts in order and without duplicates: adding 5 to 3, 9 shifts the 9 and gives 3, 5, 9. False
// means that the list could not grow and the link is not marked.
bool CrowdManager::MarkLinkInUse(NavMeshPolyRef ref)
{
    NavMeshPolyRef* at = std::lower_bound(m_Links, m_Links + m_LinkCount, ref);
    if (at != m_Links + m_LinkCount && *at == ref)
        return true;
    // Kept as an index, because growing may move the array and leave the pointer dangling.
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

// What every job row of a frame shares. Rows take consecutive runs of the active agents; row i
// searches with job query i and writes only its own agents.
struct CrowdManager::JobData
{
    struct Row
    {
        int first;
        int count;
    };

    Row rows[kJobRows];
    NavMeshQuery* queries[kJobRows];
    const HeightMeshQuery* heightQuery;
    bool hasHeights;
    const AvoidanceParams* sets;
    QueryFilter* filters;
    CrowdAgent* agents;
    CrowdLinkTraversal* traversals;
    CrowdSteeringView view;
    const float* queryExtents;
    float deltaTime;

    // Hands each step both numbers of an agent: the slot picks its records, while the active index
    // i is how neighbours refer to it.
    template<class Step>
    void ForEachAgent(unsigned row, Step step) const
    {
        NavMeshQuery& query = *queries[row];
        const Row& r = rows[row];
        for (int i = r.first; i < r.first + r.count; ++i)
        {
            const int slot = view.activeAgents[i];
            step(agents[slot], traversals[slot], filters[slot], i, query);
        }
    }
};

namespace
{
const float kCollisionScale = 0.7f;
const int kCollisionIterations = 4;

// Rows on the job workers when there are more than one and workers to take them, otherwise
// one after the other on the calling thread; either way every row is done on return.
void RunPhase(JobForEachFunction phase, void* data, int rowCount)
{
    JobQueue* jobs = GetJobQueue();
    if (rowCount <= 1 || jobs == nullptr || jobs->GetWorkerCount() == 0)
    {
        for (int row = 0; row < rowCount; ++row)
            phase(data, unsigned(row));
        return;
    }
    JobFence fence;
    jobs->ScheduleJobForEach(fence, phase, data, unsigned(rowCount), nullptr);
    // Waiting here makes each phase a barrier for the next, and keeps the job data on Update's
    // stack alive while rows still read it.
    jobs->SyncFence(fence);
}

// The unit horizontal direction from a to b; zero when they coincide.
void HorizontalDirection(float* out, const float* from, const float* to)
{
    out[0] = to[0] - from[0];
    out[1] = 0.0f;
    out[2] = to[2] - from[2];
    const float length = std::hypot(out[0], out[2]);
    if (length > 0.0f)
    {
        out[0] /= length;
        out[2] /= length;
    }
}

// How far the agent's standing cylinder reaches into the obstacle; false when it does not.
bool ObstaclePenetration(float& depth, const CrowdObstacle& obstacle, const CrowdAgent& agent)
{
    // The position is at the agent's feet, so the cylinder spans from y to y + height.
    const float bottom = agent.position[1], top = agent.position[1] + agent.params.height;
    const Vector3f at = ToVector(agent.position);
    if (obstacle.kind == CrowdObstacle::kBox)
    {
        float corners[8 * 3];
        navOrientedBoxCorners(corners, obstacle.position, obstacle.extents, obstacle.xAxis, obstacle.yAxis, obstacle.zAxis);
        Vector3f points[8];
        for (int i = 0; i < 8; ++i)
            points[i] = ToVector(&corners[i * 3]);
        return BoxObstaclePenetration(depth, points, at, agent.params.radius, bottom, top);
    }
    if (obstacle.kind == CrowdObstacle::kCapsule)
        return CapsuleObstaclePenetration(depth, ToVector(obstacle.position), ToVector(obstacle.extents), ToVector(obstacle.yAxis), at,
                                          agent.params.radius, bottom, top);
    return false;
}
} // namespace

// Replanning is not done in the rows: Update handles agents with kFlagReplan afterwards, one by
// one, because requests share m_Query and m_MoveRequests.
void CrowdManager::PhaseA(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal&, const QueryFilter& filter, int, NavMeshQuery& query) {
        UpdateAgentPathValidity(agent, filter, query, job.queryExtents);
    });
}

void CrowdManager::PhaseB(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal&, const QueryFilter& filter, int active, NavMeshQuery& query) {
        FindAgentNeighbours(agent, active, job.view);
        UpdateAgentBoundary(agent, job.view.predictionTime, filter, query);
    });
}

void CrowdManager::PhaseC(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal&, const QueryFilter& filter, int, NavMeshQuery& query) {
        // Corners first, so that the desired velocity can follow this frame's path and not the
        // last one's.
        UpdateAgentCorners(agent, filter, query);
        UpdateAgentDesiredVelocity(agent, job.view, job.deltaTime);
    });
}

void CrowdManager::PhaseD(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    // One per row, so rows running at the same time do not share its working memory.
    ObstacleAvoidanceQuery avoidance;
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal&, const QueryFilter&, int active, NavMeshQuery&) {
        UpdateAgentAvoidance(agent, active, job.view, job.sets, avoidance);
        IntegrateAgent(agent, job.deltaTime);
    });
}

void CrowdManager::PhaseE(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal& traversal, const QueryFilter& filter, int, NavMeshQuery& query) {
        // A crossing agent is off the mesh. Moving its corridor to that position would pull it
        // back, so only its distance is set.
        if (traversal.linkRef != 0)
        {
            agent.remainingDistance = std::numeric_limits<float>::infinity();
            return;
        }
        PathCorridor& corridor = agent.corridor;
        // Integration and collisions may have pushed the agent off the mesh. The corridor follows
        // it as far as it can, and the agent takes over the point reached.
        corridor.MovePosition(agent.position, query, filter);
        navVcopy(agent.position, corridor.position());
        // Being pushed around while idle must not build up a path, so the corridor shrinks back to
        // one polygon.
        if (agent.state == CrowdAgent::kStateIdle)
            corridor.Reset(corridor.firstPoly(), agent.position);
        // Found again for the new position; TriggerOffMeshLinks reads these corners right after
        // this phase.
        corridor.FindCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerPolys, &agent.cornerCount, CrowdAgent::kMaxCorners, query);
        agent.remainingDistance = corridor.RemainingDistance(agent.position, agent.cornerVerts, agent.cornerFlags, agent.cornerCount);
        // Comes last and changes only the height, so the corridor and the remaining distance work
        // with the mesh's own surface.
        Vector3f ground = ToVector(agent.position);
        if (job.hasHeights && job.heightQuery->GetHeight(ground))
            agent.position[1] = ground.y;
    });
}

void CrowdManager::PhaseF(void* data, unsigned row)
{
    const JobData& job = *static_cast<const JobData*>(data);
    // Update needs a deltaTime above zero, since it is the divisor here.
    const float invDt = 1.0f / job.deltaTime;
    job.ForEachAgent(row, [&](CrowdAgent& agent, CrowdLinkTraversal&, const QueryFilter&, int, NavMeshQuery&) {
        float moved[3];
        // At this point measuredVelocity is taken as the position before the move and is then
        // overwritten with the velocity: from x 1.0 to 1.1 in 0.02 seconds gives 5.
        navVsub(moved, agent.position, agent.measuredVelocity);
        agent.measuredVelocity[0] = moved[0] * invDt;
        agent.measuredVelocity[1] = moved[1] * invDt;
        agent.measuredVelocity[2] = moved[2] * invDt;
    });
}

void CrowdManager::CollectActive()
{
    m_ActiveAgentCount = 0;
    // The links in use are rebuilt from the crossings each frame, so a reference set through
    // SetLinkRef gets into the list here.
    m_LinkCount = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
    {
        if ((m_Agents[i].flags & CrowdAgent::kFlagActive) == 0)
            continue;
        m_ActiveAgents[m_ActiveAgentCount++] = i;
        if (m_Traversals[i].linkRef != 0)
            MarkLinkInUse(m_Traversals[i].linkRef);
    }
    m_ActiveObstacleCount = 0;
    // Without agents nobody would avoid the obstacles, so they are not collected.
    if (m_ActiveAgentCount == 0)
        return;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
    {
        if (m_Obstacles[i].kind != CrowdObstacle::kFree)
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;
    }
}

// Spends at most one path optimization per call, on the walking agent that has waited longest
// beyond half a second. With timers at 0.6, 0.9 and 0.4 the second is chosen, and the others keep
// their time for a later turn.
void CrowdManager::OptimizeOneTopology(float deltaTime)
{
    int best = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        CrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        // A path of one or two polygons has nothing in between to shorten, so its timer does not
        // run.
        if (agent.state != CrowdAgent::kStateWalking || agent.corridor.pathCount() < 3)
            continue;
        agent.topologyTimer += deltaTime;
        if (agent.topologyTimer > bestTime)
        {
            bestTime = agent.topologyTimer;
            best = m_ActiveAgents[i];
        }
    }
    if (best < 0)
        return;
    m_Agents[best].corridor.OptimizeTopology(*m_Query, m_Filters[best]);
    m_Agents[best].topologyTimer = 0.0f;
}

// Works in two passes: all pushes are computed from unchanged positions and applied afterwards, so
// the order of the agents does not affect the result. Agents on a link are not pushed, but they
// still push their neighbours.
void ResolveCrowdCollisionStep(CrowdAgent* agents, const CrowdLinkTraversal* traversals, const int* activeAgents, int activeAgentCount,
                               const CrowdObstacle* obstacles, const int* activeObstacles)
{
    for (int i = 0; i < activeAgentCount; ++i)
    {
        const int slot = activeAgents[i];
        CrowdAgent& agent = agents[slot];
        agent.displacement[0] = agent.displacement[1] = agent.displacement[2] = 0.0f;
        if (traversals[slot].linkRef != 0)
            continue;
        float count = 0.0f;
        for (int n = 0; n < agent.neighbourCount; ++n)
        {
            const int index = agent.neighbours[n].index;
            float push[3] = {0.0f, 0.0f, 0.0f};
            // Neighbour indices cover both kinds: with 10 active agents, 0 to 9 are agents and 12
            // is the third active obstacle.
            if (index < activeAgentCount)
            {
                const int otherSlot = activeAgents[index];
                const CrowdAgent& other = agents[otherSlot];
                const float dx = agent.position[0] - other.position[0], dz = agent.position[2] - other.position[2];
                const float distanceSqr = dx * dx + dz * dz;
                const float reach = agent.params.radius + other.params.radius;
                if (distanceSqr > reach * reach)
                    continue;
                const float distance = std::sqrt(distanceSqr);
                // Also keeps the division by distance below away from zero.
                if (distance < 0.0001f)
                {
                    // Coincident agents step aside across their way, the greater slot the other way.
                    const float side = slot <= otherSlot ? 0.01f : -0.01f;
                    // Swapping x and z with one sign turned gives the perpendicular: a desired
                    // velocity of (0, 3) in x and z gives a push of (0.03, 0).
                    push[0] = side * agent.desiredVelocity[2];
                    push[2] = -side * agent.desiredVelocity[0];
                }
                else
                {
                    const uint8_t own = agent.params.priority, theirs = other.params.priority;
                    // Equals share the correction. Otherwise the agent with the smaller priority
                    // number takes all of it and the other stands its ground.
                    const float weight = theirs == own ? 0.5f : (theirs > own ? 1.0f : 0.0f);
                    // With a reach of 1, a distance of 0.8 and equal priorities this is 0.2 * 0.5
                    // * 0.7 / 0.8 = 0.0875, so each agent moves 0.07 and 0.06 of the overlap is
                    // left for the next pass.
                    const float scale = (reach - distance) * weight * kCollisionScale / distance;
                    push[0] = dx * scale;
                    push[2] = dz * scale;
                }
            }
            else
            {
                const CrowdObstacle& obstacle = obstacles[activeObstacles[index - activeAgentCount]];
                float depth = 0.0f;
                // Skipped before the count goes up, so neighbours that do not touch the agent do
                // not dilute the average.
                if (!ObstaclePenetration(depth, obstacle, agent))
                    continue;
                float away[3];
                HorizontalDirection(away, obstacle.position, agent.position);
                // An agent right at the centre has no direction to leave by, so it is sent along
                // x. This has to follow HorizontalDirection, whose zero result it replaces.
                if (navVdist2DSqr(obstacle.position, agent.position) <= 0.0001f * 0.0001f)
                {
                    away[0] = 1.0f;
                    away[2] = 0.0f;
                }
                push[0] = away[0] * kCollisionScale * depth;
                push[2] = away[2] * kCollisionScale * depth;
            }
            navVadd(agent.displacement, agent.displacement, push);
            count += 1.0f;
        }
        // Takes the average, not the sum, so an agent squeezed between many is not flung away. The
        // pushes have no vertical part.
        if (count > 0.0001f)
        {
            agent.displacement[0] /= count;
            agent.displacement[2] /= count;
        }
    }
    for (int i = 0; i < activeAgentCount; ++i)
    {
        const int slot = activeAgents[i];
        if (traversals[slot].linkRef == 0)
            navVadd(agents[slot].position, agents[slot].position, agents[slot].displacement);
    }
}

// Starts a crossing for agents that have come close enough to a link at the end of their corners.
// Needs the corners from phase E. Agents are served in slot order, so of two that arrive in one
// frame the lower slot gets the link.
void CrowdManager::TriggerOffMeshLinks(float deltaTime)
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        CrowdAgent& agent = m_Agents[slot];
        CrowdLinkTraversal& traversal = m_Traversals[slot];
        if (traversal.linkRef != 0)
            continue;
        const int last = agent.cornerCount - 1;
        const bool atLink = last >= 0 && (agent.cornerFlags[last] & kStraightPathOffMeshConnection) != 0;
        const float distanceSqr = atLink ? navVdist2DSqr(agent.position, &agent.cornerVerts[last * 3]) : 0.0f;
        const float reach = 2.25f * agent.params.radius;
        // Near enough means within 2.25 radii or within this frame's travel, so a fast agent does
        // not overshoot: radius 0.5 reaches 1.125, but speed 20 over 0.1 seconds reaches 2.
        if (!atLink || (distanceSqr >= reach * reach && distanceSqr >= deltaTime * deltaTime * navVdot(agent.velocity, agent.velocity)))
        {
            if (agent.state == CrowdAgent::kStateWaitingForLink)
                agent.state = CrowdAgent::kStateWalking;
            continue;
        }
        // Set before the link is known to be free: an agent that finds it taken stays in this
        // state and tries again next frame.
        agent.state = CrowdAgent::kStateWaitingForLink;
        const NavMeshPolyRef link = agent.cornerPolys[last];
        if (IsLinkInUse(link))
            continue;
        float start[3], end[3];
        if (!agent.corridor.MoveOverOffMeshLink(link, start, end))
        {
            // The corridor could not be taken over this link, so its path no longer counts as
            // valid.
            agent.corridor.clearValid();
            continue;
        }
        if (!MarkLinkInUse(link))
            continue;
        navVcopy(traversal.initialPosition, agent.position);
        navVcopy(traversal.linkStart, start);
        navVcopy(traversal.linkEnd, end);
        traversal.linkRef = link;
        traversal.progress = 0.0f;
        traversal.linkLength = navVdist2D(start, end);
        agent.state = CrowdAgent::kStateOnLink;
        // These corners lead up to the link that is now being crossed, so they are dropped along
        // with the neighbours.
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

void CrowdManager::TraverseOffMeshLinks(float deltaTime)
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        CrowdAgent& agent = m_Agents[slot];
        CrowdLinkTraversal& traversal = m_Traversals[slot];
        // Without automatic traversal the crossing stays open until someone calls
        // CompleteOffMeshLink.
        if (traversal.linkRef == 0 || (agent.params.updateFlags & CrowdAgentParams::kAutoTraverseLinks) == 0)
            continue;
        // Progress is a distance along the crossing and advances at twice the agent's top speed.
        traversal.progress += 2.0f * agent.params.maxSpeed * deltaTime;
        // The first stretch leads from where the agent stood to the link's start. Radius 0.5 and
        // length 4 give min(1.125, 0.6) = 0.6, leaving 3.4 for the link itself, so progress 2.3 is
        // u = 0.5.
        const float approach = std::min(2.25f * agent.params.radius, 0.15f * traversal.linkLength);
        const float along = traversal.linkLength - approach;
        // A link of no horizontal length has nothing to divide by; u is 1 and the crossing ends at
        // once in the last branch.
        const float u = along != 0.0f ? (traversal.progress - approach) / along : 1.0f;
        float direction[3];
        if (traversal.progress < approach)
        {
            navVlerp(agent.position, traversal.initialPosition, traversal.linkStart, traversal.progress / approach);
            HorizontalDirection(direction, traversal.initialPosition, traversal.linkStart);
        }
        else if (traversal.progress < traversal.linkLength)
        {
            navVlerp(agent.position, traversal.linkStart, traversal.linkEnd, u);
            HorizontalDirection(direction, traversal.linkStart, traversal.linkEnd);
        }
        else
        {
            CompleteOffMeshLink(slot, false);
            float beyond[3];
            // Here u may exceed 1, which puts the point beyond the end and keeps the leftover
            // movement. The corridor then brings it back onto the mesh.
            navVlerp(beyond, traversal.linkStart, traversal.linkEnd, u);
            agent.corridor.MovePosition(beyond, *m_Query, m_Filters[slot]);
            navVcopy(agent.position, agent.corridor.position());
            HorizontalDirection(direction, traversal.linkEnd, agent.position);
        }
        // Gives the agent full speed along its way, so it leaves the link moving and not from a
        // standstill.
        agent.velocity[0] = agent.avoidVelocity[0] = direction[0] * agent.params.maxSpeed;
        agent.velocity[1] = agent.avoidVelocity[1] = 0.0f;
        agent.velocity[2] = agent.avoidVelocity[2] = direction[2] * agent.params.maxSpeed;
    }
}

// Advances the crowd by one step, and the order matters: paths and requests, then neighbours and
// steering, then movement and collisions, then fitting to the mesh, links and measured velocity.
// The job holds raw pointers into the crowd's arrays, so nothing may grow them while a step runs.
void CrowdManager::Update(float deltaTime)
{
    CollectActive();
    if (m_ActiveAgentCount == 0 || m_Query == nullptr)
    {
        m_LastRowCount = 0;
        return;
    }

    JobData job;
    const int rowCount = CrowdJobRowCount(m_ActiveAgentCount, int(GetJobQueueThreadCount()));
    int counts[kJobRows];
    SplitCrowdRows(m_ActiveAgentCount, rowCount, counts);
    // Each row starts where the one before it ends: counts 2, 2, 3, 3 start at 0, 2, 4 and 7.
    for (int row = 0, first = 0; row < rowCount; first += counts[row], ++row)
        job.rows[row] = JobData::Row{first, counts[row]};
    for (int row = 0; row < kJobRows; ++row)
        job.queries[row] = s_JobQueries[row];
    job.heightQuery = m_HeightQuery;
    job.hasHeights = m_HeightQuery != nullptr && m_HeightQuery->HasAnyData();
    job.sets = m_Avoidance;
    job.filters = m_Filters;
    job.agents = m_Agents;
    job.traversals = m_Traversals;
    job.view = CrowdSteeringView{m_Agents, m_ActiveAgents, m_Motion, m_ActiveAgentCount, m_Obstacles, m_ActiveObstacles, m_ActiveObstacleCount, &m_Grid,
                                 predictionTime};
    job.queryExtents = m_QueryExtents;
    job.deltaTime = deltaTime;
    m_LastRowCount = rowCount;

    RunPhase(PhaseA, &job, rowCount);
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        CrowdAgent& agent = m_Agents[slot];
        if ((agent.flags & CrowdAgent::kFlagReplan) == 0)
            continue;
        float target[3];
        // A copy, because RequestMoveTarget writes its argument into the same moveTarget field.
        navVcopy(target, agent.moveTarget);
        RequestMoveTarget(slot, target);
        // Cleared whether or not the request found a polygon, so a hopeless target is not searched
        // for again on account of the old flag.
        agent.flags &= uint8_t(~CrowdAgent::kFlagReplan);
    }
    // Comes after the replans, so their requests can already be served this frame.
    // pathIterationsPerFrame is the search budget handed over.
    m_MoveRequests.UpdateMoveRequests(m_Agents, m_Filters, *m_Query, m_QueryExtents, pathIterationsPerFrame);
    OptimizeOneTopology(deltaTime);

    // Phases B and C read the others where they stood after the requests; D where C left them.
    TakeCrowdMotion(m_Motion, m_Agents, m_ActiveAgents, m_ActiveAgentCount);
    // Must precede phase B, whose neighbour search gets this grid through the view.
    RebuildProximityGrid(m_Grid, job.view);
    RunPhase(PhaseB, &job, rowCount);
    RunPhase(PhaseC, &job, rowCount);
    TakeCrowdMotion(m_Motion, m_Agents, m_ActiveAgents, m_ActiveAgentCount);
    RunPhase(PhaseD, &job, rowCount);
    // One pass removes only part of an overlap and can cause new ones, so it is repeated. All
    // passes use the neighbours found in phase B.
    for (int iteration = 0; iteration < kCollisionIterations; ++iteration)
        ResolveCrowdCollisionStep(m_Agents, m_Traversals, m_ActiveAgents, m_ActiveAgentCount, m_Obstacles, m_ActiveObstacles);
    // Follows the collisions, which know nothing of the mesh and could leave an agent outside it.
    RunPhase(PhaseE, &job, rowCount);
    TriggerOffMeshLinks(deltaTime);
    TraverseOffMeshLinks(deltaTime);
    // Last, so the measured velocity includes collisions, the fit to the mesh and any movement
    // along a link.
    RunPhase(PhaseF, &job, rowCount);
}
