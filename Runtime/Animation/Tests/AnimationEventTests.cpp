/*
 * Fires animation events at scripted behaviours and compares the text their handlers noted, read
 * back through Drain, with an exact string. The fixture gives each test a fresh game object with
 * one behaviour, and some tests add a second to check dispatch order and error isolation. An event
 * is built by MakeEvent, passed to FireAnimationEvent with optional legacy state, animator state
 * info and clip info, and then drained. One test skips dispatch and reads the raw bytes that
 * FillManagedAnimationEvent writes. Tests that inspect the log create their LogCapture before
 * firing.
 */
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

namespace
{
class AnimationEventTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Target = MakeGameObject();
        // With no class name given, the behaviour is an EventReceiver, the prefix that the
        // expected strings start with.
        m_Behaviour = AddBehaviour(*m_Target);
    }

    // Refilled by SetUp, since gtest constructs a new fixture for each test. The fixture itself
    // does not delete either pointer.
    GameObject* m_Target = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
} // namespace

TEST_F(AnimationEventTest, EachParameterKindReceivesItsArgument)
{
    GameObject* other = MakeGameObject("other");
    struct Case
    {
        const char* function;
        std::function<void(AnimationEvent&)> fill;
        // Just the handler's own part of the text; the comparison below adds the class name in
        // front and the semicolon behind.
        std::string noted;
    };
    // Each fill sets just the fields its handler reads. Enums have no field of their own and
    // travel in intParameter, so 7 arrives as "enum=7". TakesObject appears twice, once for a null
    // reference and once for a live object identified by its instance ID.
    const std::vector<Case> cases = {
        {"NoArguments", [](AnimationEvent&) {}, "none"},
        {"TakesFloat", [](AnimationEvent& e) { e.floatParameter = 2.5f; }, "float=2.5"},
        {"TakesInt", [](AnimationEvent& e) { e.intParameter = 42; }, "int=42"},
        {"TakesString", [](AnimationEvent& e) { e.data = "step"; }, "string=step"},
        {"TakesEnum", [](AnimationEvent& e) { e.intParameter = 7; }, "enum=7"},
        {"TakesObject", [](AnimationEvent&) {}, "object=null"},
        {"TakesObject", [other](AnimationEvent& e) { e.objectReferenceParameter = PPtr<Object>(other); },
         "object=" + std::to_string(other->GetInstanceID())},
        {"TakesEvent", [](AnimationEvent& e) {
             // The time of 0.25 comes from MakeEvent, not from here. All three source pointers are
             // null in this loop, hence False for legacy and animator and a dash for state and
             // stateLength.
             e.data = "s";
             e.floatParameter = 0.5f;
             e.intParameter = 3;
             e.messageOptions = 1;
         },
         "event time=0.25 function=TakesEvent string=s float=0.5 int=3 object=null options=1 legacy=False animator=False state=- stateLength=-"},
    };
    for (const Case& c : cases)
    {
        // A new event per case keeps one case's parameters from showing up in the next.
        AnimationEvent event = MakeEvent(0.25f, c.function);
        c.fill(event);
        EXPECT_TRUE(FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr)) << c.function;
        // An exact match on each pass also relies on Drain emptying the notes; otherwise the
        // second case would still contain "none" from the first.
        EXPECT_EQ("EventReceiver:" + c.noted + ";", Drain()) << c.function;
    }
}

TEST_F(AnimationEventTest, TheEventObjectNamesItsSource)
{
    AnimationEvent event = MakeEvent(0.5f, "TakesEvent");
    AnimationState state;
    // A non-null state alone marks the event as legacy.
    FireAnimationEvent(event, *m_Behaviour, &state, nullptr, nullptr);
    EXPECT_EQ("EventReceiver:event time=0.5 function=TakesEvent string= float=0 int=0 object=null options=0 legacy=True animator=False "
              "state=set stateLength=-;",
              Drain());
    // The state keeps its one managed face.
    EXPECT_EQ(state.GetScriptingObject(), state.GetScriptingObject());

    // The fifth value, 1.75, is the one the handler sees as stateLength.
    AnimatorStateInfo stateInfo = {1, 2, 3, 0.5f, 1.75f, 0, 1};
    AnimatorClipInfo clipInfo = {m_Target->GetInstanceID(), 0.25f};
    // The same event is fired again, so legacy=False and state=- also show that nothing remains of
    // the state passed in the first call.
    FireAnimationEvent(event, *m_Behaviour, nullptr, &stateInfo, &clipInfo);
    EXPECT_EQ("EventReceiver:event time=0.5 function=TakesEvent string= float=0 int=0 object=null options=0 legacy=False animator=True "
              "state=- stateLength=1.75;",
              Drain());
    // The pointers are set only during the call.
    EXPECT_EQ(nullptr, event.stateSender);
    EXPECT_EQ(nullptr, event.animatorStateInfo);
    EXPECT_EQ(nullptr, event.animatorClipInfo);
}

TEST_F(AnimationEventTest, TheManagedEventCarriesTheClipOnlyWhileItIsLoaded)
{
    AnimationEvent event = MakeEvent(0.5f, "TakesEvent");
    AnimatorClipInfo clipInfo = {m_Target->GetInstanceID(), 0.25f};
    // Set by hand because no dispatch takes place here; FireAnimationEvent would set the pointer
    // only for the length of its call.
    event.animatorClipInfo = &clipInfo;
    uint8_t buffer[kManagedAnimationEventSize] = {};
    FillManagedAnimationEvent(event, buffer);
    AnimatorClipInfo copied;
    // The offsets 84 and 44 belong to the managed event's layout and must change together with it.
    // Copying with memcpy avoids any alignment demand on the byte buffer.
    std::memcpy(&copied, buffer + 84, sizeof(copied));
    EXPECT_EQ(m_Target->GetInstanceID(), copied.clipInstanceID);
    EXPECT_EQ(0.25f, copied.weight);
    int32_t source = 0;
    std::memcpy(&source, buffer + 44, sizeof(source));
    EXPECT_EQ(2, source);

    // An ID that belongs to no loaded object. The event still points at clipInfo, so the next fill
    // sees the change: the ID is written as 0 while the weight of 0.25 is kept.
    clipInfo.clipInstanceID = 123456789;
    // A second zeroed buffer, so the clip ID written by the first fill cannot be mistaken for
    // output of this one.
    uint8_t gone[kManagedAnimationEventSize] = {};
    FillManagedAnimationEvent(event, gone);
    std::memcpy(&copied, gone + 84, sizeof(copied));
    EXPECT_EQ(0, copied.clipInstanceID);
    EXPECT_EQ(0.25f, copied.weight);
}

TEST_F(AnimationEventTest, EveryBehaviourDefiningTheMethodIsCalledInComponentOrder)
{
    // Added after the EventReceiver from SetUp, so it must be called second. The event is fired
    // through m_Behaviour alone, yet reaches its sibling on the same game object.
    AddBehaviour(*m_Target, "OtherReceiver");
    AnimationEvent event = MakeEvent(0.0f, "TakesInt");
    event.intParameter = 5;
    FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr);
    EXPECT_EQ("EventReceiver:int=5;OtherReceiver:int=5;", Drain());
}

TEST_F(AnimationEventTest, AnEnumeratorRunsAsACoroutineOfTheBehaviour)
{
    AnimationEvent event = MakeEvent(0.0f, "Routine");
    FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr);
    // Only a started coroutine runs the body; it waits at its yield.
    EXPECT_EQ("EventReceiver:routine started;", Drain());
}

TEST_F(AnimationEventTest, AParameterOfAnotherKindIsAnErrorNamingMethodAndClass)
{
    // TakesVector has one parameter of an unsupported kind and TakesTwo has too many; both must
    // end in the same message without the handler running.
    for (const char* function : {"TakesVector", "TakesTwo"})
    {
        // Created inside the loop so each function is checked against its own log text.
        LogCapture log;
        AnimationEvent event = MakeEvent(0.0f, function);
        FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr);
        EXPECT_EQ("", Drain()) << function;
        EXPECT_NE(std::string::npos, log.Text().find(std::string("Failed to call AnimationEvent ") + function + " of class EventReceiver.\n"
                                                                                                                "The function must have either 0 or 1 parameters and the parameter can only be: "
                                                                                                                "string, float, int, enum, Object and AnimationEvent."))
            << log.Text();
    }
}

TEST_F(AnimationEventTest, AnInactiveTargetIsNotCalledAndAMissingMethodIsSilent)
{
    LogCapture log;
    AnimationEvent missing = MakeEvent(0.0f, "NoSuchMethod");
    // A missing method still counts as fired: the result is true and nothing is logged. Only the
    // inactive target below gives false.
    EXPECT_TRUE(FireAnimationEvent(missing, *m_Behaviour, nullptr, nullptr, nullptr));
    m_Target->SetActive(false);
    AnimationEvent event = MakeEvent(0.0f, "NoArguments");
    EXPECT_FALSE(FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr));
    // One check covers both calls, as neither may leave a note or a log line.
    EXPECT_EQ("", Drain());
    EXPECT_EQ("", log.Text());
}

TEST_F(AnimationEventTest, AnExceptionIsLoggedAndTheNextBehaviourStillCalled)
{
    AddBehaviour(*m_Target, "OtherReceiver");
    LogCapture log;
    AnimationEvent event = MakeEvent(0.0f, "Throws");
    FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr);
    // Both handlers note their text before throwing, so the second entry proves that dispatch went
    // on after the first exception.
    EXPECT_EQ("EventReceiver:throws;OtherReceiver:throws;", Drain());
    EXPECT_NE(std::string::npos, log.Text().find("event handler failed")) << log.Text();
}

TEST_F(AnimationEventTest, ImmediateDestructionIsRefusedInAHandler)
{
    LogCapture log;
    AnimationEvent event = MakeEvent(0.0f, "DestroysItself");
    FireAnimationEvent(event, *m_Behaviour, nullptr, nullptr, nullptr);
    // The handler notes this after its destroy call, so the refusal returns to the script instead
    // of ending the handler.
    EXPECT_EQ("EventReceiver:destroy returned;", Drain());
    EXPECT_NE(std::string::npos, log.Text().find("Destroying components immediately is not permitted")) << log.Text();
    EXPECT_EQ(2, m_Target->GetComponentCount());
    // The ban must be lifted once dispatch is over, or immediate destruction would stay refused
    // outside handlers too.
    EXPECT_FALSE(GetDisableImmediateDestroy());
}
