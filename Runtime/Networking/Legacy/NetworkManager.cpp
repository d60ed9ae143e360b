// The network manager itself: its lifetime, the per-frame update and the dispatch of every packet
// the peer hands over, the player list, the views with their state updates, and the view-ID
// batches a server hands its clients. Connecting and the handshake are in
// NetworkManagerConnect.cpp, NAT punch-through and the proxy in NetworkManagerNatTraversal.cpp,
// remote calls in NetworkManagerRPC.cpp.
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManagerMessages.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace NetworkManagerMessages;

namespace
{
// How long the internal-address fallback waits for a pong before it reports the connect failed.
const double kLanConnectSeconds = 5.0;

// Seconds on a steady clock, which changes to the system time do not move. The starting point is
// arbitrary, so only differences between two readings mean anything.
double RealWallClock()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

// The clock behind WallClock, and so behind the timeout of the pending LAN connect. SetClock can
// replace it.
double (*s_Clock)() = &RealWallClock;

// The names of the script methods with the RPC attribute, as the scripting bridge met them. They
// outlive any one manager: a manager loaded later registers them all.
std::set<std::string>& ScriptRPCNames()
{
    // Built on first use, so a script method can be registered before any manager exists.
    static std::set<std::string> names;
    return names;
}

// Takes the first node off until the head stands alone. Starting from the head each time means no
// link of a node already unlinked is followed. The nodes themselves are not destroyed.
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
    // The base class's fields come first, then this class's in a fixed order. m_PrefabToAsset is
    // left out because AwakeAfterLoad derives it from m_AssetToPrefab.
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

// Null while the slot is empty, so callers test the result. The cast relies on the slot holding
// nothing but a NetworkManager.
NetworkManager* GetNetworkManager()
{
    return static_cast<NetworkManager*>(GetGameManagerAt(kGameManagerSlotNetworkManager));
}

// The manager goes first because UpdateNetwork receives the packets for both and hands the master
// server's replies to its interface, whose own update then runs with them in the same frame.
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

// Readies the lists, addresses and peer, registers the remote-call handlers and ends with
// Disconnect to set the session state. That call comes last because it works on members prepared
// above it.
NetworkManager::NetworkManager(MemLabelId label) : GlobalGameManager(label),
                                                   m_Peer(NetKit::CreatePeer())
{
    // The heads have to be set up before a view is linked or a list is walked: the loops in this
    // class end when they come back round to the head.
    m_SynchronizedViews.MakeEmptyHead();
    m_UnsynchronizedViews.MakeEmptyHead();
    m_AllViews.MakeEmptyHead();
    m_ConnectionTesterAddress.port = kConnectionTesterPort;
    SetFacilitatorAddress(UnsetAddress(kFacilitatorPort));
    m_ProxyAddress.port = kProxyPort;
    // The handlers capture this manager, so the peer holding them must not outlive it;
    // CleanupBeforeDestroy resets the peer.
    m_Peer->RegisterRPC(kRequestViewIDBatch, [this](const NetKit::RPCParameters& call) { ReceiveViewIDBatchRequest(call); });
    m_Peer->RegisterRPC(kReceiveViewIDBatch, [this](const NetKit::RPCParameters& call) { ReceiveViewIDBatch(call); });
    m_Peer->RegisterRPC(kNetworkInstantiate, [this](const NetKit::RPCParameters& call) { ReceiveNetworkInstantiate(call); });
    m_Peer->RegisterRPC(kNetworkDestroy, [this](const NetKit::RPCParameters& call) { ReceiveNetworkDestroy(call); });
    // Picks up the names met before this manager existed. Those met later come through
    // RegisterScriptRPC, and both kinds end in the same ReceiveRPC.
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterRPC(name, [this](const NetKit::RPCParameters& call) { ReceiveRPC(call); });
    m_Peer->SetOccasionalPing(true);
    m_Peer->SetDroppedPacketLog([this](const std::string& line) { LogInfo(line); });
    m_ViewIDAllocator.Reset(kViewIDBatchSize, kMinimumAvailableViewIDs, 0, -1);
    // The session state has one reset: a new manager starts as a disconnected one is left.
    Disconnect(0, true);
}

// Nothing is released by hand here, since CleanupBeforeDestroy has the ordered teardown.
NetworkManager::~NetworkManager() = default;

void NetworkManager::RegisterClass()
{
    // The base class needs its record before a class can be registered under it, so it is
    // registered here if that has not happened yet.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kNetworkManagerClassID, kGlobalGameManagerClassID, "NetworkManager", sizeof(NetworkManager),
                          &Object::ProduceHelper<NetworkManager>, false);
}

void NetworkManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNetworkManagerClassID, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
}

// Passing null brings back the real clock.
void NetworkManager::SetClock(double (*clock)())
{
    s_Clock = clock != nullptr ? clock : &RealWallClock;
}

double NetworkManager::WallClock()
{
    return s_Clock();
}

// Rebuilds the reverse map from the loaded one, clearing it first so that no entry of an earlier
// load stays behind. If two GUIDs name the same prefab, the later one in the map's order wins.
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
    // The ping runner is joined before the members it may depend on go away.
    m_PingRunner.Join();
    m_ConnectionTester.reset();
    // The plug-in is a member of this manager, so it is detached while the peer still exists;
    // resetting the peer first would leave nothing to detach it from.
    m_Peer->DetachPlugin(&m_NatPunchthrough);
    m_Peer.reset();
    GlobalGameManager::CleanupBeforeDestroy();
}

// Returns false and leaves guid untouched when the prefab is unknown.
bool NetworkManager::FindPrefabGUID(InstanceID prefab, NetworkAssetGUID& guid) const
{
    const auto found = m_PrefabToAsset.find(prefab);
    if (found == m_PrefabToAsset.end())
        return false;
    guid = found->second;
    return true;
}

// The three log methods form a ladder on m_DebugLevel: 0 lets errors through, 1 adds these lines
// and 2 adds those of LogFull. A negative level silences all three, but not ErrorString, which
// does not look at the level.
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

// The argument reaches scripts only if the message is declared with an int parameter; otherwise it
// is dropped and the message goes out without one.
void NetworkManager::SendToScripts(const MessageIdentifier& message, int argument)
{
    MessageArgument data = message.parameterType == kMessageParameterInt ? MessageArgument::Int(argument) : MessageArgument();
    SendMessageToAllActiveGameObjects(message, data);
}

// Sends reliably and in order, so messages that depend on one another, sent this way to one
// target, arrive in sequence.
bool NetworkManager::Send(const NetKit::BitStream& stream, const NetKit::SystemAddress& target)
{
    return m_Peer->Send(stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, target, false);
}

// One frame of networking: time out a pending connect, advance the tests and pings, handle the
// received packets, then send view states. The timeout is checked before the packets, so a pong
// first read in the frame the time runs out comes too late.
void NetworkManager::UpdateNetwork()
{
    // The limit has to be exceeded: after exactly 5.0 seconds the wait goes on, after 5.1 it
    // fails. The flag is cleared before the report, so one attempt yields one failure.
    if (m_LanConnectPending && WallClock() - m_LanConnectStart > kLanConnectSeconds)
    {
        m_LanConnectPending = false;
        LogNetworkError("Unable to connect internally to NAT target(s), no response.");
        FailToConnect(-5);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    // One ping runs at a time. The front entry leaves the queue when the runner is idle, and the
    // rest wait for later frames.
    if (!m_PingQueue.empty() && !m_PingRunner.IsRunning())
    {
        m_PingRunner.Start(m_PingQueue.front());
        m_PingQueue.pop_front();
    }
    // Remote-call packets are handed over too: the dispatch runs them and logs a malformed one.
    // The master server speaks over this peer as well; its replies go to its interface.
    while (NetKit::Packet* packet = m_Peer->ReceiveIgnoreRPC())
    {
        MasterServerInterface* masterServer = GetMasterServerInterface();
        if (masterServer != nullptr && packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->ProcessPacket(*packet);
        else
            ProcessPacket(*packet);
        // The packet goes back to the peer as soon as its handler returns, so no handler may keep
        // a reference to it.
        m_Peer->DeallocatePacket(packet);
    }
    // Checked after the packets, since handling one of them may have shut the peer down. Sending
    // last also lets outgoing states include what this frame's packets changed.
    if (m_Peer->IsActive())
        SendStateUpdates();
}

// The code scripts receive is either the identifier of the packet that reported the failure or -5
// for an internal connect that got no answer.
void NetworkManager::FailToConnect(int code)
{
    SendToScripts(kFailedToConnect, code);
}

void NetworkManager::LogUnhandled(const NetKit::Packet& packet, int identifier)
{
    LogNetworkError(Format("Unhandled message %d from %s", identifier, packet.systemAddress.ToString().c_str()));
}

// The kit's reports on connections and the manager's own messages meet here. A message that only
// the other side of a game may send is logged and dropped: a peer never trusts the role a packet
// claims.
void NetworkManager::ProcessPacket(const NetKit::Packet& packet)
{
    const int identifier = packet.Identifier();
    const std::string sender = packet.systemAddress.ToString();
    switch (identifier)
    {
        // Dropped without a word; without this case the identifier would fall to the default and
        // be logged as unhandled.
        case 1:
            break;
        case NetKit::kIdRPC:
        {
            // The registered handler, ReceiveNetworkInstantiate for example, runs inside this
            // call. What comes back is an error text, empty when there is nothing to report.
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
        // An announced leave and a lost connection take the same path, and the packet is passed
        // along whole.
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
                // Clearing the flag first means that a pong from a second target starts no second
                // connect, and that the timeout in UpdateNetwork no longer fires.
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
            // Being the server is not enough: the packet must also come from the proxy's address,
            // or any connected system could pass messages off as relayed ones.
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
        // Both kinds share one handler on servers and clients alike. HandleStateUpdate checks the
        // sender's role itself and hands the identifier on, so that the view can tell the two
        // apart.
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

// Each name is registered once; a repeat returns at the insert. Without a manager the name just
// waits in the set for the next constructor to register it.
void NetworkManager::RegisterScriptRPC(const char* name)
{
    if (!ScriptRPCNames().insert(name).second)
        return;
    if (NetworkManager* manager = GetNetworkManager())
        manager->m_Peer->RegisterRPC(name, [manager](const NetKit::RPCParameters& call) { manager->ReceiveRPC(call); });
}

// The player list.

int NetworkManager::GetPlayerIDForAddress(const NetKit::SystemAddress& address) const
{
    // Returns -1 for an address that is not in the list. Callers rely on that value to refuse
    // messages from systems that are not players.
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return player.playerID;
    }
    return -1;
}

// The pointer leads into m_Players, so it must not be kept once the record may have been removed.
// Null means no player has that address.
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
    // This machine's own ID is answered without the list. The test against -1 matters while no ID
    // is assigned: asking for player -1 would otherwise match m_PlayerID and return the local
    // address.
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
    // The same rule as in GetPlayerAddress: the own ID is answered by the peer, others from the
    // list, and an unknown ID gives an empty string.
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
    // An inactive peer has no address to report, so callers get the unassigned one.
    if (!m_Peer->IsActive())
        return NetKit::kUnassignedSystemAddress;
    // Before any system has told this peer how it sees it, the bound address is all there is.
    const NetKit::SystemAddress external = m_Peer->GetExternalID(NetKit::kUnassignedSystemAddress);
    return external.IsUnassigned() ? m_Peer->GetInternalID() : external;
}

bool NetworkManager::IsSendingGroupEnabled(const NetKit::SystemAddress& address, int group) const
{
    // The mask is kept per player, so a group can be open to one and closed to another. An unknown
    // address counts as closed and is logged here, whereas IsReceivingGroupEnabled stays silent
    // and leaves the log to its callers.
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return GroupBit(uint32_t(player.sendGroupMask), group);
    }
    LogInfo(Format("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str()));
    return false;
}

bool NetworkManager::IsReceivingGroupEnabled(const NetKit::SystemAddress& address, int group) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return GroupBit(uint32_t(player.receiveGroupMask), group);
    }
    return false;
}

// The views and their states.

void NetworkManager::AddToAllViews(NetworkView& view)
{
    // Unlinking first lets the method be called again for a view that is already listed: it moves
    // to the end instead of being linked twice. Inserting before the head of a circular list
    // appends at its tail.
    view.m_AllNode.Unlink();
    view.m_AllNode.InsertBefore(m_AllViews);
}

// The list is chosen from the view's mode at this moment, and SendStateUpdates walks only the
// synchronized one. A view whose mode changes must therefore be added again to move to the right
// list.
void NetworkManager::AddEnabledView(NetworkView& view)
{
    view.m_EnabledNode.Unlink();
    view.m_EnabledNode.InsertBefore(view.GetStateSynchronization() != NetworkView::kOff ? m_SynchronizedViews : m_UnsynchronizedViews);
}

// Searches the two lists filled by AddEnabledView, so a view that is linked in m_AllViews alone is
// not found. A miss is logged here and returns null, which callers have to handle.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (BehaviourListLink* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
    {
        // The walk ends at the head, which must never be cast: it is a bare link without an owner,
        // unlike the nodes.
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

// Searches the same lists as FindView but skips the view itself, which would otherwise always
// match its own ID. It logs nothing, since a free ID is an ordinary answer here.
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

// Returns one more than the highest scene ID in use, leaving gaps unfilled: with 1, 4 and 7 taken
// the answer is 8, and with none it is 1. It goes through m_AllViews, so views missing from the
// enabled lists count too and their IDs are not given out twice.
NetworkViewID NetworkManager::NewSceneViewID()
{
    uint32_t highest = 0;
    ForEachView(m_AllViews, [&](NetworkView& view) {
        if (view.GetViewID().IsScene())
            highest = std::max(highest, view.GetViewID().id);
    });
    return NetworkViewID{0, highest + 1, NetworkViewID::kScene};
}

void NetworkManager::SendStateUpdates()
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr || m_Players.empty())
        return;
    const double now = time->GetRealtimeSinceStartup();
    // Limits the rounds to m_Sendrate a second: at 15, a round sent at 10.0 is followed by the
    // first frame after about 10.067. A rate of 0 makes the interval infinite, the comparison is
    // never true and nothing is sent.
    if (!(now > m_LastStateSendTime + 1.0 / double(m_Sendrate)))
        return;
    // The address and the time stamp are taken once, so all views of a round carry the same time.
    const NetKit::SystemAddress external = GetExternalAddress();
    const uint64_t timeStamp = NetKit::Peer::GetTime();
    // A client speaks only for the views it owns, and only to its server; the server sends every
    // view, its clients' views among them, to every player but the view's owner.
    ForEachView(m_SynchronizedViews, [&](NetworkView& view) {
        // This machine's own mask is applied before any view is handed over, on clients and
        // servers alike.
        if (!GroupBit(uint32_t(m_SendGroupMask), view.GetGroup()))
            return;
        if (IsClient())
        {
            // Ownership is decided by address, so a view whose owner address differs from this
            // machine's external one is skipped.
            if (view.GetOwnerAddress() == external)
                view.SendState(m_ServerAddress, false, timeStamp);
        }
        else
            view.SendState(view.GetOwnerAddress(), true, timeStamp);
    });
    // Set to the present time, not moved on by one interval, so a long frame is followed by one
    // round and not by a burst of missed ones.
    m_LastStateSendTime = now;
}

// Reads the header, then checks view, group, ownership and source in turn before the state is
// applied. The checks come first because ReceiveState is given the stream where the header ends
// and acts on what follows.
void NetworkManager::HandleStateUpdate(const NetKit::Packet& packet)
{
    m_Stream = NetKit::BitStream(packet.data.data(), packet.data.size());
    NetworkMessageInfo info;
    uint8_t identifier = 0;
    m_Stream.ReadU8(identifier);
    // A stamped packet starts with this marker and a 64-bit time, and the real identifier follows.
    // The time is turned from milliseconds into seconds, so 12500 becomes 12.5. Without the marker
    // the first byte is the identifier and the time stamp keeps its default.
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
    // An unknown sender is turned away here together with closed groups, so the ownership test
    // below never compares an owner with -1.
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
        // The owner's copy is the source of the state, so an update from outside must not
        // overwrite it.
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
    // The stream now stands just past the view ID, and the identifier tells the view which kind of
    // state follows.
    view->ReceiveState(m_Stream, info, identifier);
}

// The view-ID batches: the server hands them out, and counts them against each client's bound.

void NetworkManager::ReceiveViewIDBatchRequest(const NetKit::RPCParameters& call)
{
    const int playerID = GetPlayerIDForAddress(call.sender);
    if (!IsServer() || playerID == -1)
    {
        LogNetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const auto held = m_ViewIDBatchesHeld.find(playerID);
    // The bound is tested before allocating: with a maximum of 4, a player holding 3 batches gets
    // a fourth and the next request is refused. A player without an entry holds none yet.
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

// Counting and allocating belong together, because the bound in ReceiveViewIDBatchRequest is
// tested against this count. The entry of a new player starts at 0 and becomes 1 here.
uint32_t NetworkManager::AllocateBatchFor(int playerID)
{
    ++m_ViewIDBatchesHeld[playerID];
    return m_ViewIDAllocator.AllocateBatch(playerID);
}

void NetworkManager::ReceiveViewIDBatch(const NetKit::RPCParameters& call)
{
    // The stream takes a length in bytes, so the bit count is rounded up: 32 bits give 4 bytes and
    // 33 give 5.
    NetKit::BitStream payload(call.input, (call.numberOfBitsOfData + 7) / 8);
    uint32_t batch = 0;
    // A batch counts only when it comes from the server, which alone keeps track of the batches
    // given out; numbers from elsewhere could collide with another player's IDs.
    if (!payload.ReadU32(batch) || call.sender != m_ServerAddress)
    {
        LogNetworkError("Failed receiving RPC batch index");
        return;
    }
    // The new IDs go in before the request is marked as answered, so AllocateViewID cannot see the
    // request settled while the pool is still short.
    m_ViewIDAllocator.FeedBatch(batch);
    m_ViewIDAllocator.AnswerOutstandingRequest();
}
