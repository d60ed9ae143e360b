/*
 * Plugs the engine's own system type into the kit's multithreaded update manager: the kit calls
 * the overridden factory and gets an AtlasedSystem, while the rest is inherited.
 */
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"

#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"

GIUpdateManager* GIUpdateManager::Create(const GIKit::UpdateManagerProperties& properties)
{
    return GIKit::New<GIUpdateManager>("Runtime/Lighting/RealtimeGI/GIUpdateManager", __LINE__, "GIUpdateManager (properties)",
                                       properties);
}

GIUpdateManager::GIUpdateManager(const GIKit::UpdateManagerProperties& properties) : GIKit::MultithreadCpuUpdateManager(properties)
{
}

GIKit::CpuSystem* GIUpdateManager::CreateSystem()
{
    return CreateAtlasedSystem();
}
