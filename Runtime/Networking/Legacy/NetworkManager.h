#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/NetKit/NatTraversal.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Networking/Legacy/Ping.h"
#include "Runtime/Networking/Legacy/ViewIDBatchAllocator.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class ConnectionTester;
class GameObject;
class NetworkView;
struct Quaternionf;
struct Vector3f;
struct MessageIdentifier;

enum
{
    kNetworkManagerClassID = 149
};

// An asset GUID as the prefab map stores it: four unsigned words, ordered word by word.
struct NetworkAssetGUID : GUID
{
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator<(const NetworkAssetGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        }
        return false;
    }
};

// A call the server keeps for the players that join later.
struct BufferedRPC
{
    std::string name;
    int playerID = -1;
    NetworkViewID viewID;
    int group = 0;
    // A private copy, read from the start.
    NetKit::BitStream payload;
};

// One connected system of the game.
struct PlayerRecord
{
    int playerID = -1;
    // Index into every view's initial-state and scope sets.
    int initialStateIndex = 0;
    NetKit::SystemAddress address;
    // Bit g set: state and calls of group g from this player are accepted.
    int receiveGroupMask = -1;
    // Bit g set: group g is sent to this player.
    int sendGroupMask = -1;
    bool disconnected = false;
    // Messages to this player go through the proxy.
    bool proxied = false;
    std::string guid;
};

// The legacy multiplayer networking of the project: one kit peer that serves a game or joins one,
// the player list, the dispatch of every packet the peer receives, the view-ID batches handed to
// clients, and the connection events scripts receive as engine messages. Game-manager slot 13,
// loaded from "mainData"; the player loop updates it once a frame and the quit path shuts it
// down. Main thread only; the kit's own thread only fills the peer's queue.
class NetworkManager : public GlobalGameManager
{
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };

    // The protocol version sent in the client's init, 1.
    static constexpr uint32_t kProtocolVersion = 1;
    static constexpr uint32_t kViewIDBatchSize = 50;
    static constexpr int kMinimumAvailableViewIDs = 100;
    // What one client may leave on a server: the bytes of its buffered calls (name, arguments and
    // the buffer entry around them, network instantiations among them), and the view-ID batches
    // it holds (those of its assignment among them). Normal games stay far below both; a request
    // past either is refused with a log line naming the player.
    static constexpr size_t kDefaultMaximumBufferedRPCBytesPerPlayer = size_t{4} << 20;
    static constexpr uint32_t kDefaultMaximumViewIDBatchesPerPlayer = 8192;

    explicit NetworkManager(MemLabelId label);
    ~NetworkManager() override;

    int GetClassIDVirtual() const override { return kNetworkManagerClassID; }
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "NetworkManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    // The per-frame update: every waiting packet is dispatched, then the state send.
    void UpdateNetwork();
    // The quit hook: a networked game ends before the process does; nothing unless a quit was
    // asked for.
    void ShutdownOnQuit();

    // Starts the peer on port (0 lets the system choose) as a server for that many clients;
    // 0 or the failed kit call's code. Peer type 1, player ID 0, "OnServerInitialized". With
    // NAT punch-through on it connects to the facilitator, with the proxy on to the proxy.
    int InitializeServer(int connections, uint16_t port);
    // Starts the peer as a client when it is not running, then ConnectToServer.
    int Connect(const std::string& ip, uint16_t port, const std::string& password);
    // 0; -2 when the proxy cannot be reached, -3 when the kit refuses the attempt; the outcome
    // arrives as a packet. With the proxy on, the proxy is connected to and relays to ip and port.
    int ConnectToServer(const std::string& ip, uint16_t port, const std::string& password);
    // Connects to the facilitator with punch-through on; once connected, a path to the server of
    // the GUID (the kit's decimal text) is asked for. 0, or -3 with an error.
    int ConnectByGuid(const std::string& guid, const std::string& password);
    // Pings every address at the port; the first that answers is connected to, and when none does
    // within 5 s scripts get "OnFailedToConnect" -5. 0, or -3 with an error.
    int ConnectToInternalAddresses(const std::vector<std::string>& ips, uint16_t port, const std::string& password);
    void Disconnect(unsigned blockMilliseconds, bool resetPassword);

    // Dispatches one packet; the update calls it for every packet the peer hands over.
    void ProcessPacket(const NetKit::Packet& packet);
    // A state (127) or initial state (128) packet for one of the views.
    void HandleStateUpdate(const NetKit::Packet& packet);

    // Remote calls. Modes: low two bits 0 server, 1 others, 2 all, 3 one player; 4 buffered.
    enum RPCMode
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCTarget = 3,
        kRPCBuffered = 4,
    };
    // Makes a script method callable under its name; every manager, later ones too, takes it.
    static void RegisterScriptRPC(const char* name);
    // The handler of every script call the peer receives.
    void ReceiveRPC(const NetKit::RPCParameters& call);
    // On a server: forwards an "others" or "all" call to every player but the sender and keeps a
    // buffered one.
    void RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t timeStamp,
                  const NetKit::SystemAddress& sender, const NetKit::BitStream& payload);
    void RelayRPCToPlayer(const std::string& name, const NetKit::BitStream& payload, int playerID);
    void SendRPCToPlayers(const std::string& name, const NetKit::BitStream& payload, NetKit::PacketPriority priority,
                          const NetKit::SystemAddress& except, std::optional<uint64_t> timeStamp, int group);
    void AddToRPCBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group, const NetKit::BitStream& payload);
    void SendBufferedRPCs(const PlayerRecord& player);
    // Drops the buffered calls of the player (-1 any), the view (zero any) and the groups of the
    // mask; a client asks its server to.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    size_t GetMaximumBufferedRPCBytesPerPlayer() const { return m_MaximumBufferedRPCBytesPerPlayer; }
    void SetMaximumBufferedRPCBytesPerPlayer(size_t bytes) { m_MaximumBufferedRPCBytesPerPlayer = bytes; }
    uint32_t GetMaximumViewIDBatchesPerPlayer() const { return m_MaximumViewIDBatchesPerPlayer; }
    void SetMaximumViewIDBatchesPerPlayer(uint32_t batches) { m_MaximumViewIDBatchesPerPlayer = batches; }
    // A script's call on the view: the mode's players get it (target when the mode is 3), and it
    // runs here when this machine is among them. False, logged, when it cannot be sent.
    bool SendScriptRPC(NetworkView& view, const std::string& name, int mode, int target, ScriptingArray* arguments);

    // Network instantiation: a prefab of the asset map cloned on every machine with the view IDs
    // of its views, and the destruction of a view's game object everywhere.
    enum
    {
        kWholePrefab = 255
    };
    // An entry of the prefab map, as the stored map holds them.
    void RegisterPrefab(const NetworkAssetGUID& guid, GameObject* prefab);
    // A free view ID of this machine; on a client a new batch is asked for while fewer than the
    // minimum remain. All zero, logged, when none is left.
    NetworkViewID AllocateViewID();
    // Clones the prefab (a game object, or a component of one) here and on the others; the clone
    // answered, null, logged, when it cannot be sent or made.
    Object* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    void NetworkDestroy(const NetworkViewID& viewID);
    void ReceiveNetworkInstantiate(const NetKit::RPCParameters& call);
    void ReceiveNetworkDestroy(const NetKit::RPCParameters& call);

    // The views: every view from its after-load step on, and the enabled ones in the synchronized
    // or the unsynchronized list by their mode.
    void AddToAllViews(NetworkView& view);
    void AddEnabledView(NetworkView& view);
    // The enabled view with the ID (synchronized ones first); null with an error when none has it.
    NetworkView* FindView(const NetworkViewID& viewID);
    // Whether another enabled view has the view's ID.
    bool IsViewIDTaken(const NetworkView& view);
    // 1 + the highest scene ID among all views.
    NetworkViewID NewSceneViewID();
    int GetLevelPrefix() const { return m_LevelPrefix; }
    size_t GetInitialStateIndexCount() const { return m_UsedInitialStateIndices.size(); }
    // False for an address not in the player list (the sending test logs it).
    bool IsSendingGroupEnabled(const NetKit::SystemAddress& address, int group) const;
    bool IsReceivingGroupEnabled(const NetKit::SystemAddress& address, int group) const;

    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    int GetPlayerIDForAddress(const NetKit::SystemAddress& address) const;
    PlayerRecord* FindPlayer(const NetKit::SystemAddress& address);
    // Unassigned when no player has the ID; this peer's own address for its own ID.
    NetKit::SystemAddress GetPlayerAddress(int playerID) const;
    // This peer's address as the others see it.
    NetKit::SystemAddress GetExternalAddress() const;
    // The kit GUID text of the player's machine, this peer's own for its own ID; empty when no
    // player has the ID.
    std::string GetPlayerGuid(int playerID) const;
    const NetKit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    int GetViewIDOwner(const NetworkViewID& viewID) const { return m_ViewIDAllocator.FindOwner(viewID); }
    bool IsMine(const NetworkViewID& viewID) const { return GetViewIDOwner(viewID) == m_PlayerID; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetMaximumConnections() const { return m_MaximumConnections; }
    double GetLastStateSendTime() const { return m_LastStateSendTime; }
    NetKit::Peer& GetPeer() { return *m_Peer; }

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }

    // Disconnections from these systems never touch the player list: the connection tester, and
    // on a server the master server and facilitator it used before their last redirect.
    void SetConnectionTesterAddress(const NetKit::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    void SetPreviousMasterServerAddresses(const NetKit::SystemAddress& masterServer, const NetKit::SystemAddress& facilitator);
    void SetPreviousMasterServerAddress(const NetKit::SystemAddress& masterServer) { m_PreviousMasterServerAddress = masterServer; }
    // Moves to another facilitator: the current one is left, and the new one connected when the
    // peer was connected to the current one.
    void ChangeFacilitator(const NetKit::SystemAddress& facilitator);
    const NetKit::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const NetKit::SystemAddress& address);
    bool GetUseNat() const { return m_UseNat; }
    // Attaches or detaches the punch-through plug-in.
    void SetUseNat(bool use);

    // The proxy relays a server's traffic to clients that cannot reach it.
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    const NetKit::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const NetKit::SystemAddress& address) { m_ProxyAddress = address; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // The port the proxy relays this server on, 0 before it answered.
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // Starts a connection test (the public address's, or with natTest the NAT type's) when none
    // ran or forceTest asks for a new one; the status so far (ConnectionTester::Status).
    int TestConnection(bool forceTest, bool natTest);
    int GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    const NetKit::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }

    // Queues an ICMP echo to the dotted address; the update starts one at a time on the ping
    // thread.
    std::shared_ptr<PingTime> QueuePing(const std::string& ip);
    // Waits for the ping thread.
    void JoinPingThread() { m_PingRunner.Join(); }

    // Wall-clock seconds of the LAN fallback and the connection tester; tests inject a clock of
    // their own (null restores the real one).
    static void SetClock(double (*clock)());
    static double WallClock();

    const std::map<NetworkAssetGUID, PPtr<GameObject>>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    // The GUID a prefab is network-instantiated under; false for a prefab of no entry.
    bool FindPrefabGUID(InstanceID prefab, NetworkAssetGUID& guid) const;

    // Log lines by the debug level: informational from 1, full detail from 2, network errors
    // from 0; errors always go to the log.
    void LogInfo(const std::string& text, InstanceID context = InstanceID()) const;
    void LogFull(const std::string& text, InstanceID context = InstanceID()) const;
    // Whether LogFull writes anything: per-view lines are not formatted for nothing.
    bool IsLoggingFull() const { return m_DebugLevel >= 2; }
    void LogNetworkError(const std::string& text, InstanceID context = InstanceID()) const;

    static void RegisterClass();
    static void InstallClassCallbacks();

    // Sends to a player, wrapped for the proxy when the player is proxied.
    bool SendToPlayer(const NetKit::BitStream& stream, NetKit::PacketReliability reliability, const NetKit::SystemAddress& address);
    bool CallRPCOnPlayer(const std::string& name, const NetKit::BitStream& payload, NetKit::PacketPriority priority,
                         const NetKit::SystemAddress& address, std::optional<uint64_t> timeStamp);

private:
    void HandleConnectionAccepted(const NetKit::Packet& packet);
    void HandleNatResult(const NetKit::Packet& packet, int identifier);
    void HandleProxyReply(const NetKit::Packet& packet);
    void HandleRelayedMessage(const NetKit::Packet& packet);
    // The client init of a client at address, its body read past the version's position.
    void HandleClientInitFrom(const NetKit::SystemAddress& address, const NetKit::Guid& guid, NetKit::BitStream& body, bool proxied,
                              const NetKit::SystemAddress& replyTo);
    bool IsProxy(const NetKit::SystemAddress& address) const { return m_UseProxy && address == m_ProxyAddress; }
    bool IsPlayerProxied(const NetKit::SystemAddress& address) const;
    void HandleNewIncomingConnection(const NetKit::Packet& packet);
    void HandleClientInit(const NetKit::Packet& packet);
    void HandlePlayerIDAssignment(const NetKit::Packet& packet);
    void HandleDisconnection(const NetKit::Packet& packet);
    void HandleRemoveRPCs(const NetKit::Packet& packet);
    // Makes the clone a payload describes; null, logged, when it names no prefab of the map.
    Object* InstantiateFromPayload(NetKit::BitStream& payload, int sender, uint64_t timeStamp);
    // Destroys the game object of the view; false, logged, when there is none. group is the view's.
    bool DestroyViewObject(const NetworkViewID& viewID, int& group);
    void RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    // Whether the player may leave one more buffered call of the name and payload size; false,
    // logged, past its bound.
    bool MayBufferRPC(const std::string& name, int playerID, size_t payloadBytes) const;
    // A batch handed to a client, counted against its bound.
    uint32_t AllocateBatchFor(int playerID);
    void FailToConnect(int code);
    void LogUnhandled(const NetKit::Packet& packet, int identifier);
    void RemovePlayer(const NetKit::SystemAddress& address);
    int AllocateInitialStateIndex();
    void SendStateUpdates();
    void ReceiveViewIDBatchRequest(const NetKit::RPCParameters& call);
    void ReceiveViewIDBatch(const NetKit::RPCParameters& call);
    // Sends the message with the int argument (or none) to every active game object.
    static void SendToScripts(const MessageIdentifier& message, int argument);
    bool Send(const NetKit::BitStream& stream, const NetKit::SystemAddress& target);

    // Serialized.
    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    std::map<NetworkAssetGUID, PPtr<GameObject>> m_AssetToPrefab;

    std::map<InstanceID, NetworkAssetGUID> m_PrefabToAsset;
    std::unique_ptr<NetKit::Peer> m_Peer;
    double m_LastStateSendTime = -1.0;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumViewIDs = kMinimumAvailableViewIDs;
    int m_SendGroupMask = 0;
    int m_MaximumConnections = 0;
    int m_LevelPrefix = 0;
    NetKit::BitStream m_Stream;
    NetKit::SystemAddress m_ServerAddress;
    std::vector<PlayerRecord> m_Players;
    std::vector<BufferedRPC> m_RPCBuffer;
    size_t m_MaximumBufferedRPCBytesPerPlayer = kDefaultMaximumBufferedRPCBytesPerPlayer;
    uint32_t m_MaximumViewIDBatchesPerPlayer = kDefaultMaximumViewIDBatchesPerPlayer;
    // By player ID, for this session: bytes of its calls in the buffer, batches it was given.
    std::map<int, size_t> m_BufferedRPCBytes;
    std::map<int, uint32_t> m_ViewIDBatchesHeld;
    ViewIDBatchAllocator m_ViewIDAllocator;
    // Bit i set: initial-state index i belongs to a player.
    std::vector<bool> m_UsedInitialStateIndices;
    NetKit::SystemAddress m_ConnectionTesterAddress;
    NetKit::SystemAddress m_PreviousMasterServerAddress;
    NetKit::SystemAddress m_PreviousFacilitatorAddress;
    NetKit::SystemAddress m_FacilitatorAddress;
    bool m_UseNat = false;
    NetKit::NatPunchthroughClient m_NatPunchthrough;
    NetKit::Guid m_NatTargetGuid;
    std::string m_Password;
    bool m_LanConnectPending = false;
    double m_LanConnectStart = 0.0;
    std::vector<NetKit::SystemAddress> m_LanConnectTargets;
    bool m_UseProxy = false;
    NetKit::SystemAddress m_ProxyAddress;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTesterStatus = -1;
    std::deque<std::shared_ptr<PingTime>> m_PingQueue;
    PingRunner m_PingRunner;
    BehaviourListLink m_SynchronizedViews;
    BehaviourListLink m_UnsynchronizedViews;
    BehaviourListLink m_AllViews;
};

// The manager of slot 13, null while none is loaded.
NetworkManager* GetNetworkManager();
// The player loop's and the quit path's entries, on the managers of slots 13 and 14.
void UpdateLegacyNetwork();
void ShutdownLegacyNetworkOnQuit();
