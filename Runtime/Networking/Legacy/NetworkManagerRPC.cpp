// The network manager's remote calls: receiving, relaying and buffering script calls, and the
// calls scripts send.
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/NetworkManagerMessages.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/Legacy/RemoteCalls.h"

using namespace NetworkManagerMessages;

namespace
{
// The low two bits, read as mode & 3, choose the receivers; the third is left for the buffered
// flag.
const size_t kModeBits = 3;

void WriteMode(NetKit::BitStream& stream, int mode)
{
    // A partial byte is written from its high end, so the three bits are moved to the top. Mode 6
    // becomes 192, and ReadMode gets 192 >> 5 = 6 back. A mode above 7 would lose its upper bits
    // in the cast.
    const uint8_t bits = uint8_t(mode << 5);
    stream.WriteBits(&bits, kModeBits);
}

int ReadMode(NetKit::BitStream& stream)
{
    uint8_t bits = 0;
    // A missing mode gives -1, which cannot be confused with a real one, as three bits yield 0 to
    // 7.
    if (!stream.ReadBits(&bits, kModeBits))
        return -1;
    return bits >> 5;
}

// What a buffered call costs the server, counted against its sender's bound.
size_t BufferedCost(const std::string& name, size_t payloadBytes)
{
    // AddToRPCBuffer adds this cost and RemoveBufferedRPCs subtracts it. Both must pass the same
    // name and byte count, or a player's total drifts away from what is really in the buffer.
    return sizeof(BufferedRPC) + name.size() + payloadBytes;
}
} // namespace

// Handles a script call from the network. The payload holds the view ID, the mode, for a targeted
// call a bit and perhaps the target player, then the arguments; SendScriptRPC writes the same
// order. A call for another player is passed on and ends here. Any other must find its view, pass
// the group check and, if the server is to buffer it, fit its sender's bound; then it is relayed
// and finally run on the view's game object.
void NetworkManager::ReceiveRPC(const NetKit::RPCParameters& call)
{
    // Exactly the call's bits, so that what is relayed carries no padding.
    NetKit::BitStream payload;
    if (call.numberOfBitsOfData != 0)
        payload.WriteBits(call.input, call.numberOfBitsOfData);
    NetworkViewID viewID;
    ReadViewID(viewID, payload);
    const int mode = ReadMode(payload);
    LogFull(Format("Received RPC '%s'- mode %d - sender %s", call.functionName.c_str(), mode & 3, call.sender.ToString().c_str()));
    if (mode < 0)
    {
        LogNetworkError(Format("Received RPC '%s' without its mode. Packet was ignored.", call.functionName.c_str()));
        return;
    }
    if ((mode & 3) == kRPCTarget)
    {
        bool hasTarget = false;
        payload.Read(hasTarget);
        // A set bit means the call still has to be relayed to the player named behind it. With the
        // bit clear this peer is the target, and the arguments follow at once.
        if (hasTarget)
        {
            uint32_t target = 0;
            if (!payload.ReadU32(target))
            {
                LogNetworkError(Format("Received RPC '%s' without its target player. Packet was ignored.", call.functionName.c_str()));
                return;
            }
            LogFull(Format("RPC '%s' is for player %u", call.functionName.c_str(), target));
            // The copy for the target carries a cleared target bit and runs there only.
            NetKit::BitStream relayed;
            // Rebuilds the payload without the target: view ID, mode, set bit, player 5, arguments
            // becomes view ID, mode, clear bit, arguments. This happens before the view lookup, so
            // the relaying peer need not have the view itself.
            WriteViewID(viewID, relayed);
            WriteMode(relayed, mode);
            relayed.Write(false);
            const size_t restBits = payload.GetNumberOfUnreadBits();
            // The arguments may end inside a byte. With 13 bits left, (13 + 7) / 8 gives 2 bytes
            // of room, and exactly 13 bits are written on.
            std::vector<uint8_t> rest((restBits + 7) / 8);
            payload.ReadBits(rest.data(), restBits);
            relayed.WriteBits(rest.data(), restBits);
            RelayRPCToPlayer(call.functionName, relayed, int(target));
            return;
        }
    }
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        LogNetworkError(Format("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", call.functionName.c_str(),
                               viewID.ToString().c_str()));
        return;
    }
    // Comes before the relay, so a call in a group disabled for its sender is neither passed on
    // nor buffered nor run.
    if (!IsReceivingGroupEnabled(call.sender, view->GetGroup()))
    {
        LogInfo(Format("RPC %s is ignored since the group of the network view is disabled.", call.functionName.c_str()));
        return;
    }
    // Checked before anything is sent: a call refused for its size is dropped whole, so other
    // players do not see a call that later joiners would miss.
    if (IsServer() && (mode & kRPCBuffered) != 0 &&
        !MayBufferRPC(call.functionName, GetPlayerIDForAddress(call.sender), payload.GetNumberOfBytesUsed()))
        return;
    // Reading has stopped where the arguments begin. The position is kept because the relay works
    // on the payload from its start, while the local call must resume at the arguments.
    const size_t arguments = payload.GetReadOffset();
    payload.ResetReadPointer();
    // Relaying before running means that whatever the invoked method sends goes out after the call
    // that caused it.
    RelayRPC(call.functionName, mode, viewID, view->GetGroup(), call.remoteTimestamp, call.sender, payload);
    payload.SetReadOffset(arguments);
    InvokeRPCOnGameObject(view->GetGameObject(), call.functionName, payload, GetPlayerIDForAddress(call.sender), view->GetViewID(),
                          call.remoteTimestamp, view);
}

void NetworkManager::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t timeStamp,
                              const NetKit::SystemAddress& sender, const NetKit::BitStream& payload)
{
    LogFull(Format("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode, sender.ToString().c_str()));
    // On a client this does nothing, so ReceiveRPC can call it without asking which side it is on.
    if (!IsServer())
        return;
    // A call for the server alone, or one whose target is this peer, goes no further. The sender
    // is left out because for kRPCAll it has already run the call itself in SendScriptRPC.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        SendRPCToPlayers(name, payload, NetKit::kHighPriority, sender, timeStamp, group);
    // Buffering is independent of the receivers chosen above, and the whole payload is kept, view
    // ID and mode included, so that a replay looks like the first sending.
    if ((mode & kRPCBuffered) != 0)
    {
        AddToRPCBuffer(name, GetPlayerIDForAddress(sender), viewID, group, payload);
        LogInfo(Format("Added RPC '%s' to buffer.", name.c_str()));
    }
}

void NetworkManager::SendRPCToPlayers(const std::string& name, const NetKit::BitStream& payload, NetKit::PacketPriority priority,
                                      const NetKit::SystemAddress& except, std::optional<uint64_t> timeStamp, int group)
{
    // Loops over a copy, so a change to m_Players while sending cannot invalidate the iteration.
    for (const PlayerRecord& player : std::vector<PlayerRecord>(m_Players))
    {
        // The group must be set in the player's send mask: group 5 needs bit 5, value 32. For the
        // server's own calls the exception is the unassigned address, so that no player is left
        // out as the sender.
        if (player.address == except || !GroupBit(uint32_t(player.sendGroupMask), group) || player.disconnected)
            continue;
        if (!CallRPCOnPlayer(name, payload, priority, player.address, timeStamp))
            LogNetworkError(Format(player.proxied ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n",
                                   name.c_str()));
    }
}

void NetworkManager::RelayRPCToPlayer(const std::string& name, const NetKit::BitStream& payload, int playerID)
{
    const NetKit::SystemAddress address = playerID == m_PlayerID ? NetKit::kUnassignedSystemAddress : GetPlayerAddress(playerID);
    if (address.IsUnassigned())
    {
        LogNetworkError(Format("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), playerID));
        return;
    }
    if (IsPlayerProxied(address))
        LogFull(Format("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(), address.ToString().c_str()));
    if (!CallRPCOnPlayer(name, payload, NetKit::kHighPriority, address, NetKit::Peer::GetTime()))
        LogNetworkError(Format("Couldn't relay RPC call '%s'", name.c_str()));
}

// Does not check the bound itself. ReceiveRPC asks MayBufferRPC first; the server's own calls come
// straight from SendScriptRPC and are not limited.
void NetworkManager::AddToRPCBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                                    const NetKit::BitStream& payload)
{
    BufferedRPC call;
    call.name = name;
    call.playerID = playerID;
    call.viewID = viewID;
    call.group = group;
    // The length is in whole bytes, so a payload of 13 bits is kept as 16, and a replayed call may
    // carry up to seven bits behind its arguments.
    call.payload = NetKit::BitStream(payload.GetData(), payload.GetNumberOfBytesUsed());
    // The first buffered call of a player creates its entry, starting from 0.
    m_BufferedRPCBytes[playerID] += BufferedCost(name, payload.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(call));
}

// Tests whether one more call fits but reserves nothing; the total rises in AddToRPCBuffer.
// Reaching the bound exactly is allowed: with a bound of 1000 and 900 held, a cost of 100 passes
// and 101 is refused.
bool NetworkManager::MayBufferRPC(const std::string& name, int playerID, size_t payloadBytes) const
{
    const auto held = m_BufferedRPCBytes.find(playerID);
    const size_t bytes = (held != m_BufferedRPCBytes.end() ? held->second : 0) + BufferedCost(name, payloadBytes);
    if (bytes <= m_MaximumBufferedRPCBytesPerPlayer)
        return true;
    LogNetworkError(Format("Buffered RPC '%s' of player %d was refused: its buffered RPCs would take %zu bytes, more than the %zu a "
                           "player may leave on the server.",
                           name.c_str(), playerID, bytes, m_MaximumBufferedRPCBytesPerPlayer));
    return false;
}

void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        // A buffered call keeps no time of its own, so the receiver gets the time of this sending.
        // A failed send is reported and the loop goes on with the next call.
        if (!CallRPCOnPlayer(call.name, call.payload, NetKit::kHighPriority, player.address, NetKit::Peer::GetTime()))
            ErrorString(player.proxied ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// Clears buffered calls by player, view and group. The buffer that counts is the server's, so a
// client sends the request there. A player ID of -1 and an unassigned view ID each match
// everything.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsServer())
    {
        RemoveBufferedRPCs(playerID, viewID, groupMask);
        return;
    }
    NetKit::BitStream command;
    command.WriteU8(kIdRemoveRPCs);
    // -1 travels as 4294967295 and becomes -1 again in the cast to int in HandleRemoveRPCs, which
    // must read the fields in the order written here.
    command.WriteU32(uint32_t(playerID));
    if (!WriteViewID(viewID, command))
    {
        ErrorString(Format("View ID %s is too large for the network encoding; its calls are not removed", viewID.ToString().c_str()).c_str());
        return;
    }
    command.WriteU32(groupMask);
    if (Send(command, m_ServerAddress))
        LogInfo("Sent remove RPCs player command to server");
    else
        LogNetworkError("Failed to send remove RPCs command to network");
}

void NetworkManager::HandleRemoveRPCs(const NetKit::Packet& packet)
{
    NetKit::BitStream command(packet.data.data(), packet.data.size());
    command.IgnoreBits(8);
    uint32_t playerID = 0, groupMask = 0;
    NetworkViewID viewID;
    // The reads run left to right and stop at the first that fails, so a request cut short removes
    // nothing.
    if (!command.ReadU32(playerID) || !ReadViewID(viewID, command) || !command.ReadU32(groupMask))
    {
        LogNetworkError(Format("Received a remove RPCs command from %s that is too short. Packet was ignored.",
                               packet.systemAddress.ToString().c_str()));
        return;
    }
    // A client clears only its own calls; "any player" from it means its own.
    const int sender = GetPlayerIDForAddress(packet.systemAddress);
    if (int(playerID) != -1 && int(playerID) != sender)
    {
        LogNetworkError(Format("Player %d asked to remove the buffered RPCs of player %d. Request was ignored.", sender, int(playerID)));
        return;
    }
    // Passes the sender, not the ID from the message. If player 3 sends -1, only the calls of
    // player 3 go; if it sends 4, the test above has already refused it.
    RemoveBufferedRPCs(sender, viewID, groupMask);
}

// A call must match all three filters to go. Player -1, an unassigned view and mask 4 remove the
// calls of group 2 from every player.
void NetworkManager::RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    const size_t before = m_RPCBuffer.size();
    // The remaining calls keep their order, so later replays stay in sequence. The predicate also
    // does the accounting, which works because it runs once for each call.
    std::erase_if(m_RPCBuffer, [&](const BufferedRPC& call) {
        if (!GroupBit(groupMask, call.group) || !(viewID.IsUnassigned() || call.viewID == viewID) ||
            !(playerID == -1 || call.playerID == playerID))
            return false;
        LogInfo(Format("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call.name.c_str(),
                       call.viewID.ToString().c_str(), call.playerID, call.group));
        // Gives the bytes back to the player who buffered the call, who may then buffer that much
        // again.
        m_BufferedRPCBytes[call.playerID] -= BufferedCost(call.name, call.payload.GetNumberOfBytesUsed());
        return true;
    });
    LogInfo(Format("%d RPC function were removed with RemoveRPC", int(before - m_RPCBuffer.size())));
}

// Sends a script's call and, where the mode includes this peer, runs it here as well. A server
// distributes the call itself; a client hands it to the server, which relays it. False means that
// nothing was sent or run.
bool NetworkManager::SendScriptRPC(NetworkView& view, const std::string& name, int mode, int target, ScriptingArray* arguments)
{
    if (m_PeerType == kDisconnected)
    {
        ErrorString(Format("Can't send RPC function '%s' since no connection was started.", name.c_str()).c_str());
        return false;
    }
    NetKit::BitStream payload;
    if (!WriteViewID(view.GetViewID(), payload))
    {
        ErrorString(Format("View ID %s is too large for the network encoding; RPC '%s' is not sent", view.GetViewID().ToString().c_str(),
                           name.c_str())
                        .c_str());
        return false;
    }
    WriteMode(payload, mode);
    if ((mode & 3) == kRPCTarget)
    {
        // The server relays a call for another player; its own calls go straight to the target.
        const bool relayed = !IsServer();
        // Written for targeted calls only, as ReceiveRPC looks for the bit only in that mode.
        payload.Write(relayed);
        if (relayed)
            payload.WriteU32(uint32_t(target));
    }
    // Remembers where the arguments begin, so the local run below can skip the view ID, mode and
    // target.
    const size_t argumentsStart = payload.GetNumberOfBitsUsed();
    if (!PackRPCArguments(arguments, payload))
        return false;
    const uint64_t now = NetKit::Peer::GetTime();
    const int low = mode & 3;
    // kRPCAll runs on the calling peer at once, without waiting for the network. On the server, so
    // do calls meant for the server and those targeting its own player ID.
    bool runHere = low == kRPCAll || (IsServer() && (low == kRPCServer || (low == kRPCTarget && target == m_PlayerID)));
    if (IsServer())
    {
        if (low == kRPCOthers || low == kRPCAll)
            SendRPCToPlayers(name, payload, NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, now, view.GetGroup());
        else if (low == kRPCTarget && target != m_PlayerID)
            RelayRPCToPlayer(name, payload, target);
        if ((mode & kRPCBuffered) != 0)
            AddToRPCBuffer(name, m_PlayerID, view.GetViewID(), view.GetGroup(), payload);
    }
    else if (low != kRPCTarget || target != m_PlayerID)
    {
        if (!m_Peer->CallRPC(name, payload.GetData(), payload.GetNumberOfBitsUsed(), NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                             m_ServerAddress, false, now))
            LogNetworkError(Format("Couldn't send RPC function '%s'\n", name.c_str()));
    }
    else
        runHere = true;
    if (runHere)
    {
        // Rewinds to the arguments, so the local method reads the same packed values as a remote
        // one.
        payload.SetReadOffset(argumentsStart);
        InvokeRPCOnGameObject(view.GetGameObject(), name, payload, m_PlayerID, view.GetViewID(), now, &view);
    }
    return true;
}
