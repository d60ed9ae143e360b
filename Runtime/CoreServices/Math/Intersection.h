#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Sphere.h"

class Matrix4x4f;
struct Quaternionf;

// Closest point of the box to point and the squared distance; a point inside is its own closest point.
void CalculateClosestPoint(const Vector3f& point, const AABB& aabb, Vector3f& outPoint, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& point, const AABB& aabb);

void TransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result);
void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& result);
// The box seen from the local space of position and rotation.
void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result);
// Bounds of the eight transformed corners.
void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& m, AABB& result);
void TransformAABBSlow(const MinMaxAABB& aabb, const Matrix4x4f& m, MinMaxAABB& result);

// Touching boxes do not intersect; the inclusive form and MinMaxAABBsOverlap count them.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& result);
bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere);
// m places the box in the world; transformKind: 0 no scale, bit 1 uniform, bit 2 non-uniform.
bool IntersectTransformedAABBSphere(const AABB& aabb, const Matrix4x4f& m, int transformKind, const Sphere& sphere);

// False when the box is wholly outside any plane; true for a count of 0 or less.
bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int planeCount);
// Tests plane i only when bit i of mask is set.
bool IntersectAABBPlaneBoundsMask(const AABB& aabb, const Plane* planes, unsigned mask);
// Packs planes four at a time (x, y, z, d lanes); the count is rounded up to a multiple of 4 and the
// last group is padded with the last plane. out needs room for the padded count. Returns it.
int PrepareOptimizedPlanes(const Plane* planes, int planeCount, float* outPacked);
bool IntersectAABBOptimizedPlanes(const AABB& aabb, const float* packedPlanes, int paddedCount);
// How far the point lies outside the nearest plane it is behind; 0 when inside all.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount);

// t is written even when the plane lies behind the origin.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& result);
// Two-sided.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// tNear is negative when the origin is inside.
bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& tNear, float& tFar);
bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& tNear);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);
