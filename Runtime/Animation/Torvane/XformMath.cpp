/*
 * Computes the out-of-line quaternion products, vector rotations and relative transforms. Inverse
 * and RelativeTo undo a rotation by rotating with the conjugate, which is the inverse only for a
 * unit quaternion, so the rotations passed in must be normalised. Both also divide by the scale
 * components, which must therefore be non-zero.
 */
#include "Runtime/Animation/Torvane/XformMath.h"

#include <cmath>

namespace torvane
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

float4 QuatRotate(const float4& q, const float4& v)
{
    // v + 2w(u × v) + 2u × (u × v), u the vector part of q.
    const float cx = q.y * v.z - q.z * v.y;
    const float cy = q.z * v.x - q.x * v.z;
    const float cz = q.x * v.y - q.y * v.x;
    const float tx = 2.0f * cx;
    const float ty = 2.0f * cy;
    const float tz = 2.0f * cz;
    return float4(v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz), v.z + q.w * tz + (q.x * ty - q.y * tx),
                  0.0f);
}

float4 QuatAboutY(float degrees)
{
    float angle = degrees * kDegreesToRadians;
    // Takes off the nearest whole number of turns, so the half angle stays within a quarter turn
    // and w does not go negative beyond rounding. For 270 degrees, 4.712 / 6.283 rounds to 1 and
    // leaves -1.571, giving y about -0.707 and w about 0.707.
    angle -= 2.0f * kPi * std::round(angle / (2.0f * kPi));
    return float4(0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle));
}

xform Inverse(const xform& x)
{
    xform result;
    result.q = QuatConj(x.q);
    result.s = float4(1.0f / x.s.x, 1.0f / x.s.y, 1.0f / x.s.z, 1.0f / x.s.w);
    const float4 back = QuatRotate(result.q, float4(-x.t.x, -x.t.y, -x.t.z, 0.0f));
    result.t = float4(back.x * result.s.x, back.y * result.s.y, back.z * result.s.z, 0.0f);
    return result;
}

xform RelativeTo(const xform& parent, const xform& global)
{
    const float4 back = QuatRotate(QuatConj(parent.q), float4(global.t.x - parent.t.x, global.t.y - parent.t.y, global.t.z - parent.t.z, 0.0f));
    xform result;
    result.t = float4(back.x / parent.s.x, back.y / parent.s.y, back.z / parent.s.z, 0.0f);
    // Normalising here keeps rounding error from building up when results are chained.
    result.q = QuatNormalize(QuatMul(QuatConj(parent.q), global.q));
    result.s = float4(global.s.x / parent.s.x, global.s.y / parent.s.y, global.s.z / parent.s.z, global.s.w / parent.s.w);
    return result;
}
} // namespace torvane
