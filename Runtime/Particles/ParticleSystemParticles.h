#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Matrix4x4f;

// One collision of one particle. The hit component's instance ID orders and groups the events
// for delivery: a body with several colliders gets one message pair per collider hit.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// The particles of one buffer of a particle system, as a structure of arrays: particle i is
// element i of every array in use, and every array in use always has the same length. The
// optional arrays (axis of rotation, rotational speed, the birth sub-emitters' accumulators) exist
// only while switched on, and stay on. Owned by its particle system; written by one update at a
// time, so it takes no lock.
class ParticleSystemParticles
{
public:
    enum
    {
        kMaxEmitAccumulators = 2
    };

    ParticleSystemParticles();

    size_t array_size() const { return position.size(); }
    // New elements are not initialised.
    void array_resize(size_t count);
    // Room for count particles in every array in use, so that growing to it moves no memory.
    void array_reserve(size_t count);
    size_t array_capacity() const { return position.capacity(); }
    void element_assign(size_t destination, size_t source);
    void element_swap(size_t i, size_t j);
    // Copies every particle of source to [at, at + source size); the caller has sized this buffer.
    void array_merge_preallocated(const ParticleSystemParticles& source, size_t at, bool withAxis, bool withAccumulators);
    // Turns every array in use into a view of block, which holds count particles array after array:
    // position, velocity, animatedVelocity, rotation, rotationalSpeed (while used), size, color,
    // randomSeed, lifetime, startLifetime, axisOfRotation (while used), the accumulators in use.
    // block holds count × GetMaxParticleSizeInBytes() bytes, outlives the views and is never freed
    // by the store.
    void array_assign_external(void* block, size_t count);
    static size_t GetMaxParticleSizeInBytes();

    // Kills particle i: the last particle takes its place, so the order is not kept.
    void KillParticle(size_t index);

    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    // Switches on the first count accumulators (at most kMaxEmitAccumulators) and fills the new ones with 0.
    void SetUsesEmitAccumulator(int count);
    void SetUsesCollisionEvents(bool on);
    bool GetUsesCollisionEvents() const { return usesCollisionEvents; }

    void AddCollisionEvent(const ParticleCollisionEvent& event) { collisionEvents[currentCollisionEvents].push_back(event); }
    // Makes the other list current and empties it; the previous one keeps its events for delivery.
    void SwapCollisionEventBuffers();
    // Sorts the current list by the hit component's instance ID, ascending.
    void SortCollisionEvents();
    const dynamic_array<ParticleCollisionEvent>& GetCollisionEvents() const { return collisionEvents[currentCollisionEvents]; }
    const dynamic_array<ParticleCollisionEvent>& GetPreviousCollisionEvents() const { return collisionEvents[currentCollisionEvents ^ 1]; }

    // Normalised age of particle i: 0 at birth, 1 at death.
    float GetNormalizedAge(size_t i) const { return (startLifetime[i] - lifetime[i]) / startLifetime[i]; }
    // Speed of particle i mapped by (scale, offset) of CalculateInverseLerpOffsetScale, clamped to [0, 1].
    float GetNormalizedSpeed(size_t i, const Vector3f& scaleOffset) const
    {
        const float speed = Magnitude(velocity[i] + animatedVelocity[i]);
        return std::clamp(speed * scaleOffset.x + scaleOffset.y, 0.0f, 1.0f);
    }

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationalSpeed;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];
    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int currentCollisionEvents;

    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool usesCollisionEvents;
    int numEmitAccumulators;
};

// vectors[i] += v for count vectors. Four vectors are twelve floats with a repeating pattern of
// v's components, so the loop runs on flat floats and vectorises; the 12-byte vectors one at a
// time do not.
inline void AddToEachVector(Vector3f* vectors, size_t count, const Vector3f& v)
{
    const float pattern[12] = {v.x, v.y, v.z, v.x, v.y, v.z, v.x, v.y, v.z, v.x, v.y, v.z};
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        float* f = &vectors[i].x;
        for (int k = 0; k < 12; ++k)
            f[k] += pattern[k];
    }
    for (; i < count; ++i)
        vectors[i] += v;
}

// position[i] += (velocity[i] + animatedVelocity[i]) * dt for count particles, component by
// component over the flat floats, so the loop vectorises.
inline void IntegrateParticlePositions(Vector3f* position, const Vector3f* velocity, const Vector3f* animatedVelocity,
                                       size_t count, float dt)
{
    float* p = &position->x;
    const float* v = &velocity->x;
    const float* a = &animatedVelocity->x;
    for (size_t k = 0; k < 3 * count; ++k)
        p[k] += (v[k] + a[k]) * dt;
}

// The flat-float form of AccelerateAndIntegrateParticles. Restrict-qualified parameters (the
// compiler honours the qualifier there, not on locals) let the loop vectorise without run-time
// overlap checks; pattern is the step repeated four times.
template<bool applyStep>
inline void AccelerateAndIntegrateFloats(float* __restrict p, float* __restrict v, float* __restrict a, size_t floats,
                                         const float* __restrict pattern, float dt)
{
    size_t k = 0;
    for (; k + 12 <= floats; k += 12)
    {
        for (size_t j = 0; j < 12; ++j)
        {
            if (applyStep)
                v[k + j] += pattern[j];
            a[k + j] = 0.0f;
            p[k + j] += (v[k + j] + 0.0f) * dt;
        }
    }
    for (; k < floats; ++k)
    {
        if (applyStep)
            v[k] += pattern[k % 3];
        a[k] = 0.0f;
        p[k] += (v[k] + 0.0f) * dt;
    }
}

// AccelerateAndIntegrateFloats eight particles at a time in 256-bit registers, bit for bit the
// same, when the processor has AVX2 (false otherwise, with nothing done). Animated velocities
// that are all +0 already are left unwritten, eight particles at a time.
bool AccelerateAndIntegrateFloatsWide(float* p, float* v, float* a, size_t floats, const float* pattern, float dt, bool applyStep);

// The whole per-step motion of particles that no module but gravity moves, in one pass:
// velocity[i] += step (when applyStep), animatedVelocity[i] cleared, then
// position[i] += (velocity[i] + animatedVelocity[i]) * dt with the cleared value, bit for bit what
// the separate passes give.
template<bool applyStep>
inline void AccelerateAndIntegrateParticles(Vector3f* position, Vector3f* velocity, Vector3f* animatedVelocity, size_t count,
                                            const Vector3f& step, float dt)
{
    const float pattern[12] = {step.x, step.y, step.z, step.x, step.y, step.z, step.x, step.y, step.z, step.x, step.y, step.z};
    if (!AccelerateAndIntegrateFloatsWide(&position->x, &velocity->x, &animatedVelocity->x, 3 * count, pattern, dt, applyStep))
        AccelerateAndIntegrateFloats<applyStep>(&position->x, &velocity->x, &animatedVelocity->x, 3 * count, pattern, dt);
}

// How a module's vectors reach the particles' space. particlesInWorld is the negation of the
// system's moveWithTransform, valuesInWorld the module's own flag. Returns whether a conversion is
// needed; matrix is identity when not, localToWorld when only the particles are in world space and
// its inverse when only the values are.
bool GetTransformationMatrix(bool particlesInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix);
// The same choice, with the opposite direction in inverseMatrix (both identity when not needed).
bool GetTransformationMatrices(bool particlesInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                               Matrix4x4f& matrix, Matrix4x4f& inverseMatrix);
