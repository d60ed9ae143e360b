/*
 * Puts a particle store into drawing order in three passes: each particle gets an integer key, the
 * small index-and-key pairs are sorted, and the resulting permutation is applied to the particles
 * in place. The particle arrays themselves are not touched until the final slots are known. One
 * pair array serves all three passes, so the meaning of its key changes between them.
 */
#include <algorithm>
#include <climits>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Before sorting: a particle's position and its key; after it, `key` of entry j holds where
// particle j goes.
struct SortKeyPair
{
    int32_t index;
    int32_t key;
};
static_assert(sizeof(SortKeyPair) == 8);

constexpr float kSortKeyScale = 40000.0f;
// Pair arrays of fewer bytes than this (with room for alignment) stay on the stack: 248 particles.
constexpr size_t kStackSortBytes = 2000;

// Keys are clamped so that a far or old particle cannot overflow the conversion.
int32_t ToKey(float value)
{
    // 2147483520 is the largest float below 2^31, so the cast cannot overflow. Not-a-number passes
    // through the clamp unchanged and has to be caught by the test below before the cast.
    const float clamped = std::clamp(value, float(INT_MIN), 2147483520.0f);
    return value != value ? 0 : int32_t(clamped);
}

bool ComputeSortKeys(const Matrix4x4f& matrix, const ParticleSystemParticles& particles, int sortMode, SortKeyPair* pairs)
{
    const size_t count = particles.array_size();
    switch (sortMode)
    {
        case kParticleSortByDistance:
        {
            const float m20 = matrix.Get(2, 0);
            const float m21 = matrix.Get(2, 1);
            const float m22 = matrix.Get(2, 2);
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f& p = particles.position[i];
                // The matrix's translation is left out because it shifts every depth alike. A
                // depth of 1.5 gives the key 60000.
                pairs[i] = SortKeyPair{int32_t(i), ToKey((m20 * p.x + m21 * p.y + m22 * p.z) * kSortKeyScale)};
            }
            return true;
        }
        case kParticleSortOldestInFront:
        case kParticleSortYoungestInFront:
        {
            // Keys sort upwards, so the oldest particle ends up last: ages 1 and 2 give 40000 and
            // 80000. The negative scale reverses that.
            const float scale = sortMode == kParticleSortOldestInFront ? kSortKeyScale : -kSortKeyScale;
            for (size_t i = 0; i < count; ++i)
                pairs[i] = SortKeyPair{int32_t(i), ToKey((particles.startLifetime[i] - particles.lifetime[i]) * scale)};
            return true;
        }
        default:
            return false;
    }
}

// Follows each permutation cycle, exchanging particles (and buffer entries) into place.
void ApplySortOrder(SortKeyPair* pairs, size_t count, ParticleSystemParticles& particles, ParticleRenderBuffers* buffers)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Each exchange settles the destination slot for good, so the whole pass needs at most
        // count - 1 exchanges.
        while (size_t(pairs[i].key) != i)
        {
            const size_t destination = size_t(pairs[i].key);
            std::swap(pairs[i], pairs[destination]);
            particles.element_swap(i, destination);
            if (buffers != nullptr)
                buffers->Swap(i, destination);
        }
    }
}
} // namespace

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& particles, int sortMode,
                                           ParticleRenderBuffers* buffers)
{
    const size_t count = particles.array_size();
    if (count < 2)
        return;
    alignas(16) SortKeyPair stackPairs[kStackSortBytes / sizeof(SortKeyPair)];
    dynamic_array<SortKeyPair> heapPairs(kMemTempAlloc);
    SortKeyPair* pairs = stackPairs;
    if (sizeof(SortKeyPair) * count + 15 >= kStackSortBytes)
    {
        heapPairs.resize(count);
        pairs = heapPairs.data();
    }
    if (!ComputeSortKeys(matrix, particles, sortMode, pairs))
        return;
    std::sort(pairs, pairs + count, [](const SortKeyPair& a, const SortKeyPair& b) { return a.key < b.key; });
    // Inverts the permutation: sorted indices 2, 0, 1 give particles 2, 0 and 1 the destinations
    // 0, 1 and 2. Only keys are overwritten, so the indices still to be read stay intact.
    for (size_t i = 0; i < count; ++i)
        pairs[pairs[i].index].key = int32_t(i);
    ApplySortOrder(pairs, count, particles, buffers);
}
