/*
 * Applies velocity, force and speed limits over lifetime to a range of particles. Velocity adds to
 * the animated velocity, force to the particle's own, and the limit reads the sum of both but
 * rewrites only the own part, so it acts on whatever has been added before it runs. Update
 * advances one step, while UpdateProcedural reaches the state at a particle's age directly through
 * curve integrals. Both draw the random picks from the particle's seed with the same offset, which
 * keeps the two forms on the same curve; a per-frame force generator is the exception.
 */
#include "Runtime/Particles/VelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Each module has its own offset, so one seed gives separate picks for velocity, force and limit.
constexpr uint32_t kVelocityRandomOffset = 0xE0FBD834u;
constexpr uint32_t kForceRandomOffset = 0x12460F3Bu;
constexpr uint32_t kClampVelocityRandomOffset = 0x13371337u;

// Module vectors into the simulation space: M and whether it applies.
struct SpaceConversion
{
    // The matrices are read only when converts is true; otherwise vectors pass through unchanged.
    Matrix4x4f toSimulation;
    Matrix4x4f toModule;
    bool converts;

    SpaceConversion(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool inWorldSpace)
    {
        // Without moveWithTransform the system simulates in world space, hence the negation. A
        // local-space system with world-space curves is one case that needs converting.
        converts =
            GetTransformationMatrices(!settings.moveWithTransform, inWorldSpace, state.localToWorld, toSimulation, toModule);
    }
    Vector3f ToSimulation(const Vector3f& v) const { return converts ? toSimulation.MultiplyVector3(v) : v; }
    Vector3f ToModule(const Vector3f& v) const { return converts ? toModule.MultiplyVector3(v) : v; }
};

// Calls apply(i, value) for i in [from, to) with the curves' vector at the particle's age, carried
// into the simulation space; the random picks from the particle's stream for offset, or from
// perStep's next three floats when given.
template<class Apply>
void ForEachAxisValue(const AxisCurves& curves, const SpaceConversion& space, const ParticleSystemParticles& particles,
                      size_t from, size_t to, uint32_t offset, XorShiftRandom* perStep, Apply apply)
{
    // Constant axes depend on neither age nor seed, so one converted vector serves the whole
    // range. A per-step generator still takes the loop below, which advances it by three floats
    // per particle even then.
    if (perStep == nullptr && curves.AllScalar())
    {
        const Vector3f value = space.ToSimulation(curves.Scalars());
        for (size_t i = from; i < to; ++i)
            apply(i, value);
        return;
    }
    for (size_t i = from; i < to; ++i)
    {
        float r[3];
        if (perStep != nullptr)
        {
            // Drawn in loop order from shared state, so a particle's pick depends on how many were
            // drawn before it.
            r[0] = perStep->GetFloat();
            r[1] = perStep->GetFloat();
            r[2] = perStep->GetFloat();
        }
        else
        {
            // The same seed and offset give the same three picks every step, so a particle keeps
            // its place between the curves for life.
            DrawAxes(particles.randomSeed[i], offset, r);
        }
        apply(i, space.ToSimulation(curves.Evaluate(particles.GetNormalizedAge(i), r)));
    }
}

// Closed form: calls apply(i, first, second) with the curves' integrals at each particle's age
// (second only with twice), carried into the simulation space. Nothing when an axis cannot be
// integrated.
template<class Apply>
void ForEachIntegral(const AxisCurves& curves, const SpaceConversion& space, const ParticleSystemParticles& particles,
                     uint32_t offset, bool twice, Apply apply)
{
    AxisCurveIntegrals first, second;
    // Decided before any particle is touched, so a curve set that cannot be integrated leaves the
    // store unchanged rather than half updated.
    if (!first.Build(curves, false) || (twice && !second.Build(curves, true)))
        return;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        float r[3];
        DrawAxes(particles.randomSeed[i], offset, r);
        const float t = particles.GetNormalizedAge(i);
        const Vector3f once = space.ToSimulation(first.Evaluate(t, r));
        const Vector3f twiceValue = twice ? space.ToSimulation(second.Evaluate(t, r)) : Vector3f(0.0f, 0.0f, 0.0f);
        // The picks are handed on so that the callback can evaluate the curves themselves at the
        // same place as their integrals.
        apply(i, once, twiceValue, r);
    }
}
} // namespace

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, size_t from, size_t to)
{
    Vector3f* animatedVelocity = particles.animatedVelocity.data();
    ForEachAxisValue(Curves(), SpaceConversion(settings, state, inWorldSpace), particles, from, to, kVelocityRandomOffset,
                     nullptr, [animatedVelocity](size_t i, const Vector3f& v) { animatedVelocity[i] += v; });
}

void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                      ParticleSystemParticles& particles)
{
    const AxisCurves curves = Curves();
    const SpaceConversion space(settings, state, inWorldSpace);
    ForEachIntegral(curves, space, particles, kVelocityRandomOffset, false,
                    [&](size_t i, const Vector3f& travelled, const Vector3f&, const float r[3]) {
                        const float t = particles.GetNormalizedAge(i);
                        particles.animatedVelocity[i] += space.ToSimulation(curves.Evaluate(t, r));
                        // The integral runs over normalised age, so the lifetime turns it into
                        // distance. A constant velocity of 2 at half of a 4-second life gives 1 ×
                        // 4 = 4, the same as 2 for 2 seconds.
                        particles.position[i] += travelled * particles.startLifetime[i];
                    });
}

MinMaxAABB VelocityModule::GetProceduralBounds(const Matrix4x4f& localToWorld, float maxLifetime)
{
    return Curves().IntegralBounds(false, maxLifetime, inWorldSpace, localToWorld);
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                         ParticleSystemParticles& particles, size_t from, size_t to, float dt)
{
    Vector3f* velocity = particles.velocity.data();
    // The generator is passed only with randomizePerFrame; a null pointer selects the particle's
    // own stream.
    ForEachAxisValue(Curves(), SpaceConversion(settings, state, inWorldSpace), particles, from, to, kForceRandomOffset,
                     randomizePerFrame ? &random : nullptr,
                     [velocity, dt](size_t i, const Vector3f& a) { velocity[i] += a * dt; });
}

void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles)
{
    // Always the particle's own stream: a per-step generator has no closed form.
    ForEachIntegral(Curves(), SpaceConversion(settings, state, inWorldSpace), particles, kForceRandomOffset, true,
                    [&](size_t i, const Vector3f& gained, const Vector3f& travelled, const float*) {
                        // One integration over normalised age needs one factor of life, two need
                        // its square. A constant force of 2 at half of a 4-second life gives a
                        // velocity of 1 × 4 = 4 and a distance of 0.25 × 16 = 4.
                        const float life = particles.startLifetime[i];
                        particles.velocity[i] += gained * life;
                        particles.position[i] += travelled * (life * life);
                    });
}

MinMaxAABB ForceModule::GetProceduralBounds(const Matrix4x4f& localToWorld, float maxLifetime)
{
    // Scaled by the squared lifetime, as the distance in UpdateProcedural is.
    return Curves().IntegralBounds(true, maxLifetime * maxLifetime, inWorldSpace, localToWorld);
}

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles, size_t from, size_t to)
{
    const float d = dampen;
    // The share of the excess over limit removed: limit × d + (1 − d) × value.
    auto pull = [d](float value, float limit) { return limit * d + (1.0f - d) * value; };
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* animatedVelocity = particles.animatedVelocity.data();
    if (!separateAxis)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float limit = magnitude.Evaluate(particles.GetNormalizedAge(i),
                                                   ParticleRandom01(particles.randomSeed[i], kClampVelocityRandomOffset));
            const Vector3f total = velocity[i] + animatedVelocity[i];
            const float speed = Magnitude(total);
            // Speeds at or under the limit stay as they are. With speed 10, limit 4 and dampen
            // 0.25 the result is 4 × 0.25 + 0.75 × 10 = 8.5; dampen 1 lands on the limit at once.
            const float limited = limit >= speed ? speed : pull(speed, limit);
            // A nearly still particle has no usable direction, and dividing by its speed could
            // divide by zero.
            const Vector3f direction = speed > 0.00001f ? total / speed : Vector3f(0.0f, 0.0f, 0.0f);
            // Taking the animated part off again makes own plus animated equal the limited total.
            // Own 6 and animated 4 along one axis, limited to 4 with dampen 1, leave an own
            // velocity of 0.
            velocity[i] = direction * limited - animatedVelocity[i];
        }
        return;
    }
    // Only the per-axis limits need a space, since their axes belong to the module's; the
    // magnitude branch compares speeds as simulated.
    const SpaceConversion space(settings, state, inWorldSpace);
    const AxisCurves limits(x, y, z);
    for (size_t i = from; i < to; ++i)
    {
        float r[3];
        DrawAxes(particles.randomSeed[i], kClampVelocityRandomOffset, r);
        const Vector3f limit = limits.Evaluate(particles.GetNormalizedAge(i), r);
        // The total is limited in the module's space, then carried back before the animated
        // velocity, which is in simulation space, is subtracted.
        Vector3f total = space.ToModule(velocity[i] + animatedVelocity[i]);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The size is limited and the sign put back: -10 against a limit of 4 with dampen 0.25
            // becomes -8.5.
            const float c = total[axis];
            if (limit[axis] < std::fabs(c))
                total[axis] = (c < 0.0f ? -1.0f : 1.0f) * pull(std::fabs(c), limit[axis]);
        }
        velocity[i] = space.ToSimulation(total) - animatedVelocity[i];
    }
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        // A negative constant limit would turn the particle round instead of slowing it. The
        // scalar is raised first so that the rebuilt form is made from the corrected value.
        curve->scalar = std::max(curve->scalar, 0.0f);
        curve->BuildCurves();
    }
}
