#include "Runtime/Networking/NetworkingRegistration.h"

#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Networking/HardwareStatistics.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterNetworkingClassInstallers()
{
    SetClassInstaller(kCloudWebServicesManagerClassID, &CloudWebServicesManager::InstallClassCallbacks);
    SetClassInstaller(kCloudServiceHandlerBehaviourClassID, &CloudServiceHandlerBehaviour::InstallClassCallbacks);
}

void RegisterNetworking(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kClasses:
        RegisterNetworkingClassInstallers();
        break;
    case RegistrationStage::kHooks:
        RegisterDownloadCoroutineHooks();
        RegisterHardwareStatisticsHooks();
        break;
    case RegistrationStage::kScriptBindings:
        RegisterWWWScriptingBindings();
        break;
    case RegistrationStage::kModules:
        break;
    }
}
