#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/NatTraversal.h"
#include "Platform/NetKit/NetKit.h"

namespace
{
using namespace NetKit;
using namespace std::chrono_literals;

constexpr auto kWait = 3s;

// The port argument is 0 and the port in use is read back with PortOf, so several peers can run
// side by side without agreeing on numbers. A failed startup marks the test as failed but still
// returns the peer, and the test carries on.
std::unique_ptr<Peer> StartPeer(unsigned maximumConnections = 4)
{
    std::unique_ptr<Peer> peer = CreatePeer();
    EXPECT_TRUE(peer->Startup(maximumConnections, 1, 0, "127.0.0.1"));
    return peer;
}

uint16_t PortOf(const Peer& peer) { return peer.GetInternalID().port; }

// The next packet within the bounded wait, RPC packets included.
std::optional<Packet> Next(Peer& peer, std::chrono::milliseconds wait = kWait)
{
    // The deadline is tested before each poll, so a wait of zero returns nothing even if a packet
    // is queued.
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end)
    {
        if (Packet* packet = peer.ReceiveIgnoreRPC())
        {
            // The copy has to come before DeallocatePacket, which ends the use of the pointer;
            // callers read the result long afterwards.
            Packet copy = *packet;
            peer.DeallocatePacket(packet);
            return copy;
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The first packet with this identifier, dropping others on the way.
std::optional<Packet> WaitFor(Peer& peer, uint8_t identifier)
{
    // Packets with other identifiers are lost for good, so waits on one peer must follow the order
    // in which its packets arrive. Each inner wait lasts up to 50 ms, so the whole call can
    // overrun kWait by about that much.
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end)
        if (std::optional<Packet> packet = Next(peer, 50ms); packet && packet->Identifier() == identifier)
            return packet;
    return std::nullopt;
}

// Both peers are already running once a Pair exists, but the addresses stay at their defaults
// until Connect succeeds. serverAddress is the server as the client sees it, and clientAddress is
// the client as the server sees it, so each is for use on the opposite peer.
struct Pair
{
    std::unique_ptr<Peer> server = StartPeer();
    std::unique_ptr<Peer> client = StartPeer();
    SystemAddress serverAddress;
    SystemAddress clientAddress;

    bool Connect()
    {
        // A true result means only that the attempt has begun. Acceptance, refusal or failure
        // arrives later as a packet.
        if (!client->Connect("127.0.0.1", PortOf(*server), "", 10, 100))
            return false;
        // Each peer has its own queue, so waiting on the client first loses nothing on the server.
        // Reading both packets here also leaves neither announcement in the way of a later Next.
        std::optional<Packet> accepted = WaitFor(*client, kIdConnectionRequestAccepted);
        std::optional<Packet> incoming = WaitFor(*server, kIdNewIncomingConnection);
        if (!accepted || !incoming)
            return false;
        serverAddress = accepted->systemAddress;
        clientAddress = incoming->systemAddress;
        return true;
    }
};

TEST(Peer, ConnectingGivesAcceptedAndNewIncomingWithAddressesAndGuids)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    EXPECT_EQ(pair.serverAddress.ToString(false), "127.0.0.1");
    EXPECT_EQ(pair.serverAddress.port, PortOf(*pair.server));
    EXPECT_EQ(pair.clientAddress.port, PortOf(*pair.client));
    EXPECT_EQ(pair.client->GetExternalID(pair.serverAddress), pair.clientAddress);
    // With a single connection, asking for the unassigned address gives the same external address
    // as naming the server.
    EXPECT_EQ(pair.client->GetExternalID(kUnassignedSystemAddress), pair.clientAddress);
    EXPECT_EQ(pair.client->GetGuidFromSystemAddress(pair.serverAddress), pair.server->GetGuid());
    EXPECT_EQ(pair.server->GetGuidFromSystemAddress(pair.clientAddress), pair.client->GetGuid());
    EXPECT_EQ(pair.server->GetSystemAddressFromGuid(pair.client->GetGuid()), pair.clientAddress);
    // Lookups that find nothing answer with the unassigned address or guid.
    EXPECT_TRUE(pair.server->GetSystemAddressFromGuid(Guid{12345}).IsUnassigned());
    EXPECT_EQ(pair.server->GetGuidFromSystemAddress(kUnassignedSystemAddress), kUnassignedGuid);
    EXPECT_EQ(pair.server->NumberOfConnections(), 1u);
    // The 4 is StartPeer's default for maximumConnections, while the line before counts the one
    // live connection.
    EXPECT_EQ(pair.server->GetMaximumNumberOfPeers(), 4u);
    EXPECT_EQ(pair.server->GetConnectionList(), std::vector<SystemAddress>{pair.clientAddress});
    EXPECT_NE(pair.client->GetGuid(), pair.server->GetGuid());
}

TEST(Peer, ServerRefusesWithTheReasonAndNoConnectionStays)
{
    struct Case
    {
        const char* name;
        uint8_t expected;
    };
    // Each case builds its own three peers, so a ban, password or occupied slot cannot carry over
    // into the next one.
    for (const Case& c : {Case{"full", kIdNoFreeIncomingConnections}, Case{"security", kIdPublicKeyMismatch},
                          Case{"banned", kIdConnectionBanned}, Case{"password", kIdInvalidPassword}})
    {
        SCOPED_TRACE(c.name);
        // The server has one slot. Only the "full" case fills it, with the first peer; in the
        // others it stays free, so the refusal must come from the setting under test.
        std::unique_ptr<Peer> server = StartPeer(1);
        std::unique_ptr<Peer> first = StartPeer();
        std::unique_ptr<Peer> client = StartPeer();
        std::string password;
        const std::string expected = c.name;
        if (expected == "full")
        {
            ASSERT_TRUE(first->Connect("127.0.0.1", PortOf(*server), "", 10, 100));
            ASSERT_TRUE(WaitFor(*first, kIdConnectionRequestAccepted));
        }
        else if (expected == "security")
            server->InitializeSecurity();
        else if (expected == "banned")
            server->AddToBanList("127.0.0.1");
        else
        {
            server->SetIncomingPassword("secret");
            password = "wrong";
        }
        // Even an attempt that will be refused starts successfully. In the security case only the
        // server has called InitializeSecurity, which is what makes the two sides differ.
        ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), password, 10, 100));
        // Next is used and not WaitFor, so the refusal has to be the very first packet the client
        // sees.
        std::optional<Packet> refusal = Next(*client);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->Identifier(), c.expected);
        EXPECT_EQ(refusal->systemAddress.port, PortOf(*server));
        EXPECT_EQ(client->NumberOfConnections(), 0u);
        EXPECT_FALSE(Next(*client, 300ms)) << "nothing follows a refusal";
    }
}

TEST(Peer, RightPasswordAndMatchingSecurityAreAccepted)
{
    Pair pair;
    // Password and security are set before the client connects, since the check takes place during
    // the connection attempt.
    pair.server->SetIncomingPassword("secret");
    pair.server->InitializeSecurity();
    pair.client->InitializeSecurity();
    EXPECT_EQ(pair.server->GetIncomingPassword(), "secret");
    ASSERT_TRUE(pair.client->Connect("127.0.0.1", PortOf(*pair.server), "secret", 10, 100));
    EXPECT_TRUE(WaitFor(*pair.client, kIdConnectionRequestAccepted));
}

TEST(Peer, SecondConnectToAConnectedSystemGivesAlreadyConnected)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // The second call still returns true; the fact that the link exists is reported by a packet.
    // Pair::Connect has already consumed the first acceptance, so Next cannot pick that up by
    // mistake.
    ASSERT_TRUE(pair.client->Connect("127.0.0.1", PortOf(*pair.server), "", 10, 100));
    std::optional<Packet> packet = Next(*pair.client);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Identifier(), kIdAlreadyConnected);
    EXPECT_EQ(packet->systemAddress, pair.serverAddress);
}

TEST(Peer, ConnectToAClosedPortFailsAfterAttemptsTimesInterval)
{
    // A short-lived peer supplies the number: it starts, its port is noted, and leaving the scope
    // destroys it, so no peer of this test listens there any more.
    uint16_t closedPort = 0;
    {
        std::unique_ptr<Peer> gone = StartPeer();
        closedPort = PortOf(*gone);
    }
    std::unique_ptr<Peer> client = StartPeer();
    // Three attempts at an interval of 100 end well within the wait of Next, which then receives
    // the failure packet.
    ASSERT_TRUE(client->Connect("127.0.0.1", closedPort, "", 3, 100));
    std::optional<Packet> packet = Next(*client);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Identifier(), kIdConnectionAttemptFailed);
    EXPECT_EQ(packet->systemAddress.port, closedPort);
    // A name that cannot be resolved fails in the call itself, unlike a closed port, which is
    // discovered only after the attempts.
    EXPECT_FALSE(client->Connect("no such host.invalid", 1, "", 1, 1));
}

TEST(Peer, ClosedConnectionGivesDisconnectionAndVanishedPeerConnectionLost)
{
    {
        Pair pair;
        ASSERT_TRUE(pair.Connect());
        // With true as the second argument the other side is told, so the server reports a
        // disconnection and not a loss.
        pair.client->CloseConnection(pair.serverAddress, true);
        std::optional<Packet> packet = Next(*pair.server);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Identifier(), kIdDisconnectionNotification);
        EXPECT_EQ(packet->systemAddress, pair.clientAddress);
        EXPECT_EQ(pair.client->NumberOfConnections(), 0u);
    }
    {
        Pair pair;
        // The shorter timeout lets the server notice the silence before Next gives up after three
        // seconds.
        pair.server->SetTimeoutTime(500);
        ASSERT_TRUE(pair.Connect());
        // Shutting down with 0 leaves the server without a goodbye, so it has to find out by
        // timeout. The last block passes 500 instead, and there the client does receive the
        // disconnection notice.
        pair.client->Shutdown(0);
        std::optional<Packet> packet = Next(*pair.server);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Identifier(), kIdConnectionLost);
        EXPECT_EQ(pair.server->NumberOfConnections(), 0u);
    }
    {
        Pair pair;
        ASSERT_TRUE(pair.Connect());
        pair.server->Shutdown(500);
        std::optional<Packet> packet = Next(*pair.client);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Identifier(), kIdDisconnectionNotification);
        EXPECT_FALSE(pair.server->IsActive());
    }
}

// Builds a five-byte message: one identifier byte, then a 32-bit number. NumberOf must read the
// fields in this same order.
BitStream Numbered(uint8_t identifier, uint32_t number)
{
    BitStream stream;
    stream.WriteU8(identifier);
    stream.WriteU32(number);
    return stream;
}

uint32_t NumberOf(const Packet& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    uint8_t identifier = 0;
    uint32_t number = 0;
    // A message that is too short fails the test here but does not stop it; the caller still gets
    // a number back.
    EXPECT_TRUE(stream.ReadU8(identifier) && stream.ReadU32(number));
    return number;
}

TEST(Peer, ThousandReliableOrderedMessagesArriveInOrder)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // All thousand messages are sent before the server reads any, so they pile up and the ordering
    // on channel 3 is put to work.
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(pair.client->Send(Numbered(200, i), kHighPriority, kReliableOrdered, 3, pair.serverAddress, false));
    for (uint32_t i = 0; i < 1000; ++i)
    {
        std::optional<Packet> packet = Next(*pair.server);
        ASSERT_TRUE(packet) << "message " << i;
        ASSERT_EQ(packet->Identifier(), 200);
        // Every message carries its own index, so a lost, repeated or swapped one shows as a
        // mismatch at the first wrong place. Receiving 5 where 4 is due stops the test at i = 4.
        ASSERT_EQ(NumberOf(*packet), i);
        EXPECT_EQ(packet->guid, pair.client->GetGuid());
    }
}

TEST(Peer, UnreliableSequencedIsNeverReordered)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(pair.client->Send(Numbered(127, i), kLowPriority, kUnreliableSequenced, 0, pair.serverAddress, false));
    // Starting at -1 lets message 0 pass the strict comparison, and the signed 64-bit type holds
    // both -1 and every 32-bit number. Gaps are allowed: 0, 1, 5 passes, while 0, 5, 1 or a
    // repeated 5 fails.
    int64_t last = -1;
    int received = 0;
    // The number of arrivals is not known in advance, so 500 ms of silence ends the loop.
    while (std::optional<Packet> packet = Next(*pair.server, 500ms))
    {
        const int64_t number = NumberOf(*packet);
        EXPECT_GT(number, last);
        last = number;
        ++received;
    }
    // Without this check a run in which nothing arrived would pass, as the loop body would never
    // execute.
    EXPECT_GT(received, 0);
}

TEST(Peer, LargeReliableMessageArrivesWhole)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // 204,800 bytes are far more than one datagram can hold, so the message has to be split and
    // put together again.
    std::vector<uint8_t> big(200 * 1024);
    // The pattern gives 129, 136, 143 and so on, and repeats only after 256 bytes because 7 is
    // odd. Data shifted by any other distance than a multiple of 256 therefore differs from the
    // original.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + 129);
    big[0] = 129;
    ASSERT_TRUE(pair.client->Send(big.data(), big.size(), kHighPriority, kReliable, 0, pair.serverAddress, false));
    std::optional<Packet> packet = Next(*pair.server);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->data, big);

    // One byte over the limit must be refused by Send itself.
    std::vector<uint8_t> tooBig(kMaximumPacketSize + 1, 130);
    EXPECT_FALSE(pair.client->Send(tooBig.data(), tooBig.size(), kHighPriority, kReliable, 0, pair.serverAddress, false));
    // Ordering channels count from 0, so kOrderingChannels is the first index out of range.
    EXPECT_FALSE(pair.client->Send(big.data(), 10, kHighPriority, kReliableOrdered, kOrderingChannels,
                                   pair.serverAddress, false));
    // Without the broadcast flag an unassigned address names no receiver.
    EXPECT_FALSE(pair.client->Send(big.data(), 10, kHighPriority, kReliable, 0, kUnassignedSystemAddress, false));
}

TEST(Peer, BroadcastReachesEveryoneButTheExceptedSystem)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    std::unique_ptr<Peer> second = StartPeer();
    ASSERT_TRUE(second->Connect("127.0.0.1", PortOf(*pair.server), "", 10, 100));
    // Both announcements are consumed before the broadcast, so the next packet on the second peer
    // is the broadcast itself.
    ASSERT_TRUE(WaitFor(*second, kIdConnectionRequestAccepted));
    ASSERT_TRUE(WaitFor(*pair.server, kIdNewIncomingConnection));
    // With the last argument true, the address names the one system to leave out and no longer the
    // receiver.
    ASSERT_TRUE(pair.server->Send(Numbered(140, 7), kHighPriority, kReliableOrdered, 0, pair.clientAddress, true));
    std::optional<Packet> packet = Next(*second);
    ASSERT_TRUE(packet);
    EXPECT_EQ(NumberOf(*packet), 7u);
    // The client's queue was emptied by Connect, so anything arriving in this interval would be
    // the broadcast it must not get.
    EXPECT_FALSE(Next(*pair.client, 300ms));
}

TEST(Peer, UnconnectedPingIsAnsweredWithPong)
{
    std::unique_ptr<Peer> target = StartPeer();
    std::unique_ptr<Peer> pinger = StartPeer();
    ASSERT_TRUE(pinger->Ping("127.0.0.1", PortOf(*target)));
    std::optional<Packet> pong = Next(*pinger);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->Identifier(), kIdPong);
    EXPECT_EQ(pong->systemAddress.port, PortOf(*target));
    // One identifier byte and eight more.
    EXPECT_EQ(pong->data.size(), 9u);
    // Answering a ping neither opens a connection on the target nor puts a packet in front of its
    // caller.
    EXPECT_EQ(target->NumberOfConnections(), 0u);
    EXPECT_FALSE(Next(*target, 100ms));
}

TEST(Peer, OccasionalPingReportsRoundTrips)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // -1 stands for no known round trip, here and for an address that is not connected.
    EXPECT_EQ(pair.client->GetLastPing(pair.serverAddress), -1);
    pair.client->SetOccasionalPing(true);
    // Nothing waits between switching the setting on and this check, so a value has to be readable
    // at once.
    EXPECT_GE(pair.client->GetLastPing(pair.serverAddress), 0);
    EXPECT_EQ(pair.client->GetLastPing(kUnassignedSystemAddress), -1);
}

TEST(Peer, NamedCallCarriesItsTimeStampAndPayload)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    std::optional<RPCParameters> seen;
    std::vector<uint8_t> payload;
    pair.server->RegisterRPC("Jump", [&](const RPCParameters& parameters) {
        seen = parameters;
        // input is a bare pointer, and the loop below hands the packet back, so the bytes are
        // copied while the handler runs. Ten bits round up to (10 + 7) / 8 = 2 bytes.
        payload.assign(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8);
    });
    const uint8_t bits[] = {0xAB, 0xC0};
    // Ten bits are all of 0xAB plus the top two bits of 0xC0. Those two are the only ones set in
    // 0xC0, so the received bytes still equal the source although six bits were never sent.
    ASSERT_TRUE(pair.client->CallRPC("Jump", bits, 10, kHighPriority, kReliableOrdered, 0, pair.serverAddress, false,
                                     uint64_t{123456789}));
    const auto end = std::chrono::steady_clock::now() + kWait;
    // Handlers run from within Receive, so the server must be polled with it; Next would hand the
    // packet over and leave seen empty.
    while (!seen && std::chrono::steady_clock::now() < end)
    {
        if (Packet* packet = pair.server->Receive())
            pair.server->DeallocatePacket(packet);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->functionName, "Jump");
    EXPECT_EQ(seen->remoteTimestamp, 123456789u);
    EXPECT_EQ(seen->numberOfBitsOfData, 10u);
    EXPECT_EQ(seen->sender, pair.clientAddress);
    EXPECT_EQ(seen->recipient, pair.server.get());
    EXPECT_EQ(payload, (std::vector<uint8_t>{0xAB, 0xC0}));

    // The receive that leaves RPC packets to the caller hands the packet over whole.
    ASSERT_TRUE(pair.client->CallRPC("Jump", bits, 16, kHighPriority, kReliableOrdered, 0, pair.serverAddress, false,
                                     std::nullopt));
    std::optional<Packet> packet = Next(*pair.server);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Identifier(), kIdRPC);
    // Clearing the earlier result makes sure the check below can be met only by the handler
    // running again.
    seen.reset();
    // An empty text means the handler was found and run. This call was sent without a time stamp,
    // which the handler sees as 0.
    EXPECT_EQ(pair.server->HandleRPCPacket(packet->data.data(), packet->data.size(), pair.clientAddress), "");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->remoteTimestamp, 0u);
}

TEST(Peer, ProxyVariantLeadsWithTheForwardIdentifierAndTarget)
{
    Pair pair; // the server stands for the proxy
    ASSERT_TRUE(pair.Connect());
    SystemAddress target;
    ASSERT_TRUE(target.SetBinaryAddress("10.1.2.3"));
    // The two bytes of the port differ, so a swapped byte order would show in the comparison
    // below.
    target.port = 0x1234;
    const uint8_t bits[] = {0x55};
    ASSERT_TRUE(pair.client->CallRPCThroughProxy("Hit", bits, 8, kHighPriority, kReliableOrdered, 0, pair.serverAddress,
                                                 target, std::nullopt));
    std::optional<Packet> packet = Next(*pair.server);
    ASSERT_TRUE(packet);
    ASSERT_GE(packet->data.size(), 8u);
    // The address bytes travel inverted: 10 is 0x0A and becomes 0xF5, while 1, 2 and 3 become
    // 0xFE, 0xFD and 0xFC. The port follows with its high byte first and is not inverted.
    EXPECT_EQ(std::vector<uint8_t>(packet->data.begin(), packet->data.begin() + 8),
              (std::vector<uint8_t>{kIdProxyForward, 0xF5, 0xFE, 0xFD, 0xFC, 0x12, 0x34, kIdRPC}));
    bool ran = false;
    pair.server->RegisterRPC("Hit", [&](const RPCParameters& parameters) { ran = parameters.input[0] == 0x55; });
    // Skipping 7 bytes (identifier 1, address 4, port 2) leaves an ordinary RPC packet that starts
    // with kIdRPC.
    EXPECT_EQ(pair.server->HandleRPCPacket(packet->data.data() + 7, packet->data.size() - 7, target), "");
    EXPECT_TRUE(ran);
}

TEST(Peer, BadRPCPacketsAndNamesGiveErrorTexts)
{
    // The peer is never started: registering a function and parsing a packet need no network.
    std::unique_ptr<Peer> peer = CreatePeer();
    peer->RegisterRPC("Known", [](const RPCParameters&) { FAIL() << "a bad packet must not run"; });
    const SystemAddress sender;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The layout is 11, the length of the name, the name, a four-byte bit count with the high byte
    // first, then the payload. Each entry breaks off at a later point. In "payload cut short" the
    // count is 17, which needs three bytes, but two are there, hence 16 present. The
    // "unregistered" entry is well formed with zero bits, so only the lookup can fail.
    const std::vector<Case> cases = {
        {"empty", {}, "Not an RPC packet"},
        {"other identifier", {12, 1, 'x'}, "Not an RPC packet"},
        {"name cut short", {11, 5, 'K', 'n'}, "Truncated RPC packet: the function name is cut short"},
        {"no length", {11, 5, 'K', 'n', 'o', 'w', 'n', 0, 0}, "Truncated RPC packet: the data length of 'Known' is missing"},
        {"payload cut short",
         {11, 5, 'K', 'n', 'o', 'w', 'n', 0, 0, 0, 17, 0xFF, 0xFF},
         "Malformed RPC packet: 'Known' announces 17 bits, 16 present"},
        {"unregistered", {11, 3, 'A', 'b', 'c', 0, 0, 0, 0}, "RPC function 'Abc' is not registered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(peer->HandleRPCPacket(c.bytes.data(), c.bytes.size(), sender), c.error);
    }
    // The name length travels in one byte, which reaches 255 at most, so 256 characters cannot be
    // sent.
    EXPECT_FALSE(peer->CallRPC(std::string(256, 'n'), nullptr, 0, kHighPriority, kReliable, 0, sender, false,
                               std::nullopt));
}

TEST(Peer, NamesResolveAndPluginsSeePacketsFirst)
{
    std::string ip;
    ASSERT_TRUE(Peer::ResolveHostName("localhost", ip));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_FALSE(Peer::ResolveHostName("no such host.invalid", ip));

    // Counts attach and detach as a balance, and keeps one kind of packet for itself by returning
    // true, so the caller never receives it.
    struct Taker : Plugin
    {
        int attached = 0;
        int taken = 0;
        void OnAttach(Peer&) override { ++attached; }
        void OnDetach(Peer&) override { --attached; }
        // The increment runs only if the identifier matches, and its result is at least 1, so a
        // match always returns true.
        bool OnReceive(Peer&, Packet& packet) override { return packet.Identifier() == kIdNewIncomingConnection && ++taken; }
    } taker;
    Pair pair;
    pair.server->AttachPlugin(&taker);
    EXPECT_EQ(taker.attached, 1);
    ASSERT_TRUE(pair.client->Connect("127.0.0.1", PortOf(*pair.server), "", 10, 100));
    ASSERT_TRUE(WaitFor(*pair.client, kIdConnectionRequestAccepted));
    // The server queued 17 before it answered the client.
    EXPECT_FALSE(Next(*pair.server, 200ms));
    EXPECT_EQ(taker.taken, 1);
    pair.server->DetachPlugin(&taker);
    EXPECT_EQ(taker.attached, 0);
}
} // namespace

namespace
{
// Pair::Connect is avoided here because it would consume the acceptance, and the order of the two
// packets in the client's queue is the point. The server sends as soon as it sees the connection,
// before the client has read anything.
TEST(Peer, MessagesSentRightAfterAcceptingFollowTheAcceptedPacket)
{
    std::unique_ptr<Peer> server = StartPeer();
    std::unique_ptr<Peer> client = StartPeer();
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), "", 10, 100));
    std::optional<Packet> incoming = WaitFor(*server, kIdNewIncomingConnection);
    ASSERT_TRUE(incoming);
    const uint8_t welcome[] = {150, 1};
    ASSERT_TRUE(server->Send(welcome, sizeof(welcome), kHighPriority, kReliableOrdered, 0, incoming->systemAddress, false));
    std::optional<Packet> first = Next(*client);
    std::optional<Packet> second = Next(*client);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Identifier(), kIdConnectionRequestAccepted);
    EXPECT_EQ(second->data, std::vector<uint8_t>(welcome, welcome + sizeof(welcome)));
}
} // namespace

namespace
{
TEST(Peer, TheKitsOwnReportsSentAsDataAreDroppedWithALineNamingTheSender)
{
    std::unique_ptr<Peer> server = StartPeer();
    std::unique_ptr<Peer> client = StartPeer();
    std::vector<std::string> serverLines, clientLines;
    server->SetDroppedPacketLog([&](const std::string& line) { serverLines.push_back(line); });
    client->SetDroppedPacketLog([&](const std::string& line) { clientLines.push_back(line); });
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), "", 10, 100));
    std::optional<Packet> incoming = WaitFor(*server, kIdNewIncomingConnection);
    ASSERT_TRUE(incoming);
    // Sent at once, this one may reach the client before the accept does and waits behind it.
    const uint8_t lost[] = {kIdConnectionLost};
    // Sending such an identifier succeeds; it is the receiving peer that drops the message and
    // logs it.
    ASSERT_TRUE(server->Send(lost, sizeof(lost), kHighPriority, kReliableOrdered, 0, incoming->systemAddress, false));
    // This message follows on the same ordered channel, so once it arrives the one before it has
    // already been dealt with.
    const uint8_t welcome[] = {150};
    ASSERT_TRUE(server->Send(welcome, sizeof(welcome), kHighPriority, kReliableOrdered, 0, incoming->systemAddress, false));
    std::optional<Packet> accepted = Next(*client);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->Identifier(), kIdConnectionRequestAccepted);
    std::optional<Packet> next = Next(*client);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->data, std::vector<uint8_t>(welcome, welcome + sizeof(welcome)));
    EXPECT_EQ(clientLines, std::vector<std::string>{"Dropped message 20 from " + accepted->systemAddress.ToString() +
                                                    ": only the networking kit reports it"});

    // Each report in turn, bare or behind a time stamp, then what passes: a short stamped packet,
    // an RPC packet, an engine message and a NAT result while no plug-in takes it.
    NatPunchthroughClient punchthrough;
    // The last entry hides 19 behind a stamp: the stamp identifier, eight bytes, then the real
    // identifier. It has to be dropped just like a bare 19.
    const std::vector<std::vector<uint8_t>> dropped = {{14}, {15}, {16}, {17}, {18}, {19}, {20}, {21}, {22}, {23}, {26}, {28}, {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 9, 19}};
    // The stamped packet here is two bytes long and ends before any inner identifier, so there is
    // nothing to object to and it passes unchanged.
    const std::vector<std::vector<uint8_t>> passed = {{kIdTimestamp, 1}, {kIdRPC, 1, 'x', 0, 0, 0, 0}, {150, 2}, {69, 1}};
    for (const std::vector<uint8_t>& data : dropped)
        ASSERT_TRUE(client->Send(data.data(), data.size(), kHighPriority, kReliableOrdered, 0, accepted->systemAddress, false));
    for (const std::vector<uint8_t>& data : passed)
        ASSERT_TRUE(client->Send(data.data(), data.size(), kHighPriority, kReliableOrdered, 0, accepted->systemAddress, false));
    // The dropped messages went out first on the same ordered channel. If one got through, it
    // would turn up here in place of the first expected packet, and by the end of this loop all
    // log lines have been written.
    for (const std::vector<uint8_t>& data : passed)
    {
        std::optional<Packet> packet = Next(*server);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->data, data);
    }
    ASSERT_EQ(serverLines.size(), dropped.size());
    // Index 5 is the bare 19. The final line matches it exactly, which shows that the log names
    // the inner identifier and not the stamp.
    EXPECT_EQ(serverLines[5], "Dropped message 19 from " + incoming->systemAddress.ToString() + ": only the networking kit reports it");
    EXPECT_EQ(serverLines.back(), serverLines[5]);

    // With the punch-through plug-in attached, NAT results come from its facilitator only.
    server->AttachPlugin(&punchthrough);
    // With no facilitator set, no sender can match, so all four results must vanish and the
    // welcome sent after them must be the first packet to arrive.
    punchthrough.SetFacilitator(kUnassignedSystemAddress);
    for (uint8_t identifier : {69, 71, 73, 74})
    {
        const uint8_t result[] = {identifier, 1};
        ASSERT_TRUE(client->Send(result, sizeof(result), kHighPriority, kReliableOrdered, 0, accepted->systemAddress, false));
    }
    ASSERT_TRUE(client->Send(welcome, sizeof(welcome), kHighPriority, kReliableOrdered, 0, accepted->systemAddress, false));
    next = Next(*server);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Identifier(), 150);
    // Once the client's address is the facilitator, the same kind of message reaches the caller.
    punchthrough.SetFacilitator(incoming->systemAddress);
    const uint8_t notConnected[] = {69, 1};
    ASSERT_TRUE(client->Send(notConnected, sizeof(notConnected), kHighPriority, kReliableOrdered, 0, accepted->systemAddress, false));
    next = Next(*server);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Identifier(), 69);
    // The plug-in was declared after the server and is destroyed before it, so it must be detached
    // while both still exist.
    server->DetachPlugin(&punchthrough);
}
} // namespace
