#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// Obstacle shapes as convex outlines on the ground plane and as convex volumes. Outline points
// are (x, z) held in (x, y) of a Vector2f; for an edge from a to b, (-(b.y - a.y), b.x - a.x)
// points out of the outline.

// What an obstacle hands to carving: kind 0 capsule, 1 box, anything else carves nothing. A
// capsule takes its radius from the larger of extents x and z and its axis from yAxis; extents.y
// is its half height with the caps.
struct CarveShape
{
    enum
    {
        kCapsule = 0,
        kBox = 1
    };

    int kind;
    Vector3f position;
    Vector3f extents;
    Vector3f xAxis;
    Vector3f yAxis;
    Vector3f zAxis;
    MinMaxAABB bounds;
};

using Outline2D = dynamic_array<Vector2f>;

// The convex outline of the points, which it sorts in place; collinear points are dropped, one
// point gives nothing, two give both.
void ConvexOutline2D(Outline2D& out, Vector2f* points, int count);
// Drops points closer than tolerance to the chord of their neighbours, in one forward pass.
void SimplifyOutline2D(Outline2D& outline, float tolerance);
// Grows the outline outward by distance: one mitred point per corner, two (a bevel) where the
// outline turns by more than a right angle.
void OffsetOutline2D(Outline2D& out, const Outline2D& outline, float distance);

struct CapsuleMeasures
{
    float radius;
    // The straight part's half length; 0 when the caps meet.
    float halfHeight;
};
CapsuleMeasures CapsuleRadiusAndHalfHeight(const Vector3f& extents);

enum
{
    kBoxHullPointCount = 8,
    kCapsuleHullPointCount = 34
};
// Points on the shape relative to centre; the box's corners in the bit order of
// navOrientedBoxCorners.
void BoxHullPoints(Vector3f* out, const CarveShape& shape, const Vector3f& centre);
void CapsuleHullPoints(Vector3f* out, const CarveShape& shape, const Vector3f& centre);

// The planes of the volume that agents of the given bake settings may not enter around the
// points (relative to centre): the outline grown by walkableRadius, reaching walkableHeight below
// the shape and ending at its top; a point p is inside when normal . p + distance <= 0 for every
// plane. False (no planes) when the points cover no area.
bool BuildShapeHull(dynamic_array<Plane>& planes, const CarveShape& shape, const Vector3f& centre, const Vector3f* points, int count,
                    float walkableHeight, float walkableRadius);
