#pragma once

// Geometry shared by the navigation mesh and its queries. Points are float[3], the ground is the
// x/z plane with y up; "2D" means measured in x/z.

inline void navVcopy(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
inline void navVsub(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void navVadd(float* out, const float* a, const float* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}
// out = a + (b - a) * t
inline void navVlerp(float* out, const float* a, const float* b, float t)
{
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
    out[2] = a[2] + (b[2] - a[2]) * t;
}
inline float navVdot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float navVdistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
float navVdist(const float* a, const float* b);
inline float navVdist2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
float navVdist2D(const float* a, const float* b);
// Equal when the squared 3D distance is below 2^-28.
inline bool navVequal(const float* a, const float* b) { return navVdistSqr(a, b) < 3.7252903e-9f; }
// Twice the signed x/z area of triangle abc.
inline float navTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

float navDistancePointSegmentSqr2D(const float* p, const float* a, const float* b, float& t);
float navDistancePointSegmentSqr(const float* p, const float* a, const float* b, float& t);
void navClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
bool navHeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// verts holds n points of 3 floats; boundary points are inside.
bool navPointInConvexPoly(const float* p, const float* verts, int n);
// Whether p is inside (crossing number), and per edge j (vertex j to j + 1) its squared distance
// and parameter.
bool navDistancePointPolyEdgesSqr(const float* p, const float* verts, int n, float* distances, float* t);
bool navIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int n, float& tmin, float& tmax, int& segMin, int& segMax);
bool navOverlapPolyPoly2D(const float* a, int na, const float* b, int nb);
// corners receives 8 points: corner i takes the negative sign of the x, y and z terms when bit 0,
// 1 or 2 of i is clear.
void navOrientedBoxCorners(float* corners, const float* center, const float* halfExtents, const float* axisX, const float* axisY, const float* axisZ);
