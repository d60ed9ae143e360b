/*
 * Answers geometric questions about single polygons and runs an A* path search over the mesh in
 * slices. A search goes through beginPathSearch, repeated stepPathSearch calls, finishPathSearch
 * or finishPartialPathSearch, and then copyPathResult. These share m_Status, the node pool and the
 * open list, so a query object carries one search at a time. Stepping links each node to the one
 * it was reached from; finishing turns that chain round so that copying can read it from the
 * start. The point, height, cost and portal functions accept polygon and off-mesh connection
 * references alike.
 */
#include "Runtime/Navigation/NavMeshQuery.h"

#include <cmath>
#include <new>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"

namespace
{
const float kNoDistance = 3.4028235e38f;
// Just below 1, so that the estimated rest of a path stays slightly under the straight-line
// distance.
const float kHeuristicScale = 0.999f;
const int kTinyPoolNodes = 64;
const int kTinyPoolHash = 32;

// Rounds up, so 25 gives 32 and 32 stays 32; zero and negative values give 1. The caller's largest
// value is 16384, far from where the shift would overflow.
int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Keeps the closest polygon that passes the filter across all the batches the box query hands
// over. The comparison is strict, so the first of equally near polygons wins, and if none
// qualifies the reference stays 0 and the point stays at the origin.
class FilteredNearestCollector : public QueryCallback
{
public:
    FilteredNearestCollector(const NavMeshQuery& query, const QueryFilter& filter, const float* center) : m_Query(query),
                                                                                                          m_Filter(filter)
    {
        navVcopy(m_Center, center);
    }

    void processPolys(const MeshTile*, const NavMeshPolyRef* refs, const NavMeshPoly* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!m_Filter.passFilter(polys[i]->flags))
                continue;
            float closest[3];
            // A reference that cannot be resolved is skipped, so one bad entry does not spoil the
            // rest of the batch.
            if (NavStatusFailed(m_Query.nearestPointOnPoly(refs[i], m_Center, closest)))
                continue;
            const float d = navVdistSqr(m_Center, closest);
            if (d < m_BestDistance)
            {
                m_BestDistance = d;
                m_BestRef = refs[i];
                navVcopy(m_BestPoint, closest);
            }
        }
    }

    float m_BestDistance = kNoDistance;
    NavMeshPolyRef m_BestRef = 0;
    float m_BestPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    const NavMeshQuery& m_Query;
    const QueryFilter& m_Filter;
    float m_Center[3];
};

// The attached endpoint of a connection nearer to pos (the end on ties); false for a stale one.
bool NearestConnectionEnd(const NavMesh& mesh, NavMeshPolyRef ref, const float* pos, float* closest)
{
    const NavMeshConnection* connection = mesh.connectionByRef(ref);
    if (connection == nullptr)
        return false;
    const float* a = connection->endPoints[0].attachedPosition;
    const float* b = connection->endPoints[1].attachedPosition;
    navVcopy(closest, navVdistSqr(pos, a) < navVdistSqr(pos, b) ? a : b);
    return true;
}

// Whether pos lies inside a live polygon in x/z; when it does not, closest gets the point of the
// nearest edge (the first on ties), interpolated between its vertices.
bool ClosestOnPolyEdges(const MeshTile& tile, const NavMeshPoly& poly, const float* pos, float* closest)
{
    float verts[kNavMeshVertsPerPoly * 3], distances[kNavMeshVertsPerPoly], ts[kNavMeshVertsPerPoly];
    const int n = poly.vertCount;
    for (int i = 0; i < n; ++i)
        navVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
    if (navDistancePointPolyEdgesSqr(pos, verts, n, distances, ts))
        return true;
    int nearest = 0;
    for (int i = 1; i < n; ++i)
    {
        if (distances[i] < distances[nearest])
            nearest = i;
    }
    // Edge i runs from vertex i to the next one, and the modulo closes the ring: in a quad, edge 3
    // runs from vertex 3 back to vertex 0.
    navVlerp(closest, &verts[nearest * 3], &verts[((nearest + 1) % n) * 3], ts[nearest]);
    return false;
}
}

QueryFilter::QueryFilter() : includeFlags(0xFFFFFFFFu)
{
    for (float& cost : areaCost)
        cost = 1.0f;
}

NavMeshQuery* NavMeshQuery::Create(const NavMesh* mesh, int maxNodes)
{
    void* memory = navAlloc(sizeof(NavMeshQuery));
    if (memory == nullptr)
        return nullptr;
    NavMeshQuery* query = new (memory) NavMeshQuery();
    // A failed setup may already have made some of the pools; Destroy runs the destructor, which
    // releases them along with the query.
    if (NavStatusFailed(query->setup(mesh, maxNodes)))
    {
        Destroy(query);
        return nullptr;
    }
    return query;
}

void NavMeshQuery::Destroy(NavMeshQuery* query)
{
    if (query == nullptr)
        return;
    query->~NavMeshQuery();
    navFree(query);
}

NavMeshQuery::~NavMeshQuery()
{
    NavMeshNodePool::Destroy(m_TinyNodePool);
    NavMeshNodePool::Destroy(m_NodePool);
    NavMeshNodeQueue::Destroy(m_OpenList);
}

// Can be called again to bind another mesh or node count: the search pool and open list are
// replaced while the tiny pool is kept. With maxNodes 0 the point and height queries work, but a
// search between two different polygons is refused.
NavMeshStatus NavMeshQuery::setup(const NavMesh* mesh, int maxNodes)
{
    // Node indices and the empty-bucket mark share 16 bits.
    if (mesh == nullptr || maxNodes < 0 || maxNodes > 0xFFFF)
        return kNavFailure | kNavInvalidParam;
    m_Mesh = mesh;
    // Has to come before the pools are destroyed, because m_LastBestNode and m_FirstPathNode point
    // into the old one.
    clearSearch();
    if (m_TinyNodePool == nullptr)
        m_TinyNodePool = NavMeshNodePool::Create(kTinyPoolNodes, kTinyPoolHash);
    if (m_TinyNodePool == nullptr)
        return kNavFailure | kNavOutOfMemory;
    NavMeshNodePool::Destroy(m_NodePool);
    NavMeshNodeQueue::Destroy(m_OpenList);
    m_NodePool = nullptr;
    m_OpenList = nullptr;
    if (maxNodes == 0)
        return kNavSuccess;
    // About four nodes share a bucket at full load: 2048 nodes give 512 buckets, and 100 nodes
    // give 25, rounded up to 32.
    m_NodePool = NavMeshNodePool::Create(maxNodes, NextPowerOfTwo((maxNodes + 3) / 4));
    m_OpenList = NavMeshNodeQueue::Create(maxNodes);
    if (m_NodePool == nullptr || m_OpenList == nullptr)
        return kNavFailure | kNavOutOfMemory;
    return kNavSuccess;
}

// Both outputs are optional. The status is that of the box query, so a caller learns that no
// polygon qualified from a reference of 0.
NavMeshStatus NavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const QueryFilter& filter, NavMeshPolyRef* nearestRef,
                                            float* nearestPoint) const
{
    FilteredNearestCollector collector(*this, filter, center);
    const NavMeshStatus status = m_Mesh->queryPolysInBox(center, halfExtents, collector);
    if (nearestRef != nullptr)
        *nearestRef = collector.m_BestRef;
    if (nearestPoint != nullptr)
        navVcopy(nearestPoint, collector.m_BestPoint);
    return status;
}

// Clamps pos to the polygon in x/z and then takes the height from the detail mesh. For a
// connection the result is one of its two attached endpoints, with no height step.
NavMeshStatus NavMeshQuery::nearestPointOnPoly(NavMeshPolyRef ref, const float* pos, float* closest) const
{
    if (NavIsConnectionRef(ref))
        return NearestConnectionEnd(*m_Mesh, ref, pos, closest) ? kNavSuccess : kNavFailure;
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(m_Mesh->tileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (ClosestOnPolyEdges(*tile, *poly, pos, closest))
        navVcopy(closest, pos);
    // Seeded with the clamped point's own height, because polyHeightAt leaves its output untouched
    // when it fails.
    float height = closest[1];
    polyHeightAt(ref, closest, &height);
    closest[1] = height;
    return kNavSuccess;
}

// The cheaper relative of nearestPointOnPoly, used for the search estimate: no detail height is
// looked up, so a position inside the polygon comes back unchanged, with its own y.
NavMeshStatus NavMeshQuery::nearestPointOnPolyBoundary(NavMeshPolyRef ref, const float* pos, float* closest) const
{
    if (NavIsConnectionRef(ref))
        return NearestConnectionEnd(*m_Mesh, ref, pos, closest) ? kNavSuccess : (kNavFailure | kNavInvalidParam);
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(m_Mesh->tileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (ClosestOnPolyEdges(*tile, *poly, pos, closest))
        navVcopy(closest, pos);
    return kNavSuccess;
}

// For a connection the height is blended by the distances to both attached ends: at distances 1
// and 3 from ends of height 2 and 6, u is 0.25 and the height is 3. For a polygon the first detail
// triangle containing pos in x/z decides.
NavMeshStatus NavMeshQuery::polyHeightAt(NavMeshPolyRef ref, const float* pos, float* height) const
{
    if (NavIsConnectionRef(ref))
    {
        const NavMeshConnection* connection = m_Mesh->connectionByRef(ref);
        if (connection == nullptr)
            return kNavFailure | kNavInvalidParam;
        const float* a0 = connection->endPoints[0].attachedPosition;
        const float* a1 = connection->endPoints[1].attachedPosition;
        const float d0 = navVdist(pos, a0), d1 = navVdist(pos, a1);
        // At both attached points at once (they coincide) the start's height is as good as any.
        const float u = d0 + d1 > 0.0f ? d0 / (d0 + d1) : 0.0f;
        *height = a0[1] + u * (a1[1] - a0[1]);
        return kNavSuccess;
    }
    const MeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(m_Mesh->tileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    // Detail meshes run parallel to the polygons, so the polygon's offset in its tile's array is
    // also its detail index.
    const NavMeshPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
    for (int t = 0; t < detail.triCount; ++t)
    {
        const NavMeshDetailTri& tri = tile->detailTris[detail.triBase + t];
        float h;
        if (navHeightOnTriangle(pos, NavDetailVertex(*tile, *poly, detail, tri.index[0]), NavDetailVertex(*tile, *poly, detail, tri.index[1]),
                                NavDetailVertex(*tile, *poly, detail, tri.index[2]), h))
        {
            *height = h;
            return kNavSuccess;
        }
    }
    // Outside every triangle in x/z (on an edge, by rounding): the nearest detail edge's height.
    float best = kNoDistance;
    *height = kNoDistance;
    for (int t = 0; t < detail.triCount; ++t)
    {
        const NavMeshDetailTri& tri = tile->detailTris[detail.triBase + t];
        // The pair (previous, k) takes the values (2,0), (0,1) and (1,2), which covers the
        // triangle's three edges including the closing one.
        for (int k = 0, previous = 2; k < 3; previous = k++)
        {
            const float* a = NavDetailVertex(*tile, *poly, detail, tri.index[previous]);
            const float* b = NavDetailVertex(*tile, *poly, detail, tri.index[k]);
            float along;
            const float d = navDistancePointSegmentSqr2D(pos, a, b, along);
            if (d < best)
            {
                best = d;
                *height = a[1] + (b[1] - a[1]) * along;
            }
        }
    }
    return kNavSuccess;
}

// A connection's own cost replaces the area cost unless it is -1, the mark for no override. A
// stale connection is priced as area 0, and the mask keeps the index at or below kNavMeshMaxAreas
// - 1.
float NavMeshQuery::costFactor(const QueryFilter& filter, NavMeshPolyRef ref) const
{
    if (NavIsConnectionRef(ref))
    {
        const NavMeshConnection* connection = m_Mesh->connectionByRef(ref);
        if (connection != nullptr && connection->costOverride != -1.0f)
            return connection->costOverride;
        return filter.areaCost[(connection != nullptr ? connection->area : 0) & (kNavMeshMaxAreas - 1)];
    }
    return filter.areaCost[m_Mesh->polyArea(ref) & (kNavMeshMaxAreas - 1)];
}

// Finds the stretch of edge shared by two neighbours, seen from the first. It needs a link leading
// from one to the other; without it the call fails.
NavMeshStatus NavMeshQuery::portalPoints(NavMeshPolyRef from, NavMeshPolyRef to, float* left, float* right) const
{
    const NavMeshLink* link = m_Mesh->firstLinkOf(from);
    while (link != nullptr && link->ref != to)
        link = m_Mesh->linkAt(link->next);
    if (NavIsConnectionRef(from) || NavIsConnectionRef(to))
    {
        if (link == nullptr)
            return kNavFailure;
        const NavMeshConnection* connection = m_Mesh->connectionByRef(NavIsConnectionRef(from) ? from : to);
        if (connection == nullptr)
            return kNavFailure;
        // A connection is entered or left at a point, so both portal ends coincide. Here the
        // link's edge field selects which of the two endpoints it is, not a polygon edge.
        navVcopy(left, connection->endPoints[link->edge & 1].attachedPosition);
        navVcopy(right, left);
        return kNavSuccess;
    }
    const MeshTile* fromTile = nullptr;
    const NavMeshPoly* fromPoly = nullptr;
    const MeshTile* toTile = nullptr;
    const NavMeshPoly* toPoly = nullptr;
    if (NavStatusFailed(m_Mesh->tileAndPolyByRef(from, &fromTile, &fromPoly)) || NavStatusFailed(m_Mesh->tileAndPolyByRef(to, &toTile, &toPoly)) ||
        link == nullptr || link->edge >= fromPoly->vertCount)
        return kNavFailure | kNavInvalidParam;
    const float* va = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    const float* vb = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
    if (link->side == kNavLinkInternalSide || (link->portalMin == 0 && link->portalMax == 255))
    {
        navVcopy(left, va);
        navVcopy(right, vb);
        return kNavSuccess;
    }
    // A link across a tile border may cover only part of the edge, held in 255ths: portalMin 51
    // and portalMax 204 leave the stretch from 0.2 to 0.8 of the way from va to vb.
    navVlerp(left, va, vb, std::fmax(link->portalMin / 255.0f, 0.0f));
    navVlerp(right, va, vb, std::fmin(link->portalMax / 255.0f, 1.0f));
    return kNavSuccess;
}

// The sliced search.

void NavMeshQuery::clearSearch()
{
    // The idle state is failure, so stepping, finishing or copying without a successful begin
    // fails instead of using leftover nodes.
    m_Status = kNavFailure;
    m_LastBestNode = nullptr;
    m_FirstPathNode = nullptr;
    m_LastBestHeuristic = 0.0f;
    m_StartRef = m_EndRef = 0;
    m_StartPos[0] = m_StartPos[1] = m_StartPos[2] = 0.0f;
    m_EndPos[0] = m_EndPos[1] = m_EndPos[2] = 0.0f;
    m_Filter = nullptr;
}

// Starts a search and queues its first node. The filter is kept by address and read in every later
// step, so it must outlive the search and stay unchanged. Only the start polygon is tested against
// the filter here; an end that the filter excludes is simply never entered, and the search ends
// with the closest polygon it reached.
NavMeshStatus NavMeshQuery::beginPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos, const float* endPos,
                                            const QueryFilter& filter)
{
    clearSearch();
    m_StartRef = startRef;
    m_EndRef = endRef;
    navVcopy(m_StartPos, startPos);
    navVcopy(m_EndPos, endPos);
    m_Filter = &filter;
    if (startRef == 0 || endRef == 0 || !m_Mesh->isLiveRef(startRef) || !m_Mesh->isLiveRef(endRef))
        return kNavFailure | kNavInvalidParam;
    if (!filter.passFilter(m_Mesh->polyFlags(startRef)))
        return kNavFailure;
    // A path within one polygon is complete at once and uses no nodes; the finishing and copying
    // functions repeat this test and report a path of one.
    if (startRef == endRef)
    {
        m_Status = kNavSuccess;
        return kNavSuccess;
    }
    // A query set up without search nodes cannot search.
    if (m_NodePool == nullptr)
        return kNavFailure | kNavOutOfNodes;

    m_NodePool->clear();
    m_OpenList->clear();
    float nearest[3];
    nearestPointOnPoly(startRef, endPos, nearest);
    const float heuristic = navVdist(endPos, nearest) * kHeuristicScale;
    NavMeshNode* start = m_NodePool->getNode(startRef);
    navVcopy(start->pos, startPos);
    start->cost = 0.0f;
    start->total = heuristic;
    start->state = kNavNodeOpen;
    m_OpenList->push(start);
    m_Status = kNavInProgress;
    m_LastBestNode = start;
    m_LastBestHeuristic = heuristic;
    return m_Status;
}

// Expands at most maxIterations nodes and returns with the search still in progress if more work
// remains. Once the search is over, further calls return the same status and report no iterations.
NavMeshStatus NavMeshQuery::stepPathSearch(int maxIterations, int* doneIterations)
{
    if (doneIterations != nullptr)
        *doneIterations = 0;
    if (!NavStatusInProgress(m_Status))
        return m_Status;
    // The mesh can change between slices, so both ends are looked up again before the search goes
    // on; a vanished one fails the whole search.
    if (!m_Mesh->isLiveRef(m_StartRef) || !m_Mesh->isLiveRef(m_EndRef))
    {
        m_Status = kNavFailure;
        return kNavFailure;
    }
    int iterations = 0;
    while (iterations < maxIterations && !m_OpenList->empty())
    {
        NavMeshNode* best = m_OpenList->pop();
        // Off the heap, the node must lose its open flag, or expandTowards would take it for
        // queued and call modify, which would not find it.
        best->state = (best->state & ~kNavNodeOpen) | kNavNodeClosed;
        ++iterations;
        if (best->ref == m_EndRef)
        {
            m_LastBestNode = best;
            m_Status = kNavSuccess | (m_Status & kNavStatusDetailMask);
            if (doneIterations != nullptr)
                *doneIterations = iterations;
            return m_Status;
        }
        // A node queued in an earlier slice may belong to a tile removed since then, and its links
        // can no longer be followed.
        if (!m_Mesh->isLiveRef(best->ref))
        {
            m_Status = kNavFailure;
            if (doneIterations != nullptr)
                *doneIterations = iterations;
            return kNavFailure;
        }
        const NavMeshNode* parent = m_NodePool->parentOf(*best);
        const NavMeshPolyRef parentRef = parent != nullptr ? parent->ref : 0;
        for (const NavMeshLink* link = m_Mesh->firstLinkOf(best->ref); link != nullptr; link = m_Mesh->linkAt(link->next))
            expandTowards(*best, parentRef, link->ref);
    }
    // Running out of open nodes counts as success even if the end was not reached;
    // finishPathSearch tells the two apart by looking at the last best node.
    if (m_OpenList->empty())
        m_Status = kNavSuccess | (m_Status & kNavStatusDetailMask);
    if (doneIterations != nullptr)
        *doneIterations = iterations;
    return m_Status;
}

// Offers best as the way into a neighbour. The node is taken over only if it is new or the total
// has become smaller, and a closed node that improves is opened again. Going straight back to the
// parent is skipped.
void NavMeshQuery::expandTowards(NavMeshNode& best, NavMeshPolyRef parentRef, NavMeshPolyRef neighbour)
{
    if (neighbour == 0 || neighbour == parentRef || !m_Filter->passFilter(m_Mesh->polyFlags(neighbour)))
        return;
    NavMeshNode* node = m_NodePool->getNode(neighbour);
    // A full pool does not stop the search: the shortage is noted in the status, and neighbours
    // that already have nodes are still considered.
    if (node == nullptr)
    {
        m_Status |= kNavOutOfNodes;
        return;
    }
    // The position is fixed at the first visit and kept when a cheaper way in turns up later, even
    // through another edge.
    if ((node->state & (kNavNodeOpen | kNavNodeClosed)) == 0)
    {
        float left[3], right[3];
        if (NavStatusFailed(portalPoints(best.ref, neighbour, left, right)))
            return;
        float portal[3], offset[3];
        navVsub(portal, right, left);
        const float lengthSqr = navVdot(portal, portal);
        // Portals of about a centimetre or less, in world units of metres, and the single points
        // of connections have no usable direction, so their left end is taken and the division
        // avoided.
        if (lengthSqr > 0.0001f)
        {
            navVsub(offset, best.pos, left);
            float t = navVdot(offset, portal) / lengthSqr;
            // Projects the previous position onto the portal and keeps it off the corners: on a
            // portal 10 long, a projection at 12 gives t = 1.2, is clamped to 0.95 and lands at
            // 9.5.
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            navVlerp(node->pos, left, right, t);
        }
        else
            navVcopy(node->pos, left);
    }
    // The leg is charged at the cost of the polygon being left. With best.cost 5, a distance of 4
    // and a factor of 2 the neighbour costs 13; if it is the end, the remaining distance to the
    // end position is added at the end's own factor and nothing is left to estimate.
    float cost = best.cost + navVdist(node->pos, best.pos) * costFactor(*m_Filter, best.ref);
    float heuristic = 0.0f;
    if (neighbour == m_EndRef)
        cost += navVdist(m_EndPos, node->pos) * costFactor(*m_Filter, m_EndRef);
    else
    {
        float boundary[3];
        if (NavStatusFailed(nearestPointOnPolyBoundary(neighbour, m_EndPos, boundary)))
            return;
        heuristic = navVdist(m_EndPos, boundary) * kHeuristicScale;
    }
    // Remembers the node estimated closest to the end, which becomes the path's last polygon if
    // the end is never reached. On equal estimates the earlier node stays.
    if (heuristic < m_LastBestHeuristic)
    {
        m_LastBestHeuristic = heuristic;
        m_LastBestNode = node;
    }
    const float total = cost + heuristic;
    const bool wasOpen = (node->state & kNavNodeOpen) != 0;
    // Only a strictly smaller total passes, which also means a queued node's total can only fall,
    // as modify requires.
    if ((wasOpen || (node->state & kNavNodeClosed) != 0) && total >= node->total)
        return;
    m_NodePool->setParent(*node, &best);
    node->ref = neighbour;
    node->state &= ~kNavNodeClosed;
    node->cost = cost;
    node->total = total;
    if (wasOpen)
        m_OpenList->modify(node);
    else
    {
        node->state |= kNavNodeOpen;
        m_OpenList->push(node);
    }
}

// Turns the parent links round so that they lead from start to end: if C came from B and B from A,
// A now points to B, B to C, and C to nothing. The old links are lost, so a chain must be reversed
// once only.
int NavMeshQuery::reverseChain(NavMeshNode* last)
{
    // Bounded by the pool: with zero or negative area costs a chain could otherwise close on
    // itself.
    NavMeshNode* previous = nullptr;
    NavMeshNode* node = last;
    int count = 0;
    while (node != nullptr && count < m_NodePool->nodeCount())
    {
        NavMeshNode* next = m_NodePool->parentOf(*node);
        m_NodePool->setParent(*node, previous);
        previous = node;
        node = next;
        ++count;
    }
    m_FirstPathNode = previous;
    return count;
}

// Ends the search in whatever state it is, even with open nodes left, and yields the path to the
// end or to the closest node found. Call it once per search, before copyPathResult.
NavMeshStatus NavMeshQuery::finishPathSearch(int* nodeCount)
{
    *nodeCount = 0;
    if (NavStatusFailed(m_Status))
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_StartRef == m_EndRef)
    {
        *nodeCount = 1;
        return kNavSuccess | (m_Status & kNavStatusDetailMask);
    }
    // The path stops short of the end polygon, and the caller is told so through the status.
    if (m_LastBestNode->ref != m_EndRef)
        m_Status |= kNavPartialResult;
    *nodeCount = reverseChain(m_LastBestNode);
    m_Status = kNavSuccess | (m_Status & kNavStatusDetailMask);
    return m_Status;
}

// Ends the search along a path the caller already has: going back from its last polygon, the first
// one with a node in the pool becomes the new path's end. If none was visited, the call fails and
// leaves the search as it was.
NavMeshStatus NavMeshQuery::finishPartialPathSearch(const NavMeshPolyRef* existing, int existingCount, int* nodeCount)
{
    *nodeCount = 0;
    if (existingCount <= 0)
        return kNavFailure;
    if (NavStatusFailed(m_Status))
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_StartRef == m_EndRef)
    {
        *nodeCount = 1;
        return kNavSuccess | (m_Status & kNavStatusDetailMask);
    }
    for (int i = existingCount - 1; i >= 0; --i)
    {
        NavMeshNode* node = m_NodePool->findNode(existing[i]);
        if (node == nullptr)
            continue;
        *nodeCount = reverseChain(node);
        m_Status = kNavSuccess | (m_Status & kNavStatusDetailMask);
        return m_Status;
    }
    return kNavFailure;
}

// Writes the path from the start on and then clears the search, so a result can be copied once. It
// relies on a finishing call having set m_FirstPathNode, except when start and end are the same
// polygon.
NavMeshStatus NavMeshQuery::copyPathResult(NavMeshPolyRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (NavStatusFailed(m_Status))
    {
        clearSearch();
        return kNavFailure;
    }
    NavMeshStatus status = m_Status;
    if (m_StartRef == m_EndRef)
    {
        if (maxPath >= 1)
        {
            path[0] = m_StartRef;
            *pathCount = 1;
        }
        else
            status |= kNavBufferTooSmall;
    }
    else
    {
        if (m_FirstPathNode == nullptr)
            return kNavFailure;
        int count = 0;
        // After the reversal parentOf leads to the next polygon towards the end, not back to the
        // start.
        for (NavMeshNode* node = m_FirstPathNode; node != nullptr; node = m_NodePool->parentOf(*node))
        {
            // Reached before anything is written when maxPath is zero or negative, so path is not
            // touched then.
            if (count >= maxPath)
            {
                status |= kNavBufferTooSmall;
                break;
            }
            path[count++] = node->ref;
            // The flag goes up as soon as the buffer is full, even if this was the path's last
            // polygon.
            if (count == maxPath)
            {
                status |= kNavBufferTooSmall;
                break;
            }
        }
        *pathCount = count;
    }
    clearSearch();
    return kNavSuccess | (status & kNavStatusDetailMask);
}
