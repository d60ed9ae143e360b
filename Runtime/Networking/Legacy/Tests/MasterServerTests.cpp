#include "Runtime/Networking/Legacy/Tests/ManagerTestFixture.h"

#include <cstring>

#include "Platform/NetKit/Tests/Support/TestMasterServer.h"
#include "Platform/NetKit/Tests/Support/TestNatServers.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"

namespace
{
using namespace ManagerTest;
using namespace std::chrono_literals;
using NetKit::Cell;

double s_MasterClock = 100.0;
double MasterClock() { return s_MasterClock; }

int OneAddress(char* buffer)
{
    std::memset(buffer, 0, MasterServerInterface::kAddressSlots * MasterServerInterface::kAddressSlotSize);
    std::strcpy(buffer, "10.1.2.3");
    return 1;
}

int NoAddress(char* buffer)
{
    std::memset(buffer, 0, MasterServerInterface::kAddressSlots * MasterServerInterface::kAddressSlotSize);
    return 0;
}

std::vector<uint8_t> AddressSlots(std::initializer_list<const char*> addresses, size_t size)
{
    std::vector<uint8_t> bytes(size);
    size_t at = 0;
    for (const char* address : addresses)
    {
        std::memcpy(bytes.data() + at, address, std::strlen(address));
        at += 16;
    }
    return bytes;
}

class MasterServerTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_MasterClock = 100.0;
        MasterServerInterface::SetClock(&MasterClock);
        MasterServerInterface::SetAddressLister(&OneAddress);
        m_Master = static_cast<MasterServerInterface*>(Object::Produce(kMasterServerInterfaceClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotMasterServerInterface, m_Master);
        m_Master->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    }

    void TearDown() override
    {
        DestroySingleObject(m_Master);
        MasterServerInterface::SetClock(nullptr);
        MasterServerInterface::SetAddressLister(nullptr);
        NetworkManagerTest::TearDown();
    }

    // Runs both managers' frame updates until the condition holds.
    bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds wait = kWait)
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end)
        {
            UpdateLegacyNetwork();
            if (condition())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    size_t Requests() const { return m_Server.GetRequests().size(); }

    // A server registered as "racing" / "My game" / "hi", its row acknowledged.
    void Register()
    {
        ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
        m_Master->RegisterHost("racing", "My game", "hi");
        ASSERT_TRUE(Pump([&] { return m_Master->GetRowID() != -1; }));
    }

    NetKit::TestMasterServer m_Server;
    MasterServerInterface* m_Master = nullptr;
};

TEST_F(MasterServerTest, ARegistrationListsTheHostsCellsAndItsRow)
{
    m_Manager->SetDebugLevel(2);
    LogCapture log;
    Register();
    EXPECT_TRUE(Received("OnMasterServerEvent 3"));
    EXPECT_TRUE(m_Master->IsRegistered());
    const NetKit::Table table = m_Server.GetTable("racing");
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.columns.size(), 13u);
    EXPECT_EQ(table.columns[12].name, "GUID");
    EXPECT_EQ(uint32_t(m_Master->GetRowID()), table.rows[0].rowID);
    const std::vector<Cell> expected{Cell::Numeric(0.0f),
                                     Cell::String("My game"),
                                     Cell::Numeric(1.0f),
                                     Cell::Numeric(5.0f),
                                     Cell::Numeric(0.0f),
                                     Cell::Binary(AddressSlots({"10.1.2.3"}, 16)),
                                     Cell::Numeric(float(m_Manager->GetExternalAddress().port)),
                                     Cell::String("hi"),
                                     Cell::String(m_Manager->GetPeer().GetGuid().ToString())};
    EXPECT_EQ(std::vector<Cell>(table.rows[0].cells.begin() + 4, table.rows[0].cells.end()), expected);
    EXPECT_EQ(m_Server.GetRequests()[0].version, (NetKit::ProtocolVersion{2, 0, 0}));
    EXPECT_NE(LogCapture::Text().find("Sent host registration to master server, registering a non-NAT assisted game as\n \"My game\", 1, 5, "
                                      "not password protected, \"hi\""),
              std::string::npos)
        << LogCapture::Text();

    // A second registration within 2 s is ignored.
    s_MasterClock += 1.0;
    m_Master->RegisterHost("racing", "Other", "");
    EXPECT_FALSE(Pump([&] { return Requests() > 1; }, 300ms));

    // A periodic update with nothing changed sends nothing and keeps checking every frame.
    s_MasterClock += 11.0;
    EXPECT_FALSE(Pump([&] { return Requests() > 1; }, 300ms));
    m_Master->SetDedicatedServer(true);
    m_Manager->GetPeer().SetIncomingPassword("secret");
    ASSERT_TRUE(Pump([&] { return Requests() > 1; }));
    const NetKit::DatabaseRequest update = m_Server.GetRequests()[1];
    EXPECT_EQ(update.rowID, std::optional<uint32_t>(uint32_t(m_Master->GetRowID())));
    ASSERT_EQ(update.cells.size(), 8u);
    EXPECT_EQ(update.cells[2].cell, Cell::Numeric(0.0f));
    EXPECT_EQ(update.cells[3].cell, Cell::Numeric(4.0f));
    EXPECT_EQ(update.cells[4].cell, Cell::Numeric(1.0f));

    m_Master->UnregisterHost();
    EXPECT_FALSE(m_Master->IsRegistered());
    EXPECT_EQ(m_Master->GetRowID(), -1);
    EXPECT_TRUE(Pump([&] { return m_Server.GetTable("racing").rows.empty(); }));
}

TEST_F(MasterServerTest, ANatAssistedServerRegistersItsNatFlag)
{
    NetKit::TestFacilitator facilitator;
    m_Manager->SetDebugLevel(2);
    m_Manager->SetFacilitatorAddress(facilitator.Address());
    m_Manager->SetUseNat(true);
    LogCapture log;
    Register();
    const NetKit::Table table = m_Server.GetTable("racing");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells[4], Cell::Numeric(1.0f));
    EXPECT_NE(LogCapture::Text().find("registering a NAT assisted game as\n \"My game\""), std::string::npos) << LogCapture::Text();
}

TEST_F(MasterServerTest, RefusedRegistrationsSendNothing)
{
    const struct
    {
        const char* type;
        const char* name;
        bool server;
        const char* event;
        const char* error;
    } cases[] = {
        {"", "Game", true, "OnMasterServerEvent 0", "Empty game type given during host registration, aborting"},
        {"racing", "", true, "OnMasterServerEvent 1", "Empty game name given during host registration, aborting"},
        {"racing", "Game", false, "OnMasterServerEvent 2", "It's not possible to register a host until it is running."},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.event);
        m_Manager->Disconnect(0, true);
        if (row.server)
            ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
        NetworkMessages().clear();
        LogCapture log;
        m_Master->RegisterHost(row.type, row.name, "");
        EXPECT_TRUE(Received(row.event));
        EXPECT_NE(LogCapture::Text().find(row.error), std::string::npos);
        EXPECT_FALSE(Pump([&] { return Requests() > 0; }, 200ms));
        EXPECT_FALSE(m_Master->IsRegistered());
    }
}

TEST_F(MasterServerTest, WithOnlyTheLoopbackTheRegistrationListsNoAddress)
{
    MasterServerInterface::SetAddressLister(&NoAddress);
    LogCapture log;
    Register();
    EXPECT_NE(LogCapture::Text().find("Could not retrieve internal IP address. Host registration failed."), std::string::npos);
    ASSERT_EQ(m_Master->GetHostCells().size(), 8u);
    EXPECT_EQ(m_Master->GetHostCells()[5].cell, Cell::Binary({}));

    // The interfaces' own list never holds the loopback.
    char buffer[MasterServerInterface::kAddressSlots * MasterServerInterface::kAddressSlotSize];
    const int count = GetInternalIPAddresses(buffer);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE(buffer + i * MasterServerInterface::kAddressSlotSize, "127.0.0.1");
}

TEST_F(MasterServerTest, AHostListIsReadInRowOrderSkippingMalformedRows)
{
    const std::string guid = "12345";
    m_Server.AddRow("racing", {Cell::Numeric(1.0f), Cell::String("First"), Cell::Numeric(2.0f), Cell::Numeric(8.0f), Cell::Numeric(1.0f),
                               Cell::Binary(AddressSlots({"10.0.0.7", "192.168.1.20"}, 48)), Cell::Numeric(25000.0f), Cell::String("c"),
                               Cell::String(guid)});
    m_Server.AddRow("racing", {Cell::Numeric(0.0f), Cell{}, Cell::Numeric(2.0f), Cell::Numeric(8.0f), Cell::Numeric(0.0f),
                               Cell::Binary(AddressSlots({"10.0.0.8"}, 16)), Cell::Numeric(25001.0f), Cell{}, Cell::String(guid)});
    m_Server.AddRow("racing", {Cell::Numeric(0.0f), Cell::String("Third"), Cell::Numeric(0.0f), Cell::Numeric(4.0f), Cell::Numeric(0.0f),
                               Cell::Binary(AddressSlots({"10.0.0.9"}, 20)), Cell::Numeric(25002.0f), Cell{}, Cell::String(guid)});
    // A count no int holds makes the row malformed.
    m_Server.AddRow("racing", {Cell::Numeric(0.0f), Cell::String("Fourth"), Cell::Numeric(3e9f), Cell::Numeric(4.0f), Cell::Numeric(0.0f),
                               Cell::Binary(AddressSlots({"10.0.0.9"}, 16)), Cell::Numeric(25003.0f), Cell{}, Cell::String(guid)});
    LogCapture log;
    m_Master->QueryHostList("racing");
    ASSERT_TRUE(Pump([&] { return Received("OnMasterServerEvent 4"); }));
    const std::vector<HostData>& hosts = m_Master->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "First");
    EXPECT_EQ(hosts[0].gameType, "racing");
    EXPECT_EQ(hosts[0].useNat, 1);
    EXPECT_EQ(hosts[0].connectedPlayers, 2);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].ip, (std::vector<std::string>{"10.0.0.7", "192.168.1.20"}));
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].comment, "c");
    EXPECT_EQ(hosts[0].guid, guid);
    EXPECT_EQ(hosts[1].gameName, "Third");
    EXPECT_TRUE(hosts[1].ip.empty());
    EXPECT_TRUE(hosts[1].comment.empty());
    EXPECT_NE(LogCapture::Text().find("Received malformed data in the host list from the master server\n"), std::string::npos);
    EXPECT_NE(LogCapture::Text().find("Malformed data inside IP information packet. Size was 20.000000"), std::string::npos);

    // The idle query peer goes down 20 s after the last query.
    s_MasterClock += 19.0;
    UpdateLegacyNetwork();
    EXPECT_TRUE(m_Master->GetQueryPeer().IsActive());
    s_MasterClock += 2.0;
    UpdateLegacyNetwork();
    EXPECT_FALSE(m_Master->GetQueryPeer().IsActive());
}

TEST_F(MasterServerTest, AnOversizedHostListIsRefused)
{
    // 65,535 unnamed columns and 103 rows of absent cells: about a megabyte on the wire, many times
    // that once read.
    NetKit::BitStream reply;
    reply.WriteU8(NetKit::kIdDatabaseQueryReply);
    NetKit::Table table;
    table.columns.resize(65535);
    for (uint32_t r = 0; r < 103; ++r)
        table.rows.push_back({r, {}});
    NetKit::WriteTable(table, reply);
    ASSERT_GT(reply.GetNumberOfBytesUsed(), 1000000u);
    m_Master->QueryHostList("racing");
    NetworkMessages().clear();
    LogCapture log;
    m_Master->ProcessPacket(PacketFrom(Address("127.0.0.1", m_Server.Port()),
                                       Bytes(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed())));
    EXPECT_NE(LogCapture::Text().find("The host list from the master server was refused: a table of 65535 columns, more than the 64 "
                                      "one table may have."),
              std::string::npos)
        << LogCapture::Text();
    EXPECT_TRUE(m_Master->GetHostList().empty());
    EXPECT_FALSE(Received("OnMasterServerEvent 4"));
}

TEST_F(MasterServerTest, ARegisteredServerKeepsItsQueryPeer)
{
    Register();
    m_Server.AddRow("racing", {});
    m_Master->QueryHostList("racing");
    ASSERT_TRUE(Pump([&] { return Received("OnMasterServerEvent 4"); }));
    s_MasterClock += 21.0;
    UpdateLegacyNetwork();
    EXPECT_TRUE(m_Master->GetQueryPeer().IsActive());
}

TEST_F(MasterServerTest, ARedirectMovesQueriesAndRegistrations)
{
    NetKit::TestMasterServer moved;
    NetKit::SystemAddress movedAddress = Address("127.0.0.1", moved.Port());
    const NetKit::SystemAddress facilitator = Address("127.0.0.1", 50005);
    moved.AddRow("racing", {Cell::Numeric(0.0f), Cell::String("Moved"), Cell::Numeric(1.0f), Cell::Numeric(2.0f), Cell::Numeric(0.0f),
                            Cell::Binary(AddressSlots({"10.0.0.1"}, 16)), Cell::Numeric(9.0f), Cell{}, Cell::String("7")});
    m_Server.AddRow("racing", {});
    m_Server.ScriptRedirect(movedAddress, facilitator);
    m_Manager->SetDebugLevel(1);
    LogCapture log;
    m_Master->QueryHostList("racing");
    ASSERT_TRUE(Pump([&] { return m_Master->GetHostList().size() == 1; }));
    EXPECT_EQ(m_Master->GetHostList()[0].gameName, "Moved");
    EXPECT_EQ(m_Master->GetMasterServerAddress(), movedAddress);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), facilitator);
    EXPECT_NE(LogCapture::Text().find("Redirecting master server host list queries to 127.0.0.1|" + std::to_string(moved.Port())),
              std::string::npos);

    // A server's host updates move too: the new master server gets the whole row.
    m_Master->Disconnect();
    m_Master->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    m_Server.ScriptRedirect(movedAddress, facilitator);
    Register();
    ASSERT_TRUE(Pump([&] { return moved.GetTable("racing").rows.size() == 2; }));
    EXPECT_EQ(moved.GetTable("racing").rows[1].cells[5], Cell::String("My game"));
    EXPECT_NE(LogCapture::Text().find("Redirecting master server host updates to 127.0.0.1|" + std::to_string(moved.Port())),
              std::string::npos);
    // The old master server's disconnection leaves the players alone.
    m_Manager->ProcessPacket(PacketFrom(Address("127.0.0.1", m_Server.Port()), {20}));
    EXPECT_EQ(LogCapture::Text().find("not in the connected player list"), std::string::npos);
}

TEST_F(MasterServerTest, ConnectionPacketsGiveTheirEventsAndMessagesAreReadWithinThePacket)
{
    const NetKit::SystemAddress sender = Address("127.0.0.1", m_Server.Port());
    const struct
    {
        Bytes packet;
        const char* event;
        const char* log;
    } cases[] = {
        {{15}, "OnFailedToConnectToMasterServer 15", "Failed to connect to master server at 127.0.0.1|"},
        {{16}, "OnFailedToConnectToMasterServer 16", "Already connected to the master server"},
        {{19}, "OnDisconnectedFromMasterServer 19", nullptr},
        {{20}, "OnDisconnectedFromMasterServer 20", "Connection with master server lost"},
        {{22}, "OnFailedToConnectToMasterServer 22", "Temporarily banned from the master server"},
        {{202, 0, 0, 0, 2, 'h', 'i'}, nullptr, "Message from master server: hi"},
        {{202, 0, 0, 0, 9, 'h', 'i'}, nullptr, "Received malformed data in the host list from the master server\n"},
        {{78, 0, 0, 0, 0, 0, 9}, nullptr, "Received malformed data in the host list from the master server\n"},
        {{79}, nullptr, "Unkown game type"},
        {{80}, nullptr, "Incorrect master server password"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(int(row.packet[0]));
        NetworkMessages().clear();
        LogCapture log;
        m_Master->ProcessPacket(PacketFrom(sender, row.packet));
        if (row.event != nullptr)
            EXPECT_TRUE(Received(row.event));
        else
            EXPECT_TRUE(NetworkMessages().empty());
        if (row.log != nullptr)
            EXPECT_NE(LogCapture::Text().find(row.log), std::string::npos) << LogCapture::Text();
    }
}
} // namespace
