/*
 * Answers geometric queries on boxes, spheres, planes, rays and triangles with free functions that
 * share no state. Box transforms rebuild an axis-aligned box, either from absolute matrix entries
 * or from the eight corners. Sphere tests compare a distance to the box with the radius, in box
 * space where the scale allows it. Plane tests treat the side a normal points to as inside, and
 * ray tests return t in multiples of the direction as given, without normalising it.
 */
#include "Runtime/CoreServices/Math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void CalculateClosestPoint(const Vector3f& point, const AABB& aabb, Vector3f& outPoint, float& outSqrDistance)
{
    // Works relative to the centre, clamping each axis to the extent and summing the squared
    // overshoot: with extent 1 an offset of 3 adds 4 and is clamped to 1.
    Vector3f d = point - aabb.m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = aabb.m_Extent[i];
        if (d[i] < -e)
        {
            sum += (d[i] + e) * (d[i] + e);
            d[i] = -e;
        }
        else if (d[i] > e)
        {
            sum += (d[i] - e) * (d[i] - e);
            d[i] = e;
        }
    }
    // Without overshoot the point is returned as given, which avoids the rounding of subtracting
    // and re-adding the centre.
    outPoint = sum != 0.0f ? d + aabb.m_Center : point;
    outSqrDistance = sum;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& aabb)
{
    Vector3f closest;
    float sqrDistance;
    CalculateClosestPoint(point, aabb, closest, sqrDistance);
    return sqrDistance;
}

namespace
{
void TransformAABBByRotation(const AABB& aabb, const Matrix3x3f& r, const Vector3f& center, AABB& result)
{
    const Vector3f e = aabb.m_Extent;
    Vector3f extent;
    // The absolute products add up to the farthest reach of a corner on that axis: a 45 degree
    // turn about z takes extents (1, 1, 0) to about (1.41, 1.41, 0).
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(r.Get(i, 0) * e.x) + std::fabs(r.Get(i, 1) * e.y) + std::fabs(r.Get(i, 2) * e.z);
    result = AABB(center, extent);
}

} // namespace

void TransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    TransformAABBByRotation(aabb, r, r.MultiplyVector3(aabb.m_Center) + position, result);
}

void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& result)
{
#if defined(__SSE2__)
    // The matrix's columns as lanes: the same products and sums as the 3x3 path, in its order.
    const float* const d = m.m_Data;
    const __m128 c0 = _mm_loadu_ps(d), c1 = _mm_loadu_ps(d + 4), c2 = _mm_loadu_ps(d + 8), c3 = _mm_loadu_ps(d + 12);
    const Vector3f& c = aabb.m_Center;
    const Vector3f& e = aabb.m_Extent;
    // Only the sign bits are set, so andnot with it yields absolute values.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 center = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(c.x)), _mm_mul_ps(c1, _mm_set1_ps(c.y))), _mm_mul_ps(c2, _mm_set1_ps(c.z))), c3);
    const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_andnot_ps(sign, _mm_mul_ps(c0, _mm_set1_ps(e.x))),
                                                _mm_andnot_ps(sign, _mm_mul_ps(c1, _mm_set1_ps(e.y)))),
                                     _mm_andnot_ps(sign, _mm_mul_ps(c2, _mm_set1_ps(e.z))));
    alignas(16) float centerOut[4], extentOut[4];
    _mm_store_ps(centerOut, center);
    _mm_store_ps(extentOut, extent);
    result = AABB(Vector3f(centerOut[0], centerOut[1], centerOut[2]), Vector3f(extentOut[0], extentOut[1], extentOut[2]));
#else
    TransformAABBByRotation(aabb, Matrix3x3f(m), m.MultiplyPoint3(aabb.m_Center), result);
#endif
}

void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f r;
    // The forward transform rotates, then moves, so the inverse subtracts position first and then
    // applies the conjugate, which is the inverse rotation for a unit quaternion.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    TransformAABBByRotation(aabb, r, r.MultiplyVector3(aabb.m_Center - position), result);
}

namespace
{
// The bounds of the box's eight corners transformed by m.
template<class Box>
MinMaxAABB TransformedCornerBounds(const Box& aabb, const Matrix4x4f& m)
{
    Vector3f corners[8];
    aabb.GetVertices(corners);
    // Inverted infinite bounds let the first corner set both minimum and maximum.
    MinMaxAABB bounds(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity));
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(m.MultiplyPoint3(corner));
    return bounds;
}
} // namespace

void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& m, AABB& result)
{
#if defined(__SSE2__)
    // The corners in the order of AABB::GetVertices, each with MultiplyPoint3's products and sums
    // in its order, and the running minimum and maximum taken as Min and Max take them: the same
    // bits as the corner-by-corner path, signed zeros and NaNs included, without the corner array.
    const float* const d = m.m_Data;
    const __m128 c0 = _mm_loadu_ps(d), c1 = _mm_loadu_ps(d + 4), c2 = _mm_loadu_ps(d + 8), c3 = _mm_loadu_ps(d + 12);
    const Vector3f lo = aabb.GetMin();
    const Vector3f hi = aabb.GetMax();
    const __m128 x[2] = {_mm_mul_ps(c0, _mm_set1_ps(lo.x)), _mm_mul_ps(c0, _mm_set1_ps(hi.x))};
    const __m128 y[2] = {_mm_mul_ps(c1, _mm_set1_ps(lo.y)), _mm_mul_ps(c1, _mm_set1_ps(hi.y))};
    const __m128 z[2] = {_mm_mul_ps(c2, _mm_set1_ps(lo.z)), _mm_mul_ps(c2, _mm_set1_ps(hi.z))};
    __m128 low = _mm_set1_ps(kInfinity);
    __m128 high = _mm_set1_ps(-kInfinity);
    for (int k = 0; k < 8; ++k)
    {
        // Bits 0, 1 and 2 of k choose low or high in x, y and z; k = 5 is high x, low y, high z.
        const __m128 corner = _mm_add_ps(_mm_add_ps(_mm_add_ps(x[k & 1], y[(k >> 1) & 1]), z[(k >> 2) & 1]), c3);
        // Operand order matters: when a lane holds a NaN or two zeros, the instruction returns its
        // second operand, the corner.
        low = _mm_min_ps(low, corner);
        high = _mm_max_ps(high, corner);
    }
    const __m128 half = _mm_set1_ps(0.5f);
    alignas(16) float centerOut[4], extentOut[4];
    _mm_store_ps(centerOut, _mm_mul_ps(_mm_add_ps(high, low), half));
    _mm_store_ps(extentOut, _mm_mul_ps(_mm_sub_ps(high, low), half));
    result = AABB(Vector3f(centerOut[0], centerOut[1], centerOut[2]), Vector3f(extentOut[0], extentOut[1], extentOut[2]));
#else
    const MinMaxAABB bounds = TransformedCornerBounds(aabb, m);
    result = AABB((bounds.m_Max + bounds.m_Min) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
#endif
}

void TransformAABBSlow(const MinMaxAABB& aabb, const Matrix4x4f& m, MinMaxAABB& result)
{
    result = TransformedCornerBounds(aabb, m);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    // With extents 1 and 1 and centres 2 apart on an axis this asks 2 < 2, so contact alone fails.
    return d.x < e.x && d.y < e.y && d.z < e.z;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& result)
{
    // On a miss result is left untouched; boxes that only touch give a result without thickness on
    // that axis.
    if (!MinMaxAABBsOverlap(a, b))
        return false;
    result = MinMaxAABB(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    return true;
}

bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere)
{
    // Strict, so a sphere that only touches the box, or one of radius 0, does not count.
    return CalculateSqrDistance(sphere.center, aabb) < sphere.radius * sphere.radius;
}

// Works in box space unless the scale is non-uniform; then it measures in world space how far the
// sphere's centre lies beyond each pair of faces. Those gaps combine in one of two ways, depending
// on whether the axes are perpendicular or sheared.
bool IntersectTransformedAABBSphere(const AABB& aabb, const Matrix4x4f& m, int transformKind, const Sphere& sphere)
{
    const float r = sphere.radius;
    if ((transformKind & 2) == 0)
    {
        const float f = transformKind != 0 ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
        const Vector3f v = sphere.center - m.GetPosition();
        // Each dot product carries the scale once and box units divide by it again, hence f
        // squared. At scale 2 a world offset of 4 gives 8 * 0.25 = 2, and a radius of 1 becomes
        // 0.5.
        const Vector3f local = Vector3f(Dot(v, m.GetAxisX()), Dot(v, m.GetAxisY()), Dot(v, m.GetAxisZ())) * (f * f);
        const float localRadius = f * r;
        return CalculateSqrDistance(local, aabb) < localRadius * localRadius;
    }

    const Vector3f d = sphere.center - m.MultiplyPoint3(aabb.m_Center);
    if (SqrMagnitude(d) < r * r)
        return true;

    const Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    float lengths[3];
    Vector3f units[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        // An axis scaled to zero stays zero instead of being divided by its length.
        units[i] = lengths[i] != 0.0f ? axes[i] / lengths[i] : axes[i];
    }
    float skew = 0.0f;
    // Largest absolute cosine between two axes, 0 when they are perpendicular.
    for (int i = 0; i < 3; ++i)
        skew = std::max(skew, std::fabs(Dot(units[i], units[(i + 1) % 3])));
    const bool skewed = skew > 1e-4f;

    Vector3f normals[3] = {units[0], units[1], units[2]};
    if (skewed)
    {
        // Face normals of a sheared box are the columns of the inverse transpose.
        Matrix4x4f basis;
        // Unit axes make the determinant depend on the shear and not on the scale, so a tiny box
        // does not trip InvertAffine's singularity limit.
        basis.SetBasis(units[0], units[1], units[2]);
        Matrix4x4f::InvertAffine(basis, basis);
        basis.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f n = Vector3f(basis.Get(0, i), basis.Get(1, i), basis.Get(2, i));
            const float length = Magnitude(n);
            // A vanishing normal becomes zero and gives gap 0, so that axis cannot reject the
            // sphere.
            normals[i] = length < 1e-5f ? Vector3f::zero() : n / length;
        }
    }

    float gaps[3];
    for (int i = 0; i < 3; ++i)
    {
        // Normal i is perpendicular to the other two axes, so only edge i contributes to the half
        // width along it.
        const float halfWidth = skewed ? aabb.m_Extent[i] * Dot(axes[i], normals[i]) : aabb.m_Extent[i] * lengths[i];
        gaps[i] = std::max(std::fabs(Dot(d, normals[i])) - std::fabs(halfWidth), 0.0f);
    }
    // Gaps along oblique normals cannot be summed as squares. Each is a lower bound on the
    // distance, so taking the largest is conservative: it may accept a near miss at an edge or
    // corner.
    if (skewed)
        return std::max(gaps[0], std::max(gaps[1], gaps[2])) < r;
    return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < r * r;
}

namespace
{
bool IsOutsidePlane(const AABB& aabb, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = aabb.m_Extent;
    // The absolute terms move from the centre to the corner farthest along the normal; if even
    // that one is behind, the whole box is. With normal (1, 0, 0), distance 0 and centre x = -3,
    // extent 2 gives -1, outside, and extent 3 gives 0, not outside.
    return Dot(n, aabb.m_Center) + plane.distance + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z < 0.0f;
}
} // namespace

bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int planeCount)
{
    // Conservative: a box near where planes meet can miss their common volume without being wholly
    // behind one of them, and then passes.
    for (int i = 0; i < planeCount; ++i)
        if (IsOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneBoundsMask(const AABB& aabb, const Plane* planes, unsigned mask)
{
    // Mask 5 tests planes 0 and 2 and ends at i = 3, so planes needs entries up to the highest set
    // bit; mask 0 passes.
    for (int i = 0; mask >> i != 0; ++i)
        if ((mask >> i & 1u) != 0 && IsOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int planeCount, float* out)
{
    if (planeCount <= 0)
        return 0;
    // 5 planes become 8, which take 32 floats in out.
    const int padded = (planeCount + 3) & ~3;
    for (int i = 0; i < padded; ++i)
    {
        // Repeating a plane in the padding lanes leaves the outcome of the test unchanged.
        const Plane& p = planes[i < planeCount ? i : planeCount - 1];
        float* group = out + (i / 4) * 16;
        const int lane = i % 4;
        group[lane] = p.normal.x;
        group[4 + lane] = p.normal.y;
        group[8 + lane] = p.normal.z;
        group[12 + lane] = p.distance;
    }
    return padded;
}

bool IntersectAABBOptimizedPlanes(const AABB& aabb, const float* packed, int paddedCount)
{
    const Vector3f& c = aabb.m_Center;
    const Vector3f& e = aabb.m_Extent;
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const float* group = packed + g * 16;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float nx = group[lane], ny = group[4 + lane], nz = group[8 + lane], d = group[12 + lane];
            // The same farthest-corner sum as in IsOutsidePlane, read from the lanes.
            const float distance = nx * c.x + ny * c.y + nz * c.z + d + std::fabs(nx) * e.x + std::fabs(ny) * e.y + std::fabs(nz) * e.z;
            if (distance < 0.0f)
                return false;
        }
    }
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount)
{
    float nearest = -kInfinity;
    bool outside = false;
    for (int i = 0; i < planeCount; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        // Keeps the negative distance closest to zero: -5 and -2 give a result of 2.
        if (distance < 0.0f && distance > nearest)
        {
            nearest = distance;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float s = Dot(plane.normal, ray.direction);
    // A direction nearly parallel to the plane is a miss and leaves t unwritten. s grows with the
    // direction's length, so the cut-off angle depends on it.
    if (std::fabs(s) <= 1e-6f)
        return false;
    t = -(Dot(plane.normal, ray.origin) + plane.distance) / s;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& result)
{
    const Vector3f ab = b - a;
    const float s = Dot(plane.normal, ab);
    if (std::fabs(s) <= 1e-6f)
        return false;
    // With a unit normal, a 3 above the plane and b 1 below it, s is -4 and t is 3 / 4. Both end
    // points count as hits.
    const float t = -(Dot(plane.normal, a) + plane.distance) / s;
    if (t < 0.0f || t > 1.0f)
        return false;
    result = a + ab * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f pv = Cross(ray.direction, e2);
    // Möller-Trumbore: det nears zero as the ray becomes parallel to the triangle. Its sign
    // depends on the side the ray comes from, and dividing by it below lets both sides hit.
    const float det = Dot(e1, pv);
    if (std::fabs(det) < 1e-6f)
        return false;
    const Vector3f tv = ray.origin - a;
    const float u = Dot(tv, pv) / det;
    // u and v are the weights of b and c at the hit, and a has 1 - u - v; a negative weight means
    // the hit lies outside the triangle.
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f qv = Cross(tv, e1);
    const float v = Dot(ray.direction, qv) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = Dot(e2, qv) / det;
    if (distance < 0.0f)
        return false;
    t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& tNear, float& tFar)
{
    const Vector3f delta = aabb.m_Center - ray.origin;
    float nearT = -kInfinity;
    float farT = kInfinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives infinities. With the origin strictly between the two faces they
        // have opposite signs and do not narrow the interval; with it outside they share a sign,
        // and the interval is empty once a non-zero component is taken in.
        const float inv = 1.0f / ray.direction[i];
        const float t1 = inv * (delta[i] + aabb.m_Extent[i]);
        const float t2 = inv * (delta[i] - aabb.m_Extent[i]);
        nearT = std::max(nearT, std::min(t1, t2));
        farT = std::min(farT, std::max(t1, t2));
        // The ray has left one slab before entering another, or the box lies behind the origin. A
        // box from 9 to 11 along a unit axis gives 9 and 11.
        if (farT < nearT || farT < 0.0f)
            return false;
    }
    tNear = nearT;
    tFar = farT;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& tNear)
{
    float tFar;
    return IntersectRayAABB(ray, aabb, tNear, tFar);
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the parallelogram's area, twice the triangle's.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
