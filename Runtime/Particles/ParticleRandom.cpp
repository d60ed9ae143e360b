#include "Runtime/Particles/ParticleRandom.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_ParticleSeed{4919};
}

uint32_t NextParticleSeed()
{
    return g_ParticleSeed.fetch_add(1, std::memory_order_relaxed) + 1;
}
