/*
 * Describes the points origin + direction * t; t is a distance only when direction has unit
 * length, which the constructor does not enforce.
 */
#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o),
                                                          direction(d) {}

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};

static_assert(sizeof(Ray) == 24, "Ray is passed to scripts by layout");
