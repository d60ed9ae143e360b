/*
 * Runs the sliced path search and the surface queries of m_Query over small hand-made tiles. A
 * search goes through beginPathSearch, stepPathSearch with a budget of iterations,
 * finishPathSearch for the length and copyPathResult for the polygons; the query keeps the state
 * between these calls, and a new begin replaces an earlier search. References join a tile's base
 * with a polygon index counted row by row, so column c, row r of an n by n grid is base | (r * n +
 * c).
 */
#include <cmath>

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using PathSearchTest = NavQueryFixture;

TEST_F(PathSearchTest, TheStartMustPassTheFilterButTheEndNeedNot)
{
    NavTileSource source = NavGridTileSource(0, 0, 4.0f, 2, 0.0f);
    source.polys[0].area = 1;
    NavMeshPolyRef base = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1, &base), kNavSuccess);
    QueryFilter filter;
    filter.includeFlags = 1;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 2.0f);
    QuadCentre(b, 1, 1, 2.0f);
    // Quad 0 has area 1, which the mask of 1 refuses. The reference itself is good, so the failure
    // comes without kNavInvalidParam.
    EXPECT_EQ(m_Query->beginPathSearch(base | 0, base | 3, a, b, filter), kNavFailure);
    // The same quad is accepted as the goal. kNavInProgress tells that the search has begun, not
    // that quad 0 can be entered.
    EXPECT_EQ(m_Query->beginPathSearch(base | 3, base | 0, b, a, filter), kNavInProgress);
    EXPECT_EQ(m_Query->beginPathSearch(0, base | 0, b, a, filter), kNavFailure | kNavInvalidParam);
    // A 2 by 2 tile has indices 0 to 3, so 9 names no polygon. Unlike the filter, this check
    // covers the end as well as the start.
    EXPECT_EQ(m_Query->beginPathSearch(base | 3, base | 9, b, a, filter), kNavFailure | kNavInvalidParam);
}

TEST_F(PathSearchTest, StartAndEndEqualSucceedAtOnce)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    QueryFilter filter;
    const float pos[3] = {1, 0, 1};
    // Equal ends need no iteration: begin itself returns success, and a caller may go straight on
    // to finish.
    EXPECT_EQ(m_Query->beginPathSearch(base | 1, base | 1, pos, pos, filter), kNavSuccess);
    int count = 0;
    EXPECT_EQ(m_Query->finishPathSearch(&count), kNavSuccess);
    EXPECT_EQ(count, 1);
    NavMeshPolyRef path[4] = {};
    EXPECT_EQ(m_Query->copyPathResult(path, &count, 4), kNavSuccess);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(path[0], base | 1);
}

TEST_F(PathSearchTest, ATwoNodePoolEndsPartialWhereTheBoundaryCameClosest)
{
    const int quads = 8;
    const NavMeshPolyRef base = AddGrid(0, 0, quads, 0.0f, 1, OneQuadRow(quads));
    // The two nodes go to quad 0 and quad 1. When quad 1 is expanded there is no node left for
    // quad 2, so the goal, quad 7, stays out of reach.
    NavMeshQuery* small = NavMeshQuery::Create(m_Mesh, 2);
    ASSERT_NE(small, nullptr);
    QueryFilter filter;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 0.5f);
    QuadCentre(b, quads - 1, 0, 0.5f);
    ASSERT_EQ(small->beginPathSearch(base | 0, base | (quads - 1), a, b, filter), kNavInProgress);
    const NavMeshStatus stepped = small->stepPathSearch(100, nullptr);
    // Running out of nodes is a success with a detail bit, so the part found so far can still be
    // fetched.
    EXPECT_TRUE(NavStatusSucceeded(stepped));
    EXPECT_TRUE(NavStatusDetail(stepped, kNavOutOfNodes));
    int count = 0;
    const NavMeshStatus finished = small->finishPathSearch(&count);
    // The bit from the step is carried over and joined by the partial bit. It tells a pool that
    // was too small from an unreachable goal, which gives the partial bit alone.
    EXPECT_EQ(finished, kNavSuccess | kNavOutOfNodes | kNavPartialResult);
    ASSERT_EQ(count, 2);
    NavMeshPolyRef path[2];
    small->copyPathResult(path, &count, 2);
    EXPECT_EQ(path[0], base | 0);
    EXPECT_EQ(path[1], base | 1);
    NavMeshQuery::Destroy(small);
}

TEST_F(PathSearchTest, ZeroIterationsChangeNothing)
{
    const int quads = 4;
    const NavMeshPolyRef base = AddGrid(0, 0, quads, 0.0f, 1, OneQuadRow(quads));
    QueryFilter filter;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 1.0f);
    QuadCentre(b, 3, 0, 1.0f);
    ASSERT_EQ(m_Query->beginPathSearch(base | 0, base | 3, a, b, filter), kNavInProgress);
    int done = -1;
    EXPECT_EQ(m_Query->stepPathSearch(0, &done), kNavInProgress);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(m_Query->stepPathSearch(1, &done), kNavInProgress);
    EXPECT_EQ(done, 1);
    // The count is for this call, not for the whole search: the step before popped quad 0, this
    // one pops quads 1, 2 and 3 and stops at the goal long before its budget of 100.
    EXPECT_EQ(m_Query->stepPathSearch(100, &done), kNavSuccess);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(m_Query->stepPathSearch(0, &done), kNavSuccess) << "a finished search answers as it is";

    // An end that cannot be reached empties the open list: zero iterations then report success.
    const NavMeshPolyRef island = AddGrid(3, 3, 1);
    // No tile borders (3, 3), so the island has no links. b still lies in quad 3 although the end
    // reference names the island, which makes quad 3 the closest polygon the search can reach.
    ASSERT_EQ(m_Query->beginPathSearch(base | 0, island, a, b, filter), kNavInProgress);
    EXPECT_EQ(m_Query->stepPathSearch(100, &done), kNavSuccess);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(m_Query->stepPathSearch(0, &done), kNavSuccess);
    int count = 0;
    // Stepping reports plain success for a found path and for an exhausted one; the partial bit
    // from finish is what tells them apart.
    EXPECT_EQ(m_Query->finishPathSearch(&count), kNavSuccess | kNavPartialResult);
    EXPECT_EQ(count, 4);
}

TEST_F(PathSearchTest, CopyingIntoABufferOfThePathsLengthSetsTheBufferBit)
{
    const int quads = 4;
    const NavMeshPolyRef base = AddGrid(0, 0, quads, 0.0f, 1, OneQuadRow(quads));
    QueryFilter filter;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 1.0f);
    QuadCentre(b, 3, 0, 1.0f);
    struct Case
    {
        int max;
        NavMeshStatus expected;
        int count;
    };
    // The path is 4 long. A buffer of 4 holds it whole and still gets the bit, 5 does not, and 2
    // receives a cut path. A clean status therefore needs one entry more than the path has.
    for (const Case& c : {Case{4, kNavSuccess | kNavBufferTooSmall, 4}, Case{5, kNavSuccess, 4}, Case{2, kNavSuccess | kNavBufferTooSmall, 2}})
    {
        // Copying uses the result up, so each case has to search again.
        m_Query->beginPathSearch(base | 0, base | 3, a, b, filter);
        m_Query->stepPathSearch(100, nullptr);
        int count = 0;
        ASSERT_EQ(m_Query->finishPathSearch(&count), kNavSuccess);
        NavMeshPolyRef path[5] = {};
        EXPECT_EQ(m_Query->copyPathResult(path, &count, c.max), c.expected) << c.max;
        EXPECT_EQ(count, c.count);
        // Entry k of this path is quad k. With a buffer of 2 the last entry is quad 1, so it is
        // the tail that is dropped, not the start.
        EXPECT_EQ(path[c.count - 1], base | NavMeshPolyRef(c.count - 1));
        EXPECT_EQ(m_Query->copyPathResult(path, &count, c.max), kNavFailure) << "the result is copied once";
    }
}

TEST_F(PathSearchTest, ANodeBehindATinyPortalEntersAtItsLeftPoint)
{
    struct Case
    {
        float halfWidth;
        float enteredZ;
    };
    // The portal from the first quad to the second runs from z = 0.5 + halfWidth down to
    // 0.5 - halfWidth along x = 1; a long one is entered at the projection of the start.
    for (const Case& c : {Case{0.0025f, 0.5025f}, Case{0.25f, 0.6f}})
    {
        NavTileSource source;
        source.tileSize = 4.0f;
        // For 0.0025 the portal runs from 0.5025 to 0.4975 and the node lands on its first end,
        // 0.5025. For 0.25 it runs from 0.75 to 0.25; the start's z of 0.6 lies within it and is
        // kept.
        const float hi = 0.5f + c.halfWidth, lo = 0.5f - c.halfWidth;
        source.verts = {0, 0, 0, 0, 0, 1, 1, 0, hi, 1, 0, lo, 2, 0, 1, 2, 0, 0};
        source.polys.resize(2);
        source.polys[0].verts = {0, 1, 2, 3};
        source.polys[1].verts = {3, 2, 4, 5};
        NavMeshPolyRef base = 0;
        // The second case goes to surface 2, because the first tile still holds position (0, 0) on
        // surface 1.
        ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1 + (c.halfWidth > 0.1f ? 1 : 0), &base), kNavSuccess);
        QueryFilter filter;
        const float a[3] = {0.5f, 0.0f, 0.6f}, b[3] = {1.5f, 0.0f, 0.5f};
        ASSERT_EQ(m_Query->beginPathSearch(base | 0, base | 1, a, b, filter), kNavInProgress);
        // One iteration expands the first quad and leaves the second open, so its entry point can
        // be read from the node pool while the search is still running.
        ASSERT_EQ(m_Query->stepPathSearch(1, nullptr), kNavInProgress);
        const NavMeshNode* node = m_Query->nodePool()->findNode(base | 1);
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->pos[0], 1.0f);
        EXPECT_NEAR(node->pos[2], c.enteredZ, 1e-5f) << c.halfWidth;
    }
}

TEST_F(PathSearchTest, HeightsComeFromTheDetailSurfaceOrItsNearestEdge)
{
    NavTileSource source = NavGridTileSource(0, 0, 4.0f, 1, 0.0f);
    // A slope from y = 0 at x = 0 to y = 1 at x = 4.
    for (size_t v = 0; v < source.verts.size(); v += 3)
        source.verts[v + 1] = source.verts[v] / 4.0f;
    NavMeshPolyRef ref = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1, &ref), kNavSuccess);
    struct Case
    {
        float x, z, height;
    };
    // The point (2, 2) lies on the slope: 2 / 4 = 0.5. The others are outside and take the height
    // of the nearest border point: x = 5 moves to 4, x = -1 to 0, and (3, 9) to (3, 4) with 3 / 4
    // = 0.75.
    for (const Case& c : {Case{2, 2, 0.5f}, Case{5, 2, 1.0f}, Case{-1, 3, 0.0f}, Case{3, 9, 0.75f}})
    {
        const float pos[3] = {c.x, 7.0f, c.z};
        float height = -1.0f;
        // Success is also the answer for a position off the polygon, so the status cannot serve as
        // an inside test.
        EXPECT_EQ(m_Query->polyHeightAt(ref, pos, &height), kNavSuccess);
        EXPECT_NEAR(height, c.height, 1e-5f) << c.x << ", " << c.z;
    }
    const float pos[3] = {2, 7, 2};
    float height;
    EXPECT_EQ(m_Query->polyHeightAt(ref + 1, pos, &height), kNavFailure | kNavInvalidParam);
}

TEST_F(PathSearchTest, NearestPointsFollowTheSurfaceAndTheBoundary)
{
    const NavMeshPolyRef ref = AddGrid(0, 0, 1, 0.5f);
    struct Case
    {
        float pos[3];
        float onPoly[3];
        float onBoundary[3];
    };
    // The quad covers 0 to 4 in x and z at height 0.5. For an inner point the surface query drops
    // to 0.5, while the boundary query returns the point as it came, height 3 included. From x = 6
    // both end on the edge x = 4 at height 0.5.
    const Case cases[] = {
        {{1, 3, 2}, {1, 0.5f, 2}, {1, 3, 2}},
        {{6, 3, 2}, {4, 0.5f, 2}, {4, 0.5f, 2}},
    };
    for (const Case& c : cases)
    {
        float onPoly[3], onBoundary[3];
        ASSERT_EQ(m_Query->nearestPointOnPoly(ref, c.pos, onPoly), kNavSuccess);
        ASSERT_EQ(m_Query->nearestPointOnPolyBoundary(ref, c.pos, onBoundary), kNavSuccess);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(onPoly[k], c.onPoly[k]) << c.pos[0] << " axis " << k;
            EXPECT_FLOAT_EQ(onBoundary[k], c.onBoundary[k]) << c.pos[0] << " axis " << k;
        }
    }
    QueryFilter filter;
    const float center[3] = {2, 1, 2}, extents[3] = {1, 1, 1};
    NavMeshPolyRef found = 0;
    float point[3];
    EXPECT_EQ(m_Query->findNearestPoly(center, extents, filter, &found, point), kNavSuccess);
    EXPECT_EQ(found, ref);
    EXPECT_FLOAT_EQ(point[1], 0.5f);
    filter.includeFlags = 2;
    // Finding nothing is a success too, so callers must compare the reference with 0. found still
    // held ref from the call before, which shows that it is reset.
    EXPECT_EQ(m_Query->findNearestPoly(center, extents, filter, &found, point), kNavSuccess);
    EXPECT_EQ(found, 0u);
}

TEST_F(PathSearchTest, AreaCostsTurnTheSearchOntoALongerCheaperRoute)
{
    NavTileSource source = NavGridTileSource(0, 0, 3.0f, 3, 0.0f);
    source.tileSize = 3.0f;
    source.polys[4].area = 1;
    NavMeshPolyRef base = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1, &base), kNavSuccess);
    float a[3], b[3];
    QuadCentre(a, 0, 1, 1.0f);
    QuadCentre(b, 2, 1, 1.0f);
    struct Case
    {
        float centreCost;
        size_t length;
        bool throughCentre;
    };
    // At cost 1 the straight way 3, 4, 5 wins. At cost 10 crossing the one unit wide centre weighs
    // about 10, so a way round such as 3, 0, 1, 2, 5 is cheaper. The way through 6, 7, 8 is its
    // mirror image, hence checks on the length and on quad 4 instead of a full path.
    for (const Case& c : {Case{1.0f, 3, true}, Case{10.0f, 5, false}})
    {
        QueryFilter filter;
        filter.areaCost[1] = c.centreCost;
        NavMeshStatus status;
        const std::vector<NavMeshPolyRef> path = Search(base | 3, base | 5, a, b, filter, &status);
        EXPECT_EQ(status, kNavSuccess);
        ASSERT_EQ(path.size(), c.length) << c.centreCost;
        EXPECT_EQ(path.front(), base | 3);
        EXPECT_EQ(path.back(), base | 5);
        EXPECT_EQ(std::find(path.begin(), path.end(), base | 4) != path.end(), c.throughCentre);
    }
}

TEST_F(PathSearchTest, ASearchFailsWhenItsTilesGoBetweenSlices)
{
    const int quads = 4;
    const NavMeshPolyRef left = AddGrid(0, 0, quads, 0.0f, 1, OneQuadRow(quads));
    const NavMeshPolyRef right = AddGrid(1, 0, quads, 0.0f, 1, OneQuadRow(quads));
    QueryFilter filter;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 1.0f);
    QuadCentre(b, 7, 0, 1.0f);
    ASSERT_EQ(m_Query->beginPathSearch(left | 0, right | 3, a, b, filter), kNavInProgress);
    // Two pops take quads 0 and 1 of the left row, so no polygon of the right tile is open when
    // that tile is erased.
    ASSERT_EQ(m_Query->stepPathSearch(2, nullptr), kNavInProgress);
    ASSERT_EQ(m_Mesh->eraseTile(right, nullptr, nullptr), kNavSuccess);
    // The open polygon still exists; it is the end reference that went stale with its tile.
    EXPECT_EQ(m_Query->stepPathSearch(10, nullptr), kNavFailure);
    int count = -1;
    // The failure lasts into finish, which also writes a count of 0 over the -1.
    EXPECT_EQ(m_Query->finishPathSearch(&count), kNavFailure);
    EXPECT_EQ(count, 0);

    // A popped polygon that went away fails the search too.
    const NavMeshPolyRef again = AddGrid(1, 0, quads, 0.0f, 1, OneQuadRow(quads));
    const NavMeshPolyRef island = AddGrid(3, 3, 1);
    ASSERT_EQ(m_Query->beginPathSearch(left | 0, island, a, b, filter), kNavInProgress);
    // This time the end stays alive on the island. Four pops use up the left row and leave quad 0
    // of the right tile as the open node, just before its tile goes.
    ASSERT_EQ(m_Query->stepPathSearch(4, nullptr), kNavInProgress);
    ASSERT_EQ(m_Mesh->eraseTile(again, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(m_Query->stepPathSearch(10, nullptr), kNavFailure);
}

TEST_F(PathSearchTest, SetUpRefusesMoreNodesThanSixteenBitsHold)
{
    // 65535 is the largest number 16 bits hold. One more is refused by setup with a status and by
    // Create with null.
    NavMeshQuery* query = NavMeshQuery::Create(m_Mesh, 65535);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->setup(m_Mesh, 65536), kNavFailure | kNavInvalidParam);
    NavMeshQuery::Destroy(query);
    EXPECT_EQ(NavMeshQuery::Create(m_Mesh, 65536), nullptr);
    // An empty pool can be created, but it has no room even for the start node, so begin fails
    // when the two ends differ.
    NavMeshQuery* none = NavMeshQuery::Create(m_Mesh, 0);
    ASSERT_NE(none, nullptr);
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    QueryFilter filter;
    const float pos[3] = {1, 0, 1};
    EXPECT_EQ(none->beginPathSearch(base | 0, base | 3, pos, pos, filter), kNavFailure | kNavOutOfNodes);
    NavMeshQuery::Destroy(none);
}

TEST_F(PathSearchTest, SearchesAndSurfaceQueriesAllocateNothing)
{
    const int quads = 4;
    const NavMeshPolyRef base = AddGrid(0, 0, quads);
    QueryFilter filter;
    float a[3], b[3];
    QuadCentre(a, 0, 0, 1.0f);
    QuadCentre(b, 3, 3, 1.0f);
    // Read after the tile is in and before the first query, so that the comparison at the end
    // covers the queries alone.
    const int64_t allocations = CountingNavMemory::allocations;
    const std::vector<NavMeshPolyRef> path = Search(base | 0, base | 15, a, b, filter);
    // Corner to corner takes three moves along each axis, 6 crossings and so at least 7 polygons.
    // Without this check a search that gave up early would pass as one that allocates nothing.
    ASSERT_GE(path.size(), 7u);
    float points[16 * 3];
    int count = 0;
    EXPECT_TRUE(NavStatusSucceeded(m_Query->straightenPath(a, b, path.data(), int(path.size()), points, nullptr, nullptr, &count, 16)));
    NavMeshRaycastHit hit;
    m_Query->castRay(base | 0, a, b, filter, &hit, nullptr, nullptr, 0);
    float slid[3];
    NavMeshPolyRef visited[16];
    m_Query->slideAlongSurface(base | 0, a, b, filter, slid, visited, &count, 16);
    NavMeshPolyRef local[16];
    m_Query->collectLocalPolys(base | 5, b, 2.0f, filter, local, nullptr, &count, 16);
    float segments[16 * 6];
    m_Query->polyWallSegments(base | 5, filter, segments, nullptr, &count, 16);
    EXPECT_EQ(CountingNavMemory::allocations, allocations);
}
