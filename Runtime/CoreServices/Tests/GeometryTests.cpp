/*
 * Checks the box, plane, ray, frustum and polygon clipping math against values worked out by hand
 * or against a second route to the same result. Most tests walk a table of cases and stream the
 * case name into each check, so a failure says which row broke. Exact comparisons appear where the
 * inputs are small binary fractions that floats hold without rounding, and tolerances where a
 * rotation, division or inverse rounds. The shared unit box and the vector comparison helper serve
 * several tests, and no test leaves state for another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Math/FrustumGeometry.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"

namespace
{
// Compares each component on its own with non-fatal checks, so one call can report x, y and z
// together and the caller's loop carries on to its next case.
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance, const std::string& name)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << name;
    EXPECT_NEAR(a.y, b.y, tolerance) << name;
    EXPECT_NEAR(a.z, b.z, tolerance) << name;
}

// Built from centre and extent, and the extent is a half size: this box runs from -1 to 1 on each
// axis and its edges are 2 long.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
} // namespace

TEST(GeometryBoxes, ClosestPointAndContainment)
{
    struct Case
    {
        Vector3f point;
        Vector3f closest;
        float sqrDistance;
    };
    // The closest point is the input clamped to the box on each axis. For (-2, 3, 1) that gives
    // (-1, 1, 1), and the squared distance is 1 + 4 + 0 = 5. A point already inside is its own
    // closest point at distance 0.
    const Case cases[] = {{Vector3f(0.5f, 0, -0.5f), Vector3f(0.5f, 0, -0.5f), 0},
                          {Vector3f(3, 0, 0), Vector3f(1, 0, 0), 4},
                          {Vector3f(-2, 3, 1), Vector3f(-1, 1, 1), 5}};
    for (const Case& c : cases)
    {
        Vector3f closest;
        float sqr;
        CalculateClosestPoint(c.point, kUnitBox, closest, sqr);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(sqr, c.sqrDistance);
        EXPECT_EQ(CalculateSqrDistance(c.point, kUnitBox), c.sqrDistance);
    }
    // A point on the very corner counts as inside, so the limits are inclusive.
    EXPECT_TRUE(kUnitBox.IsInside(Vector3f(1, -1, 1)));
    EXPECT_FALSE(kUnitBox.IsInside(Vector3f(1.01f, 0, 0)));
    // The argument is the container, not the object the method is called on. The smaller box spans
    // x from 0 to 1 and fits in the unit box, and swapping the two gives false.
    EXPECT_TRUE(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)).ContainsAABB(kUnitBox));
    EXPECT_FALSE(kUnitBox.ContainsAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1))));

    // The two box types number their corners differently. AABB counts in binary with x as the
    // lowest bit, so corner 6 is low x, high y, high z. MinMaxAABB goes round each z face, so its
    // corner 2 is (1, 1, -1). Code that indexes corners can't swap one type for the other.
    Vector3f corners[8];
    kUnitBox.GetVertices(corners);
    EXPECT_EQ(corners[1], Vector3f(1, -1, -1));
    EXPECT_EQ(corners[6], Vector3f(-1, 1, 1));
    MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)).GetVertices(corners);
    EXPECT_EQ(corners[2], Vector3f(1, 1, -1));
    EXPECT_EQ(corners[7], Vector3f(-1, 1, 1));
    EXPECT_EQ(kZeroAABB.m_Extent, Vector3f(0, 0, 0));
}

TEST(GeometryBoxes, TransformAABBTable)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 0.5f));
    // A quaternion holds the half angle, so the sine and cosine of a quarter of pi make a 90
    // degree turn about y.
    const Quaternionf yaw90(0, std::sin(kPI / 4), 0, std::cos(kPI / 4));
    struct Case
    {
        const char* name;
        Matrix4x4f m;
    };
    Matrix4x4f rotated, scaled, sheared;
    rotated.SetTR(Vector3f(5, 0, 0), yaw90);
    // Normalized first because the squared length of these four numbers is 0.95, not 1. The
    // negative y scale adds mirroring to the case.
    scaled.SetTRS(Vector3f(0, -1, 0), Normalize(Quaternionf(0.2f, 0.3f, 0.1f, 0.9f)), Vector3f(2, -1, 3));
    sheared.SetIdentity();
    // Row 0, column 1, so x gains half of y. The box spans x 0 to 2 and y 0 to 4, so the sheared x
    // runs from 0 to 4: centre 2, extent 2.
    sheared.Get(0, 1) = 0.5f;
    const Case cases[] = {{"rotated", rotated}, {"scaled", scaled}, {"sheared", sheared}};
    for (const Case& c : cases)
    {
        AABB fast, slow;
        TransformAABB(box, c.m, fast);
        TransformAABBSlow(box, c.m, slow);
        ExpectVectorNear(fast.m_Center, slow.m_Center, 1e-5f, c.name);
        ExpectVectorNear(fast.m_Extent, slow.m_Extent, 1e-5f, c.name);

        // The min/max overload must bound the same region as the centre/extent one, whichever form
        // the box is given in.
        MinMaxAABB minMax;
        TransformAABBSlow(MinMaxAABB(box.GetMin(), box.GetMax()), c.m, minMax);
        ExpectVectorNear(minMax.m_Min, slow.GetMin(), 1e-5f, c.name);

        // A box of no size must stay a point under each matrix, with an extent of exactly zero, so
        // no tolerance is given here.
        AABB zero;
        TransformAABB(AABB(Vector3f(1, 1, 1), Vector3f(0, 0, 0)), c.m, zero);
        EXPECT_EQ(zero.m_Extent, Vector3f(0, 0, 0)) << c.name;
    }

    AABB byQuaternion;
    // The turn comes before the offset. It maps (x, z) to (z, -x), so centre (1, 2, 3) becomes (3,
    // 2, -1) and then (8, 2, -1), while the x and z extents trade places.
    TransformAABB(box, Vector3f(5, 0, 0), yaw90, byQuaternion);
    ExpectVectorNear(byQuaternion.m_Center, Vector3f(8, 2, -1), 1e-5f, "quaternion");
    ExpectVectorNear(byQuaternion.m_Extent, Vector3f(0.5f, 2, 1), 1e-5f, "quaternion");
    AABB back;
    // The round trip gives back the original box only because a 90 degree turn keeps it aligned to
    // the axes. At other angles the box around the turned box is larger, and undoing the turn
    // would not shrink it again.
    InverseTransformAABB(byQuaternion, Vector3f(5, 0, 0), yaw90, back);
    ExpectVectorNear(back.m_Center, box.m_Center, 1e-5f, "inverse");
    ExpectVectorNear(back.m_Extent, box.m_Extent, 1e-5f, "inverse");
}

// The eight-corner box is the box around AABB::GetVertices' corners moved by MultiplyPoint3, taken
// with Min and Max, bit for bit: swept over boxes and affine and projective matrices with signed
// zeros, flat boxes, mirroring and NaNs among them.
TEST(GeometryBoxes, TransformAABBSlowMatchesCornerByCornerBounds)
{
    // A fixed seed, advanced by reference on each call, makes the sequence repeat from run to run,
    // so a failing case number can be reproduced. Adding or removing a call to next() changes all
    // values after it.
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Mostly ordinary values, a quarter exact zeros of either sign (whole rows of them make
        // corners that tie at zeros of both signs).
        const uint32_t pick = seed >> 28;
        if (pick < 2)
            return 0.0f;
        if (pick < 4)
            return -0.0f;
        // The top 24 bits fit a float's precision exactly, and the scaling spreads them from -100
        // up to just under 100.
        return (float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f) * 100.0f;
    };
    // Compares bit patterns because == calls +0 and -0 equal and a NaN unequal to itself; both
    // would hide or invent differences here. memcpy reads the bits without breaking aliasing
    // rules.
    auto bits = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    };
    for (int i = 0; i < 2000; ++i)
    {
        Matrix4x4f m;
        for (float& value : m.m_Data)
            value = next();
        // Even cases get a last row of 0, 0, 0, 1, which makes them affine. Odd cases keep the
        // random row and are projective.
        if (i % 2 == 0)
        {
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        // Hits cases 1, 51, 101 and so on, 40 in all. These are odd, so the NaN lands in a
        // projective matrix, at an odd index from 1 to 11.
        if (i % 50 == 1)
            m.m_Data[i % 12] = std::nanf("");
        // fabs keeps extents from going negative and turns -0 into +0. Each seventh box is flat
        // along z, which makes pairs of its corners coincide.
        const AABB box(Vector3f(next(), next(), next()), Vector3f(std::fabs(next()), std::fabs(next()), i % 7 == 0 ? 0.0f : std::fabs(next())));

        Vector3f corners[8];
        box.GetVertices(corners);
        // Starts as an inverted box, so that the first ordinary corner replaces both limits. The
        // running value stays the first argument of Min and Max below: with a NaN or zeros of
        // opposite sign, the operand order can decide which one comes out.
        Vector3f low(kInfinity, kInfinity, kInfinity), high(-kInfinity, -kInfinity, -kInfinity);
        for (const Vector3f& corner : corners)
        {
            const Vector3f p = m.MultiplyPoint3(corner);
            low = Min(low, p);
            high = Max(high, p);
        }
        const Vector3f center = (high + low) * 0.5f;
        const Vector3f extent = (high - low) * 0.5f;

        AABB result;
        TransformAABBSlow(box, m, result);
        for (int axis = 0; axis < 3; ++axis)
        {
            // ASSERT stops at the first mismatch, where a systematic difference would otherwise
            // print thousands of lines.
            ASSERT_EQ(bits(result.m_Center[axis]), bits(center[axis])) << "case " << i << " axis " << axis;
            ASSERT_EQ(bits(result.m_Extent[axis]), bits(extent[axis])) << "case " << i << " axis " << axis;
        }
    }
}

TEST(GeometryBoxes, OverlapTable)
{
    struct Case
    {
        const char* name;
        AABB other;
        bool strict, inclusive;
    };
    // The touching box spans x from 1 to 3 and shares only the plane x = 1 with the unit box. That
    // row separates the strict test from the inclusive one; the min/max functions must side with
    // the inclusive one.
    const Case cases[] = {
        {"apart", AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), false, false},
        {"touching faces", AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},
        {"overlapping", AABB(Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1)), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, c.other), c.strict) << c.name;
        EXPECT_EQ(IntersectAABBAABBInclusive(kUnitBox, c.other), c.inclusive) << c.name;
        const MinMaxAABB a(kUnitBox.GetMin(), kUnitBox.GetMax());
        const MinMaxAABB b(c.other.GetMin(), c.other.GetMax());
        EXPECT_EQ(MinMaxAABBsOverlap(a, b), c.inclusive) << c.name;
        MinMaxAABB both;
        EXPECT_EQ(IntersectionMinMaxAABB(a, b, both), c.inclusive) << c.name;
        // The intersection is read only when the boxes meet. Both such boxes begin to the right of
        // the unit box's low x, so the shared region starts at their own low x: 1 when touching,
        // 0.5 when overlapping.
        if (c.inclusive)
        {
            EXPECT_EQ(both.m_Min.x, b.m_Min.x) << c.name;
        }
    }
}

TEST(GeometryBoxes, SphereTestsTable)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        // Goes with the matrix: 0 for identity, 1 for uniform scale, 2 for unequal scale or skew.
        // A new row must pair the two in the same way.
        int kind;
        Sphere sphere;
        bool expected;
    };
    Matrix4x4f identity, uniform, stretched, skewed;
    identity.SetIdentity();
    uniform.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    stretched.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(4, 1, 1));
    skewed.SetIdentity();
    skewed.Get(0, 1) = 1.0f; // column 1 = (1, 1, 0)
    // Hits and misses bracket a gap of 0.5 with radii 0.6 and 0.4. Under the uniform matrix the
    // box spans x from 8 to 12, so a centre at 12.5 is 0.5 away. In the corner row the sphere is
    // 0.5 off in both x and y, about 0.707 in all, so 0.7 falls short although either axis alone
    // would pass. The skew leaves z alone, so its gap is still 0.5.
    const Case cases[] = {
        {"identity hit", identity, 0, Sphere(Vector3f(1.5f, 0, 0), 0.6f), true},
        {"identity miss", identity, 0, Sphere(Vector3f(1.5f, 0, 0), 0.4f), false},
        {"uniform hit", uniform, 1, Sphere(Vector3f(12.5f, 0, 0), 0.6f), true},
        {"uniform miss", uniform, 1, Sphere(Vector3f(12.5f, 0, 0), 0.4f), false},
        {"stretched hit", stretched, 2, Sphere(Vector3f(4.5f, 0, 0), 0.6f), true},
        {"stretched miss", stretched, 2, Sphere(Vector3f(4.5f, 0, 0), 0.4f), false},
        {"stretched corner miss", stretched, 2, Sphere(Vector3f(4.5f, 1.5f, 0), 0.7f), false},
        {"centre inside", stretched, 2, Sphere(Vector3f(0.1f, 0, 0), 0.01f), true},
        {"skewed hit", skewed, 2, Sphere(Vector3f(0, 0, 1.5f), 0.6f), true},
        {"skewed miss", skewed, 2, Sphere(Vector3f(0, 0, 1.5f), 0.4f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectTransformedAABBSphere(kUnitBox, c.m, c.kind, c.sphere), c.expected) << c.name;
    // The gap is exactly 1, so radius 1 only touches, and this test does not count touching as a
    // hit.
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2, 0, 0), 1.01f)));
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2, 0, 0), 1.0f)));
}

TEST(GeometryPlanes, PlaneTestsAndPacking)
{
    // A point is inside a plane when dot(normal, point) + distance is not negative. Together these
    // keep x and y within -5 to 5 and z at 3 or more.
    const Plane planes[5] = {Plane(Vector3f(1, 0, 0), 5), Plane(Vector3f(-1, 0, 0), 5), Plane(Vector3f(0, 1, 0), 5),
                             Plane(Vector3f(0, -1, 0), 5), Plane(Vector3f(0, 0, 1), -3)};
    struct Case
    {
        Vector3f center;
        bool inside;
        float outside;
    };
    // The box result and the centre's distance are separate answers. In the last row the centre is
    // 0.5 outside z = 3, but the box, with extent 0.5, just reaches the plane and counts as
    // inside.
    const Case cases[] = {{Vector3f(0, 0, 3), true, 0.0f}, {Vector3f(0, 0, 1.5f), false, 1.5f}, {Vector3f(7, 0, 5), false, 2.0f}, {Vector3f(0, 0, 2.5f), true, 0.5f}};
    float packed[32];
    // Planes are packed in groups of four, component by component, so 5 planes round up to 8 and
    // fill 32 floats. The second group starts at 16 with its x normals and holds its distances
    // from 28. The spare lanes repeat the last plane, which leaves the result of the test
    // unchanged.
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 5, packed), 8);
    for (int lane = 1; lane < 4; ++lane)
    {
        EXPECT_EQ(packed[16 + lane], packed[16]);
        EXPECT_EQ(packed[28 + lane], -3.0f);
    }
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 0, packed), 0);
    // Packed again, so the loop below reads the full set whatever the call with zero planes did to
    // the buffer.
    PrepareOptimizedPlanes(planes, 5, packed);
    for (const Case& c : cases)
    {
        const AABB box(c.center, Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(IntersectAABBPlaneBounds(box, planes, 5), c.inside) << c.center.z;
        EXPECT_EQ(IntersectAABBOptimizedPlanes(box, packed, 8), c.inside) << c.center.z;
        EXPECT_NEAR(DistanceOutsidePlanes(c.center, planes, 5), c.outside, 1e-6f) << c.center.z;
    }
    // This box fails only the z plane. Mask bit i picks plane i, so 0x10 tests that plane alone
    // and 0x0F the four it passes. With no planes at all nothing can reject the box.
    const AABB low(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(IntersectAABBPlaneBoundsMask(low, planes, 0x10));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMask(low, planes, 0x0F));
    EXPECT_TRUE(IntersectAABBPlaneBounds(low, planes, 0));
}

TEST(GeometryRays, RayTestsTable)
{
    const Plane floor(Vector3f(0, 1, 0), 0);
    float t = 0;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), floor, t));
    EXPECT_EQ(t, 5.0f);
    // Pointing away is a miss, yet t is still written, as -5: the plane lies behind the origin.
    // Callers must go by the return value and not by t.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 5, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_EQ(t, -5.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 5, 0), Vector3f(1, 0, 0)), floor, t));

    Vector3f hit;
    // The heights 1 and -1 cancel halfway along the segment, which puts the hit at x = 1.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(2, -1, 0), floor, hit));
    EXPECT_EQ(hit, Vector3f(1, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), floor, hit));

    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct TriangleCase
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    };
    // The triangle faces +z, and the row from below shows that hits count from both sides. The
    // point (0.8, 0.8) is past the slanted edge because x + y is above 1. A ray lying in the
    // triangle's plane is a miss even though it crosses the triangle's area.
    const TriangleCase triangles[] = {
        {"front", Ray(Vector3f(0.2f, 0.2f, 2), Vector3f(0, 0, -1)), true, 2},
        {"back", Ray(Vector3f(0.2f, 0.2f, -3), Vector3f(0, 0, 1)), true, 3},
        {"outside", Ray(Vector3f(0.8f, 0.8f, 2), Vector3f(0, 0, -1)), false, 0},
        {"behind", Ray(Vector3f(0.2f, 0.2f, 2), Vector3f(0, 0, 1)), false, 0},
        {"in plane", Ray(Vector3f(-1, 0.2f, 0), Vector3f(1, 0, 0)), false, 0},
    };
    for (const TriangleCase& k : triangles)
    {
        float distance = -1;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c, distance), k.hit) << k.name;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c), k.hit) << k.name;
        if (k.hit)
        {
            EXPECT_NEAR(distance, k.t, 1e-6f) << k.name;
        }
    }

    struct BoxCase
    {
        const char* name;
        Ray ray;
        bool hit;
        float tNear, tFar;
    };
    // From inside, the near distance is -1, so a hit may start behind the origin. In the last row
    // both crossings, at -6 and -4, lie behind, and that is a miss.
    const BoxCase boxes[] = {
        {"through", Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4, 6},
        {"from inside", Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), true, -1, 1},
        {"past", Ray(Vector3f(-5, 3, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"behind", Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},
    };
    for (const BoxCase& k : boxes)
    {
        float tNear = 0, tFar = 0;
        EXPECT_EQ(IntersectRayAABB(k.ray, kUnitBox, tNear, tFar), k.hit) << k.name;
        if (k.hit)
        {
            EXPECT_EQ(tNear, k.tNear) << k.name;
            EXPECT_EQ(tFar, k.tFar) << k.name;
        }
    }
    EXPECT_FLOAT_EQ(TriangleArea3D(a, Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}

TEST(GeometryFrustum, CornersSlicesAndSpheres)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 3);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert_Full(projection, inverse));
    Vector3f corners[8];
    // At 90 degrees and aspect 1 the half width equals the depth, so corners are at 1 on the near
    // plane and 3 on the far one. Corners 0 to 3 are near, and k + 4 is the far end of the edge
    // from k.
    GetFrustumCorners(inverse, corners);
    ExpectVectorNear(corners[0], Vector3f(-1, -1, -1), 1e-5f, "near corner 0");
    ExpectVectorNear(corners[2], Vector3f(1, 1, -1), 1e-5f, "near corner 2");
    ExpectVectorNear(corners[6], Vector3f(3, 3, -3), 1e-4f, "far corner 6");

    Matrix4x4f degenerate;
    degenerate.SetIdentity();
    degenerate.Get(3, 0) = 1.0f; // w = x + 1 vanishes at x = -1
    GetFrustumCorners(degenerate, corners);
    // Where w is zero the corner comes out as the zero vector instead of a division by zero.
    // Corner 1 has x = 1, so w is 2 and each component is halved.
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    ExpectVectorNear(corners[1], Vector3f(0.5f, -0.5f, -0.5f), 1e-6f, "divided by w");

    // The degenerate matrix overwrote the corners, and the slices and the sphere below need the
    // real frustum.
    GetFrustumCorners(inverse, corners);
    Vector3f slice[8];
    // The two fractions run along the edges from near to far, so 0 keeps the near face and 0.5
    // gives the midpoints.
    LerpFrustumCorners(corners, slice, 0.0f, 0.5f);
    ExpectVectorNear(slice[0], corners[0], 1e-6f, "slice near");
    ExpectVectorNear(slice[4], (corners[0] + corners[4]) * 0.5f, 1e-6f, "slice far");

    Vector3f center;
    float radius;
    CalculateBoundingSphereOfCorners(corners, center, radius);
    // Only enclosure is checked, not that the sphere is the smallest possible.
    for (int k = 0; k < 8; ++k)
        EXPECT_LE(Magnitude(corners[k] - center), radius + 1e-4f) << k;

    const Vector3f points[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    CircumsphereOf4Points(points, center, radius);
    ExpectVectorNear(center, Vector3f(0, 0, 0), 1e-6f, "circumsphere");
    EXPECT_NEAR(radius, 1.0f, 1e-6f);
    const Vector3f shifted[4] = {Vector3f(3, 2, 2), Vector3f(1, 2, 2), Vector3f(2, 3, 2), Vector3f(2, 2, 3)};
    CircumsphereOf4Points(shifted, center, radius);
    ExpectVectorNear(center, Vector3f(2, 2, 2), 1e-5f, "shifted circumsphere");

    Matrix4x4f light;
    light.SetTranslate(Vector3f(0, 10, 0));
    Vector3f pyramid[5];
    // The apex comes first, then four base corners. Here 4 is the depth along +z and 2 the offset
    // to each side, so y becomes 10 - 2 = 8 and 10 + 2 = 12.
    GetSpotLightPyramidPoints(light, pyramid, 4, 2);
    EXPECT_EQ(pyramid[0], Vector3f(0, 10, 0));
    EXPECT_EQ(pyramid[1], Vector3f(-2, 8, 4));
    EXPECT_EQ(pyramid[3], Vector3f(2, 12, 4));
}

TEST(GeometryClipping, ClipPolygonByPlaneTable)
{
    const Vector3f square[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)};
    struct Case
    {
        const char* name;
        Plane plane;
        bool result;
        std::vector<Vector3f> expected;
        int crossings;
    };
    // Output begins with the end of the first edge, so an untouched square comes back starting at
    // its second vertex. In the half cut, the first edge leaves at (1, 0, 0), the second lies
    // outside, the third re-enters at (1, 2, 0) and adds (0, 2, 0), and the last adds (0, 0, 0).
    // Each crossing is also recorded in the separate list.
    const Case cases[] = {
        {"wholly inside", Plane(Vector3f(1, 0, 0), 5), true, {Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 0)}, 0},
        {"cut in half", Plane(Vector3f(-1, 0, 0), 1), true, {Vector3f(1, 0, 0), Vector3f(1, 2, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 0)}, 2},
        {"corner cut", Plane(Vector3f(1, 1, 0), -3), true, {Vector3f(2, 1, 0), Vector3f(2, 2, 0), Vector3f(1, 2, 0)}, 2},
        {"wholly outside", Plane(Vector3f(1, 0, 0), -5), false, {}, 0},
    };
    for (const Case& c : cases)
    {
        Vector3f out[6];
        Vector3f crossings[8];
        // Starts at a wrong value to show that the vertex count is overwritten, while the crossing
        // count below is added to.
        uint8_t count = 99;
        uint8_t crossingCount = 1; // appends after what is there
        EXPECT_EQ(ClipPolygonByPlane(4, square, c.plane, count, out, crossingCount, crossings), c.result) << c.name;
        ASSERT_EQ(count, c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectVectorNear(out[i], c.expected[i], 1e-6f, std::string(c.name) + " vertex " + std::to_string(i));
        EXPECT_EQ(crossingCount, 1 + c.crossings) << c.name;
    }
    // Two points are no polygon: the call returns false and sets the count to 0 instead of leaving
    // the 5.
    uint8_t count = 5, crossingCount = 0;
    Vector3f out[4], crossings[4];
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane(Vector3f(1, 0, 0), 5), count, out, crossingCount, crossings));
    EXPECT_EQ(count, 0);
}

TEST(GeometryClipping, ProjectedBoundsOfClippedPolygons)
{
    // Two triangles in front of a camera looking down -z, one half behind the near plane.
    const Vector3f vertices[6] = {Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(0, 1, -4),
                                  Vector3f(0, 0, -2), Vector3f(0.5f, 0, 2), Vector3f(0, 0.5f, 2)};
    const uint8_t counts[2] = {3, 3};
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    const Plane nearPlane(Vector3f(0, 0, -1), -1); // keeps z <= -1
    MinMaxAABB bounds(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity));
    EXPECT_TRUE(ProjectedBoundsOfClippedPolygons(vertices, counts, 2, nearPlane, projection, bounds));
    // Projection divides by depth, so x = -1 at z = -4 gives -0.25. The second triangle is cut at
    // z = -1, where x is 0.125, and stays within the first one's bounds.
    EXPECT_NEAR(bounds.m_Min.x, -0.25f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 0.25f, 1e-5f);

    // Clamped to [-1, 1] on x and y.
    const Vector3f wide[3] = {Vector3f(-10, 0, -2), Vector3f(10, 0, -2), Vector3f(0, 10, -2)};
    const uint8_t wideCount[1] = {3};
    // Back to an inverted box, so the earlier result can't affect the checks on the wide triangle,
    // whose x of 10 at depth 2 would project to 5.
    bounds = MinMaxAABB(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity));
    EXPECT_TRUE(ProjectedBoundsOfClippedPolygons(wide, wideCount, 1, nearPlane, projection, bounds));
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);

    // Input beyond the working storage is refused and the bounds stay as they were.
    std::vector<Vector3f> many(65 * 3, Vector3f(0, 0, -2));
    std::vector<uint8_t> manyCounts(65, 3);
    const MinMaxAABB before(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    bounds = before;
    EXPECT_FALSE(ProjectedBoundsOfClippedPolygons(many.data(), manyCounts.data(), 65, nearPlane, projection, bounds));
    EXPECT_EQ(bounds.m_Min, before.m_Min);
    std::vector<Vector3f> big(40 * 4, Vector3f(0, 0, -2));
    std::vector<uint8_t> bigCounts(40, 4); // 160 kept vertices
    EXPECT_FALSE(ProjectedBoundsOfClippedPolygons(big.data(), bigCounts.data(), 40, nearPlane, projection, bounds));
    EXPECT_EQ(bounds.m_Max, before.m_Max);
    std::vector<Vector3f> huge(200, Vector3f(0, 0, -2));
    const uint8_t hugeCount[1] = {200};
    EXPECT_FALSE(ProjectedBoundsOfClippedPolygons(huge.data(), hugeCount, 1, nearPlane, projection, bounds));
}

TEST(GeometryClipping, ClipFrustumByAABB)
{
    const MinMaxAABB box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    const Vector3f direction(0, -1, 0);

    // A frustum entirely outside leaves out unchanged.
    Vector3f outside[8];
    MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)).GetVertices(outside);
    Vector3fList out;
    // A marker entry: a list that was cleared or added to would no longer hold one element alone.
    out.push_back(Vector3f(9, 9, 9));
    ClipFrustumByAABB(outside, direction, box, out);
    ASSERT_EQ(out.size(), 1u);

    // A box-shaped frustum straddling the top of the box: the kept part is y in [0, 1], each point
    // followed by its projection against the downward direction, up onto y = 1.
    Vector3f straddling[8];
    MinMaxAABB(Vector3f(-0.5f, 0, -0.5f), Vector3f(0.5f, 2, 0.5f)).GetVertices(straddling);
    out.clear();
    ClipFrustumByAABB(straddling, direction, box, out);
    ASSERT_FALSE(out.empty());
    // Points come in pairs, and the loop below reads out[i + 1], so an odd size must stop the test
    // here.
    ASSERT_EQ(out.size() % 2, 0u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        const Vector3f& p = out[i];
        EXPECT_GE(p.y, -1e-5f);
        EXPECT_LE(p.y, 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(p.x), 0.5f + 1e-5f);
        ExpectVectorNear(out[i + 1], Vector3f(p.x, 1, p.z), 1e-5f, "projection " + std::to_string(i));
    }
}
