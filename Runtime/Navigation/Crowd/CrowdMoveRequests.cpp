/*
 * Keeps a first-come list of agent indices that wait for a path and feeds them to a path queue one
 * search at a time, within an iteration budget per call. PlaceMoveRequest appends an agent, and
 * UpdateMoveRequests starts its search, carries it over as many calls as the budget demands and
 * joins the result to the agent's corridor through TakeResult. An agent's requestState, its
 * pending flag, its list entry and m_CurrentRequest describe the same request, so whatever ends a
 * request has to bring them back in step.
 */
#include "Runtime/Navigation/Crowd/CrowdMoveRequests.h"

#include <cstring>

#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"

CrowdMoveRequests::~CrowdMoveRequests()
{
    navFree(m_Requests);
    navFree(m_Path);
}

// Drops the earlier buffers first, so it can run again for another mesh. An agentCapacity of 0 or
// less leaves the list null and still counts as success; each capacity is 0 whenever its buffer is
// null.
bool CrowdMoveRequests::Init(const NavMesh* mesh, int agentCapacity, int maxNodes)
{
    navFree(m_Requests);
    navFree(m_Path);
    m_Requests = agentCapacity > 0 ? static_cast<int*>(navAlloc(sizeof(int) * size_t(agentCapacity))) : nullptr;
    m_RequestCapacity = m_Requests != nullptr ? agentCapacity : 0;
    m_RequestCount = 0;
    m_CurrentRequest = 0;
    m_Path = static_cast<NavMeshPolyRef*>(navAlloc(sizeof(NavMeshPolyRef) * kPathStep));
    m_PathCapacity = m_Path != nullptr ? int(kPathStep) : 0;
    return m_PathQueue.Init(mesh, kPathStep, maxNodes) && m_Path != nullptr && (agentCapacity <= 0 || m_Requests != nullptr);
}

bool CrowdMoveRequests::ReservePath(int count)
{
    return navGrowArray(m_Path, m_PathCapacity, count, kPathStep);
}

bool CrowdMoveRequests::Grow(int capacity)
{
    if (capacity <= m_RequestCapacity)
        return true;
    // The result goes to a local first: a failed reallocation leaves the old block alive, and the
    // list keeps its entries and capacity.
    int* grown = static_cast<int*>(navRealloc(m_Requests, sizeof(int) * size_t(capacity)));
    if (grown == nullptr)
        return false;
    m_Requests = grown;
    m_RequestCapacity = capacity;
    return true;
}

void CrowdMoveRequests::CancelRequest(CrowdAgent* agents, int index)
{
    CrowdAgent& agent = agents[index];
    if (agent.requestState == CrowdAgent::kRequestNone)
        return;
    for (int i = 0; i < m_RequestCount; ++i)
    {
        if (m_Requests[i] == index)
        {
            RemoveRequest(i);
            break;
        }
    }
    // Only the agent whose search is running may clear the queue; cancelling one that merely waits
    // must leave another agent's search alone.
    if (agent.requestState == CrowdAgent::kRequestInQueue)
    {
        m_PathQueue.Clear();
        m_CurrentRequest = 0;
    }
    agent.requestState = CrowdAgent::kRequestNone;
    agent.flags &= uint8_t(~CrowdAgent::kFlagRequestPending);
}

void CrowdMoveRequests::MarkRequestStale(const CrowdAgent* agents, int index)
{
    if (agents[index].requestState == CrowdAgent::kRequestInQueue)
        m_PathQueue.MarkStale(m_CurrentRequest);
}

// Closes the gap while keeping the order of the rest, which is the order agents are served in.
// Needs i within the list: with 5 entries and i = 1, three move down.
void CrowdMoveRequests::RemoveRequest(int i)
{
    std::memmove(m_Requests + i, m_Requests + i + 1, sizeof(int) * size_t(m_RequestCount - i - 1));
    --m_RequestCount;
}

void CrowdMoveRequests::PlaceMoveRequest(CrowdAgent* agents, int index, NavMeshPolyRef ref, const float* point, const NavMeshQuery& query)
{
    CrowdAgent& agent = agents[index];
    // A waiting agent keeps its place in the list. Storing ref is enough, since UpdateMoveRequests
    // looks the polygon up afresh from moveTarget when its turn comes.
    if (agent.requestState == CrowdAgent::kRequestWaiting)
    {
        agent.targetRef = ref;
        return;
    }
    if (agent.requestState == CrowdAgent::kRequestInQueue)
    {
        // Same target polygon: the running search still fits and goes on. Another polygon abandons
        // it, and the agent joins again at the end of the list.
        if (ref == agent.targetRef)
            return;
        // The search in flight is this agent's, the first entry.
        m_PathQueue.Clear();
        m_CurrentRequest = 0;
        if (m_RequestCount > 0)
            RemoveRequest(0);
    }
    else if (ref == agent.targetRef && !agent.corridor.IsStale())
    {
        // The corridor already leads to this polygon, so the target point is shifted within it and
        // no search is spent.
        agent.corridor.MoveTargetIfSamePolygon(ref, point);
        return;
    }
    // With a full list the request is dropped and the agent's state and targetRef stay as they
    // were.
    if (m_RequestCount >= m_RequestCapacity)
        return;
    m_Requests[m_RequestCount++] = index;
    agent.targetRef = ref;
    agent.requestState = CrowdAgent::kRequestWaiting;
    agent.flags |= CrowdAgent::kFlagRequestPending;
    navVcopy(agent.targetOnMesh, point);
}

void CrowdMoveRequests::TakeResult(CrowdAgent& agent, NavMeshStatus searchStatus, const NavMeshQuery& query)
{
    const int resultCount = m_PathQueue.GetResultCount(m_CurrentRequest);
    PathCorridor& corridor = agent.corridor;
    // The corridor's last polygon is also the result's first, so it is left out here and counted
    // once: a corridor of 3 and a result of 4 give prefix 2 and a total of 6.
    const int prefix = corridor.pathCount() > 0 ? corridor.pathCount() - 1 : 0;
    // The buffer holds the current path's polygons before the result, so that no copy is cut.
    if (!ReservePath(prefix + resultCount))
    {
        m_PathQueue.Clear();
        return;
    }
    int count = 0;
    float endPos[3];
    int32_t stamp = 0;
    // A result that does not start on the corridor's last polygon cannot be joined to it; the
    // corridor then stays as it is.
    if (NavStatusFailed(m_PathQueue.GetResult(m_CurrentRequest, m_Path + prefix, &count, endPos, &stamp, m_PathCapacity - prefix)) || count == 0 ||
        corridor.lastPoly() != m_Path[prefix])
        return;
    std::memcpy(m_Path, corridor.path(), sizeof(NavMeshPolyRef) * size_t(prefix));
    const int total = prefix + count;
    float target[3];
    // A path that stops short of the wanted polygon gets as its target the point on its own last
    // polygon nearest to endPos.
    if (m_Path[total - 1] == agent.targetRef)
        navVcopy(target, endPos);
    else if (NavStatusFailed(query.nearestPointOnPoly(m_Path[total - 1], endPos, target)))
        return;
    corridor.SetPath(target, m_Path, total, NavStatusDetail(searchStatus, kNavPartialResult), query);
    corridor.SetMeshStamp(stamp);
}

void CrowdMoveRequests::UpdateMoveRequests(CrowdAgent* agents, const QueryFilter* filters, const NavMeshQuery& query, const float* queryExtents, int budget)
{
    for (int i = 0; i < m_RequestCount && budget > 0;)
    {
        const int index = m_Requests[i];
        CrowdAgent& agent = agents[index];
        const QueryFilter& filter = filters[index];
        bool finished = true;
        const uint8_t pending = CrowdAgent::kFlagActive | CrowdAgent::kFlagRequestPending;
        // An entry whose agent is no longer active or pending is discarded here, along with its
        // search if one was running.
        if ((agent.flags & pending) != pending)
        {
            if (agent.requestState == CrowdAgent::kRequestInQueue)
            {
                m_PathQueue.Clear();
                m_CurrentRequest = 0;
            }
            agent.requestState = CrowdAgent::kRequestNone;
        }
        else
        {
            if (agent.requestState == CrowdAgent::kRequestWaiting)
            {
                NavMeshPolyRef ref = 0;
                float endPos[3];
                query.findNearestPoly(agent.moveTarget, queryExtents, filter, &ref, endPos);
                agent.targetRef = ref;
                const NavMeshPolyRef first = agent.corridor.firstPoly();
                // Handle 0 means no search began, because an end has no polygon or the queue
                // refused; the request then ends with the corridor untouched.
                const int handle = ref != 0 && first != 0 ? m_PathQueue.Request(first, ref, agent.corridor.position(), endPos, filter) : 0;
                if (handle == 0)
                    agent.requestState = CrowdAgent::kRequestNone;
                else
                {
                    m_CurrentRequest = handle;
                    agent.requestState = CrowdAgent::kRequestInQueue;
                    // The agent halts on its polygon while the path is searched.
                    agent.corridor.SetPath(agent.corridor.position(), &first, 1, false, query);
                }
            }
            // Tested separately from the waiting state, so a search just started runs in this same
            // call and may even finish in it.
            if (agent.requestState == CrowdAgent::kRequestInQueue)
            {
                int used = 0;
                m_PathQueue.Update(budget, &used);
                // The agents share the budget: if it is 100 and one search uses 30, the next
                // agents have 70.
                budget -= used;
                const NavMeshStatus status = m_PathQueue.GetStatus(m_CurrentRequest);
                if (NavStatusInProgress(status))
                    finished = false;
                else if (NavStatusSucceeded(status))
                    TakeResult(agent, status, query);
                else if (!NavStatusDetail(status, kNavOutOfMemory))
                    agent.corridor.clearValid();
                if (finished)
                    agent.requestState = CrowdAgent::kRequestNone;
            }
        }
        if (!finished)
        {
            // An unfinished request keeps its entry and state, so the next call resumes the
            // search.
            ++i;
            continue;
        }
        agent.flags &= uint8_t(~CrowdAgent::kFlagRequestPending);
        m_PathQueue.Clear();
        m_CurrentRequest = 0;
        // The following entry slides into slot i, which is why i does not advance here.
        RemoveRequest(i);
    }
}
