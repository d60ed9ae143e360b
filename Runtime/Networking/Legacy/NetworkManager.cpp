#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Engine message identifiers of the manager's own messages.
enum : uint8_t
{
    kIdStateUpdate = 127,
    kIdInitialState = 128,
    kIdPlayerIDAssignment = 129,
    kIdRemoveRPCs = 130,
    kIdClientInit = 131,
    kIdProxyClientInit = 132,
    kIdProxyRelayed = 135,
    kIdProxyRelayRequest = 136,
};

const uint16_t kConnectionTesterPort = 10737;
const uint16_t kFacilitatorPort = 50005;
const uint16_t kProxyPort = 10746;
const double kLanConnectSeconds = 5.0;
// A relayed message's header: [135][client address], then its identifier (behind a time stamp
// the identifier comes 9 bytes later).
const size_t kRelayedHeader = 7;
const size_t kStampedRelayedHeader = 16;
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMilliseconds = 500;
const unsigned kQuitBlockMilliseconds = 100;
// The kit's network thread wakes at least this often.
const unsigned kThreadSleepMilliseconds = 5;
// A client talks to its server, and on the way to it to a facilitator.
const unsigned kClientConnections = 2;
const char kRequestViewIDBatch[] = "__RPCRequestViewIDBatch";
const char kReceiveViewIDBatch[] = "__RPCReceiveViewIDBatch";
const char kNetworkInstantiate[] = "__RPCNetworkInstantiate";
const char kNetworkDestroy[] = "__RPCNetworkDestroy";

// The message bytes after the identifier (and the time stamp before it, when there is one).
NetKit::BitStream MessageBody(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data.data(), packet.data.size());
    const bool stamped = packet.data.size() >= 10 && packet.data[0] == NetKit::kTimeStampIdentifier;
    stream.IgnoreBits((stamped ? 10 : 1) * 8);
    return stream;
}

void LogAlways(const std::string& text)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, 0);
}

double RealWallClock()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

double (*s_Clock)() = &RealWallClock;

// An address whose IP no setting gave: nothing is sent to it.
bool IsUnset(const NetKit::SystemAddress& address)
{
    return address.binaryAddress == NetKit::kUnassignedSystemAddress.binaryAddress;
}

NetKit::SystemAddress UnsetAddress(uint16_t port)
{
    NetKit::SystemAddress address;
    address.port = port;
    return address;
}

std::string GuidText(uint64_t guid)
{
    return NetKit::Guid{guid}.ToString();
}

// The names of the script methods with the RPC attribute, as the scripting bridge met them.
std::set<std::string>& ScriptRPCNames()
{
    static std::set<std::string> names;
    return names;
}

bool GroupBit(int mask, int group)
{
    return group >= 0 && group < 32 && ((uint32_t(mask) >> group) & 1u) != 0;
}

// Calls call(view) for every view of the list; a call may relink views.
template<class Call>
void ForEachView(BehaviourListLink& list, Call call)
{
    WalkBehaviourListSafely(list, [&](Behaviour& view) { call(static_cast<NetworkView&>(view)); });
}

void UnlinkAll(BehaviourListLink& list)
{
    while (!list.IsEmptyHead())
        list.next->Unlink();
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(NetworkManager)

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

NetworkManager* GetNetworkManager()
{
    return static_cast<NetworkManager*>(GetGameManagerAt(kGameManagerSlotNetworkManager));
}

void UpdateLegacyNetwork()
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->UpdateNetwork();
    if (MasterServerInterface* masterServer = GetMasterServerInterface())
        masterServer->Update();
}

void ShutdownLegacyNetworkOnQuit()
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->ShutdownOnQuit();
    if (MasterServerInterface* masterServer = GetMasterServerInterface())
        masterServer->ShutdownOnQuit();
}

NetworkManager::NetworkManager(MemLabelId label) : GlobalGameManager(label), m_Peer(NetKit::CreatePeer())
{
    m_SynchronizedViews.MakeEmptyHead();
    m_UnsynchronizedViews.MakeEmptyHead();
    m_AllViews.MakeEmptyHead();
    m_ConnectionTesterAddress.port = kConnectionTesterPort;
    SetFacilitatorAddress(UnsetAddress(kFacilitatorPort));
    m_ProxyAddress.port = kProxyPort;
    m_Peer->RegisterRPC(kRequestViewIDBatch, [this](const NetKit::RPCParameters& call) { ReceiveViewIDBatchRequest(call); });
    m_Peer->RegisterRPC(kReceiveViewIDBatch, [this](const NetKit::RPCParameters& call) { ReceiveViewIDBatch(call); });
    m_Peer->RegisterRPC(kNetworkInstantiate, [this](const NetKit::RPCParameters& call) { ReceiveNetworkInstantiate(call); });
    m_Peer->RegisterRPC(kNetworkDestroy, [this](const NetKit::RPCParameters& call) { ReceiveNetworkDestroy(call); });
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterRPC(name, [this](const NetKit::RPCParameters& call) { ReceiveRPC(call); });
    m_Peer->SetOccasionalPing(true);
    m_Peer->SetDroppedPacketLog([this](const std::string& line) { LogInfo(line); });
    m_ViewIDAllocator.Reset(kViewIDBatchSize, kMinimumAvailableViewIDs, 0, -1);
    Disconnect(0, true);
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::SetClock(double (*clock)())
{
    s_Clock = clock != nullptr ? clock : &RealWallClock;
}

double NetworkManager::WallClock()
{
    return s_Clock();
}

void NetworkManager::SetFacilitatorAddress(const NetKit::SystemAddress& address)
{
    m_FacilitatorAddress = address;
    m_NatPunchthrough.SetFacilitator(address);
}

void NetworkManager::SetUseNat(bool use)
{
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    if (use)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

void NetworkManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::CleanupBeforeDestroy()
{
    // Views outlive no manager: they are left unlinked.
    UnlinkAll(m_SynchronizedViews);
    UnlinkAll(m_UnsynchronizedViews);
    UnlinkAll(m_AllViews);
    m_PingRunner.Join();
    m_ConnectionTester.reset();
    m_Peer->DetachPlugin(&m_NatPunchthrough);
    m_Peer.reset();
    GlobalGameManager::CleanupBeforeDestroy();
}

bool NetworkManager::FindPrefabGUID(InstanceID prefab, NetworkAssetGUID& guid) const
{
    const auto found = m_PrefabToAsset.find(prefab);
    if (found == m_PrefabToAsset.end())
        return false;
    guid = found->second;
    return true;
}

void NetworkManager::LogInfo(const std::string& text, InstanceID context) const
{
    if (m_DebugLevel >= 1)
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, context);
}

void NetworkManager::LogFull(const std::string& text, InstanceID context) const
{
    if (m_DebugLevel >= 2)
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, context);
}

void NetworkManager::LogNetworkError(const std::string& text, InstanceID context) const
{
    if (m_DebugLevel >= 0)
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, context);
}

void NetworkManager::SendToScripts(const MessageIdentifier& message, int argument)
{
    MessageArgument data = message.parameterType == kMessageParameterInt ? MessageArgument::Int(argument) : MessageArgument();
    SendMessageToAllActiveGameObjects(message, data);
}

bool NetworkManager::Send(const NetKit::BitStream& stream, const NetKit::SystemAddress& target)
{
    return m_Peer->Send(stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, target, false);
}

bool NetworkManager::IsPlayerProxied(const NetKit::SystemAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return player.proxied;
    }
    return false;
}

bool NetworkManager::SendToPlayer(const NetKit::BitStream& stream, NetKit::PacketReliability reliability,
                                  const NetKit::SystemAddress& address)
{
    if (!IsPlayerProxied(address))
        return m_Peer->Send(stream, NetKit::kHighPriority, reliability, 0, address, false);
    NetKit::BitStream wrapped;
    wrapped.WriteU8(NetKit::kIdProxyForward);
    wrapped.WriteSystemAddress(address);
    wrapped.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed());
    return m_Peer->Send(wrapped, NetKit::kHighPriority, reliability, 0, m_ProxyAddress, false);
}

bool NetworkManager::CallRPCOnPlayer(const std::string& name, const NetKit::BitStream& payload, NetKit::PacketPriority priority,
                                     const NetKit::SystemAddress& address, std::optional<uint64_t> timeStamp)
{
    if (IsPlayerProxied(address))
        return m_Peer->CallRPCThroughProxy(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority, NetKit::kReliableOrdered, 0,
                                           m_ProxyAddress, address, timeStamp);
    return m_Peer->CallRPC(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority, NetKit::kReliableOrdered, 0, address, false,
                           timeStamp);
}

void NetworkManager::SetPreviousMasterServerAddresses(const NetKit::SystemAddress& masterServer,
                                                      const NetKit::SystemAddress& facilitator)
{
    m_PreviousMasterServerAddress = masterServer;
    m_PreviousFacilitatorAddress = facilitator;
}

void NetworkManager::ChangeFacilitator(const NetKit::SystemAddress& facilitator)
{
    const std::vector<NetKit::SystemAddress> connections = m_Peer->GetConnectionList();
    const bool connected = std::find(connections.begin(), connections.end(), m_FacilitatorAddress) != connections.end();
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    SetFacilitatorAddress(facilitator);
    if (connected && !m_Peer->Connect(facilitator.ToString(false).c_str(), facilitator.port, "", kConnectAttempts, kConnectIntervalMilliseconds))
        ErrorString("Internal problem connecting to new facilitator address");
}

void NetworkManager::UpdateNetwork()
{
    if (m_LanConnectPending && WallClock() - m_LanConnectStart > kLanConnectSeconds)
    {
        m_LanConnectPending = false;
        LogNetworkError("Unable to connect internally to NAT target(s), no response.");
        FailToConnect(-5);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    if (!m_PingQueue.empty() && !m_PingRunner.IsRunning())
    {
        m_PingRunner.Start(m_PingQueue.front());
        m_PingQueue.pop_front();
    }
    while (NetKit::Packet* packet = m_Peer->ReceiveIgnoreRPC())
    {
        MasterServerInterface* masterServer = GetMasterServerInterface();
        if (masterServer != nullptr && packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->ProcessPacket(*packet);
        else
            ProcessPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    if (m_Peer->IsActive())
        SendStateUpdates();
}

void NetworkManager::SendStateUpdates()
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr || m_Players.empty())
        return;
    const double now = time->GetRealtimeSinceStartup();
    if (!(now > m_LastStateSendTime + 1.0 / double(m_Sendrate)))
        return;
    const NetKit::SystemAddress external = GetExternalAddress();
    const uint64_t timeStamp = NetKit::Peer::GetTime();
    ForEachView(m_SynchronizedViews, [&](NetworkView& view) {
        if (!GroupBit(m_SendGroupMask, view.GetGroup()))
            return;
        if (IsClient())
        {
            if (view.GetOwnerAddress() == external)
                view.SendState(m_ServerAddress, false, timeStamp);
        }
        else
            view.SendState(view.GetOwnerAddress(), true, timeStamp);
    });
    m_LastStateSendTime = now;
}

void NetworkManager::ShutdownOnQuit()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr || !input->GetQuitRequested())
        return;
    Disconnect(kQuitBlockMilliseconds, true);
    m_MinimumViewIDs = kMinimumAvailableViewIDs;
    SetUseNat(false);
    SetFacilitatorAddress(UnsetAddress(kFacilitatorPort));
    m_ConnectionTesterAddress = UnsetAddress(kConnectionTesterPort);
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_MaximumConnections = 0;
    m_PingQueue.clear();
    m_PingRunner.Join();
    m_ProxyAddress = UnsetAddress(kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

int NetworkManager::InitializeServer(int connections, uint16_t port)
{
    if (m_Peer->IsActive())
    {
        ErrorString("Failed to initialize the server: the network is already running. Disconnect first.");
        return -3;
    }
    if (connections < 1 || !m_Peer->Startup(unsigned(connections), kThreadSleepMilliseconds, port))
    {
        ErrorString(Format("Failed to initialize the server for %d connections on port %u. Is the port already in use?",
                           connections, unsigned(port)).c_str());
        return -3;
    }
    m_MaximumConnections = connections;
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_SendGroupMask = -1;
    m_ViewIDAllocator.Reset(kViewIDBatchSize, m_MinimumViewIDs, 0, 0);
    LogInfo(Format("Running as server on port %u", unsigned(m_Peer->GetInternalID().port)));
    // Clients reach a server behind NAT through the facilitator, one that cannot be reached at
    // all through the proxy's relay: the server keeps a connection to each.
    if (m_UseNat && (IsUnset(m_FacilitatorAddress) ||
                     !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", kConnectAttempts,
                                      kConnectIntervalMilliseconds)))
        ErrorString(Format("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()).c_str());
    if (m_UseProxy && (IsUnset(m_ProxyAddress) ||
                       !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword, kConnectAttempts,
                                        kConnectIntervalMilliseconds)))
        ErrorString(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()).c_str());
    SendToScripts(kServerInitialized, m_PlayerID);
    return 0;
}

int NetworkManager::Connect(const std::string& ip, uint16_t port, const std::string& password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(kClientConnections, kThreadSleepMilliseconds, 0))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    return ConnectToServer(ip, port, password);
}

int NetworkManager::ConnectToServer(const std::string& ip, uint16_t port, const std::string& password)
{
    SetUseNat(false);
    m_Password = password;
    if (m_UseProxy)
    {
        if (IsUnset(m_ProxyAddress))
        {
            ErrorString("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
            return -2;
        }
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword, kConnectAttempts,
                             kConnectIntervalMilliseconds))
        {
            ErrorString(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()).c_str());
            return -2;
        }
        LogInfo(Format("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        NetKit::SystemAddress server;
        if (!server.SetBinaryAddress(ip.c_str()))
        {
            ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return -3;
        }
        server.port = port;
        m_ServerAddress = server;
    }
    else if (!m_Peer->Connect(ip.c_str(), port, password, kConnectAttempts, kConnectIntervalMilliseconds))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

int NetworkManager::ConnectByGuid(const std::string& guid, const std::string& password)
{
    char* end = nullptr;
    const unsigned long long target = std::strtoull(guid.c_str(), &end, 10);
    if (guid.empty() || end == nullptr || *end != '\0' ||
        IsUnset(m_FacilitatorAddress) ||
        (!m_Peer->IsActive() && !m_Peer->Startup(kClientConnections, kThreadSleepMilliseconds, 0)))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    SetUseNat(true);
    m_NatTargetGuid = NetKit::Guid{target};
    m_Password = password;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", kConnectAttempts,
                         kConnectIntervalMilliseconds))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

int NetworkManager::ConnectToInternalAddresses(const std::vector<std::string>& ips, uint16_t port, const std::string& password)
{
    if (ips.empty() || (!m_Peer->IsActive() && !m_Peer->Startup(kClientConnections, kThreadSleepMilliseconds, 0)))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    m_LanConnectTargets.clear();
    for (const std::string& ip : ips)
    {
        NetKit::SystemAddress target;
        target.port = port;
        if (!target.SetBinaryAddress(ip.c_str()) || !m_Peer->Ping(ip.c_str(), port))
        {
            LogNetworkError(Format("Failed to ping internal address %s", ip.c_str()));
            continue;
        }
        m_LanConnectTargets.push_back(target);
    }
    m_Password = password;
    m_LanConnectPending = true;
    m_LanConnectStart = WallClock();
    return 0;
}

int NetworkManager::TestConnection(bool forceTest, bool natTest)
{
    const auto kind = natTest ? ConnectionTester::kNatTypeTest : ConnectionTester::kPublicAddressTest;
    if (m_ConnectionTester != nullptr && !forceTest)
        return m_ConnectionTesterStatus;
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester = std::make_unique<ConnectionTester>(*this, m_ConnectionTesterAddress);
    m_ConnectionTester->Begin(kind);
    m_ConnectionTesterStatus = m_ConnectionTester->GetStatus();
    return m_ConnectionTesterStatus;
}

std::shared_ptr<PingTime> NetworkManager::QueuePing(const std::string& ip)
{
    auto request = std::make_shared<PingTime>(ip);
    m_PingQueue.push_back(request);
    return request;
}

void NetworkManager::Disconnect(unsigned blockMilliseconds, bool resetPassword)
{
    if (MasterServerInterface* masterServer = GetMasterServerInterface())
    {
        masterServer->UnregisterHost();
        masterServer->Disconnect();
    }
    m_Peer->Shutdown(blockMilliseconds);
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToScripts(kDisconnectedFromServer, NetKit::kIdDisconnectionNotification);
    if (resetPassword)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("");
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    m_SendGroupMask = 0;
    m_ServerAddress = NetKit::kUnassignedSystemAddress;
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastStateSendTime = -1.0;
    m_LanConnectPending = false;
    m_Password.clear();
    m_LevelPrefix = 0;
    m_UsedInitialStateIndices.clear();
    m_RPCBuffer.clear();
    m_BufferedRPCBytes.clear();
    m_ViewIDBatchesHeld.clear();
    ForEachView(m_AllViews, [](NetworkView& view) { view.ForgetPlayers(); });
}

int NetworkManager::GetPlayerIDForAddress(const NetKit::SystemAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return player.playerID;
    }
    return -1;
}

PlayerRecord* NetworkManager::FindPlayer(const NetKit::SystemAddress& address)
{
    for (PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return &player;
    }
    return nullptr;
}

NetKit::SystemAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    if (playerID == m_PlayerID && m_PlayerID != -1)
        return GetExternalAddress();
    for (const PlayerRecord& player : m_Players)
    {
        if (player.playerID == playerID)
            return player.address;
    }
    return NetKit::kUnassignedSystemAddress;
}

std::string NetworkManager::GetPlayerGuid(int playerID) const
{
    if (playerID == m_PlayerID && m_PlayerID != -1)
        return m_Peer->GetGuid().ToString();
    for (const PlayerRecord& player : m_Players)
    {
        if (player.playerID == playerID)
            return player.guid;
    }
    return "";
}

NetKit::SystemAddress NetworkManager::GetExternalAddress() const
{
    if (!m_Peer->IsActive())
        return NetKit::kUnassignedSystemAddress;
    // Before any system has told this peer how it sees it, the bound address is all there is.
    const NetKit::SystemAddress external = m_Peer->GetExternalID(NetKit::kUnassignedSystemAddress);
    return external.IsUnassigned() ? m_Peer->GetInternalID() : external;
}

int NetworkManager::AllocateInitialStateIndex()
{
    const auto free = std::find(m_UsedInitialStateIndices.begin(), m_UsedInitialStateIndices.end(), false);
    const int index = int(free - m_UsedInitialStateIndices.begin());
    if (free == m_UsedInitialStateIndices.end())
        m_UsedInitialStateIndices.push_back(true);
    else
        *free = true;
    ForEachView(m_AllViews, [index](NetworkView& view) { view.ResetPlayerIndex(index); });
    return index;
}

void NetworkManager::FailToConnect(int code)
{
    SendToScripts(kFailedToConnect, code);
}

void NetworkManager::LogUnhandled(const NetKit::Packet& packet, int identifier)
{
    LogNetworkError(Format("Unhandled message %d from %s", identifier, packet.systemAddress.ToString().c_str()));
}

void NetworkManager::ProcessPacket(const NetKit::Packet& packet)
{
    const int identifier = packet.Identifier();
    const std::string sender = packet.systemAddress.ToString();
    switch (identifier)
    {
        case 1:
            break;
        case NetKit::kIdRPC:
        {
            const std::string error = m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), packet.systemAddress);
            if (!error.empty())
                LogNetworkError(error);
            break;
        }
        case NetKit::kIdConnectionRequestAccepted:
            HandleConnectionAccepted(packet);
            break;
        case NetKit::kIdConnectionAttemptFailed:
            ErrorString(Format("The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str()).c_str());
            FailToConnect(identifier);
            break;
        case NetKit::kIdAlreadyConnected:
            LogNetworkError(Format("Failed to connect to %s because this system is already connected. This can occur when the network "
                                   "connection is disconnected too quickly for the remote system to receive the disconnect "
                                   "notification, for example when using Network.Disconnect(0).",
                                   sender.c_str()));
            FailToConnect(identifier);
            break;
        case NetKit::kIdNewIncomingConnection:
            HandleNewIncomingConnection(packet);
            break;
        case NetKit::kIdNoFreeIncomingConnections:
            ErrorString("The system we attempted to connect to is not accepting new connections.");
            FailToConnect(identifier);
            break;
        case NetKit::kIdDisconnectionNotification:
        case NetKit::kIdConnectionLost:
            HandleDisconnection(packet);
            break;
        case NetKit::kIdPublicKeyMismatch:
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
            FailToConnect(identifier);
            break;
        case NetKit::kIdConnectionBanned:
            ErrorString("We are banned from the system we attempted to connect to.");
            FailToConnect(identifier);
            break;
        case NetKit::kIdInvalidPassword:
            if (IsProxy(packet.systemAddress))
                ErrorString("The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                ErrorString("The remote system is using a password and has refused our connection because we did not set the correct password.");
            FailToConnect(identifier);
            break;
        case NetKit::kIdModifiedPacket:
            ErrorString("A packet has been tampered with in transit.");
            break;
        case NetKit::kIdPong:
            LogAlways(Format("Received pong from %s", sender.c_str()));
            // Only a pong of a pinged internal address answers the pending connect.
            if (m_LanConnectPending &&
                std::find(m_LanConnectTargets.begin(), m_LanConnectTargets.end(), packet.systemAddress) != m_LanConnectTargets.end())
            {
                m_LanConnectPending = false;
                ConnectToServer(packet.systemAddress.ToString(false), packet.systemAddress.port, m_Password);
            }
            break;
        case NetKit::kIdNatTargetNotConnected:
        case NetKit::kIdNatTargetUnresponsive:
        case NetKit::kIdNatPunchthroughFailed:
        case NetKit::kIdNatPunchthroughSucceeded:
            // The punch-through plug-in, attached while NAT is on, hands on only the facilitator's.
            if (m_UseNat)
                HandleNatResult(packet, identifier);
            else
                LogUnhandled(packet, identifier);
            break;
        case kIdProxyRelayed:
            if (IsServer() && IsProxy(packet.systemAddress))
                HandleRelayedMessage(packet);
            else
                LogUnhandled(packet, identifier);
            break;
        case kIdProxyRelayRequest:
            if (IsServer() && IsProxy(packet.systemAddress))
                HandleProxyReply(packet);
            else
                LogUnhandled(packet, identifier);
            break;
        // Each side handles only the message meant for it.
        case kIdPlayerIDAssignment:
            if (IsServer())
                LogUnhandled(packet, identifier);
            else
                HandlePlayerIDAssignment(packet);
            break;
        case kIdStateUpdate:
        case kIdInitialState:
            HandleStateUpdate(packet);
            break;
        case kIdRemoveRPCs:
            if (IsServer())
                HandleRemoveRPCs(packet);
            else
                LogUnhandled(packet, identifier);
            break;
        case kIdClientInit:
            if (IsServer())
                HandleClientInit(packet);
            else
                LogUnhandled(packet, identifier);
            break;
        default:
            LogUnhandled(packet, identifier);
            break;
    }
}

void NetworkManager::HandleConnectionAccepted(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress& sender = packet.systemAddress;
    const bool fromFacilitator = sender == m_FacilitatorAddress;
    if (m_UseNat && fromFacilitator && !IsServer())
    {
        LogInfo(Format("Connected to facilitator at %s\n", sender.ToString().c_str()));
        LogInfo(Format("Doing NAT punch through to %s using %s\n", m_NatTargetGuid.ToString().c_str(),
                       m_FacilitatorAddress.ToString().substr(0, 31).c_str()));
        m_NatPunchthrough.OpenNAT(m_NatTargetGuid, m_FacilitatorAddress);
        return;
    }
    if (fromFacilitator && IsServer())
    {
        LogInfo(Format("Connected to facilitator at %s\n", sender.ToString().c_str()));
        return;
    }
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        NetKit::BitStream request;
        request.WriteU8(kIdProxyRelayRequest);
        request.WriteU32(1);
        if (!Send(request, sender))
            ErrorString("Failed to send server init to proxy server.");
        else
            LogInfo(Format("Sending init req. to proxy server at %s", sender.ToString().c_str()));
        return;
    }
    NetKit::BitStream init;
    bool sent = false;
    if (m_UseProxy)
    {
        init.WriteU8(kIdProxyClientInit);
        init.WriteU32(1);
        init.WriteSystemAddress(m_ServerAddress);
        init.Write(!m_Password.empty());
        if (!m_Password.empty())
        {
            init.WriteU64(m_Password.size());
            init.WriteBytes(m_Password.data(), m_Password.size());
        }
        init.Write(m_UseNat);
        init.WriteU32(kProtocolVersion);
        sent = Send(init, sender);
        LogInfo(Format("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
    }
    else
    {
        m_ServerAddress = sender;
        init.WriteU8(kIdClientInit);
        init.WriteU32(kProtocolVersion);
        sent = Send(init, m_ServerAddress);
    }
    if (!sent)
        ErrorString("Failed to send client init to server.");
    LogInfo(Format("Connected to %s\n", sender.ToString().c_str()));
}

void NetworkManager::HandleNatResult(const NetKit::Packet& packet, int identifier)
{
    NetKit::BitStream body = MessageBody(packet);
    const std::string sender = packet.systemAddress.ToString();
    switch (identifier)
    {
        case NetKit::kIdNatPunchthroughSucceeded:
        {
            uint8_t initiator = 0;
            body.ReadU8(initiator);
            if (initiator == 0)
            {
                LogInfo(Format("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str()));
                return;
            }
            LogInfo(Format("Successfully performed NAT punchthrough to %s\n", sender.c_str()));
            m_ServerAddress = packet.systemAddress;
            if (!m_Peer->Connect(m_ServerAddress.ToString(false).c_str(), m_ServerAddress.port, m_Password, kConnectAttempts,
                                 kConnectIntervalMilliseconds))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return;
        }
        case NetKit::kIdNatPunchthroughFailed:
        {
            bool initiator = false;
            body.Read(initiator);
            if (initiator)
            {
                ErrorString(Format("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str()).c_str());
                FailToConnect(identifier);
            }
            else
                ErrorString(Format("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str()).c_str());
            return;
        }
        default:
        {
            uint64_t target = 0;
            if (!body.ReadU64(target))
            {
                LogUnhandled(packet, identifier);
                return;
            }
            if (identifier == NetKit::kIdNatTargetNotConnected)
                ErrorString(Format("NAT target %s not connected to NAT facilitator %s\n", GuidText(target).c_str(), sender.c_str()).c_str());
            else
                ErrorString(Format("Connection to target %s lost\n", GuidText(target).c_str()).c_str());
            FailToConnect(identifier);
            return;
        }
    }
}

void NetworkManager::HandleProxyReply(const NetKit::Packet& packet)
{
    NetKit::BitStream body = MessageBody(packet);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!body.ReadU32(version) || !body.ReadU16(port))
    {
        LogUnhandled(packet, kIdProxyRelayRequest);
        return;
    }
    LogFull(Format("Proxy version %d", int(version)));
    if (port != 0)
    {
        m_RelayPort = port;
        LogFull(Format("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port)));
        SendToScripts(kServerInitialized, -2);
    }
    else
    {
        LogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToScripts(kServerInitialized, -1);
    }
}

void NetworkManager::HandleRelayedMessage(const NetKit::Packet& packet)
{
    const std::vector<uint8_t>& data = packet.data;
    NetKit::BitStream stream(data.data(), data.size());
    stream.IgnoreBits(8);
    NetKit::SystemAddress client;
    const bool stamped = data.size() > kRelayedHeader && data[kRelayedHeader] == NetKit::kTimeStampIdentifier;
    // A message shorter than its header is dropped rather than read past its end.
    if (!stream.ReadSystemAddress(client) || data.size() <= (stamped ? kStampedRelayedHeader : kRelayedHeader))
    {
        LogNetworkError(Format("Unhandled relayed message %d from %s", data.size() > kRelayedHeader ? int(data[kRelayedHeader]) : -1,
                               packet.systemAddress.ToString().c_str()));
        return;
    }
    const int relayed = data[stamped ? kStampedRelayedHeader : kRelayedHeader];
    NetKit::Packet inner;
    inner.systemAddress = client;
    inner.guid = packet.guid;
    inner.data.assign(data.begin() + kRelayedHeader, data.end());
    switch (relayed)
    {
        case NetKit::kIdRPC:
        {
            const std::string error = m_Peer->HandleRPCPacket(inner.data.data(), inner.data.size(), client);
            if (!error.empty())
                LogNetworkError(Format("Error receiving proxy RPC: %s", error.c_str()));
            break;
        }
        case NetKit::kIdDisconnectionNotification:
            LogInfo(Format("A proxied client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(client),
                           client.ToString().c_str()));
            RemovePlayer(client);
            break;
        case kIdStateUpdate:
        case kIdInitialState:
            LogFull(Format("State update from client %s, through proxy", client.ToString().c_str()));
            HandleStateUpdate(inner);
            break;
        case kIdClientInit:
        {
            NetKit::BitStream body(inner.data.data(), inner.data.size());
            body.IgnoreBits(8);
            uint32_t version = 0;
            body.ReadU32(version);
            LogFull(Format("Proxy version %d", int(version)));
            HandleClientInitFrom(client, packet.guid, body, true, packet.systemAddress);
            break;
        }
        default:
            LogNetworkError(Format("Unhandled relayed message %d from %s", relayed, packet.systemAddress.ToString().c_str()));
            break;
    }
}

void NetworkManager::HandleNewIncomingConnection(const NetKit::Packet& packet)
{
    if (packet.systemAddress == m_ConnectionTesterAddress && m_ConnectionTester != nullptr)
    {
        m_ConnectionTester->ReachedBack();
        m_ConnectionTesterStatus = m_ConnectionTester->GetStatus();
        return;
    }
    if (IsServer())
    {
        LogInfo(Format("New connection established (%s)", packet.systemAddress.ToString().c_str()));
        return;
    }
    m_Peer->CloseConnection(packet.systemAddress, true);
    LogNetworkError("New incoming connection but not a server.");
}

void NetworkManager::HandleClientInit(const NetKit::Packet& packet)
{
    NetKit::BitStream body = MessageBody(packet);
    HandleClientInitFrom(packet.systemAddress, packet.guid, body, false, packet.systemAddress);
}

void NetworkManager::HandleClientInitFrom(const NetKit::SystemAddress& address, const NetKit::Guid& guid, NetKit::BitStream& body,
                                          bool proxied, const NetKit::SystemAddress& replyTo)
{
    if (FindPlayer(address) != nullptr)
    {
        LogNetworkError(Format("A second client init from %s, already player %d, was ignored.", address.ToString().c_str(),
                               GetPlayerIDForAddress(address)));
        return;
    }
    const int playerID = ++m_HighestPlayerID;
    uint32_t version = 0;
    body.ReadU32(version);
    LogFull(Format("Network protocol version %u connected", version));

    PlayerRecord player;
    player.playerID = playerID;
    player.initialStateIndex = AllocateInitialStateIndex();
    player.address = address;
    player.proxied = proxied;
    player.guid = guid.ToString();
    m_Players.push_back(player);
    if (proxied)
        LogFull(Format("Registering new proxied client %s", address.ToString().c_str()));

    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    const uint32_t batchCount = batchSize == 0 ? 1 : uint32_t(m_MinimumViewIDs - 1) / batchSize + 1;
    NetKit::BitStream assignment;
    if (proxied)
    {
        // The proxy forwards what follows to the client.
        assignment.WriteU8(NetKit::kIdProxyForward);
        assignment.WriteSystemAddress(address);
    }
    assignment.WriteU8(kIdPlayerIDAssignment);
    assignment.WriteU32(kProtocolVersion);
    assignment.WriteU32(uint32_t(m_PlayerID));
    assignment.WriteU32(uint32_t(playerID));
    assignment.WriteU32(batchSize);
    assignment.WriteU32(batchCount);
    for (uint32_t i = 0; i < batchCount; ++i)
        assignment.WriteU32(AllocateBatchFor(playerID));
    LogFull(Format("Allocated %u batches of size %u for player %d", batchCount, batchSize, playerID));
    if (Send(assignment, replyTo))
        LogInfo(Format("Sent initalization to player %d", playerID));
    else
        ErrorString("Failed to send initialization message to new client");
    SendBufferedRPCs(player);
    SendToScripts(kPlayerConnected, playerID);
}

void NetworkManager::HandlePlayerIDAssignment(const NetKit::Packet& packet)
{
    // One assignment per connection: a repeat would reset the view IDs and tell scripts again.
    if (IsClient())
    {
        LogNetworkError(Format("A second player ID assignment from %s was ignored; this client is already player %d.",
                               packet.systemAddress.ToString().c_str(), m_PlayerID));
        return;
    }
    m_Stream = MessageBody(packet);
    uint32_t version = 0, serverID = 0, ownID = 0, batchSize = 0, batchCount = 0;
    if (!m_Stream.ReadU32(version) || !m_Stream.ReadU32(serverID) || !m_Stream.ReadU32(ownID) ||
        !m_Stream.ReadU32(batchSize) || !m_Stream.ReadU32(batchCount))
    {
        LogNetworkError(Format("Received a player ID assignment from %s that is too short. Packet was ignored.",
                               packet.systemAddress.ToString().c_str()));
        return;
    }
    m_ViewIDAllocator.Reset(batchSize, m_MinimumViewIDs, int(serverID), int(ownID));
    // The count comes from the sender: the list is read as far as it goes, never reserved ahead.
    uint32_t batch = 0;
    for (uint32_t i = 0; i < batchCount && m_Stream.ReadU32(batch); ++i)
        m_ViewIDAllocator.FeedBatch(batch);
    m_PlayerID = int(ownID);

    PlayerRecord server;
    server.playerID = int(serverID);
    server.initialStateIndex = 0;
    server.address = packet.systemAddress;
    server.guid = packet.guid.ToString();
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroupMask = -1;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToScripts(kConnectedToServer, 0);
    LogInfo(Format("Set player ID to %d\n", m_PlayerID));
}

void NetworkManager::HandleDisconnection(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress& sender = packet.systemAddress;
    if ((IsServer() && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress)) ||
        sender == m_ConnectionTesterAddress)
        return;
    if (sender == m_FacilitatorAddress && IsServer())
    {
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", kConnectAttempts,
                            kConnectIntervalMilliseconds))
            LogAlways("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ErrorString(Format("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str()).c_str());
        return;
    }
    if (IsProxy(sender))
    {
        LogFull(Format("Lost connection to proxy server at %s", sender.ToString().c_str()));
        // A client's game runs through the proxy alone: losing it ends the game, once.
        if (!IsServer())
        {
            SendToScripts(kDisconnectedFromServer, packet.Identifier());
            m_PeerType = kDisconnected;
            m_Players.clear();
        }
        return;
    }
    if (IsServer())
    {
        LogInfo(Format("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(sender),
                       sender.ToString().c_str()));
        RemovePlayer(sender);
        return;
    }
    LogAlways("The server has disconnected from the client. Most likely the server has shut down.");
    SendToScripts(kDisconnectedFromServer, packet.Identifier());
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::RemovePlayer(const NetKit::SystemAddress& address)
{
    const auto found = std::find_if(m_Players.begin(), m_Players.end(), [&](const PlayerRecord& player) { return player.address == address; });
    if (found == m_Players.end())
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    found->disconnected = true;
    const int playerID = found->playerID;
    const int index = found->initialStateIndex;
    SendToScripts(kPlayerDisconnected, playerID);
    if (index >= 0 && size_t(index) < m_UsedInitialStateIndices.size())
        m_UsedInitialStateIndices[size_t(index)] = false;
    // A script told of the disconnection may have changed the list.
    std::erase_if(m_Players, [&](const PlayerRecord& player) { return player.playerID == playerID && player.address == address; });
}

bool NetworkManager::IsSendingGroupEnabled(const NetKit::SystemAddress& address, int group) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return GroupBit(player.sendGroupMask, group);
    }
    LogInfo(Format("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str()));
    return false;
}

bool NetworkManager::IsReceivingGroupEnabled(const NetKit::SystemAddress& address, int group) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return GroupBit(player.receiveGroupMask, group);
    }
    return false;
}

void NetworkManager::RegisterScriptRPC(const char* name)
{
    if (!ScriptRPCNames().insert(name).second)
        return;
    if (NetworkManager* manager = GetNetworkManager())
        manager->m_Peer->RegisterRPC(name, [manager](const NetKit::RPCParameters& call) { manager->ReceiveRPC(call); });
}

void NetworkManager::AddToAllViews(NetworkView& view)
{
    view.m_AllNode.Unlink();
    view.m_AllNode.InsertBefore(m_AllViews);
}

void NetworkManager::AddEnabledView(NetworkView& view)
{
    view.m_EnabledNode.Unlink();
    view.m_EnabledNode.InsertBefore(view.GetStateSynchronization() != NetworkView::kOff ? m_SynchronizedViews : m_UnsynchronizedViews);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (BehaviourListLink* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
    {
        for (BehaviourListLink* link = list->next; link != list; link = link->next)
        {
            NetworkView& view = static_cast<NetworkView&>(*static_cast<BehaviourListNode*>(link)->owner);
            if (view.GetViewID() == viewID)
                return &view;
        }
    }
    ErrorString(Format("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()).c_str());
    return nullptr;
}

bool NetworkManager::IsViewIDTaken(const NetworkView& view)
{
    for (BehaviourListLink* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
    {
        for (BehaviourListLink* link = list->next; link != list; link = link->next)
        {
            const Behaviour* other = static_cast<BehaviourListNode*>(link)->owner;
            if (other != &view && static_cast<const NetworkView*>(other)->GetViewID() == view.GetViewID())
                return true;
        }
    }
    return false;
}

NetworkViewID NetworkManager::NewSceneViewID()
{
    uint32_t highest = 0;
    ForEachView(m_AllViews, [&](NetworkView& view) {
        if (view.GetViewID().IsScene())
            highest = std::max(highest, view.GetViewID().id);
    });
    return NetworkViewID{0, highest + 1, NetworkViewID::kScene};
}

void NetworkManager::HandleStateUpdate(const NetKit::Packet& packet)
{
    m_Stream = NetKit::BitStream(packet.data.data(), packet.data.size());
    NetworkMessageInfo info;
    uint8_t identifier = 0;
    m_Stream.ReadU8(identifier);
    if (identifier == NetKit::kTimeStampIdentifier)
    {
        uint64_t time = 0;
        m_Stream.ReadU64(time);
        info.timeStamp = double(time) / 1000.0;
        m_Stream.ReadU8(identifier);
    }
    NetworkViewID viewID;
    ReadViewID(viewID, m_Stream);
    info.sender = GetPlayerIDForAddress(packet.systemAddress);
    info.viewID = viewID;
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        LogNetworkError(Format("Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str()));
        return;
    }
    if (info.sender == -1 || !IsReceivingGroupEnabled(packet.systemAddress, view->GetGroup()))
    {
        LogInfo(Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                       viewID.ToString().c_str(), view->GetGroup()),
                view->GetInstanceID());
        return;
    }
    // Only the owner of a view speaks for it: others would overwrite each other's objects.
    if (IsServer() && GetViewIDOwner(viewID) != info.sender)
    {
        LogNetworkError(Format("State update for view '%s' from player %d, who does not own it, was ignored.", viewID.ToString().c_str(),
                               info.sender));
        return;
    }
    if (IsClient())
    {
        if (view->HasOwner())
        {
            LogNetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (!(packet.systemAddress == m_ServerAddress))
        {
            LogNetworkError(Format("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                                   packet.systemAddress.ToString().c_str()));
            return;
        }
    }
    view->ReceiveState(m_Stream, info, identifier);
}

void NetworkManager::ReceiveViewIDBatchRequest(const NetKit::RPCParameters& call)
{
    const int playerID = GetPlayerIDForAddress(call.sender);
    if (!IsServer() || playerID == -1)
    {
        LogNetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const auto held = m_ViewIDBatchesHeld.find(playerID);
    if (held != m_ViewIDBatchesHeld.end() && held->second >= m_MaximumViewIDBatchesPerPlayer)
    {
        LogNetworkError(Format("View ID batch request of player %d was refused: it holds %u batches, the most a player may hold.", playerID,
                               held->second));
        return;
    }
    const uint32_t batch = AllocateBatchFor(playerID);
    NetKit::BitStream answer;
    answer.WriteU32(batch);
    if (CallRPCOnPlayer(kReceiveViewIDBatch, answer, NetKit::kHighPriority, call.sender, NetKit::Peer::GetTime()))
        LogFull(Format("Sent batch %u of size %u to %d\n", batch, m_ViewIDAllocator.GetBatchSize(), playerID));
    else
        LogNetworkError("Failed to send RPC batch to client!");
}

uint32_t NetworkManager::AllocateBatchFor(int playerID)
{
    ++m_ViewIDBatchesHeld[playerID];
    return m_ViewIDAllocator.AllocateBatch(playerID);
}

void NetworkManager::ReceiveViewIDBatch(const NetKit::RPCParameters& call)
{
    NetKit::BitStream payload(call.input, (call.numberOfBitsOfData + 7) / 8);
    uint32_t batch = 0;
    if (!payload.ReadU32(batch) || call.sender != m_ServerAddress)
    {
        LogNetworkError("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.FeedBatch(batch);
    m_ViewIDAllocator.AnswerOutstandingRequest();
}

void NetworkManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kNetworkManagerClassID, kGlobalGameManagerClassID, "NetworkManager", sizeof(NetworkManager),
                          &Object::ProduceHelper<NetworkManager>, false);
}

void NetworkManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNetworkManagerClassID, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
}
