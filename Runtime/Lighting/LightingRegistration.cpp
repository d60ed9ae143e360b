#include "Runtime/Lighting/LightingRegistration.h"

#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterLightingClassInstallers()
{
    SetClassInstaller(kGraphicsSettingsClassID, &GraphicsSettings::InstallClassCallbacks);
}
