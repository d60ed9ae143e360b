#include "Runtime/Networking/Legacy/Tests/ManagerTestFixture.h"

namespace
{
using namespace ManagerTest;
using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(NetworkManagerTest, AServerAssignsPlayersTheirIDsAndBatches)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    EXPECT_TRUE(Received("OnServerInitialized 0"));
    EXPECT_TRUE(m_Manager->IsServer());

    RawPeer first;
    std::optional<NetKit::Packet> assignment = Join(first);
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->data, Message(129, {1, 0, 1, 50, 2, 0, 1}));
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerConnected 1"); }));

    // With batches of 100 the minimum of 100 takes one.
    m_Manager->GetViewIDAllocator().Reset(100, NetworkManager::kMinimumAvailableViewIDs, 0, 0);
    RawPeer second;
    assignment = Join(second);
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->data, Message(129, {1, 0, 2, 100, 1, 0}));
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerConnected 2"); }));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].initialStateIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[1].initialStateIndex, 1);

    first.peer->Shutdown(500);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerDisconnected 1"); }));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerID, 2);

    // The freed initial-state index goes to the next player.
    RawPeer third;
    ASSERT_TRUE(Join(third));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetPlayers().size() == 2; }));
    EXPECT_EQ(m_Manager->GetPlayers()[1].playerID, 3);
    EXPECT_EQ(m_Manager->GetPlayers()[1].initialStateIndex, 0);

    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(Received("OnDisconnectedFromServer 19"));
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());

    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer again;
    assignment = Join(again);
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->data, Message(129, {1, 0, 1, 50, 2, 0, 1}));
}

TEST_F(NetworkManagerTest, AClientSendsItsInitAndTakesItsAssignment)
{
    RawPeer server;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.Port(), ""), 0);
    std::optional<NetKit::Packet> incoming;
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!incoming && std::chrono::steady_clock::now() < end)
        incoming = WaitFor(server, NetKit::kIdNewIncomingConnection);
    ASSERT_TRUE(incoming);
    std::optional<NetKit::Packet> init = WaitFor(server, 131);
    ASSERT_TRUE(init);
    EXPECT_EQ(init->data, Message(131, {1}));
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected);

    ASSERT_TRUE(server.Send(Message(129, {1, 0, 3, 50, 2, 4, 9}), incoming->systemAddress));
    ASSERT_TRUE(PumpUntil([&] { return Received("OnConnectedToServer"); }));
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 3);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<uint32_t>{4, 9}));
    EXPECT_TRUE(m_Manager->IsMine(NetworkViewID{0, 210, NetworkViewID::kAllocated}));
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID{0, 5, NetworkViewID::kAllocated}), 0);
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerID, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[0].address.port, server.Port());

    // The server hands out one more batch through its call.
    NetKit::BitStream batch;
    batch.WriteU32(12);
    ASSERT_TRUE(server.peer->CallRPC("__RPCReceiveViewIDBatch", batch.GetData(), batch.GetNumberOfBitsUsed(),
                                     NetKit::kHighPriority, NetKit::kReliableOrdered, 0, incoming->systemAddress, false,
                                     NetKit::Peer::GetTime()));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches()[2], 12u);

    server.peer->Shutdown(500);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnDisconnectedFromServer 19"); }));
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
}

TEST_F(NetworkManagerTest, AServerAnswersABatchRequestOfAPlayerOnly)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer client;
    std::optional<NetKit::Packet> assignment = Join(client);
    ASSERT_TRUE(assignment);
    uint32_t received = 0;
    client.peer->RegisterRPC("__RPCReceiveViewIDBatch", [&](const NetKit::RPCParameters& call) {
        NetKit::BitStream payload(call.input, (call.numberOfBitsOfData + 7) / 8);
        payload.ReadU32(received);
    });
    ASSERT_TRUE(client.peer->CallRPC("__RPCRequestViewIDBatch", nullptr, 0, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                     assignment->systemAddress, false, std::nullopt));
    ASSERT_TRUE(PumpUntil([&] {
        if (NetKit::Packet* packet = client.peer->Receive())
            client.peer->DeallocatePacket(packet);
        return received != 0;
    }));
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID{0, 100, NetworkViewID::kAllocated}), 1);
}

TEST_F(NetworkManagerTest, AClientsViewIDBatchesStopAtItsBound)
{
    m_Manager->SetMaximumViewIDBatchesPerPlayer(3);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer client;
    std::optional<NetKit::Packet> assignment = Join(client);
    ASSERT_TRUE(assignment);
    std::vector<uint32_t> received;
    client.peer->RegisterRPC("__RPCReceiveViewIDBatch", [&](const NetKit::RPCParameters& call) {
        NetKit::BitStream payload(call.input, (call.numberOfBitsOfData + 7) / 8);
        uint32_t batch = 0;
        payload.ReadU32(batch);
        received.push_back(batch);
    });
    LogCapture log;
    // Two batches came with the assignment: one more may follow, the next two are refused.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client.peer->CallRPC("__RPCRequestViewIDBatch", nullptr, 0, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                         assignment->systemAddress, false, std::nullopt));
    const std::string refused = "View ID batch request of player 1 was refused: it holds 3 batches, the most a player may hold.";
    ASSERT_TRUE(PumpUntil([&] {
        if (NetKit::Packet* packet = client.peer->Receive())
            client.peer->DeallocatePacket(packet);
        return Count(LogCapture::Text(), refused) == 2 && !received.empty();
    })) << LogCapture::Text();
    EXPECT_EQ(received, (std::vector<uint32_t>{2}));
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID{0, 149, NetworkViewID::kAllocated}), 1);
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID{0, 150, NetworkViewID::kAllocated}), -1);
    EXPECT_EQ(m_Manager->GetPlayers().size(), 1u);

    // The next session counts afresh.
    m_Manager->Disconnect(0, true);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer again;
    assignment = Join(again);
    ASSERT_TRUE(assignment);
    ASSERT_TRUE(again.peer->CallRPC("__RPCRequestViewIDBatch", nullptr, 0, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                    assignment->systemAddress, false, std::nullopt));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetViewIDOwner(NetworkViewID{0, 100, NetworkViewID::kAllocated}) == 1; }));
    EXPECT_EQ(Count(LogCapture::Text(), refused), 2u);
}

struct FailureCase
{
    uint8_t identifier;
    const char* text;
    bool toScripts;
};

TEST_F(NetworkManagerTest, EachFailureIdentifierGivesItsErrorAndCode)
{
    const FailureCase cases[] = {
        {15, "The connection request to 10.0.0.2|7000 failed. Are you sure the server can be connected to?", true},
        {16, "Failed to connect to 10.0.0.2|7000 because this system is already connected.", true},
        {18, "The system we attempted to connect to is not accepting new connections.", true},
        {21, "We preset an RSA public key which does not match what the system we connected to is using.", true},
        {22, "We are banned from the system we attempted to connect to.", true},
        {23, "The remote system is using a password and has refused our connection because we did not set the correct password.", true},
        {26, "A packet has been tampered with in transit.", false},
    };
    for (const FailureCase& row : cases)
    {
        SCOPED_TRACE(int(row.identifier));
        NetworkMessages().clear();
        LogCapture log;
        m_Manager->ProcessPacket(PacketFrom(Address("10.0.0.2", 7000), {row.identifier}));
        EXPECT_NE(LogCapture::Text().find(row.text), std::string::npos) << LogCapture::Text();
        if (row.toScripts)
            EXPECT_EQ(NetworkMessages(), std::vector<std::string>{"OnFailedToConnect " + std::to_string(row.identifier)});
        else
            EXPECT_TRUE(NetworkMessages().empty());
    }
}

TEST_F(NetworkManagerTest, MessagesForTheOtherSideAndShortStampedPacketsAreUnhandled)
{
    const NetKit::SystemAddress sender = Address("10.0.0.2", 7000);
    LogCapture log;
    m_Manager->ProcessPacket(PacketFrom(sender, {27, 0, 0, 0, 0, 0, 0, 0, 131}));
    EXPECT_NE(LogCapture::Text().find("Unhandled message 27 from 10.0.0.2|7000"), std::string::npos);
    m_Manager->ProcessPacket(PacketFrom(sender, Message(131, {1})));
    EXPECT_NE(LogCapture::Text().find("Unhandled message 131 from"), std::string::npos);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());

    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    m_Manager->ProcessPacket(PacketFrom(sender, Message(129, {1, 0, 3, 50, 1, 0})));
    EXPECT_NE(LogCapture::Text().find("Unhandled message 129 from"), std::string::npos);
    EXPECT_EQ(m_Manager->GetPlayerID(), 0);
}

TEST_F(NetworkManagerTest, AnAssignmentsBatchListIsReadAsFarAsItGoes)
{
    const NetKit::SystemAddress sender = Address("10.0.0.2", 7000);
    LogCapture log;
    m_Manager->ProcessPacket(PacketFrom(sender, Message(129, {1, 0, 3, 50, 0xFFFFFFFFu, 4, 9})));
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<uint32_t>{4, 9}));
    EXPECT_EQ(m_Manager->GetPlayerID(), 3);

    // Without its header the assignment changes nothing.
    m_Manager->Disconnect(0, true);
    NetworkMessages().clear();
    m_Manager->ProcessPacket(PacketFrom(sender, Message(129, {1, 0, 5})));
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_TRUE(NetworkMessages().empty());
}

// The kit's own reports, as a remote system would forge them: bare, and behind a time stamp.
std::vector<Bytes> ForgedKitReports()
{
    std::vector<Bytes> forged;
    for (uint8_t identifier : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 28})
        forged.push_back({identifier});
    forged.push_back({27, 0, 0, 0, 0, 0, 0, 0, 1, 19});
    return forged;
}

TEST_F(NetworkManagerTest, AClientsForgedKitReportsNeitherRemoveItNorReachScripts)
{
    m_Manager->SetDebugLevel(1);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer client;
    std::optional<NetKit::Packet> assignment = Join(client);
    ASSERT_TRUE(assignment);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerConnected 1"); }));
    const std::string sender = "127.0.0.1|" + std::to_string(client.Port());
    for (const Bytes& forged : ForgedKitReports())
    {
        SCOPED_TRACE(int(NetKit::GetPacketIdentifier(forged.data(), forged.size())));
        NetworkMessages().clear();
        LogCapture log;
        ASSERT_TRUE(client.Send(forged, assignment->systemAddress));
        // Sent after it on the same channel, this one shows the forged packet was taken.
        ASSERT_TRUE(client.Send({200}, assignment->systemAddress));
        ASSERT_TRUE(PumpUntil([&] { return LogCapture::Text().find("Unhandled message 200") != std::string::npos; }));
        const std::string line = "Dropped message " + std::to_string(NetKit::GetPacketIdentifier(forged.data(), forged.size())) +
                                 " from " + sender;
        EXPECT_EQ(Count(LogCapture::Text(), line), 1u) << LogCapture::Text();
        EXPECT_EQ(Count(LogCapture::Text(), "Dropped message"), 1u);
        EXPECT_TRUE(NetworkMessages().empty());
        ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
        EXPECT_EQ(m_Manager->GetPlayers()[0].playerID, 1);
        EXPECT_EQ(m_Manager->GetPeer().NumberOfConnections(), 1u);
    }
    // The kit's own report of the same client leaving still removes it.
    client.peer->Shutdown(500);
    ASSERT_TRUE(PumpUntil([&] { return Received("OnPlayerDisconnected 1"); }));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
}

TEST_F(NetworkManagerTest, AClientTakesOneAssignmentAndNoForgedKitReportFromItsServer)
{
    m_Manager->SetDebugLevel(1);
    RawPeer server;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.Port(), ""), 0);
    std::optional<NetKit::Packet> init = WaitFor(server, 131);
    ASSERT_TRUE(init);
    ASSERT_TRUE(server.Send(Message(129, {1, 0, 3, 50, 2, 4, 9}), init->systemAddress));
    ASSERT_TRUE(PumpUntil([&] { return Received("OnConnectedToServer"); }));
    const std::string sender = "127.0.0.1|" + std::to_string(server.Port());

    NetworkMessages().clear();
    LogCapture log;
    for (int repeat = 0; repeat < 3; ++repeat)
        ASSERT_TRUE(server.Send(Message(129, {1, 0, 7, 50, 1, 20}), init->systemAddress));
    for (const Bytes& forged : ForgedKitReports())
        ASSERT_TRUE(server.Send(forged, init->systemAddress));
    ASSERT_TRUE(server.Send({200}, init->systemAddress));
    ASSERT_TRUE(PumpUntil([&] { return LogCapture::Text().find("Unhandled message 200") != std::string::npos; }));
    EXPECT_EQ(Count(LogCapture::Text(), "A second player ID assignment from " + sender + " was ignored; this client is already player 3."), 3u);
    // One line for each forged report, naming the server.
    EXPECT_EQ(Count(LogCapture::Text(), "Dropped message"), ForgedKitReports().size());
    EXPECT_EQ(Count(LogCapture::Text(), " from " + sender + ": only the networking kit reports it"), ForgedKitReports().size());
    EXPECT_EQ(Count(LogCapture::Text(), "Dropped message 17 from " + sender), 1u);
    EXPECT_TRUE(NetworkMessages().empty());
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 3);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<uint32_t>{4, 9}));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPeer().NumberOfConnections(), 1u);
}

TEST_F(NetworkManagerTest, DisconnectionsFromTheTesterOrAnOldMasterServerLeaveThePlayers)
{
    const NetKit::SystemAddress client = Address("10.0.0.2", 7000);
    const NetKit::SystemAddress tester = Address("10.0.0.9", 10737);
    const NetKit::SystemAddress oldMaster = Address("10.0.0.8", 23466);
    LogCapture log;
    m_Manager->SetConnectionTesterAddress(tester);
    m_Manager->SetPreviousMasterServerAddresses(oldMaster, NetKit::kUnassignedSystemAddress);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    // Its assignment cannot be sent to a system that never connected; the player counts all the same.
    m_Manager->ProcessPacket(PacketFrom(client, Message(131, {1})));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    for (const NetKit::SystemAddress& sender : {tester, oldMaster})
        for (uint8_t identifier : {19, 20})
            m_Manager->ProcessPacket(PacketFrom(sender, {identifier}));
    EXPECT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(LogCapture::Text().find("not in the connected player list"), std::string::npos);

    m_Manager->ProcessPacket(PacketFrom(Address("10.0.0.3", 7000), {20}));
    EXPECT_NE(LogCapture::Text().find("A client which was not in the connected player list disconnected. ???"), std::string::npos);
    m_Manager->ProcessPacket(PacketFrom(client, {20}));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    EXPECT_TRUE(Received("OnPlayerDisconnected 1"));

    // A client's player list stays too.
    m_Manager->Disconnect(0, true);
    m_Manager->ProcessPacket(PacketFrom(client, Message(129, {1, 0, 3, 50, 1, 0})));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    m_Manager->ProcessPacket(PacketFrom(tester, {19}));
    EXPECT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kClient);
}

TEST_F(NetworkManagerTest, ASecondClientInitMakesNoSecondPlayer)
{
    const NetKit::SystemAddress client = Address("10.0.0.2", 7000);
    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    m_Manager->ProcessPacket(PacketFrom(client, Message(131, {1})));
    NetworkMessages().clear();
    m_Manager->ProcessPacket(PacketFrom(client, Message(131, {1})));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerID, 1);
    EXPECT_NE(LogCapture::Text().find("A second client init from 10.0.0.2|7000, already player 1, was ignored."), std::string::npos);
    EXPECT_TRUE(NetworkMessages().empty());

    // Another system still joins as the next player.
    m_Manager->ProcessPacket(PacketFrom(Address("10.0.0.3", 7000), Message(131, {1})));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetPlayers()[1].playerID, 2);
}

TEST_F(NetworkManagerTest, StateSendsAtMostOncePerSendIntervalAndNeverWithoutPlayers)
{
    TimeManager::SetRealtimeClock(&FakeClock);
    const double start = GetTimeManager()->GetRealtimeSinceStartup() - s_Now;
    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    s_Now = 10.0;
    m_Manager->UpdateNetwork();
    EXPECT_EQ(m_Manager->GetLastStateSendTime(), -1.0);

    m_Manager->ProcessPacket(PacketFrom(Address("10.0.0.2", 7000), Message(131, {1})));
    m_Manager->UpdateNetwork();
    const double first = m_Manager->GetLastStateSendTime();
    EXPECT_DOUBLE_EQ(first, 10.0 + start);
    s_Now = 10.0 + 0.9 / 15.0;
    m_Manager->UpdateNetwork();
    EXPECT_EQ(m_Manager->GetLastStateSendTime(), first);
    s_Now = 10.0 + 1.1 / 15.0;
    m_Manager->UpdateNetwork();
    EXPECT_DOUBLE_EQ(m_Manager->GetLastStateSendTime(), s_Now + start);
}
} // namespace
