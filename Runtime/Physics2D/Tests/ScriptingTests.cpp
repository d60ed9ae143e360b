/*
 * Runs managed test classes against the physics world and compares what they report with the
 * native objects' instance IDs. ContactScript notes the messages it receives in a log that Drain
 * fetches and empties, and ParseNotes splits that text into NotedMessage values. Physics2DCalls is
 * reached through Invoke or InvokeForText, which find a static method by name and argument count.
 * Tests drain the log after building their scene, so that what they read next comes from their own
 * steps.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <map>
#include <sstream>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

// The managed face of 2D physics: contact messages reaching C# scripts and the internal calls the
// game's code makes.
namespace
{
// One message a ContactScript noted: its name and its "key=value" parts.
struct NotedMessage
{
    std::string name;
    std::map<std::string, std::string> values;
    // Holds the bracketed contact points as raw text; the number the script itself reported is
    // kept in values under the key "contacts".
    std::vector<std::string> contacts;
};

// Entries end with ';' and their words are separated by blanks. "OnCollisionEnter2D self=12
// [7,9,(0,1)];" gives one note with that name, self mapped to "12" and one contact. An empty log
// gives no notes, and the final ';' adds none.
std::vector<NotedMessage> ParseNotes(const std::string& log)
{
    std::vector<NotedMessage> notes;
    std::istringstream entries(log);
    std::string entry;
    while (std::getline(entries, entry, ';'))
    {
        NotedMessage note;
        std::istringstream words(entry);
        std::string word;
        words >> note.name;
        while (words >> word)
        {
            // Extraction never yields an empty word, so front() has a character to read. Brackets
            // are tested before '=', and a word with neither is dropped.
            if (word.front() == '[')
                note.contacts.push_back(word);
            else if (size_t equals = word.find('='); equals != std::string::npos)
                note.values[word.substr(0, equals)] = word.substr(equals + 1);
        }
        notes.push_back(note);
    }
    return notes;
}

// A missing object is written as 0, the same text the script notes when the other party has no
// rigidbody.
std::string Id(const Object* object)
{
    return std::to_string(object != nullptr ? object->GetInstanceID() : 0);
}

class ScriptingTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        m_Script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Script->Init("", "ContactScript", "Physics2DTests", "Physics2DTests.dll", false);
        m_Script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // The log belongs to the managed class and not to a fixture, so notes from an earlier test
        // would otherwise be counted in this one.
        Drain();
    }

    void TearDown() override
    {
        // The base teardown comes first, so that m_Script still exists while the scene is taken
        // down.
        Physics2DTest::TearDown();
        DestroySingleObject(m_Script);
    }

    MonoBehaviour* AddScript(GameObject& gameObject)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(m_Script));
        gameObject.AddComponentInternal(behaviour);
        // Without a managed instance nothing would be noted, and a test would fail much later for
        // an unclear reason.
        EXPECT_NE(nullptr, behaviour->GetInstance());
        return behaviour;
    }

    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size, bool trigger = false)
    {
        auto* box = AddCollider<BoxCollider2D>(gameObject, kBoxCollider2DClassID);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        // Rebuilding comes last, so that the shapes take up the size and trigger flag set just
        // before.
        box->Recreate(false, nullptr);
        return box;
    }

    // Calls a static method, hence the null instance. Arguments follow the embedding convention: a
    // managed object is passed as its own pointer, a value type as the address of a native
    // variable, as in {wrapper, &impulse}. A failed lookup is recorded as a test failure and
    // returns null with the exception cleared.
    static ScriptingObject* Invoke(const char* className, const char* method, std::vector<void*> arguments,
                                   ScriptingException** exception)
    {
        ScriptingClass* klass = GetScriptingClassByName("", "Physics2DTests", className);
        EXPECT_NE(nullptr, klass) << className;
        ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
        EXPECT_NE(nullptr, found) << method;
        *exception = nullptr;
        return found != nullptr ? ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception)
                                : nullptr;
    }

    static std::string InvokeForText(const char* className, const char* method, std::vector<void*> arguments)
    {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = Invoke(className, method, std::move(arguments), &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return ScriptingStringToStdString(static_cast<ScriptingString*>(result));
    }

    static std::string Drain() { return InvokeForText("ContactScript", "Drain", {}); }

    // Gives "ClassName:message" without the namespace, so an exception with an empty message ends
    // in the colon. The message comes from the managed property getter; inner receives anything
    // the getter itself throws.
    static std::string ExceptionText(ScriptingException* exception)
    {
        ScriptingClass* klass = ScriptingObjectGetClass(exception);
        ScriptingException* inner = nullptr;
        ScriptingObject* message = ScriptingMethodInvoke(ScriptingClassFindMethod(klass, "get_Message", 0), exception, nullptr, &inner);
        return std::string(ScriptingClassGetName(klass)) + ":" + ScriptingStringToStdString(static_cast<ScriptingString*>(message));
    }

    MonoScript* m_Script = nullptr;
};

// Reads "(x,y)".
Vector2f ParseVector(const std::string& text)
{
    // Text that does not match leaves zeros, which fail the speed checks on both sides of a
    // collision.
    Vector2f value(0.0f, 0.0f);
    sscanf(text.c_str(), "(%f,%f)", &value.x, &value.y);
    return value;
}
} // namespace

TEST_F(ScriptingTest, EachSideOfACollisionSeesTheOtherPartyWithTheNormalTowardsItself)
{
    GameObject* ground = MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    MonoBehaviour* groundScript = AddScript(*ground);

    // The crate's underside is at 1.0 and the ground's top at 0.5, so there is a gap to fall
    // through and the first contact happens during a step, not during setup.
    GameObject* crate = MakeObject("crate", Vector3f(0.0f, 1.5f, 0.0f));
    Rigidbody2D* body = AddBody(*crate);
    BoxCollider2D* crateBox = AddBox(*crate, Vector2f(1.0f, 1.0f));
    MonoBehaviour* crateScript = AddScript(*crate);
    body->SetVelocity(Vector2f(0.0f, -4.0f));
    Drain();

    std::vector<NotedMessage> enters;
    // Stops at the first step that reports an enter. Both sides must report in that same step, or
    // the count of two below fails.
    for (int i = 0; i < 30 && enters.empty(); ++i)
    {
        Step();
        for (const NotedMessage& note : ParseNotes(Drain()))
            if (note.name == "OnCollisionEnter2D")
                enters.push_back(note);
    }
    ASSERT_EQ(2u, enters.size());
    for (const NotedMessage& note : enters)
    {
        const bool crateSide = note.values.at("self") == Id(crateScript);
        ASSERT_TRUE(crateSide || note.values.at("self") == Id(groundScript));
        SCOPED_TRACE(crateSide ? "crate's view" : "ground's view");
        // The message describes the other party: the crate sees no rigidbody because the ground
        // has none, while the ground sees the crate's.
        EXPECT_EQ(crateSide ? Id(nullptr) : Id(body), note.values.at("rigidbody"));
        EXPECT_EQ(crateSide ? Id(groundBox) : Id(crateBox), note.values.at("collider"));
        EXPECT_EQ("1", note.values.at("enabled"));
        // A box lying flat on another touches it at two points, the ends of the shared edge.
        EXPECT_EQ("2", note.values.at("contacts"));
        // Each side sees its own velocity minus the other's: the crate falls onto a ground at rest.
        const Vector2f relative = ParseVector(note.values.at("relativeVelocity"));
        // Comparing against crateSide tests both directions at once: the crate must see about -4
        // or faster, and the ground must not see a downward speed.
        EXPECT_EQ(crateSide, relative.y < -1.0f) << relative.y;
        EXPECT_EQ(!crateSide, relative.y > 1.0f) << relative.y;
        ASSERT_EQ(2u, note.contacts.size());
        for (const std::string& contact : note.contacts)
        {
            // Within a contact the other collider comes first and the receiver's own second, and
            // the normal points towards the receiver: up for the crate, down for the ground.
            const std::string expected = crateSide ? "[" + Id(groundBox) + "," + Id(crateBox) + ",(0,1)]"
                                                   : "[" + Id(crateBox) + "," + Id(groundBox) + ",(0,-1)]";
            EXPECT_EQ(expected, contact);
        }
    }

    // Drain emptied the log, so the two notes expected here come from this step alone: one stay
    // for each script and no repeated enter.
    Step();
    const std::vector<NotedMessage> stays = ParseNotes(Drain());
    ASSERT_EQ(2u, stays.size());
    EXPECT_EQ("OnCollisionStay2D", stays[0].name);
    EXPECT_EQ("OnCollisionStay2D", stays[1].name);
}

TEST_F(ScriptingTest, TriggerMessagesCarryTheOtherColliderWrapper)
{
    GameObject* gate = MakeObject("gate", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* gateBox = AddBox(*gate, Vector2f(1.0f, 4.0f), true);
    MonoBehaviour* gateScript = AddScript(*gate);

    // The boxes overlap while the runner's centre is between -1 and 1. Starting at -2 leaves room
    // for a real enter, and with gravity off it crosses in a straight line.
    GameObject* runner = MakeObject("runner", Vector3f(-2.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*runner);
    body->SetGravityScale(0.0f);
    BoxCollider2D* runnerBox = AddBox(*runner, Vector2f(1.0f, 1.0f));
    MonoBehaviour* runnerScript = AddScript(*runner);
    body->SetVelocity(Vector2f(10.0f, 0.0f));
    Drain();

    std::vector<NotedMessage> all;
    for (int i = 0; i < 40; ++i)
    {
        Step();
        for (const NotedMessage& note : ParseNotes(Drain()))
            all.push_back(note);
    }
    std::map<std::string, int> counts;
    for (const NotedMessage& note : all)
    {
        // The key joins message and receiver, so the two scripts are counted apart.
        ++counts[note.name + ":" + note.values.at("self")];
        if (note.values.at("self") == Id(runnerScript))
        {
            EXPECT_EQ(Id(gateBox), note.values.at("other"));
            EXPECT_EQ(Id(nullptr), note.values.at("otherBody"));
        }
        else
        {
            EXPECT_EQ(Id(gateScript), note.values.at("self"));
            EXPECT_EQ(Id(runnerBox), note.values.at("other"));
            EXPECT_EQ(Id(body), note.values.at("otherBody"));
        }
    }
    for (MonoBehaviour* script : {gateScript, runnerScript})
    {
        // Enter and exit must come exactly once, while the number of stays depends on how many
        // steps the crossing takes. A message that never came reads as 0 from the map and fails.
        EXPECT_EQ(1, counts["OnTriggerEnter2D:" + Id(script)]);
        EXPECT_GE(counts["OnTriggerStay2D:" + Id(script)], 1);
        EXPECT_EQ(1, counts["OnTriggerExit2D:" + Id(script)]);
    }
}

TEST_F(ScriptingTest, TheJumpWakesASleepingKinematicBodyAndGivesItItsUpwardSpeed)
{
    GameObject* player = MakeObject("player", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*player);
    AddBox(*player, Vector2f(1.0f, 1.0f));
    body->SetIsKinematic(true);
    // Sleep is forced after the switch to kinematic, so the jump has to undo both states for its
    // impulse to count.
    body->GetBody()->SetAwake(false);
    ASSERT_TRUE(body->IsSleeping());

    ScriptingException* exception = nullptr;
    Invoke("Physics2DCalls", "Jump", {GetOrCreateScriptingWrapper(body)}, &exception);
    // The text after the assertion is evaluated only on failure, so ExceptionText is not called
    // with a null exception.
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    EXPECT_EQ(b2_dynamicBody, body->GetBody()->GetType());
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetLinearVelocity().x);
    // The expected speed divides by the body's actual mass, which now comes with a collider
    // attached. No step has run, so gravity has no part in it.
    EXPECT_NEAR(2.65f / body->GetBody()->GetMass(), body->GetBody()->GetLinearVelocity().y, 1e-5f);
}

TEST_F(ScriptingTest, AnImpulseOnAKinematicBodyChangesNothing)
{
    GameObject* platform = MakeObject("platform", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*platform);
    AddBox(*platform, Vector2f(1.0f, 1.0f));
    body->SetIsKinematic(true);

    float impulse = 5.0f;
    ScriptingException* exception = nullptr;
    // Unlike the jump, this call leaves the body kinematic, so the impulse must have no effect.
    Invoke("Physics2DCalls", "Impulse", {GetOrCreateScriptingWrapper(body), &impulse}, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ(0.0f, body->GetBody()->GetLinearVelocity().y);
}

TEST_F(ScriptingTest, CallsOnADestroyedBodyOrColliderRaiseAnEmptyNullReference)
{
    GameObject* crate = MakeObject("crate", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*crate);
    BoxCollider2D* box = AddBox(*crate, Vector2f(1.0f, 1.0f));
    // The wrappers have to be fetched while the native objects exist; afterwards they are managed
    // objects whose native side is gone, which is the case under test.
    ScriptingObject* bodyWrapper = GetOrCreateScriptingWrapper(body);
    ScriptingObject* boxWrapper = GetOrCreateScriptingWrapper(box);
    DestroyObjectImmediately(crate, false);

    float impulse = 1.0f;
    const struct
    {
        const char* method;
        std::vector<void*> arguments;
    } calls[] = {
        {"Jump", {bodyWrapper}},
        {"Impulse", {bodyWrapper, &impulse}},
        {"AttachedRigidbody", {boxWrapper}},
    };
    for (const auto& call : calls)
    {
        ScriptingException* exception = nullptr;
        Invoke("Physics2DCalls", call.method, call.arguments, &exception);
        ASSERT_NE(nullptr, exception) << call.method;
        // Nothing after the colon means the exception must carry an empty message.
        EXPECT_EQ("NullReferenceException:", ExceptionText(exception)) << call.method;
    }
}

TEST_F(ScriptingTest, AttachedRigidbodyIsTheBodyOnlyWhileTheColliderHasShapesOnIt)
{
    GameObject* crate = MakeObject("crate", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*crate);
    // The part has a collider but no rigidbody of its own, so its shapes go on the body of its
    // parent, the crate.
    GameObject* part = MakeObject("part", Vector3f(0.0f, 0.0f, 0.0f), crate->GetTransform());
    BoxCollider2D* box = AddBox(*part, Vector2f(1.0f, 1.0f));
    GameObject* wall = MakeObject("wall", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider2D* wallBox = AddBox(*wall, Vector2f(1.0f, 1.0f));

    auto attached = [](Collider2D* collider) {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = nullptr;
        ScriptingClass* klass = GetScriptingClassByName("", "Physics2DTests", "Physics2DCalls");
        void* arguments[] = {GetOrCreateScriptingWrapper(collider)};
        result = ScriptingMethodInvoke(ScriptingClassFindMethod(klass, "AttachedRigidbody", 1), nullptr, arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        // The method returns a boxed int holding an instance ID, and the value lies behind the
        // object header. A result of 0 stands for no body.
        return *reinterpret_cast<int*>(reinterpret_cast<char*>(result) + kScriptingBoxedValueOffset);
    };
    EXPECT_EQ(body->GetInstanceID(), attached(box));
    EXPECT_EQ(0, attached(wallBox)) << "a collider on the ground body";
    part->SetActive(false);
    EXPECT_EQ(0, attached(box)) << "an inactive collider has no shapes";
}

TEST_F(ScriptingTest, AHitsTransformIsItsBodysBeforeItsCollidersOwn)
{
    GameObject* crate = MakeObject("crate", Vector3f(2.0f, 0.0f, 0.0f));
    AddBody(*crate)->SetIsKinematic(true);
    // The box sits on the child, so answering "crate" proves that the body's transform is
    // preferred. The wall has no rigidbody and must answer with its own.
    GameObject* part = MakeObject("part", Vector3f(2.0f, 0.0f, 0.0f), crate->GetTransform());
    AddBox(*part, Vector2f(1.0f, 1.0f));
    GameObject* wall = MakeObject("wall", Vector3f(-2.0f, 0.0f, 0.0f));
    AddBox(*wall, Vector2f(1.0f, 1.0f));

    float x = 0.0f, y = 0.0f, right = 1.0f, left = -1.0f, zero = 0.0f, up = 1.0f;
    EXPECT_EQ("crate", InvokeForText("Physics2DCalls", "HitTransform", {&x, &y, &right, &zero}));
    EXPECT_EQ("wall", InvokeForText("Physics2DCalls", "HitTransform", {&x, &y, &left, &zero}));
    EXPECT_EQ("none", InvokeForText("Physics2DCalls", "HitTransform", {&x, &y, &zero, &up}));
}

TEST_F(ScriptingTest, ManagedRaycastsReportHitsNearestFirstAndAnEmptyArrayForNone)
{
    GameObject* near = MakeObject("near", Vector3f(2.0f, 0.0f, 0.0f));
    BoxCollider2D* nearBox = AddBox(*near, Vector2f(1.0f, 1.0f));
    GameObject* far = MakeObject("far", Vector3f(6.0f, 0.0f, 0.0f));
    Rigidbody2D* farBody = AddBody(*far);
    farBody->SetIsKinematic(true);
    BoxCollider2D* farBox = AddBox(*far, Vector2f(1.0f, 1.0f));

    float x = 0.0f, y = 0.0f, right = 1.0f, zero = 0.0f, up = 1.0f, infinity = INFINITY, ten = 10.0f;
    // The near faces lie half a unit before the centres: 2 - 0.5 = 1.5 and 6 - 0.5 = 5.5. With an
    // infinite range the value after '@' is the plain distance.
    EXPECT_EQ("2 " + Id(nearBox) + "@1.5 " + Id(farBox) + "@5.5",
              InvokeForText("Physics2DCalls", "RaycastAll", {&x, &y, &right, &zero, &infinity}));
    // With a finite range the value is a fraction of it: 1.5 / 10 = 0.15 and 5.5 / 10 = 0.55.
    EXPECT_EQ("2 " + Id(nearBox) + "@0.15 " + Id(farBox) + "@0.55",
              InvokeForText("Physics2DCalls", "RaycastAll", {&x, &y, &right, &zero, &ten}));
    EXPECT_EQ("0", InvokeForText("Physics2DCalls", "RaycastAll", {&x, &y, &zero, &up, &infinity}));

    // Starting at x = 4 puts the near box behind the ray, so the far box is hit first, at 5.5 - 4
    // = 1.5.
    float start = 4.0f;
    EXPECT_EQ(Id(farBox) + "@1.5 body=" + Id(farBody) + " point=(5.5,0)",
              InvokeForText("Physics2DCalls", "Raycast", {&start, &y, &right, &zero, &infinity}));
    EXPECT_EQ("miss fraction=0", InvokeForText("Physics2DCalls", "Raycast", {&x, &y, &zero, &up, &infinity}));
}

TEST_F(ScriptingTest, AContactMarkedDisabledUntilItEndsLetsTheBodyPassThrough)
{
    GameObject* floor = MakeObject("floor", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* floorBox = AddBox(*floor, Vector2f(10.0f, 0.5f));
    GameObject* crate = MakeObject("crate", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody2D* body = AddBody(*crate);
    BoxCollider2D* crateBox = AddBox(*crate, Vector2f(1.0f, 1.0f));
    body->SetVelocity(Vector2f(0.0f, -5.0f));

    CollisionListener2D& listener = *GetPhysics2DCollisionListener();
    b2Contact* marked = nullptr;
    for (int i = 0; i < 20 && marked == nullptr; ++i)
    {
        Step();
        for (b2ContactEdge* edge = body->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (edge->contact->IsTouching())
            {
                marked = edge->contact;
                // The mark can be set only once Box2D has a touching contact, so the loop steps
                // until one turns up and marks it before the next step.
                listener.DisableContactUntilEnd(marked);
            }
        }
    }
    ASSERT_NE(nullptr, marked);
    ASSERT_NE(nullptr, listener.FindRecord(floorBox, crateBox));
    Step(40);
    // Below y = -0.75 the crate's top is under the floor's lower face at -0.25, so at -1 it has
    // passed right through and the contact has ended.
    EXPECT_LT(PositionOf(*body).y, -1.0f) << "the marked contact never pushed back";
    EXPECT_FALSE(listener.IsContactDisabledUntilEnd(marked)) << "the mark goes with the contact";
}

TEST_F(ScriptingTest, AScriptGivenToAGameObjectDuringTheReportGetsThatReportsCollisionMessage)
{
    // The recorder's class takes collision messages too; without it only scripts do, and the
    // report leaves out the game objects whose scripts have none.
    MessageHandler& handler = *GetMessageHandler();
    const MessageIdentifier* collisionMessages[] = {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D};
    for (const MessageIdentifier* message : collisionMessages)
        handler.SetHandlesMessage(kContactRecorderClassID, message->messageID, false);
    // The handler table is shared beyond this test, so the destructor puts the entries back even
    // when a failed assertion returns early. It is declared after the array it points to and is
    // therefore destroyed before it.
    struct RestoreRecorder
    {
        MessageHandler& handler;
        const MessageIdentifier* const* messages;
        ~RestoreRecorder()
        {
            for (int i = 0; i < 3; ++i)
                handler.SetHandlesMessage(kContactRecorderClassID, messages[i]->messageID, true);
        }
    } restore{handler, collisionMessages};
    ASSERT_TRUE(CollisionListener2D::CollisionMessagesReachScriptsAlone());

    // The crate starts inside the gate's trigger, so that pair's record comes first in the
    // report, and falls onto the ground, which has no script.
    GameObject* gate = MakeObject("gate", Vector3f(0.0f, 1.0f, 0.0f));
    AddBox(*gate, Vector2f(3.0f, 3.0f), true);
    ContactRecorder* recorder = AddRecorder(*gate, "gate");
    GameObject* ground = MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    GameObject* crate = MakeObject("crate", Vector3f(0.0f, 1.2f, 0.0f));
    Rigidbody2D* body = AddBody(*crate);
    BoxCollider2D* crateBox = AddBox(*crate, Vector2f(1.0f, 1.0f));
    body->SetVelocity(Vector2f(0.0f, -2.0f));

    CollisionListener2D& listener = *GetPhysics2DCollisionListener();
    for (int i = 0; i < 30; ++i)
    {
        // The record is looked at before stepping, so the loop leaves with the pair already in its
        // stay state and the next step reports a stay, not an enter.
        const Collision2DRecord* resting = listener.FindRecord(groundBox, crateBox);
        if (resting != nullptr && resting->state == kContactStay)
            break;
        Step();
    }
    ASSERT_NE(nullptr, listener.FindRecord(groundBox, crateBox));
    ASSERT_EQ("", Drain()) << "no script yet";

    MonoBehaviour* crateScript = nullptr;
    // Runs inside the report, when the gate's recorder gets its trigger message; those were left
    // switched on. The null check keeps a second call from adding another script.
    recorder->m_Reaction = [&] {
        if (crateScript == nullptr)
            crateScript = AddScript(*crate);
    };
    Step();
    ASSERT_NE(nullptr, crateScript);
    std::vector<NotedMessage> stays;
    for (const NotedMessage& note : ParseNotes(Drain()))
    {
        // The new script also sits inside the gate's trigger and may note trigger messages, so
        // stays are picked out by name.
        if (note.name == "OnCollisionStay2D")
            stays.push_back(note);
    }
    // Exactly one, since the ground has no script. It must arrive in the very step that added the
    // script, with complete contact data.
    ASSERT_EQ(1u, stays.size());
    EXPECT_EQ(Id(crateScript), stays[0].values.at("self"));
    EXPECT_EQ(Id(groundBox), stays[0].values.at("collider"));
    ASSERT_EQ(2u, stays[0].contacts.size());
    EXPECT_EQ("[" + Id(groundBox) + "," + Id(crateBox) + ",(0,1)]", stays[0].contacts[0]);
    // The reaction refers to local variables of this test, while the recorder lives on with the
    // gate, so it is cleared before they go out of scope.
    recorder->m_Reaction = nullptr;
}
