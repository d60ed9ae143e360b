#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Networking/ScriptBindings/NetworkBindings.h"

#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"
#include "Runtime/Networking/Legacy/ManagedBitStream.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"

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

ScriptingString* NetworkPlayer_Internal_GetGuid(int index)
{
    const NetworkManager* manager = GetNetworkManager();
    return ScriptingStringNew(manager != nullptr ? manager->GetPlayerGuid(index).c_str() : "");
}

int Network_Internal_ConnectByGuid(ScriptingString* guid, ScriptingString* password)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    return manager->ConnectByGuid(ScriptingStringArgToStdString(guid), ScriptingStringArgToStdString(password));
}

int Network_Internal_ConnectToAddresses(ScriptingArray* ips, int remotePort, ScriptingString* password)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || ips == nullptr || !ValidPort(remotePort))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    std::vector<std::string> addresses;
    for (int i = 0; i < ScriptingArrayLength(ips); ++i)
    {
        ScriptingString* ip = *static_cast<ScriptingString**>(ScriptingArrayElementAddress(ips, i, sizeof(ScriptingString*)));
        addresses.push_back(ScriptingStringArgToStdString(ip));
    }
    return manager->ConnectToInternalAddresses(addresses, uint16_t(remotePort), ScriptingStringArgToStdString(password));
}

int Network_Internal_TestConnection(ScriptingBool forceTest, ScriptingBool natTest)
{
    NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->TestConnection(forceTest != 0, natTest != 0) : -2;
}

ScriptingBool Network_get_useNat()
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingBool(manager != nullptr && manager->GetUseNat());
}

void Network_set_useNat(ScriptingBool use)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetUseNat(use != 0);
}

// The dotted IP of an address, empty while it is unset.
ScriptingString* AddressIP(const NetKit::SystemAddress& address)
{
    const bool unset = address.binaryAddress == NetKit::kUnassignedSystemAddress.binaryAddress;
    return ScriptingStringNew(unset ? "" : address.ToString(false).c_str());
}

// An address with the IP and the port kept. A host name is looked up; a name that does not
// resolve (and an empty text) leaves the address unset, with an error for the name.
NetKit::SystemAddress WithIP(NetKit::SystemAddress address, ScriptingString* ip)
{
    address.binaryAddress = NetKit::kUnassignedSystemAddress.binaryAddress;
    const std::string text = ScriptingStringArgToStdString(ip);
    if (text.empty() || address.SetBinaryAddress(text.c_str()))
        return address;
    std::string resolved;
    if (!NetKit::Peer::ResolveHostName(text.c_str(), resolved) || !address.SetBinaryAddress(resolved.c_str()))
        ErrorString(Format("Cannot resolve the host name %s.", text.c_str()).c_str());
    return address;
}

NetKit::SystemAddress WithPort(NetKit::SystemAddress address, int port)
{
    if (!ValidPort(port))
    {
        ErrorString(Format("Port %d is outside 0 to 65535 and was not set.", port).c_str());
        return address;
    }
    address.port = uint16_t(port);
    return address;
}

ScriptingString* Network_get_natFacilitatorIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? AddressIP(manager->GetFacilitatorAddress()) : ScriptingStringNew("");
}

void Network_set_natFacilitatorIP(ScriptingString* ip)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetFacilitatorAddress(WithIP(manager->GetFacilitatorAddress(), ip));
}

int Network_get_natFacilitatorPort()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetFacilitatorAddress().port : 0;
}

void Network_set_natFacilitatorPort(int port)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetFacilitatorAddress(WithPort(manager->GetFacilitatorAddress(), port));
}

ScriptingString* Network_get_connectionTesterIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? AddressIP(manager->GetConnectionTesterAddress()) : ScriptingStringNew("");
}

void Network_set_connectionTesterIP(ScriptingString* ip)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetConnectionTesterAddress(WithIP(manager->GetConnectionTesterAddress(), ip));
}

int Network_get_connectionTesterPort()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetConnectionTesterAddress().port : 0;
}

void Network_set_connectionTesterPort(int port)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetConnectionTesterAddress(WithPort(manager->GetConnectionTesterAddress(), port));
}

ScriptingBool Network_get_useProxy()
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingBool(manager != nullptr && manager->GetUseProxy());
}

void Network_set_useProxy(ScriptingBool use)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetUseProxy(use != 0);
}

ScriptingString* Network_get_proxyIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? AddressIP(manager->GetProxyAddress()) : ScriptingStringNew("");
}

void Network_set_proxyIP(ScriptingString* ip)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetProxyAddress(WithIP(manager->GetProxyAddress(), ip));
}

int Network_get_proxyPort()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetProxyAddress().port : 0;
}

void Network_set_proxyPort(int port)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetProxyAddress(WithPort(manager->GetProxyAddress(), port));
}

ScriptingString* Network_get_proxyPassword()
{
    const NetworkManager* manager = GetNetworkManager();
    return ScriptingStringNew(manager != nullptr ? manager->GetProxyPassword().c_str() : "");
}

void Network_set_proxyPassword(ScriptingString* password)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetProxyPassword(ScriptingStringArgToStdString(password));
}

// ZolvaEngine.Ping keeps its share of the request behind its first field: made by Init from the
// constructor, dropped by Cleanup from the finalizer.
struct PingWrapper
{
    char header[kScriptingObjectHeaderSize];
    std::shared_ptr<PingTime>* request;
};

PingWrapper* AsPing(ScriptingObject* self)
{
    return reinterpret_cast<PingWrapper*>(self);
}

void DeletePingShare(void* share)
{
    delete static_cast<std::shared_ptr<PingTime>*>(share);
}

void Ping_Init(ScriptingObject* self, ScriptingString* address)
{
    if (self == nullptr)
        RaiseNullReferenceForWrapper();
    NetworkManager* manager = GetNetworkManager();
    std::string ip = ScriptingStringArgToStdString(address);
    // Without a manager nothing runs the queue: the request is done at once, without a time.
    std::shared_ptr<PingTime> request = manager != nullptr ? manager->QueuePing(ip) : std::make_shared<PingTime>(ip);
    if (manager == nullptr)
        request->Finish(-1);
    AsPing(self)->request = new std::shared_ptr<PingTime>(std::move(request));
}

void Ping_Cleanup(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    std::shared_ptr<PingTime>* share = AsPing(self)->request;
    AsPing(self)->request = nullptr;
    ReleaseOnMainThread(&DeletePingShare, share);
}

const PingTime* PingOf(ScriptingObject* self)
{
    if (self == nullptr || AsPing(self)->request == nullptr)
        RaiseNullReferenceForWrapper();
    return AsPing(self)->request->get();
}

ScriptingBool Ping_get_isDone(ScriptingObject* self)
{
    return ToScriptingBool(PingOf(self)->IsDone());
}

int Ping_get_time(ScriptingObject* self)
{
    return PingOf(self)->GetTime();
}

ScriptingString* Ping_get_ip(ScriptingObject* self)
{
    return ScriptingStringNew(PingOf(self)->GetIP().c_str());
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
NetworkView& ViewOf(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<NetworkView>(self);
}

ScriptingObject* NetworkView_get_observed(ScriptingObject* self)
{
    Component* observed = ViewOf(self).GetObserved();
    return observed != nullptr ? GetOrCreateScriptingWrapper(observed) : nullptr;
}

void NetworkView_set_observed(ScriptingObject* self, ScriptingObject* observed)
{
    ViewOf(self).SetObserved(ScriptingObjectToEngineObjectOrNull<Component>(observed));
}

int NetworkView_Internal_GetStateSynchronization(ScriptingObject* self)
{
    return ViewOf(self).GetStateSynchronization();
}

void NetworkView_Internal_SetStateSynchronization(ScriptingObject* self, int mode)
{
    ViewOf(self).SetStateSynchronization(mode);
}

void NetworkView_Internal_GetViewID(ScriptingObject* self, NetworkViewID* viewID)
{
    *viewID = ViewOf(self).GetViewID();
}

void NetworkView_Internal_SetViewID(ScriptingObject* self, const NetworkViewID* viewID)
{
    ViewOf(self).SetViewID(*viewID);
}

int NetworkView_get_group(ScriptingObject* self)
{
    return ViewOf(self).GetGroup();
}

void NetworkView_set_group(ScriptingObject* self, int group)
{
    if (group < 0 || group > 31)
        RaiseArgumentException("A network view's group lies between 0 and 31");
    ViewOf(self).SetGroup(group);
}

// The scope is kept by the player's initial-state index; a player not in the game has none.
ScriptingBool NetworkView_Internal_SetScope(ScriptingObject* self, int playerID, ScriptingBool relevancy)
{
    NetworkView& view = ViewOf(self);
    const NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return ToScriptingBool(false);
    for (const PlayerRecord& player : manager->GetPlayers())
    {
        if (player.playerID != playerID)
            continue;
        const bool previous = view.IsInScope(player.initialStateIndex);
        view.SetScope(player.initialStateIndex, relevancy != 0);
        return ToScriptingBool(previous);
    }
    ErrorString(Format("Cannot set the scope of player %d: it is not in the game", playerID).c_str());
    return ToScriptingBool(false);
}

void NetworkView_Internal_RPC(ScriptingObject* self, ScriptingString* name, int mode, int target, ScriptingArray* arguments)
{
    NetworkView& view = ViewOf(self);
    if (NetworkManager* manager = GetNetworkManager())
        manager->SendScriptRPC(view, ScriptingStringArgToStdString(name), mode, target, arguments);
}

void Network_Internal_RemoveRPCs(int player, const NetworkViewID* viewID, int groupMask)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->RemoveRPCs(player, *viewID, uint32_t(groupMask));
}

ScriptingObject* Network_Internal_Instantiate(ScriptingObject* prefab, const Vector3f* position, const Quaternionf* rotation, int group)
{
    Object& source = ScriptingObjectToEngineObject<Object>(prefab);
    NetworkManager* manager = GetNetworkManager();
    Object* clone = manager != nullptr ? manager->NetworkInstantiate(source, *position, *rotation, group) : nullptr;
    return clone != nullptr ? GetOrCreateScriptingWrapper(clone) : nullptr;
}

void Network_Internal_Destroy(const NetworkViewID* viewID)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->NetworkDestroy(*viewID);
}

void Network_Internal_AllocateViewID(NetworkViewID* viewID)
{
    NetworkManager* manager = GetNetworkManager();
    *viewID = manager != nullptr ? manager->AllocateViewID() : NetworkViewID{};
}

DeltaStatePacker& PackerOf(ScriptingObject* self)
{
    DeltaStatePacker* packer = GetManagedBitStreamPacker(ThrowIfNullPointer(self));
    if (packer == nullptr)
        RaiseZolvaException("A BitStream can only be used during the OnSerializeNetworkView call it was given to");
    return *packer;
}

ScriptingBool BitStream_get_isReading(ScriptingObject* self)
{
    return ToScriptingBool(PackerOf(self).IsReading());
}

ScriptingBool BitStream_get_isWriting(ScriptingObject* self)
{
    return ToScriptingBool(!PackerOf(self).IsReading());
}

void BitStream_Serializeb(ScriptingObject* self, ScriptingBool* value)
{
    bool flag = *value != 0;
    PackerOf(self).SerializeBool(flag);
    *value = ToScriptingBool(flag);
}

void BitStream_Serializei(ScriptingObject* self, int32_t* value)
{
    PackerOf(self).SerializeInt(*value);
}

void BitStream_Serializef(ScriptingObject* self, float* value, float maxDelta)
{
    PackerOf(self).SerializeFloat(*value, maxDelta);
}

void BitStream_Serializev(ScriptingObject* self, Vector3f* value, float maxDelta)
{
    PackerOf(self).SerializeVector3(*value, maxDelta);
}

void BitStream_Serializeq(ScriptingObject* self, Quaternionf* value, float maxDelta)
{
    PackerOf(self).SerializeQuaternion(*value, maxDelta);
}

void BitStream_Serializen(ScriptingObject* self, NetworkViewID* value)
{
    PackerOf(self).SerializeViewID(*value);
}
// The master server's calls answer neutrally when the project has none.
ScriptingString* MasterServer_get_ipAddress()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return ScriptingStringNew(master != nullptr ? master->GetMasterServerIP().c_str() : "");
}

void MasterServer_set_ipAddress(ScriptingString* ip)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->SetMasterServerAddress(ScriptingStringArgToStdString(ip), master->GetMasterServerAddress().port);
}

int MasterServer_get_port()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return master != nullptr ? master->GetMasterServerAddress().port : 0;
}

void MasterServer_set_port(int port)
{
    MasterServerInterface* master = GetMasterServerInterface();
    if (master == nullptr || !ValidPort(port))
    {
        ErrorString("The master server port must be between 0 and 65535.");
        return;
    }
    master->SetMasterServerAddress(master->GetMasterServerIP(), uint16_t(port));
}

int MasterServer_get_updateRate()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return master != nullptr ? int(master->GetUpdateInterval()) : 0;
}

void MasterServer_set_updateRate(int seconds)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->SetUpdateInterval(float(seconds));
}

ScriptingBool MasterServer_get_dedicatedServer()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return ToScriptingBool(master != nullptr && master->GetDedicatedServer());
}

void MasterServer_set_dedicatedServer(ScriptingBool dedicated)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->SetDedicatedServer(dedicated != 0);
}

void MasterServer_RegisterHost(ScriptingString* gameType, ScriptingString* gameName, ScriptingString* comment)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->RegisterHost(ScriptingStringArgToStdString(gameType), ScriptingStringArgToStdString(gameName),
                             ScriptingStringArgToStdString(comment));
}

void MasterServer_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->UnregisterHost();
}

void MasterServer_RequestHostList(ScriptingString* gameType)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->QueryHostList(ScriptingStringArgToStdString(gameType));
}

void MasterServer_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->ClearHostList();
}

int MasterServer_Internal_GetHostCount()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return master != nullptr ? int(master->GetHostList().size()) : 0;
}

const HostData* HostAt(int index)
{
    const MasterServerInterface* master = GetMasterServerInterface();
    if (master == nullptr || index < 0 || size_t(index) >= master->GetHostList().size())
        RaiseZolvaException("The host index is outside the host list");
    return &master->GetHostList()[size_t(index)];
}

// Fields: 0 game type, 1 game name, 2 comment, 3 GUID.
ScriptingString* MasterServer_Internal_GetHostText(int index, int field)
{
    const HostData& host = *HostAt(index);
    const std::string* texts[] = {&host.gameType, &host.gameName, &host.comment, &host.guid};
    return ScriptingStringNew(field >= 0 && field < 4 ? texts[field]->c_str() : "");
}

// Fields: 0 use NAT, 1 connected players, 2 player limit, 3 port, 4 password protected, 5 the
// number of addresses.
int MasterServer_Internal_GetHostNumber(int index, int field)
{
    const HostData& host = *HostAt(index);
    const int numbers[] = {host.useNat, host.connectedPlayers, host.playerLimit, host.port, host.passwordProtected ? 1 : 0,
                           int(host.ip.size())};
    return field >= 0 && field < 6 ? numbers[field] : 0;
}

ScriptingString* MasterServer_Internal_GetHostAddress(int index, int slot)
{
    const HostData& host = *HostAt(index);
    return ScriptingStringNew(slot >= 0 && size_t(slot) < host.ip.size() ? host.ip[size_t(slot)].c_str() : "");
}
} // namespace

void AppendNetworkBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Network::Internal_InitializeServer", ScriptingInternalCallEntry<&Network_Internal_InitializeServer>()},
                                        {"ZolvaEngine.Network::Internal_Connect", ScriptingInternalCallEntry<&Network_Internal_Connect>()},
                                        {"ZolvaEngine.Network::Disconnect", ScriptingInternalCallEntry<&Network_Disconnect>()},
                                        {"ZolvaEngine.Network::Internal_GetPeerType", ScriptingInternalCallEntry<&Network_Internal_GetPeerType>()},
                                        {"ZolvaEngine.Network::Internal_GetPlayer", ScriptingInternalCallEntry<&Network_Internal_GetPlayer>()},
                                        {"ZolvaEngine.Network::Internal_GetConnections", ScriptingInternalCallEntry<&Network_Internal_GetConnections>()},
                                        {"ZolvaEngine.Network::get_sendRate", ScriptingInternalCallEntry<&Network_get_sendRate>()},
                                        {"ZolvaEngine.Network::set_sendRate", ScriptingInternalCallEntry<&Network_set_sendRate>()},
                                        {"ZolvaEngine.Network::Internal_GetLogLevel", ScriptingInternalCallEntry<&Network_Internal_GetLogLevel>()},
                                        {"ZolvaEngine.Network::Internal_SetLogLevel", ScriptingInternalCallEntry<&Network_Internal_SetLogLevel>()},
                                        {"ZolvaEngine.NetworkPlayer::Internal_GetIPAddress", ScriptingInternalCallEntry<&NetworkPlayer_Internal_GetIPAddress>()},
                                        {"ZolvaEngine.NetworkPlayer::Internal_GetPort", ScriptingInternalCallEntry<&NetworkPlayer_Internal_GetPort>()},
                                        {"ZolvaEngine.NetworkPlayer::Internal_GetGuid", ScriptingInternalCallEntry<&NetworkPlayer_Internal_GetGuid>()},
                                        {"ZolvaEngine.Network::Internal_ConnectByGuid", ScriptingInternalCallEntry<&Network_Internal_ConnectByGuid>()},
                                        {"ZolvaEngine.Network::Internal_ConnectToAddresses", ScriptingInternalCallEntry<&Network_Internal_ConnectToAddresses>()},
                                        {"ZolvaEngine.Network::Internal_TestConnection", ScriptingInternalCallEntry<&Network_Internal_TestConnection>()},
                                        {"ZolvaEngine.Network::get_useNat", ScriptingInternalCallEntry<&Network_get_useNat>()},
                                        {"ZolvaEngine.Network::set_useNat", ScriptingInternalCallEntry<&Network_set_useNat>()},
                                        {"ZolvaEngine.Network::get_natFacilitatorIP", ScriptingInternalCallEntry<&Network_get_natFacilitatorIP>()},
                                        {"ZolvaEngine.Network::set_natFacilitatorIP", ScriptingInternalCallEntry<&Network_set_natFacilitatorIP>()},
                                        {"ZolvaEngine.Network::get_natFacilitatorPort", ScriptingInternalCallEntry<&Network_get_natFacilitatorPort>()},
                                        {"ZolvaEngine.Network::set_natFacilitatorPort", ScriptingInternalCallEntry<&Network_set_natFacilitatorPort>()},
                                        {"ZolvaEngine.Network::get_connectionTesterIP", ScriptingInternalCallEntry<&Network_get_connectionTesterIP>()},
                                        {"ZolvaEngine.Network::set_connectionTesterIP", ScriptingInternalCallEntry<&Network_set_connectionTesterIP>()},
                                        {"ZolvaEngine.Network::get_connectionTesterPort", ScriptingInternalCallEntry<&Network_get_connectionTesterPort>()},
                                        {"ZolvaEngine.Network::set_connectionTesterPort", ScriptingInternalCallEntry<&Network_set_connectionTesterPort>()},
                                        {"ZolvaEngine.Network::get_useProxy", ScriptingInternalCallEntry<&Network_get_useProxy>()},
                                        {"ZolvaEngine.Network::set_useProxy", ScriptingInternalCallEntry<&Network_set_useProxy>()},
                                        {"ZolvaEngine.Network::get_proxyIP", ScriptingInternalCallEntry<&Network_get_proxyIP>()},
                                        {"ZolvaEngine.Network::set_proxyIP", ScriptingInternalCallEntry<&Network_set_proxyIP>()},
                                        {"ZolvaEngine.Network::get_proxyPort", ScriptingInternalCallEntry<&Network_get_proxyPort>()},
                                        {"ZolvaEngine.Network::set_proxyPort", ScriptingInternalCallEntry<&Network_set_proxyPort>()},
                                        {"ZolvaEngine.Network::get_proxyPassword", ScriptingInternalCallEntry<&Network_get_proxyPassword>()},
                                        {"ZolvaEngine.Network::set_proxyPassword", ScriptingInternalCallEntry<&Network_set_proxyPassword>()},
                                        {"ZolvaEngine.Ping::Init", ScriptingInternalCallEntry<&Ping_Init>()},
                                        {"ZolvaEngine.Ping::Cleanup", ScriptingInternalCallEntry<&Ping_Cleanup>()},
                                        {"ZolvaEngine.Ping::get_isDone", ScriptingInternalCallEntry<&Ping_get_isDone>()},
                                        {"ZolvaEngine.Ping::get_time", ScriptingInternalCallEntry<&Ping_get_time>()},
                                        {"ZolvaEngine.Ping::get_ip", ScriptingInternalCallEntry<&Ping_get_ip>()},
                                        {"ZolvaEngine.NetworkViewID::Internal_IsMine", ScriptingInternalCallEntry<&NetworkViewID_Internal_IsMine>()},
                                        {"ZolvaEngine.NetworkViewID::Internal_GetOwner", ScriptingInternalCallEntry<&NetworkViewID_Internal_GetOwner>()},
                                        {"ZolvaEngine.NetworkView::get_observed", ScriptingInternalCallEntry<&NetworkView_get_observed>()},
                                        {"ZolvaEngine.NetworkView::set_observed", ScriptingInternalCallEntry<&NetworkView_set_observed>()},
                                        {"ZolvaEngine.NetworkView::Internal_GetStateSynchronization", ScriptingInternalCallEntry<&NetworkView_Internal_GetStateSynchronization>()},
                                        {"ZolvaEngine.NetworkView::Internal_SetStateSynchronization", ScriptingInternalCallEntry<&NetworkView_Internal_SetStateSynchronization>()},
                                        {"ZolvaEngine.NetworkView::Internal_GetViewID", ScriptingInternalCallEntry<&NetworkView_Internal_GetViewID>()},
                                        {"ZolvaEngine.NetworkView::Internal_SetViewID", ScriptingInternalCallEntry<&NetworkView_Internal_SetViewID>()},
                                        {"ZolvaEngine.NetworkView::get_group", ScriptingInternalCallEntry<&NetworkView_get_group>()},
                                        {"ZolvaEngine.NetworkView::set_group", ScriptingInternalCallEntry<&NetworkView_set_group>()},
                                        {"ZolvaEngine.NetworkView::Internal_SetScope", ScriptingInternalCallEntry<&NetworkView_Internal_SetScope>()},
                                        {"ZolvaEngine.NetworkView::Internal_RPC", ScriptingInternalCallEntry<&NetworkView_Internal_RPC>()},
                                        {"ZolvaEngine.Network::Internal_Instantiate", ScriptingInternalCallEntry<&Network_Internal_Instantiate>()},
                                        {"ZolvaEngine.Network::Internal_Destroy", ScriptingInternalCallEntry<&Network_Internal_Destroy>()},
                                        {"ZolvaEngine.Network::Internal_AllocateViewID", ScriptingInternalCallEntry<&Network_Internal_AllocateViewID>()},
                                        {"ZolvaEngine.Network::Internal_RemoveRPCs", ScriptingInternalCallEntry<&Network_Internal_RemoveRPCs>()},
                                        {"ZolvaEngine.MasterServer::get_ipAddress", ScriptingInternalCallEntry<&MasterServer_get_ipAddress>()},
                                        {"ZolvaEngine.MasterServer::set_ipAddress", ScriptingInternalCallEntry<&MasterServer_set_ipAddress>()},
                                        {"ZolvaEngine.MasterServer::get_port", ScriptingInternalCallEntry<&MasterServer_get_port>()},
                                        {"ZolvaEngine.MasterServer::set_port", ScriptingInternalCallEntry<&MasterServer_set_port>()},
                                        {"ZolvaEngine.MasterServer::get_updateRate", ScriptingInternalCallEntry<&MasterServer_get_updateRate>()},
                                        {"ZolvaEngine.MasterServer::set_updateRate", ScriptingInternalCallEntry<&MasterServer_set_updateRate>()},
                                        {"ZolvaEngine.MasterServer::get_dedicatedServer", ScriptingInternalCallEntry<&MasterServer_get_dedicatedServer>()},
                                        {"ZolvaEngine.MasterServer::set_dedicatedServer", ScriptingInternalCallEntry<&MasterServer_set_dedicatedServer>()},
                                        {"ZolvaEngine.MasterServer::RegisterHost", ScriptingInternalCallEntry<&MasterServer_RegisterHost>()},
                                        {"ZolvaEngine.MasterServer::UnregisterHost", ScriptingInternalCallEntry<&MasterServer_UnregisterHost>()},
                                        {"ZolvaEngine.MasterServer::RequestHostList", ScriptingInternalCallEntry<&MasterServer_RequestHostList>()},
                                        {"ZolvaEngine.MasterServer::ClearHostList", ScriptingInternalCallEntry<&MasterServer_ClearHostList>()},
                                        {"ZolvaEngine.MasterServer::Internal_GetHostCount", ScriptingInternalCallEntry<&MasterServer_Internal_GetHostCount>()},
                                        {"ZolvaEngine.MasterServer::Internal_GetHostText", ScriptingInternalCallEntry<&MasterServer_Internal_GetHostText>()},
                                        {"ZolvaEngine.MasterServer::Internal_GetHostNumber", ScriptingInternalCallEntry<&MasterServer_Internal_GetHostNumber>()},
                                        {"ZolvaEngine.MasterServer::Internal_GetHostAddress", ScriptingInternalCallEntry<&MasterServer_Internal_GetHostAddress>()},
                                        {"ZolvaEngine.BitStream::get_isReading", ScriptingInternalCallEntry<&BitStream_get_isReading>()},
                                        {"ZolvaEngine.BitStream::get_isWriting", ScriptingInternalCallEntry<&BitStream_get_isWriting>()},
                                        {"ZolvaEngine.BitStream::Serializeb", ScriptingInternalCallEntry<&BitStream_Serializeb>()},
                                        {"ZolvaEngine.BitStream::Serializei", ScriptingInternalCallEntry<&BitStream_Serializei>()},
                                        {"ZolvaEngine.BitStream::Serializef", ScriptingInternalCallEntry<&BitStream_Serializef>()},
                                        {"ZolvaEngine.BitStream::Serializev", ScriptingInternalCallEntry<&BitStream_Serializev>()},
                                        {"ZolvaEngine.BitStream::Serializeq", ScriptingInternalCallEntry<&BitStream_Serializeq>()},
                                        {"ZolvaEngine.BitStream::Serializen", ScriptingInternalCallEntry<&BitStream_Serializen>()},
                                    });
}

void RegisterNetworkScriptingBindings()
{
    AddInternalCallFamilies<&AppendNetworkBindings>();
}
