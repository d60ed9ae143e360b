/*
 * Turns a box or capsule into the convex set of planes that bounds the space it blocks, widened
 * for an agent. The hull point functions give points relative to a centre, and BuildShapeHull must
 * get the same centre with them. It flattens the points to x/z, takes their convex outline,
 * simplifies and grows it, and makes a wall plane of each edge before closing the hull below and
 * above. Growing and wall normals both rely on the clockwise order that ConvexOutline2D gives.
 */
#include "Runtime/Navigation/Geometry/ObstacleHull.h"

#include <algorithm>
#include <cmath>

namespace
{
// Positive when the path u, v, w turns right with x right and y up, the reverse of the usual sign:
// (0,0), (0,1), (1,1) gives 1. Zero means that the points are in line or coincide.
float Cross(const Vector2f& u, const Vector2f& v, const Vector2f& w)
{
    return (v.y - u.y) * (w.x - u.x) - (v.x - u.x) * (w.y - u.y);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSqr = Dot(ab, ab);
    if (lengthSqr <= 0.0f)
        return Magnitude(p - a);
    const float t = std::clamp(Dot(p - a, ab) / lengthSqr, 0.0f, 1.0f);
    return Magnitude(p - (a + ab * t));
}

Vector2f UnitOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v * (1.0f / length) : Vector2f(0.0f, 0.0f);
}
} // namespace

// Builds the outline clockwise in two chains, from the leftmost point to the rightmost and back.
// Points in line and duplicates are dropped, so points all on one line leave just two, and callers
// must check for three. The caller's points end up reordered.
void ConvexOutline2D(Outline2D& out, Vector2f* points, int count)
{
    out.clear();
    if (count <= 0)
        return;
    std::sort(points, points + count, [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    out.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i)
    {
        while (out.size() >= 2 && Cross(out[out.size() - 2], out.back(), points[i]) <= 0.0f)
            out.pop_back();
        out.push_back(points[i]);
    }
    const size_t lower = out.size();
    for (int i = count - 2; i >= 0; --i)
    {
        // The size check keeps the way back from removing points of the first chain.
        while (out.size() >= lower + 1 && Cross(out[out.size() - 2], out.back(), points[i]) <= 0.0f)
            out.pop_back();
        out.push_back(points[i]);
    }
    // The way back ends on the starting point again, which is dropped here; a single point
    // therefore gives an empty outline.
    out.pop_back();
}

// Removes corners that lie closer than tolerance to the segment between their neighbours, but
// never goes below two points. After a removal i stays, because the next point has moved into its
// place.
void SimplifyOutline2D(Outline2D& outline, float tolerance)
{
    size_t i = 0;
    while (outline.size() > 2 && i < outline.size())
    {
        const size_t last = outline.size() - 1;
        const Vector2f& previous = outline[i == 0 ? last : i - 1];
        const Vector2f& next = outline[i == last ? 0 : i + 1];
        if (DistanceToSegment(outline[i], previous, next) < tolerance)
            outline.erase(outline.begin() + i);
        else
            ++i;
    }
}

void OffsetOutline2D(Outline2D& out, const Outline2D& outline, float distance)
{
    out.clear();
    const size_t n = outline.size();
    // A sharp corner yields two points, so the result can be twice as long.
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& c = outline[i];
        const Vector2f& p = outline[i == 0 ? n - 1 : i - 1];
        const Vector2f& next = outline[i + 1 == n ? 0 : i + 1];
        const Vector2f e = UnitOrZero(c - p);
        const Vector2f l = UnitOrZero(next - c);
        const float dot = Dot(e, l);
        // The directions oppose each other: the outline turns by more than a right angle. A single
        // mitre point would run ever farther out as the turn nears a full reversal, so the corner
        // is cut off with two points.
        if (dot < -1e-4f)
        {
            const float s = std::fabs(dot) * 0.75f + 0.25f;
            const Vector2f mitre = c + e * (s * distance);
            out.push_back(mitre + Vector2f(-e.y, e.x) * distance);
            out.push_back(mitre + Vector2f(-l.y, l.x) * distance);
            continue;
        }
        const Vector2f m((-e.y - l.y) * 0.5f, (e.x + l.x) * 0.5f);
        // m is the mean of the two outward normals, and dividing by its squared length moves both
        // edges by the full distance. At a right angle with normals (-1,0) and (0,1), k is 0.5,
        // and distance 0.5 moves the corner by (-0.5, 0.5).
        const float k = Dot(m, m);
        out.push_back(k > 0.0f ? c + m * (distance / k) : c + m * distance);
    }
}

// extents.y includes the cap, so the straight part is what remains above the radius: (0.5, 1.5,
// 0.5) gives radius 0.5 and half height 1. A shape too short for its radius becomes a sphere.
CapsuleMeasures CapsuleRadiusAndHalfHeight(const Vector3f& extents)
{
    const float radius = std::max(extents.x, extents.z);
    return CapsuleMeasures{radius, std::max(extents.y - radius, 0.0f)};
}

void BoxHullPoints(Vector3f* out, const CarveShape& shape, const Vector3f& centre)
{
    const Vector3f o = shape.position - centre;
    // The bits of i pick the side on the x, y and z axes: 5 is +x, -y, +z.
    for (int i = 0; i < kBoxHullPointCount; ++i)
    {
        const float sx = (i & 1) != 0 ? 1.0f : -1.0f;
        const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
        out[i] = o + shape.xAxis * (sx * shape.extents.x) + shape.yAxis * (sy * shape.extents.y) + shape.zAxis * (sz * shape.extents.z);
    }
}

void CapsuleHullPoints(Vector3f* out, const CarveShape& shape, const Vector3f& centre)
{
    const CapsuleMeasures capsule = CapsuleRadiusAndHalfHeight(shape.extents);
    const float h = capsule.halfHeight;
    const Vector3f o = shape.position - centre;
    const Vector3f& up = shape.yAxis;
    // The rings sit outside the circle so that the 8-sided hull still contains it.
    const float u = capsule.radius * 1.0823922f;
    // Each cap gets a second ring halfway up its curve, at 45 degrees, scaled by the same 1 /
    // cos(22.5 degrees) as the main ring: radius 1 gives 0.765 both outward and along the axis.
    const float w = capsule.radius * 0.70710677f * 1.0823922f;
    int n = 0;
    for (int i = 0; i < 8; ++i)
    {
        const float angle = (float(i) * 0.125f * 3.1415927f) * 2.0f;
        const Vector3f q = shape.xAxis * std::cos(angle) + shape.zAxis * std::sin(angle);
        out[n++] = o + q * u - up * h;
        out[n++] = o + q * u + up * h;
        out[n++] = o + q * w - up * (w + h);
        out[n++] = o + q * w + up * (w + h);
    }
    out[n++] = o - up * (u + h);
    out[n++] = o + up * (u + h);
}

// Returns false with no planes when the grown outline has fewer than three corners, which also
// covers a count of 0, so points[0] exists further down.
bool BuildShapeHull(dynamic_array<Plane>& planes, const CarveShape& shape, const Vector3f& centre, const Vector3f* points, int count,
                    float walkableHeight, float walkableRadius)
{
    planes.clear();
    Outline2D flat(kMemAI);
    flat.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        flat[size_t(i)] = Vector2f(points[i].x, points[i].z);
    Outline2D outline(kMemAI);
    ConvexOutline2D(outline, flat.data(), count);
    // Simplifying comes before growing, so a dropped corner lay less than a tenth of the coming
    // growth off its neighbours' segment.
    SimplifyOutline2D(outline, walkableRadius * 0.1f);
    Outline2D grown(kMemAI);
    OffsetOutline2D(grown, outline, walkableRadius);
    if (grown.size() < 3)
        return false;

    for (size_t i = 0; i < grown.size(); ++i)
    {
        const Vector2f& a = grown[i];
        const Vector2f& b = grown[i + 1 == grown.size() ? 0 : i + 1];
        const float length = Magnitude(b - a);
        Vector3f normal(0.0f, 0.0f, 0.0f);
        if (length > 1e-5f)
            normal = Vector3f(-(b.y - a.y) / length, 0.0f, (b.x - a.x) / length);
        // The plane is zero on the edge and negative inside: the edge from (-1,-1) to (-1,1) gives
        // normal (-1,0,0) and distance -1. An edge too short for a direction gives a plane of
        // zeros.
        planes.push_back(Plane(normal, -(a.x * normal.x + a.y * normal.z)));
    }

    const Vector3f& e = shape.extents;
    // Weighting each axis by its own y makes the sum point upward whichever way the shape is
    // turned. A level box gives straight up, and so does a cube at any tilt.
    const Vector3f sum = shape.xAxis * (shape.xAxis.y * std::max(e.y, e.z)) + shape.yAxis * (shape.yAxis.y * std::max(e.x, e.z)) +
                         shape.zAxis * (shape.zAxis.y * std::max(e.x, e.y));
    const float sumLength = Magnitude(sum);
    Vector3f up = sumLength > 1e-5f ? sum / sumLength : Vector3f(0.0f, 0.0f, 0.0f);
    if (SqrMagnitude(up) <= 1e-10f)
        up = Vector3f(0.0f, 1.0f, 0.0f);
    float lo = Dot(up, points[0]);
    float hi = lo;
    for (int i = 1; i < count; ++i)
    {
        const float d = Dot(up, points[i]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // The lower side is moved down by walkableHeight, so ground that close beneath the shape falls
    // inside the hull too; the upper side stays at the highest point.
    planes.push_back(Plane(-up, lo - walkableHeight));
    planes.push_back(Plane(up, -hi));
    // A shape tilted by more than 10 degrees is also closed by level planes.
    if (std::fabs(up.y) <= 0.9848077f)
    {
        // The bounds are not relative to centre as the points are, hence the subtraction: minimum
        // 5, centre 4 and walkableHeight 2 close the hull at -1.
        planes.push_back(Plane(Vector3f(0.0f, -1.0f, 0.0f), shape.bounds.m_Min.y - centre.y - walkableHeight));
        planes.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), -(shape.bounds.m_Max.y - centre.y)));
    }
    return true;
}
