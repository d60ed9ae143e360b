// How the network manager reaches peers behind NAT: punch-through arranged by the facilitator, and
// for a server no punch-through reaches, the proxy, which relays its clients' messages wrapped in
// a header naming the client.
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/NetworkManagerMessages.h"
#include "Runtime/ObjectModel/EngineMessages.h"

using namespace NetworkManagerMessages;

namespace
{
// A relayed message's header: [135][client address], then its identifier (behind a time stamp
// the identifier comes 9 bytes later).
const size_t kRelayedHeader = 7;
// Both constants are the offset of the relayed message's identifier: 7 without a time stamp, 7 + 9
// = 16 with one. A message therefore needs at least 8 or 17 bytes to carry an identifier.
const size_t kStampedRelayedHeader = 16;

std::string GuidText(uint64_t guid)
{
    return NetKit::Guid{guid}.ToString();
}
} // namespace

// The manager's copy and the plugin's copy of the address have to change together:
// ChangeFacilitator looks up and closes the connection by the manager's copy, while punch-through
// uses the plugin's. No connection is opened here.
void NetworkManager::SetFacilitatorAddress(const NetKit::SystemAddress& address)
{
    m_FacilitatorAddress = address;
    m_NatPunchthrough.SetFacilitator(address);
}

void NetworkManager::SetUseNat(bool use)
{
    // Repeating the current value must do nothing, or the plugin would be attached or detached
    // twice in a row.
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    if (use)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

// Records the addresses without touching a connection. The facilitator half is overwritten by the
// next ChangeFacilitator.
void NetworkManager::SetPreviousMasterServerAddresses(const NetKit::SystemAddress& masterServer,
                                                      const NetKit::SystemAddress& facilitator)
{
    m_PreviousMasterServerAddress = masterServer;
    m_PreviousFacilitatorAddress = facilitator;
}

// Moves to another facilitator and reconnects only if the old one was connected, so a peer that
// had no such connection does not gain one.
void NetworkManager::ChangeFacilitator(const NetKit::SystemAddress& facilitator)
{
    // The list has to be taken before CloseConnection, which would otherwise hide that a
    // connection existed.
    const std::vector<NetKit::SystemAddress> connections = m_Peer->GetConnectionList();
    const bool connected = std::find(connections.begin(), connections.end(), m_FacilitatorAddress) != connections.end();
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Saved before SetFacilitatorAddress overwrites the old address.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    SetFacilitatorAddress(facilitator);
    if (connected && !m_Peer->Connect(facilitator.ToString(false).c_str(), facilitator.port, "", kConnectAttempts, kConnectIntervalMilliseconds))
        ErrorString("Internal problem connecting to new facilitator address");
}

// Handles the outcome of a punch-through attempt. On success the initiating side goes on to
// connect to the server; on failure FailToConnect ends the attempt. The identifier is passed in,
// and the body is read from the bytes behind it.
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
            // The server's side only logs: the client that asked connects through the opened path.
            if (initiator == 0)
            {
                LogInfo(Format("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str()));
                return;
            }
            LogInfo(Format("Successfully performed NAT punchthrough to %s\n", sender.c_str()));
            // From here on the server is known by the address the punch-through opened. RemoveRPCs
            // and SendScriptRPC send to m_ServerAddress too, so it must be set before the connect.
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
            // Only the initiating side has a connect of its own that can fail; the other side just
            // reports the error.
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
            // Identifiers other than success and failure are expected to carry the target's 64-bit
            // guid first. Without it the message is logged as unhandled and the connect attempt is
            // left as it is.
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

// The proxy.

// The proxy's answer to the relay request of a server: the port it relays the server on, or 0.
void NetworkManager::HandleProxyReply(const NetKit::Packet& packet)
{
    NetKit::BitStream body = MessageBody(packet);
    uint32_t version = 0;
    uint16_t port = 0;
    // The version is only logged, but it has to be read first because the port lies behind it.
    if (!body.ReadU32(version) || !body.ReadU16(port))
    {
        LogUnhandled(packet, kIdProxyRelayRequest);
        return;
    }
    LogFull(Format("Proxy version %d", int(version)));
    if (port != 0)
    {
        // Stored before the scripts are told. Scripts receive kServerInitialized in both outcomes
        // and tell them apart by the value: -2 for a relayed server, -1 when the proxy had no
        // port. In the latter case m_RelayPort keeps its earlier value.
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

// Unwraps a message the proxy passed on for a client and dispatches it by its inner identifier.
// Replies to such a client go back through SendToPlayer and CallRPCOnPlayer, which add the proxy
// again.
void NetworkManager::HandleRelayedMessage(const NetKit::Packet& packet)
{
    const std::vector<uint8_t>& data = packet.data;
    NetKit::BitStream stream(data.data(), data.size());
    stream.IgnoreBits(8);
    NetKit::SystemAddress client;
    // The size is tested first because byte 7 exists only in a message of 8 bytes or more.
    const bool stamped = data.size() > kRelayedHeader && data[kRelayedHeader] == NetKit::kTimeStampIdentifier;
    // A message shorter than its header is dropped rather than read past its end.
    if (!stream.ReadSystemAddress(client) || data.size() <= (stamped ? kStampedRelayedHeader : kRelayedHeader))
    {
        LogNetworkError(Format("Unhandled relayed message %d from %s", data.size() > kRelayedHeader ? int(data[kRelayedHeader]) : -1,
                               packet.systemAddress.ToString().c_str()));
        return;
    }
    const int relayed = data[stamped ? kStampedRelayedHeader : kRelayedHeader];
    // The message is handled as if the client had sent it itself: under its address, the proxy's
    // header cut off.
    NetKit::Packet inner;
    inner.systemAddress = client;
    // The header names the client by address alone, so the guid remains that of the packet the
    // proxy sent.
    inner.guid = packet.guid;
    // Cutting 7 bytes even from a stamped message keeps the time stamp in front of the identifier,
    // as in a direct message. A stamped message of 20 bytes leaves 13, with the identifier at
    // offset 9 instead of 16.
    inner.data.assign(data.begin() + kRelayedHeader, data.end());
    switch (relayed)
    {
        case NetKit::kIdRPC:
        {
            // The kit answers with an error text, empty on success. Passing the client's address
            // makes the client the sender of the call, not the proxy.
            const std::string error = m_Peer->HandleRPCPacket(inner.data.data(), inner.data.size(), client);
            if (!error.empty())
                LogNetworkError(Format("Error receiving proxy RPC: %s", error.c_str()));
            break;
        }
        case NetKit::kIdDisconnectionNotification:
            // The player ID is looked up for the log before RemovePlayer drops the record it comes
            // from.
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
            // Reading the version moves the stream past it, so HandleClientInitFrom continues with
            // the fields behind it.
            body.ReadU32(version);
            LogFull(Format("Proxy version %d", int(version)));
            // Passes both addresses: the client's, which identifies the player, and that of the
            // proxy that relayed the message.
            HandleClientInitFrom(client, packet.guid, body, true, packet.systemAddress);
            break;
        }
        default:
            LogNetworkError(Format("Unhandled relayed message %d from %s", relayed, packet.systemAddress.ToString().c_str()));
            break;
    }
}

// Decides the route for SendToPlayer and CallRPCOnPlayer. An address that belongs to no player
// counts as not proxied, so a message to it is sent directly.
bool NetworkManager::IsPlayerProxied(const NetKit::SystemAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return player.proxied;
    }
    return false;
}

// A proxied player is reached through the proxy only: the message goes to the proxy behind a
// header naming the player.
bool NetworkManager::SendToPlayer(const NetKit::BitStream& stream, NetKit::PacketReliability reliability,
                                  const NetKit::SystemAddress& address)
{
    if (!IsPlayerProxied(address))
        return m_Peer->Send(stream, NetKit::kHighPriority, reliability, 0, address, false);
    NetKit::BitStream wrapped;
    wrapped.WriteU8(NetKit::kIdProxyForward);
    wrapped.WriteSystemAddress(address);
    // Copies by bit count, not byte count, so that a message ending inside a byte gains no padding
    // from the wrapping.
    wrapped.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed());
    return m_Peer->Send(wrapped, NetKit::kHighPriority, reliability, 0, m_ProxyAddress, false);
}

// Remote calls take the kit's own proxy path instead of the wrapping in SendToPlayer. Both
// branches send reliably and in order, which SendBufferedRPCs relies on to replay calls in the
// order they were buffered.
bool NetworkManager::CallRPCOnPlayer(const std::string& name, const NetKit::BitStream& payload, NetKit::PacketPriority priority,
                                     const NetKit::SystemAddress& address, std::optional<uint64_t> timeStamp)
{
    if (IsPlayerProxied(address))
        return m_Peer->CallRPCThroughProxy(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority, NetKit::kReliableOrdered, 0,
                                           m_ProxyAddress, address, timeStamp);
    return m_Peer->CallRPC(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority, NetKit::kReliableOrdered, 0, address, false,
                           timeStamp);
}
