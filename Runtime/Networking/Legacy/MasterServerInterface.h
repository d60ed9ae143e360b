#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/TableDatabase.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kMasterServerInterfaceClassID = 155
};

// One server of a host list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The client of the master server, where servers list themselves under a game type and clients
// fetch the hosts of one. Registrations and host updates go over the network manager's peer,
// host-list queries over a peer of this manager's own. Game-manager slot 14, loaded from
// "mainData"; updated once a frame after the network manager, shut down by the quit path.
class MasterServerInterface : public GlobalGameManager
{
public:
    // The master server's events scripts receive as "OnMasterServerEvent".
    enum Event
    {
        kRegistrationFailedGameType = 0,
        kRegistrationFailedGameName = 1,
        kRegistrationFailedNoServer = 2,
        kRegistrationSucceeded = 3,
        kHostListReceived = 4,
    };
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr float kDefaultUpdateInterval = 10.0f;
    // Internal addresses a registration lists, 16 bytes each.
    static constexpr int kAddressSlots = 10;
    static constexpr int kAddressSlotSize = 16;

    explicit MasterServerInterface(MemLabelId label);
    ~MasterServerInterface() override;

    int GetClassIDVirtual() const override { return kMasterServerInterfaceClassID; }
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "MasterServerInterface"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CleanupBeforeDestroy() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    // Shuts the query peer down and detaches the query client.
    void Disconnect();
    void Update();
    // The quit hook: the query peer goes down and every field returns to its default.
    void ShutdownOnQuit();
    // A packet of the query peer, or of the network manager's peer from the master server.
    void ProcessPacket(const NetKit::Packet& packet);

    const NetKit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    // An unparsable address leaves the IP unset, to be resolved from the host name on first use.
    void SetMasterServerAddress(const std::string& ip, uint16_t port);
    std::string GetMasterServerIP() const;
    float GetUpdateInterval() const { return m_UpdateInterval; }
    void SetUpdateInterval(float seconds) { m_UpdateInterval = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    bool IsRegistered() const { return m_Registered; }
    int GetRowID() const { return m_RowID; }
    const std::vector<NetKit::NamedCell>& GetHostCells() const { return m_HostCells; }
    NetKit::Peer& GetQueryPeer() { return *m_Peer; }

    // Wall-clock seconds; tests inject a clock of their own (null restores the real one).
    static void SetClock(double (*clock)());
    // The internal-address lister of registrations (null restores the interfaces' one).
    static void SetAddressLister(int (*lister)(char* buffer));

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // True when the network manager's peer is connected to the master server.
    bool EnsureRegistrationConnection();
    bool ResolveAddress();
    bool RebuildHostCells();
    void SendUpdateRow(bool withRowID);
    void ReadHostList(NetKit::BitStream& stream);
    void HandleRedirect(NetKit::BitStream& stream);
    void RestoreDefaults();

    std::unique_ptr<NetKit::Peer> m_Peer;
    NetKit::TableDatabaseClient m_QueryClient;
    NetKit::TableDatabaseClient m_RegistrationClient;
    NetKit::SystemAddress m_MasterServerAddress;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    bool m_ConnectingForRegistration = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    int m_RowID = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    float m_UpdateInterval = kDefaultUpdateInterval;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    std::vector<NetKit::NamedCell> m_HostCells;
    std::vector<HostData> m_HostList;
};

// The manager of slot 14, null while none is loaded.
MasterServerInterface* GetMasterServerInterface();
// The internal IPv4 addresses of the interfaces that are up, 127.0.0.1 left out: dotted texts in
// up to 10 zeroed 16-byte slots of the buffer; their count.
int GetInternalIPAddresses(char* buffer);
