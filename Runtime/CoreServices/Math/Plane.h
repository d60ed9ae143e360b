#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

// Signed distance of p is n·p + d; a point with distance 0 or more is inside.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n),
                                                  distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16, "planes are packed as four floats");
