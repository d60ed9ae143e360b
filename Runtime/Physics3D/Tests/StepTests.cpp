/*
 * Runs the physics manager step by step and checks what scripts and transforms see afterwards. The
 * fixture attaches managed test scripts to scene objects; during a step they note the messages
 * they get in a managed log, which Drain fetches as text and ParseNotes turns into Note values to
 * compare. The log and the armed action of the Hostile script are reached through static managed
 * methods, so they outlive a single test: notes are drained before a step is measured, and a
 * Hostile action is disarmed after use.
 */
#include <sstream>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

// The fixed step as scripts see it: collision and trigger messages, the write-back, interpolation.
namespace
{
// One message a Reporter noted.
struct Note
{
    // All four are kept as the script printed them: the normal is text such as "(0,1,0)", or "-"
    // for a trigger message, which has none.
    std::string message, receiver, other, normal;
    bool operator==(const Note& o) const
    {
        return message == o.message && receiver == o.receiver && other == o.other && normal == o.normal;
    }
};

// Lets a failed comparison print the notes in words.
std::ostream& operator<<(std::ostream& stream, const Note& note)
{
    return stream << note.message << " " << note.receiver << " " << note.other << " " << note.normal;
}

// Entries end at ';' and their words at blanks, so "OnTriggerEnter Zone Ball -;" gives one note.
// An empty log gives no notes. A blank within an object name would shift the later fields, so the
// reporting objects here have one-word names.
std::vector<Note> ParseNotes(const std::string& log)
{
    std::vector<Note> notes;
    std::istringstream entries(log);
    std::string entry;
    while (std::getline(entries, entry, ';'))
    {
        std::istringstream words(entry);
        Note note;
        words >> note.message >> note.receiver >> note.other >> note.normal;
        notes.push_back(note);
    }
    return notes;
}

// Holds the script assets the tests attach. They are made anew for each test and must outlive the
// behaviours that point to them.
class StepTest : public Physics3DSceneTest
{
protected:
    void SetUp() override
    {
        // The order of the names fixes the index AddScript takes: 0 is Reporter, 1
        // ImmediateDestroyer, 2 Hostile.
        for (const char* name : {"Reporter", "ImmediateDestroyer", "Hostile"})
        {
            auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            script->Init("", name, "Physics3DTests", "Physics3DTests.dll", false);
            script->AwakeAfterLoad(kDefaultAwakeFromLoad);
            m_Scripts.push_back(script);
        }
        // Throws away notes an earlier test may have left in the managed log.
        Drain();
    }

    void TearDown() override
    {
        // The base class clears up first, while the scripts that its behaviours refer to still
        // exist.
        Physics3DSceneTest::TearDown();
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
    }

    // The script is set before the component joins the object, because the managed instance is
    // expected right after that. The object is then told that its set of handled messages is out
    // of date, since the new script may handle more of them.
    MonoBehaviour* AddScript(GameObject& gameObject, int which = 0)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(m_Scripts[size_t(which)]));
        gameObject.AddComponentInternal(behaviour);
        EXPECT_NE(nullptr, behaviour->GetInstance());
        gameObject.SetSupportedMessagesDirty();
        return behaviour;
    }

    // A static ground box whose top is at y = 0.
    GameObject* MakeGround(bool reporting = true)
    {
        // A box of height 1 centred at -0.5 reaches up to -0.5 + 0.5 = 0.
        GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        AddBox(*ground)->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        if (reporting)
            AddScript(*ground);
        return ground;
    }

    // Calls the static managed method without a receiver and hands its text over; the log is empty
    // afterwards, so two drains in a row never give the same note twice. A missing method or a
    // null result reads as an empty log.
    static std::string Drain()
    {
        ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Reporter");
        EXPECT_NE(nullptr, klass);
        ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Drain", 0) : nullptr;
        ScriptingException* exception = nullptr;
        ScriptingObject* text = method != nullptr ? ScriptingMethodInvoke(method, nullptr, nullptr, &exception) : nullptr;
        return text != nullptr ? ScriptingStringToStdString(static_cast<ScriptingString*>(text)) : "";
    }

    // Steps until a step delivers notes (at most count steps); answers them.
    std::vector<Note> StepUntilNotes(int count)
    {
        // The log is drained after each step, so the notes returned all come from one step. When
        // the steps run out the result is empty, which the callers' comparisons then catch.
        for (int i = 0; i < count; ++i)
        {
            Simulate();
            std::vector<Note> notes = ParseNotes(Drain());
            if (!notes.empty())
                return notes;
        }
        return {};
    }

    // Arms the Hostile scripts: the next time message arrives, action is done to target, times over.
    static void ArmHostile(const char* message, const char* action, const char* target, int times)
    {
        // ASSERT needs a function that returns void, and it leaves this helper alone: the calling
        // test goes on.
        ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Hostile");
        ASSERT_NE(nullptr, klass);
        ScriptingMethod* method = ScriptingClassFindMethod(klass, "Arm", 4);
        ASSERT_NE(nullptr, method);
        // The runtime takes strings as object references but a value type by address, so the int
        // goes in as a pointer to the parameter, which lives until the call is over.
        void* arguments[] = {ScriptingStringNew(message), ScriptingStringNew(action), ScriptingStringNew(target), &times};
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(nullptr, exception);
    }

    void Simulate(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetPhysicsManager()->Simulate(kStep);
    }

private:
    std::vector<MonoScript*> m_Scripts;
};
} // namespace

// Follows one contact through its whole life: the crate falls onto the ground, rests there for two
// steps and is then lifted away.
TEST_F(StepTest, BodiesTouchingGetEnterStayAndExitOnEachSideInSideOrder)
{
    MakeGround();
    GameObject* crate = MakeObject("Crate", Vector3f(0.0f, 0.6f, 0.0f));
    Rigidbody* body = AddBody(*crate);
    AddBox(*crate);
    AddScript(*crate);

    const std::vector<Note> enters = StepUntilNotes(30);
    ASSERT_EQ(2u, enters.size());
    // The normal points towards the receiver: up for the crate that lies on top, down for the
    // ground beneath it.
    const Note crateEnter{"OnCollisionEnter", "Crate", "Ground", "(0,1,0)"};
    const Note groundEnter{"OnCollisionEnter", "Ground", "Crate", "(0,-1,0)"};
    // Which body is side 0 is left open, so both orders pass here. The one found is kept in first,
    // and the later messages must follow it.
    EXPECT_TRUE((enters[0] == crateEnter && enters[1] == groundEnter) || (enters[0] == groundEnter && enters[1] == crateEnter))
        << enters[0] << " / " << enters[1];
    const std::string first = enters[0].receiver;

    for (int step = 0; step < 2; ++step)
    {
        Simulate();
        const std::vector<Note> stays = ParseNotes(Drain());
        ASSERT_EQ(2u, stays.size());
        EXPECT_EQ("OnCollisionStay", stays[0].message);
        EXPECT_EQ(first, stays[0].receiver) << "side 0 first in every step";
    }

    // At y = 5 the crate is far from the ground, so the very next step has to report the end of
    // the contact.
    body->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    Simulate();
    const std::vector<Note> exits = ParseNotes(Drain());
    ASSERT_EQ(2u, exits.size());
    EXPECT_EQ("OnCollisionExit", exits[0].message);
    EXPECT_EQ(first, exits[0].receiver);
    EXPECT_EQ("OnCollisionExit", exits[1].message);
    // The pose written back to the Transform is the simulated one.
    ExpectNear(body->GetPosition(), crate->GetTransform()->GetPosition());
}

// Only the zone carries a Reporter, so one enter and one stay make exactly two notes, and the
// enter must come first.
TEST_F(StepTest, ATriggerEnteredThisStepGetsItsFirstStayInTheSameStep)
{
    GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(*zone)->SetIsTrigger(true);
    AddScript(*zone);
    GameObject* ball = MakeObject("Ball", Vector3f(0.0f, 1.2f, 0.0f));
    AddBody(*ball);
    Add<SphereCollider>(*ball, kSphereColliderClassID);

    const std::vector<Note> notes = StepUntilNotes(30);
    ASSERT_EQ(2u, notes.size());
    EXPECT_EQ((Note{"OnTriggerEnter", "Zone", "Ball", "-"}), notes[0]);
    EXPECT_EQ((Note{"OnTriggerStay", "Zone", "Ball", "-"}), notes[1]);
    Simulate();
    EXPECT_EQ("OnTriggerStay", ParseNotes(Drain()).at(0).message);

    // The ball keeps falling through the zone. Stays that come before the exit are skipped, and
    // the loop ends with the first step that brings an exit, so a size of 1 also rules out a
    // double exit in that step.
    std::vector<Note> exits;
    for (int i = 0; i < 60 && exits.empty(); ++i)
    {
        Simulate();
        for (const Note& note : ParseNotes(Drain()))
            if (note.message == "OnTriggerExit")
                exits.push_back(note);
    }
    ASSERT_EQ(1u, exits.size());
    EXPECT_EQ("Zone", exits[0].receiver);
    // An exit has to take the pair off the stay list, or later steps would go on sending stays for
    // it.
    EXPECT_TRUE(GetPhysicsManager()->GetTriggerStayPairs().empty());
}

// The sensor is the only collider on the moving body, so a message to the carrier shows that the
// body's object is served besides the collider's own.
TEST_F(StepTest, ATriggerOnABodysChildReachesTheChildAndTheBody)
{
    GameObject* wall = MakeObject("Wall", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(*wall);
    AddScript(*wall);
    GameObject* carrier = MakeObject("Carrier", Vector3f(3.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*carrier);
    body->SetUseGravity(false);
    AddScript(*carrier);
    GameObject* sensor = MakeObject("Sensor", Vector3f(2.0f, 0.0f, 0.0f), carrier->GetTransform());
    AddBox(*sensor)->SetIsTrigger(true);
    AddScript(*sensor);
    // At 20 units a second a step of 0.02 moves the sensor by 0.4, so it reaches the wall from x =
    // 2 within a few of the 30 steps.
    body->SetVelocity(Vector3f(-20.0f, 0.0f, 0.0f));

    const std::vector<Note> notes = StepUntilNotes(30);
    // The sensor's stays are wanted: its first arrives with the entry.
    std::vector<Note> expected = {{"OnTriggerEnter", "Sensor", "Wall", "-"}, {"OnTriggerEnter", "Wall", "Sensor", "-"}, {"OnTriggerEnter", "Carrier", "Wall", "-"}, {"OnTriggerStay", "Sensor", "Wall", "-"}, {"OnTriggerStay", "Wall", "Sensor", "-"}, {"OnTriggerStay", "Carrier", "Wall", "-"}};
    // The comparison includes the order: all three enters come before the first stay, and both
    // groups serve the receivers in the same sequence.
    EXPECT_EQ(expected, notes);
}

// The crate has two scripts: one notes messages, the other tries to destroy an object immediately
// while the message is being delivered.
TEST_F(StepTest, ARefusedImmediateDestructionLeavesTheOtherSideServed)
{
    MakeGround();
    GameObject* crate = MakeObject("Crate", Vector3f(0.0f, 0.6f, 0.0f));
    AddBody(*crate);
    AddBox(*crate);
    AddScript(*crate);
    AddScript(*crate, 1);
    LogRecorder log;
    const std::vector<Note> notes = StepUntilNotes(30);
    // Both sides hear of the collision, and the ground is still there.
    int enters = 0;
    // A comparison adds 0 or 1; with one Reporter on each side the sum must be 2.
    for (const Note& note : notes)
        enters += note.message == "OnCollisionEnter";
    EXPECT_EQ(2, enters);
    EXPECT_LE(1, log.Count("Destroying GameObjects immediately is not permitted"));
    EXPECT_NE(nullptr, GameObject::Find("Ground"));
}

TEST_F(StepTest, InterpolationBlendsExtrapolationLeadsAndTheResetRestores)
{
    GameObject* gameObject = MakeObject("Glider", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*gameObject);
    AddBox(*gameObject);
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    Transform& transform = *gameObject->GetTransform();

    // Mode 1 blends between the last two simulated poses; mode 2, further down, leads ahead of the
    // newest one.
    body->SetInterpolation(1);
    Simulate();
    const float current = body->GetPosition().x;
    // One step at 1 unit a second moves the body by the step's own length, 0.02.
    EXPECT_NEAR(kStep, current, 1e-5f);
    // A quarter into the next step: a quarter of the way from the previous pose.
    GetPhysicsManager()->Interpolate(1.005, 1.0, kStep);
    // The fraction is (1.005 - 1.0) / 0.02 = 0.25. The previous pose was x = 0, so the Transform
    // shows 0.25 * 0.02 = 0.005.
    EXPECT_NEAR(0.25f * current, transform.GetPosition().x, 1e-5f);
    // Interpolation moves the Transform and not the body, so the reset can bring back the
    // simulated 0.02.
    GetPhysicsManager()->ResetInterpolatedPoses();
    EXPECT_NEAR(current, transform.GetPosition().x, 1e-5f);

    // Half a step past the next one, an extrapolated body is half a step ahead.
    body->SetInterpolation(2);
    Simulate();
    const float next = body->GetPosition().x;
    GetPhysicsManager()->Interpolate(1.01, 1.0, kStep);
    // 0.01 seconds past the step at 1 unit a second adds 0.01 to the simulated position.
    EXPECT_NEAR(next + 0.01f, transform.GetPosition().x, 1e-5f);

    // A teleport since the last step is left where it was put.
    body->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Body and Transform are both put at 5. Extrapolating from there would show 5.01, far outside
    // the tolerance below.
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    GetPhysicsManager()->Interpolate(1.01, 1.0, kStep);
    EXPECT_NEAR(5.0f, transform.GetPosition().x, 1e-5f);
}

TEST_F(StepTest, ABodyNestedSixtyThreeDeepIsReportedAndOrderedLast)
{
    const char* kTooDeep = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    GameObject* top = MakeObject("Level0", Vector3f(0.0f, 0.0f, 0.0f));
    Transform* parent = top->GetTransform();
    // Level0 has depth 0, so the loop leaves parent at depth 62, the deepest level that takes a
    // body without the warning.
    for (int depth = 1; depth <= 62; ++depth)
        parent = MakeObject("Level", Vector3f(0.0f, 0.0f, 0.0f), parent)->GetTransform();
    LogRecorder log;
    Rigidbody* shallow = AddBody(parent->GetGameObject());
    EXPECT_EQ(0, log.Count(kTooDeep));
    GameObject* deeper = MakeObject("Deeper", Vector3f(0.0f, 0.0f, 0.0f), parent);
    Rigidbody* deep = AddBody(*deeper);
    EXPECT_LE(1, log.Count(kTooDeep));
    const struct
    {
        int bucket;
        Rigidbody* body;
    } cases[] = {{62, shallow}, {63, deep}};
    for (const auto& entry : cases)
    {
        // A bucket is the head of a circular list: the walk ends when it is back at the head, and
        // an empty bucket points to itself.
        RigidbodyNode& bucket = GetPhysicsManager()->GetDepthBucket(entry.bucket);
        int found = 0;
        for (RigidbodyNode* node = bucket.next; node != &bucket; node = node->next)
            found += node->owner == entry.body;
        // Exactly one hit: the body is linked into its bucket, and not twice.
        EXPECT_EQ(1, found) << entry.bucket;
    }
}

// Deactivates the collider's object in one row and its body's object in the other; both must clear
// the pair lists.
TEST_F(StepTest, ADeactivatedColliderOrBodyLeavesNoTriggerPairBehind)
{
    GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(*zone)->SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    static_cast<BoxCollider*>(zone->QueryComponentExactType(kBoxColliderClassID))->SetIsTrigger(true);
    AddScript(*zone);
    PhysicsManager& manager = *GetPhysicsManager();
    const struct
    {
        const char* name;
        bool deactivateBody;
    } cases[] = {{"the collider's game object", false}, {"the body's game object", true}};
    for (const auto& entry : cases)
    {
        GameObject* carrier = MakeObject("Carrier", Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*carrier)->SetUseGravity(false);
        GameObject* ball = MakeObject("Ball", Vector3f(0.5f, 0.0f, 0.0f), carrier->GetTransform());
        Add<SphereCollider>(*ball, kSphereColliderClassID);
        Simulate();
        Drain();
        // Makes sure there is a pair to lose; without it the checks for empty lists would prove
        // nothing.
        ASSERT_EQ(1u, manager.GetTriggerStayPairs().size()) << entry.name;
        (entry.deactivateBody ? carrier : ball)->SetActive(false);
        // No step runs between the deactivation and this check: the pairs must go at once and not
        // at the next step.
        EXPECT_TRUE(manager.GetTriggerStayPairs().empty()) << entry.name;
        EXPECT_TRUE(manager.GetQuietTriggerPairs().empty()) << entry.name;
        // The ball goes with its parent. The step and the drain after it leave no pair or note for
        // the next row, which uses the same zone.
        DestroyObjectImmediately(carrier, false);
        Simulate();
        Drain();
    }
}

TEST_F(StepTest, AStayHandlerThatRemovesPairsLeavesTheWalkWholeAndServesTheRest)
{
    enum
    {
        // The index of Hostile in the fixture's script list.
        kHostile = 2
    };
    // Each row arms one action in a stay handler and gives the stays the zone still gets in that
    // step and the pairs left after it. Deactivating the zone itself stops after 1 stay with 0
    // pairs; deactivating the two other balls leaves the served one, so 1 and 1; deactivating the
    // served ball three times over gives 3 and 0. In the last five rows all three stays arrive and
    // all three pairs remain at the end of the step.
    const struct
    {
        const char* action;
        const char* target;
        int times;
        int stays;
        size_t pairsAfter;
    } cases[] = {
        {"deactivate", "self", 1, 1, 0},
        {"deactivate", "others", 1, 1, 1},
        {"deactivate", "other", 3, 3, 0},
        {"disable", "self", 1, 3, 3},
        {"destroy", "others", 1, 3, 3},
        {"destroyImmediate", "self", 1, 3, 3},
        {"removeCollider", "others", 1, 3, 3},
        {"addReporter", "others", 1, 3, 3},
    };
    PhysicsManager& manager = *GetPhysicsManager();
    for (const auto& entry : cases)
    {
        const std::string name = std::string(entry.action) + " " + entry.target;
        GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
        AddBox(*zone)->SetSize(Vector3f(6.0f, 2.0f, 2.0f));
        static_cast<BoxCollider*>(zone->QueryComponentExactType(kBoxColliderClassID))->SetIsTrigger(true);
        AddScript(*zone);
        AddScript(*zone, kHostile);
        std::vector<GameObject*> balls;
        for (int i = 0; i < 3; ++i)
        {
            // The balls sit at x = -2, 0 and 2, within the zone's reach of -3 to 3.
            balls.push_back(MakeObject(("Ball" + std::to_string(i)).c_str(), Vector3f(float(i - 1) * 2.0f, 0.0f, 0.0f)));
            // Kinematic bodies do not fall, so the balls are still in the zone when the measured
            // step comes.
            AddBody(*balls.back())->SetIsKinematic(true);
            Add<SphereCollider>(*balls.back(), kSphereColliderClassID);
        }
        Simulate();
        // The first step's enters and stays are dropped, so the count below covers the armed step
        // alone.
        Drain();
        ASSERT_EQ(3u, manager.GetTriggerStayPairs().size()) << name;

        ArmHostile("OnTriggerStay", entry.action, entry.target, entry.times);
        LogRecorder log;
        Simulate();
        int stays = 0;
        // Counts the zone's notes only, because the row that adds Reporters to the balls can bring
        // notes from other receivers.
        for (const Note& note : ParseNotes(Drain()))
            stays += note.message == "OnTriggerStay" && note.receiver == "Zone";
        EXPECT_EQ(entry.stays, stays) << name;
        EXPECT_EQ(entry.pairsAfter, manager.GetTriggerStayPairs().size()) << name;
        if (std::string(entry.action) == "destroyImmediate")
            EXPECT_LE(1, log.Count("Destroying GameObjects immediately is not permitted")) << name;

        // Disarms the handlers with a count of 0, so no unused action fires in the clean-up step
        // or in the next row.
        ArmHostile("", "", "", 0);
        for (GameObject* gameObject : balls)
            DestroyObjectImmediately(gameObject, false);
        DestroyObjectImmediately(zone, false);
        Simulate();
        Drain();
        EXPECT_TRUE(manager.GetTriggerStayPairs().empty()) << name;
    }
}
