#include "Runtime/Particles/ParticleSystemManager.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
ParticleSystemManager* g_Manager = nullptr;
}

ParticleSystemManager::ParticleSystemManager() : activeSystems(kMemDynamicArray), jobsInFlight(false)
{
    activeSystems.reserve(32);
}

void ParticleSystemManager::AddToActiveList(ParticleSystem& system)
{
    if (system.activeIndex >= 0)
        return;
    system.activeIndex = int(activeSystems.size());
    activeSystems.push_back(&system);
}

void ParticleSystemManager::RemoveFromActiveList(ParticleSystem& system)
{
    const int index = system.activeIndex;
    if (index < 0)
        return;
    ParticleSystem* last = activeSystems.back();
    activeSystems[size_t(index)] = last;
    last->activeIndex = index;
    activeSystems.resize(activeSystems.size() - 1);
    system.activeIndex = -1;
}

ParticleSystemManager* GetParticleSystemManager()
{
    return g_Manager;
}

void CreateParticleSystemManager()
{
    if (g_Manager == nullptr)
        g_Manager = ZOLVA_NEW(ParticleSystemManager, kMemParticles)();
}

void DestroyParticleSystemManager()
{
    if (g_Manager == nullptr)
        return;
    // Jobs still running write into their systems; systems that outlive the list are unlisted.
    for (JobFence* fence : {&g_Manager->subEmitterJobsFence, &g_Manager->updateJobsFence})
    {
        if (!fence->IsEmpty())
            SyncFence(*fence);
    }
    for (ParticleSystem* system : g_Manager->activeSystems)
        system->activeIndex = -1;
    ZOLVA_DELETE(g_Manager, kMemParticles);
    g_Manager = nullptr;
}
