#pragma once

// Quaternion and transform arithmetic over float4 and xform: Hamilton products, conjugates,
// rotations of vectors, inverses and the heading part of a rotation.

#include <cmath>

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
float4 QuatMul(const float4& a, const float4& b);
inline float4 QuatConj(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
// q / |q|; a quaternion of length 0 becomes the identity. Inline: every blend of rotations calls it.
inline float4 QuatNormalize(const float4& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSquared == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float scale = 1.0f / std::sqrt(lengthSquared);
    return float4(q.x * scale, q.y * scale, q.z * scale, q.w * scale);
}
// v rotated by q (x, y, z; w is 0).
float4 QuatRotate(const float4& q, const float4& v);
// The rotation about y by the degrees, the angle first wrapped into [-pi, pi].
float4 QuatAboutY(float degrees);
// normalise((0, q.y, 0, q.w)): the part of q that turns about the vertical.
inline float4 Heading(const float4& q)
{
    return QuatNormalize(float4(0.0f, q.y, 0.0f, q.w));
}

xform Inverse(const xform& x);
// The child's transform under parent, from both in one space: inverse(parent) ∘ global with the
// scale divided after the rotation.
xform RelativeTo(const xform& parent, const xform& global);
// Translation and rotation as given, scale 1.
inline xform MakeXform(const float4& t, const float4& q)
{
    xform result;
    result.t = t;
    result.q = q;
    return result;
}
} // namespace torvane
