/*
 * Forwards the module stage of start-up to the terrain physics module and does nothing in the
 * class, hook and script-binding stages.
 */
#include "Runtime/Terrain/Physics/TerrainPhysicsRegistration.h"

#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"

void RegisterTerrainPhysics(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_TerrainPhysics();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
        case RegistrationStage::kScriptBindings:
            break;
    }
}
