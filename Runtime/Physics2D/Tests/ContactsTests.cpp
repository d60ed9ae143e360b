/*
 * Checks when pairs of 2D colliders get enter, stay and exit messages, and that the listener keeps
 * one correct record for each touching pair. Most tests build objects with recorders, step the
 * simulation and compare the shared message list. Others step the Box2D world directly, which
 * updates records without sending messages, and then look at the records or ask for the report
 * themselves. The message list, the settings and the layer matrix outlive a single test, so
 * whatever changes them clears or restores them.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <algorithm>

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

namespace
{
// One field of the 2D settings as a file would store it.
template<class T>
struct SettingsField
{
    const char* name;
    T value;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The name given at run time is the key of the stored value, so this one struct can stand
        // for a file with any single field.
        transfer.Transfer(value, name);
    }
};

// Sets one field of the running 2D settings the way a loaded file would.
template<class T>
void SetSettingsField(const char* name, T value)
{
    SettingsField<T> field{name, value};
    CheckedReadFrom(field, *GetPhysics2DSettings());
}

class ContactsTest : public Physics2DTest
{
protected:
    // The list is static and would otherwise still hold the lines of the test before.
    void SetUp() override { ContactMessages().clear(); }
    void TearDown() override
    {
        SetSettingsField("m_ChangeStopsCallbacks", false);
        Physics2DTest::TearDown();
    }

    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size, bool trigger)
    {
        auto* box = AddCollider<BoxCollider2D>(gameObject, kBoxCollider2DClassID);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        // Rebuilds the fixtures, so the new size and trigger flag are in the world before the next
        // step.
        box->Recreate(false, nullptr);
        return box;
    }

    // A body without gravity moving at velocity, with a box and a recorder.
    Rigidbody2D* MakeMover(const char* name, const Vector3f& position, const Vector2f& velocity, bool kinematic = false)
    {
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody2D* body = AddBody(*gameObject);
        body->SetGravityScale(0.0f);
        body->SetIsKinematic(kinematic);
        AddBox(*gameObject, Vector2f(1.0f, 1.0f), false);
        // The label equals the object's name, so a mover's lines read like
        // OnTriggerEnter2D:Player:Coin.
        AddRecorder(*gameObject, name);
        body->SetVelocity(velocity);
        return body;
    }

    static Collider2D* ColliderOf(Component& component)
    {
        // Asking by the base class ID finds the collider whatever its concrete type is.
        return static_cast<Collider2D*>(component.GetGameObject().QueryComponentByType(kCollider2DClassID));
    }

    static int Count(const std::string& message)
    {
        return int(std::count(ContactMessages().begin(), ContactMessages().end(), message));
    }
};

TEST_F(ContactsTest, ATwoFixtureColliderThroughATriggerGetsOneEnterStaysAndOneExit)
{
    GameObject* runner = MakeObject("Runner", Vector3f(-3.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*runner);
    body->SetGravityScale(0.0f);
    auto* compound = AddCollider<PolygonCollider2D>(*runner, kPolygonCollider2DClassID);
    compound->GetPolygon().ResizePathList(2);
    // Two bars, each 0.4 wide, with a gap of 0.2 between them. The gate is 0.3 wide, so one bar
    // reaches it before the other has left. The pair of colliders therefore touches without a
    // break, and the second fixture must not cause another enter.
    compound->GetPolygon().ReplacePath(0, {{-0.5f, -0.5f}, {-0.1f, -0.5f}, {-0.1f, 0.5f}, {-0.5f, 0.5f}});
    compound->GetPolygon().ReplacePath(1, {{0.1f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0.1f, 0.5f}});
    compound->Recreate(false, nullptr);
    ASSERT_EQ(2u, compound->GetFixtures().size());
    AddRecorder(*runner, "runner");
    GameObject* gate = MakeObject("Gate", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(*gate, Vector2f(0.3f, 3.0f), true);
    AddRecorder(*gate, "gate");

    // The pair overlaps while the runner moves from x = -0.65 to 0.65, which takes 0.26 seconds at
    // speed 5. That leaves time for at least the five stays expected below.
    body->SetVelocity(Vector2f(5.0f, 0.0f));
    Step(60);
    EXPECT_EQ(1, Count("OnTriggerEnter2D:runner:Gate"));
    EXPECT_EQ(1, Count("OnTriggerExit2D:runner:Gate"));
    EXPECT_EQ(1, Count("OnTriggerEnter2D:gate:Runner"));
    EXPECT_EQ(1, Count("OnTriggerExit2D:gate:Runner"));
    EXPECT_GE(Count("OnTriggerStay2D:runner:Gate"), 5);
    // Both sides hear the enter first and the exit last.
    const auto& messages = ContactMessages();
    // Two enters and two exits are the least that can be there, one for each side, and the loops
    // below look at exactly those ends of the list.
    ASSERT_GE(messages.size(), 4u);
    for (size_t i : {size_t(0), size_t(1)})
        EXPECT_EQ(0u, messages[i].find("OnTriggerEnter2D")) << messages[i];
    for (size_t i : {messages.size() - 2, messages.size() - 1})
        EXPECT_EQ(0u, messages[i].find("OnTriggerExit2D")) << messages[i];
}

TEST_F(ContactsTest, AContactThatBeginsAndEndsBetweenTwoReportsSendsNothing)
{
    Rigidbody2D* mover = MakeMover("Mover", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f));
    GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
    Collider2D* zoneBox = AddBox(*zone, Vector2f(2.0f, 2.0f), true);
    b2World& world = *GetPhysics2DWorld();
    // Stepping the world directly starts the contact and makes its record, but reports nothing, so
    // the pair is still unannounced.
    world.Step(kStep, 8, 3);
    ASSERT_NE(nullptr, GetPhysics2DCollisionListener()->FindRecord(zoneBox, ColliderOf(*mover)));
    // Moves the box far outside the zone, so the next step ends the contact before its enter was
    // sent. The report then has to drop the record without an enter or an exit.
    mover->GetBody()->SetTransform(b2Vec2(50.0f, 0.0f), 0.0f);
    world.Step(kStep, 8, 3);
    GetPhysics2DCollisionListener()->ReportContacts();
    EXPECT_TRUE(ContactMessages().empty());
    EXPECT_EQ(0u, GetPhysics2DCollisionListener()->GetRecordCount());
}

TEST_F(ContactsTest, SleepingPairsSendNoStayWhileAStaticSideKeepsStaying)
{
    // The ground's top is at -0.5, and the boxes are centred at 0 and 1, so the stack starts out
    // touching and can settle to sleep without a fall.
    GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -1.0f, 0.0f));
    AddBox(*ground, Vector2f(10.0f, 1.0f), false);
    GameObject* lower = MakeObject("Lower", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* lowerBody = AddBody(*lower);
    AddBox(*lower, Vector2f(1.0f, 1.0f), false);
    AddRecorder(*lower, "lower");
    GameObject* upper = MakeObject("Upper", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody2D* upperBody = AddBody(*upper);
    AddBox(*upper, Vector2f(1.0f, 1.0f), false);
    Step(250);
    ASSERT_TRUE(lowerBody->IsSleeping());
    ASSERT_TRUE(upperBody->IsSleeping());
    ContactMessages().clear();
    Step();
    // The recorder sits on the lower box and would hear of both neighbours. Lower and upper both
    // sleep, so that pair is silent; the ground has no body of its own that could sleep, so its
    // pair goes on sending stay.
    EXPECT_EQ(std::vector<std::string>{"OnCollisionStay2D:lower:Ground"}, ContactMessages());
}

TEST_F(ContactsTest, KinematicBodiesTriggerStaticTriggersButSolidNonDynamicCollidersNeverTouch)
{
    GameObject* trigger = MakeObject("Trigger", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(*trigger, Vector2f(1.0f, 1.0f), true);
    MakeMover("Kinematic", Vector3f(-2.0f, 0.0f, 0.0f), Vector2f(5.0f, 0.0f), true);
    // Solid pairs without a dynamic body, and two triggers on the ground body.
    MakeMover("SolidA", Vector3f(10.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f), true);
    // The solid boxes are one unit wide and half a unit apart, and the wall overlaps both. Both
    // movers carry recorders labelled with their names, so a message from any of these pairs would
    // contain the word searched for below.
    MakeMover("SolidB", Vector3f(10.5f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f), true);
    AddBox(*MakeObject("Wall", Vector3f(10.2f, 0.2f, 0.0f)), Vector2f(1.0f, 1.0f), false);
    GameObject* groundTrigger = MakeObject("GroundTrigger", Vector3f(20.0f, 0.0f, 0.0f));
    // This trigger and OtherTrigger overlap, but neither object has a Rigidbody2D. Both hang on
    // the one ground body, and Box2D makes no contact between fixtures of the same body.
    AddBox(*groundTrigger, Vector2f(1.0f, 1.0f), true);
    AddRecorder(*groundTrigger, "groundTrigger");
    AddBox(*MakeObject("OtherTrigger", Vector3f(20.2f, 0.0f, 0.0f)), Vector2f(1.0f, 1.0f), true);

    // The moving box overlaps the trigger from x = -1 to 1 and has to come out on the far side
    // within these steps for the exit to be counted.
    Step(40);
    EXPECT_EQ(1, Count("OnTriggerEnter2D:Kinematic:Trigger"));
    EXPECT_EQ(1, Count("OnTriggerExit2D:Kinematic:Trigger"));
    for (const std::string& message : ContactMessages())
    {
        EXPECT_EQ(std::string::npos, message.find("Solid")) << message;
        EXPECT_EQ(std::string::npos, message.find("groundTrigger")) << message;
    }
}

TEST_F(ContactsTest, ABodyAndColliderOnOneObjectGetEachMessageOnce)
{
    MakeMover("Player", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f));
    AddBox(*MakeObject("Coin", Vector3f(0.2f, 0.0f, 0.0f)), Vector2f(0.5f, 0.5f), true);
    Step();
    // Comparing the whole list catches a second copy of the enter, which could arise if the
    // message went out once for the body and once for the collider on the same object.
    EXPECT_EQ(std::vector<std::string>{"OnTriggerEnter2D:Player:Coin"}, ContactMessages());
}

TEST_F(ContactsTest, ARebuildDuringAContactContinuesItAndDisablingEndsItSilently)
{
    Rigidbody2D* player = MakeMover("Player", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f));
    AddBox(*MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f)), Vector2f(3.0f, 3.0f), true);
    Step();
    ASSERT_EQ(std::vector<std::string>{"OnTriggerEnter2D:Player:Zone"}, ContactMessages());
    ContactMessages().clear();
    // A new offset means new fixtures, so Box2D ends the old contact and begins another. The box
    // still lies inside the zone, and the listener has to treat this as the same touch: a stay,
    // with no exit and no second enter.
    ColliderOf(*player)->SetOffset(Vector2f(0.1f, 0.0f));
    Step();
    EXPECT_EQ(std::vector<std::string>{"OnTriggerStay2D:Player:Zone"}, ContactMessages());

    ContactMessages().clear();
    ColliderOf(*player)->SetEnabled(false);
    // Disabling the collider removes its fixtures. Neither an exit nor a stay may follow, and the
    // second step would show one that came late.
    Step(2);
    EXPECT_TRUE(ContactMessages().empty());
}

TEST_F(ContactsTest, WithChangeStopsCallbacksAReactionThatDisablesAColliderStopsTheRestOfTheEntry)
{
    for (bool changeStops : {false, true})
    {
        SetSettingsField("m_ChangeStopsCallbacks", changeStops);
        ContactMessages().clear();
        Rigidbody2D* player = MakeMover("Player", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f));
        GameObject* spike = MakeObject("Spike", Vector3f(0.0f, 0.0f, 0.0f));
        Collider2D* spikeBox = AddBox(*spike, Vector2f(1.0f, 1.0f), true);
        // Whichever side hears first disables the spike.
        auto disableSpike = [spikeBox] { spikeBox->SetEnabled(false); };
        AddRecorder(*spike, "spike")->m_Reaction = disableSpike;
        static_cast<ContactRecorder*>(player->GetGameObject().QueryComponentByType(kContactRecorderClassID))->m_Reaction =
            disableSpike;
        Step();
        // The other side hears of the cancelled entry, as stay, only while changes do not stop callbacks.
        const std::vector<std::string>& heard = ContactMessages();
        // The first line is the enter that set off the reaction. If changes stop callbacks, it is
        // the only one; otherwise the other side is still told, and by then the pair's state reads
        // as stay.
        ASSERT_EQ(changeStops ? 1u : 2u, heard.size()) << "change stops " << changeStops;
        EXPECT_EQ(0u, heard[0].find("OnTriggerEnter2D:"));
        if (!changeStops)
        {
            EXPECT_EQ(0u, heard[1].find("OnTriggerStay2D:"));
        }
        // Both objects go before the next pass, which places a new pair on the same spot.
        DestroyObjectImmediately(&player->GetGameObject(), false);
        DestroyObjectImmediately(spike, false);
    }
}

TEST_F(ContactsTest, APairIsRefusedWhenEitherMatrixEntryIgnoresTheOtherLayer)
{
    std::vector<uint32_t>& matrix = GetPhysics2DSettings()->GetLayerCollisionMatrix();
    // Clears one direction only: layer 3 ignores layer 5, while the entry of layer 5 still accepts
    // layer 3. The loop puts the body on each of the two layers in turn, so the refusal may not
    // depend on which side's entry is looked up.
    matrix[3] &= ~(1u << 5);
    for (uint32_t bodyLayer : {3u, 5u})
    {
        ContactMessages().clear();
        Rigidbody2D* player = MakeMover("Player", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(0.0f, 0.0f));
        player->GetGameObject().SetLayer(bodyLayer);
        GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
        zone->SetLayer(bodyLayer == 3u ? 5u : 3u);
        AddBox(*zone, Vector2f(2.0f, 2.0f), true);
        Step(2);
        EXPECT_TRUE(ContactMessages().empty()) << "body layer " << bodyLayer;
        DestroyObjectImmediately(&player->GetGameObject(), false);
        DestroyObjectImmediately(zone, false);
    }
    // The matrix belongs to the running settings, so the bit is set again for later tests. The
    // expectation in the loop does not leave the test, so this line is reached even if it fails.
    matrix[3] = 0xFFFFFFFFu;
}
} // namespace

TEST_F(ContactsTest, EveryPairKeepsItsRecordWhileOthersAreErasedInAnyOrder)
{
    // Twenty overlapping triggers make 190 pairs, enough to grow the pair index several times.
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < 20; ++i)
    {
        GameObject* gameObject = MakeObject(("Trigger" + std::to_string(i)).c_str(), Vector3f(0.01f * float(i), 0.0f, 0.0f));
        // Each trigger needs a body of its own, since colliders without one share the ground body
        // and would not touch each other. The positions differ by 0.19 at most and the boxes are
        // one unit wide, so every pair overlaps.
        AddBody(*gameObject)->SetGravityScale(0.0f);
        colliders.push_back(AddBox(*gameObject, Vector2f(1.0f, 1.0f), true));
    }
    Step();
    CollisionListener2D& listener = *GetPhysics2DCollisionListener();
    ASSERT_EQ(190u, listener.GetRecordCount());

    std::vector<bool> erased(colliders.size(), false);
    size_t left = colliders.size();
    for (size_t k = 0; k < colliders.size(); ++k)
    {
        // 7 and 20 have no common factor, so k * 7 modulo 20 visits every index once, but in
        // scattered order: 0, 7, 14, 1, 8 and so on. Records thus vanish from the middle as well
        // as from the ends.
        const size_t victim = (k * 7) % colliders.size();
        listener.DestroyColliderContacts(colliders[victim]);
        erased[victim] = true;
        --left;
        // The colliders left over still form n * (n - 1) / 2 pairs: 190 at first, then 19 * 18 / 2
        // = 171. No step runs in between, so the world cannot begin the erased contacts again.
        ASSERT_EQ(left * (left - 1) / 2, listener.GetRecordCount()) << "after erasing " << victim;
        for (size_t a = 0; a < colliders.size(); ++a)
        {
            for (size_t b = a + 1; b < colliders.size(); ++b)
            {
                // Asked with the later collider first: a pair has to be found in either order. The
                // check below accepts the collider on side A or on side B, but not on both.
                const Collision2DRecord* record = listener.FindRecord(colliders[b], colliders[a]);
                ASSERT_EQ(!erased[a] && !erased[b], record != nullptr) << a << "-" << b << " after erasing " << victim;
                if (record != nullptr)
                    EXPECT_TRUE((record->colliderA == colliders[a]) != (record->colliderB == colliders[a]));
            }
        }
    }
}

TEST_F(ContactsTest, EveryPreSolveFillsItsOwnPairsRecordWhileTheRecordsAreReordered)
{
    // A hundred circles dropped into a box begin and end contacts every step, so the records'
    // order drifts from the pre-solve's and they are put back into it again and again.
    std::vector<Collider2D*> colliders;
    std::vector<GameObject*> walls = {MakeObject("Floor", Vector3f(0.0f, -0.5f, 0.0f)), MakeObject("Left", Vector3f(-3.5f, 5.0f, 0.0f)),
                                      MakeObject("Right", Vector3f(3.5f, 5.0f, 0.0f))};
    colliders.push_back(AddBox(*walls[0], Vector2f(8.0f, 1.0f), false));
    colliders.push_back(AddBox(*walls[1], Vector2f(1.0f, 12.0f), false));
    colliders.push_back(AddBox(*walls[2], Vector2f(1.0f, 12.0f), false));
    for (int i = 0; i < 100; ++i)
    {
        // Rows of ten, 0.5 apart, with every odd row shifted by 0.25. Ball 13 is column 3 of row
        // 1: x = -2.5 + 1.5 + 0.25 = -0.75 and y = 1.0. With a radius of 0.24 no ball touches
        // another at the start, so contacts begin as they fall.
        const float x = -2.5f + 0.5f * float(i % 10) + (i / 10 % 2 == 1 ? 0.25f : 0.0f);
        GameObject* ball = MakeObject(("Ball" + std::to_string(i)).c_str(), Vector3f(x, 0.5f + 0.5f * float(i / 10), 0.0f));
        AddBody(*ball);
        auto* circle = AddCollider<CircleCollider2D>(*ball, kCircleCollider2DClassID);
        circle->SetRadius(0.24f);
        circle->Recreate(false, nullptr);
        colliders.push_back(circle);
    }

    CollisionListener2D& listener = *GetPhysics2DCollisionListener();
    size_t mostRecords = 0;
    for (int step = 0; step < 100; ++step)
    {
        Step();
        mostRecords = std::max(mostRecords, listener.GetRecordCount());
        size_t found = 0;
        // Looks up every possible pair, 5253 of them for 103 colliders, and counts the hits. If
        // the count differs from the listener's own, a record was lost from the index or belongs
        // to no pair of these colliders.
        for (size_t a = 0; a < colliders.size(); ++a)
        {
            for (size_t b = a + 1; b < colliders.size(); ++b)
            {
                const Collision2DRecord* record = listener.FindRecord(colliders[a], colliders[b]);
                if (record == nullptr)
                    continue;
                ++found;
                ASSERT_TRUE((record->colliderA == colliders[a] && record->colliderB == colliders[b]) ||
                            (record->colliderA == colliders[b] && record->colliderB == colliders[a]));
                // The direction is checked only where the pair is in its stay state and has
                // contact points to take a normal from.
                if (record->state != kContactStay || record->pointCount == 0)
                    continue;
                // The normal points from A to B, as the two bodies still lie.
                const Vector3f apart = PositionOf(*record->colliderB) - PositionOf(*record->colliderA);
                // Only the sign is tested, since a wall's centre is not in line with the ball. For
                // a ball at (-2.76, 0.3) against the left wall at (-3.5, 5), a normal of (1, 0)
                // from wall to ball gives 0.74. A record filled with another pair's data or with
                // swapped sides can turn this negative.
                EXPECT_GT(record->normal.x * apart.x + record->normal.y * apart.y, 0.0f)
                    << "step " << step << ": " << record->colliderA->GetGameObject().GetName() << "-"
                    << record->colliderB->GetGameObject().GetName();
            }
        }
        ASSERT_EQ(listener.GetRecordCount(), found) << "step " << step;
    }
    // Makes sure the pile really produced a large set of records; with few contacts the checks
    // above would pass without any real reordering.
    EXPECT_GT(mostRecords, 100u);
}

TEST_F(ContactsTest, ARecordsRelativeVelocityIsItsSideBMinusItsSideAInEitherMakingOrder)
{
    for (bool leftFirst : {true, false})
    {
        SCOPED_TRACE(leftFirst ? "left made first" : "right made first");
        // Each case in a lane of its own.
        const float lane = leftFirst ? 0.0f : 10.0f;
        Rigidbody2D* left = nullptr;
        // Which collider becomes side A can depend on which was made first, so both orders are run
        // and the expected sign is taken from the record itself.
        if (leftFirst)
            left = MakeMover("Left", Vector3f(-1.2f, lane, 0.0f), Vector2f(3.0f, 0.0f));
        Rigidbody2D* right = MakeMover("Right", Vector3f(1.2f, lane, 0.0f), Vector2f(-2.0f, 0.0f));
        if (!leftFirst)
            left = MakeMover("Left", Vector3f(-1.2f, lane, 0.0f), Vector2f(3.0f, 0.0f));
        b2World& world = *GetPhysics2DWorld();
        const Collision2DRecord* record = nullptr;
        // Stops at the first step that makes a record. The boxes start 1.4 apart and close at
        // speed 5, so that takes about 0.28 seconds.
        for (int i = 0; i < 40 && record == nullptr; ++i)
        {
            world.Step(kStep, 8, 3);
            record = GetPhysics2DCollisionListener()->FindRecord(ColliderOf(*left), ColliderOf(*right));
        }
        ASSERT_NE(nullptr, record);
        // Taken before the solver: the approach speed, 5, signed by which side is A.
        const float expected = record->colliderA == ColliderOf(*left) ? -5.0f : 5.0f;
        EXPECT_NEAR(expected, record->relativeVelocity.x, 1e-3f);
        EXPECT_NEAR(0.0f, record->relativeVelocity.y, 1e-3f);
    }
}
