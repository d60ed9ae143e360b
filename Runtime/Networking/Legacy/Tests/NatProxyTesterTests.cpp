#include <atomic>
#include <cerrno>
#include <sys/socket.h>

#include "Platform/NetKit/NatTraversal.h"
#include "Platform/NetKit/Tests/Support/TestNatServers.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Networking/Legacy/Ping.h"
#include "Runtime/Networking/Legacy/Tests/ManagerTestFixture.h"

namespace
{
using namespace ManagerTest;
using namespace std::chrono_literals;

class NatProxyTesterTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_Now = 100.0;
        NetworkManager::SetClock(&FakeClock);
        m_Manager->SetDebugLevel(2);
    }

    void TearDown() override
    {
        NetworkManager::SetClock(nullptr);
        NetworkManagerTest::TearDown();
    }

    bool Logged(const std::string& text) { return LogCapture::Text().find(text) != std::string::npos; }

    bool PumpUntilLogged(const std::string& text)
    {
        return PumpUntil([&] { return Logged(text); });
    }

    // Updates the raw peer's own packets until one of the identifier arrives.
    static std::optional<NetKit::Packet> RawWaitFor(RawPeer& raw, uint8_t identifier, const std::function<void()>& between)
    {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end)
        {
            between();
            if (NetKit::Packet* packet = raw.peer->Receive())
            {
                NetKit::Packet copy = *packet;
                raw.peer->DeallocatePacket(packet);
                if (copy.Identifier() == identifier)
                    return copy;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    std::optional<NetKit::Packet> RawWaitFor(RawPeer& raw, uint8_t identifier)
    {
        return RawWaitFor(raw, identifier, [&] { m_Manager->UpdateNetwork(); });
    }
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

Bytes AddressBytes(const NetKit::SystemAddress& address)
{
    NetKit::BitStream stream;
    stream.WriteSystemAddress(address);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST_F(NatProxyTesterTest, AClientReachesAServerByGuidThroughTheFacilitator)
{
    NetKit::TestFacilitator facilitator;
    RawPeer server;
    NetKit::NatPunchthroughClient serverSide;
    server.peer->AttachPlugin(&serverSide);
    ASSERT_TRUE(server.peer->Connect("127.0.0.1", facilitator.Port(), "", 10, 100));
    ASSERT_TRUE(RawWaitFor(server, NetKit::kIdConnectionRequestAccepted, [] {}));

    LogCapture log;
    m_Manager->SetFacilitatorAddress(facilitator.Address());
    ASSERT_EQ(m_Manager->ConnectByGuid(server.peer->GetGuid().ToString(), ""), 0);
    EXPECT_TRUE(m_Manager->GetUseNat());
    // The facilitator's 74 makes the manager connect to the server it introduced.
    ASSERT_TRUE(RawWaitFor(server, NetKit::kIdNewIncomingConnection));
    EXPECT_TRUE(Logged("Doing NAT punch through to " + server.peer->GetGuid().ToString() + " using 127.0.0.1|"));
    EXPECT_TRUE(Logged("Successfully performed NAT punchthrough to 127.0.0.1|" + std::to_string(server.Port())));
    EXPECT_EQ(m_Manager->GetServerAddress(), Address("127.0.0.1", server.Port()));
    EXPECT_EQ(facilitator.RequestCount(), 1u);
    server.peer->DetachPlugin(&serverSide);
}

TEST_F(NatProxyTesterTest, AServerBehindNatAcceptsTheIntroducedClient)
{
    NetKit::TestFacilitator facilitator;
    LogCapture log;
    m_Manager->SetFacilitatorAddress(facilitator.Address());
    m_Manager->SetUseNat(true);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    ASSERT_TRUE(PumpUntilLogged("Connected to facilitator at 127.0.0.1|" + std::to_string(facilitator.Port())));

    RawPeer client;
    NetKit::NatPunchthroughClient clientSide;
    client.peer->AttachPlugin(&clientSide);
    ASSERT_TRUE(client.peer->Connect("127.0.0.1", facilitator.Port(), "", 10, 100));
    ASSERT_TRUE(RawWaitFor(client, NetKit::kIdConnectionRequestAccepted));
    ASSERT_TRUE(clientSide.OpenNAT(m_Manager->GetPeer().GetGuid(), facilitator.Address()));
    std::optional<NetKit::Packet> succeeded = RawWaitFor(client, NetKit::kIdNatPunchthroughSucceeded);
    ASSERT_TRUE(succeeded);
    // The client's plug-in hands the 74 on as coming from the server.
    EXPECT_EQ(succeeded->systemAddress, Address("127.0.0.1", ServerPort()));
    ASSERT_TRUE(PumpUntilLogged("Successfully accepted NAT punchthrough connection from 127.0.0.1|" + std::to_string(client.Port())));
    client.peer->DetachPlugin(&clientSide);
}

TEST_F(NatProxyTesterTest, EachPunchthroughFailureGivesItsErrorAndCode)
{
    const NetKit::SystemAddress facilitator = Address("127.0.0.1", 50005);
    struct Case
    {
        Bytes data;
        const char* text;
        const char* message;
    };
    const uint64_t target = 1234567;
    NetKit::BitStream failedHere, failedThere;
    failedHere.WriteU8(73);
    failedHere.Write(true);
    failedHere.WriteU64(target);
    failedThere.WriteU8(73);
    failedThere.Write(false);
    failedThere.WriteU64(target);
    const auto bytes = [](const NetKit::BitStream& stream) { return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()); };
    const auto withGuid = [](uint8_t identifier) { return Concat({{identifier}, U32(0), U32(1234567)}); };
    const Case cases[] = {
        {withGuid(69), "NAT target 1234567 not connected to NAT facilitator 127.0.0.1|50005", "OnFailedToConnect 69"},
        {withGuid(71), "Connection to target 1234567 lost", "OnFailedToConnect 71"},
        {bytes(failedHere), "Initiating NAT punchthrough attempt to target 1234567 failed", "OnFailedToConnect 73"},
        {bytes(failedThere), "Receiving NAT punchthrough attempt from target 1234567 failed", nullptr},
    };
    m_Manager->SetUseNat(true);
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.text);
        NetworkMessages().clear();
        LogCapture log;
        NetKit::Packet packet = PacketFrom(facilitator, row.data);
        // The punch-through plug-in hands a 73 on with the target's GUID.
        packet.guid = NetKit::Guid{target};
        m_Manager->ProcessPacket(packet);
        EXPECT_TRUE(Logged(row.text)) << LogCapture::Text();
        if (row.message != nullptr)
            EXPECT_EQ(NetworkMessages(), std::vector<std::string>{row.message});
        else
            EXPECT_TRUE(NetworkMessages().empty());
    }
    // Without punch-through no plug-in vetted them: a 74 is not followed anywhere.
    m_Manager->SetUseNat(false);
    LogCapture log;
    m_Manager->ProcessPacket(PacketFrom(Address("127.0.0.1", 4002), {74, 1}));
    EXPECT_TRUE(Logged("Unhandled message 74 from 127.0.0.1|4002"));
    EXPECT_TRUE(m_Manager->GetPeer().GetConnectionList().empty());
}

TEST_F(NatProxyTesterTest, TheFacilitatorsAnswersReachScripts)
{
    NetKit::TestFacilitator facilitator;
    m_Manager->SetFacilitatorAddress(facilitator.Address());
    LogCapture log;
    // No system of the GUID is connected to the facilitator.
    ASSERT_EQ(m_Manager->ConnectByGuid("42", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnFailedToConnect 69"); }));
    EXPECT_TRUE(Logged("NAT target 42 not connected to NAT facilitator 127.0.0.1|" + std::to_string(facilitator.Port())));
}

TEST_F(NatProxyTesterTest, APendingLanConnectEndsOnAPongOrAfterFiveSeconds)
{
    RawPeer server;
    LogCapture log;
    ASSERT_EQ(m_Manager->ConnectToInternalAddresses({"127.0.0.1"}, server.Port(), ""), 0);
    ASSERT_TRUE(RawWaitFor(server, NetKit::kIdNewIncomingConnection));
    EXPECT_TRUE(Logged("Received pong from 127.0.0.1|" + std::to_string(server.Port())));

    // A pong from anywhere but a pinged address leaves the connect pending.
    ASSERT_EQ(m_Manager->ConnectToInternalAddresses({"127.0.0.1"}, server.Port(), ""), 0);
    NetworkMessages().clear();
    m_Manager->ProcessPacket(PacketFrom(Address("127.0.0.1", 4003), {28}));
    s_Now += 5.1;
    m_Manager->UpdateNetwork();
    EXPECT_TRUE(Received("OnFailedToConnect -5"));

    // A port nobody answers on.
    uint16_t silent = 0;
    {
        RawPeer gone;
        silent = gone.Port();
    }
    NetworkMessages().clear();
    ASSERT_EQ(m_Manager->ConnectToInternalAddresses({"127.0.0.1"}, silent, ""), 0);
    s_Now += 4.9;
    m_Manager->UpdateNetwork();
    EXPECT_TRUE(NetworkMessages().empty());
    s_Now += 0.2;
    m_Manager->UpdateNetwork();
    EXPECT_EQ(NetworkMessages(), std::vector<std::string>{"OnFailedToConnect -5"});
    EXPECT_TRUE(Logged("Unable to connect internally to NAT target(s), no response."));
}

TEST_F(NatProxyTesterTest, TheProxysRelayPortReachesScripts)
{
    for (const bool noPorts : {false, true})
    {
        SCOPED_TRACE(noPorts);
        NetKit::TestProxy proxy;
        if (noPorts)
            proxy.ScriptNoPorts();
        NetworkMessages().clear();
        LogCapture log;
        m_Manager->SetUseProxy(true);
        m_Manager->SetProxyAddress(proxy.Address());
        ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
        const char* expected = noPorts ? "OnServerInitialized -1" : "OnServerInitialized -2";
        ASSERT_TRUE(PumpUntil([&] { return Received(expected); }));
        EXPECT_TRUE(Logged("Proxy version 2"));
        if (noPorts)
            EXPECT_TRUE(Logged("Failed to initialize relay service from proxy server. No available ports reported."));
        else
        {
            EXPECT_EQ(m_Manager->GetRelayPort(), proxy.Port());
            EXPECT_TRUE(Logged("Successfully initialized relay service from proxy server. Using port " + std::to_string(proxy.Port()) + "."));
        }
        m_Manager->Disconnect(0, true);
    }
}

TEST_F(NatProxyTesterTest, AProxiedClientJoinsAndExchangesStatesAndCallsThroughTheProxy)
{
    NetKit::TestProxy proxy;
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy.Address());
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnServerInitialized -2"); }));

    RawPeer client;
    std::atomic<int> batches{0};
    client.peer->RegisterRPC("__RPCReceiveViewIDBatch", [&](const NetKit::RPCParameters&) { ++batches; });
    ASSERT_TRUE(client.peer->Connect("127.0.0.1", proxy.Port(), "", 10, 100));
    ASSERT_TRUE(RawWaitFor(client, NetKit::kIdConnectionRequestAccepted));
    // [132][u32 1][server address][no password][no NAT][u32 1]
    NetKit::BitStream init;
    init.WriteU8(132);
    init.WriteU32(1);
    init.WriteSystemAddress(Address("127.0.0.1", ServerPort()));
    init.Write(false);
    init.Write(false);
    init.WriteU32(1);
    ASSERT_TRUE(client.peer->Send(init, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, proxy.Address(), false));
    std::optional<NetKit::Packet> assignment = RawWaitFor(client, 129);
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->systemAddress, proxy.Address());
    EXPECT_EQ(assignment->data, Message(129, {1, 0, 1, 50, 2, 0, 1}));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_TRUE(m_Manager->GetPlayers()[0].proxied);
    EXPECT_EQ(m_Manager->GetPlayers()[0].address, Address("127.0.0.1", client.Port()));
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerConnected 1"); }));

    // A call of the client reaches the server relayed, and the answer goes back wrapped.
    ASSERT_TRUE(client.peer->CallRPC("__RPCRequestViewIDBatch", nullptr, 0, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                     proxy.Address(), false, NetKit::Peer::GetTime()));
    ASSERT_TRUE(PumpUntil([&] {
        if (NetKit::Packet* packet = client.peer->Receive())
            client.peer->DeallocatePacket(packet);
        return batches.load() == 1;
    }));
    // Batches 0 and 1 came with the assignment, the third holds IDs 100 to 149.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(NetworkViewID{0, 120, NetworkViewID::kAllocated}), 1);

    // A state of the server's view reaches the client from the proxy.
    TimeManager::SetRealtimeClock(&FakeClock);
    GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
    auto& view = *static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
    view.SetObserved(object->GetTransform());
    view.SetViewID(NetworkViewID{0, 5, NetworkViewID::kScene});
    s_Now += 1.0;
    std::optional<NetKit::Packet> state = RawWaitFor(client, 128, [&] {
        s_Now += 1.0;
        m_Manager->UpdateNetwork();
    });
    DestroyGameObjectHierarchy(*object);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->systemAddress, proxy.Address());

    // The client's leaving, relayed, removes the player.
    client.peer->Shutdown(300);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerDisconnected 1"); }));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
}

TEST_F(NatProxyTesterTest, RelayedMessagesAreReadByTheirRelayedIdentifier)
{
    NetKit::TestProxy proxy;
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy.Address());
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    const Bytes client = AddressBytes(Address("127.0.0.1", 4000));
    LogCapture log;
    // Behind a time stamp the relayed identifier is byte 16: an initial state.
    m_Manager->ProcessPacket(PacketFrom(proxy.Address(), Concat({{135}, client, {27, 0, 0, 0, 0, 0, 0, 0, 5, 128, 0, 7}})));
    EXPECT_TRUE(Logged("State update from client 127.0.0.1|4000, through proxy"));
    EXPECT_TRUE(Logged("View ID SceneID: 7 Level Prefix: 0 not found during lookup."));
    // Shorter than its header: dropped.
    m_Manager->ProcessPacket(PacketFrom(proxy.Address(), Concat({{135}, client})));
    m_Manager->ProcessPacket(PacketFrom(proxy.Address(), Concat({{135}, client, {27, 0, 0, 0}})));
    EXPECT_EQ(Occurrences(LogCapture::Text(), "Unhandled relayed message"), 2u);
    m_Manager->ProcessPacket(PacketFrom(proxy.Address(), Concat({{135}, client, {200}})));
    EXPECT_TRUE(Logged("Unhandled relayed message 200 from 127.0.0.1|" + std::to_string(proxy.Port())));
    // Relayed messages come only from the proxy.
    m_Manager->ProcessPacket(PacketFrom(Address("127.0.0.1", 4001), Concat({{135}, client, {131}})));
    EXPECT_TRUE(Logged("Unhandled message 135 from 127.0.0.1|4001"));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
}

TEST_F(NatProxyTesterTest, SendsToAProxiedPlayerSayTheyGoThroughTheProxy)
{
    // The proxy is never connected, so every send to a proxied player fails.
    NetKit::TestProxy proxy;
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy.Address());
    m_Manager->SetDebugLevel(2);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    NetKit::BitStream payload;
    payload.WriteU32(7);
    m_Manager->AddToRPCBuffer("Poke", 0, NetworkViewID{0, 1, NetworkViewID::kScene}, 0, payload);
    const NetKit::SystemAddress direct = Address("10.0.0.2", 7000);
    const NetKit::SystemAddress proxied = Address("127.0.0.1", 4000);
    const struct
    {
        const char* buffered;
        const char* call;
        NetKit::Packet init;
    } cases[] = {
        {"Couldn't send buffered RPCs to client", "Couldn't send RPC function 'Poke'\n", PacketFrom(direct, Message(131, {1}))},
        {"Couldn't send buffered RPCs to proxied client", "Couldn't send RPC function 'Poke' through proxy\n",
         PacketFrom(proxy.Address(), Concat({{135}, AddressBytes(proxied), Message(131, {1})}))},
    };
    int playerID = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.buffered);
        LogCapture log;
        m_Manager->ProcessPacket(row.init);
        ASSERT_EQ(m_Manager->GetPlayers().size(), size_t(++playerID));
        EXPECT_EQ(Occurrences(LogCapture::Text(), row.buffered), 1u) << LogCapture::Text();
        LogCapture::Clear();
        m_Manager->SendRPCToPlayers("Poke", payload, NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, std::nullopt, 0);
        EXPECT_EQ(Occurrences(LogCapture::Text(), row.call), 1u) << LogCapture::Text();
        LogCapture::Clear();
        m_Manager->RelayRPCToPlayer("Poke", payload, playerID);
        EXPECT_EQ(Logged("Server sending proxied relay specific target RPC 'Poke' to 127.0.0.1|4000"), playerID == 2);
        EXPECT_TRUE(Logged("Couldn't relay RPC call 'Poke'"));
    }
}

TEST_F(NatProxyTesterTest, TheTesterTimesOutAfterSixtySecondsWithoutAPacket)
{
    uint16_t silent = 0;
    {
        RawPeer gone;
        silent = gone.Port();
    }
    m_Manager->SetConnectionTesterAddress(Address("127.0.0.1", silent));
    EXPECT_EQ(m_Manager->TestConnection(false, true), ConnectionTester::kUndetermined);
    LogCapture log;
    s_Now += 61.0;
    EXPECT_EQ(m_Manager->GetConnectionTester()->Update(), ConnectionTester::kError);
    EXPECT_TRUE(Logged("Timeout during connection test"));
    m_Manager->UpdateNetwork();
    EXPECT_EQ(m_Manager->GetConnectionTesterStatus(), ConnectionTester::kError);
}

TEST_F(NatProxyTesterTest, EachNatTypeGivesItsStatus)
{
    NetKit::TestConnectionTester tester;
    m_Manager->SetConnectionTesterAddress(tester.Address());
    const std::pair<uint8_t, int> cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}};
    for (const auto& [type, status] : cases)
    {
        SCOPED_TRACE(int(type));
        tester.ScriptNatType(type);
        LogCapture log;
        m_Manager->TestConnection(true, true);
        ASSERT_TRUE(PumpUntil([&] { return !m_Manager->GetConnectionTester()->IsRunning(); }));
        EXPECT_EQ(m_Manager->GetConnectionTesterStatus(), status);
        EXPECT_EQ(Logged("Connection Tester returned invalid NAT type."), type == 5);
        EXPECT_TRUE(Logged("Starting NAT connection test."));
    }
}

TEST_F(NatProxyTesterTest, ThePublicAddressTestEndsWhenTheTesterConnectsBackOrCannot)
{
    NetKit::TestConnectionTester tester;
    m_Manager->SetConnectionTesterAddress(tester.Address());
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    LogCapture log;
    EXPECT_EQ(m_Manager->TestConnection(false, false), ConnectionTester::kUndetermined);
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionTesterStatus() == ConnectionTester::kPublicAddressReachable; }));
    EXPECT_TRUE(Logged("Connection Tester requesting test on external IP and port " + std::to_string(ServerPort())));
    EXPECT_EQ(tester.ConnectBackCount(), 1u);
    // The tester's connection is no player.
    EXPECT_TRUE(m_Manager->GetPlayers().empty());

    tester.ScriptUnreachable();
    m_Manager->TestConnection(true, false);
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionTesterStatus() == ConnectionTester::kPublicAddressUnreachable; }));
    EXPECT_EQ(tester.TestRequestCount(), 2u);
}

// A socket that opens and sends but never hears back: its receive waits out the time-out.
class SilentSocket : public PingSocket
{
public:
    bool Open() override { return true; }
    bool SetReceiveTimeout(int seconds) override
    {
        m_Timeout = std::chrono::seconds(seconds);
        return true;
    }
    bool Connect(const std::string&) override { return true; }
    ssize_t Send(const uint8_t*, size_t length) override { return ssize_t(length); }
    ssize_t Receive(uint8_t*, size_t) override
    {
        std::this_thread::sleep_for(m_Timeout);
        errno = EAGAIN;
        return -1;
    }
    bool Close() override { return true; }

private:
    std::chrono::milliseconds m_Timeout{0};
};

bool IcmpSocketOpens()
{
    std::unique_ptr<PingSocket> socket = CreateIcmpSocket();
    return socket->Open() && socket->Close();
}

TEST_F(NatProxyTesterTest, APingToLoopbackIsDoneWithATime)
{
    if (!IcmpSocketOpens())
        GTEST_SKIP() << "neither a datagram nor a raw ICMP socket opens here";
    std::shared_ptr<PingTime> ping = m_Manager->QueuePing("127.0.0.1");
    EXPECT_FALSE(ping->IsDone());
    ASSERT_TRUE(PumpUntil([&] { return ping->IsDone(); }));
    EXPECT_GE(ping->GetTime(), 0);
    EXPECT_LT(ping->GetTime(), 1000);
}

TEST_F(NatProxyTesterTest, APingWithoutAnswerIsDoneWithoutATimeAfterASecond)
{
    SetPingSocketFactory([]() -> std::unique_ptr<PingSocket> { return std::make_unique<SilentSocket>(); });
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<PingTime> ping = m_Manager->QueuePing("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return ping->IsDone(); }));
    const auto took = std::chrono::steady_clock::now() - start;
    SetPingSocketFactory(nullptr);
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_GE(took, 900ms);
    // A request without an address finishes too.
    std::shared_ptr<PingTime> empty = m_Manager->QueuePing("");
    ASSERT_TRUE(PumpUntil([&] { return empty->IsDone(); }));
    EXPECT_EQ(empty->GetTime(), -1);
}

TEST(EchoRequest, CarriesItsChecksumAndPadding)
{
    uint8_t packet[64];
    BuildEchoRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[8], 'X');
    EXPECT_EQ(packet[62], 'X');
    EXPECT_EQ(packet[63], 0);
    // Over the whole message the checksum sums to zero.
    EXPECT_EQ(InternetChecksum(packet, sizeof(packet)), 0);
}
} // namespace
