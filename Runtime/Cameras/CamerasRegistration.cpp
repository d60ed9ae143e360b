#include "Runtime/Cameras/CamerasRegistration.h"

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterCamerasClassInstallers()
{
    SetClassInstaller(kQualitySettingsClassID, &QualitySettings::InstallClassCallbacks);
}
