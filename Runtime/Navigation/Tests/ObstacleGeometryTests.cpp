/*
 * Checks the obstacle geometry that cuts a box or capsule with a horizontal slab from bottom to
 * top and then works in the xz plane. The cut gives an outline, a circle or a segment, from which
 * come the edges pushed out by an agent's radius and the depth to which an agent's circle overlaps
 * the obstacle. Expected values are small sums that can be redone by hand, and outputs are often
 * preset to wrong values to show that they get written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/NavGeometry.h"

namespace
{
// The corners of an axis-aligned box at centre with half extents.
void AlignedBoxCorners(Vector3f (&corners)[8], const Vector3f& centre, const Vector3f& half)
{
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    // Passes the address of the first component, so this relies on Vector3f being three floats
    // with no gap between array elements.
    navOrientedBoxCorners(&corners[0].x, &centre.x, &half.x, x, y, z);
}
} // namespace

TEST(ObstacleGeometryTest, BoxOutsideTheSlabGivesNothing)
{
    Vector3f corners[8];
    AlignedBoxCorners(corners, Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        float bottom, top;
    };
    // The box spans y 4 to 6, so slabs 0 to 2 and 7 to 9 miss it on either side.
    const Case cases[] = {{"box above the slab", 0.0f, 2.0f}, {"box below the slab", 7.0f, 9.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outline2D points(kMemAI);
        BoxSliceOutlinePoints(points, corners, 8, c.bottom, c.top);
        EXPECT_TRUE(points.empty());
        float segments[kBoxOutlineScratch][4], outline[kBoxOutlineScratch][2];
        EXPECT_EQ(BoxObstacleSegments(segments, outline, corners, c.bottom, c.top, 0.5f), 0);
        // Starts nonzero so that the check below shows a miss writes 0 and does not leave the old
        // value.
        float depth = 1.0f;
        EXPECT_FALSE(BoxObstaclePenetration(depth, corners, Vector3f(0, c.bottom, 0), 0.5f, c.bottom, c.top));
        EXPECT_EQ(depth, 0.0f);
    }
    Outline2D points(kMemAI);
    // This slab does cross the box, so the count of 7 is the one reason for an empty result.
    BoxSliceOutlinePoints(points, corners, 7, 4.5f, 5.5f);
    EXPECT_TRUE(points.empty()) << "only 8 corners make a box";
}

TEST(ObstacleGeometryTest, BoxSegmentsAreTheOutlineEdgesShiftedOutward)
{
    Vector3f corners[8];
    AlignedBoxCorners(corners, Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    float segments[kBoxOutlineScratch][4], points[kBoxOutlineScratch][2];
    ASSERT_EQ(BoxObstacleSegments(segments, points, corners, -0.5f, 0.5f, 0.25f), 4);
    // The slab crosses the vertical edges only: the outline is the box's footprint.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(std::fabs(points[i][0]), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(points[i][1]), 1.0f);
        const int next = (i + 1) % 4;
        // The box is centred on the origin, so its edge midpoints lie on the axes and their
        // distance from the origin grows by exactly the shift: (2, 0) goes to (2.25, 0).
        const float mx = (segments[i][0] + segments[i][2]) * 0.5f, mz = (segments[i][1] + segments[i][3]) * 0.5f;
        const float ox = (points[i][0] + points[next][0]) * 0.5f, oz = (points[i][1] + points[next][1]) * 0.5f;
        EXPECT_NEAR(std::hypot(mx, mz) - std::hypot(ox, oz), 0.25f, 1e-5f) << "segment " << i << " lies 0.25 further out";
    }
}

TEST(ObstacleGeometryTest, CircleDepthInAndAroundABox)
{
    Vector3f corners[8];
    AlignedBoxCorners(corners, Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    struct Case
    {
        const char* name;
        Vector3f agent;
        bool touches;
        float depth;
    };
    // With radius 0.3, a centre inside adds its distance to the nearest edge: at x 1.5 that is 0.5
    // + 0.3 = 0.8. A centre outside subtracts it: at x 2.2 it is 0.3 - 0.2 = 0.1.
    const Case cases[] = {
        {"centre inside: the distance to its edge plus the radius", Vector3f(1.5f, 0, 0.2f), true, 0.8f},
        {"inside near the long side", Vector3f(0.2f, 0, 0.9f), true, 0.4f},
        {"outside within the radius", Vector3f(2.2f, 0, 0), true, 0.1f},
        {"outside beyond the radius", Vector3f(2.5f, 0, 0), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float depth = -1.0f;
        EXPECT_EQ(BoxObstaclePenetration(depth, corners, c.agent, 0.3f, -0.5f, 0.5f), c.touches);
        EXPECT_NEAR(depth, c.depth, 1e-5f);
    }
}

TEST(ObstacleGeometryTest, CapsuleSlices)
{
    const Vector3f up(0, 1, 0);
    const float tilt = 0.70710677f;
    struct Case
    {
        const char* name;
        Vector3f extents, axis;
        float bottom, top;
        int result;
        float radius;
        float ends[4];
    };
    // Extents y includes the cap, so 1.5 with radius 0.5 leaves a straight half of 1.0. A slab
    // starting at 1.3 cuts the cap 0.3 above its centre, giving radius sqrt(0.25 - 0.09) = 0.4.
    // The tilted ends are 0.2 + 0.5 * (1 - 0.7071) = 0.3464, a little past the 0.2 where the axis
    // itself leaves the slab.
    const Case cases[] = {
        {"vertical, upper cap cut: a circle of its section", Vector3f(0.5f, 1.5f, 0.5f), up, 1.3f, 3.0f, 1, 0.4f, {0, 0}},
        {"vertical, lower cap cut", Vector3f(0.5f, 1.5f, 0.5f), up, -3.0f, -1.3f, 1, 0.4f, {0, 0}},
        {"vertical, beyond the caps", Vector3f(0.5f, 1.5f, 0.5f), up, 1.6f, 3.0f, 0, 0.0f, {}},
        {"vertical, slab between the ends: the full radius", Vector3f(0.5f, 1.5f, 0.5f), up, -0.5f, 0.5f, 2, 0.5f, {0, 0, 0, 0}},
        {"tilted, slab between the ends: the clamped segment", Vector3f(0.5f, 1.5f, 0.5f), Vector3f(tilt, tilt, 0), -0.2f, 0.2f, 2, 0.5f, {-0.3464466f, 0, 0.3464466f, 0}},
        {"tilted downward axis is turned up", Vector3f(0.5f, 1.5f, 0.5f), Vector3f(-tilt, -tilt, 0), -0.2f, 0.2f, 2, 0.5f, {-0.3464466f, 0, 0.3464466f, 0}},
        {"tilted without straight part, covered: one circle", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(tilt, tilt, 0), -1.0f, 1.0f, 1, 0.5f, {0, 0}},
        {"tilted without straight part, cap cut", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(tilt, tilt, 0), -1.0f, -0.3f, 1, 0.4f, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float ends[4] = {9, 9, 9, 9};
        float radius = 0.0f;
        ASSERT_EQ(CapsuleSlice2D(ends, radius, Vector3f(0, 0, 0), c.extents, c.axis, c.bottom, c.top), c.result);
        if (c.result == 0)
            continue;
        EXPECT_NEAR(radius, c.radius, 1e-5f);
        // The result is also the number of xz points written: 1 for a circle, 2 for a segment,
        // with two floats per point.
        for (int i = 0; i < 2 * c.result; ++i)
            EXPECT_NEAR(ends[i], c.ends[i], 1e-5f) << "end value " << i;
    }
}

TEST(ObstacleGeometryTest, CapsuleDepthAndWorldExtents)
{
    const Vector3f extents(0.5f, 1.5f, 0.5f);
    const Vector3f axis(0.6f, 0.8f, 0.0f);
    float depth = 0.0f;
    // The radii add up to 0.5 + 0.3 = 0.8, so an agent 0.6 away overlaps by 0.2 and one 0.9 away
    // misses, which resets depth to 0.
    EXPECT_TRUE(CapsuleObstaclePenetration(depth, Vector3f(0, 0, 0), extents, Vector3f(0, 1, 0), Vector3f(0.6f, 0, 0), 0.3f, -0.5f, 0.5f));
    EXPECT_NEAR(depth, 0.2f, 1e-5f);
    EXPECT_FALSE(CapsuleObstaclePenetration(depth, Vector3f(0, 0, 0), extents, Vector3f(0, 1, 0), Vector3f(0.9f, 0, 0), 0.3f, -0.5f, 0.5f));
    EXPECT_EQ(depth, 0.0f);

    const Vector3f capsule = CapsuleWorldExtents(extents, axis);
    EXPECT_NEAR(capsule.x, 0.5f + 1.0f * 0.6f, 1e-6f);
    EXPECT_NEAR(capsule.y, 0.5f + 1.0f * 0.8f, 1e-6f);
    EXPECT_NEAR(capsule.z, 0.5f, 1e-6f);
    // An extent sums the half sizes times the absolute axis components: x is 1 * 0.8 + 2 * 0.6 =
    // 2.0. With signs kept, the -0.6 would shrink it to -0.4.
    const Vector3f box = BoxWorldExtents(Vector3f(1, 2, 3), Vector3f(0.8f, 0.6f, 0), Vector3f(-0.6f, 0.8f, 0), Vector3f(0, 0, 1));
    EXPECT_NEAR(box.x, 0.8f + 1.2f, 1e-6f);
    EXPECT_NEAR(box.y, 0.6f + 1.6f, 1e-6f);
    EXPECT_NEAR(box.z, 3.0f, 1e-6f);
}
