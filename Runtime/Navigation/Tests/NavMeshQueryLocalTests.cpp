/*
 * Checks the NavMeshQuery calls that work close to a known polygon: straightening a corridor,
 * casting a ray, sliding a point, collecting polygons nearby and listing walls. Each test builds a
 * tiny mesh from 4 x 4 tiles, so the expected points and fractions can be worked out by hand. A
 * grid of 1 is a single quad per tile, and a grid of 2 has four 2 x 2 quads, counted along x and
 * then along z. The grid's reference is that of its first polygon, with index 0 in the low bits,
 * so base | 3 names the fourth quad. Results come back through caller buffers, and the status
 * tells whether they were large enough.
 */
#include <cmath>

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
using SurfaceQueryTest = NavQueryFixture;

// The three lists run in parallel, with one entry per point that the query reported.
struct StraightPath
{
    NavMeshStatus status;
    std::vector<std::array<float, 3>> points;
    std::vector<uint8_t> flags;
    std::vector<NavMeshPolyRef> refs;
};

// Copies the query's raw buffers into lists. The buffers hold 16 points, so maxPoints must not be
// larger. If the query leaves count at -1 the lists stay empty and only the status tells what
// happened.
StraightPath Straighten(const NavMeshQuery& query, const float* start, const float* end, const std::vector<NavMeshPolyRef>& path, int maxPoints)
{
    float points[16 * 3];
    uint8_t flags[16];
    NavMeshPolyRef refs[16];
    int count = -1;
    StraightPath result;
    result.status = query.straightenPath(start, end, path.data(), int(path.size()), points, flags, refs, &count, maxPoints);
    for (int i = 0; i < count; ++i)
    {
        result.points.push_back({points[i * 3], points[i * 3 + 1], points[i * 3 + 2]});
        result.flags.push_back(flags[i]);
        result.refs.push_back(refs[i]);
    }
    return result;
}

}

TEST_F(SurfaceQueryTest, AOnePolygonCorridorGivesItsStartAndEnd)
{
    const NavMeshPolyRef ref = AddGrid(0, 0, 1);
    const float start[3] = {1, 0, 1}, end[3] = {3, 0, 2};
    StraightPath path = Straighten(*m_Query, start, end, {ref}, 8);
    EXPECT_EQ(path.status, kNavSuccess);
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_EQ(path.flags, (std::vector<uint8_t>{kStraightPathStart, kStraightPathEnd}));
    // A point's reference is the polygon the path goes on into, so the end has none and gets 0.
    EXPECT_EQ(path.refs, (std::vector<NavMeshPolyRef>{ref, 0}));
    EXPECT_EQ(path.points[1][0], 3.0f);

    // Start and end coincide, so they merge into one point, which is marked as the end and not as
    // the start.
    path = Straighten(*m_Query, start, start, {ref}, 8);
    ASSERT_EQ(path.points.size(), 1u);
    EXPECT_EQ(path.flags[0], kStraightPathEnd);
    EXPECT_EQ(path.refs[0], 0u);
}

TEST_F(SurfaceQueryTest, StraightPathsKeepToTheirBuffers)
{
    // An L of three quads: (0, 0), (1, 0) and (1, 1) of a 2 x 2 grid; the corner is (2, 2).
    const NavMeshPolyRef base = AddGrid(0, 0, 2, 0.0f, 1, {false, false, true, false});
    const float start[3] = {1, 0, 1}, end[3] = {3, 0, 3};
    // The third quad of the grid is left out, so the quad at (1, 1) moves up to index 2.
    const std::vector<NavMeshPolyRef> corridor = {base | 0, base | 1, base | 2};
    StraightPath path = Straighten(*m_Query, start, end, corridor, 8);
    EXPECT_EQ(path.status, kNavSuccess);
    ASSERT_EQ(path.points.size(), 3u);
    // The direct line from (1, 1) to (3, 3) runs exactly through the corner (2, 2). The corner
    // still comes out as a point of its own, without any flag.
    EXPECT_EQ(path.points[1], (std::array<float, 3>{2, 0, 2}));
    EXPECT_EQ(path.flags[1], 0);

    // Start and corner fill both slots and the end is dropped. What was written is valid, so the
    // status stays a success with the buffer bit added.
    path = Straighten(*m_Query, start, end, corridor, 2);
    EXPECT_EQ(path.status, kNavSuccess | kNavBufferTooSmall);
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_EQ(path.points[1], (std::array<float, 3>{2, 0, 2}));

    // Values the query would not produce here, so that any write shows. With no room for a point
    // the call is refused, yet count is still set to 0.
    float points[3] = {-1, -1, -1};
    int count = -1;
    EXPECT_EQ(m_Query->straightenPath(start, end, corridor.data(), 3, points, nullptr, nullptr, &count, 0), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points[0], -1.0f) << "nothing is written";
    EXPECT_EQ(m_Query->straightenPath(start, end, corridor.data(), 0, points, nullptr, nullptr, &count, 4), kNavFailure | kNavInvalidParam);
}

TEST_F(SurfaceQueryTest, ABrokenCorridorEndsAtTheFirstPolygonsNearestBoundaryPoint)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    // Tile 3 covers x from 12 to 16 and doesn't touch tile 0, so no edge leads from the first
    // polygon to the second. The end (14, 2) is pulled back to the nearest point of the first
    // quad, (4, 2), and carries that quad's reference instead of 0.
    const NavMeshPolyRef far = AddGrid(3, 0, 1);
    const float start[3] = {1, 0, 1}, end[3] = {14, 0, 2};
    const StraightPath path = Straighten(*m_Query, start, end, {left, far}, 8);
    EXPECT_EQ(path.status, kNavSuccess | kNavPartialResult);
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_EQ(path.points[1], (std::array<float, 3>{4, 0, 2}));
    EXPECT_EQ(path.refs[1], left);
}

TEST_F(SurfaceQueryTest, AStartOnAConnectionsPortalGetsTheConnectionStartNext)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    const NavMeshPolyRef right = AddGrid(2, 0, 1);
    const float from[3] = {2, 0, 2}, to[3] = {10, 0, 2};
    const NavMeshPolyRef connection = m_Mesh->addConnection(TwoWayConnection(from, to));
    ASSERT_NE(connection, 0u);
    // The start lies 0.0005 beside the connection's start, close enough to count as standing on
    // its portal. The connection's start point must still follow, as its flag and reference are
    // what tell the caller that a crossing begins there.
    const float start[3] = {2.0005f, 0, 2}, end[3] = {11, 0, 3};
    const StraightPath path = Straighten(*m_Query, start, end, {left, connection, right}, 8);
    EXPECT_EQ(path.status, kNavSuccess);
    // A lower bound, as the number of points after the connection isn't fixed here. The end is
    // therefore looked up with back().
    ASSERT_GE(path.points.size(), 3u);
    EXPECT_EQ(path.flags[0], kStraightPathStart);
    EXPECT_EQ(path.flags[1], kStraightPathOffMeshConnection);
    EXPECT_EQ(path.refs[1], connection);
    EXPECT_EQ(path.points[1], (std::array<float, 3>{2, 0, 2}));
    EXPECT_EQ(path.flags.back(), kStraightPathEnd);

    // The search crosses the connection, and its cost can be overridden.
    QueryFilter filter;
    // Tiles 0 and 2 have a gap of one tile between them, so the connection is the only way across.
    EXPECT_EQ(Search(left, right, start, end, filter), (std::vector<NavMeshPolyRef>{left, connection, right}));
    EXPECT_EQ(m_Query->costFactor(filter, connection), 1.0f);
    // The override is stored with the connection in the mesh, so the same unchanged filter now
    // gives 4.
    m_Mesh->setConnectionCost(connection, 4.0f);
    EXPECT_EQ(m_Query->costFactor(filter, connection), 4.0f);
    float height = 0;
    // Halfway along the connection, above the gap where no ground polygon lies. The height comes
    // from the connection's endpoints, which are both at 0.
    const float middle[3] = {6, 0, 2};
    EXPECT_EQ(m_Query->polyHeightAt(connection, middle, &height), kNavSuccess);
    EXPECT_EQ(height, 0.0f);
}

TEST_F(SurfaceQueryTest, AOneWayConnectionIsNotSearchedBackwards)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    const NavMeshPolyRef right = AddGrid(2, 0, 1);
    const float from[3] = {2, 0, 2}, to[3] = {10, 0, 2};
    NavMeshConnectionParams params = TwoWayConnection(from, to);
    // Direction 0 allows travel from the first endpoint to the second. Searching the other way
    // gets no further than its start polygon and reports a partial result.
    params.direction = 0;
    const NavMeshPolyRef connection = m_Mesh->addConnection(params);
    QueryFilter filter;
    EXPECT_EQ(Search(left, right, from, to, filter), (std::vector<NavMeshPolyRef>{left, connection, right}));
    NavMeshStatus status;
    EXPECT_EQ(Search(right, left, to, from, filter, &status), (std::vector<NavMeshPolyRef>{right}));
    EXPECT_EQ(status, kNavSuccess | kNavPartialResult);
}

TEST_F(SurfaceQueryTest, RaysStopInsideTheirPolygonOrAtAWall)
{
    const NavMeshPolyRef ref = AddGrid(0, 0, 1);
    QueryFilter filter;
    filter.areaCost[0] = 2.0f;
    NavMeshRaycastHit hit;
    NavMeshPolyRef path[4];
    int count = 0;
    const float start[3] = {1, 0, 1}, inside[3] = {3, 0, 2};
    EXPECT_EQ(m_Query->castRay(ref, start, inside, filter, &hit, path, &count, 4), kNavSuccess);
    EXPECT_EQ(hit.t, 1.0f);
    EXPECT_EQ(hit.lastRef, ref);
    EXPECT_EQ(hit.hitRef, ref);
    // The ray covers 2 in x and 1 in z, so its length is the square root of 5, about 2.236. The
    // area cost of 2 doubles it to about 4.472.
    EXPECT_FLOAT_EQ(hit.pathCost, 2.0f * std::sqrt(5.0f));
    EXPECT_EQ(hit.normalX, 0.0f);
    EXPECT_EQ(count, 1);

    const float middle[3] = {2, 0, 2}, beyond[3] = {2, 0, 6};
    EXPECT_EQ(m_Query->castRay(ref, middle, beyond, filter, &hit, path, &count, 4), kNavSuccess);
    // The wall at z = 4 is 2 away on a ray of length 4, so t is 2 / 4 = 0.5. Nothing lies beyond
    // it, hence hitRef 0, while lastRef names the quad the ray was in.
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    EXPECT_EQ(hit.hitRef, 0u);
    EXPECT_EQ(hit.lastRef, ref);
    EXPECT_FLOAT_EQ(hit.normalX, 0.0f);
    // Checked without its sign, so the test holds whichever way the normal points.
    EXPECT_FLOAT_EQ(std::fabs(hit.normalZ), 1.0f);

    EXPECT_EQ(m_Query->castRay(ref, middle, beyond, filter, &hit, path, &count, 0), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(m_Query->castRay(0, middle, beyond, filter, &hit, path, &count, 4), kNavFailure | kNavInvalidParam);
}

TEST_F(SurfaceQueryTest, RaysCrossLinkedPolygonsAndStopAtRefusedOnes)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    QueryFilter filter;
    NavMeshRaycastHit hit;
    NavMeshPolyRef path[4];
    int count = 0;
    const float start[3] = {1, 0, 1}, end[3] = {3, 0, 1};
    EXPECT_EQ(m_Query->castRay(base | 0, start, end, filter, &hit, path, &count, 4), kNavSuccess);
    EXPECT_EQ(hit.t, 1.0f);
    EXPECT_EQ(hit.lastRef, base | 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(path[1], base | 1);

    // No polygon passes this filter. The start polygon isn't tested against it, so the ray still
    // crosses quad 0 and stops at x = 2, halfway. Unlike at an outer wall, hitRef names the
    // polygon that was refused.
    filter.includeFlags = 0;
    EXPECT_EQ(m_Query->castRay(base | 0, start, end, filter, &hit, path, &count, 4), kNavSuccess);
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    EXPECT_EQ(hit.hitRef, base | 1);
    EXPECT_FLOAT_EQ(std::fabs(hit.normalX), 1.0f);
}

TEST_F(SurfaceQueryTest, ARayBetweenTilesThatLeadBackToEachOtherEnds)
{
    // Two tiles of one square quad over the same ground, side by side in the tile grid: each one's
    // border edge at x = 4 faces the other's, so a ray east leaves one only to enter the other.
    NavMeshPolyRef first = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(NavGridTileSource(0, 0, TestNavParams().tileSize, 1, 0.0f))), 1, &first), kNavSuccess);
    NavTileSource overlapping = NavGridTileSource(0, 0, TestNavParams().tileSize, 1, 0.0f);
    // Keeps the geometry of tile 0 but files it one place to the east.
    overlapping.x = 1;
    ASSERT_EQ(Add(Keep(WriteNavTile(overlapping))), kNavSuccess);
    // The loop depends on this link; without it the ray would simply stop at a wall.
    ASSERT_EQ(LinksOf(*m_Mesh, first).size(), 1u);

    QueryFilter filter;
    NavMeshRaycastHit hit;
    NavMeshPolyRef path[8];
    int count = 0;
    const float start[3] = {2, 0, 2}, end[3] = {10, 0, 2};
    const NavMeshStatus status = m_Query->castRay(first, start, end, filter, &hit, path, &count, 8);
    // The ray leaves the first quad at x = 4, a quarter of the way, and in the second one it is
    // already at the exit edge. It would go back and forth without getting any further, so the
    // query has to notice and fail. The values it leaves behind must still be finite and within
    // the buffer.
    EXPECT_TRUE(NavStatusFailed(status)) << std::hex << status;
    EXPECT_LE(count, 2);
    EXPECT_LT(hit.t, 1.0f);
    EXPECT_TRUE(std::isfinite(hit.pathCost));

    // The crowd's cost probe ends too.
    EXPECT_TRUE(NavStatusFailed(m_Query->castRay(first, start, end, filter, &hit, nullptr, nullptr, 0)));
}

TEST_F(SurfaceQueryTest, SlidingEndsInsideOrAgainstTheWall)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    QueryFilter filter;
    float result[3];
    NavMeshPolyRef visited[8];
    int count = 0;
    const float start[3] = {1, 0, 1}, inside[3] = {1.5f, 0, 0.5f};
    EXPECT_EQ(m_Query->slideAlongSurface(base | 0, start, inside, filter, result, visited, &count, 8), kNavSuccess);
    EXPECT_EQ(result[0], 1.5f);
    EXPECT_EQ(result[2], 0.5f);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(visited[0], base | 0);

    const float across[3] = {3, 0, 1};
    EXPECT_EQ(m_Query->slideAlongSurface(base | 0, start, across, filter, result, visited, &count, 8), kNavSuccess);
    EXPECT_EQ(result[0], 3.0f);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(visited[1], base | 1);

    // The target is pulled back from z = -3 to the border at z = 0, with x kept. A visited list
    // that is too small affects the status and not the position.
    const float outside[3] = {1, 0, -3};
    EXPECT_EQ(m_Query->slideAlongSurface(base | 0, start, outside, filter, result, visited, &count, 1), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(result[0], 1.0f);
    EXPECT_EQ(result[2], 0.0f);
    filter.includeFlags = 0;
    // The start polygon itself has to pass the filter here, while castRay accepts it untested.
    EXPECT_EQ(m_Query->slideAlongSurface(base | 0, start, outside, filter, result, visited, &count, 8), kNavFailure);
}

TEST_F(SurfaceQueryTest, LocalPolygonsWithinTheRadius)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    QueryFilter filter;
    NavMeshPolyRef refs[8], parents[8];
    int count = -1;
    const float center[3] = {1, 0, 1};
    EXPECT_EQ(m_Query->collectLocalPolys(base | 0, center, 0.5f, filter, refs, parents, &count, 0), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_Query->collectLocalPolys(base | 0, center, 0.5f, filter, refs, parents, &count, 8), kNavSuccess);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(refs[0], base | 0);
    EXPECT_EQ(parents[0], 0u);
    // The edges to quads 1 and 2 are 1 away from (1, 1), so a radius of 1.2 reaches them and 0.5
    // doesn't. Quad 3 touches at the corner (2, 2), about 1.414 away, and stays out. The start
    // polygon comes first and has parent 0.
    EXPECT_EQ(m_Query->collectLocalPolys(base | 0, center, 1.2f, filter, refs, parents, &count, 8), kNavSuccess);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(parents[1], base | 0);
    EXPECT_EQ(m_Query->collectLocalPolys(base | 0, center, 1.2f, filter, refs, parents, &count, 2), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 2);
}

TEST_F(SurfaceQueryTest, WallSegmentsRunLastEdgeFirst)
{
    const NavMeshPolyRef lone = AddGrid(0, 0, 1);
    QueryFilter filter;
    float segments[8 * 6];
    int count = 0;
    EXPECT_EQ(m_Query->polyWallSegments(lone, filter, segments, nullptr, &count, 8), kNavSuccess);
    ASSERT_EQ(count, 4);
    // Vertices (0, 0), (0, 4), (4, 4), (4, 0) in x/z: edges 3, 0, 1, 2.
    const float expected[4][4] = {{4, 0, 0, 0}, {0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}};
    // A segment is six floats, the start and then the end. Each expected row gives start x, start
    // z, end x and end z, so heights aren't compared.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(segments[i * 6 + 0], expected[i][0]) << i;
        EXPECT_EQ(segments[i * 6 + 2], expected[i][1]) << i;
        EXPECT_EQ(segments[i * 6 + 3], expected[i][2]) << i;
        EXPECT_EQ(segments[i * 6 + 5], expected[i][3]) << i;
    }
    EXPECT_EQ(m_Query->polyWallSegments(lone, filter, segments, nullptr, &count, 2), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 2);
    // The tile has a single polygon, so the next index names none.
    EXPECT_EQ(m_Query->polyWallSegments(lone + 1, filter, segments, nullptr, &count, 8), kNavFailure | kNavInvalidParam);
}

TEST_F(SurfaceQueryTest, WallSegmentsNameWhatLiesBeyond)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    const NavMeshPolyRef right = AddGrid(1, 0, 1);
    QueryFilter filter;
    float segments[16 * 6];
    NavMeshPolyRef refs[16];
    int count = 0;
    // Quad 1 (x 2-4, z 0-2) borders quad 0, quad 3 and, across x = 4, the lower half of the right tile.
    EXPECT_EQ(m_Query->polyWallSegments(base | 1, filter, segments, refs, &count, 16), kNavSuccess);
    std::vector<NavMeshPolyRef> beyond(refs, refs + count);
    // Searched for rather than indexed, so the order in which the neighbours come out doesn't
    // matter.
    EXPECT_NE(std::find(beyond.begin(), beyond.end(), base | 0), beyond.end());
    EXPECT_NE(std::find(beyond.begin(), beyond.end(), base | 3), beyond.end());
    EXPECT_NE(std::find(beyond.begin(), beyond.end(), right), beyond.end());
    // Without references only walls come out: the border at z = 0.
    EXPECT_EQ(m_Query->polyWallSegments(base | 1, filter, segments, nullptr, &count, 16), kNavSuccess);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(segments[2], 0.0f);
    EXPECT_EQ(segments[5], 0.0f);
}
