/*
 * Checks how a path corridor keeps its position, target and polygon list in step while an agent
 * moves, crosses links, finds shorter ways and sees the mesh change. Most tests take the same
 * road: add tiles, then Init, Reset on a first polygon and SetPath, then the call under test, with
 * the polygon list read back through CorridorPath. Polygon references are built by OR-ing a
 * polygon index into the reference its tile was given. The two merge functions work on plain
 * arrays, so a table checks them with no mesh at all.
 */
#include <cmath>
#include <limits>

#include "Runtime/Navigation/Tests/CrowdTestSupport.h"

namespace
{
using PathCorridorTest = NavQueryFixture;

// A 3 x 3 grid of quads of the given size, and the roundabout path from the left middle quad to
// the right middle one below the centre: 3, 0, 1, 2, 5.
struct Roundabout
{
    // Reference of the tile itself; OR in a polygon index from 0 to 8 to name one of its quads.
    NavMeshPolyRef base;
    std::vector<NavMeshPolyRef> path;
};

// The mesh gets a raw pointer to the tile's bytes, so they are stored in the caller's list, which
// must outlive the use of the mesh.
Roundabout MakeRoundabout(std::vector<std::unique_ptr<std::vector<unsigned char>>>& blobs, NavMesh& mesh, float size)
{
    NavTileSource source = NavGridTileSource(0, 0, 3.0f * size, 3, 0.0f);
    blobs.push_back(std::make_unique<std::vector<unsigned char>>(WriteNavTile(source)));
    Roundabout roundabout{0, {}};
    EXPECT_EQ(mesh.insertTile(blobs.back()->data(), int(blobs.back()->size()), 0, 1, &roundabout.base), kNavSuccess);
    // Quads are numbered row by row, index = row * 3 + column: 3 is column 0 of row 1, then 0, 1,
    // 2 run along row 0, and 5 is column 2 of row 1. That is five polygons where 3, 4, 5 would do.
    for (int i : {3, 0, 1, 2, 5})
        roundabout.path.push_back(roundabout.base | NavMeshPolyRef(i));
    return roundabout;
}
}

TEST_F(PathCorridorTest, AMoveToTheSameSpotAtAnotherHeightChangesNothing)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 8, 0.0f, 1, OneQuadRow(8));
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 32));
    float start[3];
    QuadCentre(start, 0, 0, 0.5f);
    corridor.Reset(base | 0, start);
    const NavMeshPolyRef path[] = {base | 0, base | 1, base | 2};
    float target[3];
    QuadCentre(target, 2, 0, 0.5f);
    corridor.SetPath(target, path, 3, false, *m_Query);
    QueryFilter filter;
    // Only the height differs from the start, so the corridor has no ground to cover: the position
    // must keep height 0 and all three polygons must stay.
    const float above[3] = {start[0], 5.0f, start[2]};
    corridor.MovePosition(above, *m_Query, filter);
    EXPECT_EQ(corridor.position()[1], 0.0f);
    EXPECT_EQ(corridor.pathCount(), 3);

    // A real move drops the polygons left behind.
    float ahead[3];
    QuadCentre(ahead, 1, 0, 0.5f);
    corridor.MovePosition(ahead, *m_Query, filter);
    EXPECT_EQ(corridor.position()[0], ahead[0]);
    EXPECT_EQ(CorridorPath(corridor), (std::vector<NavMeshPolyRef>{base | 1, base | 2}));
    EXPECT_TRUE(corridor.isValid());
}

// The limit applies to the distance from the corridor's position to the corner, so the same path
// is tried from far off and from just beside its corner.
TEST_F(PathCorridorTest, CornersNearerThanACentimetreAreSkippedUnlessTheyAreLinks)
{
    // An L of the quads (0, 0), (1, 0) and (1, 1) of a 2 x 2 grid of 2-unit quads; its corner is
    // (2, 2).
    const NavMeshPolyRef base = AddGrid(0, 0, 2, 0.0f, 1, {false, false, true, false});
    // The mask leaves out quad (0, 1), and the quads that remain are numbered without a gap, so
    // (1, 1) is polygon 2 here and not 3.
    const NavMeshPolyRef path[] = {base | 0, base | 1, base | 2};
    struct Case
    {
        float x, z;
        int corners;
    };
    // From (1, 1) the corner (2, 2) is about 1.41 away and is listed before the target. From
    // (1.996, 1.993) the offsets are 0.004 and 0.007, a distance of about 0.008, so only the
    // target is left. The straight line to the target would still cut through the left-out quad,
    // so the corner goes because it is near, not because it is unneeded.
    for (const Case& c : {Case{1.0f, 1.0f, 2}, Case{1.996f, 1.993f, 1}})
    {
        PathCorridor corridor;
        ASSERT_TRUE(corridor.Init(m_Mesh, 32));
        const float start[3] = {c.x, 0.0f, c.z};
        corridor.Reset(base | 0, start);
        const float target[3] = {2.5f, 0.0f, 3.9f};
        corridor.SetPath(target, path, 3, false, *m_Query);
        float corners[4 * 3];
        uint8_t flags[4];
        NavMeshPolyRef polys[4];
        // Starts at a count no case expects, so a call that leaves it unwritten fails the
        // comparison.
        int count = -1;
        EXPECT_EQ(corridor.FindCorners(corners, flags, polys, &count, 4, *m_Query), kNavSuccess);
        EXPECT_EQ(count, c.corners) << c.x;
        EXPECT_EQ(flags[count - 1], kStraightPathEnd);
    }

    // A link 0.005 away stays, and the list ends with it.
    const NavMeshPolyRef left = AddGrid(2, 0, 1);
    // Tiles are 4 units wide, so these two cover x from 8 to 12 and from 16 to 20. Nothing joins
    // them but the link from x = 10 to x = 18.
    const NavMeshPolyRef right = AddGrid(4, 0, 1);
    const float from[3] = {10, 0, 2}, to[3] = {18, 0, 2};
    const NavMeshPolyRef connection = m_Mesh->addConnection(TwoWayConnection(from, to));
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 32));
    const float start[3] = {10.005f, 0, 2};
    corridor.Reset(left, start);
    const NavMeshPolyRef linked[] = {left, connection, right};
    const float target[3] = {19, 0, 3};
    corridor.SetPath(target, linked, 3, false, *m_Query);
    float corners[4 * 3];
    uint8_t flags[4];
    NavMeshPolyRef polys[4];
    int count = 0;
    corridor.FindCorners(corners, flags, polys, &count, 4, *m_Query);
    // One corner and not two: the target lies beyond the link, and corners past a link are not
    // listed until it has been crossed.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(flags[0], kStraightPathOffMeshConnection);
    EXPECT_EQ(polys[0], connection);
}

TEST_F(PathCorridorTest, TheRemainingDistanceNeedsTheEndInSight)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 32));
    const float start[3] = {1, 0, 1}, target[3] = {1, 0, 1.5f};
    corridor.Reset(base | 0, start);
    const NavMeshPolyRef one[] = {base | 0};
    corridor.SetPath(target, one, 1, false, *m_Query);
    const float agent[3] = {1, 0, 0.5f};
    // With a single polygon in the path the target is in plain reach, so no corners are needed:
    // from z = 0.5 to z = 1.5 is 1.
    EXPECT_FLOAT_EQ(corridor.RemainingDistance(agent, nullptr, nullptr, 0), 1.0f);
    const NavMeshPolyRef two[] = {base | 0, base | 1};
    corridor.SetPath(target, two, 2, false, *m_Query);
    // With two polygons and no corners the way to the target is unknown, and infinity says so.
    EXPECT_EQ(corridor.RemainingDistance(agent, nullptr, nullptr, 0), std::numeric_limits<float>::infinity());
    const float corners[] = {1, 0, 1.5f, 1, 0, 3.5f};
    const uint8_t ends[] = {0, kStraightPathEnd}, open[] = {0, 0};
    // The agent's leg to the first corner is 1 (z from 0.5 to 1.5) and the next leg is 2 (z from
    // 1.5 to 3.5), 3 in all. The sum counts only because the last corner carries the end flag;
    // with the flags in open the same corners give infinity.
    EXPECT_FLOAT_EQ(corridor.RemainingDistance(agent, corners, ends, 2), 3.0f);
    EXPECT_EQ(corridor.RemainingDistance(agent, corners, open, 2), std::numeric_limits<float>::infinity());
}

TEST(PathCorridorMerge, BothMergesAsTables)
{
    struct Case
    {
        const char* name;
        bool shortcut;
        std::vector<NavMeshPolyRef> path;
        std::vector<NavMeshPolyRef> visited;
        // Most polygons the merged path may hold; it can be smaller than the path passed in.
        int capacity;
        std::vector<NavMeshPolyRef> expected;
    };
    // After a move the agent stands in the last polygon visited, so what was visited past the
    // shared polygon goes in front, latest first: path 1, 2, 3 with visits 1, 8, 9 gives 9, 8, 1,
    // 2, 3. A shortcut starts where the agent stands, so its polygons keep their order up to the
    // shared one: 1, 9, 4 replaces the head of 1, 2, 3, 4, 5 and gives 1, 9, 4, 5. With nothing
    // shared the path stays as it was.
    const Case cases[] = {
        {"moved: no shared polygon", false, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
        {"moved: along the path", false, {1, 2, 3, 4}, {1, 2, 3}, 8, {3, 4}},
        {"moved: off the path and back", false, {1, 2, 3}, {1, 9, 2}, 8, {2, 3}},
        {"moved: a detour kept in visit order", false, {1, 2, 3}, {1, 8, 9}, 8, {9, 8, 1, 2, 3}},
        {"moved: clipped to capacity", false, {1, 2, 3, 4, 5}, {1, 8, 9}, 4, {9, 8, 1, 2}},
        {"shortcut: no shared polygon", true, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
        {"shortcut: met at v = 0", true, {1, 2, 3}, {3, 8}, 8, {1, 2, 3}},
        {"shortcut: through a new polygon", true, {1, 2, 3, 4, 5}, {1, 9, 4}, 8, {1, 9, 4, 5}},
        {"shortcut: clipped to capacity", true, {1, 2, 3, 4, 5}, {1, 9, 3}, 4, {1, 9, 3, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<NavMeshPolyRef> path = c.path;
        // The merge writes in place and may lengthen the path up to the capacity, so the buffer
        // needs that room. It is never made shorter than the path: one clipped case passes five
        // polygons with a capacity of 4.
        path.resize(size_t(std::max<int>(c.capacity, int(path.size()))), 0);
        const int count = c.shortcut ? MergeStartShortcut(path.data(), int(c.path.size()), c.capacity, c.visited.data(), int(c.visited.size()))
                                     : MergeStartMoved(path.data(), int(c.path.size()), c.capacity, c.visited.data(), int(c.visited.size()));
        path.resize(size_t(count));
        EXPECT_EQ(path, c.expected) << c.name;
    }
}

TEST_F(PathCorridorTest, MovingOverALinkCutsThePathAtIt)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    const NavMeshPolyRef right = AddGrid(2, 0, 1);
    const float from[3] = {2, 0, 2}, to[3] = {10, 0, 2};
    const NavMeshPolyRef link = m_Mesh->addConnection(TwoWayConnection(from, to));
    struct Case
    {
        const char* name;
        std::vector<NavMeshPolyRef> path;
        bool moved;
        std::vector<NavMeshPolyRef> after;
    };
    // Crossing needs a polygon before the link to cross from. With the link first, or not in the
    // path at all, the call returns false and must leave the path whole. When it works, the link
    // and all before it are dropped.
    const Case cases[] = {
        {"link inside", {left, link, right}, true, {right}},
        {"link first", {link, right}, false, {link, right}},
        {"link absent", {left, right}, false, {left, right}},
    };
    for (const Case& c : cases)
    {
        PathCorridor corridor;
        ASSERT_TRUE(corridor.Init(m_Mesh, 32));
        corridor.Reset(left, from);
        corridor.SetPath(to, c.path.data(), int(c.path.size()), false, *m_Query);
        float start[3], end[3];
        EXPECT_EQ(corridor.MoveOverOffMeshLink(link, start, end), c.moved) << c.name;
        EXPECT_EQ(CorridorPath(corridor), c.after) << c.name;
        if (c.moved)
        {
            EXPECT_EQ(start[0], 2.0f);
            EXPECT_EQ(end[0], 10.0f);
            // The position jumps to the far end of the link, on the first polygon of the path that
            // is left.
            EXPECT_EQ(corridor.position()[0], 10.0f);
        }
    }
}

TEST_F(PathCorridorTest, ATopologySearchShortensARoundaboutPath)
{
    const Roundabout roundabout = MakeRoundabout(m_Blobs, *m_Mesh, 1.0f);
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 32));
    float start[3], target[3];
    QuadCentre(start, 0, 1, 1.0f);
    QuadCentre(target, 2, 1, 1.0f);
    corridor.Reset(roundabout.path[0], start);
    corridor.SetPath(target, roundabout.path.data(), int(roundabout.path.size()), false, *m_Query);
    QueryFilter filter;
    EXPECT_TRUE(corridor.OptimizeTopology(*m_Query, filter));
    EXPECT_EQ(CorridorPath(corridor), (std::vector<NavMeshPolyRef>{roundabout.base | 3, roundabout.base | 4, roundabout.base | 5}));
    const NavMeshPolyRef two[] = {roundabout.base | 3, roundabout.base | 4};
    corridor.SetPath(target, two, 2, false, *m_Query);
    // Between two neighbouring polygons there is nothing to cut out.
    EXPECT_FALSE(corridor.OptimizeTopology(*m_Query, filter)) << "a path of 2 polygons is left alone";
}

TEST_F(PathCorridorTest, SetPathThatCannotGrowKeepsThePathAndClearsValid)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 2));
    const float start[3] = {1, 0, 1};
    corridor.Reset(base | 0, start);
    const NavMeshPolyRef path[] = {base | 0, base | 1, base | 3};
    // No allocation is let through from here, so the third polygon cannot fit the capacity of 2.
    // The counter is static and outlasts this test, so it must go back to -1, which lifts the
    // limit, before anything else allocates.
    CountingNavMemory::allowed = 0;
    corridor.SetPath(start, path, 3, false, *m_Query);
    CountingNavMemory::allowed = -1;
    // The one polygon set by Reset is still there; only the valid flag tells that SetPath failed.
    EXPECT_EQ(CorridorPath(corridor), (std::vector<NavMeshPolyRef>{base | 0}));
    EXPECT_FALSE(corridor.isValid());
    corridor.SetPath(start, path, 3, true, *m_Query);
    EXPECT_EQ(corridor.pathCount(), 3);
    // One step of 2 on top of the first 2 makes room for the three polygons.
    EXPECT_EQ(corridor.pathCapacity(), 4) << "grown in steps of the initial size";
    EXPECT_TRUE(corridor.isValid());
    EXPECT_TRUE(corridor.isPartial());
}

TEST_F(PathCorridorTest, TheStampMakesAPathStaleAndOnlyItMovesTheTarget)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    PathCorridor corridor;
    ASSERT_TRUE(corridor.Init(m_Mesh, 32));
    const float start[3] = {1, 0, 1};
    corridor.Reset(base | 0, start);
    const NavMeshPolyRef path[] = {base | 0, base | 1};
    const float target[3] = {3, 0, 1};
    corridor.SetPath(target, path, 2, false, *m_Query);
    EXPECT_FALSE(corridor.IsStale());
    const float moved[3] = {3.5f, 0, 1.5f};
    // The target may only move within the last polygon of the path, which is 1, so naming polygon
    // 0 is refused and the target stays.
    EXPECT_FALSE(corridor.MoveTargetIfSamePolygon(base | 0, moved));
    EXPECT_TRUE(corridor.MoveTargetIfSamePolygon(base | 1, moved));
    EXPECT_EQ(corridor.target()[0], 3.5f);
    // Tiles coming and going leave a path fresh; connections do not.
    AddGrid(3, 3, 1);
    EXPECT_FALSE(corridor.IsStale());
    NavMeshConnectionParams params{};
    params.start[0] = params.start[2] = 1.0f;
    params.end[0] = params.end[2] = 3.0f;
    params.costOverride = -1.0f;
    m_Mesh->addConnection(params);
    EXPECT_TRUE(corridor.IsStale());
    // A stale path refuses even its own last polygon, which was accepted above.
    EXPECT_FALSE(corridor.MoveTargetIfSamePolygon(base | 1, start));
    // Marks the path as current again without setting a new one.
    corridor.SetStale(false);
    EXPECT_FALSE(corridor.IsStale());
}
