#include "Runtime/Cameras/CamerasRegistration.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterCamerasClassInstallers()
{
    SetClassInstaller(kQualitySettingsClassID, &QualitySettings::InstallClassCallbacks);
}

void RegisterCamerasPlayerHooks()
{
    InstallGlobalCallbackFiring();
}
