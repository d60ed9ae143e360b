#include "Runtime/Networking/NetworkingRegistration.h"

#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Networking/HardwareStatistics.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/ScriptBindings/NetworkBindings.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AssetBundle.h"

namespace
{
// The player loop's step for streamed web files, and the bundles' hold on the streams they came
// from.
void RegisterWebStreamHooks()
{
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.updateStreamedWebFiles = &UpdateWebStreams;
    SetPlayerSubsystemHooks(hooks);
    SetWebStreamReleaseFunction([](WebStream* stream) { stream->Release(); });
    SetWebStreamFirstFileFunction([](const WebStream* stream, std::string& name) { return stream->GetFirstMemoryFileName(name); });
}

// The legacy network manager's frame update and its end of a networked game at quit.
void RegisterLegacyNetworkHooks()
{
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.updateLegacyNetwork = &UpdateLegacyNetwork;
    hooks.disconnectLegacyNetwork = &ShutdownLegacyNetworkOnQuit;
    SetPlayerSubsystemHooks(hooks);
}
} // namespace

void RegisterNetworkingClassInstallers()
{
    SetClassInstaller(kCloudWebServicesManagerClassID, &CloudWebServicesManager::InstallClassCallbacks);
    SetClassInstaller(kCloudServiceHandlerBehaviourClassID, &CloudServiceHandlerBehaviour::InstallClassCallbacks);
    SetClassInstaller(kNetworkManagerClassID, &NetworkManager::InstallClassCallbacks);
    SetClassInstaller(kMasterServerInterfaceClassID, &MasterServerInterface::InstallClassCallbacks);
    SetClassInstaller(kNetworkViewClassID, &NetworkView::InstallClassCallbacks);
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
            RegisterWebStreamHooks();
            RegisterLegacyNetworkHooks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterWWWScriptingBindings();
            RegisterNetworkScriptingBindings();
            break;
        case RegistrationStage::kModules:
            break;
    }
}
