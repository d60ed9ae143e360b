/*
 * Collects the walls around an agent for the avoidance step, nearest first and limited in number.
 * Update gathers the polygons near the position and passes their impassable edges to AddSegment,
 * which keeps the list sorted. Distances are squared throughout, so they must be compared with a
 * squared range.
 */
#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
const int kMaxLocalPolys = 16;
const int kMaxPolySegments = 18;
} // namespace

void LocalBoundary::Update(NavMeshPolyRef firstPoly, const float* position, float range, NavMeshQuery& query, const QueryFilter& filter)
{
    if (firstPoly == 0)
    {
        Reset();
        return;
    }
    // UpdateAgentBoundary measures the agent's drift from this point to decide when to collect
    // again.
    navVcopy(center, position);
    segmentCount = 0;
    NavMeshPolyRef polys[kMaxLocalPolys];
    int polyCount = 0;
    query.collectLocalPolys(firstPoly, position, range, filter, polys, nullptr, &polyCount, kMaxLocalPolys);
    const float rangeSqr = range * range;
    for (int i = 0; i < polyCount; ++i)
    {
        // Without neighbour references the query answers only the edges the filter cannot cross.
        float walls[kMaxPolySegments * 6];
        int wallCount = 0;
        query.polyWallSegments(polys[i], filter, walls, nullptr, &wallCount, kMaxPolySegments);
        for (int k = 0; k < wallCount; ++k)
        {
            const float* wall = &walls[k * 6];
            float t = 0.0f;
            const float distance = navDistancePointSegmentSqr2D(center, wall, wall + 3, t);
            if (distance <= rangeSqr)
                AddSegment(wall, distance);
        }
    }
}

void LocalBoundary::AddSegment(const float* segment, float distance)
{
    Segment* slot = nullptr;
    if (segmentCount == 0)
    {
        slot = &segments[0];
    }
    else if (distance >= segments[segmentCount - 1].distance)
    {
        // A full list already holds nearer walls only, or equally near ones.
        if (segmentCount >= kMaxSegments)
            return;
        slot = &segments[segmentCount];
    }
    else
    {
        int i = 0;
        // Needs no bound check, because the last entry is known to be farther than distance.
        while (segments[i].distance < distance)
            ++i;
        // With 5 stored, room for more and i = 2, entries 2 to 4 move up by one. In a full list
        // the farthest entry is overwritten.
        const int moved = (segmentCount < kMaxSegments ? segmentCount : kMaxSegments - 1) - i;
        for (int j = i + moved; j > i; --j)
            segments[j] = segments[j - 1];
        slot = &segments[i];
    }
    navVcopy(slot->start, segment);
    navVcopy(slot->end, segment + 3);
    slot->distance = distance;
    if (segmentCount < kMaxSegments)
        ++segmentCount;
}
