/*
 * Keeps one agent's corridor usable between full plans. The validity step looks for an unwalkable
 * polygon near the corridor's start and splices in a short search around it, or idles the agent
 * when the start itself cannot be mended. The corner step reads the corridor for the next corners
 * and tries to pull the path straight by ray casts. Corners and the corridor's valid mark left by
 * one run feed the replan tests of the next validity run.
 */
#include "Runtime/Navigation/Crowd/CrowdPathUpkeep.h"

#include <cstring>

#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
const int kCheckedPolys = 8;
// The window counts the broken polygon itself: broken at 3 in a path of 100 gives 3 + 21 - 1 = 23,
// so polygons 4 to 23 are tried as the place to rejoin.
const int kLookAhead = 21;
const int kRepairIterations = 128;
const int kMaxRepairPath = 128;
const int kShortPath = 7;

bool Walkable(const NavMeshQuery& query, const QueryFilter& filter, NavMeshPolyRef ref)
{
    return filter.passFilter(query.mesh()->polyFlags(ref));
}

// The agent stops where it is, on start or on nothing, and asks for a new plan.
void ResetAgent(CrowdAgent& agent, NavMeshPolyRef start)
{
    if (start != 0)
        agent.corridor.Reset(start, agent.position);
    else
        agent.corridor.ResetToNothing();
    agent.flags |= CrowdAgent::kFlagReplan;
    agent.boundary.Reset();
    agent.cornerCount = 0;
    agent.neighbourCount = 0;
    agent.flags &= uint8_t(~CrowdAgent::kFlagRequestPending);
    agent.targetRef = 0;
    agent.state = CrowdAgent::kStateIdle;
    agent.remainingDistance = -1.0f;
    agent.desiredVelocity[0] = agent.desiredVelocity[1] = agent.desiredVelocity[2] = 0.0f;
}

// The cost castRay reports from ref at start towards end; 0 when the ray cannot start.
float RayCost(const NavMeshQuery& query, const QueryFilter& filter, NavMeshPolyRef ref, const float* start, const float* end)
{
    NavMeshRaycastHit hit;
    query.castRay(ref, start, end, filter, &hit, nullptr, nullptr, 0);
    return hit.pathCost;
}

// Searches from the polygon before the first broken one to the first walkable one after it, then
// joins the old head, the detour and the old tail. A break beyond the first 8 polygons waits for a
// later call.
void RepairPath(CrowdAgent& agent, const QueryFilter& filter, NavMeshQuery& query, const float* queryExtents)
{
    PathCorridor& corridor = agent.corridor;
    NavMeshPolyRef start = corridor.firstPoly();
    // The agent moves to the nearest walkable point, but the corridor still holds its old first
    // polygon, so the loop below finds broken = 0 and the repair begins at the new start.
    if (!Walkable(query, filter, start))
    {
        NavMeshPolyRef nearest = 0;
        float point[3];
        query.findNearestPoly(agent.position, queryExtents, filter, &nearest, point);
        if (nearest == 0)
        {
            ResetAgent(agent, 0);
            return;
        }
        start = nearest;
        navVcopy(agent.position, point);
    }

    const NavMeshPolyRef* path = corridor.path();
    const int count = corridor.pathCount();
    const int checked = count < kCheckedPolys ? count : kCheckedPolys;
    int broken = -1;
    for (int i = 0; i < checked && broken < 0; ++i)
    {
        if (!Walkable(query, filter, path[i]))
            broken = i;
    }
    if (broken < 0)
        return;

    const int s = broken > 0 ? broken - 1 : 0;
    const int lookEnd = (broken + kLookAhead < count ? broken + kLookAhead : count) - 1;
    int e = -1;
    for (int k = broken + 1; k <= lookEnd && e < 0; ++k)
    {
        if (Walkable(query, filter, path[k]))
            e = k;
    }
    NavMeshPolyRef endRef = 0;
    float endPos[3];
    if (e >= 0)
    {
        endRef = path[e];
        navVcopy(endPos, corridor.target());
    }
    else
    {
        // The window reached the path's end, so the target itself moves to a walkable polygon, and
        // e = count - 1 leaves no tail. In a longer path endRef stays 0.
        if (broken + kLookAhead >= count)
        {
            query.findNearestPoly(corridor.target(), queryExtents, filter, &endRef, endPos);
            e = count - 1;
        }
        if (endRef == 0)
        {
            // With s above 0 the walkable head of the path is kept as it is.
            if (s == 0)
                ResetAgent(agent, start);
            return;
        }
    }

    float startPos[3];
    NavMeshPolyRef searchStart = start;
    navVcopy(startPos, agent.position);
    if (s > 0)
    {
        searchStart = path[s];
        query.nearestPointOnPoly(searchStart, agent.position, startPos);
    }
    NavMeshStatus status = query.beginPathSearch(searchStart, endRef, startPos, endPos, filter);
    if (!NavStatusFailed(status))
        status = query.stepPathSearch(kRepairIterations, nullptr);
    int nodes = 0;
    if (!NavStatusFailed(status))
        status = query.finishPathSearch(&nodes);
    // A partial result stops short of endRef and would not join the tail, so it counts as a
    // failure.
    if (NavStatusFailed(status) || NavStatusDetail(status, kNavPartialResult))
    {
        ResetAgent(agent, start);
        return;
    }

    // start, path[1 .. s], the result after its first polygon, path[e + 1 ..].
    const int tail = count - (e + 1);
    // The worst case: s = 2, e = 5 and count = 10 need 1 + 2 + 128 + 4 = 135 entries.
    const size_t capacity = size_t(1 + s + kMaxRepairPath + tail);
    NavMeshPolyRef* repaired = static_cast<NavMeshPolyRef*>(navAllocTemp(sizeof(NavMeshPolyRef) * capacity));
    if (repaired == nullptr)
        return;
    int length = 0;
    repaired[length++] = start;
    for (int k = 1; k <= s; ++k)
        repaired[length++] = path[k];
    int found = 0;
    NavMeshPolyRef* result = repaired + length;
    query.copyPathResult(result, &found, kMaxRepairPath);
    if (found > 0)
    {
        // The result begins with the polygon the search started from, which is already written.
        // Dropping it avoids a duplicate: with s = 2 and found = 4 the length goes from 3 to 6.
        std::memmove(result, result + 1, sizeof(NavMeshPolyRef) * size_t(found - 1));
        length += found - 1;
    }
    for (int k = e + 1; k < count; ++k)
        repaired[length++] = path[k];
    const NavMeshPolyRef oldLast = corridor.lastPoly();
    if (length <= kShortPath && (agent.params.updateFlags & CrowdAgentParams::kAutoRepath) != 0 && repaired[length - 1] != oldLast)
        agent.flags |= CrowdAgent::kFlagReplan;
    corridor.SetPath(endPos, repaired, length, corridor.isPartial(), query);
    navFreeTemp(repaired);
}
}

void UpdateAgentPathValidity(CrowdAgent& agent, const QueryFilter& filter, NavMeshQuery& query, const float* queryExtents)
{
    if (agent.state == CrowdAgent::kStateOnLink)
        return;
    RepairPath(agent, filter, query, queryExtents);

    if ((agent.flags & CrowdAgent::kFlagHasDestination) == 0 || (agent.params.updateFlags & CrowdAgentParams::kAutoRepath) == 0)
        return;
    const PathCorridor& corridor = agent.corridor;
    if (!corridor.isValid())
        agent.flags |= CrowdAgent::kFlagReplan;
    // These corners date from the last corner step; a reset in RepairPath has zeroed cornerCount,
    // which keeps outdated corners out of this test.
    if (corridor.isPartial() && corridor.IsStale() && agent.cornerCount > 0 && (agent.cornerFlags[0] & kStraightPathEnd) != 0 &&
        navVdist2DSqr(agent.cornerVerts, agent.position) < agent.params.radius * agent.params.radius)
        agent.flags |= CrowdAgent::kFlagReplan;
}

void UpdateAgentCorners(CrowdAgent& agent, const QueryFilter& filter, NavMeshQuery& query)
{
    if (agent.state != CrowdAgent::kStateWalking)
        return;
    PathCorridor& corridor = agent.corridor;
    const NavMeshStatus status =
        corridor.FindCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerPolys, &agent.cornerCount, CrowdAgent::kMaxCorners, query);
    agent.remainingDistance = corridor.RemainingDistance(agent.position, agent.cornerVerts, agent.cornerFlags, agent.cornerCount);
    if (agent.cornerCount == 0)
        return;
    const float* corner0 = agent.cornerVerts;
    if (agent.cornerCount == 1)
    {
        // The validity step turns the cleared mark into a replan for agents with auto-repath.
        if (NavStatusDetail(status, kNavPartialResult))
            corridor.clearValid();
        else if (navVdist2DSqr(corridor.position(), corner0) >= 0.0001f)
            corridor.OptimizeVisibility(corner0, query, filter);
        return;
    }
    const float* corner1 = agent.cornerVerts + 3;
    if (navVdist2DSqr(corridor.position(), corner1) < 0.0001f)
        return;
    const float c1 = RayCost(query, filter, corridor.firstPoly(), corridor.position(), corner1);
    // Also leaves when the ray could not start, since its cost is then 0.
    if (c1 < 1.0f)
        return;
    const float c0 = RayCost(query, filter, corridor.firstPoly(), corridor.position(), corner0);
    const float c01 = RayCost(query, filter, agent.cornerPolys[0], corner0, corner1);
    // Skipping corner 0 must be cheaper, not just shorter: costs of 9 direct against 5 + 6 by way
    // of corner 0 take the shortcut.
    if (c1 < c0 + c01)
        corridor.OptimizeVisibility(corner1, query, filter);
}
