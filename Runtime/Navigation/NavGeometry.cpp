/*
 * Measures and tests points, segments, triangles and convex polygons. The functions keep no state
 * and write only to the caller's outputs. navPointInConvexPoly and navIntersectSegmentPoly2D
 * depend on the winding: navTriArea2D of an edge and an inner point has to be positive. The
 * crossing count and the overlap test work for either winding.
 */
#include "Runtime/Navigation/NavGeometry.h"

#include <cmath>

float navVdist(const float* a, const float* b)
{
    return std::sqrt(navVdistSqr(a, b));
}

float navVdist2D(const float* a, const float* b)
{
    return std::sqrt(navVdist2DSqr(a, b));
}

float navDistancePointSegmentSqr2D(const float* p, const float* a, const float* b, float& t)
{
    const float abx = b[0] - a[0], abz = b[2] - a[2];
    const float dx = p[0] - a[0], dz = p[2] - a[2];
    const float lengthSqr = abx * abx + abz * abz;
    // A segment of no length keeps t at 0 and measures to a, instead of dividing by zero.
    t = lengthSqr > 0.0f ? (abx * dx + abz * dz) / lengthSqr : 0.0f;
    // Clamping moves the foot of the perpendicular onto the segment: with a at x 0, b at x 4 and p
    // at x 6, t goes from 1.5 to 1 and b is the closest point.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = a[0] + t * abx - p[0], ez = a[2] + t * abz - p[2];
    return ex * ex + ez * ez;
}

float navDistancePointSegmentSqr(const float* p, const float* a, const float* b, float& t)
{
    float ab[3], d[3];
    navVsub(ab, b, a);
    navVsub(d, p, a);
    const float lengthSqr = navVdot(ab, ab);
    t = lengthSqr > 0.0f ? navVdot(ab, d) / lengthSqr : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float q[3];
    navVlerp(q, a, b, t);
    return navVdistSqr(q, p);
}

// Finds the part of the triangle nearest to p by trying a, b, edge ab, c, edge ac, edge bc and
// then the face. The order matters, because the later formulas rely on the earlier regions having
// been ruled out.
void navClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    navVsub(ab, b, a);
    navVsub(ac, c, a);
    navVsub(ap, p, a);
    const float d1 = navVdot(ab, ap), d2 = navVdot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return navVcopy(out, a);
    float bp[3];
    navVsub(bp, p, b);
    const float d3 = navVdot(ab, bp), d4 = navVdot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return navVcopy(out, b);
    // vc, and vb and va below, are the unnormalised barycentric weights of c, b and a; a weight
    // that is not positive puts p on or beyond the opposite edge.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        // d1 and -d3 are in proportion to the distances from a and from b along the edge: d1 = 1
        // and d3 = -3 give v = 1 / 4.
        const float v = d1 / (d1 - d3);
        return navVlerp(out, a, b, v);
    }
    float cp[3];
    navVsub(cp, p, c);
    const float d5 = navVdot(ab, cp), d6 = navVdot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return navVcopy(out, c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        return navVlerp(out, a, c, w);
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return navVlerp(out, b, c, w);
    }
    const float denominator = 1.0f / (va + vb + vc);
    const float v = vb * denominator, w = vc * denominator;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + ab[i] * v + ac[i] * w;
}

bool navHeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    float d0[3], d1[3], d2[3];
    navVsub(d0, c, a);
    navVsub(d1, b, a);
    navVsub(d2, p, a);
    const float dot00 = d0[0] * d0[0] + d0[2] * d0[2];
    const float dot01 = d0[0] * d1[0] + d0[2] * d1[2];
    const float dot02 = d0[0] * d2[0] + d0[2] * d2[2];
    const float dot11 = d1[0] * d1[0] + d1[2] * d1[2];
    const float dot12 = d1[0] * d2[0] + d1[2] * d2[2];
    const float denominator = dot00 * dot11 - dot01 * dot01;
    // u weighs the edge to c and w the edge to b. Both are solved in x/z only, so h is the height
    // straight above or below p.
    const float u = (dot11 * dot02 - dot01 * dot12) / denominator;
    const float w = (dot00 * dot12 - dot01 * dot02) / denominator;
    // The slack lets a point on an edge count as inside despite rounding.
    const float kEpsilon = 0.0001f;
    // A degenerate triangle gives NaN, which fails every comparison: never inside.
    if (u >= -kEpsilon && w >= -kEpsilon && (u + w) <= 1.0f + kEpsilon)
    {
        h = a[1] + d0[1] * u + d1[1] * w;
        return true;
    }
    return false;
}

bool navPointInConvexPoly(const float* p, const float* verts, int n)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* a = &verts[j * 3];
        const float* b = &verts[i * 3];
        // Only a strictly negative side rejects, so the border counts as inside. For the edge from
        // (0, 0) to (0, 1) in x/z, points with x >= 0 pass.
        if ((b[2] - a[2]) * (p[0] - a[0]) < (b[0] - a[0]) * (p[2] - a[2]))
            return false;
    }
    return true;
}

bool navDistancePointPolyEdgesSqr(const float* p, const float* verts, int n, float* distances, float* t)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Each edge crossed on the way from p towards larger x toggles inside. The half-open
        // comparison of z counts a shared corner once and leaves out edges of constant z, so the
        // division is never by zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        distances[j] = navDistancePointSegmentSqr2D(p, vj, vi, t[j]);
    }
    return inside;
}

// Narrows [tmin, tmax] edge by edge. In the square (0, 0), (0, 1), (1, 1), (1, 0) a segment from x
// -1 to x 3 at z 0.5 enters through edge 0 at t 0.25 and leaves through edge 2 at t 0.5. segMin or
// segMax stays -1 when no edge cuts that end of the segment.
bool navIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int n, float& tmin, float& tmax, int& segMin, int& segMax)
{
    const float kEpsilon = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    float dir[3];
    navVsub(dir, p1, p0);
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        float edge[3], diff[3];
        navVsub(edge, &verts[i * 3], &verts[j * 3]);
        navVsub(diff, p0, &verts[j * 3]);
        const float num = edge[2] * diff[0] - edge[0] * diff[2];
        const float den = dir[2] * edge[0] - dir[0] * edge[2];
        if (std::fabs(den) < kEpsilon)
        {
            // A segment parallel to the edge does not cross it, so one that starts outside misses
            // the polygon altogether.
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        if (den < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else if (t < tmax)
        {
            tmax = t;
            segMax = j;
            if (tmax < tmin)
                return false;
        }
    }
    return true;
}

namespace
{
void ProjectPoly(const float* axis, const float* poly, int n, float& rmin, float& rmax)
{
    rmin = rmax = axis[0] * poly[0] + axis[2] * poly[2];
    for (int i = 1; i < n; ++i)
    {
        const float d = axis[0] * poly[i * 3] + axis[2] * poly[i * 3 + 2];
        rmin = d < rmin ? d : rmin;
        rmax = d > rmax ? d : rmax;
    }
}

bool SeparatedByEdgesOf(const float* edges, int ne, const float* a, int na, const float* b, int nb)
{
    const float kEpsilon = 0.0001f;
    for (int i = 0, j = ne - 1; i < ne; j = i++)
    {
        const float* va = &edges[j * 3];
        const float* vb = &edges[i * 3];
        const float normal[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly(normal, a, na, amin, amax);
        ProjectPoly(normal, b, nb, bmin, bmax);
        // An overlap smaller than kEpsilon counts as separated, so polygons that merely share an
        // edge do not overlap. The normal is not of unit length, so the projections, but not the
        // margin, scale with the edge.
        if (bmax < amin + kEpsilon || amax - kEpsilon < bmin)
            return true;
    }
    return false;
}
}

bool navOverlapPolyPoly2D(const float* a, int na, const float* b, int nb)
{
    // Two convex shapes that are apart have a separating line parallel to an edge of one of them,
    // so the edges of both must be tried.
    return !SeparatedByEdgesOf(a, na, a, na, b, nb) && !SeparatedByEdgesOf(b, nb, a, na, b, nb);
}

void navOrientedBoxCorners(float* corners, const float* center, const float* halfExtents, const float* axisX, const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = (i & 1) ? halfExtents[0] : -halfExtents[0];
        const float sy = (i & 2) ? halfExtents[1] : -halfExtents[1];
        const float sz = (i & 4) ? halfExtents[2] : -halfExtents[2];
        for (int k = 0; k < 3; ++k)
            corners[i * 3 + k] = center[k] + sx * axisX[k] + sy * axisY[k] + sz * axisZ[k];
    }
}
