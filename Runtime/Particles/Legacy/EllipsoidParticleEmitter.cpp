/*
 * Starts legacy particles in or on an ellipsoid and registers the class. SetupParticles builds
 * each offset and its derived velocities in the emitter's axes, then rotates them before adding
 * them to the particle. Its random values come from the ellipsoid generator, which InitializeClass
 * arranges to have reseeded on level load, so the order of the draws matters.
 */
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(EllipsoidParticleEmitter)

namespace
{
// A tangent direction of the offset scaled by speed; nothing when its length is too small.
Vector3f TangentVelocity(const Vector3f& direction, float length, float speed)
{
    // For offset (3, 0, 4) and speed 10, the first tangent is (4, 0, -3) with length 5, scaled by
    // 2 to (8, 0, -6).
    return length > 0.00001f ? direction * (speed / length) : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& baseVelocity,
                                              const Matrix3x3f& rotation, size_t firstIndex)
{
    XorShiftRandom& random = GetLegacyParticleRandom(kEllipsoidParticleEmitterRandom);
    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        InitParticleEnergy(random, particle, m_StepDeltaTime);
        // Sets the base position that the ellipsoid offset is added to below, so it has to come
        // first.
        PlaceParticle(random, particle, baseVelocity, m_StepDeltaTime);

        float r3;
        const Vector3f direction = RandomEllipsoidDirection(random, m_Ellipsoid, r3);
        // The cube root makes the range a share of volume, not of radius: as r3 goes from 0 to 1
        // with a range of 0.125, the factor goes from 1 down to 0.5.
        const Vector3f offset = direction * std::cbrt(m_MinEmitterRange * r3 + (1.0f - r3));
        particle.position += rotation.MultiplyVector3(offset);

        // Assigned before SetupParticleMotion and the tangents, which would be lost if it came
        // after them.
        particle.velocity = baseVelocity;
        SetupParticleMotion(random, particle, rotation);

        // The second direction takes x and -y of the offset onto the x and z axes.
        Vector3f tangent = TangentVelocity(Vector3f(offset.z, 0.0f, -offset.x),
                                           std::sqrt(offset.x * offset.x + offset.z * offset.z), tangentVelocity.x);
        tangent += TangentVelocity(Vector3f(offset.x, 0.0f, -offset.y), std::sqrt(offset.x * offset.x + offset.y * offset.y),
                                   tangentVelocity.y);
        // The third speed acts along the offset itself, outwards when positive.
        tangent += TangentVelocity(offset, Magnitude(offset), tangentVelocity.z);
        particle.velocity += rotation.MultiplyVector3(tangent);

        SetupParticleLook(random, particle);
    }
}

void EllipsoidParticleEmitter::RegisterClass()
{
    // The base class has to be registered first, but another emitter class may already have done
    // it.
    if (Object::GetClassRecord(kParticleEmitterClassID) == nullptr)
        ParticleEmitter::RegisterClass();
    Object::RegisterClass(kEllipsoidParticleEmitterClassID, kParticleEmitterClassID, "EllipsoidParticleEmitter",
                          sizeof(EllipsoidParticleEmitter), &Object::ProduceHelper<EllipsoidParticleEmitter>, false);
}

void EllipsoidParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().levelLoaded.Register(&ResetLegacyParticleRandom<kEllipsoidParticleEmitterRandom>);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    // Must name the same instantiation as InitializeClass, or the callback stays registered.
    GetGlobalCallbacks().levelLoaded.Unregister(&ResetLegacyParticleRandom<kEllipsoidParticleEmitterRandom>);
}
