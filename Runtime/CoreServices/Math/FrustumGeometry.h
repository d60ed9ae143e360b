#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"

class Matrix4x4f;

using Vector3fList = std::vector<Vector3f, stl_allocator<Vector3f, kMemGeometryId>>;

// Corners of the clip cube [-1, 1]³ mapped through m with a divide by w, near face ring first
// (see MinMaxAABB::GetVertices); a corner where |w| <= 1e-7 is placed at the origin.
// With the inverse view-projection matrix these are a camera frustum's world corners.
void GetFrustumCorners(const Matrix4x4f& m, Vector3f outCorners[8]);
// Corners of the depth slice between the fractions nearT and farT.
void LerpFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearT, float farT);
void CalculateBoundingSphereOfCorners(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// Coplanar points give a non-finite result.
void CircumsphereOf4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
// Apex, then the four far corners of a spot light's pyramid; k is the cotangent of half the angle.
void GetSpotLightPyramidPoints(const Matrix4x4f& m, Vector3f outPoints[5], float range, float k);

// Largest input ClipPolygonByPlane takes: its output (at most 1.5 × the input) must fit a byte count.
enum
{
    kMaxClipPolygonVertices = 170
};

// Sutherland-Hodgman clip keeping the side where the plane distance is 0 or more. outVertices needs
// room for 1.5 × count vertices; every crossing point is also appended at
// crossingBuffer[crossingCount++], which needs room for count more points. False when nothing is
// left, for fewer than 3 vertices, and (logged) for more than kMaxClipPolygonVertices.
bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& crossingCount, Vector3f* crossingBuffer);

// Clips every polygon (vertices one after another, counts per polygon) by the plane, projects the
// kept vertices by m with a divide by w and widens bounds by them; x and y end clamped to [-1, 1].
// Returns the last polygon's clip result. Input beyond the working storage (64 polygons, 128 kept
// vertices, 128 crossing points) is refused with a logged error and false, bounds untouched.
bool ProjectedBoundsOfClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);

// Appends to out the part of the frustum (ring-ordered corners) inside box, each kept point
// followed by its projection against direction onto the box's far boundary when there is one.
void ClipFrustumByAABB(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, Vector3fList& out);
