/*
 * Cuts a box or capsule obstacle to an agent's height band and measures on the ground plane how
 * far a circle reaches into what is left. For a box, the corners in the band and the edge
 * crossings become a convex outline, which is turned into shifted edges or tested against the
 * circle. For a capsule, the slice is a circle or a rounded segment, and the test is a plain
 * distance to it. The outline tests rely on the clockwise order (x right, z up) that
 * ConvexOutline2D produces. Nothing is kept between calls.
 */
#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each pair differs in exactly one bit of the corner index, which makes it an edge of the box;
// corners in another order would turn some pairs into diagonals.
const int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The slice's convex outline in out, which starts as a view of the caller's scratch buffer.
void BoxSliceOutline(Outline2D& out, const Vector3f* corners, float bottom, float top)
{
    // The points need a buffer apart from out, because ConvexOutline2D clears out before it reads
    // them, and it also sorts them in place.
    Vector2f pointBuffer[kBoxSlicePointScratch];
    Outline2D points(kMemAI);
    points.assign_external(pointBuffer, pointBuffer + kBoxSlicePointScratch);
    points.clear();
    BoxSliceOutlinePoints(points, corners, 8, bottom, top);
    ConvexOutline2D(out, points.data(), int(points.size()));
}

// Adds the point where an edge passes through level. Both comparisons are strict, so an edge that
// only touches the level or lies in it adds nothing, and the division never meets a zero height.
// With ends at heights 0 and 2 and level 0.5, t is 0.25: a quarter of hi and three quarters of lo.
void AppendCrossing(Outline2D& out, Vector3f lo, Vector3f hi, float level)
{
    if (lo.y > hi.y)
        std::swap(lo, hi);
    if (!(lo.y < level && level < hi.y))
        return;
    const float t = (level - lo.y) / (hi.y - lo.y);
    out.push_back(Vector2f(hi.x * t + lo.x * (1.0f - t), hi.z * t + lo.z * (1.0f - t)));
}

// Projects p on the line and clamps to the ends: for a (0,0), b (4,0) and p (6,1), t is 24/16,
// held at 1, which gives b. A segment without length gives a.
Vector2f ClosestPointOnSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSqr = Dot(ab, ab);
    if (lengthSqr <= 0.0f)
        return a;
    const float t = std::clamp(Dot(p - a, ab) / lengthSqr, 0.0f, 1.0f);
    return a + ab * t;
}

// The parameter along the capsule's axis; a level axis (span 0) gives the limit the division
// tends to.
float AxisParameter(float numerator, float span)
{
    if (span > 0.0f)
        return std::clamp(numerator / span, 0.0f, 1.0f);
    return numerator > 0.0f ? 1.0f : 0.0f;
}

void SetPoint(float* out, const Vector3f& p)
{
    out[0] = p.x;
    out[1] = p.z;
}
} // namespace

// The points come out in no useful order and may coincide; the convex outline sorts that out.
void BoxSliceOutlinePoints(Outline2D& out, const Vector3f* corners, int cornerCount, float bottom, float top)
{
    out.clear();
    if (cornerCount != 8)
        return;
    for (int i = 0; i < 8; ++i)
    {
        if (bottom < corners[i].y && corners[i].y < top)
            out.push_back(Vector2f(corners[i].x, corners[i].z));
    }
    for (const int* edge : kBoxEdges)
    {
        AppendCrossing(out, corners[edge[0]], corners[edge[1]], top);
        AppendCrossing(out, corners[edge[0]], corners[edge[1]], bottom);
    }
}

int BoxObstacleSegments(float (&segments)[kBoxOutlineScratch][4], float (&points)[kBoxOutlineScratch][2], const Vector3f* corners,
                        float bottom, float top, float offset)
{
    // ConvexOutline2D reserves one place more than its points, so the 12 points of a slice need 13
    // here.
    Vector2f outlineBuffer[kBoxOutlineScratch];
    Outline2D outline(kMemAI);
    outline.assign_external(outlineBuffer, outlineBuffer + kBoxOutlineScratch);
    outline.clear();
    BoxSliceOutline(outline, corners, bottom, top);
    const int count = std::min(int(outline.size()), int(kBoxOutlineScratch));
    if (count <= 2)
        return 0;
    for (int i = 0; i < count; ++i)
    {
        // Edge d runs from point d to point i, so the first pass writes the closing edge, from the
        // last point to point 0.
        const int d = i == 0 ? count - 1 : i - 1;
        const Vector2f e = outline[size_t(i)] - outline[size_t(d)];
        const float length = Magnitude(e);
        // On a clockwise outline the left normal points outward: an edge from (0,0) to (0,2) with
        // offset 0.5 moves to x = -0.5. An edge too short to have a direction stays in place.
        const Vector2f n = length > 1e-5f ? Vector2f(-e.y / length, e.x / length) * offset : Vector2f(0.0f, 0.0f);
        segments[d][0] = outline[size_t(d)].x + n.x;
        segments[d][1] = outline[size_t(d)].y + n.y;
        segments[d][2] = outline[size_t(i)].x + n.x;
        segments[d][3] = outline[size_t(i)].y + n.y;
        points[d][0] = outline[size_t(d)].x;
        points[d][1] = outline[size_t(d)].y;
    }
    return count;
}

// Only x and z of agentPosition count; the heights come from bottom and top. A slice with fewer
// than three outline points has no area and gives false with depth 0.
bool BoxObstaclePenetration(float& depth, const Vector3f* corners, const Vector3f& agentPosition, float radius, float bottom, float top)
{
    Vector2f outlineBuffer[kBoxOutlineScratch];
    Outline2D outline(kMemAI);
    outline.assign_external(outlineBuffer, outlineBuffer + kBoxOutlineScratch);
    outline.clear();
    BoxSliceOutline(outline, corners, bottom, top);
    if (outline.size() > 2)
        return OutlineCirclePenetration(depth, outline, Vector2f(agentPosition.x, agentPosition.z), radius);
    depth = 0.0f;
    return false;
}

bool OutlineCirclePenetration(float& depth, const Outline2D& outline, const Vector2f& q, float radius)
{
    depth = 0.0f;
    const size_t n = outline.size();
    if (n == 0)
        return false;
    // The mean of the corners lies inside a convex outline, so the sectors from it through the
    // edges go once round the plane and q falls in one of them.
    Vector2f m(0.0f, 0.0f);
    for (const Vector2f& p : outline)
        m = m + p;
    m = m * (1.0f / float(n));
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = outline[i == 0 ? n - 1 : i - 1];
        const Vector2f& b = outline[i];
        // q lies in the sector from the mean through this edge.
        const bool afterStart = (a.x - m.x) * (q.y - m.y) - (a.y - m.y) * (q.x - m.x) <= 0.0f;
        const bool beforeEnd = (q.y - m.y) * (b.x - m.x) - (q.x - m.x) * (b.y - m.y) >= 0.0f;
        if (!afterStart || !beforeEnd)
            continue;
        const Vector2f c = ClosestPointOnSegment2D(q, a, b);
        const float distanceSqr = Dot(c - q, c - q);
        // Negative when q is right of the edge, which is inside for a clockwise outline. In a
        // square from -1 to 1 with radius 0.5, q at (0.5, 0) gives depth 1, and q at (1.25, 0)
        // gives 0.25.
        const float side = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        if (side < 0.0f)
        {
            depth = std::sqrt(distanceSqr) + radius;
            return true;
        }
        if (distanceSqr >= radius * radius)
            return false;
        depth = radius - std::sqrt(distanceSqr);
        return true;
    }
    return false;
}

int CapsuleSlice2D(float ends[4], float& sliceRadius, const Vector3f& position, const Vector3f& extents, const Vector3f& axisIn, float bottom,
                   float top)
{
    const CapsuleMeasures capsule = CapsuleRadiusAndHalfHeight(extents);
    const float r = capsule.radius;
    const float h = capsule.halfHeight;
    // Flipping the axis leaves the capsule the same and ensures that lo is never above up, as the
    // cases below assume.
    const Vector3f axis = axisIn.y < 0.0f ? -axisIn : axisIn;
    const float f = axis.y;
    const Vector3f lo = position - axis * h;
    const Vector3f up = position + axis * h;
    const float u = r * (1.0f - f);
    const float span = up.y - lo.y;
    auto along = [&](float s) { return up * s + lo * (1.0f - s); };

    // The band ends below the lower cap's centre, so it cuts that cap at distance g: radius 0.5
    // and g 0.3 leave a circle of radius 0.4.
    if (top < lo.y)
    {
        const float g = lo.y - top;
        if (r < g)
            return kCapsuleSliceNone;
        SetPoint(ends, lo);
        sliceRadius = std::sqrt(r * r - g * g);
        // Without a straight part a tilted capsule is a sphere: one circle at its centre.
        if (f > 0.99f || h == 0.0f)
            return kCapsuleSliceCircle;
        SetPoint(ends + 2, r > up.y - top ? up : along(AxisParameter(u + g, span)));
        return kCapsuleSliceSegment;
    }
    // The band starts above the upper cap's centre and cuts that cap instead.
    if (bottom > up.y)
    {
        const float g = bottom - up.y;
        if (r < g)
            return kCapsuleSliceNone;
        SetPoint(ends, up);
        sliceRadius = std::sqrt(r * r - g * g);
        if (f > 0.99f || h == 0.0f)
            return kCapsuleSliceCircle;
        SetPoint(ends + 2, r > bottom - lo.y ? lo : along(AxisParameter(bottom - lo.y - u, span)));
        return kCapsuleSliceSegment;
    }
    // From here the band meets heights of the axis itself, so the slice has the full radius.
    sliceRadius = r;
    if (h == 0.0f)
    {
        SetPoint(ends, position);
        return kCapsuleSliceCircle;
    }
    // Each end of the axis outside the band is pulled in, but u less far than the band's edge,
    // since a tilted capsule's side reaches past its axis; upright, u is 0. With u 0.2, lo.y 0,
    // span 2, bottom 1 and top 1.5, the segment runs from 0.4 to 0.85 of the axis.
    SetPoint(ends, bottom > lo.y ? along(AxisParameter(bottom - lo.y - u, span)) : lo);
    SetPoint(ends + 2, top < up.y ? along(AxisParameter(u + top - lo.y, span)) : up);
    return kCapsuleSliceSegment;
}

bool CapsuleObstaclePenetration(float& depth, const Vector3f& position, const Vector3f& extents, const Vector3f& axis,
                                const Vector3f& agentPosition, float radius, float bottom, float top)
{
    depth = 0.0f;
    float ends[4];
    float sliceRadius = 0.0f;
    const int slice = CapsuleSlice2D(ends, sliceRadius, position, extents, axis, bottom, top);
    if (slice == kCapsuleSliceNone)
        return false;
    const Vector2f q(agentPosition.x, agentPosition.z);
    const Vector2f a(ends[0], ends[1]);
    // A circle leaves ends[2] and ends[3] unset, so they are read for a segment only.
    const float distance = slice == kCapsuleSliceCircle ? Magnitude(q - a) : Magnitude(ClosestPointOnSegment2D(q, a, Vector2f(ends[2], ends[3])) - q);
    const float p = distance - sliceRadius - radius;
    // Exact touch counts as contact, with depth 0.
    if (p > 0.0f)
        return false;
    depth = -p;
    return true;
}

// The caps add the radius in every direction and the straight part adds its share along each axis:
// radius 0.5 and half height 1, upright, give (0.5, 1.5, 0.5).
Vector3f CapsuleWorldExtents(const Vector3f& extents, const Vector3f& axis)
{
    const CapsuleMeasures capsule = CapsuleRadiusAndHalfHeight(extents);
    return Vector3f(capsule.radius + capsule.halfHeight * std::fabs(axis.x), capsule.radius + capsule.halfHeight * std::fabs(axis.y),
                    capsule.radius + capsule.halfHeight * std::fabs(axis.z));
}

// Sums what each box axis contributes to each world axis: extents (2, 1, 1) turned a quarter about
// y give (1, 1, 2).
Vector3f BoxWorldExtents(const Vector3f& extents, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(xAxis[i]) * extents.x + std::fabs(yAxis[i]) * extents.y + std::fabs(zAxis[i]) * extents.z;
    return out;
}
