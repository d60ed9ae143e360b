/*
 * Pairs a centre with a radius in 16 bytes; the constructor stores both as given.
 */
#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c),
                                                   radius(r) {}
};

static_assert(sizeof(Sphere) == 16);
