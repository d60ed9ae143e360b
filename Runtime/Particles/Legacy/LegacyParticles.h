#pragma once

#include <limits>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class XorShiftRandom;

// Class IDs of the legacy particle components that the object model's tables do not name.
enum LegacyParticleClassID : int
{
    kParticleRendererClassID = 26,
    kMeshParticleEmitterClassID = 87,
    kParticleEmitterClassID = 88
};

// One legacy particle. Position and velocity are in world space for an emitter simulating in
// world space, else in the emitter's local space without scale.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size; // full edge length of the quad
    float rotation; // radians
    float angularVelocity; // radians per second
    float energy; // seconds of life left
    float startEnergy; // life at birth
    ColorRGBA32 color;
};

// An emitter's living particles, without identity or order: a particle dies by the last one being
// copied over it. New records are zero-filled. The capacity is the cap on living particles; it
// only grows.
using ParticleArray = dynamic_array<Particle>;

// The per-emitter record the emitter rewrites at the start of its step and the animator, collider
// and renderer read or update after it.
struct EmitterSharedInfo
{
    Vector3f aabbMin = Vector3f(kInfinity, kInfinity, kInfinity);
    Vector3f aabbMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    bool hadEverEmitted = false;
    bool isEmitting = false;

    void EmptyBox()
    {
        aabbMin = Vector3f(kInfinity, kInfinity, kInfinity);
        aabbMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    }
    void GrowBox(const Vector3f& point)
    {
        aabbMin = Vector3f(point.x < aabbMin.x ? point.x : aabbMin.x, point.y < aabbMin.y ? point.y : aabbMin.y,
                           point.z < aabbMin.z ? point.z : aabbMin.z);
        aabbMax = Vector3f(point.x > aabbMax.x ? point.x : aabbMax.x, point.y > aabbMax.y ? point.y : aabbMax.y,
                           point.z > aabbMax.z ? point.z : aabbMax.z);
    }

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
};

// The family's four process-wide generators, one per class and never shared with anything else.
// Each starts from its seed and is put back into it at the end of every level load, so a level
// stepped with the same delta times makes the same particles. Main thread only.
enum LegacyParticleGenerator
{
    kParticleAnimatorRandom,
    kEllipsoidParticleEmitterRandom,
    kMeshParticleEmitterRandom,
    kParticleEmitterRandom,
    kLegacyParticleGeneratorCount
};

XorShiftRandom& GetLegacyParticleRandom(LegacyParticleGenerator generator);
// Puts one generator back into its seeded state; one function per generator so that each can sit
// in the level-load callback list on its own.
template<LegacyParticleGenerator generator>
void ResetLegacyParticleRandom();

// Deletes one particle by copying the last one over it.
inline void KillParticle(ParticleArray& particles, size_t index)
{
    particles[index] = particles.back();
    particles.pop_back();
}
