/*
 * Follows a carving shape on its way to a convex volume. In 2D, a point set becomes a convex
 * outline, which is simplified and then grown by an offset. In 3D, a box or capsule becomes hull
 * points relative to an origin, and BuildShapeHull turns them into outward-facing planes widened
 * by the agent's radius and extended downward by its height. Tests compare points and planes by
 * index, so the start point, the direction and the plane order are part of what they fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/Geometry/ObstacleHull.h"

namespace
{
// Takes the points by value, so ConvexOutline2D gets a writable pointer to a copy and the case's
// own data stays as it was.
std::vector<Vector2f> HullOutlineOf(std::vector<Vector2f> points)
{
    Outline2D out(kMemAI);
    ConvexOutline2D(out, points.data(), int(points.size()));
    return std::vector<Vector2f>(out.begin(), out.end());
}

Outline2D HullOutlineArray(const std::vector<Vector2f>& points)
{
    Outline2D out(kMemAI);
    out.assign(points.data(), points.data() + points.size());
    return out;
}

void ExpectPointsNear(const std::vector<Vector2f>& actual, const std::vector<Vector2f>& expected)
{
    // A size mismatch leaves this helper before the loop could index past the shorter list; the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << "point " << i;
    }
}

CarveShape HullShape(int kind, const Vector3f& extents, const Vector3f& yAxis = Vector3f(0, 1, 0), const Vector3f& xAxis = Vector3f(1, 0, 0))
{
    CarveShape shape{};
    shape.kind = kind;
    // Away from the origin, so that hull points not taken relative to the position would show up
    // as wrong coordinates.
    shape.position = Vector3f(3.0f, 1.0f, -2.0f);
    shape.extents = extents;
    shape.xAxis = xAxis;
    shape.yAxis = yAxis;
    shape.zAxis = Cross(xAxis, yAxis);
    const Vector3f world = BoxWorldExtents(extents, shape.xAxis, shape.yAxis, shape.zAxis);
    shape.bounds = MinMaxAABB(shape.position - world, shape.position + world);
    return shape;
}
} // namespace

TEST(ConvexOutlineTest, KeepsTheCornersOfThePointSet)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        std::vector<Vector2f> outline;
    };
    // Outlines start at the smallest x, then the smallest y, and go up the left side first. Points
    // on an edge are dropped like those inside, so collinear input leaves its two ends, and a
    // single point leaves nothing.
    const Case cases[] = {
        {"square with centre and edge points",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {1, 0}, {2, 1}},
         {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
        {"one point", {{1, 1}}, {}},
        {"two points", {{3, 1}, {1, 1}}, {{1, 1}, {3, 1}}},
        {"collinear points", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectPointsNear(HullOutlineOf(c.points), c.outline);
    }
}

TEST(ConvexOutlineTest, SimplifyDropsPointsNearTheirChord)
{
    // The point (1, 2.05) lies 0.05 from the chord between its neighbours, within the tolerance of
    // 0.1.
    Outline2D outline = HullOutlineArray({{0, 0}, {0, 2}, {1, 2.05f}, {2, 2}, {2, 0}});
    SimplifyOutline2D(outline, 0.1f);
    ExpectPointsNear(std::vector<Vector2f>(outline.begin(), outline.end()), {{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    Outline2D pair = HullOutlineArray({{0, 0}, {0.01f, 0}});
    SimplifyOutline2D(pair, 0.1f);
    EXPECT_EQ(pair.size(), 2u) << "two points are never simplified away";
}

TEST(ConvexOutlineTest, OffsetMitresGentleCornersAndBevelsSharpOnes)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> outline;
        std::vector<Vector2f> grown;
    };
    // A mitre reaches the offset divided by the sine of half the corner's angle: 1.41 at 90
    // degrees and 1.08 at the trapezoid's 135, but 2.61 at its 45, where two points take its
    // place. A segment counts as a closed outline of two edges, so it grows past its ends as well
    // as sideways.
    const Case cases[] = {
        {"square: one mitred point per corner",
         {{0, 0}, {0, 2}, {2, 2}, {2, 0}},
         {{-1, -1}, {-1, 3}, {3, 3}, {3, -1}}},
        {"trapezoid: a bevel at the 45 degree corner",
         {{0, 0}, {0, 2}, {2, 2}, {4, 0}},
         {{-1, -1}, {-1, 3}, {2.41421f, 3.0f}, {5.25888f, 0.15533f}, {4.55178f, -1.55178f}}},
        {"segment: a rectangle around it", {{0, 0}, {2, 0}}, {{-1, -1}, {-1, 1}, {3, 1}, {3, -1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outline2D grown(kMemAI);
        OffsetOutline2D(grown, HullOutlineArray(c.outline), 1.0f);
        ExpectPointsNear(std::vector<Vector2f>(grown.begin(), grown.end()), c.grown);
    }
}

TEST(ObstacleHullTest, CapsuleHullHas34PointsOutsideItsCircle)
{
    const CarveShape shape = HullShape(CarveShape::kCapsule, Vector3f(0.5f, 1.5f, 0.4f));
    Vector3f points[kCapsuleHullPointCount];
    CapsuleHullPoints(points, shape, shape.position);
    // The factor equals 1 / cos(22.5 degrees): a regular octagon with corners that far out has
    // sides that touch the circle instead of cutting it. The 32 ring points come in groups of
    // four, the first two of a group at the ends of the straight part, 1.5 - 0.5 = 1 from the
    // middle; the last two points are the tips.
    const float u = 0.5f * 1.0823922f;
    EXPECT_NEAR(points[0].x, u, 1e-5f);
    EXPECT_NEAR(points[0].y, -1.0f, 1e-5f);
    EXPECT_NEAR(points[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(points[3].y, 1.0f + 0.5f * 0.70710677f * 1.0823922f, 1e-5f);
    EXPECT_NEAR(points[32].y, -(u + 1.0f), 1e-5f);
    EXPECT_NEAR(points[33].y, u + 1.0f, 1e-5f);
    for (int i = 0; i < 32; i += 4)
        EXPECT_NEAR(std::sqrt(points[i].x * points[i].x + points[i].z * points[i].z), u, 1e-5f) << "ring point " << i;
}

TEST(ObstacleHullTest, BoxHullHasSidePlanesAndLevelPlanesWhenTilted)
{
    struct Case
    {
        const char* name;
        Vector3f yAxis;
        Vector3f xAxis;
        size_t planes;
    };
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const Case cases[] = {
        {"lying flat", Vector3f(0, 1, 0), Vector3f(1, 0, 0), 6},
        {"tilted by 30 degrees", Vector3f(-s, c, 0), Vector3f(c, s, 0), 8},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const CarveShape shape = HullShape(CarveShape::kBox, Vector3f(2.0f, 0.5f, 1.0f), k.yAxis, k.xAxis);
        Vector3f points[kBoxHullPointCount];
        BoxHullPoints(points, shape, shape.position);
        dynamic_array<Plane> planes(kMemAI);
        ASSERT_TRUE(BuildShapeHull(planes, shape, shape.position, points, kBoxHullPointCount, 2.0f, 0.5f));
        ASSERT_EQ(planes.size(), k.planes);
        // Normals point outward, so a point is inside when it lies on or behind the planes.
        auto inside = [&](const Vector3f& p) {
            for (const Plane& plane : planes)
            {
                if (Dot(plane.normal, p) + plane.distance > 0.0f)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(inside(Vector3f(0, 0, 0)));
        EXPECT_TRUE(inside(Vector3f(0, -2.2f, 0))) << "the volume reaches walkableHeight below the box";
        // The tilted box has its highest corner at 2 * 0.5 + 0.5 * 0.866 = 1.43, so a level plane
        // at that height would still let 1.2 in; the slanted top has to cut it off.
        EXPECT_FALSE(inside(Vector3f(0, 1.2f, 0))) << "and ends at its top";
        EXPECT_FALSE(inside(Vector3f(0, 0, 1.6f))) << "the radius grows the sides";
        EXPECT_TRUE(inside(Vector3f(0, 0, 1.4f)));
    }
    const CarveShape flat = HullShape(CarveShape::kBox, Vector3f(1.0f, 0.5f, 1.0f));
    Vector3f points[kBoxHullPointCount];
    BoxHullPoints(points, flat, flat.position);
    dynamic_array<Plane> planes(kMemAI);
    ASSERT_TRUE(BuildShapeHull(planes, flat, flat.position, points, kBoxHullPointCount, 2.0f, 0.5f));
    // The four sides come first, then bottom and top. The bottom lies at -0.5 - 2.0 = -2.5, while
    // the top stays at the box's own 0.5.
    EXPECT_EQ(planes[4].normal, Vector3f(0, -1, 0));
    EXPECT_FLOAT_EQ(planes[4].distance, -2.5f);
    EXPECT_EQ(planes[5].normal, Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(planes[5].distance, -0.5f);
}

TEST(ObstacleHullTest, PointsOnOneSpotGiveNoHull)
{
    // Zero extents in x and z leave a vertical line, which is a single spot seen from above and
    // has no outline to grow.
    const CarveShape shape = HullShape(CarveShape::kBox, Vector3f(0, 1, 0));
    Vector3f points[kBoxHullPointCount];
    BoxHullPoints(points, shape, shape.position);
    dynamic_array<Plane> planes(kMemAI);
    // A leftover plane, to show that a failed build empties the array.
    planes.push_back(Plane(Vector3f(1, 0, 0), 0));
    EXPECT_FALSE(BuildShapeHull(planes, shape, shape.position, points, kBoxHullPointCount, 2.0f, 0.5f));
    EXPECT_TRUE(planes.empty());
}

TEST(ObstacleHullTest, PointsOnOneSegmentGiveARectangleHull)
{
    // Flat along z, the box is a segment from x -1 to 1 seen from above; the radius of 0.5 gives
    // it width.
    const CarveShape shape = HullShape(CarveShape::kBox, Vector3f(1, 1, 0));
    Vector3f points[kBoxHullPointCount];
    BoxHullPoints(points, shape, shape.position);
    dynamic_array<Plane> planes(kMemAI);
    ASSERT_TRUE(BuildShapeHull(planes, shape, shape.position, points, kBoxHullPointCount, 2.0f, 0.5f));
    EXPECT_EQ(planes.size(), 6u) << "4 sides around the segment, bottom and top";
}
