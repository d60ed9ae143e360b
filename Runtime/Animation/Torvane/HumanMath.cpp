/*
 * Approximates trigonometry, quaternion blends and a fourth power with short polynomials for the
 * humanoid pose code. Arguments are first folded into the small range where each polynomial holds,
 * then the sign or quadrant is put back. Results therefore differ slightly from the standard
 * library's.
 */
#include "Runtime/Animation/Torvane/HumanMath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace humanmath
{
namespace
{
// Approximates sin(2πx) for x in [-0.25, 0.25], a quarter turn either way; at 0.25 it gives 1.
float OddPolynomial(float x)
{
    const float x2 = x * x;
    return x * (6.2831855f - 41.283184f * x2 + 76.03546f * x2 * x2);
}

// 0.25 − |v − n(v)|, n(v) the nearest integer: a triangle wave of period 1 in [-0.25, 0.25].
float TriangleWave(float v)
{
    return 0.25f - std::fabs(v - std::nearbyint(v));
}

float AtanUnit(float u)
{
    return u * (0.97056276f - 0.18951416f * u * u);
}

float AsinUnit(float a)
{
    // The square root needs a at most 1, which the clamp in Asin ensures.
    return 1.57046f - std::sqrt(1.0f - a) * (1.57046f - 0.202755f * a + 0.0472596f * a * a);
}
} // namespace

void SinCos(float angle, float& sine, float& cosine)
{
    // Angles become turns, and sine is cosine a quarter turn later. For π/2, turns is 0.25: the
    // wave gives 0.25 for sine, hence 1, and 0 for cosine.
    const float turns = angle * 0.15915494f;
    sine = OddPolynomial(TriangleWave(turns - 0.25f));
    cosine = OddPolynomial(TriangleWave(turns));
}

float Atan(float u)
{
    const float a = std::fabs(u);
    const float folded = a <= 1.0f ? AtanUnit(a) : kHalfPi - AtanUnit(1.0f / a);
    return u < 0.0f ? -folded : folded;
}

float Atan2(float y, float x)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    // Both zero would divide 0 by 0 below. Otherwise the smaller magnitude is divided by the
    // larger, which keeps the quotient within [0, 1].
    if (ax == 0.0f && ay == 0.0f)
        return 0.0f;
    float a = ax >= ay ? AtanUnit(ay / ax) : kHalfPi - AtanUnit(ax / ay);
    if (x < 0.0f)
        a = kPi - a;
    return y < 0.0f ? -a : a;
}

float Asin(float a)
{
    const float clamped = std::clamp(a, -1.0f, 1.0f);
    const float folded = AsinUnit(std::fabs(clamped));
    return clamped < 0.0f ? -folded : folded;
}

float Acos(float a)
{
    return kHalfPi - Asin(a);
}

float4 QuatAxisAngle(const float4& axis, float angle)
{
    float sine, cosine;
    SinCos(0.5f * angle, sine, cosine);
    return float4(axis.x * sine, axis.y * sine, axis.z * sine, cosine);
}

float4 QuatFromTo(const float4& from, const float4& to)
{
    const float lengths = Length3(from) * Length3(to);
    if (lengths == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 axis = Cross(from, to);
    // Cross product and dot plus lengths are proportional to the sine and cosine of the half
    // angle, so normalising gives the rotation without trigonometry. Near opposite directions both
    // vanish, hence the separate branch.
    const float w = Dot3(from, to) + lengths;
    if (w <= lengths * 1e-6f)
    {
        // Opposite: a half turn about whichever axis of the frame is least aligned with from.
        const float4 a = Normalize3(from);
        const float4 other = std::fabs(a.x) < 0.57f ? float4(1.0f, 0.0f, 0.0f, 0.0f) : float4(0.0f, 1.0f, 0.0f, 0.0f);
        const float4 perpendicular = Normalize3(Cross(a, other));
        return float4(perpendicular.x, perpendicular.y, perpendicular.z, 0.0f);
    }
    return QuatNormalize(float4(axis.x, axis.y, axis.z, w));
}

float4 QuatNLerp(const float4& a, const float4& b, float weight)
{
    const float4 aligned = Dot4(a, b) < 0.0f ? Mul(b, -1.0f) : b;
    return QuatNormalize(Add(a, Mul(Sub(aligned, a), weight)));
}

float4 QuatXAxis(const float4& q)
{
    return QuatRotate(q, float4(1.0f, 0.0f, 0.0f, 0.0f));
}

float FastPow4(float x)
{
    // Zero, negative and NaN inputs return 0, since the logarithm below needs a positive number.
    if (!(x > 0.0f))
        return 0.0f;
    // log2 from the exponent and the mantissa m in [1, 2).
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = int((bits >> 23) & 0xFF) - 127;
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const float f = m - 1.0f;
    const float log2 = float(exponent) + f * 1.4379071f + f * f * (f * 0.19438113f - 0.62838197f);
    // Multiplying the logarithm by 4 raises to the fourth power: 0.5 has log2 -1, power -4, result
    // 0.0625. The lower bound limits how small the result gets.
    const float power = std::max(4.0f * log2, -127.0f);
    // 2^power: the integer part into the exponent, the fraction from its polynomial.
    const float whole = std::floor(power);
    const float fraction = power - whole;
    const float mantissa = 1.0f + fraction * 0.68227011f + fraction * fraction * 0.31772992f;
    return std::ldexp(mantissa, int(whole));
}
} // namespace humanmath
} // namespace torvane
