/*
 * Ages and moves the particles of one emitter and decides when a finished effect takes its game
 * object with it. UpdateAnimator handles the empty array, the autodestruct state and the stopped
 * simulation, then lets UpdateParticles make the pass over the array. Limits and emission flags
 * arrive in the EmitterSharedInfo that the emitter fills beforehand; the particle box and the
 * largest particle size go back through it.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <cmath>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ParticleAnimator)

namespace
{
// The delayed-call queue destroys an object queued this far in the past at its next pass.
constexpr float kDestroyAtNextPass = -100.0f;
// Just below 4, so that the key index is at most 3 and keys[k + 1] stays inside the five keys.
constexpr float kLastColorKey = 3.99999f;

// Blend of two packed colours by u/256, two channels per operation.
uint32_t BlendPacked(uint32_t c0, uint32_t c1, uint32_t u)
{
    // Differences may wrap below zero; the masks drop the borrowed bits. From 0 to 255 with u =
    // 128 a channel becomes 127. The high pair is shifted down before the multiplication, so its
    // product already sits in place.
    const uint32_t low = ((c0 & 0x00FF00FFu) + ((u * ((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((c0 & 0xFF00FF00u) + u * (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return low | high;
}
} // namespace

ParticleAnimator::ParticleAnimator(MemLabelId label) : Component(label)
{
}

void ParticleAnimator::SetAutodestruct(bool autodestruct)
{
    // An armed animator that has already seen particles stays so.
    if (!autodestruct)
        m_AutodestructState = kAutodestructOff;
    else if (m_AutodestructState == kAutodestructOff)
        m_AutodestructState = kAutodestructArmed;
}

// Does not look at the particles itself: the emitter and UpdateAnimator both check for an empty
// array first.
bool ParticleAnimator::WillAutodestruct(const EmitterSharedInfo& info) const
{
    return m_AutodestructState != kAutodestructOff && IsPlayMode() &&
           (m_AutodestructState == kAutodestructSeenParticles || (info.hadEverEmitted && !info.isEmitting));
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (WillAutodestruct(info))
            DestroyObjectDelayed(GetGameObjectPtr(), kDestroyAtNextPass);
        return;
    }
    // Recorded before the stopSimulation test, so a stopped effect also counts as having shown
    // particles.
    if (m_AutodestructState == kAutodestructArmed)
        m_AutodestructState = kAutodestructSeenParticles;
    if (stopSimulation)
        return;
    // Emptied here and grown again by the surviving particles, so the box also shrinks when outer
    // ones die.
    info.EmptyBox();
    UpdateParticles(particles, info, deltaTime);
    // Size a particle reaches over the longest life: size 1, growth 0.5 and energy 2 give 2.25.
    // With negative growth the starting size is the largest.
    info.maxParticleSize = sizeGrow >= 0.0f ? info.maxEmitterParticleSize * std::pow(1.0f + sizeGrow, info.maxEnergy)
                                            : info.maxEmitterParticleSize;
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime)
{
    const Vector3f forceStep = force * deltaTime;
    const Vector3f randomForceStep = rndForce * deltaTime;
    // Damping is per second, so the power makes it independent of frame rate: 0.25 over half a
    // second keeps 0.5.
    const float keptVelocity = std::pow(damping, deltaTime);
    const float growth = std::pow(1.0f + sizeGrow, deltaTime);

    const Transform& transform = *GetGameObject().GetTransform();
    // Both axes are brought into the space the particles are simulated in before they are added.
    Vector3f axis = info.useWorldSpace ? worldRotationAxis + transform.TransformDirection(localRotationAxis)
                                       : transform.InverseTransformDirection(worldRotationAxis) + localRotationAxis;
    axis *= deltaTime;

    // Indexed by the life left: the death colour first.
    uint32_t keys[5];
    for (int k = 0; k < 5; ++k)
        keys[k] = colorAnimation[4 - k].AsWord();

    XorShiftRandom& random = GetLegacyParticleRandom(kParticleAnimatorRandom);
    for (size_t i = 0; i < particles.size();)
    {
        Particle& particle = particles[i];
        particle.energy -= deltaTime;
        // Written as a negation so that a NaN energy also removes the particle. The index stays
        // put after a kill, so the slot is examined again.
        if (!(particle.energy > 0.0f))
        {
            KillParticle(particles, i);
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Energy 1.5 of 2 gives t = 3, hence keys[3], the quarter-life colour. New particles
            // hold slightly more than startEnergy, which the limit absorbs.
            const float t = std::min(4.0f * particle.energy / particle.startEnergy, kLastColorKey);
            const int k = int(t);
            const uint32_t u = uint32_t((t - float(k)) * 255.0f + 0.5f);
            particle.color = ColorRGBA32::FromWord(BlendPacked(keys[k], keys[k + 1], u));
        }
        // Separate statements fix the order of the draws; as constructor arguments their order
        // would be unspecified.
        const float r1 = random.GetFloat();
        const float r2 = random.GetFloat();
        const float r3 = random.GetFloat();
        Vector3f velocity = particle.velocity * keptVelocity + forceStep +
                            Vector3f(randomForceStep.x * (1.0f - 2.0f * r1), randomForceStep.y * (1.0f - 2.0f * r2),
                                     randomForceStep.z * (1.0f - 2.0f * r3));
        // Small-angle rotation: the axis already includes deltaTime, and the cross product adds
        // the sideways part. The position below uses this new velocity.
        velocity += Cross(axis, velocity);
        particle.velocity = velocity;
        particle.position += velocity * deltaTime;
        particle.size *= growth;
        info.GrowBox(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
        ++i;
    }
}

void ParticleAnimator::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kParticleAnimatorClassID, kComponentClassID, "ParticleAnimator", sizeof(ParticleAnimator),
                          &Object::ProduceHelper<ParticleAnimator>, false);
}

void ParticleAnimator::InitializeClass()
{
    GetGlobalCallbacks().levelLoaded.Register(&ResetLegacyParticleRandom<kParticleAnimatorRandom>);
}

void ParticleAnimator::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ResetLegacyParticleRandom<kParticleAnimatorRandom>);
}
