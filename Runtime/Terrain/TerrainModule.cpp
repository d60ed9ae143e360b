#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"

namespace
{
void* InitializeTerrainModule(void* previous)
{
    SetITerrainManager(ZOLVA_NEW(TerrainManager, kMemTerrain)());
    return previous;
}

void* CleanupTerrainModule(void* previous)
{
    if (TerrainManager* manager = static_cast<TerrainManager*>(GetITerrainManager()))
        ZOLVA_DELETE(manager, kMemTerrain);
    SetITerrainManager(nullptr);
    return previous;
}
} // namespace

void RegisterModuleClasses_Terrain()
{
    TerrainData::InstallClassCallbacks();
    Terrain::InstallClassCallbacks();
}

void RegisterModuleCallbacks_Terrain()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Terrain;
    registration.initialize = &InitializeTerrainModule;
    registration.cleanup = &CleanupTerrainModule;
    SetEngineModuleRegistration(kEngineModuleTerrain, registration);
}
