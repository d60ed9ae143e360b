/*
 * Holds the legacy particle generators and puts them back to their seeds, both indexed by
 * LegacyParticleGenerator.
 */
#include "Runtime/Particles/Legacy/LegacyParticles.h"

#include "Runtime/Particles/ParticleRandom.h"

namespace
{
// Seeds of the animator's, the ellipsoid emitter's, the mesh emitter's and the emitter's own
// generator.
constexpr uint32_t kSeeds[kLegacyParticleGeneratorCount] = {2, 3, 4, 5};

// Built from the same seeds a reset uses, so the first run and one after a reset draw alike.
XorShiftRandom g_Generators[kLegacyParticleGeneratorCount] = {XorShiftRandom(kSeeds[0]), XorShiftRandom(kSeeds[1]),
                                                              XorShiftRandom(kSeeds[2]), XorShiftRandom(kSeeds[3])};
} // namespace

XorShiftRandom& GetLegacyParticleRandom(LegacyParticleGenerator generator)
{
    return g_Generators[generator];
}

template<LegacyParticleGenerator generator>
void ResetLegacyParticleRandom()
{
    g_Generators[generator].SetSeed(kSeeds[generator]);
}

// The template's body is visible only here, so a generator without its line would fail to link.
template void ResetLegacyParticleRandom<kParticleAnimatorRandom>();
template void ResetLegacyParticleRandom<kEllipsoidParticleEmitterRandom>();
template void ResetLegacyParticleRandom<kMeshParticleEmitterRandom>();
template void ResetLegacyParticleRandom<kParticleEmitterRandom>();
