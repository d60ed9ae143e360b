#pragma once

// Vector helpers and the fast approximations of the humanoid runtime: sine and cosine from one odd
// polynomial, the arctangent and arcsine polynomials, and a reciprocal square root refined by two
// Newton steps. Pose conversions, retargeting and IK share them, so one set of numbers is behaviour.

#include <cmath>

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
namespace humanmath
{
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;

inline float4 Add(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 Sub(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 Mul(const float4& a, float k)
{
    return float4(a.x * k, a.y * k, a.z * k, a.w * k);
}
inline float4 Mul(const float4& a, const float4& b)
{
    return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline float Dot3(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float4 Cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float4 Vector(const float4& a)
{
    return float4(a.x, a.y, a.z, 0.0f);
}

// 1 / sqrt(x) from the estimate and two Newton steps; 0 for x at or below 0.
inline float RSqrt(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    float y = 1.0f / std::sqrt(x);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}
inline float Length3(const float4& a)
{
    const float squared = Dot3(a, a);
    return squared * RSqrt(squared);
}
// The zero vector stays zero.
inline float4 Normalize3(const float4& a)
{
    return Mul(Vector(a), RSqrt(Dot3(a, a)));
}

// Sine and cosine of an angle in radians from the odd polynomial on the triangle-wave reduction.
void SinCos(float angle, float& sine, float& cosine);
// atan over the whole line from the polynomial on [0, 1], folded.
float Atan(float u);
float Atan2(float y, float x);
// asin on [-1, 1] from the polynomial on [0, 1] (the argument clamped).
float Asin(float a);
// acos as π/2 − asin, the argument clamped to [-1, 1].
float Acos(float a);

// The rotation about the unit axis by the angle (radians), half-angle sine and cosine from SinCos.
float4 QuatAxisAngle(const float4& axis, float angle);
// The shortest rotation turning direction from onto direction to; exactly opposite directions give
// a half turn about an axis perpendicular to them, a zero direction the identity.
float4 QuatFromTo(const float4& from, const float4& to);
// Sign-aligned linear blend of two rotations, normalised.
float4 QuatNLerp(const float4& a, const float4& b, float weight);
// The rotation's unit x axis.
float4 QuatXAxis(const float4& q);
// x^4 for x in [0, 1] through the fast base-2 logarithm and exponential.
float FastPow4(float x);
} // namespace humanmath
} // namespace torvane
