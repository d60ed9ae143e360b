#pragma once

// The conversions of bound values that binding (the defaults) and the write-back share.

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Torvane/MathTypes.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

namespace torvane
{
namespace animation
{
inline const Quaternionf kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);

// A zero-length rotation is written as the identity. In four lanes at once, with the squares
// summed in x, y, z, w order: the same result as component by component.
inline Quaternionf NormalizedRotation(const float4& q)
{
    FloatLanes lanes;
    std::memcpy(&lanes, &q, sizeof(lanes));
    const FloatLanes squares = lanes * lanes;
    const float lengthSquared = squares[0] + squares[1] + squares[2] + squares[3];
    if (lengthSquared <= 0.0f)
        return kIdentityRotation;
    const FloatLanes scaled = lanes * (1.0f / std::sqrt(lengthSquared));
    Quaternionf rotation;
    static_assert(sizeof(rotation) == sizeof(scaled));
    std::memcpy(&rotation, &scaled, sizeof(rotation));
    return rotation;
}

// Four rotations at once, each as NormalizedRotation makes it: the four lengths' squares summed
// lane by lane in x, y, z, w order, each component scaled by its own rotation's one over the
// length (correctly rounded lane by lane as one by one), and a zero-length one the identity.
inline void NormalizedRotations(const float4* q, Quaternionf (&rotations)[4])
{
    // The rotations' x, y, z and w across the four.
    FloatLanes v[4];
    std::memcpy(v, q, sizeof(v));
    TransposeLanes(v);
    const FloatLanes lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
    const FloatLanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const FloatLanes inverse = one / LaneSquareRoots(lengthSquared);
    const IntLanes kept = ~(lengthSquared <= 0.0f);
    for (int c = 0; c < 3; ++c)
        v[c] = FloatLanes(IntLanes(v[c] * inverse) & kept);
    v[3] = FloatLanes((IntLanes(v[3] * inverse) & kept) | (IntLanes(one) & ~kept));
    TransposeLanes(v);
    static_assert(sizeof(rotations) == sizeof(v));
    std::memcpy(rotations, v, sizeof(v));
}

inline Vector3f ToVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace animation
} // namespace torvane
