#include "Runtime/Networking/NetworkingRegistration.h"

#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterNetworkingClassInstallers()
{
    SetClassInstaller(kCloudWebServicesManagerClassID, &CloudWebServicesManager::InstallClassCallbacks);
    SetClassInstaller(kCloudServiceHandlerBehaviourClassID, &CloudServiceHandlerBehaviour::InstallClassCallbacks);
}
