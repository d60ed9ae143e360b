#include "Runtime/Terrain/TerrainRegistration.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

void RegisterTerrainClassInstallers()
{
    SetClassInstaller(SpeedTreeWindAsset::kClassID, &SpeedTreeWindAsset::InstallClassCallbacks);
}

void RegisterTerrain(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Terrain();
        break;
    case RegistrationStage::kClasses:
        RegisterTerrainClassInstallers();
        break;
    case RegistrationStage::kHooks:
    case RegistrationStage::kScriptBindings:
        break;
    }
}
