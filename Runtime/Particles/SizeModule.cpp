/*
 * Multiplies particle sizes by curve factors, looked up by normalised age in one module and by
 * normalised speed in the other. Both go through ApplyCurve, which leaves the choice of evaluation
 * to ForEachModuleCurveValue. Since each update multiplies the array in place, sizes must hold its
 * base values beforehand.
 */
#include "Runtime/Particles/SizeModule.h"

#include <algorithm>

#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// The two offsets differ so that one particle seed yields separate picks for the two modules.
constexpr uint32_t kSizeOverLifetimeRandomOffset = uint32_t(-1926462415);
constexpr uint32_t kSizeBySpeedRandomOffset = uint32_t(-209354897);

// Scales sizes[from, to) by max(curve(timeOf(i)), 0).
template<class TimeOf>
void ApplyCurve(MinMaxCurve& curve, const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to,
                uint32_t offset, TimeOf timeOf)
{
    ForEachModuleCurveValue(curve, particles, from, to, offset, timeOf,
                            [sizes](size_t i, float value) { sizes[i] *= std::max(value, 0.0f); });
}
} // namespace

float EvaluateModuleCurve(MinMaxCurve& curve, float t, float r)
{
    const int state = curve.minMaxState;
    if (state == kMinMaxCurveScalar)
        return curve.scalar;
    if (curve.isOptimized)
    {
        if (state == kMinMaxCurveCurve)
            return curve.polyMax.Evaluate(t);
        // The scalar is not applied here, unlike in the key-based path below.
        return (1.0f - r) * curve.polyMin.Evaluate(t) + r * curve.polyMax.Evaluate(t);
    }
    const float max = curve.maxCurve.Evaluate(t) * curve.scalar;
    if (state != kMinMaxCurveTwoCurves)
        return max;
    // With scalar 2, curve values 0.8 and 0.2 and r 0.25, this gives 0.4 + 0.3 = 0.7.
    return r * max + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar;
}

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to)
{
    ApplyCurve(curve, particles, sizes, from, to, kSizeOverLifetimeRandomOffset,
               [&](size_t i) { return particles.GetNormalizedAge(i); });
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to)
{
    const Vector3f scaleOffset = CalculateInverseLerpOffsetScale(std::make_pair(range.x, range.y));
    ApplyCurve(curve, particles, sizes, from, to, kSizeBySpeedRandomOffset,
               [&](size_t i) { return particles.GetNormalizedSpeed(i, scaleOffset); });
}

void SizeBySpeedModule::CheckConsistency()
{
    // Only the lower end moves: (5, 5) becomes (4.999, 5).
    range.x = std::min(range.x, range.y - 0.001f);
}
