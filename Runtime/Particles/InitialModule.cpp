/*
 * Gives new particles their start values and applies gravity on every update. Both ways of making
 * particles, Start for a fresh batch and StartFromReplay for a remembered step, take the curves
 * once at the batch's time, then go through DrawStartValues and WriteParticle. These share one
 * generator, so the order and number of draws decide what every later particle looks like. Update
 * runs on existing particles and does not touch the generator.
 */
#include "Runtime/Particles/InitialModule.h"

#include <algorithm>
#include <atomic>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Shared by all systems in the process. The exchange in GetGravity returns the old value, so only
// one of several racing jobs sees false and logs.
std::atomic<bool> g_DefaultGravityWarned{false};
}

InitialModule::InitialModule() : ParticleSystemModule(true),
                                 gravityModifier(0.0f),
                                 inheritVelocity(0.0f),
                                 maxNumParticles(1000)
{
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    // A fixed seed gives the same sequence after every reset; a seed of 0 takes a new one from
    // NextParticleSeed each time.
    const uint32_t seed = settings.randomSeed != 0 ? settings.randomSeed : NextParticleSeed();
    random.SetSeed(seed);
}

void InitialModule::CheckConsistency()
{
    // The scalar is limited before BuildCurves, because the curve forms are rebuilt with it; in
    // the other order they would keep the unlimited value.
    startLifetime.scalar = std::clamp(startLifetime.scalar, 0.05f, 100000.0f);
    startLifetime.BuildCurves();
    startSize.scalar = std::max(startSize.scalar, 0.0f);
    startSize.BuildCurves();
    // The cap is held at kMaxParticlesPerSystem as well as at 0, so a huge stored count cannot
    // pass through.
    maxNumParticles = std::clamp(maxNumParticles, 0, kMaxParticlesPerSystem);
}

InitialModule::StartCurves::StartCurves(InitialModule& module, float normalizedTime)
    : color(module.startColor, normalizedTime),
      lifetime(module.startLifetime, normalizedTime),
      size(module.startSize, normalizedTime),
      rotation(module.startRotation, normalizedTime)
{
}

// Lifetime, size and rotation are evaluated with the same r, so they are correlated within a
// particle: where the curves span a range, one pick places it in all three.
InitialModule::StartValues InitialModule::DrawStartValues(const StartCurves& curves)
{
    const uint32_t word = random.Get();
    const float r = XorShiftRandom::GetFloatFromWord(word);
    StartValues values;
    values.color = curves.color.Evaluate(RandomColorByte(word));
    values.lifetime = curves.lifetime.Evaluate(r);
    values.size = curves.size.Evaluate(r);
    values.rotation = curves.rotation.Evaluate(r);
    return values;
}

void InitialModule::WriteParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& matrix,
                                  const StartValues& values, float lifetime, float startLifetime)
{
    // The velocity is the bare z axis of the matrix; startSpeed is not read here.
    particles.position[i] = matrix.GetPosition();
    particles.velocity[i] = matrix.GetAxisZ();
    particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.lifetime[i] = lifetime;
    particles.startLifetime[i] = startLifetime;
    // A curve may evaluate below 0 even though CheckConsistency limits the scalar, so the size is
    // limited again for the particle.
    particles.size[i] = std::max(values.size, 0.0f);
    particles.rotation[i] = values.rotation;
    particles.color[i] = values.color;
    // This draw follows the one in DrawStartValues; swapping them would change the particles a
    // given seed makes.
    particles.randomSeed[i] = random.Get();
    if (particles.usesRotationalSpeed)
        particles.rotationalSpeed[i] = 0.0f;
    if (particles.usesAxisOfRotation)
        particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.numEmitAccumulators; ++k)
        particles.emitAccumulator[k][i] = 0.0f;
}

void InitialModule::Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
                          size_t first, float t)
{
    // Every particle of the batch starts at the same time: the curves are taken there once.
    const StartCurves curves(*this, t / settings.lengthInSec);
    // The caller has already grown the arrays; with first equal to the particle count nothing is
    // drawn.
    for (size_t i = first; i < particles.array_size(); ++i)
    {
        const StartValues values = DrawStartValues(curves);
        // Keeps the start lifetime above 0 even where the curve gives 0 or less.
        const float life = std::max(values.lifetime, 0.00001f);
        WriteParticle(particles, i, matrix, values, life, life);
    }
}

void InitialModule::StartFromReplay(const ParticleSystemSettings& settings, ParticleSystemParticles& particles,
                                    const ParticleSystemEmitReplay& record)
{
    // Closed-form systems simulate in their local space.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const StartCurves curves(*this, record.emissionT / settings.lengthInSec);
    for (int i = 0; i < record.numParticles; ++i)
    {
        const StartValues values = DrawStartValues(curves);
        const float life = std::max(values.lifetime, 0.0f);
        // Rate particles were spread over the step, so each is aged further by its place in it.
        // With life 1.2, aliveTime 1, interval 0.1 and accumulator 0.05, the first three have
        // 0.195, 0.095 and -0.005 seconds left, and the third is dropped. Burst particles share
        // the plain 0.2.
        float remaining = life - record.aliveTime;
        if (uint64_t(i) < record.numRateParticles)
            remaining -= (float(i) + record.toEmitAccumulator) * record.interval;
        // Skipped only after its start values are drawn, so the generator still moves on for a
        // dead particle.
        if (remaining < 0.0f)
            continue;
        const size_t index = particles.array_size();
        particles.array_resize(index + 1);
        WriteParticle(particles, index, matrix, values, remaining, life);
    }
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                           ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    Update(particles, from, to, dt, GetGravity(settings, state));
}

void InitialModule::Update(ParticleSystemParticles& particles, size_t from, size_t to, float dt, const Vector3f& gravity)
{
    // Local pointers: stores through the arrays cannot then alias the stores' own fields.
    const Vector3f step = gravity * dt;
    // The threshold is a step length of 0.0001: gravity 9.81 with a modifier of 0.0005 and dt 0.02
    // gives 0.0000981 and is skipped. The range test keeps the unsigned to - from from wrapping.
    if (SqrMagnitude(step) > kMinSqrGravityStep && to > from)
        AddToEachVector(particles.velocity.data() + from, to - from, step);
    Vector3f* animatedVelocity = particles.animatedVelocity.data();
    // Cleared on every step, so what was added for the last step does not pile up.
    std::fill(animatedVelocity + from, animatedVelocity + to, Vector3f(0.0f, 0.0f, 0.0f));
    if (particles.usesRotationalSpeed)
    {
        float* rotationalSpeed = particles.rotationalSpeed.data();
        std::fill(rotationalSpeed + from, rotationalSpeed + to, 0.0f);
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleSystemState& state) const
{
    Vector3f gravity;
    if (IPhysics* physics = GetIPhysics())
    {
        gravity = physics->GetGravity();
    }
    else
    {
        gravity = Vector3f(0.0f, -9.81f, 0.0f);
        // Read before the exchange: every update job asks, and a write on each call would pull
        // the flag's line from core to core.
        if (gravityModifier != 0.0f && !g_DefaultGravityWarned.load(std::memory_order_relaxed) &&
            !g_DefaultGravityWarned.exchange(true))
            WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default "
                          "value for gravity. Disable stripping in Player Settings to fix this.");
    }
    // Applied after the warning test, which looks at the modifier itself and not at the resulting
    // vector.
    gravity *= gravityModifier;
    if (settings.moveWithTransform)
    {
        // Gravity is a direction, so translation is left out, but rotation and scale count: under
        // a uniform scale of 2, -9.81 in the world becomes -4.905 in local space.
        Matrix4x4f worldToLocal;
        Matrix4x4f::InvertAffine(state.localToWorld, worldToLocal);
        gravity = worldToLocal.MultiplyVector3(gravity);
    }
    return gravity;
}
