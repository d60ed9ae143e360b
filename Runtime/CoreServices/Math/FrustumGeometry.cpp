/*
 * Computes frustum corners, depth slices and enclosing spheres, and clips polygons against planes
 * and boxes. Corner arrays hold the near ring in 0-3 and the far ring in 4-7, so corners k and k +
 * 4 share a depth edge; the slicing, sphere and box code index by that order. ClipPolygonByPlane
 * is the common clipping step: ProjectedBoundsOfClippedPolygons runs it once per polygon, while
 * ClipFrustumByAABB runs it over all faces for one box plane after another, each pass consuming
 * the previous pass's polygons. No state outlives a call.
 */
#include "Runtime/CoreServices/Math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

namespace
{
// The clip cube's corners in ring order.
const Vector3f kClipCorners[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                  Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // The negated comparison also sends a NaN w to the origin, which a plain <= test would let
    // through to the division.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f::zero();
    return m.MultiplyPoint3(p) / w;
}

Vector3f LerpPoint(const Vector3f& p, const Vector3f& q, float t)
{
    return q * t + p * (1.0f - t);
}
} // namespace

void GetFrustumCorners(const Matrix4x4f& m, Vector3f outCorners[8])
{
    for (int k = 0; k < 8; ++k)
        outCorners[k] = ProjectPoint(m, kClipCorners[k]);
}

void LerpFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearT, float farT)
{
    // Each depth edge is read twice, for the near and the far result, so the slice is built in a
    // local array; outCorners may then be the same array as corners.
    Vector3f result[8];
    for (int k = 0; k < 4; ++k)
    {
        result[k] = LerpPoint(corners[k], corners[k + 4], nearT);
        result[k + 4] = LerpPoint(corners[k], corners[k + 4], farT);
    }
    std::copy(result, result + 8, outCorners);
}

void CalculateBoundingSphereOfCorners(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    // Four corners stand for all eight. In a frustum symmetric about its axis the other four lie
    // at the same distances from a centre on that axis.
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[3];
    const Vector3f& p2 = corners[5];
    const Vector3f& p3 = corners[7];

    // Corners 5 and 7 are opposite on the far ring, so the first candidate is centred on the far
    // face with half its diagonal as radius. It wins for wide, short frusta, where the near
    // corners already fall inside it.
    Vector3f center = (p2 + p3) * 0.5f;
    float radiusSqr = SqrMagnitude(p2 - center);
    if (SqrMagnitude(p0 - center) <= radiusSqr && SqrMagnitude(p1 - center) <= radiusSqr)
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSqr);
        return;
    }
    center = (p0 + p1) * 0.5f;
    radiusSqr = SqrMagnitude(p0 - center);
    if (SqrMagnitude(p2 - center) <= radiusSqr && SqrMagnitude(p3 - center) <= radiusSqr)
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSqr);
        return;
    }
    // Neither candidate holds all four points, so the sphere is made to pass through every one of
    // them.
    const Vector3f points[4] = {p0, p1, p2, p3};
    CircumsphereOf4Points(points, outCenter, outRadius);
}

void CircumsphereOf4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    // Cramer's rule on the sphere equation: a has rows (x, y, z, 1), and dx, dy and dz replace one
    // coordinate column by the squared length s. Each centre coordinate is that determinant over
    // 2·det(a), and the squared radius is |centre|² - det(c) / det(a). For four points at distance
    // 1 from the origin, the s column equals the ones column, so the centre is 0; det(c) is then
    // -det(a), which gives radius 1.
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float s = SqrMagnitude(p);
        const float rows[5][4] = {{p.x, p.y, p.z, 1.0f}, {s, p.y, p.z, 1.0f}, {p.x, s, p.z, 1.0f}, {p.x, p.y, s, 1.0f}, {s, p.x, p.y, p.z}};
        Matrix4x4f* matrices[5] = {&a, &dx, &dy, &dz, &c};
        for (int k = 0; k < 5; ++k)
            for (int col = 0; col < 4; ++col)
                matrices[k]->Get(i, col) = rows[k][col];
    }
    const double detA = Determinant4x4(a);
    const double scale = 0.5 / detA;
    const double cx = Determinant4x4(dx) * scale;
    const double cy = Determinant4x4(dy) * scale;
    const double cz = Determinant4x4(dz) * scale;
    outCenter = Vector3f(float(cx), float(cy), float(cz));
    outRadius = float(std::sqrt(cx * cx + cy * cy + cz * cz - Determinant4x4(c) / detA));
}

void GetSpotLightPyramidPoints(const Matrix4x4f& m, Vector3f outPoints[5], float range, float k)
{
    // Half the width of the far square: range 10 with k = 2 gives 5. The pyramid opens along local
    // +z before m places it.
    const float s = range / k;
    outPoints[0] = m.GetPosition();
    outPoints[1] = m.MultiplyPoint3(Vector3f(-s, -s, range));
    outPoints[2] = m.MultiplyPoint3(Vector3f(s, -s, range));
    outPoints[3] = m.MultiplyPoint3(Vector3f(s, s, range));
    outPoints[4] = m.MultiplyPoint3(Vector3f(-s, s, range));
}

bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& crossingCount, Vector3f* crossingBuffer)
{
    // outCount is reset on every call, but crossingCount is not: it continues from the caller's
    // value, so crossings of several polygons can be gathered in one buffer. The caller sets it to
    // 0 first.
    outCount = 0;
    if (count < 3)
        return false;
    if (count > kMaxClipPolygonVertices)
    {
        ErrorStringMsg("Cannot clip a polygon of %d vertices (at most %d).", count, int(kMaxClipPolygonVertices));
        return false;
    }
    int emitted = 0;
    // Each step handles the edge a to b and emits the crossing before b, which keeps the vertex
    // order. A triangle with distances 1, 1, -1 emits vertex 1, a crossing, a second crossing and
    // vertex 0: four vertices, two crossings. outVertices must not overlap vertices, since vertex
    // 0 is read again by the last edge.
    for (int k = 0; k < count; ++k)
    {
        const Vector3f& a = vertices[k];
        const Vector3f& b = vertices[(k + 1) % count];
        const bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        if (aInside != bInside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(a, b, plane, crossing))
            {
                outVertices[emitted++] = crossing;
                crossingBuffer[crossingCount++] = crossing;
            }
        }
        if (bInside)
            outVertices[emitted++] = b;
    }
    outCount = uint8_t(emitted);
    return emitted != 0;
}

bool ProjectedBoundsOfClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    enum
    {
        kMaxPolygons = 64,
        kMaxKept = 128,
        kMaxCrossings = 128
    };
    if (polygonCount > kMaxPolygons)
    {
        ErrorStringMsg("Cannot project %d clipped polygons (at most %d).", polygonCount, int(kMaxPolygons));
        return false;
    }

    Vector3f kept[kMaxKept];
    int keptCount = 0;
    int crossingTotal = 0;
    bool lastResult = false;
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        // Clip into scratch big enough for any polygon, then check what it produced fits.
        Vector3f clipped[kMaxClipPolygonVertices * 3 / 2 + 1];
        // An edge crosses the plane at most once, so one slot per vertex is enough. These points
        // only count towards the limit; the clipped polygon already contains them.
        Vector3f crossings[kMaxClipPolygonVertices];
        uint8_t clippedCount = 0;
        uint8_t crossingCount = 0;
        // A polygon that is cut away or refused leaves clippedCount at 0 and adds nothing, yet the
        // input pointer still moves past its vertices. The final result can therefore be false
        // although earlier polygons widened the bounds.
        lastResult = ClipPolygonByPlane(counts[i], polygon, plane, clippedCount, clipped, crossingCount, crossings);
        if (keptCount + clippedCount > kMaxKept || crossingTotal + crossingCount > kMaxCrossings)
        {
            ErrorStringMsg("Clipped polygons exceed the working storage (%d kept vertices, %d crossing points).",
                           int(kMaxKept), int(kMaxCrossings));
            return false;
        }
        std::copy(clipped, clipped + clippedCount, kept + keptCount);
        keptCount += clippedCount;
        crossingTotal += crossingCount;
        polygon += counts[i];
    }

    MinMaxAABB result = bounds;
    for (int i = 0; i < keptCount; ++i)
        result.Encapsulate(ProjectPoint(m, kept[i]));
    // Only x and y are limited; z keeps the projected depth range.
    result.m_Min.x = std::max(result.m_Min.x, -1.0f);
    result.m_Min.y = std::max(result.m_Min.y, -1.0f);
    result.m_Max.x = std::min(result.m_Max.x, 1.0f);
    result.m_Max.y = std::min(result.m_Max.y, 1.0f);
    bounds = result;
    return lastResult;
}

namespace
{
using TempPoints = std::vector<Vector3f, stl_allocator<Vector3f, kMemTempAllocId>>;
using TempCounts = std::vector<int, stl_allocator<int, kMemTempAllocId>>;

// Where the ray p - t·D (0 <= t <= 1e30) leaves the box, tested slab by slab (z, y, x).
bool ExitPointAgainstDirection(const Vector3f& p, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    float tNear = 0.0f;
    float tFar = 1e30f;
    // The walk goes against direction. With a box from 0 to 10 in y, p.y = 4 and direction (0, -1,
    // 0), the y slab gives t1 = -4 and t2 = 6, so the exit lies at y = 10.
    const Vector3f d = -direction;
    for (int axis = 2; axis >= 0; --axis)
    {
        // Parallel to this slab the ray never crosses its faces: it either stays between them and
        // sets no limit, or misses the box. This also avoids dividing by almost zero.
        if (std::fabs(d[axis]) <= 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / d[axis];
        float t2 = (box.m_Max[axis] - p[axis]) / d[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    exit = p - direction * tFar;
    return true;
}
} // namespace

void ClipFrustumByAABB(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, Vector3fList& out)
{
    // The normals point into the box, so the side ClipPolygonByPlane keeps is the interior.
    const Plane planes[6] = {Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
                             Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
                             Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z)};
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

    // The polygons lie back to back in points, with one entry in counts for each. A corner belongs
    // to three faces, so the 8 corners become 24 points, and repeated points reach out as well.
    TempPoints points;
    TempCounts counts;
    for (const auto& face : kFaces)
    {
        for (int index : face)
            points.push_back(corners[index]);
        counts.push_back(4);
    }

    for (int p = 0; p < 6 && !counts.empty(); ++p)
    {
        TempPoints clippedPoints;
        TempCounts clippedCounts;
        TempPoints crossings;
        uint8_t crossingCount = 0;
        size_t offset = 0;
        for (int count : counts)
        {
            const size_t keptStart = clippedPoints.size();
            // ClipPolygonByPlane writes through raw pointers, so room for the largest result is
            // made first: 7 slots for a quad. The surplus is trimmed once keptCount is known.
            clippedPoints.resize(keptStart + size_t(count) * 3 / 2 + 1);
            crossings.resize(size_t(crossingCount) + size_t(count));
            // crossingCount is a byte and would wrap past 255, so the worst case, a crossing on
            // every edge, is checked before clipping. Returning here leaves out unchanged.
            if (crossingCount + count > 255)
            {
                ErrorString("Too many crossing points while clipping a frustum by a box.");
                return;
            }
            uint8_t keptCount = 0;
            ClipPolygonByPlane(count, points.data() + offset, planes[p], keptCount, clippedPoints.data() + keptStart,
                               crossingCount, crossings.data());
            clippedPoints.resize(keptStart + keptCount);
            // Empty polygons get no entry, which keeps counts in step with clippedPoints.
            if (keptCount != 0)
                clippedCounts.push_back(keptCount);
            offset += size_t(count);
        }
        // The crossing points close the cut; the last plane's cap is not needed.
        if (p < 5 && crossingCount != 0)
        {
            clippedPoints.insert(clippedPoints.end(), crossings.begin(), crossings.begin() + crossingCount);
            clippedCounts.push_back(crossingCount);
        }
        points.swap(clippedPoints);
        counts.swap(clippedCounts);
    }
    if (counts.empty())
        return;

    // Every point yields itself and at most one exit point, hence twice the count.
    out.reserve(out.size() + points.size() * 2);
    for (const Vector3f& p : points)
    {
        out.push_back(p);
        Vector3f exit;
        if (ExitPointAgainstDirection(p, direction, box, exit))
            out.push_back(exit);
    }
}
