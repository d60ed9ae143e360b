#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Particles/EmissionModule.h"

class ParticleSystem;

// Stores value into field only when their bytes differ. The main thread writes per-frame values
// into state that update jobs on other cores read: an unchanged value left unwritten keeps the
// line shared instead of taking it away from the core that reads it next.
template<class T>
inline void StoreIfChanged(T& field, const T& value)
{
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

// A system's serialized values, read-only to the modules.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // True keeps the particles in the system's local space; false simulates them in world space.
    bool moveWithTransform = true;
};

// The emission carry between spans (see EmissionModule).
struct ParticleSystemEmissionState
{
    // Fraction of a span between two rate-emitted particles.
    float interval = 0.0f;
    // Fractional particles carried to the next span.
    float toEmitAccumulator = 0.0f;

    void Clear() { *this = ParticleSystemEmissionState(); }
};

// One emitting step remembered for closed-form fast-forwarding.
struct ParticleSystemEmitReplay
{
    // System time at the end of the step.
    float emissionT;
    // Time elapsed since the step.
    float aliveTime;
    // The emission carry after the step.
    float toEmitAccumulator;
    // Seconds between two rate-emitted particles of the step.
    float interval;
    // Particles emitted by the step, after the cap; the first numRateParticles were rate-emitted.
    int numParticles;
    uint64_t numRateParticles;
};

// A sub-emitter child as one update of its parent uses it: a copy of its emission, so the
// parent's job never reads the child's own modules.
struct SubEmitterData
{
    EmissionModule emission;
    float startLifetimeScalar;
    float startDelay;
    // The child's duration, or the largest finite float when it loops.
    float duration;
    ParticleSystem* emitter;
};

// A sub-emitter emission triggered inside an update job, executed into the child on the main thread.
struct SubEmitterEmitCommand
{
    // Spacing and carry of the rate-emitted particles.
    float interval;
    float toEmitAccumulator;
    // World position and velocity of the triggering particle.
    Vector3f position;
    Vector3f velocity;
    // 0 birth, 1 collision, 2 death; which live child of that kind.
    int kind;
    int subEmitterIndex;
    int totalCount;
    int rateCount;
    float dt;
    // Child system time of the start values.
    float t;
    // Time since the command was made, caught up by the child on emission.
    float age;
};

// One active wind zone as a frame's update uses it.
struct WindZoneSample
{
    Vector3f position;
    // The zone's z axis in world space, scale included.
    Vector3f direction;
    // 0 directional, 1 spherical.
    int mode;
    float radius;
    // The zone's pulsed strength at the frame's time.
    float strength;
};

// The run-time state of one particle system, owned by it and read by its modules.
struct ParticleSystemState
{
    float accumulatedDt = 0.0f;
    float delayT = 0.0f;
    bool playing = false;
    bool needRestart = true;
    bool stopEmitting = false;
    int raycastBudget = 0;
    bool isSubEmitter = false;
    bool deferSubEmitters = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int numLoops = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // Velocity of the transform over the last frame; 0 while simulating in local space.
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    MinMaxAABB minMaxAABB = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    float maxSize = 0.0f;
    // Time within the current loop, 0 to lengthInSec.
    float t = 0.0f;
    dynamic_array<ParticleSystemEmitReplay> emitReplay;
    ParticleSystemEmissionState emissionState;
    // This update's sub-emitter children by kind (birth, collision, death).
    std::vector<SubEmitterData> subEmitters[3];
    // Births queued by an update job, at most emitCommandCapacity (at most 1024); later ones are dropped.
    dynamic_array<SubEmitterEmitCommand> emitCommands;
    size_t emitCommandCapacity = 0;
    // The collision planes of the frame being updated, in simulation space; empty outside it.
    dynamic_array<Plane> collisionPlanes;
    // The first particle to cast in the next world-collision update.
    uint64_t raycastCursor = 0;
    // The wind zones of the frame being updated; empty outside it.
    dynamic_array<WindZoneSample> windZones;

    ParticleSystemState()
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }
};
