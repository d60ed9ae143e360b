#pragma once

#include <cstdint>

#include "Runtime/Navigation/NavMeshTypes.h"

class NavMesh;
class NavMeshQuery;
struct QueryFilter;

// An agent's way across the mesh: the polygons from the one under the agent to the one of its
// target, the agent's point on the mesh and the target point. Owned by its agent slot; the path
// array comes from the navigation memory hooks and only grows.
class PathCorridor
{
public:
    enum : uint8_t
    {
        kValid = 1,
        kPartial = 2,
    };

    PathCorridor() = default;
    ~PathCorridor();
    PathCorridor(const PathCorridor&) = delete;
    PathCorridor& operator=(const PathCorridor&) = delete;
    // Takes other's path array, leaving other without one; the crowd moves its slots so.
    PathCorridor(PathCorridor&& other) noexcept;
    PathCorridor& operator=(PathCorridor&&) = delete;

    // False when the path array cannot be had.
    bool Init(const NavMesh* mesh, int maxPath);
    void Reset(NavMeshPolyRef ref, const float* pos);
    // Frees the path array; the corridor holds no path until the next Init.
    void Release();
    void ResetToNothing();
    void SnapToTarget();
    // A path the array cannot grow to hold leaves the corridor as it was with its valid flag
    // cleared, so that an agent with auto-repath asks again. The target's height becomes the
    // last polygon's at the target.
    void SetPath(const float* target, const NavMeshPolyRef* path, int count, bool partial, const NavMeshQuery& query);
    // Stale when the mesh's connections changed since the path was set.
    bool IsStale() const;
    void SetStale(bool stale);
    void SetMeshStamp(int32_t stamp) { m_MeshStamp = stamp; }
    bool MoveTargetIfSamePolygon(NavMeshPolyRef ref, const float* pos);

    void MovePosition(const float* pos, NavMeshQuery& query, const QueryFilter& filter);
    // Up to maxCorners corners from the position, none nearer than 0.01 unless it is a link, cut
    // after the first link.
    NavMeshStatus FindCorners(float* corners, uint8_t* cornerFlags, NavMeshPolyRef* cornerPolys, int* cornerCount, int maxCorners,
                              const NavMeshQuery& query) const;
    void OptimizeVisibility(const float* next, const NavMeshQuery& query, const QueryFilter& filter);
    bool OptimizeTopology(NavMeshQuery& query, const QueryFilter& filter);
    bool MoveOverOffMeshLink(NavMeshPolyRef link, float* start, float* end);
    // From agentPosition along the corners to the end, +infinity when the end is not in sight.
    float RemainingDistance(const float* agentPosition, const float* corners, const uint8_t* cornerFlags, int cornerCount) const;

    const float* position() const { return m_Position; }
    const float* target() const { return m_Target; }
    const NavMeshPolyRef* path() const { return m_Path; }
    int pathCount() const { return m_PathCount; }
    int pathCapacity() const { return m_PathCapacity; }
    NavMeshPolyRef firstPoly() const { return m_PathCount > 0 ? m_Path[0] : 0; }
    NavMeshPolyRef lastPoly() const { return m_PathCount > 0 ? m_Path[m_PathCount - 1] : 0; }
    uint8_t flags() const { return m_Flags; }
    bool isValid() const { return (m_Flags & kValid) != 0; }
    bool isPartial() const { return (m_Flags & kPartial) != 0; }
    void clearValid() { m_Flags &= uint8_t(~kValid); }
    int32_t meshStamp() const { return m_MeshStamp; }

private:
    // Makes the array hold count polygons, growing in steps of growStep; false when it cannot.
    bool Reserve(int count);

    float m_Position[3] = {0, 0, 0};
    float m_Target[3] = {0, 0, 0};
    const NavMesh* m_Mesh = nullptr;
    NavMeshPolyRef* m_Path = nullptr;
    int m_PathCount = 0;
    int m_PathCapacity = 0;
    int m_GrowStep = 0;
    uint8_t m_Flags = 0;
    int32_t m_MeshStamp = 0;
};

// Joins the polygons visited by a move onto the start of path: from the last path polygon that
// was visited, the visits after it replace what came before. Answers the new count, at most
// capacity.
int MergeStartMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount);
// Joins a shortcut's polygons onto the start of path up to the first path polygon it met.
int MergeStartShortcut(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount);
