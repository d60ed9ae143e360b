/*
 * Runs one path search at a time, spread over several updates. Request records the search and
 * answers a handle, Update begins and steps it and stores the polygons, and the caller polls
 * GetStatus, then takes them with GetResult, which frees the slot. m_Status carries the phase: 0
 * waits to begin, in progress is searching, other values are finished. Handle 0 stands for an
 * empty slot.
 */
#include "Runtime/Navigation/Crowd/PathQueue.h"

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"

namespace
{
const int kKeepAliveUpdates = 3;
}

int NextPathQueueHandle(int handle)
{
    // Unsigned arithmetic lets the count wrap without signed overflow; handle -1 would give 0, the
    // empty mark, so it goes on to 1.
    const uint32_t next = uint32_t(handle) + 1;
    return int(next == 0 ? 1 : next);
}

PathQueue::~PathQueue()
{
    navFree(m_Result);
    NavMeshQuery::Destroy(m_Query);
}

bool PathQueue::Init(const NavMesh* mesh, int maxPath, int maxNodes)
{
    NavMeshQuery::Destroy(m_Query);
    navFree(m_Result);
    m_Mesh = mesh;
    m_MaxPath = maxPath;
    m_Query = NavMeshQuery::Create(mesh, maxNodes);
    m_Result = maxPath > 0 ? static_cast<NavMeshPolyRef*>(navAlloc(sizeof(NavMeshPolyRef) * size_t(maxPath))) : nullptr;
    m_ResultCapacity = m_Result != nullptr ? maxPath : 0;
    Clear();
    return m_Query != nullptr && m_Result != nullptr;
}

int PathQueue::Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos, const float* endPos, const QueryFilter& filter)
{
    if (m_Handle != 0 || m_Query == nullptr)
        return 0;
    m_Handle = m_NextHandle;
    m_NextHandle = NextPathQueueHandle(m_NextHandle);
    m_StartRef = startRef;
    m_EndRef = endRef;
    navVcopy(m_StartPos, startPos);
    navVcopy(m_EndPos, endPos);
    m_Filter = filter;
    m_Status = 0;
    m_ResultCount = 0;
    m_KeepAlive = 0;
    m_Stale = false;
    return m_Handle;
}

void PathQueue::Update(int maxIterations, int* used)
{
    if (used != nullptr)
        *used = 0;
    if (m_Handle == 0)
        return;
    // A finished request nobody collects is dropped on the third update after the one that
    // finished it, so it cannot block the slot for good.
    if (m_Status != 0 && !NavStatusInProgress(m_Status))
    {
        if (++m_KeepAlive >= kKeepAliveUpdates)
            Clear();
        return;
    }
    if (m_Status == 0)
    {
        m_Status = m_Query->beginPathSearch(m_StartRef, m_EndRef, m_StartPos, m_EndPos, m_Filter);
        // Taken as the search begins, so a connection change while it runs leaves the result with
        // an outdated stamp.
        m_MeshStamp = m_Mesh->connectionStamp();
    }
    if (NavStatusInProgress(m_Status))
        m_Status = m_Query->stepPathSearch(maxIterations, used);
    if (!NavStatusSucceeded(m_Status))
        return;
    int nodes = 0;
    m_Status = m_Query->finishPathSearch(&nodes);
    if (!navGrowArray(m_Result, m_ResultCapacity, nodes, m_MaxPath))
    {
        m_Status = kNavFailure | kNavOutOfMemory;
        return;
    }
    const NavMeshStatus copied = m_Query->copyPathResult(m_Result, &m_ResultCount, m_ResultCapacity);
    // Only a failure replaces the status, which keeps the detail bits finishPathSearch answered.
    if (NavStatusFailed(copied))
        m_Status = copied;
}

NavMeshStatus PathQueue::GetStatus(int handle) const
{
    return handle != 0 && handle == m_Handle ? m_Status : kNavFailure;
}

// Call it once GetStatus shows success: the request ends here, and a second call with the same
// handle fails.
NavMeshStatus PathQueue::GetResult(int handle, NavMeshPolyRef* path, int* count, float* endPos, int32_t* meshStamp, int maxCount)
{
    if (handle == 0 || handle != m_Handle)
        return kNavFailure;
    const int copied = m_ResultCount < maxCount ? m_ResultCount : maxCount;
    for (int i = 0; i < copied; ++i)
        path[i] = m_Result[i];
    *count = copied;
    navVcopy(endPos, m_EndPos);
    *meshStamp = m_Stale ? 0 : m_MeshStamp;
    Clear();
    return kNavSuccess;
}

void PathQueue::MarkStale(int handle)
{
    // A search not yet begun would take the current stamp when it begins, so the mark is kept
    // apart from the stamp.
    if (handle != 0 && handle == m_Handle && (m_Status == 0 || NavStatusInProgress(m_Status)))
        m_Stale = true;
}

void PathQueue::Clear()
{
    // Request sets the other fields anew, and the result array is kept for reuse.
    m_Handle = 0;
    m_Status = 0;
}
