/*
 * Checks how a polygon collider turns its paths into convex Box2D fixtures, and how paths are
 * replaced and read from older data. The geometry tests fill the path list, call Recreate to build
 * fixtures, and then probe them with OverlapPoint, the fixture count and the invalid shape flag.
 * Paths are combined by odd winding, so overlaps and inner paths turn into holes, and the area is
 * split into pieces small enough for one Box2D polygon. The tests on defaults, path replacement
 * and older data build no fixtures and need no game object.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>

#include "Runtime/Physics2D/PolygonCollider2D.h"

namespace
{
class PolygonTest : public Physics2DTest
{
protected:
    // GetPolygon gives direct access to the path data, so Recreate has to follow the edits to turn
    // them into fixtures.
    PolygonCollider2D* MakePolygon(const std::vector<Polygon2D::Path>& paths)
    {
        auto* polygon = AddCollider<PolygonCollider2D>(*MakeObject("Polygon", Vector3f(0.0f, 0.0f, 0.0f)), kPolygonCollider2DClassID);
        // ReplacePath refuses an index outside the list, so the list gets its size first.
        polygon->GetPolygon().ResizePathList(int(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i)
            polygon->GetPolygon().ReplacePath(int(i), paths[i]);
        polygon->Recreate(false, nullptr);
        return polygon;
    }
};

// With x0 < x1 and y0 < y1 the corners run counter-clockwise. Inner and outer squares thus turn
// the same way, and a hole comes from the odd winding rule, not from a reversed path.
Polygon2D::Path Square(float x0, float y0, float x1, float y1)
{
    return {Vector2f(x0, y0), Vector2f(x1, y0), Vector2f(x1, y1), Vector2f(x0, y1)};
}

TEST_F(PolygonTest, DefaultsAreAPentagonFromTheTopRunningClockwise)
{
    auto* polygon = static_cast<PolygonCollider2D*>(Object::Produce(kPolygonCollider2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    polygon->SetDefaults();
    ASSERT_EQ(1, polygon->GetPolygon().GetPathCount());
    const Polygon2D::Path& path = polygon->GetPolygon().GetPath(0);
    // Corner i lies on the unit circle at 90 - 72 * i degrees. For i = 1 that is 18 degrees, which
    // gives (0.9511, 0.3090).
    const Vector2f expected[] = {{0.0f, 1.0f}, {0.9511f, 0.3090f}, {0.5878f, -0.8090f}, {-0.5878f, -0.8090f}, {-0.9511f, 0.3090f}};
    ASSERT_EQ(5u, path.size());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(expected[i].x, path[i].x, 1e-4f) << i;
        EXPECT_NEAR(expected[i].y, path[i].y, 1e-4f) << i;
    }
    DestroySingleObject(polygon);
}

TEST_F(PolygonTest, OddWindingCutsHolesAndSplitsAFigureEightIntoItsLobes)
{
    struct Row
    {
        const char* name;
        std::vector<Polygon2D::Path> paths;
        std::vector<Vector2f> inside;
        std::vector<Vector2f> outside;
    };
    // A point is solid when the paths wind around it an odd number of times. In the first row
    // (1.5, 1.5) lies in both squares, which makes 2 and leaves it empty, while (0.5, 0.5) lies in
    // one. The figure eight crosses itself at (1, 1) and winds once around each lobe, in opposite
    // directions, so both are solid. In the last row (0.9, 0.5) would lie inside the long
    // triangle, but the corner at 2e6 empties that path and the square remains.
    const Row rows[] = {
        {"overlapping squares", {Square(0, 0, 2, 2), Square(1, 1, 3, 3)}, {{0.5f, 0.5f}, {2.5f, 2.5f}}, {{1.5f, 1.5f}, {2.5f, 0.5f}}},
        {"ring", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)}, {{0.5f, 2.0f}, {3.5f, 0.5f}}, {{2.0f, 2.0f}}},
        {"figure eight", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, {{0.3f, 1.0f}, {1.7f, 1.0f}}, {{1.0f, 0.3f}, {1.0f, 1.7f}}},
        {"far point empties only its path", {{{0, 0}, {2e6f, 0}, {1, 1}}, Square(5, 5, 6, 6)}, {{5.5f, 5.5f}}, {{0.9f, 0.5f}}},
    };
    for (const Row& row : rows)
    {
        PolygonCollider2D* polygon = MakePolygon(row.paths);
        EXPECT_FALSE(polygon->GetFixtures().empty()) << row.name;
        for (const Vector2f& p : row.inside)
            EXPECT_TRUE(polygon->OverlapPoint(p)) << row.name << " at " << p.x << ", " << p.y;
        for (const Vector2f& p : row.outside)
            EXPECT_FALSE(polygon->OverlapPoint(p)) << row.name << " at " << p.x << ", " << p.y;
        // Box2D stores at most b2_maxPolygonVertices points in a polygon shape, 8 by default.
        for (b2Fixture* fixture : polygon->GetFixtures())
            EXPECT_LE(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8) << row.name;
    }
}

TEST_F(PolygonTest, ATwelvePointCircleBecomesSeveralPiecesOfAtMostEightPoints)
{
    Polygon2D::Path circle;
    // The angle step is 30 degrees in radians, so twelve points go once around a circle of radius
    // 2.
    for (int i = 0; i < 12; ++i)
        circle.push_back(Vector2f(2.0f * std::cos(float(i) * 0.5235988f), 2.0f * std::sin(float(i) * 0.5235988f)));
    PolygonCollider2D* polygon = MakePolygon({circle});
    EXPECT_GE(polygon->GetFixtures().size(), 2u);
    EXPECT_FALSE(polygon->HasInvalidShape());
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.0f, 0.0f)));
    // This probe lies near the rim but inside the flat sides, which come as close as 2 * cos(15
    // degrees), about 1.93, to the centre.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.7f, 0.1f)));
}

TEST_F(PolygonTest, AFirstPathOfTwoPointsGivesNoFixturesWhateverFollows)
{
    // The square alone would give a valid fixture. Two points enclose no area, and as the first
    // path they stop the whole build.
    PolygonCollider2D* polygon = MakePolygon({{{0, 0}, {1, 0}}, Square(0, 0, 1, 1)});
    EXPECT_TRUE(polygon->GetFixtures().empty());
    EXPECT_TRUE(polygon->HasInvalidShape());
}

TEST_F(PolygonTest, ASliverPieceIsDroppedWhileTheOthersBecomeFixtures)
{
    // Two corners of the second path lie 0.04 apart: the polygon test welds them, leaving two points.
    PolygonCollider2D* polygon = MakePolygon({Square(0, 0, 1, 1), {{10, 0}, {10.04f, 0}, {10, 1}}});
    EXPECT_EQ(1u, polygon->GetFixtures().size());
    // The flag tells that a piece was lost, not that the collider is empty: here it is set while
    // the square still works.
    EXPECT_TRUE(polygon->HasInvalidShape());
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.5f, 0.5f)));
}

TEST(Polygon2DPaths, ReplacePathOutOfRangeLogsAndChangesNothing)
{
    Polygon2D polygon;
    testing::internal::CaptureStdout();
    // A new Polygon2D holds one path of four points, so index 1 is just past the end and -1 lies
    // before the start.
    polygon.ReplacePath(1, {Vector2f(0.0f, 0.0f)});
    polygon.ReplacePath(-1, {Vector2f(0.0f, 0.0f)});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Failed setting path. Index is out of bounds.")) << log;
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(4u, polygon.GetPath(0).size());

    // An empty list is the exception to the range rule: index 0 is accepted and adds the first
    // path.
    polygon.ResizePathList(0);
    polygon.ReplacePath(0, {Vector2f(1.0f, 2.0f)});
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(Vector2f(1.0f, 2.0f), polygon.GetPath(0)[0]);
}

// Older data named the paths field m_Poly.
struct OldPolygonCollider
{
    Polygon2D poly;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(poly, "m_Poly");
    }
};

TEST(PolygonData, PathsStoredUnderTheFormerNameAreRead)
{
    auto* polygon = static_cast<PolygonCollider2D*>(Object::Produce(kPolygonCollider2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    OldPolygonCollider stored;
    // Growing the list leaves path 0 with its initial four points, and path 1 alone is replaced.
    // The different sizes, 4 and 3, show that the paths arrive separately and in order.
    stored.poly.ResizePathList(2);
    stored.poly.ReplacePath(1, {Vector2f(3.0f, 4.0f), Vector2f(5.0f, 6.0f), Vector2f(7.0f, 9.0f)});
    CheckedReadFrom(stored, *polygon);
    ASSERT_EQ(2, polygon->GetPolygon().GetPathCount());
    EXPECT_EQ(4u, polygon->GetPolygon().GetPath(0).size());
    ASSERT_EQ(3u, polygon->GetPolygon().GetPath(1).size());
    EXPECT_EQ(Vector2f(7.0f, 9.0f), polygon->GetPolygon().GetPath(1)[2]);
    DestroySingleObject(polygon);
}
} // namespace
