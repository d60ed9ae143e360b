#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Networking/ScriptBindings/NetworkBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"

// Every call answers neutrally when the project has no network manager.
namespace
{
// A port outside 0 to 65535 cannot be listened on or connected to.
bool ValidPort(int port)
{
    return port >= 0 && port <= 65535;
}

int Network_Internal_InitializeServer(int connections, int listenPort)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || !ValidPort(listenPort))
    {
        ErrorString("Failed to initialize the server: no network manager or an invalid listen port.");
        return -3;
    }
    return manager->InitializeServer(connections, uint16_t(listenPort));
}

int Network_Internal_Connect(ScriptingString* ip, int remotePort, ScriptingString* password)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || !ValidPort(remotePort))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    return manager->Connect(ScriptingStringArgToStdString(ip), uint16_t(remotePort), ScriptingStringArgToStdString(password));
}

void Network_Disconnect(int timeout)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->Disconnect(timeout > 0 ? unsigned(timeout) : 0u, true);
}

int Network_Internal_GetPeerType()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPeerType() : NetworkManager::kDisconnected;
}

int Network_Internal_GetPlayer()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

ScriptingArray* Network_Internal_GetConnections()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->int32 == nullptr)
        RaiseZolvaException("The managed runtime is not running");
    // A player being told of a disconnection is already gone for scripts.
    std::vector<int32_t> connected;
    if (const NetworkManager* manager = GetNetworkManager())
    {
        for (const PlayerRecord& player : manager->GetPlayers())
        {
            if (!player.disconnected)
                connected.push_back(player.playerID);
        }
    }
    ScriptingArray* indices = ScriptingArrayNew(common->int32, sizeof(int32_t), int(connected.size()));
    for (size_t i = 0; i < connected.size(); ++i)
        *static_cast<int32_t*>(ScriptingArrayElementAddress(indices, int(i), sizeof(int32_t))) = connected[i];
    return indices;
}

float Network_get_sendRate()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetSendRate() : 0.0f;
}

void Network_set_sendRate(float rate)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetSendRate(rate);
}

int Network_Internal_GetLogLevel()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void Network_Internal_SetLogLevel(int level)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetDebugLevel(level);
}

NetKit::SystemAddress PlayerAddress(int index)
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPlayerAddress(index) : NetKit::kUnassignedSystemAddress;
}

ScriptingString* NetworkPlayer_Internal_GetIPAddress(int index)
{
    const NetKit::SystemAddress address = PlayerAddress(index);
    return ScriptingStringNew(address.IsUnassigned() ? "" : address.ToString(false).c_str());
}

int NetworkPlayer_Internal_GetPort(int index)
{
    const NetKit::SystemAddress address = PlayerAddress(index);
    return address.IsUnassigned() ? 0 : address.port;
}

ScriptingBool NetworkViewID_Internal_IsMine(const NetworkViewID* viewID)
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingBool(manager != nullptr && viewID != nullptr && manager->IsMine(*viewID));
}

int NetworkViewID_Internal_GetOwner(const NetworkViewID* viewID)
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr && viewID != nullptr ? manager->GetViewIDOwner(*viewID) : -1;
}
} // namespace

void AppendNetworkBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
        { "ZolvaEngine.Network::Internal_InitializeServer", ScriptingInternalCallEntry<&Network_Internal_InitializeServer>() },
        { "ZolvaEngine.Network::Internal_Connect", ScriptingInternalCallEntry<&Network_Internal_Connect>() },
        { "ZolvaEngine.Network::Disconnect", ScriptingInternalCallEntry<&Network_Disconnect>() },
        { "ZolvaEngine.Network::Internal_GetPeerType", ScriptingInternalCallEntry<&Network_Internal_GetPeerType>() },
        { "ZolvaEngine.Network::Internal_GetPlayer", ScriptingInternalCallEntry<&Network_Internal_GetPlayer>() },
        { "ZolvaEngine.Network::Internal_GetConnections", ScriptingInternalCallEntry<&Network_Internal_GetConnections>() },
        { "ZolvaEngine.Network::get_sendRate", ScriptingInternalCallEntry<&Network_get_sendRate>() },
        { "ZolvaEngine.Network::set_sendRate", ScriptingInternalCallEntry<&Network_set_sendRate>() },
        { "ZolvaEngine.Network::Internal_GetLogLevel", ScriptingInternalCallEntry<&Network_Internal_GetLogLevel>() },
        { "ZolvaEngine.Network::Internal_SetLogLevel", ScriptingInternalCallEntry<&Network_Internal_SetLogLevel>() },
        { "ZolvaEngine.NetworkPlayer::Internal_GetIPAddress", ScriptingInternalCallEntry<&NetworkPlayer_Internal_GetIPAddress>() },
        { "ZolvaEngine.NetworkPlayer::Internal_GetPort", ScriptingInternalCallEntry<&NetworkPlayer_Internal_GetPort>() },
        { "ZolvaEngine.NetworkViewID::Internal_IsMine", ScriptingInternalCallEntry<&NetworkViewID_Internal_IsMine>() },
        { "ZolvaEngine.NetworkViewID::Internal_GetOwner", ScriptingInternalCallEntry<&NetworkViewID_Internal_GetOwner>() },
    });
}

void RegisterNetworkScriptingBindings()
{
    AddInternalCallRegistration([] {
        InternalCallBindingList bindings;
        AppendNetworkBindings(bindings);
        RegisterInternalCallBindings(bindings);
    });
}
