#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/Geometry/ObstacleHull.h"

// What an agent between heights bottom and top sees of an obstacle on the ground plane. Box
// corners are the 8 world points in the bit order of navOrientedBoxCorners; 2D results are (x, z).

// The slab of a box between its planes has at most 12 corners, so outlines of a slice fit these
// scratch sizes; larger inputs move to the heap.
enum
{
    kBoxSlicePointScratch = 12,
    kBoxOutlineScratch = 13
};

// The (x, z) of the corners strictly between bottom and top and of the box edges' crossings of
// top, then bottom; nothing unless there are exactly 8 corners.
void BoxSliceOutlinePoints(Outline2D& out, const Vector3f* corners, int cornerCount, float bottom, float top);
// The slice's convex outline: points[d] is outline point d and segments[d] the edge from it to the
// next point, shifted outward by offset (x0, z0, x1, z1). 0 when the outline has 2 points or fewer.
int BoxObstacleSegments(float (&segments)[kBoxOutlineScratch][4], float (&points)[kBoxOutlineScratch][2], const Vector3f* corners,
                        float bottom, float top, float offset);
// How far a circle of radius at the agent's (x, z) reaches into the slice of the box.
bool BoxObstaclePenetration(float& depth, const Vector3f* corners, const Vector3f& agentPosition, float radius, float bottom, float top);
// Depth of a circle at q in the outline: inside, the distance to the edge of q's sector plus the
// radius; outside, the radius less that distance.
bool OutlineCirclePenetration(float& depth, const Outline2D& outline, const Vector2f& q, float radius);

enum
{
    kCapsuleSliceNone = 0,
    kCapsuleSliceCircle = 1,
    kCapsuleSliceSegment = 2
};
// The capsule between bottom and top as a circle (ends[0..1]) or a rounded segment (ends[0..3])
// of sliceRadius.
int CapsuleSlice2D(float ends[4], float& sliceRadius, const Vector3f& position, const Vector3f& extents, const Vector3f& axis, float bottom,
                   float top);
bool CapsuleObstaclePenetration(float& depth, const Vector3f& position, const Vector3f& extents, const Vector3f& axis,
                                const Vector3f& agentPosition, float radius, float bottom, float top);

// Half extents of the shape's world box.
Vector3f CapsuleWorldExtents(const Vector3f& extents, const Vector3f& axis);
Vector3f BoxWorldExtents(const Vector3f& extents, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
