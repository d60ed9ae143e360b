// Connecting and disconnecting the network manager: starting as a server or as a client (directly,
// by GUID through the facilitator, or by pinging internal addresses first), the handshake that
// makes a client a player (client init, player-ID assignment), the end of a connection, the
// connection tester and pings.
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManagerMessages.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/Player/InputManager.h"

using namespace NetworkManagerMessages;

namespace
{
// The kit's network thread wakes at least this often.
const unsigned kThreadSleepMilliseconds = 5;
// A client talks to its server, and on the way to it to a facilitator.
const unsigned kClientConnections = 2;
// Long enough for the disconnection notices to leave, short enough not to hold up the quit.
const unsigned kQuitBlockMilliseconds = 100;
} // namespace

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
                           connections, unsigned(port))
                        .c_str());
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
    // Through the proxy the connection is to the proxy; the server's address goes with the client
    // init once the proxy accepted.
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
    // The first pinged address to answer is connected to (the pong arrives in the dispatch); the
    // update gives up when none does.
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
    // Everything of the session goes; the settings (NAT, the proxy, the services' addresses) stay
    // for the next connect.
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

void NetworkManager::ShutdownOnQuit()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr || !input->GetQuitRequested())
        return;
    Disconnect(kQuitBlockMilliseconds, true);
    // A quit leaves the manager as it was made, its settings included.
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

// The handshake: the accepted connection sends the client init, the server answers it with the
// player ID and the first view-ID batches.

// Who accepted says what comes next: the facilitator (a client asks it to punch through to its
// target; a server keeps the connection for its clients), the proxy (a server asks it for a relay
// port), or the server (the client init; through the proxy it names the server to reach).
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

    // Enough batches for the minimum of free view IDs: the client can instantiate before its first
    // own request for a batch is answered.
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
    // Through the proxy, whatever is meant for the server goes to the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToScripts(kConnectedToServer, 0);
    LogInfo(Format("Set player ID to %d\n", m_PlayerID));
}

void NetworkManager::HandleDisconnection(const NetKit::Packet& packet)
{
    // The services' connections are not players: the tester's and the redirected master server's
    // end quietly, and a server makes its facilitator connection again.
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
