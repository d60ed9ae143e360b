/*
 * Lists a running server with a master server and fetches the lists of other hosts, over two
 * separate peers: registrations and updates use the network manager's peer, queries use m_Peer.
 * Requests made without a connection start one and leave a flag (m_ConnectingForRegistration,
 * m_QueryPending or m_UpdatePending); ProcessPacket clears the flag when the connection is
 * accepted and repeats the request. Update sends the periodic host updates and drains m_Peer,
 * while packets for the other peer have to be handed to ProcessPacket by its owner. The row
 * identifier from the server turns later updates into changes of that row.
 */
#include "Runtime/Networking/Legacy/MasterServerInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// Never resolves off the machine: tests and players set the address they use.
const char kMasterServerHostName[] = "masterserver.zolva.invalid";
const NetKit::ProtocolVersion kProtocolVersion{2, 0, 0};
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMilliseconds = 500;
// Least seconds between two registrations: after a send at 100.0, RegisterHost ignores calls until
// 102.0.
const double kRegistrationSpacing = 2.0;
const double kIdleQueryPeerSeconds = 20.0;
const char kMalformedHostList[] = "Received malformed data in the host list from the master server\n";

// The steady clock does not jump when the system time is set, and only differences between two
// readings are used here.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Shared by all instances and read by the constructor through RestoreDefaults, so a replacement
// clock has to be set before an instance is made if its first times are to come from it.
double (*s_Clock)() = &SteadySeconds;
int (*s_AddressLister)(char*) = &GetInternalIPAddresses;

// For failed connections the argument is negative when the failure is found here before any reply,
// and the packet identifier when the peer reports it.
void SendToScripts(const MessageIdentifier& message, int argument)
{
    MessageArgument data = MessageArgument::Int(argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// Drops the text while no network manager is loaded. The constructor also hands this function to
// the query peer as its log of dropped packets.
void LogInfo(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->LogInfo(text);
}

// Needs no network manager, unlike LogInfo, so the text is logged even when none is loaded.
void LogAlways(const std::string& text)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, 0);
}

bool IsConnectedTo(NetKit::Peer& peer, const NetKit::SystemAddress& address)
{
    if (!peer.IsActive())
        return false;
    const std::vector<NetKit::SystemAddress> connections = peer.GetConnectionList();
    return std::find(connections.begin(), connections.end(), address) != connections.end();
}

// Folds a row that is too short, an empty cell and a cell of another type into one null result, so
// callers need a single check before they read the value.
const NetKit::Cell* CellOf(const NetKit::Table::Row& row, size_t column, NetKit::CellType type)
{
    if (column >= row.cells.size() || row.cells[column].isEmpty || row.cells[column].type != type)
        return nullptr;
    return &row.cells[column];
}

// 0 for an absent cell; false for a number no int holds.
bool NumberOf(const NetKit::Table::Row& row, size_t column, int& number)
{
    const NetKit::Cell* cell = CellOf(row, column, NetKit::CellType::kNumeric);
    number = 0;
    if (cell == nullptr)
        return true;
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too. Converting a float outside the range of int is undefined; the largest float that passes
    // is 2147483520.
    if (!(cell->numeric > -2147483648.0f && cell->numeric < 2147483648.0f))
        return false;
    number = int(cell->numeric);
    return true;
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(MasterServerInterface)

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    // Only the base class's fields are transferred, so the address, the names and the interval are
    // not loaded with the manager and start from RestoreDefaults.
    GlobalGameManager::Transfer(transfer);
}

MasterServerInterface* GetMasterServerInterface()
{
    // The cast is unchecked: the slot may hold nothing but a MasterServerInterface or null.
    return static_cast<MasterServerInterface*>(GetGameManagerAt(kGameManagerSlotMasterServerInterface));
}

// The buffer must have room for 10 slots of 16 bytes, 160 in all. The longest dotted IPv4 text has
// 15 characters, so it fits a slot together with its terminator.
int GetInternalIPAddresses(char* buffer)
{
    std::memset(buffer, 0, MasterServerInterface::kAddressSlots * MasterServerInterface::kAddressSlotSize);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        ErrorString(Format("Error getting interface addresses %s", std::strerror(errno)).c_str());
        return 0;
    }
    int count = 0;
    for (ifaddrs* each = interfaces; each != nullptr && count < MasterServerInterface::kAddressSlots; each = each->ifa_next)
    {
        // An interface can come without an address, so the null test has to precede the look at
        // the family.
        if (each->ifa_addr == nullptr || each->ifa_addr->sa_family != AF_INET || (each->ifa_flags & IFF_UP) == 0)
            continue;
        char* slot = buffer + count * MasterServerInterface::kAddressSlotSize;
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr, slot,
                      MasterServerInterface::kAddressSlotSize) == nullptr)
        {
            LogAlways(Format("%s: inet_ntop failed!\n", each->ifa_name));
            continue;
        }
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            // The count is not advanced, so the next address takes this slot. Zeroing it keeps
            // leftovers of the loopback text out of the bytes that are later sent and compared.
            std::memset(slot, 0, MasterServerInterface::kAddressSlotSize);
            continue;
        }
        ++count;
    }
    // The loop leaves skipped entries with continue and has no return, so the list is freed on
    // every path that obtained it.
    freeifaddrs(interfaces);
    return count;
}

void MasterServerInterface::SetClock(double (*clock)())
{
    s_Clock = clock != nullptr ? clock : &SteadySeconds;
}

void MasterServerInterface::SetAddressLister(int (*lister)(char*))
{
    s_AddressLister = lister != nullptr ? lister : &GetInternalIPAddresses;
}

MasterServerInterface::MasterServerInterface(MemLabelId label) : GlobalGameManager(label),
                                                                 m_Peer(NetKit::CreatePeer())
{
    m_Peer->SetDroppedPacketLog(&LogInfo);
    RestoreDefaults();
}

MasterServerInterface::~MasterServerInterface() = default;

// Releases the peer while m_QueryClient, whose address it may hold as a plugin, still exists. Left
// to the destructor, m_Peer would go after the client, because members are destroyed in reverse
// order of declaration. Update and ShutdownOnQuit test m_Peer for null because of this.
void MasterServerInterface::CleanupBeforeDestroy()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
    m_Peer.reset();
    GlobalGameManager::CleanupBeforeDestroy();
}

void MasterServerInterface::RestoreDefaults()
{
    m_MasterServerAddress = NetKit::SystemAddress{};
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_ConnectingForRegistration = false;
    m_QueryPending = false;
    m_UpdatePending = false;
    m_RowID = -1;
    m_Registered = false;
    m_LastUpdateTime = 0.0;
    m_UpdateInterval = kDefaultUpdateInterval;
    m_DedicatedServer = false;
    // Starts the idle period of the query peer at the reset instead of at zero, which Update would
    // take for a query made long ago.
    m_LastQueryTime = s_Clock();
    m_HostCells.clear();
    m_HostList.clear();
}

void MasterServerInterface::SetMasterServerAddress(const std::string& ip, uint16_t port)
{
    NetKit::SystemAddress address;
    address.SetBinaryAddress(ip.c_str());
    address.port = port;
    m_MasterServerAddress = address;
}

std::string MasterServerInterface::GetMasterServerIP() const
{
    return m_MasterServerAddress.binaryAddress == NetKit::kUnassignedSystemAddress.binaryAddress ? std::string()
                                                                                                 : m_MasterServerAddress.ToString(false);
}

// Looks the host name up only while no IP is set; a result is kept in m_MasterServerAddress, and
// the port is left as it was. False means that nothing can be sent, and the error has been
// reported.
bool MasterServerInterface::ResolveAddress()
{
    if (m_MasterServerAddress.binaryAddress != NetKit::kUnassignedSystemAddress.binaryAddress)
        return true;
    std::string ip;
    if (!NetKit::Peer::ResolveHostName(kMasterServerHostName, ip) || !m_MasterServerAddress.SetBinaryAddress(ip.c_str()))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to "
                    "something accessible to you.");
        return false;
    }
    return true;
}

// True lets the caller send at once. False means that there is no manager or address, or that a
// connection was requested; in the latter case m_ConnectingForRegistration makes ProcessPacket
// call RegisterHost again on acceptance.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || !ResolveAddress())
        return false;
    NetKit::Peer& peer = manager->GetPeer();
    if (IsConnectedTo(peer, m_MasterServerAddress))
        return true;
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (!peer.Connect(ip.c_str(), m_MasterServerAddress.port, "", kConnectAttempts, kConnectIntervalMilliseconds))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToScripts(kFailedToConnectToMasterServer, -5);
    }
    LogInfo(Format("Attempting to connect to master server at %s:%d", ip.c_str(), int(m_MasterServerAddress.port)));
    m_ConnectingForRegistration = true;
    return false;
}

// May run twice for one registration: the first call stores the names and starts the connection,
// and the second, made by ProcessPacket with the stored names, sends the row. Calls that come
// while connecting or too soon after a send are dropped without an event.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    if (m_ConnectingForRegistration || s_Clock() - m_LastUpdateTime < kRegistrationSpacing)
        return;
    NetworkManager* manager = GetNetworkManager();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToScripts(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToScripts(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (manager == nullptr || !manager->IsServer())
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToScripts(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked, since the repeated call after acceptance takes its
    // arguments from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // The client must be attached to the manager's peer before the row is sent through it.
    // UnregisterHost detaches it again.
    manager->GetPeer().AttachPlugin(&m_RegistrationClient);
    if (!EnsureRegistrationConnection())
        return;
    // The result is ignored: a registration is sent even when the cells equal the last ones.
    RebuildHostCells();
    m_LastUpdateTime = s_Clock();
    SendUpdateRow(false);
    m_Registered = true;
    // These indexes follow the order of the cells in RebuildHostCells: 2 is the connected players,
    // 3 the player limit and 4 the password flag. Reordering that list falsifies this log line.
    const int connected = int(m_HostCells[2].cell.numeric);
    const int limit = int(m_HostCells[3].cell.numeric);
    manager->LogFull(Format("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                            manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), connected, limit,
                            m_HostCells[4].cell.numeric != 0.0f ? "password protected" : "not password protected", m_Comment.c_str()));
}

// Builds the row from the manager's current state and returns true only if it differs from the
// stored one, which lets SendHostUpdate skip a send that would change nothing. ProcessPacket
// relies on this when it runs RegisterHost and SendHostUpdate one after the other.
bool MasterServerInterface::RebuildHostCells()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return false;
    char addresses[kAddressSlots * kAddressSlotSize];
    const int count = s_AddressLister(addresses);
    if (count <= 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A server that is not dedicated counts its own player in both numbers: with 3 remote players
    // and 8 allowed connections it lists 4 of 9, a dedicated one 3 of 8.
    const int self = m_DedicatedServer ? 0 : 1;
    using NetKit::Cell;
    // The order is part of the format: ReadHostList reads the cell at position i here from column
    // i + 4, so "NAT" is column 4 and "Comment" column 11. The address cell holds only the used
    // slots, 48 bytes for 3 addresses.
    const std::vector<NetKit::NamedCell> cells{
        {"NAT", Cell::Numeric(manager->GetUseNat() ? 1.0f : 0.0f)},
        {"Game name", Cell::String(m_GameName)},
        {"Connected players", Cell::Numeric(float(int(manager->GetPlayers().size()) + self))},
        {"Player limit", Cell::Numeric(float(manager->GetMaximumConnections() + self))},
        {"Password protected", Cell::Numeric(manager->GetPeer().GetIncomingPassword().empty() ? 0.0f : 1.0f)},
        {"IP address", Cell::Binary(std::vector<uint8_t>(addresses, addresses + std::max(count, 0) * kAddressSlotSize))},
        {"Port", Cell::Numeric(float(manager->GetExternalAddress().port))},
        {"Comment", Cell::String(m_Comment)},
    };
    // The sizes are compared first because std::equal would otherwise read past the end of
    // m_HostCells, which is empty before the first build and after a redirect.
    const bool same = cells.size() == m_HostCells.size() &&
                      std::equal(cells.begin(), cells.end(), m_HostCells.begin(), [](const NetKit::NamedCell& a, const NetKit::NamedCell& b) {
                          return a.column == b.column && a.cell == b.cell;
                      });
    if (same)
        return false;
    m_HostCells = cells;
    return true;
}

void MasterServerInterface::SendUpdateRow(bool withRowID)
{
    std::optional<uint32_t> rowID;
    // Without an identifier the optional stays unset and the row is sent as a new one. The cast
    // turns the stored int back into the unsigned value the server sent.
    if (withRowID)
        rowID = uint32_t(m_RowID);
    if (!m_RegistrationClient.UpdateRow(kProtocolVersion, m_GameType, "", NetKit::RowUpdateMode::kUpdateOrAdd, rowID, m_HostCells,
                                        m_MasterServerAddress, false))
        ErrorString("Failed to send the host row to the master server.");
}

// Sends the host row if it has changed since the last send. Without a connection it only sets
// m_UpdatePending, and further calls are ignored until ProcessPacket clears that flag.
void MasterServerInterface::SendHostUpdate()
{
    if (m_UpdatePending)
    {
        LogInfo("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!EnsureRegistrationConnection())
    {
        m_UpdatePending = true;
        return;
    }
    if (!RebuildHostCells())
        return;
    m_LastUpdateTime = s_Clock();
    // Before the server's identifier has arrived, m_RowID is -1 and the row goes out without one.
    SendUpdateRow(m_RowID != -1);
    if (m_RowID != -1)
        LogInfo(Format("Sent host update to master server with identifier %d", m_RowID));
    else
        LogInfo("Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr && IsConnectedTo(manager->GetPeer(), m_MasterServerAddress))
    {
        // A row can be removed only by its identifier. The removal also needs m_GameType, so the
        // fields are cleared after it.
        if (m_RowID != -1 &&
            !m_RegistrationClient.RemoveRow(kProtocolVersion, m_GameType, "", uint32_t(m_RowID), m_MasterServerAddress, false))
            ErrorString("Failed to send the host removal to the master server.");
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(&m_RegistrationClient);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Sends the query if m_Peer is connected; otherwise it starts the peer, connects and leaves the
// query to the repeated call from ProcessPacket. The list arrives later through ReadHostList.
void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set before any early return, so even a call that is ignored because a query is pending
    // postpones the idle shutdown in Update.
    m_LastQueryTime = s_Clock();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (IsConnectedTo(*m_Peer, m_MasterServerAddress))
    {
        if (!m_QueryClient.QueryTable(kProtocolVersion, m_GameType, "", {}, {}, m_MasterServerAddress, false))
            ErrorString("Failed to send the host list query to the master server.");
        return;
    }
    m_QueryPending = true;
    // A peer still running from an earlier query is reused; only an inactive one is started.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0))
    {
        SendToScripts(kFailedToConnectToMasterServer, -2);
        return;
    }
    m_Peer->AttachPlugin(&m_QueryClient);
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (!m_Peer->Connect(ip.c_str(), m_MasterServerAddress.port, "", kConnectAttempts, kConnectIntervalMilliseconds))
    {
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToScripts(kFailedToConnectToMasterServer, -3);
        }
    }
}

// Must not be called after CleanupBeforeDestroy, since it uses m_Peer without a test.
void MasterServerInterface::Disconnect()
{
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::Update()
{
    if (!m_Peer)
        return;
    const double now = s_Clock();
    // Comes before the activity check below because updates travel over the network manager's peer
    // and are due even when the query peer is down. An interval of zero or less turns them off, as
    // does a game name shorter than two characters.
    if (m_UpdateInterval > 0.0f && m_Registered && now - m_LastUpdateTime > double(m_UpdateInterval) && m_GameName.size() >= 2 &&
        !m_ConnectingForRegistration)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // With the last query at 100 seconds, the peer is shut down on the first frame after 120,
    // unless a host is registered or connecting.
    if (!m_Registered && !m_ConnectingForRegistration && now - m_LastQueryTime > kIdleQueryPeerSeconds)
    {
        m_Peer->Shutdown(50);
        return;
    }
    // Activity is tested before each receive because a packet can shut the peer down, as a
    // redirect does through Disconnect.
    while (m_Peer->IsActive())
    {
        NetKit::Packet* packet = m_Peer->ReceiveIgnoreRPC();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ShutdownOnQuit()
{
    if (m_Peer)
        m_Peer->Shutdown(100);
    RestoreDefaults();
}

void MasterServerInterface::ProcessPacket(const NetKit::Packet& packet)
{
    const int identifier = packet.Identifier();
    const std::string sender = packet.systemAddress.ToString();
    NetKit::BitStream stream(packet.data.data(), packet.data.size());
    const bool stamped = packet.data.size() >= 10 && packet.data[0] == NetKit::kTimeStampIdentifier;
    // Moves the stream to the body: 10 bytes are skipped in a time-stamped packet, 1 byte in any
    // other.
    stream.IgnoreBits((stamped ? 10 : 1) * 8);
    NetworkManager* manager = GetNetworkManager();
    const bool server = manager != nullptr && manager->IsServer();
    switch (identifier)
    {
        case NetKit::kIdConnectionRequestAccepted:
            LogInfo(Format("Connected to master server at %s", sender.c_str()));
            // Each flag is cleared before its request is repeated, because the repeated method
            // returns early while it is set. If both a registration and an update were waiting,
            // RegisterHost sends the row first, and SendHostUpdate then finds the same cells and
            // sends nothing. The strings are copied because the methods take references and assign
            // these same members.
            if (m_ConnectingForRegistration)
            {
                m_ConnectingForRegistration = false;
                RegisterHost(std::string(m_GameType), std::string(m_GameName), std::string(m_Comment));
            }
            if (m_QueryPending)
            {
                m_QueryPending = false;
                QueryHostList(std::string(m_GameType));
            }
            if (m_UpdatePending)
            {
                m_UpdatePending = false;
                SendHostUpdate();
            }
            break;
        case NetKit::kIdConnectionAttemptFailed:
            ErrorString(Format("Failed to connect to master server at %s", sender.c_str()).c_str());
            SendToScripts(kFailedToConnectToMasterServer, identifier);
            m_ConnectingForRegistration = false;
            m_UpdatePending = false;
            // A failed attempt must not hold back every later query.
            m_QueryPending = false;
            break;
        case NetKit::kIdAlreadyConnected:
            if (manager != nullptr)
                manager->LogNetworkError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                                         "disconnection.");
            SendToScripts(kFailedToConnectToMasterServer, identifier);
            m_QueryPending = false;
            break;
        case NetKit::kIdDisconnectionNotification:
            LogInfo("Disconnected from master server");
            SendToScripts(kDisconnectedFromMasterServer, identifier);
            m_QueryPending = false;
            break;
        case NetKit::kIdConnectionLost:
            if (server)
            {
                LogInfo("Lost connection to master server, reconnecting and resending host info");
                // Both flags may be left from an earlier attempt. A set m_UpdatePending would make
                // SendHostUpdate return without reconnecting.
                m_ConnectingForRegistration = false;
                m_UpdatePending = false;
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                SendToScripts(kDisconnectedFromMasterServer, identifier);
                m_QueryPending = false;
            }
            break;
        case NetKit::kIdConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            SendToScripts(kFailedToConnectToMasterServer, identifier);
            break;
        case NetKit::kIdDatabaseQueryReply:
            ReadHostList(stream);
            break;
        case NetKit::kIdDatabaseUnknownTable:
            ErrorString("Unkown game type");
            break;
        case NetKit::kIdDatabaseIncorrectPassword:
            ErrorString("Incorrect master server password");
            break;
        case 200:
        {
            uint32_t rowID = 0;
            if (!stream.ReadU32(rowID))
            {
                ErrorString("Received a row identifier from the master server that is too short. Packet was ignored.");
                break;
            }
            LogInfo(Format("Received identifier %u from master server", rowID));
            SendToScripts(kMasterServerEvent, kRegistrationSucceeded);
            // From here on SendHostUpdate changes this row, and UnregisterHost can remove it.
            m_RowID = int(rowID);
            break;
        }
        case 201:
            HandleRedirect(stream);
            break;
        case 202:
        {
            uint32_t length = 0;
            // The length is checked against the bytes present before the string is allocated.
            // Widening it first matters: in 32 bits, 536870912 * 8 would wrap to 0 and pass.
            if (!stream.ReadU32(length) || size_t{length} * 8 > stream.GetNumberOfUnreadBits())
            {
                ErrorString(kMalformedHostList);
                break;
            }
            std::string text(length, '\0');
            stream.ReadBytes(text.data(), length);
            if (length > 0)
                LogAlways(Format("Message from master server: %s", text.c_str()));
            break;
        }
        default:
            if (manager != nullptr)
                manager->LogNetworkError(Format("Unknown message from master server (%s) %d", sender.c_str(), identifier));
            break;
    }
}

void MasterServerInterface::ReadHostList(NetKit::BitStream& stream)
{
    LogInfo("Incoming host list query response from master server.");
    // Cleared before parsing, so a refused reply leaves an empty list, and no event is sent for
    // it.
    m_HostList.clear();
    NetKit::Table table;
    std::string exceeded;
    if (!NetKit::ReadTable(stream, table, NetKit::TableLimits{}, &exceeded))
    {
        if (exceeded.empty())
            ErrorString(kMalformedHostList);
        else
            ErrorString(Format("The host list from the master server was refused: %s.", exceeded.c_str()).c_str());
        return;
    }
    using NetKit::CellType;
    for (const NetKit::Table::Row& row : table.rows)
    {
        // Columns 4 to 11 are the cells that RebuildHostCells sends, in the same order; the guid
        // in column 12 is not among those.
        const NetKit::Cell* name = CellOf(row, 5, CellType::kString);
        const NetKit::Cell* addresses = CellOf(row, 9, CellType::kBinary);
        const NetKit::Cell* guid = CellOf(row, 12, CellType::kString);
        HostData host;
        int passwordProtected = 0;
        const bool numbers = NumberOf(row, 4, host.useNat) && NumberOf(row, 6, host.connectedPlayers) &&
                             NumberOf(row, 7, host.playerLimit) && NumberOf(row, 8, passwordProtected) && NumberOf(row, 10, host.port);
        // An absent number reads as 0, which is accepted for the NAT flag, the player counts and
        // the password flag but refuses the row for the port. A refused row is skipped and the
        // others are kept.
        if (name == nullptr || addresses == nullptr || addresses->binary.empty() || !numbers || host.port == 0 || guid == nullptr)
        {
            ErrorString(kMalformedHostList);
            continue;
        }
        host.gameType = m_GameType;
        host.gameName = name->text;
        const std::vector<uint8_t>& bytes = addresses->binary;
        // A size such as 40 bytes cannot be split into 16-byte slots. The error is logged, but the
        // host stays in the list without addresses.
        if (bytes.size() % kAddressSlotSize != 0)
            ErrorString(Format("Malformed data inside IP information packet. Size was %f", double(bytes.size())).c_str());
        else
        {
            for (size_t slot = 0; slot < bytes.size() / kAddressSlotSize; ++slot)
            {
                const char* text = reinterpret_cast<const char*>(bytes.data() + slot * kAddressSlotSize);
                // The text may fill its slot without a terminator, so the scan is bounded. The
                // first empty slot ends the list: 48 bytes with two filled slots give two
                // addresses.
                const size_t length = strnlen(text, kAddressSlotSize);
                if (length == 0)
                    break;
                host.ip.emplace_back(text, length);
            }
        }
        host.passwordProtected = passwordProtected != 0;
        if (const NetKit::Cell* comment = CellOf(row, 11, CellType::kString))
            host.comment = comment->text;
        host.guid = guid->text;
        m_HostList.push_back(std::move(host));
    }
    // Sent once the table has been read, even if it had no rows or all of them were skipped.
    SendToScripts(kMasterServerEvent, kHostListReceived);
}

void MasterServerInterface::HandleRedirect(NetKit::BitStream& stream)
{
    NetKit::SystemAddress master, facilitator;
    // Both addresses are read before anything changes, so a packet that is too short leaves the
    // current master server and facilitator in place.
    if (!stream.ReadSystemAddress(master) || !stream.ReadSystemAddress(facilitator))
    {
        ErrorString("Received a redirect from the master server that is too short. Packet was ignored.");
        return;
    }
    NetworkManager* manager = GetNetworkManager();
    // Kept because m_MasterServerAddress is overwritten below, while the manager needs the old
    // address and a server has to close its connection to it.
    const NetKit::SystemAddress previous = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->ChangeFacilitator(facilitator);
        manager->SetPreviousMasterServerAddress(previous);
    }
    m_MasterServerAddress = master;
    // Clears requests that were waiting for the old server; otherwise SendHostUpdate below would
    // ignore the call as already pending.
    m_ConnectingForRegistration = false;
    m_UpdatePending = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer().CloseConnection(previous, true);
        LogInfo(Format("Redirecting master server host updates to %s", master.ToString().c_str()));
        LogInfo(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // The row belongs to the old master server: the new one gets the whole row as a new one.
        m_HostCells.clear();
        m_RowID = -1;
        SendHostUpdate();
        return;
    }
    LogInfo(Format("Redirecting master server host list queries to %s", master.ToString().c_str()));
    LogInfo(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
    // The query peer is shut down first, so that QueryHostList starts it again and connects to the
    // new address. The copied game type keeps the argument apart from the member it is assigned
    // to.
    Disconnect();
    QueryHostList(std::string(m_GameType));
}

void MasterServerInterface::RegisterClass()
{
    // The base class must have its record before this class is registered with it as parent, and
    // it may already have been registered elsewhere.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kMasterServerInterfaceClassID, kGlobalGameManagerClassID, "MasterServerInterface", sizeof(MasterServerInterface),
                          &Object::ProduceHelper<MasterServerInterface>, false);
}

void MasterServerInterface::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kMasterServerInterfaceClassID, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr);
}
