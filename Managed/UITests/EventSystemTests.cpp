/*
 * Checks which input module an event system runs, which event system is current, and how selection
 * changes reach the objects. The managed modules and handlers write what they see to one shared
 * log; a test changes something, steps a frame, then takes the log as text and compares it
 * exactly. Taking the log also empties it, so each text covers only what happened since the last
 * take. Tests therefore take it once after their setup wherever setup would leave entries in front
 * of the first frame's.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
class EventSystemTest : public testing::Test
{
protected:
    // The log is managed state that does not belong to any test's scene, so entries left by an
    // earlier test are dropped first.
    void SetUp() override { Take(); }

    GameObject* MakeEventSystem(const char* name)
    {
        GameObject* holder = m_Scene.Make(name);
        CallOk("EventSystemScenarios", "AddEventSystem", {Wrap(holder)});
        return holder;
    }

    static void AddModule(GameObject* holder, const char* label, bool supported, bool wantsActivation)
    {
        // Value types cross the managed call by address while objects and strings go as
        // references, hence the mix of & and wrappers. The addresses of the parameters stay valid
        // because the call returns before they go out of scope.
        CallOk("EventSystemScenarios", "AddModule", {Wrap(holder), Str(label), &supported, &wantsActivation});
    }

    static void SetWantsActivation(GameObject* holder, const char* label, bool wantsActivation)
    {
        CallOk("EventSystemScenarios", "SetWantsActivation", {Wrap(holder), Str(label), &wantsActivation});
    }

    static void SetEnabled(GameObject* holder, bool enabled)
    {
        CallOk("EventSystemScenarios", "SetEnabled", {Wrap(holder), &enabled});
    }

    static std::string State(GameObject* holder) { return CallText("EventSystemScenarios", "State", {Wrap(holder)}); }
    static std::string Take() { return CallText("EventSystemScenarios", "Take"); }

    // One frame and what the modules saw in it.
    static std::string Frame()
    {
        // Just one frame, so that the text shows whether a module was activated or processed in
        // it, and not both.
        StepFrames(1);
        return Take();
    }

    SceneFixture m_Scene;
};
} // namespace

// One timeline: the first supported module is taken unasked when none wants activation, stays while
// none wants it, gives way to one that does, and a frame that switches processes nothing.
TEST_F(EventSystemTest, ModulesSwitchOnlyToOneThatWantsActivationAndTheSwitchingFrameProcessesNothing)
{
    GameObject* holder = MakeEventSystem("EventSystem");
    AddModule(holder, "A", false, true);
    AddModule(holder, "B", true, false);
    AddModule(holder, "C", true, false);
    Take();

    // A wants activation but is not supported: it is updated with the others, yet never asked.
    // Neither B nor C wants it, so B is taken as the first supported one.
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.should B.activate");
    EXPECT_EQ(State(holder), "current=True module=B");
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.should B.process");

    SetWantsActivation(holder, "C", true);
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.should B.deactivate C.activate");
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.should C.process");

    SetWantsActivation(holder, "C", false);
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.should C.process");
    EXPECT_EQ(State(holder), "current=True module=C");

    // The first module that wants activation ends the walk, even when it is already current.
    SetWantsActivation(holder, "B", true);
    SetWantsActivation(holder, "C", true);
    // C is current and wants activation too, but B comes before it in the order and ends the walk,
    // which is why C.should is missing from the text.
    EXPECT_EQ(Frame(), "A.update B.update C.update B.should C.deactivate B.activate");
}

TEST_F(EventSystemTest, AModuleThatWantsActivationIsProcessedFromTheFrameAfterItBecameCurrent)
{
    GameObject* holder = MakeEventSystem("EventSystem");
    AddModule(holder, "A", true, false);
    AddModule(holder, "B", true, true);
    Take();
    // Without a current module no pointer is over anything.
    EXPECT_EQ(CallText("EventSystemScenarios", "PointerOver", {Wrap(holder)}), "left=False finger=False");
    // A is supported and comes first, but being first counts only when no module wants activation.
    // B does, so the walk goes past A.
    EXPECT_EQ(Frame(), "A.update B.update A.should B.should B.activate");
    EXPECT_EQ(Frame(), "A.update B.update A.should B.should B.process");
    EXPECT_EQ(CallText("EventSystemScenarios", "PointerOver", {Wrap(holder)}), "left=True finger=False");
}

TEST_F(EventSystemTest, DisablingClearsTheModuleAndASecondEventSystemStaysIdleUntilReenabled)
{
    GameObject* first = MakeEventSystem("First");
    AddModule(first, "A", true, true);
    GameObject* second = MakeEventSystem("Second");
    AddModule(second, "S", true, true);
    Take();
    EXPECT_EQ(Frame(), "A.update A.should A.activate");
    // S has no entry in the frame above at all: modules of an event system that is not current are
    // not even updated.
    EXPECT_EQ(State(second), "current=False module=none");

    SetEnabled(first, false);
    // Taken without stepping a frame, so the module is deactivated within the disabling call
    // itself.
    EXPECT_EQ(Take(), "A.deactivate");
    EXPECT_EQ(State(first), "current=False module=none");
    // "-" stands for an empty log. The second is now the only enabled event system, but a free
    // place alone does not make it current.
    EXPECT_EQ(Frame(), "-");
    EXPECT_EQ(State(second), "current=False module=none");

    // Enabling is the moment at which an event system can take the free place, so the second has
    // to go off and on again.
    SetEnabled(second, false);
    SetEnabled(second, true);
    EXPECT_EQ(Frame(), "S.update S.should S.activate");
    EXPECT_EQ(State(second), "current=True module=S");

    // The first comes back beside the current one and stays idle.
    SetEnabled(first, true);
    EXPECT_EQ(Frame(), "S.update S.should S.process");
    EXPECT_EQ(State(first), "current=False module=none");
}

TEST_F(EventSystemTest, SelectingTheSelectionAgainSendsNothing)
{
    GameObject* holder = MakeEventSystem("EventSystem");
    GameObject* a = m_Scene.Make("A");
    GameObject* b = m_Scene.Make("B");
    m_Scene.AddScript(*a, "SelectRecorder");
    m_Scene.AddScript(*b, "SelectRecorder");
    // The "-" is A selected a second time. In the change from A to B the old object hears of it
    // before the new one.
    EXPECT_EQ(CallText("EventSystemScenarios", "SelectionEvents", {Wrap(holder), Wrap(a), Wrap(b)}),
              "A.select | - | A.deselect B.select | B.deselect | selected=null");
}

TEST_F(EventSystemTest, ASelectHandlerThatSelectsAgainIsRefusedWithAnErrorAndTheOuterChangeCompletes)
{
    GameObject* holder = MakeEventSystem("EventSystem");
    GameObject* reselector = m_Scene.Make("Reselector");
    GameObject* other = m_Scene.Make("Other");
    m_Scene.AddScript(*other, "SelectRecorder");
    m_Scene.AddScript(*reselector, "Reselector");
    // The target must be known before the selection starts, since the handler tries to select it
    // while its own select event is still running.
    CallOk("EventSystemScenarios", "SetReselectTarget", {Wrap(reselector), Wrap(other)});

    LogRecorder recorder;
    EXPECT_EQ(CallText("EventSystemScenarios", "ReentrantSelection", {Wrap(holder), Wrap(reselector)}),
              "Reselector.select guard=True | selected=Reselector guard=False");
    ASSERT_EQ(recorder.entries.size(), 1u);
    const std::string& text = recorder.entries[0].text;
    // Only the first line is compared, because more text may follow the message in the same entry.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Attempting to select Other while already selecting an object.");
}

TEST_F(EventSystemTest, ADestroyedSelectionStaysReferencedAndComparesEqualToNull)
{
    GameObject* holder = MakeEventSystem("EventSystem");
    GameObject* selected = m_Scene.Make("Selected");
    // The two answers differ because the engine's comparison treats a destroyed object as null,
    // while the managed reference itself is still set.
    EXPECT_EQ(CallText("EventSystemScenarios", "DestroyedSelection", {Wrap(holder), Wrap(selected)}), "equalsNull=True referenced=True");
}

// The base class's protected message handlers are found for a derived component.
TEST_F(EventSystemTest, UIBehaviourMessagesReachADerivedComponent)
{
    GameObject* probe = m_Scene.Make("Probe");
    GameObject* parent = m_Scene.Make("Parent");
    m_Scene.AddScript(*probe, "MessageProbe");
    // Both messages arrive while the script is being added, with no frame stepped. Taking them
    // here also leaves only the parent change for the next check.
    EXPECT_EQ(Take(), "Awake OnEnable");
    probe->GetTransform()->SetParent(parent->GetTransform(), kWorldPositionStays);
    EXPECT_EQ(Take(), "OnBeforeTransformParentChanged OnTransformParentChanged");
    EXPECT_EQ(CallText("EventSystemScenarios", "Activity", {Wrap(probe), Wrap(parent)}),
              "active=True disabled=False inactiveParent=False reactivated=True destroyed=False/True");
}
