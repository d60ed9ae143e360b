#pragma once

#include <cstdint>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class NavMesh;

// The crowd's path searches, one request at a time, run in slices on a query of its own. Main
// thread only.
class PathQueue
{
public:
    PathQueue() = default;
    ~PathQueue();
    PathQueue(const PathQueue&) = delete;
    PathQueue& operator=(const PathQueue&) = delete;

    // maxPath is also the growth step of the result buffer; false when the query or the buffer
    // cannot be had.
    bool Init(const NavMesh* mesh, int maxPath, int maxNodes);

    // 0 while a request is in flight; handles count up from 1 and never are 0.
    int Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos, const float* endPos, const QueryFilter& filter);
    // Runs the request in flight for up to maxIterations; a finished request nobody takes is
    // dropped by the third update after it finished. A result the buffer cannot grow to hold
    // ends the request as failed and out of memory.
    void Update(int maxIterations, int* used);
    // The request's status; failure for any other handle.
    NavMeshStatus GetStatus(int handle) const;
    int GetResultCount(int handle) const { return handle == m_Handle && handle != 0 ? m_ResultCount : 0; }
    // Copies at most maxCount polygons and frees the queue; failure, changing nothing, for a
    // handle other than the request in flight.
    NavMeshStatus GetResult(int handle, NavMeshPolyRef* path, int* count, float* endPos, int32_t* meshStamp, int maxCount);
    void Clear();
    // The request in flight, when it is handle and not yet finished, answers mesh stamp 0 with
    // its result, so that the path is taken as stale.
    void MarkStale(int handle);

private:
    const NavMesh* m_Mesh = nullptr;
    int m_Handle = 0;
    float m_StartPos[3] = {0, 0, 0};
    float m_EndPos[3] = {0, 0, 0};
    NavMeshPolyRef m_StartRef = 0;
    NavMeshPolyRef m_EndRef = 0;
    QueryFilter m_Filter;
    NavMeshPolyRef* m_Result = nullptr;
    int m_ResultCount = 0;
    int m_ResultCapacity = 0;
    NavMeshStatus m_Status = 0;
    int32_t m_MeshStamp = 0;
    bool m_Stale = false;
    int m_KeepAlive = 0;
    int m_NextHandle = 1;
    int m_MaxPath = 0;
    NavMeshQuery* m_Query = nullptr;
};

// The handle after handle: one up, skipping 0 when it passes -1.
int NextPathQueueHandle(int handle);
