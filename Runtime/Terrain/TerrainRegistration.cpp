#include "Runtime/Terrain/TerrainRegistration.h"

#include "Runtime/Terrain/TerrainModule.h"

void RegisterTerrain(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Terrain();
        break;
    case RegistrationStage::kClasses:
    case RegistrationStage::kHooks:
    case RegistrationStage::kScriptBindings:
        break;
    }
}
