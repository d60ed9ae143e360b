// Straight paths, ray casts, moves along the surface and the neighbourhood of one polygon: each
// works with fixed stack buffers and the query's small node pool, and allocates nothing.
#include <cmath>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
// The largest finite float, so the first wall edge measured in slideAlongSurface replaces it.
const float kNoDistance = 3.4028235e38f;
const int kMaxQueue = 48;
// Also the stride of the neighbour table in slideAlongSurface: slot m of an edge is at edge * 4 +
// m, and the first 0 ends that edge's list.
const int kMaxNeighboursPerEdge = 4;
const int kMaxWallIntervals = 16;

// The growing output of straightenPath.
struct StraightPathWriter
{
    float* points;
    uint8_t* flags;
    NavMeshPolyRef* refs;
    int maxPoints;
    int count = 0;

    bool full() const { return count >= maxPoints; }
    // Needs at least one point written; callers test count first.
    const float* last() const { return &points[(count - 1) * 3]; }
    void set(int index, const float* pos, uint8_t flag, NavMeshPolyRef ref)
    {
        navVcopy(&points[index * 3], pos);
        if (flags != nullptr)
            flags[index] = flag;
        if (refs != nullptr)
            refs[index] = ref;
    }
    // Changes the flag and reference of the newest point but keeps its position, so a corner that
    // falls on the previous point does not add a duplicate.
    void relabelLast(uint8_t flag, NavMeshPolyRef ref)
    {
        if (flags != nullptr)
            flags[count - 1] = flag;
        if (refs != nullptr)
            refs[count - 1] = ref;
    }
    // Drops the point without a sign when the output is full, so callers test full() to find out.
    // The two optional arrays may be null, points may not.
    void append(const float* pos, uint8_t flag, NavMeshPolyRef ref)
    {
        if (count < maxPoints)
            set(count++, pos, flag, ref);
    }
};

// A first-in first-out ring of at most kMaxQueue nodes.
struct NodeQueue
{
    NavMeshNode* nodes[kMaxQueue];
    int head = 0;
    int size = 0;

    bool hasRoom() const { return size < kMaxQueue; }
    void push(NavMeshNode* node)
    {
        // With head 46 and size 3 the slot is 49 % 48 = 1, so the ring wraps and reuses popped
        // slots.
        nodes[(head + size) % kMaxQueue] = node;
        ++size;
    }
    NavMeshNode* pop()
    {
        NavMeshNode* node = nodes[head];
        head = (head + 1) % kMaxQueue;
        --size;
        return node;
    }
};

// A stretch of a border edge in 1/255 steps from its first vertex, with the polygon behind it or 0
// for none. Signed 16-bit limits are needed because the end markers use -1 and 256, which a byte
// cannot hold.
struct WallInterval
{
    NavMeshPolyRef ref;
    int16_t tmin;
    int16_t tmax;
};

// Inserts by shifting later entries up, which keeps the list in order along the edge so that
// polyWallSegments can read the gaps between neighbouring entries. An interval that arrives when
// the array is full is dropped.
void InsertInterval(WallInterval* intervals, int& count, int tmin, int tmax, NavMeshPolyRef ref)
{
    if (count >= kMaxWallIntervals)
        return;
    int at = 0;
    while (at < count && intervals[at].tmin < tmax)
        ++at;
    for (int i = count; i > at; --i)
        intervals[i] = intervals[i - 1];
    intervals[at] = WallInterval{ref, int16_t(tmin), int16_t(tmax)};
    ++count;
}
}

// Pulls a string through the portals between successive polygons. A funnel from the apex to the
// left and right portal points is narrowed portal by portal; when one side crosses the other, the
// crossed side is a corner, which is emitted and becomes the next apex. A path of one polygon
// skips all this and gives just the start and the end.
NavMeshStatus NavMeshQuery::straightenPath(const float* startPos, const float* endPos, const NavMeshPolyRef* path, int pathSize, float* points,
                                           uint8_t* flags, NavMeshPolyRef* refs, int* pointCount, int maxPoints) const
{
    *pointCount = 0;
    // Without room for the start point nothing can be written.
    if (maxPoints < 1 || pathSize < 1 || path[0] == 0)
        return kNavFailure | kNavInvalidParam;
    StraightPathWriter out{points, flags, refs, maxPoints};
    out.append(startPos, kStraightPathStart, path[0]);

    // Emits a corner; answers a status when the path ends with it.
    auto emit = [&](const float* pos, uint8_t flag, NavMeshPolyRef ref, NavMeshStatus& status) {
        // A corner on top of the previous point takes over that point, so the newer flag and
        // reference win and the path goes on.
        if (out.count > 0 && navVequal(out.last(), pos))
        {
            out.relabelLast(flag, ref);
            return false;
        }
        if (out.full())
        {
            status = kNavSuccess | kNavBufferTooSmall;
            return true;
        }
        out.append(pos, flag, ref);
        // Filling the last slot already counts as too small, even when that point is the end: a
        // start and an end with maxPoints 2 report it, with maxPoints 3 they do not.
        if (flag == kStraightPathEnd || out.full())
        {
            status = out.full() ? (kNavSuccess | kNavBufferTooSmall) : kNavSuccess;
            return true;
        }
        return false;
    };

    if (pathSize >= 2)
    {
        float apex[3], portalLeft[3], portalRight[3];
        navVcopy(apex, startPos);
        navVcopy(portalLeft, startPos);
        navVcopy(portalRight, startPos);
        // Each side remembers the path index of the portal it came from, because the scan has to
        // go back there when that side becomes a corner.
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        NavMeshPolyRef leftRef = path[0], rightRef = path[0];
        uint32_t leftKind = 0, rightKind = 0;
        // The funnel's side at corner becomes the new apex; the funnel restarts there. Answers
        // whether the path ends with it. corner may be one of the portals: it is copied first.
        auto turnAt = [&](const float* corner, int cornerIndex, NavMeshPolyRef cornerRef, uint32_t cornerKind, NavMeshStatus& status) {
            navVcopy(apex, corner);
            apexIndex = cornerIndex;
            // Reference 0 comes only from the last step, where both sides are the goal itself, so
            // a corner carrying it is the end of the path.
            const uint8_t flag = cornerRef == 0 ? kStraightPathEnd : (cornerKind == kNavConnectionKind ? kStraightPathOffMeshConnection : 0);
            if (emit(apex, flag, cornerRef, status))
                return true;
            // Both sides collapse onto the new apex. The equality tests below recognise this state
            // and let the next portal open the funnel again.
            navVcopy(portalLeft, apex);
            navVcopy(portalRight, apex);
            leftIndex = rightIndex = apexIndex;
            return false;
        };
        for (int i = 0; i < pathSize; ++i)
        {
            float left[3], right[3];
            uint32_t kind = 0;
            NavMeshPolyRef nextRef = 0;
            if (i + 1 < pathSize)
            {
                if (NavStatusFailed(portalPoints(path[i], path[i + 1], left, right)))
                {
                    // The corridor is broken here: end at the boundary point nearest the goal.
                    float nearest[3];
                    if (NavStatusFailed(nearestPointOnPolyBoundary(path[i], endPos, nearest)))
                    {
                        *pointCount = out.count;
                        return kNavFailure | kNavInvalidParam;
                    }
                    // The points so far are kept and the result is marked partial. The flag stays
                    // 0 because this point is not the requested end.
                    out.append(nearest, 0, path[i]);
                    *pointCount = out.count;
                    return out.full() ? (kNavSuccess | kNavPartialResult | kNavBufferTooSmall) : (kNavSuccess | kNavPartialResult);
                }
                kind = NavDecodeKind(path[i + 1]);
                nextRef = path[i + 1];
            }
            else
            {
                // The goal acts as a last portal of zero width, so the same two side tests also
                // find the corners before it.
                navVcopy(left, endPos);
                navVcopy(right, endPos);
            }

            float t;
            // A start within about 0.001 of the first portal (the limit is that distance squared)
            // would give a funnel with no usable direction, so this portal is skipped.
            if (i == 0 && navDistancePointSegmentSqr2D(apex, left, right, t) < 1.0000001e-6f)
            {
                if (kind == kNavConnectionKind)
                {
                    // A start lying on the connection's entry is replaced rather than doubled: the
                    // one point left carries the connection flag instead of the start flag.
                    if (out.count > 0 && navVequal(out.last(), left))
                        --out.count;
                    out.append(left, kStraightPathOffMeshConnection, path[1]);
                }
                continue;
            }

            // The right side is handled first. The outer test asks whether the new point keeps or
            // narrows the funnel; a point that would widen it is ignored and the old side stays.
            if (navTriArea2D(apex, portalRight, right) <= 0.0f)
            {
                // A collapsed side accepts any point. Otherwise the new right point must still be
                // on its own side of the left edge; if it has crossed over, the string bends
                // around the left point.
                if (navVequal(apex, portalRight) || navTriArea2D(apex, portalLeft, right) > 0.0f)
                {
                    navVcopy(portalRight, right);
                    rightRef = nextRef;
                    rightKind = kind;
                    rightIndex = i;
                }
                else
                {
                    NavMeshStatus status;
                    if (turnAt(portalLeft, leftIndex, leftRef, leftKind, status))
                    {
                        *pointCount = out.count;
                        return status;
                    }
                    // Rescans from the portal that supplied the corner. If the left side came from
                    // portal 3 and the crossing showed at portal 6, i becomes 3 and the loop goes
                    // on with portal 4, now seen from the new apex.
                    i = apexIndex;
                    continue;
                }
            }

            // The mirror image of the right side, with the signs reversed; here a crossing makes
            // the right point the corner.
            if (navTriArea2D(apex, portalLeft, left) >= 0.0f)
            {
                if (navVequal(apex, portalLeft) || navTriArea2D(apex, portalRight, left) < 0.0f)
                {
                    navVcopy(portalLeft, left);
                    leftRef = nextRef;
                    leftKind = kind;
                    leftIndex = i;
                }
                else
                {
                    NavMeshStatus status;
                    if (turnAt(portalRight, rightIndex, rightRef, rightKind, status))
                    {
                        *pointCount = out.count;
                        return status;
                    }
                    i = apexIndex;
                    continue;
                }
            }
        }
    }

    // Takes back a point already at the goal so that the end is written once, with the end flag
    // and reference 0. When start and end coincide, only the end point remains.
    if (out.count > 0 && navVequal(out.last(), endPos))
        --out.count;
    out.append(endPos, kStraightPathEnd, 0);
    *pointCount = out.count;
    return out.full() ? (kNavSuccess | kNavBufferTooSmall) : kNavSuccess;
}

// Walks from polygon to polygon: each step clips the whole segment against the current polygon,
// finds the edge it leaves by and follows a link on that edge. It ends inside a polygon, at an
// edge without a usable link, at a polygon the filter refuses, or when the segment misses the
// polygon. The start polygon itself is not tested against the filter.
NavMeshStatus NavMeshQuery::castRay(NavMeshPolyRef startRef, const float* startPos, const float* endPos, const QueryFilter& filter, NavMeshRaycastHit* hit,
                                    NavMeshPolyRef* path, int* pathCount, int maxPath) const
{
    *hit = NavMeshRaycastHit{};
    if (pathCount != nullptr)
        *pathCount = 0;
    if (startRef == 0 || !m_Mesh->isLiveRef(startRef))
        return kNavFailure | kNavInvalidParam;

    NavMeshPolyRef cur = startRef, prev = startRef;
    float tPrev = 0.0f, costSum = 0.0f;
    NavMeshStatus status = kNavSuccess;
    int n = 0;
    // A sound surface enters each polygon at most once along a straight ray; links that lead back
    // (tiles that contradict each other) would otherwise keep the walk going for ever.
    int64_t stepsLeft = m_Mesh->polyCount();
    for (;; --stepsLeft)
    {
        if (stepsLeft <= 0)
        {
            // The hit still describes how far the walk came, and the path and its cost are filled
            // in below despite the failure status.
            hit->t = tPrev;
            hit->lastRef = cur;
            hit->hitRef = 0;
            status = kNavFailure;
            break;
        }
        float verts[kNavMeshVertsPerPoly * 3];
        const int nv = m_Mesh->polyVertsAndNeighbours(cur, verts, nullptr, 0);
        float tmin = 0.0f, tmax = 1.0f;
        int segMin = -1, segMax = -1;
        const bool clipped = nv > 0 && navIntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax);
        if (nv == 0 || (!clipped && segMax != -1))
        {
            // The segment misses the polygon just entered, so the previous one is reported as the
            // last good one, and this one is left out of path.
            hit->t = tPrev;
            hit->lastRef = prev;
            hit->hitRef = cur;
            break;
        }
        // Adds only progress beyond the furthest point so far, so no stretch is paid for twice.
        // Going from 0.25 to 0.75 at area cost 2 adds 1.0, which on a segment of length 10 becomes
        // 10 in pathCost.
        if (tmax > tPrev)
        {
            costSum += (tmax - tPrev) * filter.areaCost[m_Mesh->polyArea(cur)];
            tPrev = tmax;
        }
        if (path != nullptr)
        {
            // A full path buffer only sets the status bit; the walk goes on, so the hit is still
            // that of the whole segment.
            if (n < maxPath)
                path[n++] = cur;
            else
                status |= kNavBufferTooSmall;
        }
        // No exit edge means that the segment ends in this polygon.
        if (segMax == -1)
        {
            hit->t = 1.0f;
            hit->lastRef = hit->hitRef = cur;
            break;
        }

        const float* va = &verts[segMax * 3];
        const float* vb = &verts[((segMax + 1) % nv) * 3];
        NavMeshPolyRef target = 0;
        for (const NavMeshLink* link = m_Mesh->firstLinkOf(cur); link != nullptr; link = m_Mesh->linkAt(link->next))
        {
            // Off-mesh connections are not part of the surface, so a ray does not cross them.
            if (NavIsConnectionRef(link->ref) || link->edge != segMax)
                continue;
            // A link inside the tile, or one whose portal spans 0 to 255, covers the whole edge
            // and needs no position test. Several polygons of a neighbouring tile can share one
            // border edge, each with its own part of it.
            bool through = link->side == kNavLinkInternalSide || (link->portalMin == 0 && link->portalMax == 255);
            // Portal limits are compared along z for sides 0 and 4 and along x for sides 2 and 6.
            // A partial portal on another side has no axis and is not passed.
            const int axis = (link->side == 0 || link->side == 4) ? 2 : (link->side == 2 || link->side == 6) ? 0
                                                                                                             : -1;
            if (!through && axis >= 0)
            {
                // For an edge from z 10 to z 20 with portal limits 51 and 204, the opening runs
                // from 12 to 18: a ray crossing at 15 passes, one at 19 does not. The edge may run
                // in either direction, hence fmin and fmax below.
                const float lo = va[axis] + (vb[axis] - va[axis]) * (link->portalMin / 255.0f);
                const float hi = va[axis] + (vb[axis] - va[axis]) * (link->portalMax / 255.0f);
                const float at = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
                through = at >= std::fmin(lo, hi) && at <= std::fmax(lo, hi);
            }
            if (through)
            {
                target = link->ref;
                break;
            }
        }
        // Target 0 means that no link was open at the crossing, a wall; a target the filter
        // refuses is reported in hitRef instead.
        if (target != 0 && filter.passFilter(m_Mesh->polyFlags(target)))
        {
            prev = cur;
            cur = target;
            continue;
        }
        hit->t = tPrev;
        hit->lastRef = cur;
        hit->hitRef = target;
        const float dx = vb[0] - va[0], dz = vb[2] - va[2];
        const float length = std::sqrt(dx * dx + dz * dz);
        // The edge direction turned by a quarter: an edge running along +x gives the normal (0,
        // -1). An edge without length leaves the normal at 0.
        if (length > 0.0f)
        {
            hit->normalX = dz / length;
            hit->normalZ = -dx / length;
        }
        break;
    }
    // costSum is in fractions of the segment, so the full length turns it into a cost.
    hit->pathCost = costSum * navVdist(startPos, endPos);
    if (pathCount != nullptr)
        *pathCount = n;
    return status;
}

// Searches outward from the start, breadth first, for the polygon that contains the end. Failing
// that, the answer is the point nearest the end on the edges that led to no new polygon. It clears
// and fills only the small node pool, so the nodes in m_NodePool stay as they are. No height is
// sampled: a reached end keeps its own y.
NavMeshStatus NavMeshQuery::slideAlongSurface(NavMeshPolyRef startRef, const float* startPos, const float* endPos, const QueryFilter& filter,
                                              float* resultPos, NavMeshPolyRef* visited, int* visitedCount, int maxVisited)
{
    *visitedCount = 0;
    if (startRef == 0 || !m_Mesh->isLiveRef(startRef))
        return kNavFailure | kNavInvalidParam;
    if (!filter.passFilter(m_Mesh->polyFlags(startRef)))
        return kNavFailure;

    m_TinyNodePool->clear();
    NavMeshNode* start = m_TinyNodePool->getNode(startRef);
    start->state = kNavNodeClosed;
    float bestPos[3];
    navVcopy(bestPos, startPos);
    NavMeshNode* bestNode = nullptr;
    float bestDistance = kNoDistance;
    float searchPos[3];
    // The search stays within a circle around the middle of the move: from x 0 to x 4 the centre
    // is 2 and the radius 2.001. The small margin keeps edges that just touch the rim.
    navVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadius = navVdist(startPos, endPos) * 0.5f + 0.001f;
    const float searchRadiusSqr = searchRadius * searchRadius;

    NodeQueue queue;
    queue.push(start);
    while (queue.size > 0)
    {
        NavMeshNode* cur = queue.pop();
        float verts[kNavMeshVertsPerPoly * 3];
        NavMeshPolyRef neighbours[kNavMeshVertsPerPoly * kMaxNeighboursPerEdge];
        const int nv = m_Mesh->polyVertsAndNeighbours(cur->ref, verts, neighbours, kMaxNeighboursPerEdge);
        if (nv == 0)
            continue;
        if (navPointInConvexPoly(endPos, verts, nv))
        {
            bestNode = cur;
            navVcopy(bestPos, endPos);
            break;
        }
        for (int k = 0; k < nv; ++k)
        {
            // Edge e runs from vertex e to the next, so for four vertices k = 0 gives edge 3, from
            // vertex 3 to vertex 0.
            const int edge = (k + nv - 1) % nv;
            const float* va = &verts[edge * 3];
            const float* vb = &verts[k * 3];
            int accepted = 0;
            for (int m = 0; m < kMaxNeighboursPerEdge; ++m)
            {
                const NavMeshPolyRef neighbour = neighbours[edge * kMaxNeighboursPerEdge + m];
                if (neighbour == 0)
                    break;
                NavMeshNode* node = m_TinyNodePool->getNode(neighbour);
                float t;
                if (node == nullptr || (node->state & kNavNodeClosed) != 0 || !filter.passFilter(m_Mesh->polyFlags(neighbour)) ||
                    navDistancePointSegmentSqr2D(searchPos, va, vb, t) > searchRadiusSqr)
                    continue;
                // Counted even when the queue has no room, so an edge with a passable neighbour is
                // not taken for a wall.
                ++accepted;
                if (queue.hasRoom())
                {
                    // Closing on push keeps a polygon from being queued twice. The assignment also
                    // wipes the parent bits, so setParent has to come after it.
                    node->state = kNavNodeClosed;
                    m_TinyNodePool->setParent(*node, cur);
                    queue.push(node);
                }
            }
            // Edges leading back to a closed polygon, to a refused one or out of the circle end up
            // here as well as real walls.
            if (accepted == 0)
            {
                float t;
                const float d = navDistancePointSegmentSqr2D(endPos, va, vb, t);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    navVlerp(bestPos, va, vb, t);
                    bestNode = cur;
                }
            }
        }
    }
    navVcopy(resultPos, bestPos);

    NavMeshStatus status = kNavSuccess;
    // Without a best node the result is the start position and the visited list is empty.
    if (bestNode != nullptr)
    {
        // The chain runs from the best node back to the start; it is written start first.
        NavMeshPolyRef chain[64];
        int length = 0;
        for (NavMeshNode* node = bestNode; node != nullptr && length < 64; node = m_TinyNodePool->parentOf(*node))
            chain[length++] = node->ref;
        int written = 0;
        for (int i = length - 1; i >= 0; --i)
        {
            if (written >= maxVisited)
            {
                status |= kNavBufferTooSmall;
                break;
            }
            visited[written++] = chain[i];
            // As in straightenPath, a buffer filled to its last slot reports too small even if the
            // chain ended there.
            if (written == maxVisited)
            {
                status |= kNavBufferTooSmall;
                break;
            }
        }
        *visitedCount = written;
    }
    return status;
}

// Gathers the polygons linked to the start whose portals come within radius of center, breadth
// first, the start always in front. Polygons that overlap one already listed in plan view are left
// out, so the result does not contain stacked floors. parents[i] is the polygon from which refs[i]
// was reached, 0 for the start.
NavMeshStatus NavMeshQuery::collectLocalPolys(NavMeshPolyRef startRef, const float* center, float radius, const QueryFilter& filter,
                                              NavMeshPolyRef* refs, NavMeshPolyRef* parents, int* resultCount, int maxResult)
{
    *resultCount = 0;
    if (startRef == 0 || !m_Mesh->isLiveRef(startRef))
        return kNavFailure | kNavInvalidParam;
    m_TinyNodePool->clear();
    NavMeshNode* start = m_TinyNodePool->getNode(startRef);
    start->state = kNavNodeClosed;
    NodeQueue queue;
    queue.push(start);
    const float radiusSqr = radius * radius;

    int n = 0;
    NavMeshStatus status = kNavSuccess;
    if (maxResult >= 1)
    {
        refs[0] = startRef;
        if (parents != nullptr)
            parents[0] = 0;
        n = 1;
    }
    else
        status = kNavSuccess | kNavBufferTooSmall;

    while (queue.size > 0)
    {
        NavMeshNode* cur = queue.pop();
        for (const NavMeshLink* link = m_Mesh->firstLinkOf(cur->ref); link != nullptr; link = m_Mesh->linkAt(link->next))
        {
            const NavMeshPolyRef target = link->ref;
            if (target == 0 || NavIsConnectionRef(target))
                continue;
            NavMeshNode* node = m_TinyNodePool->getNode(target);
            if (node == nullptr || (node->state & kNavNodeClosed) != 0 || !filter.passFilter(m_Mesh->polyFlags(target)))
                continue;
            float va[3], vb[3], t;
            // The distance is measured to the shared portal, not to the polygon, so growth stops
            // where the circle does not reach the opening.
            if (NavStatusFailed(portalPoints(cur->ref, target, va, vb)) || navDistancePointSegmentSqr2D(center, va, vb, t) > radiusSqr)
                continue;
            // Closed before the overlap test, so a rejected polygon is not tried again through
            // another neighbour.
            node->state = kNavNodeClosed;
            m_TinyNodePool->setParent(*node, cur);

            float targetVerts[kNavMeshVertsPerPoly * 3];
            const int targetCount = m_Mesh->polyVertsAndNeighbours(target, targetVerts, nullptr, 0);
            bool overlaps = false;
            for (int j = 0; j < n && !overlaps; ++j)
            {
                // Listed polygons that cur links to are exempt from the overlap test against the
                // target.
                bool linkedFromCur = false;
                for (const NavMeshLink* other = m_Mesh->firstLinkOf(cur->ref); other != nullptr && !linkedFromCur; other = m_Mesh->linkAt(other->next))
                    linkedFromCur = other->ref == refs[j];
                if (linkedFromCur)
                    continue;
                float resultVerts[kNavMeshVertsPerPoly * 3];
                // Inside this loop the name hides the output parameter of the same name.
                const int resultCount = m_Mesh->polyVertsAndNeighbours(refs[j], resultVerts, nullptr, 0);
                overlaps = navOverlapPolyPoly2D(targetVerts, targetCount, resultVerts, resultCount);
            }
            if (overlaps)
                continue;
            if (n < maxResult)
            {
                refs[n] = target;
                if (parents != nullptr)
                    parents[n] = cur->ref;
                ++n;
            }
            else
                status |= kNavBufferTooSmall;
            // When the ring is full the polygon stays in the result but is not expanded.
            if (queue.hasRoom())
                queue.push(node);
        }
    }
    *resultCount = n;
    return status;
}

// Writes six floats for each segment, its start point and then its end point. With segmentRefs the
// openings are written too, each with the polygon behind it; without it only the walls are. A
// connection has no walls and is refused.
NavMeshStatus NavMeshQuery::polyWallSegments(NavMeshPolyRef ref, const QueryFilter& filter, float* segments, NavMeshPolyRef* segmentRefs,
                                             int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavIsConnectionRef(ref) || NavStatusFailed(m_Mesh->tileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    const int nv = poly->vertCount;
    NavMeshStatus status = kNavSuccess;
    int n = 0;
    auto output = [&](const float* va, const float* vb, float tmin, float tmax, NavMeshPolyRef segmentRef) {
        if (n >= maxSegments)
        {
            status |= kNavBufferTooSmall;
            return;
        }
        navVlerp(&segments[n * 6], va, vb, tmin);
        navVlerp(&segments[n * 6 + 3], va, vb, tmax);
        if (segmentRefs != nullptr)
            segmentRefs[n] = segmentRef;
        ++n;
    };
    const NavMeshPolyRef base = m_Mesh->tileRefBase(tile);
    for (int k = 0; k < nv; ++k)
    {
        // Starts with the closing edge, from the last vertex to vertex 0, and then goes on from
        // edge 0.
        const int e = k == 0 ? nv - 1 : k - 1;
        const float* va = &tile->verts[poly->verts[e] * 3];
        const float* vb = &tile->verts[poly->verts[(e + 1) % nv] * 3];
        const uint16_t neighbour = poly->neighbours[e];
        // A border edge can be partly open, so its links are collected as intervals and the gaps
        // between them are walls.
        if ((neighbour & kNavExternalLink) != 0)
        {
            WallInterval intervals[kMaxWallIntervals];
            int count = 0;
            for (const NavMeshLink* link = m_Mesh->firstLinkOf(ref); link != nullptr; link = m_Mesh->linkAt(link->next))
            {
                if (link->edge != e || link->ref == 0 || NavIsConnectionRef(link->ref) || !filter.passFilter(m_Mesh->polyFlags(link->ref)))
                    continue;
                InsertInterval(intervals, count, link->portalMin, link->portalMax, link->ref);
            }
            // The two markers just outside the edge turn the stretches before the first and after
            // the last opening into ordinary gaps. One portal from 51 to 204 gives walls from 0 to
            // 0.2 and from 0.8 to 1; a portal from 0 to 255 gives none.
            InsertInterval(intervals, count, -1, 0, 0);
            InsertInterval(intervals, count, 255, 256, 0);
            for (int i = 1; i < count; ++i)
            {
                if (segmentRefs != nullptr && intervals[i].ref != 0)
                    output(va, vb, intervals[i].tmin / 255.0f, intervals[i].tmax / 255.0f, intervals[i].ref);
                if (intervals[i - 1].tmax != intervals[i].tmin)
                    output(va, vb, intervals[i - 1].tmax / 255.0f, intervals[i].tmin / 255.0f, 0);
            }
            continue;
        }
        // Inside a tile the neighbour is stored as its index + 1, so 0 can mean none; 5 refers to
        // polygon 4 of the same tile.
        const NavMeshPolyRef neighbourRef = neighbour == 0 ? 0 : (base | NavMeshPolyRef(neighbour - 1));
        if (segmentRefs != nullptr)
            output(va, vb, 0.0f, 1.0f, neighbourRef);
        else if (neighbourRef == 0 || !filter.passFilter(m_Mesh->polyFlags(neighbourRef)))
            output(va, vb, 0.0f, 1.0f, 0);
    }
    *segmentCount = n;
    return status;
}
