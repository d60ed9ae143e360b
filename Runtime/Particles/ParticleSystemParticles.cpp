/*
 * Stores particles as parallel arrays, one per property, and changes them in step so that an index
 * means the same particle in each array in use. Resizing, moving and killing go through
 * ForEachArrayInUse, which passes over optional arrays that are switched off. Merging, laying out
 * an external block and the size bound name the arrays themselves, so a new property has to be
 * added in those places too. Collision events are kept apart, in two buffers that take turns. The
 * rest picks the matrix between particle and value space and moves positions by velocity with
 * vector code where the processor supports it.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <utility>

#include "Runtime/CoreServices/Math/Matrix4x4.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The fused gravity pass builds with 256-bit vector code where the processor has it.
#define ZOLVA_PARTICLES_WIDE 1
#endif

namespace
{
#if ZOLVA_PARTICLES_WIDE
// Eight particles are 24 floats, three registers; the step's pattern of period three starts the
// registers at its phases 0, 2 and 1.
template<bool applyStep>
__attribute__((target("avx2"))) void AccelerateAndIntegrateWide(float* __restrict p, float* __restrict v, float* __restrict a,
                                                                size_t floats, const float* __restrict pattern, float dt)
{
    // The second register starts at float 8, and 8 mod 3 is 2; the third at float 16, phase 1,
    // which offset 4 also has. The last load reads pattern[4] to pattern[11], so the pattern must
    // hold 12 floats.
    const __m256 steps[3] = {_mm256_loadu_ps(pattern), _mm256_loadu_ps(pattern + 2), _mm256_loadu_ps(pattern + 4)};
    const __m256 zero = _mm256_setzero_ps();
    const __m256 scale = _mm256_set1_ps(dt);
    size_t k = 0;
    for (; k + 24 <= floats; k += 24)
    {
        // Gathers the raw bits of the 24 animated velocities. A -0 has its sign bit set, so it
        // counts as not yet cleared.
        __m256i animated = _mm256_setzero_si256();
        for (size_t c = 0; c < 3; ++c)
        {
            const size_t at = k + 8 * c;
            __m256 velocity = _mm256_loadu_ps(v + at);
            if (applyStep)
            {
                // The step is added before the move, so positions advance by the new velocity.
                velocity = _mm256_add_ps(velocity, steps[c]);
                _mm256_storeu_ps(v + at, velocity);
            }
            // The cleared animated velocity is added as in the narrow loop: it turns -0 into +0.
            const __m256 moved = _mm256_mul_ps(_mm256_add_ps(velocity, zero), scale);
            _mm256_storeu_ps(p + at, _mm256_add_ps(_mm256_loadu_ps(p + at), moved));
            animated = _mm256_or_si256(animated, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at)));
        }
        // Once cleared, animated velocities stay +0 from step to step: their lines are left clean.
        if (!_mm256_testz_si256(animated, animated))
        {
            for (size_t c = 0; c < 3; ++c)
                _mm256_storeu_ps(a + k + 8 * c, zero);
        }
    }
    // The rest is under 24 floats. As k is a multiple of 3, the pattern starts again at phase 0:
    // 10 particles are 30 floats, one wide round and 6 floats here.
    AccelerateAndIntegrateFloats<applyStep>(p + k, v + k, a + k, floats - k, pattern, dt);
}
#endif

// Calls f on every array in use, whatever its element type.
template<class Particles, class F>
void ForEachArrayInUse(Particles& p, F&& f)
{
    // The arrays differ in element type, so f has to be generic, such as a lambda taking auto&.
    f(p.position);
    f(p.velocity);
    f(p.animatedVelocity);
    if (p.usesAxisOfRotation)
        f(p.axisOfRotation);
    f(p.rotation);
    if (p.usesRotationalSpeed)
        f(p.rotationalSpeed);
    f(p.size);
    f(p.color);
    f(p.randomSeed);
    f(p.lifetime);
    f(p.startLifetime);
    for (int i = 0; i < p.numEmitAccumulators; ++i)
        f(p.emitAccumulator[i]);
}

template<class T>
void CopyInto(dynamic_array<T>& destination, size_t at, const dynamic_array<T>& source)
{
    // Doesn't grow the destination, which must already hold at + source.size() elements.
    std::copy(source.begin(), source.end(), destination.begin() + at);
}

template<class T>
void FillRange(dynamic_array<T>& destination, size_t at, size_t count, const T& value)
{
    std::fill(destination.begin() + at, destination.begin() + at + count, value);
}

// An optional array switched on: as long as the others, every element value.
template<class T>
void SizeAndFill(dynamic_array<T>& array, size_t count, const T& value)
{
    array.resize(count);
    // Overwrites the whole array, not just added elements, so nothing from an earlier use remains.
    FillRange(array, 0, count, value);
}

// Views into block: the next count elements of T, advancing block past them.
template<class T>
void TakeView(dynamic_array<T>& array, uint32_t*& block, size_t count)
{
    T* first = reinterpret_cast<T*>(block);
    array.assign_external(first, first + count);
    // Counts in 32-bit words: ten Vector3f advance the block by 30.
    block += count * (sizeof(T) / sizeof(uint32_t));
}
} // namespace

ParticleSystemParticles::ParticleSystemParticles()
    : currentCollisionEvents(0),
      usesAxisOfRotation(false),
      usesRotationalSpeed(false),
      usesCollisionEvents(false),
      numEmitAccumulators(0)
{
}

void ParticleSystemParticles::array_resize(size_t count)
{
    ForEachArrayInUse(*this, [count](auto& array) { array.resize(count); });
}

void ParticleSystemParticles::array_reserve(size_t count)
{
    ForEachArrayInUse(*this, [count](auto& array) { array.reserve(count); });
}

// Copies one particle over another; the source stays, so the particle count doesn't change.
void ParticleSystemParticles::element_assign(size_t destination, size_t source)
{
    ForEachArrayInUse(*this, [=](auto& array) { array[destination] = array[source]; });
}

void ParticleSystemParticles::element_swap(size_t i, size_t j)
{
    ForEachArrayInUse(*this, [=](auto& array) { std::swap(array[i], array[j]); });
}

// Writes elements at to at + source size - 1 and leaves the length alone, so the caller sizes the
// arrays first: four particles merged at 10 fill 10 to 13. Which optional arrays are written
// depends on this object's switches, not the source's.
void ParticleSystemParticles::array_merge_preallocated(const ParticleSystemParticles& source, size_t at, bool withAxis,
                                                       bool withAccumulators)
{
    const size_t count = source.array_size();
    CopyInto(position, at, source.position);
    CopyInto(velocity, at, source.velocity);
    CopyInto(animatedVelocity, at, source.animatedVelocity);
    CopyInto(rotation, at, source.rotation);
    CopyInto(size, at, source.size);
    CopyInto(color, at, source.color);
    CopyInto(randomSeed, at, source.randomSeed);
    CopyInto(lifetime, at, source.lifetime);
    CopyInto(startLifetime, at, source.startLifetime);
    // A source without one of the optional arrays has nothing to copy: its particles get the
    // values that switching the array on would have given them.
    if (usesRotationalSpeed)
    {
        if (source.usesRotationalSpeed)
            CopyInto(rotationalSpeed, at, source.rotationalSpeed);
        else
            FillRange(rotationalSpeed, at, count, 0.0f);
    }
    // Without withAxis the axes in the range keep what they held.
    if (withAxis && usesAxisOfRotation)
    {
        if (source.usesAxisOfRotation)
            CopyInto(axisOfRotation, at, source.axisOfRotation);
        else
            FillRange(axisOfRotation, at, count, Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (withAccumulators)
    {
        // With two accumulators here and one in the source, the first is copied and the second set
        // to 0.
        for (int i = 0; i < numEmitAccumulators; ++i)
        {
            if (i < source.numEmitAccumulators)
                CopyInto(emitAccumulator[i], at, source.emitAccumulator[i]);
            else
                FillRange(emitAccumulator[i], at, count, 0.0f);
        }
    }
}

// The switches and the accumulator count decide the layout, so they must be set before the call.
// With no optional array a particle takes 15 words, 60 bytes. The arrays are views, so the block
// has to outlive their use.
void ParticleSystemParticles::array_assign_external(void* block, size_t count)
{
    uint32_t* words = static_cast<uint32_t*>(block);
    TakeView(position, words, count);
    TakeView(velocity, words, count);
    TakeView(animatedVelocity, words, count);
    TakeView(rotation, words, count);
    if (usesRotationalSpeed)
        TakeView(rotationalSpeed, words, count);
    TakeView(size, words, count);
    TakeView(color, words, count);
    TakeView(randomSeed, words, count);
    TakeView(lifetime, words, count);
    TakeView(startLifetime, words, count);
    if (usesAxisOfRotation)
        TakeView(axisOfRotation, words, count);
    for (int i = 0; i < numEmitAccumulators; ++i)
        TakeView(emitAccumulator[i], words, count);
}

size_t ParticleSystemParticles::GetMaxParticleSizeInBytes()
{
    // The four vectors are position, velocity, animated velocity and axis; the five floats are
    // rotation, rotational speed, size, lifetime and start lifetime. That makes 76 bytes plus 4
    // per accumulator, an upper bound for whichever arrays are switched on.
    return 4 * sizeof(Vector3f) + 5 * sizeof(float) + sizeof(ColorRGBA32) + sizeof(uint32_t) + kMaxEmitAccumulators * sizeof(float);
}

// Needs a valid index, so at least one particle. Order isn't kept: killing 1 of 5 particles puts
// particle 4 in slot 1, and a loop going forward has to visit that slot again.
void ParticleSystemParticles::KillParticle(size_t index)
{
    // One pass over the arrays in use: each takes its last element into the slot and drops it.
    const size_t last = array_size() - 1;
    ForEachArrayInUse(*this, [=](auto& array) {
        // For the last particle this assigns the element to itself, and the pop alone removes it.
        array[index] = array[last];
        array.pop_back();
    });
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    // Calling this again resets the axes of the particles already there.
    SizeAndFill(axisOfRotation, array_size(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    SizeAndFill(rotationalSpeed, array_size(), 0.0f);
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int count)
{
    count = std::min<int>(count, kMaxEmitAccumulators);
    // Accumulators already in use keep their values. A lower count only takes the upper ones out
    // of use; raising it later fills them with 0 again.
    for (int i = numEmitAccumulators; i < count; ++i)
        SizeAndFill(emitAccumulator[i], array_size(), 0.0f);
    numEmitAccumulators = count;
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    // Events are dropped only on the change from on to off.
    if (!on && usesCollisionEvents)
    {
        collisionEvents[0].clear();
        collisionEvents[1].clear();
    }
    usesCollisionEvents = on;
}

void ParticleSystemParticles::SwapCollisionEventBuffers()
{
    // The index alternates between 0 and 1. Only the buffer that becomes current is emptied; the
    // previous one stays readable until the next swap.
    currentCollisionEvents = (currentCollisionEvents + 1) % 2;
    collisionEvents[currentCollisionEvents].clear();
}

void ParticleSystemParticles::SortCollisionEvents()
{
    dynamic_array<ParticleCollisionEvent>& events = collisionEvents[currentCollisionEvents];
    // Brings the events of one collider together. The stable sort keeps them in the order they
    // were recorded.
    std::stable_sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.colliderInstanceID < b.colliderInstanceID;
    });
}

// Gives the matrix that takes values into the particles' space, and its inverse. False means both
// are identity, so a caller can skip the transform.
bool GetTransformationMatrices(bool particlesInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                               Matrix4x4f& matrix, Matrix4x4f& inverseMatrix)
{
    if (particlesInWorld == valuesInWorld)
    {
        matrix.SetIdentity();
        inverseMatrix.SetIdentity();
        return false;
    }
    Matrix4x4f worldToLocal;
    Matrix4x4f::Invert_Full(localToWorld, worldToLocal);
    // Local values for world-space particles need localToWorld; world values for local particles
    // need its inverse.
    matrix = particlesInWorld ? localToWorld : worldToLocal;
    inverseMatrix = particlesInWorld ? worldToLocal : localToWorld;
    return true;
}

bool GetTransformationMatrix(bool particlesInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    return GetTransformationMatrices(particlesInWorld, valuesInWorld, localToWorld, matrix, inverse);
}

// False means nothing was touched and the caller has to run the narrow loop itself; true means all
// the floats are done.
bool AccelerateAndIntegrateFloatsWide(float* p, float* v, float* a, size_t floats, const float* pattern, float dt, bool applyStep)
{
#if ZOLVA_PARTICLES_WIDE
    // Asked once, on the first call. The wide code may run only after this test, because it is
    // built for AVX2 whatever the rest of the program targets.
    static const bool s_Supported = __builtin_cpu_supports("avx2");
    if (!s_Supported)
        return false;
    // Choosing the template here keeps the applyStep test out of the loop.
    if (applyStep)
        AccelerateAndIntegrateWide<true>(p, v, a, floats, pattern, dt);
    else
        AccelerateAndIntegrateWide<false>(p, v, a, floats, pattern, dt);
    return true;
#else
    (void)p, (void)v, (void)a, (void)floats, (void)pattern, (void)dt, (void)applyStep;
    return false;
#endif
}
