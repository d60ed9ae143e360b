/*
 * Drives the legacy network manager as a server and checks how it forwards, buffers, removes,
 * bounds and refuses remote calls, instantiations and destroys. The helpers build payloads field
 * by field, so the tests pin the wire layout too. Some tests join raw peers and pump until a call
 * arrives; others hand packets or call parameters straight to the manager. Results are read from
 * the RPC buffer, the clients' records and the captured log. Players count from 1 in joining
 * order, with 0 for the server, and the expected values rest on that.
 */
#include "Runtime/Networking/Legacy/Tests/ManagerTestFixture.h"

#include <cstring>

#include "Runtime/Networking/Legacy/NetworkView.h"

namespace
{
using namespace ManagerTest;
using namespace std::chrono_literals;

// A call's payload: view ID, 3-bit mode, the target bit and player for mode 3, then one int.
NetKit::BitStream CallStream(const NetworkViewID& viewID, int mode, int target, int32_t argument)
{
    NetKit::BitStream stream;
    WriteViewID(viewID, stream);
    // Puts the mode in the top three bits of the byte: mode 5 becomes 0xA0. The value 4 in a mode
    // asks the server to keep the call; the low two bits choose the receivers.
    const uint8_t bits = uint8_t(mode << 5);
    stream.WriteBits(&bits, 3);
    // Modes 3 and 7 both pass this test. A negative target writes just a 0 bit, the form in which
    // the server hands the call on to its target.
    if ((mode & 3) == 3)
    {
        stream.Write(target >= 0);
        if (target >= 0)
            stream.WriteU32(uint32_t(target));
    }
    stream.WriteU32(uint32_t(argument));
    return stream;
}

// The used bits rounded up to whole bytes, for comparing with what a client received. With a
// 16-bit view ID, mode 5 gives 16 + 3 + 32 = 51 bits, so 7 bytes; the unused bits of the last byte
// are compared too.
Bytes CallPayload(const NetworkViewID& viewID, int mode, int target, int32_t argument)
{
    const NetKit::BitStream stream = CallStream(viewID, mode, target, argument);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

struct CallRecord
{
    Bytes payload;
    size_t bits = 0;
};

// Gives each test one game object with a view under scene ID 1, the target of the calls. No script
// is attached to it, so a call that the server runs shows up as a logged failure, and the tests
// use that message as the sign that it ran.
class RemoteCallTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        NetworkManager::RegisterScriptRPC("Poke");
        m_Object = CreateGameObject("Caller", "Transform", "NetworkView", nullptr);
        m_View = static_cast<NetworkView*>(m_Object->QueryComponentExactType(kNetworkViewClassID));
        m_View->SetStateSynchronization(NetworkView::kOff);
        m_View->SetViewID(NetworkViewID{0, 1, NetworkViewID::kScene});
    }

    void TearDown() override
    {
        DestroyGameObjectHierarchy(*m_Object);
        NetworkManagerTest::TearDown();
    }

    // A raw client of the manager's server that notes every "Poke" it receives.
    struct Client
    {
        RawPeer raw;
        NetKit::SystemAddress server;
        std::vector<CallRecord> calls;
        // Arrival order as message identifiers: 129 for the player ID, 11 for a call, and for
        // other packets the identifier they carry.
        std::vector<uint8_t> order;
    };

    void Connect(Client& client)
    {
        // Registered before Join, so that a call which came ahead of the player ID would stand
        // before 129 in order. The handler holds a reference to client, which must therefore stay
        // in place for as long as its peer can deliver calls.
        client.raw.peer->RegisterRPC("Poke", [&client](const NetKit::RPCParameters& call) {
            client.calls.push_back({Bytes(call.input, call.input + (call.numberOfBitsOfData + 7) / 8), call.numberOfBitsOfData});
            client.order.push_back(11);
        });
        std::optional<NetKit::Packet> assignment = Join(client.raw);
        ASSERT_TRUE(assignment);
        client.order.push_back(129);
        client.server = assignment->systemAddress;
    }

    // Updates the manager and runs the client's calls until it has count of them.
    bool AwaitCalls(Client& client, size_t count)
    {
        // The count is the total since the client connected, not the number of new calls. At most
        // one packet is taken per round, and its identifier is noted before the packet is given
        // back. A false result means the wait ran out, which is how the tests show that a call did
        // not arrive.
        return PumpUntil([&] {
            if (NetKit::Packet* packet = client.raw.peer->Receive())
            {
                client.order.push_back(packet->Identifier());
                client.raw.peer->DeallocatePacket(packet);
            }
            return client.calls.size() >= count;
        });
    }

    bool Call(Client& from, const NetKit::BitStream& payload)
    {
        return from.raw.peer->CallRPC("Poke", payload.GetData(), payload.GetNumberOfBitsUsed(), NetKit::kHighPriority,
                                      NetKit::kReliableOrdered, 0, from.server, false, NetKit::Peer::GetTime());
    }

    GameObject* m_Object = nullptr;
    NetworkView* m_View = nullptr;
};

TEST_F(RemoteCallTest, ABufferedCallForOthersIsForwardedKeptAndGivenToALaterPlayerFirst)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    Client caller, other;
    Connect(caller);
    Connect(other);
    LogCapture log;
    // Mode 5 is 4 + 1: keep the call and send it to everyone but the caller.
    const Bytes payload = CallPayload(m_View->GetViewID(), 5, -1, 42);
    ASSERT_TRUE(Call(caller, CallStream(m_View->GetViewID(), 5, -1, 42)));
    ASSERT_TRUE(AwaitCalls(other, 1));
    EXPECT_EQ(other.calls[0].payload, payload);
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerID, 1);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].name, "Poke");
    // The server runs it too: without a script to take it, it says so.
    EXPECT_NE(LogCapture::Text().find("RPC call failed because the function 'Poke' does not exist in any script attached to'Caller'"),
              std::string::npos);
    EXPECT_FALSE(AwaitCalls(caller, 1));

    Client late;
    Connect(late);
    ASSERT_TRUE(AwaitCalls(late, 1));
    EXPECT_EQ(late.calls[0].payload, payload);
    // The player ID came first, the buffered call right after it.
    ASSERT_GE(late.order.size(), 2u);
    EXPECT_EQ(late.order[0], 129);
    EXPECT_EQ(late.order[1], 11);
}

TEST_F(RemoteCallTest, ACallForOnePlayerGoesToItWithTheTargetBitClearAndDoesNotRunOnTheServer)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    Client caller, target, bystander;
    Connect(caller);
    Connect(target);
    Connect(bystander);
    LogCapture log;
    // The caller is player 1, the target 2 and the bystander 3. The call goes out with target bit
    // 1 and the player, 84 bits in all, and arrives with the bit 0 and no player, 52 bits.
    ASSERT_TRUE(Call(caller, CallStream(m_View->GetViewID(), 3, 2, 9)));
    ASSERT_TRUE(AwaitCalls(target, 1));
    EXPECT_EQ(target.calls[0].payload, CallPayload(m_View->GetViewID(), 3, -1, 9));
    EXPECT_EQ(target.calls[0].bits, 16u + 3u + 1u + 32u);
    EXPECT_FALSE(AwaitCalls(bystander, 1));
    // Mode 3 lacks the 4, so nothing is kept for later players.
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
    EXPECT_EQ(LogCapture::Text().find("RPC call failed"), std::string::npos);
}

TEST_F(RemoteCallTest, RemovingCallsByPlayerViewAndGroup)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    NetKit::BitStream payload;
    const NetworkViewID first{0, 1, NetworkViewID::kScene};
    const NetworkViewID second{0, 2, NetworkViewID::kScene};
    // Starts each row from the same three calls. Player -1, an unassigned view ID and a full mask
    // match everything, so the first line empties the buffer whatever the row before left.
    auto fill = [&] {
        m_Manager->RemoveRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
        m_Manager->AddToRPCBuffer("A", 1, first, 0, payload);
        m_Manager->AddToRPCBuffer("B", 2, first, 3, payload);
        m_Manager->AddToRPCBuffer("C", 1, second, 3, payload);
    };
    struct Case
    {
        int player;
        NetworkViewID viewID;
        // A bit mask, while AddToRPCBuffer takes the group's number: group 3 is matched by 1u <<
        // 3, or 8.
        uint32_t groups;
        std::vector<std::string> left;
    };
    // A call is removed only if player, view and group all match. Row three leaves only C, as A
    // and B are on the first view; row five removes only C, though A has the same player and B the
    // same group; the last row removes nothing, since player 2 has no call on the second view.
    const Case cases[] = {
        {-1, NetworkViewID{}, 0xFFFFFFFFu, {}},
        {1, NetworkViewID{}, 0xFFFFFFFFu, {"B"}},
        {-1, first, 0xFFFFFFFFu, {"C"}},
        {-1, NetworkViewID{}, 1u << 3, {"A"}},
        {1, second, 1u << 3, {"A", "B"}},
        {2, second, 0xFFFFFFFFu, {"A", "B", "C"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.player);
        fill();
        m_Manager->RemoveRPCs(row.player, row.viewID, row.groups);
        std::vector<std::string> left;
        for (const BufferedRPC& call : m_Manager->GetRPCBuffer())
            left.push_back(call.name);
        EXPECT_EQ(left, row.left);
    }
    // The last row left all three calls in place, so it is the disconnect that empties the buffer.
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
}

TEST_F(RemoteCallTest, AClientAsksItsServerToRemoveCalls)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    Client client;
    Connect(client);
    NetKit::BitStream payload;
    m_Manager->AddToRPCBuffer("A", 1, NetworkViewID{0, 1, NetworkViewID::kScene}, 0, payload);
    // The request is message 130, then the player, the view ID and the group mask. 0xFFFFFFFF in
    // the player field is -1, and call A belongs to player 1, which is this client, so the request
    // may remove it.
    NetKit::BitStream command;
    command.WriteU8(130);
    command.WriteU32(0xFFFFFFFFu);
    WriteViewID(NetworkViewID{}, command);
    command.WriteU32(0xFFFFFFFFu);
    ASSERT_TRUE(client.raw.peer->Send(command, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, client.server, false));
    EXPECT_TRUE(PumpUntil([&] { return m_Manager->GetRPCBuffer().empty(); }));
}

TEST_F(RemoteCallTest, AClientRemovesOnlyItsOwnBufferedCalls)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    const NetKit::SystemAddress first = Address("10.0.0.2", 7000);
    LogCapture log;
    // Message 131 from a new address adds a player: the first becomes player 1, the second player
    // 2. The packets are handed in directly, with no peer behind the addresses.
    m_Manager->ProcessPacket(PacketFrom(first, Message(131, {1})));
    m_Manager->ProcessPacket(PacketFrom(Address("10.0.0.3", 7000), Message(131, {1})));
    NetKit::BitStream payload;
    const NetworkViewID viewID{0, 1, NetworkViewID::kScene};
    // From player 1 a player field of -1 means its own calls, not everyone's, so it has the same
    // result as 1. Naming player 2 or the server, 0, removes nothing at all, not even the sender's
    // own call, and logs a refusal.
    const struct
    {
        uint32_t player;
        std::vector<std::string> left;
        bool refused;
    } cases[] = {
        {0xFFFFFFFFu, {"Server", "Other"}, false},
        {1, {"Server", "Other"}, false},
        {2, {"Own", "Server", "Other"}, true},
        {0, {"Own", "Server", "Other"}, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.player);
        m_Manager->RemoveRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
        m_Manager->AddToRPCBuffer("Own", 1, viewID, 0, payload);
        m_Manager->AddToRPCBuffer("Server", 0, viewID, 0, payload);
        m_Manager->AddToRPCBuffer("Other", 2, viewID, 0, payload);
        LogCapture each;
        NetKit::BitStream command;
        command.WriteU8(130);
        command.WriteU32(row.player);
        WriteViewID(NetworkViewID{}, command);
        command.WriteU32(0xFFFFFFFFu);
        m_Manager->ProcessPacket(PacketFrom(first, Bytes(command.GetData(), command.GetData() + command.GetNumberOfBytesUsed())));
        std::vector<std::string> left;
        for (const BufferedRPC& call : m_Manager->GetRPCBuffer())
            left.push_back(call.name);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(LogCapture::Text().find("Player 1 asked to remove the buffered RPCs of player " + std::to_string(row.player) +
                                          ". Request was ignored.") != std::string::npos,
                  row.refused);
    }
}
TEST_F(RemoteCallTest, AClientsBufferedCallsStopAtItsBound)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    const NetKit::SystemAddress client = Address("10.0.0.2", 7000);
    const NetKit::SystemAddress other = Address("10.0.0.3", 7000);
    LogCapture log;
    m_Manager->ProcessPacket(PacketFrom(client, Message(131, {1})));
    m_Manager->ProcessPacket(PacketFrom(other, Message(131, {1})));
    // Mode 6: all, buffered.
    const NetKit::BitStream payload = CallStream(m_View->GetViewID(), 6, -1, 42);
    // What one kept call counts for: the record itself, 4 characters of name and the payload's
    // bytes. The payload is 51 bits, so 7 bytes, and cost is sizeof(BufferedRPC) + 11. The
    // expected log text holds multiples of it, so this sum must follow the manager's own
    // reckoning.
    const size_t cost = sizeof(BufferedRPC) + std::strlen("Poke") + payload.GetNumberOfBytesUsed();
    // Two calls reach the bound exactly and are still allowed; the third would make 3 * cost.
    m_Manager->SetMaximumBufferedRPCBytesPerPlayer(2 * cost);
    auto call = [&](const NetKit::SystemAddress& from) {
        NetKit::RPCParameters parameters;
        parameters.functionName = "Poke";
        parameters.input = payload.GetData();
        parameters.numberOfBitsOfData = payload.GetNumberOfBitsUsed();
        parameters.sender = from;
        m_Manager->ReceiveRPC(parameters);
    };
    auto count = [](const std::string& part) {
        size_t found = 0;
        const std::string text = LogCapture::Text();
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    const std::string refused = "Buffered RPC 'Poke' of player 1 was refused: its buffered RPCs would take " + std::to_string(3 * cost) +
                                " bytes, more than the " + std::to_string(2 * cost) + " a player may leave on the server.";
    const std::string ran = "RPC call failed because the function 'Poke' does not exist in any script attached to'Caller'";
    for (int i = 0; i < 3; ++i)
        call(client);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(count(refused), 1u) << LogCapture::Text();
    // The refused call ran nowhere: the server tried only the two it kept.
    EXPECT_EQ(count(ran), 2u);
    EXPECT_EQ(m_Manager->GetPlayers().size(), 2u);

    // Another player's bound is its own.
    call(other);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 3u);

    // Calls the client removed no longer count against it.
    NetKit::BitStream command;
    command.WriteU8(130);
    command.WriteU32(0xFFFFFFFFu);
    WriteViewID(NetworkViewID{}, command);
    command.WriteU32(0xFFFFFFFFu);
    m_Manager->ProcessPacket(PacketFrom(client, Bytes(command.GetData(), command.GetData() + command.GetNumberOfBytesUsed())));
    // The client's two calls are gone and the other player's one is left, so the client has its
    // whole bound back: two more calls make three.
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    call(client);
    call(client);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 3u);
    EXPECT_EQ(count("Buffered RPC 'Poke' of player"), 1u);
}
} // namespace

namespace
{
// An instantiate payload: group 0, the GUID, the component index, a pose at x = 5, the view IDs.
NetKit::BitStream InstantiatePayload(const NetworkAssetGUID& guid, uint8_t component, const std::vector<NetworkViewID>& viewIDs)
{
    NetKit::BitStream stream;
    stream.WriteU32(0);
    for (uint32_t word : guid.data)
        stream.WriteU32(word);
    stream.WriteU8(component);
    // Position (5, 0, 0), then the rotation as the quaternion (0, 0, 0, 1), which turns nothing.
    for (float value : {5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        stream.WriteFloat(value);
    stream.WriteU32(uint32_t(viewIDs.size()));
    for (const NetworkViewID& viewID : viewIDs)
        WriteViewID(viewID, stream);
    return stream;
}

// The returned call points into payload instead of holding the bits itself, so the stream must
// outlive every use of the call; a temporary stream would leave input dangling.
NetKit::RPCParameters CallFrom(const NetKit::SystemAddress& sender, const NetKit::BitStream& payload, const char* name)
{
    NetKit::RPCParameters call;
    call.functionName = name;
    call.input = payload.GetData();
    call.numberOfBitsOfData = payload.GetNumberOfBitsUsed();
    call.sender = sender;
    return call;
}

// A server with one recorded player and a registered prefab of two views: the ship with scene ID 8
// and its child turret with 9. The tests call the manager's receive methods directly as that
// player.
class NetworkInstantiateTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
        LogCapture quiet;
        // A player at an address the server never reached; only its record matters here.
        m_Manager->ProcessPacket(PacketFrom(m_Sender, Message(131, {1})));
        m_Prefab = CreateGameObject("Ship", "Transform", "NetworkView", nullptr);
        m_Turret = CreateGameObject("Turret", "Transform", "NetworkView", nullptr);
        // With the turret as a child, destroying the prefab's hierarchy destroys it as well, which
        // is why TearDown names only m_Prefab.
        m_Turret->GetTransform()->SetParent(m_Prefab->GetTransform());
        ViewOf(*m_Prefab).SetViewID(NetworkViewID{0, 8, NetworkViewID::kScene});
        ViewOf(*m_Turret).SetViewID(NetworkViewID{0, 9, NetworkViewID::kScene});
        m_Guid.data[0] = 1;
        m_Guid.data[3] = 4;
        m_Manager->RegisterPrefab(m_Guid, m_Prefab);
    }

    void TearDown() override
    {
        for (GameObject* clone : m_Clones)
            DestroyGameObjectHierarchy(*clone);
        DestroyGameObjectHierarchy(*m_Prefab);
        NetworkManagerTest::TearDown();
    }

    static NetworkView& ViewOf(GameObject& object) { return *static_cast<NetworkView*>(object.QueryComponentExactType(kNetworkViewClassID)); }

    const NetKit::SystemAddress m_Sender = Address("10.0.0.2", 7000);
    GameObject* m_Prefab = nullptr;
    GameObject* m_Turret = nullptr;
    NetworkAssetGUID m_Guid;
    std::vector<GameObject*> m_Clones;
};

TEST_F(NetworkInstantiateTest, TooFewViewIDsForThePrefabsViewsLeaveTheRestUntouched)
{
    LogCapture log;
    // One ID for two views: the ship's view takes 60, and the turret's keeps the 9 it had in the
    // prefab.
    const NetKit::BitStream payload = InstantiatePayload(m_Guid, NetworkManager::kWholePrefab, {NetworkViewID{0, 60, NetworkViewID::kAllocated}});
    m_Manager->ReceiveNetworkInstantiate(CallFrom(m_Sender, payload, "__RPCNetworkInstantiate"));
    NetworkView* clone = m_Manager->FindView(NetworkViewID{0, 60, NetworkViewID::kAllocated});
    ASSERT_NE(clone, nullptr);
    // Recorded before the further checks, so that TearDown destroys the clone even if a later
    // ASSERT ends the test.
    m_Clones.push_back(&clone->GetGameObject());
    EXPECT_EQ(clone->GetGameObject().GetTransform()->GetPosition().x, 5.0f);
    ASSERT_EQ(clone->GetGameObject().GetTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(ViewOf(clone->GetGameObject().GetTransform()->GetChild(0).GetGameObject()).GetViewID(), (NetworkViewID{0, 9, NetworkViewID::kScene}));
    EXPECT_NE(LogCapture::Text().find("Network.Instantiate received non-matching number of view id's as contained in prefab"), std::string::npos);
    // The server keeps it for later players.
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
}

TEST_F(NetworkInstantiateTest, AnInstantiationPastTheSendersBoundMakesNothing)
{
    const NetKit::BitStream payload = InstantiatePayload(m_Guid, NetworkManager::kWholePrefab, {NetworkViewID{0, 60, NetworkViewID::kAllocated}});
    // Room for a record but not for its name and payload, so even the first instantiation is over
    // the bound. The refusal must come before anything is built, or the server would have a clone
    // that later players never hear of.
    m_Manager->SetMaximumBufferedRPCBytesPerPlayer(sizeof(BufferedRPC));
    LogCapture log;
    m_Manager->ReceiveNetworkInstantiate(CallFrom(m_Sender, payload, "__RPCNetworkInstantiate"));
    EXPECT_NE(LogCapture::Text().find("Buffered RPC '__RPCNetworkInstantiate' of player 1 was refused"), std::string::npos)
        << LogCapture::Text();
    EXPECT_EQ(m_Manager->FindView(NetworkViewID{0, 60, NetworkViewID::kAllocated}), nullptr);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
}

TEST_F(NetworkInstantiateTest, UnknownPrefabsComponentsAndViewsAreRefusedWithTheirErrors)
{
    NetworkAssetGUID unknown;
    unknown.data[2] = 99;
    const struct
    {
        NetKit::BitStream payload;
        const char* name;
        const char* error;
    } cases[] = {
        {InstantiatePayload(unknown, NetworkManager::kWholePrefab, {}), "__RPCNetworkInstantiate",
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {InstantiatePayload(m_Guid, 200, {}), "__RPCNetworkInstantiate", "Network.Instantiate component index is out of bounds."},
    };
    for (const auto& row : cases)
    {
        LogCapture log;
        m_Manager->ReceiveNetworkInstantiate(CallFrom(m_Sender, row.payload, row.name));
        EXPECT_NE(LogCapture::Text().find(row.error), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(m_Prefab->GetTransform()->GetChildrenCount(), 1);
    }

    LogCapture log;
    // An ID of the sender's own batch that no view has.
    NetKit::BitStream destroy;
    WriteViewID(NetworkViewID{0, 77, NetworkViewID::kAllocated}, destroy);
    m_Manager->ReceiveNetworkDestroy(CallFrom(m_Sender, destroy, "__RPCNetworkDestroy"));
    EXPECT_NE(LogCapture::Text().find("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 77' could not be located."),
              std::string::npos);
}

TEST_F(NetworkInstantiateTest, AServerDestroysAViewOnlyForItsOwner)
{
    LogCapture log;
    // Player 2 of batches 2 and 3; the prefab's views have scene IDs, the server's.
    const NetKit::SystemAddress other = Address("10.0.0.3", 7000);
    m_Manager->ProcessPacket(PacketFrom(other, Message(131, {1})));
    GameObject* owned = CreateGameObject("Owned", "Transform", "NetworkView", nullptr);
    ViewOf(*owned).SetViewID(NetworkViewID{0, 5, NetworkViewID::kAllocated});
    // Neither sender owns the ID it names: 5 lies in a batch of player 1, not of player 2, and a
    // scene ID belongs to the server, whoever asks.
    const struct
    {
        NetKit::SystemAddress sender;
        NetworkViewID viewID;
        const char* refusal;
    } cases[] = {
        {other, NetworkViewID{0, 5, NetworkViewID::kAllocated},
         "Network.Destroy of view ID 'AllocatedID: 5' from player 2, who does not own it, was ignored."},
        {m_Sender, NetworkViewID{0, 8, NetworkViewID::kScene},
         "Network.Destroy of view ID 'SceneID: 8 Level Prefix: 0' from player 1, who does not own it, was ignored."},
    };
    for (const auto& row : cases)
    {
        NetKit::BitStream destroy;
        WriteViewID(row.viewID, destroy);
        m_Manager->ReceiveNetworkDestroy(CallFrom(row.sender, destroy, "__RPCNetworkDestroy"));
        EXPECT_NE(LogCapture::Text().find(row.refusal), std::string::npos) << LogCapture::Text();
    }
    // A destroy disables the object's behaviours at once; the object goes at the end of the frame.
    EXPECT_TRUE(ViewOf(*owned).GetEnabled());
    EXPECT_TRUE(ViewOf(*m_Prefab).GetEnabled());

    NetKit::BitStream destroy;
    WriteViewID(NetworkViewID{0, 5, NetworkViewID::kAllocated}, destroy);
    m_Manager->ReceiveNetworkDestroy(CallFrom(m_Sender, destroy, "__RPCNetworkDestroy"));
    EXPECT_FALSE(ViewOf(*owned).GetEnabled());
    // The first and the last match being the same means the text occurs once, and that one is from
    // the scene ID row. The owner's own destroy has added no refusal.
    EXPECT_EQ(LogCapture::Text().find("from player 1, who does not own it"), LogCapture::Text().rfind("from player 1, who does not own it"));
}

TEST_F(NetworkInstantiateTest, TheServerHandsOutItsOwnViewIDs)
{
    const NetworkViewID first = m_Manager->AllocateViewID();
    const NetworkViewID second = m_Manager->AllocateViewID();
    EXPECT_FALSE(first.IsUnassigned());
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_TRUE(m_Manager->IsMine(first));
}
} // namespace
