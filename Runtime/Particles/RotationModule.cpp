/*
 * Spins particles with a curve of angular speed, looked up by age or by speed. The stepwise
 * updates add to rotationalSpeed, so contributions from both modules sum up within a step; the
 * closed form skips that field and adds the integrated curve to rotation directly.
 */
#include "Runtime/Particles/RotationModule.h"

#include <algorithm>

#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/SizeModule.h"

namespace
{
// UpdateProcedural passes the same offset as Update, so both draw from a particle's seed in the
// same way; the by-speed module has its own.
constexpr uint32_t kRotationOverLifetimeRandomOffset = 1793934638u;
constexpr uint32_t kRotationBySpeedRandomOffset = uint32_t(-557535583);

// Adds curve(timeOf(i)) to rotationalSpeed[from, to); nothing without rotational speeds.
template<class TimeOf>
void AddAngularSpeed(MinMaxCurve& curve, ParticleSystemParticles& particles, size_t from, size_t to, uint32_t offset,
                     TimeOf timeOf)
{
    if (!particles.usesRotationalSpeed)
        return;
    float* rotationalSpeed = particles.rotationalSpeed.data();
    ForEachModuleCurveValue(curve, particles, from, to, offset, timeOf,
                            [rotationalSpeed](size_t i, float value) { rotationalSpeed[i] += value; });
}
} // namespace

void RotationModule::Update(ParticleSystemParticles& particles, size_t from, size_t to)
{
    AddAngularSpeed(curve, particles, from, to, kRotationOverLifetimeRandomOffset,
                    [&](size_t i) { return particles.GetNormalizedAge(i); });
}

bool RotationModule::UpdateProcedural(ParticleSystemParticles& particles) const
{
    MinMaxCurveIntegral integral;
    // Build is tried before the loop, so a refusal leaves no particle half updated.
    if (!integral.Build(curve, false, true))
        return false;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        const float r = ParticleRandom01(particles.randomSeed[i], kRotationOverLifetimeRandomOffset);
        // The integral runs over normalised age, so the lifetime turns it back into seconds. At a
        // constant 2 radians per second, half of a 4 second life gives 4 * 1 = 4 radians.
        particles.rotation[i] += particles.startLifetime[i] * integral.Evaluate(particles.GetNormalizedAge(i), r);
    }
    return true;
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, size_t from, size_t to)
{
    const Vector3f scaleOffset = CalculateInverseLerpOffsetScale(std::make_pair(range.x, range.y));
    AddAngularSpeed(curve, particles, from, to, kRotationBySpeedRandomOffset,
                    [&](size_t i) { return particles.GetNormalizedSpeed(i, scaleOffset); });
}

void RotationBySpeedModule::CheckConsistency()
{
    // Raises only the upper end, so a range of (3, 1) becomes (3, 3.001) and keeps a width for
    // Update's mapping.
    range.y = std::max(range.y, range.x + 0.001f);
}
