#pragma once

#include "Runtime/Navigation/Crowd/PathQueue.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class NavMesh;
class NavMeshQuery;
struct CrowdAgent;
struct QueryFilter;

// The crowd's waiting path requests, served in arrival order by one path queue within a budget
// of search iterations per frame; the results become the agents' corridors. Its lists come from
// the navigation memory hooks. Main thread only.
class CrowdMoveRequests
{
public:
    enum
    {
        kPathStep = 32
    };

    CrowdMoveRequests() = default;
    ~CrowdMoveRequests();
    CrowdMoveRequests(const CrowdMoveRequests&) = delete;
    CrowdMoveRequests& operator=(const CrowdMoveRequests&) = delete;

    // Room for agentCapacity waiting agents and a queue with maxNodes search nodes; false when
    // memory cannot be had.
    bool Init(const NavMesh* mesh, int agentCapacity, int maxNodes);

    // Room for capacity waiting agents; false, keeping the list, when memory cannot be had.
    bool Grow(int capacity);
    // Drops the agent's request; the search in flight too when it is the agent's.
    void CancelRequest(CrowdAgent* agents, int index);
    // The agent's search in flight, if any, ends with a stale result.
    void MarkRequestStale(const CrowdAgent* agents, int index);

    // A new target for the agent in slot index: its polygon ref and point on the mesh.
    void PlaceMoveRequest(CrowdAgent* agents, int index, NavMeshPolyRef ref, const float* point, const NavMeshQuery& query);
    // Serves the requests in order while budget lasts.
    void UpdateMoveRequests(CrowdAgent* agents, const QueryFilter* filters, const NavMeshQuery& query, const float* queryExtents, int budget);

    int requestCount() const { return m_RequestCount; }
    int request(int i) const { return m_Requests[i]; }
    int currentRequest() const { return m_CurrentRequest; }
    PathQueue& pathQueue() { return m_PathQueue; }

private:
    void RemoveRequest(int i);
    // Takes the finished search of the agent onto its corridor when it continues the path.
    void TakeResult(CrowdAgent& agent, NavMeshStatus searchStatus, const NavMeshQuery& query);
    bool ReservePath(int count);

    int* m_Requests = nullptr;
    int m_RequestCount = 0;
    int m_RequestCapacity = 0;
    int m_CurrentRequest = 0;
    NavMeshPolyRef* m_Path = nullptr;
    int m_PathCapacity = 0;
    PathQueue m_PathQueue;
};
