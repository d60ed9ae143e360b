/*
 * Keeps a list of polygons in step with a moving point at its front and a target at its end. Init
 * comes first, since it supplies the mesh whose stamps are read and the array's growth step;
 * SetPath then loads a search result. MovePosition slides the point and splices the polygons it
 * crossed onto the front, while the two Optimize methods replace the front with a way found by a
 * ray or a brief search. FindCorners reads the list without changing it, and its corners are the
 * input RemainingDistance expects. The valid flag and the mesh stamp are separate, so a path can
 * be valid yet stale.
 */
#include "Runtime/Navigation/Crowd/PathCorridor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
const int kMaxMoveVisited = 16;
const int kMaxVisibilityVisited = 32;
const int kTopologyIterations = 8;
const int kMaxTopologyResult = 8;

// The last path polygon (searching from the end) that visited holds, and the first index in
// visited of it; false when none.
bool FindFurthestVisited(const NavMeshPolyRef* path, int count, const NavMeshPolyRef* visited, int visitedCount, int& pathIndex, int& visitedIndex)
{
    // Going from the end drops as much of the old front as possible: with path A B C D and visits
    // A C, C matches at index 2 and A is not considered.
    for (int i = count - 1; i >= 0; --i)
    {
        for (int j = 0; j < visitedCount; ++j)
        {
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                return true;
            }
        }
    }
    return false;
}
}

int MergeStartMoved(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount)
{
    int p = -1, v = -1;
    if (!FindFurthestVisited(path, count, visited, visitedCount, p, v))
        return count;
    // The visits go in reversed, so the polygon reached last becomes path[0]. Path A B C D with
    // visits A B E matches B (p 1, v 1): add is 2, keep is 2, and the result is E B C D.
    const int add = visitedCount - v;
    int keep = count - (p + 1 < count ? p + 1 : count);
    keep = keep > 0 ? keep : 0;
    // When room runs out the target's end is cut, not the agent's. keep turns negative if add
    // alone exceeds capacity; the else below makes it 0.
    if (add + keep > capacity)
        keep = capacity - add;
    // The tail has to move before the visits are written, as they may land on it.
    if (keep > 0)
        std::memmove(path + add, path + p + 1, sizeof(NavMeshPolyRef) * size_t(keep));
    else
        keep = 0;
    const int written = add < capacity ? add : capacity;
    for (int k = 0; k < written; ++k)
        path[k] = visited[visitedCount - 1 - k];
    return written + keep;
}

int MergeStartShortcut(NavMeshPolyRef* path, int count, int capacity, const NavMeshPolyRef* visited, int visitedCount)
{
    int p = -1, v = -1;
    // A match at visited index 0 has nothing before it to splice in.
    if (!FindFurthestVisited(path, count, visited, visitedCount, p, v) || v <= 0)
        return count;
    if (v > capacity)
        v = capacity;
    // Here the matched polygon stays in the path's tail and the visits before it go in unreversed.
    // Path A B C D with visits A E C gives p 2, v 2, keep 2, so A E C D.
    int keep = count - p > 0 ? count - p : 0;
    if (v + keep > capacity)
        keep = capacity - v;
    if (keep > 0)
        std::memmove(path + v, path + p, sizeof(NavMeshPolyRef) * size_t(keep));
    for (int k = 0; k < v; ++k)
        path[k] = visited[k];
    return v + keep;
}

PathCorridor::~PathCorridor()
{
    navFree(m_Path);
}

PathCorridor::PathCorridor(PathCorridor&& other) noexcept
    : m_Mesh(other.m_Mesh),
      m_Path(other.m_Path),
      m_PathCount(other.m_PathCount),
      m_PathCapacity(other.m_PathCapacity),
      m_GrowStep(other.m_GrowStep),
      m_Flags(other.m_Flags),
      m_MeshStamp(other.m_MeshStamp)
{
    navVcopy(m_Position, other.m_Position);
    navVcopy(m_Target, other.m_Target);
    // Without this both destructors would free the same array.
    other.m_Path = nullptr;
    other.m_PathCount = 0;
    other.m_PathCapacity = 0;
}

void PathCorridor::Release()
{
    navFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_PathCapacity = 0;
}

bool PathCorridor::Init(const NavMesh* mesh, int maxPath)
{
    navFree(m_Path);
    m_Path = maxPath > 0 ? static_cast<NavMeshPolyRef*>(navAlloc(sizeof(NavMeshPolyRef) * size_t(maxPath))) : nullptr;
    m_Mesh = mesh;
    m_PathCount = 0;
    m_PathCapacity = m_Path != nullptr ? maxPath : 0;
    m_GrowStep = maxPath;
    m_Flags = kValid;
    m_MeshStamp = mesh->connectionStamp();
    return m_Path != nullptr;
}

bool PathCorridor::Reserve(int count)
{
    return navGrowArray(m_Path, m_PathCapacity, count, m_GrowStep);
}

void PathCorridor::Reset(NavMeshPolyRef ref, const float* pos)
{
    if (ref == 0)
    {
        ResetToNothing();
        return;
    }
    if (!Reserve(1))
        return;
    m_Path[0] = ref;
    m_PathCount = 1;
    navVcopy(m_Position, pos);
    navVcopy(m_Target, pos);
    m_Flags = kValid;
    m_MeshStamp = m_Mesh->connectionStamp();
}

void PathCorridor::ResetToNothing()
{
    if (!Reserve(1))
        return;
    // A single entry of polygon 0, not an empty path: pathCount is 1 while firstPoly answers 0.
    // Position and target keep their values.
    m_Path[0] = 0;
    m_PathCount = 1;
    m_Flags = 0;
    m_MeshStamp = m_Mesh->connectionStamp();
}

void PathCorridor::SnapToTarget()
{
    navVcopy(m_Position, m_Target);
    if (m_PathCount > 0)
    {
        // The agent now stands at the target, so the last polygon has to become the first as well.
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

void PathCorridor::SetPath(const float* target, const NavMeshPolyRef* path, int count, bool partial, const NavMeshQuery& query)
{
    if (count < 0 || !Reserve(count))
    {
        clearValid();
        return;
    }
    navVcopy(m_Target, target);
    if (count > 0)
        std::memmove(m_Path, path, sizeof(NavMeshPolyRef) * size_t(count));
    // The mesh stamp is left alone here; the caller sets it through SetMeshStamp or SetStale.
    m_PathCount = count;
    m_Flags = uint8_t((count > 0 ? kValid : 0) | (partial ? kPartial : 0));
    if (count > 0)
    {
        float height = m_Target[1];
        if (!NavStatusFailed(query.polyHeightAt(m_Path[count - 1], m_Target, &height)))
            m_Target[1] = height;
    }
}

bool PathCorridor::IsStale() const
{
    // Stamp 0 is the mark SetStale(true) leaves, stale whatever the mesh's stamp is.
    return m_MeshStamp == 0 || m_MeshStamp != m_Mesh->connectionStamp();
}

void PathCorridor::SetStale(bool stale)
{
    m_MeshStamp = stale ? 0 : m_Mesh->connectionStamp();
}

bool PathCorridor::MoveTargetIfSamePolygon(NavMeshPolyRef ref, const float* pos)
{
    // A target moving inside its own polygon leaves the polygon list right, so no new search is
    // needed.
    if (lastPoly() != ref || IsStale())
        return false;
    navVcopy(m_Target, pos);
    return true;
}

void PathCorridor::MovePosition(const float* pos, NavMeshQuery& query, const QueryFilter& filter)
{
    // Height is not compared, since it is taken from the surface and not from pos.
    if (pos[0] == m_Position[0] && pos[2] == m_Position[2])
        return;
    float reached[3];
    NavMeshPolyRef visited[kMaxMoveVisited];
    int visitedCount = 0;
    if (NavStatusFailed(query.slideAlongSurface(firstPoly(), m_Position, pos, filter, reached, visited, &visitedCount, kMaxMoveVisited)))
    {
        clearValid();
        return;
    }
    // The merge comes before the height lookup because firstPoly must already be the polygon that
    // was reached. If that lookup fails the old height stays.
    m_PathCount = MergeStartMoved(m_Path, m_PathCount, m_PathCapacity, visited, visitedCount);
    float height = m_Position[1];
    if (NavStatusFailed(query.polyHeightAt(firstPoly(), reached, &height)))
        height = m_Position[1];
    m_Position[0] = reached[0];
    m_Position[1] = height;
    m_Position[2] = reached[2];
}

NavMeshStatus PathCorridor::FindCorners(float* corners, uint8_t* cornerFlags, NavMeshPolyRef* cornerPolys, int* cornerCount, int maxCorners,
                                        const NavMeshQuery& query) const
{
    int count = 0;
    const NavMeshStatus straight = query.straightenPath(m_Position, m_Target, m_Path, m_PathCount, corners, cornerFlags, cornerPolys, &count, maxCorners);
    *cornerCount = 0;
    if (NavStatusFailed(straight) || count == 0)
        return kNavSuccess;
    int first = 0;
    // A corner the agent already stands on gives no direction to steer in, but a link stays
    // however near because it must still be crossed. The limit is squared: 0.01 * 0.01.
    while (first < count && (cornerFlags[first] & kStraightPathOffMeshConnection) == 0 && navVdist2DSqr(&corners[first * 3], m_Position) < 0.0001f)
        ++first;
    if (first > 0)
    {
        count -= first;
        std::memmove(corners, corners + first * 3, sizeof(float) * 3 * size_t(count));
        std::memmove(cornerFlags, cornerFlags + first, size_t(count));
        std::memmove(cornerPolys, cornerPolys + first, sizeof(NavMeshPolyRef) * size_t(count));
    }
    for (int i = 0; i < count; ++i)
    {
        if ((cornerFlags[i] & kStraightPathOffMeshConnection) != 0)
        {
            count = i + 1;
            break;
        }
    }
    *cornerCount = count;
    return kNavSuccess | (straight & kNavPartialResult);
}

float PathCorridor::RemainingDistance(const float* agentPosition, const float* corners, const uint8_t* cornerFlags, int cornerCount) const
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    if (cornerCount > 0)
    {
        // Without the end flag the list was cut short, by maxCorners or a link, so the rest of the
        // way is unknown.
        if ((cornerFlags[cornerCount - 1] & kStraightPathEnd) == 0)
            return kInfinity;
        // With the agent at (0,0,0) and corners (3,0,0) and (3,0,4) this gives 3 + 4 = 7.
        float distance = navVdist(agentPosition, corners);
        for (int i = 1; i < cornerCount; ++i)
            distance += navVdist(&corners[(i - 1) * 3], &corners[i * 3]);
        return distance;
    }
    // With no corners the straight line counts only while a single polygon is left.
    return m_PathCount == 1 ? navVdist(agentPosition, m_Target) : kInfinity;
}

void PathCorridor::OptimizeVisibility(const float* next, const NavMeshQuery& query, const QueryFilter& filter)
{
    NavMeshRaycastHit hit;
    NavMeshPolyRef visited[kMaxVisibilityVisited];
    int visitedCount = 0;
    const NavMeshStatus status = query.castRay(firstPoly(), m_Position, next, filter, &hit, visited, &visitedCount, kMaxVisibilityVisited);
    // The ray must get practically to next; if it stopped earlier, its polygons would not show a
    // clear way there. One visited polygon means no edge was crossed and nothing can be shortened.
    if (!NavStatusFailed(status) && visitedCount > 1 && hit.t > 0.99f)
        m_PathCount = MergeStartShortcut(m_Path, m_PathCount, m_PathCapacity, visited, visitedCount);
}

bool PathCorridor::OptimizeTopology(NavMeshQuery& query, const QueryFilter& filter)
{
    // Two polygons or fewer have nothing between their ends to replace.
    if (m_PathCount < 3)
        return false;
    query.beginPathSearch(m_Path[0], m_Path[m_PathCount - 1], m_Position, m_Target, filter);
    // The few steps bound the cost of a call; the search usually ends partway, so the partial
    // finish is given the current path to pick a polygon on it.
    query.stepPathSearch(kTopologyIterations, nullptr);
    int nodes = 0;
    NavMeshPolyRef result[kMaxTopologyResult];
    int resultCount = 0;
    const NavMeshStatus finished = query.finishPartialPathSearch(m_Path, m_PathCount, &nodes);
    if (NavStatusFailed(finished) || NavStatusFailed(query.copyPathResult(result, &resultCount, kMaxTopologyResult)) || resultCount == 0)
        return false;
    m_PathCount = MergeStartShortcut(m_Path, m_PathCount, m_PathCapacity, result, resultCount);
    // True says that a search result was had, even if the merge left the path as it was.
    return true;
}

bool PathCorridor::MoveOverOffMeshLink(NavMeshPolyRef link, float* start, float* end)
{
    NavMeshPolyRef previous = 0;
    int at = 0;
    // previous holds the polygon before the link; it is saved here because the cut below
    // overwrites it.
    while (at < m_PathCount && m_Path[at] != link)
        previous = m_Path[at++];
    if (at == m_PathCount)
        return false;
    if (at > 0)
    {
        // Drops everything up to and including the link: for A B L C D, at is 2, the count goes
        // from 5 to 2 and C D remains.
        m_PathCount -= at + 1;
        std::memmove(m_Path, m_Path + at + 1, sizeof(NavMeshPolyRef) * size_t(m_PathCount));
    }
    if (NavStatusFailed(m_Mesh->connectionEndPoints(previous, link, start, end)))
        return false;
    navVcopy(m_Position, end);
    return true;
}
