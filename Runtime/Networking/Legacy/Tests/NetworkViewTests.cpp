/*
 * Exercises the state synchronization of network views in both directions, plus scope, the
 * serializers of observed classes and the choice of scene IDs outside play mode. Outgoing states
 * are triggered by moving the fixture's time and updating the manager, then read from raw peers;
 * incoming ones are built by hand and passed straight to ProcessPacket with a chosen sender
 * address. Identifier 128 marks an initial state and 127 an update, and an update is only usable
 * once the receiver has had an initial one. Created objects are collected in a shared list, which
 * the fixture empties into destruction after the test.
 */
#include "Runtime/Networking/Legacy/Tests/ManagerTestFixture.h"

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using namespace ManagerTest;
using namespace std::chrono_literals;

NetworkViewID AllocatedID(uint32_t id) { return NetworkViewID{0, id, NetworkViewID::kAllocated}; }
NetworkViewID SceneIDOf(uint32_t id) { return NetworkViewID{0, id, NetworkViewID::kScene}; }

// The identifier of a stamped state packet.
uint8_t StateIdentifier(const NetKit::Packet& packet) { return packet.data.size() > 9 ? packet.data[9] : 0; }

// The floats of a Transform's full state after the header (10 bytes) and a 16-bit view ID.
std::vector<float> FullTransformState(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data.data(), packet.data.size());
    // Holds only for view IDs that encode in 16 bits; one in the 32-bit form would move the floats
    // two bytes further on.
    stream.IgnoreBits(12 * 8);
    // Three floats of position, four of rotation with w last, three of scale.
    std::vector<float> values(10);
    for (float& value : values)
        stream.ReadFloat(value);
    return values;
}

// A state packet as a sender builds it: stamp, identifier, view ID and a Transform's pose,
// written by a packer against previous (recording into next) or whole without.
NetKit::Packet StatePacket(const NetKit::SystemAddress& sender, uint8_t identifier, const NetworkViewID& viewID,
                           Vector3f position, const std::vector<uint8_t>* previous, std::vector<uint8_t>* next)
{
    NetKit::BitStream stream;
    stream.WriteTimeStamp(1000);
    stream.WriteU8(identifier);
    WriteViewID(viewID, stream);
    // With previous null the packer writes every value. With a previous buffer the receiver must
    // hold the same baseline, or it decodes the update against the wrong values.
    DeltaStatePacker packer(false, &stream, previous, next);
    Quaternionf rotation = Quaternionf::identity();
    Vector3f scale(1.0f, 1.0f, 1.0f);
    // The stream has no field names, so position, rotation and scale must come in the order in
    // which the receiving view reads them.
    packer.SerializeVector3(position, 1e-5f);
    packer.SerializeQuaternion(rotation, 1e-4f);
    packer.SerializeVector3(scale, 1e-5f);
    return PacketFrom(sender, Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()));
}

// Fixture for tests that need views in a running manager. Objects made through MakeView are
// cleaned up by it; a test that creates its own has to add them to m_Objects, and must not destroy
// a listed object itself, since TearDown would destroy it again.
class NetworkViewTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        // Comes after the base set-up and puts the realtime clock under the test's control, so
        // that sends depend on SendStates and not on how fast the machine runs.
        TimeManager::SetRealtimeClock(&FakeClock);
    }

    void TearDown() override
    {
        // The views go while the base fixture is still up, before its own teardown runs.
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        NetworkManagerTest::TearDown();
    }

    NetworkView& MakeView(const NetworkViewID& viewID, const Vector3f& position, const char* observedClass = nullptr)
    {
        // The class list ends at the first null, so a null observedClass simply closes it early
        // and the object gets just a Transform and a NetworkView.
        GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", observedClass, nullptr);
        m_Objects.push_back(object);
        object->GetTransform()->SetPosition(position);
        auto& view = *static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
        // Without a class name the view watches its own Transform, which is why most tests can
        // provoke a state by moving the object.
        view.SetObserved(observedClass != nullptr ? object->QueryComponentByType(Object::StringToClassID(observedClass))
                                                  : object->GetTransform());
        view.SetViewID(viewID);
        return view;
    }

    Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().GetTransform(); }

    // One state send of the manager's update.
    void SendStates()
    {
        // Time moves first, so the update runs a full second after the previous one and finds a
        // send due.
        s_Now += 1.0;
        m_Manager->UpdateNetwork();
    }

    // The next state packet within a short wait, or none.
    std::optional<NetKit::Packet> NextState(RawPeer& raw, std::chrono::milliseconds wait = 1500ms)
    {
        // Measured in real time, not in s_Now, because the raw peers receive over an actual
        // connection.
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end)
        {
            std::optional<NetKit::Packet> packet = Next(raw, 50ms);
            // Packets with other identifiers are dropped here for good. A test that also wants one
            // of those has to fetch it before asking for a state.
            if (packet && (StateIdentifier(*packet) == 127 || StateIdentifier(*packet) == 128))
                return packet;
        }
        return std::nullopt;
    }

    // The identifier of the next state the raw peer gets, 0 when none comes.
    uint8_t NextStateIdentifier(RawPeer& raw)
    {
        std::optional<NetKit::Packet> packet = NextState(raw);
        return packet ? StateIdentifier(*packet) : 0;
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(NetworkViewTest, TheClassMarksItselfAtStartUp)
{
    const ClassRecord* record = Object::GetClassRecord(kNetworkViewClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->flags & kClassRecordMarkedFlag, 0u);
    // The counter-check: the flag proves something about NetworkView only if another class, here
    // the manager's, lacks it.
    EXPECT_EQ(Object::GetClassRecord(kNetworkManagerClassID)->flags & kClassRecordMarkedFlag, 0u);
}

TEST_F(NetworkViewTest, AServerSendsInitialStatesThenChangesToEveryoneButTheOwner)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    RawPeer owner, other;
    // The order of joining decides the player numbers: owner becomes player 1 and other player 2.
    // Swapping the two lines would hand ID 5 to the wrong peer.
    ASSERT_TRUE(Join(owner));
    ASSERT_TRUE(Join(other));
    // Batch 0 went to player 1, the owner.
    NetworkView& view = MakeView(AllocatedID(5), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(view.HasOwner());

    SendStates();
    // The expected packet is awaited first. Once it has come, the send is known to have happened,
    // so a short wait is enough to show that the owner got nothing.
    EXPECT_EQ(NextStateIdentifier(other), 128);
    EXPECT_FALSE(NextState(owner, 300ms));

    // Nothing changed beyond the epsilons: no update, but a newcomer gets its initial state.
    TransformOf(view).SetPosition(Vector3f(1.000001f, 2.0f, 3.0f));
    // The move above is about 0.000001, a tenth of the 0.00001 tolerance that StatePacket uses for
    // positions. Joining before the send makes this peer the only one that still lacks an initial
    // state.
    RawPeer late;
    ASSERT_TRUE(Join(late));
    SendStates();
    EXPECT_EQ(NextStateIdentifier(late), 128);
    EXPECT_FALSE(NextState(other, 300ms));

    // A change goes as an update to those who had their initial state, as an initial state to a
    // newcomer of the same send.
    TransformOf(view).SetPosition(Vector3f(4.0f, 2.0f, 3.0f));
    RawPeer last;
    ASSERT_TRUE(Join(last));
    SendStates();
    EXPECT_EQ(NextStateIdentifier(other), 127);
    EXPECT_EQ(NextStateIdentifier(last), 128);
    EXPECT_FALSE(NextState(owner, 300ms));

    // Unreliable mode sends every update whole, changed or not.
    view.SetStateSynchronization(NetworkView::kUnreliable);
    // The second pass is the one that matters: nothing moved since the first, yet the same whole
    // state has to arrive again.
    for (int pass = 0; pass < 2; ++pass)
    {
        SendStates();
        std::optional<NetKit::Packet> full = NextState(other);
        ASSERT_TRUE(full);
        EXPECT_EQ(StateIdentifier(*full), 127);
        // Ten bytes of header, two of view ID and ten floats of four bytes make 52; a state packed
        // as a difference would be shorter.
        ASSERT_EQ(full->data.size(), 10u + 2u + 40u);
        EXPECT_EQ(FullTransformState(*full), (std::vector<float>{4.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

TEST_F(NetworkViewTest, AClientAppliesStatesOfTheServerAfterAnInitialOne)
{
    RawPeer server;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.Port(), ""), 0);
    std::optional<NetKit::Packet> init = WaitFor(server, 131);
    ASSERT_TRUE(init);
    const NetKit::SystemAddress client = init->systemAddress;
    ASSERT_TRUE(server.Send(Message(129, {1, 0, 1, 50, 2, 0, 1}), client));
    // The reply is handled only while the manager is pumped, and the server address and ID
    // ownership used below depend on it.
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->IsClient(); }));
    const NetKit::SystemAddress serverAddress = m_Manager->GetServerAddress();

    NetworkView& view = MakeView(SceneIDOf(1), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(view.HasOwner());
    // The sender's baseline, still empty because no initial state has gone out yet.
    std::vector<uint8_t> sent;
    LogCapture log;
    std::vector<uint8_t> unused;
    m_Manager->ProcessPacket(StatePacket(serverAddress, 127, SceneIDOf(1), Vector3f(5.0f, 0.0f, 0.0f), &sent, &unused));
    EXPECT_NE(LogCapture::Text().find("Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has ever "
                                      "been sent. Ignoring message."),
              std::string::npos);
    // The refused update must leave the Transform alone, not just log a message.
    EXPECT_EQ(TransformOf(view).GetPosition().x, 0.0f);

    std::vector<uint8_t> next;
    m_Manager->ProcessPacket(StatePacket(serverAddress, 128, SceneIDOf(1), Vector3f(2.0f, 0.0f, 0.0f), nullptr, &next));
    EXPECT_EQ(TransformOf(view).GetPosition().x, 2.0f);
    // What the initial state recorded becomes the baseline of the following update, and next is
    // emptied to record afresh. This mirrors the receiver, which now holds x = 2 and has to arrive
    // at 3 from the difference.
    sent = next;
    next.clear();
    m_Manager->ProcessPacket(StatePacket(serverAddress, 127, SceneIDOf(1), Vector3f(3.0f, 0.0f, 0.0f), &sent, &next));
    EXPECT_EQ(TransformOf(view).GetPosition().x, 3.0f);

    // Another system's state is not taken, nor a state for a view this client owns.
    m_Manager->ProcessPacket(StatePacket(Address("10.0.0.5", 7000), 128, SceneIDOf(1), Vector3f(9.0f, 0.0f, 0.0f), nullptr, &unused));
    // The stranger's packet is a valid initial state for an existing view, so only its sender
    // address can be the reason that x stays at 3 and does not become 9.
    EXPECT_EQ(TransformOf(view).GetPosition().x, 3.0f);
    NetworkView& own = MakeView(AllocatedID(60), Vector3f(0.0f, 0.0f, 0.0f));
    // With batches of 50, ID 60 falls in batch 1, which this client holds after the server's
    // reply. The sender is the real server this time, so ownership alone decides.
    EXPECT_TRUE(own.HasOwner());
    m_Manager->ProcessPacket(StatePacket(serverAddress, 128, AllocatedID(60), Vector3f(9.0f, 0.0f, 0.0f), nullptr, &unused));
    EXPECT_NE(LogCapture::Text().find("State update for an object this players owns has been received. Packet was ignored."),
              std::string::npos);
    EXPECT_EQ(TransformOf(own).GetPosition().x, 0.0f);

    // No view has scene ID 7. Two messages are expected, one from the lookup and one from the
    // state handling, and the packet must do no more than that.
    m_Manager->ProcessPacket(StatePacket(serverAddress, 128, SceneIDOf(7), Vector3f(9.0f, 0.0f, 0.0f), nullptr, &unused));
    EXPECT_NE(LogCapture::Text().find("View ID SceneID: 7 Level Prefix: 0 not found during lookup. Strange behaviour may occur"),
              std::string::npos);
    EXPECT_NE(LogCapture::Text().find("Received state update for view id' SceneID: 7 Level Prefix: 0' but the NetworkView doesn't exist"),
              std::string::npos);
}

TEST_F(NetworkViewTest, AServerTakesAViewsStateOnlyFromItsOwner)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    const NetKit::SystemAddress owner = Address("10.0.0.2", 7000);
    const NetKit::SystemAddress other = Address("10.0.0.3", 7000);
    LogCapture log;
    // Players 1 and 2; batches 0 and 1 are player 1's.
    m_Manager->ProcessPacket(PacketFrom(owner, Message(131, {1})));
    // Neither address has a real connection behind it; passing the join messages in directly is
    // enough to register the players, in this order.
    m_Manager->ProcessPacket(PacketFrom(other, Message(131, {1})));
    NetworkView& view = MakeView(AllocatedID(5), Vector3f(0.0f, 0.0f, 0.0f));
    NetworkView& scene = MakeView(SceneIDOf(1), Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<uint8_t> unused;

    // Player 2 is a known player and ID 5 an existing view, so the refusal rests on ownership
    // only.
    m_Manager->ProcessPacket(StatePacket(other, 128, AllocatedID(5), Vector3f(9.0f, 0.0f, 0.0f), nullptr, &unused));
    EXPECT_NE(LogCapture::Text().find("State update for view 'AllocatedID: 5' from player 2, who does not own it, was ignored."),
              std::string::npos);
    EXPECT_EQ(TransformOf(view).GetPosition().x, 0.0f);
    // Scene IDs belong to no player, as the allocator's owner 0 for them shows, so even player 1
    // cannot move this view.
    m_Manager->ProcessPacket(StatePacket(owner, 128, SceneIDOf(1), Vector3f(9.0f, 0.0f, 0.0f), nullptr, &unused));
    EXPECT_NE(LogCapture::Text().find("State update for view 'SceneID: 1 Level Prefix: 0' from player 1, who does not own it, was ignored."),
              std::string::npos);
    EXPECT_EQ(TransformOf(scene).GetPosition().x, 0.0f);

    // The same kind of packet from the right player goes through, which shows that the refusals
    // above were not caused by its format.
    m_Manager->ProcessPacket(StatePacket(owner, 128, AllocatedID(5), Vector3f(2.0f, 0.0f, 0.0f), nullptr, &unused));
    EXPECT_EQ(TransformOf(view).GetPosition().x, 2.0f);
}

TEST_F(NetworkViewTest, AnIndexBeyondTheScopeSetIsInScope)
{
    NetworkView& view = MakeView(SceneIDOf(1), Vector3f(0.0f, 0.0f, 0.0f));
    // No scope has been set yet, so index 9 lies beyond the set and takes the default.
    EXPECT_TRUE(view.IsInScope(9));
    LogCapture log;
    view.SetScope(12, false);
    EXPECT_FALSE(view.IsInScope(12));
    // Setting index 12 stretches the set over the indices before it. Those must be filled as in
    // scope, or hiding a view from one player would hide it from others too.
    EXPECT_TRUE(view.IsInScope(11));
    view.SetScope(12, true);
    EXPECT_TRUE(view.IsInScope(12));
}

// Stands in for the physics module: state is what a sending view reads, applied is what a
// receiving view hands back. Keeping them apart lets a test see that a value travelled through the
// stream.
struct FakePhysics : IPhysics
{
    IPhysics::RigidbodyState state{};
    IPhysics::RigidbodyState applied{};
    void SetRigidbodyState(Component&, const RigidbodyState& given) override { applied = given; }
    void GetRigidbodyState(const Component&, RigidbodyState& out) override { out = state; }
    Vector3f GetRigidbodyVelocity(const Component&) override { return state.velocity; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
};

struct FakeAnimation : IAnimationStateNetworkProvider
{
    std::vector<StateRecord> states;
    std::vector<StateRecord> read;
    int GetStateCount(Object&) override { return int(states.size()); }
    // Copies count records without checking it against states, so the caller must not ask for more
    // than GetStateCount returned.
    void WriteStates(Object&, StateRecord* records, int count) override { std::copy(states.begin(), states.begin() + count, records); }
    void ReadStates(Object&, const StateRecord* records, int count) override { read.assign(records, records + count); }
};

// The bits a view's full state (mode 2) takes after its header.
size_t StateBits(NetworkView& view)
{
    // Stays set on the view after the call, so a later send of the same view would be unreliable
    // too.
    view.SetStateSynchronization(NetworkView::kUnreliable);
    NetKit::BitStream stream;
    view.PackState(stream, nullptr, nullptr, 127, NetKit::Peer::GetTime());
    // Subtracts 96 bits, which is right for IDs in the 16-bit form only. The result is unsigned
    // and would wrap round if PackState wrote less than the header.
    return stream.GetNumberOfBitsUsed() - (10 + 2) * 8;
}

TEST_F(NetworkViewTest, EachObservedClassHasItsSerializer)
{
    FakePhysics physics;
    physics.state = {Vector3f(1.0f, 2.0f, 3.0f), {0.0f, 0.0f, 0.0f, 1.0f}, Vector3f(4.0f, 5.0f, 6.0f), Vector3f(7.0f, 8.0f, 9.0f)};
    SetIPhysics(&physics);
    NetworkView& body = MakeView(SceneIDOf(1), Vector3f(0.0f, 0.0f, 0.0f), "TestRigidbody");
    body.SetStateSynchronization(NetworkView::kUnreliable);
    NetKit::BitStream stream;
    EXPECT_TRUE(body.PackState(stream, nullptr, nullptr, 128, NetKit::Peer::GetTime()));
    NetKit::Packet packet = PacketFrom(Address("10.0.0.2", 7000), Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()));
    // Position 3, rotation 4, velocity 3 and angular velocity 3. The distinct numbers in the fake
    // state make swapped fields visible.
    std::vector<float> values(13);
    NetKit::BitStream reader(packet.data.data(), packet.data.size());
    reader.IgnoreBits(12 * 8);
    for (float& value : values)
        reader.ReadFloat(value);
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 0, 0, 0, 1, 4, 5, 6, 7, 8, 9}));
    // Back to the first float: ReceiveState expects the header and view ID to have been consumed
    // already.
    reader.SetReadOffset(12 * 8);
    body.ReceiveState(reader, NetworkMessageInfo{}, 128);
    // This is the last of the 13 floats, so it comes out as 9 only if the ones before it were read
    // in full.
    EXPECT_EQ(physics.applied.angularVelocity.z, 9.0f);
    // The fake is a local, while the view lives on until TearDown; a module pointer left set would
    // dangle there.
    SetIPhysics(nullptr);

    // Without a provider the animation writes nothing; with one, a bool and two floats a state.
    NetworkView& animation = MakeView(SceneIDOf(2), Vector3f(0.0f, 0.0f, 0.0f), "TestAnimation");
    EXPECT_EQ(StateBits(animation), 0u);
    FakeAnimation provider;
    provider.states = {{1, {}, 0.5f, 2.0f}, {0, {}, 0.0f, 0.0f}};
    SetIAnimationStateNetworkProvider(&provider);
    // Each state takes 1 + 32 + 32 = 65 bits, so two take 130, with no count or padding in
    // between.
    EXPECT_EQ(StateBits(animation), 2u * 65u);
    SetIAnimationStateNetworkProvider(nullptr);

    LogCapture log;
    NetworkView& unsupported = MakeView(SceneIDOf(3), Vector3f(0.0f, 0.0f, 0.0f), "NetworkMessageProbe");
    // The header is still written for an unsupported class; only the state after it is empty.
    EXPECT_EQ(StateBits(unsupported), 0u);
    EXPECT_NE(LogCapture::Text().find("Network View synchronization of  NetworkMessageProbe is not supported. Pack the state manually "
                                      "from a script."),
              std::string::npos);
}
} // namespace

namespace
{
// Switches play mode off for a scope. The destructor runs even when a failed assertion leaves the
// test early, so later tests find play mode on again. It sets true instead of a remembered value
// and therefore must not be nested.
class PlayModeOff
{
public:
    PlayModeOff() { SetIsPlayMode(false); }
    ~PlayModeOff() { SetIsPlayMode(true); }
};

TEST_F(NetworkViewTest, OutOfPlayModeViewsGetFreshSceneIDsAndInvalidOnesAreFixed)
{
    PlayModeOff editing;
    LogCapture log;
    auto viewOf = [](GameObject& object) { return static_cast<NetworkView*>(object.QueryComponentExactType(kNetworkViewClassID)); };
    GameObject* first = CreateGameObject("First", "Transform", "NetworkView", nullptr);
    GameObject* second = CreateGameObject("Second", "Transform", "NetworkView", nullptr);
    // Listed by hand because these objects bypass MakeView. The list must hold both before the
    // loop, which derives its expected IDs from the list's size.
    m_Objects = {first, second};
    EXPECT_EQ(viewOf(*first)->GetViewID(), SceneIDOf(1));
    EXPECT_EQ(viewOf(*second)->GetViewID(), SceneIDOf(2));

    // An allocated ID, and a scene ID another enabled view has, are replaced when the view wakes.
    for (const NetworkViewID& invalid : {AllocatedID(7), SceneIDOf(1)})
    {
        // Created inactive, so that the invalid ID can be put in place before the view wakes; the
        // check happens on Activate.
        GameObject* later = CreateGameObjectWithHideFlags("Later", false, 0, "Transform", "NetworkView", nullptr);
        m_Objects.push_back(later);
        viewOf(*later)->SetViewID(invalid);
        later->Activate();
        // The list already contains the new object: the first pass expects scene ID 3, the second
        // 4, each the next one after those in use.
        EXPECT_EQ(viewOf(*later)->GetViewID(), SceneIDOf(uint32_t(m_Objects.size()))) << invalid.ToString();
    }
    EXPECT_NE(LogCapture::Text().find("Fixing invalid scene view ID AllocatedID: 7"), std::string::npos);
}
} // namespace
