/*
 * Runs single GUI passes by calling DoGUI on a script directly, without a dispatcher, and compares
 * the exact order of steps. The fixture's hooks write their step into the same managed log as the
 * script's OnGUI, so one string shows both sides interleaved. A test sets the event type and the
 * script's action, runs the pass, then checks the answer, the drained log and any logged errors.
 * Counters and a list head kept by the fixture show when behaviour states are made and freed and
 * which scripts are listed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ScriptGUI/Tests/ScriptGUITestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptGUIHooks.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Player/InputEvent.h"

using namespace ScriptGUITest;

namespace
{
// A script's GUI pass through the engine assembly's own pass methods, against a GUI table that
// records its clip and enter/leave steps in the managed pass log around what the script's OnGUI
// records; the current event is the GUI state's, its type set by the test.
class ScriptGUIPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The GUI state has to exist before its current event can be bound to the managed one and
        // given a type.
        InitializeGUIState();
        MakeMasterEventCurrent();
        SetEventType(InputEvent::kRepaint);
        s_StatesMade = 0;
        s_StatesFreed = 0;
        s_Listed.MakeEmptyHead();
        ScriptGUIHooks hooks;
        hooks.getGUIState = &GetGUIStatePtr;
        // The clip hooks only record, so these tests show when clipping is called for and leave
        // the clip stack alone.
        hooks.beginClipPass = [](GUIState&) { RecordInPassLog("clip begin"); };
        hooks.endClipPass = [](GUIState&) { RecordInPassLog("clip end"); };
        hooks.reapplyClip = [](GUIState&) { RecordInPassLog("clip reapply"); };
        // Entering and leaving also act on the real GUI state, which is what makes the nesting
        // depth checks in the tests meaningful.
        hooks.enterBehaviour = [](GUIState& state, GUIBehaviourState& behaviour) {
            RecordInPassLog("enter");
            state.EnterBehaviour(behaviour);
        };
        hooks.leaveBehaviour = [](GUIState& state) {
            RecordInPassLog("leave");
            state.LeaveBehaviour();
        };
        // Creation and destruction are counted and use plain new and delete; the two must match,
        // since a state made here is freed by the hook below.
        hooks.createBehaviourState = []() -> GUIBehaviourState* {
            ++s_StatesMade;
            return new GUIBehaviourState();
        };
        hooks.destroyBehaviourState = [](GUIBehaviourState* state) {
            ++s_StatesFreed;
            delete state;
        };
        hooks.getCurrentEventType = [](GUIState& state) { return int(state.GetCurrentEvent()->type); };
        hooks.insertBehaviourNode = [](BehaviourListNode& node) {
            // Unlinking first keeps a node that is already listed from being linked twice.
            // Inserting before the head puts it at the end of the circular list.
            node.Unlink();
            node.InsertBefore(s_Listed);
        };
        SetScriptGUIHooks(hooks);
        ResetPassLog();
    }

    void TearDown() override
    {
        // The scripts are destroyed while the hooks are still set, because their states are freed
        // through destroyBehaviourState.
        for (InstanceID id : m_GameObjects)
        {
            if (Object* object = FindLiveObject(id))
                DestroyObjectImmediately(object, false);
        }
        // Whatever is still listed is taken out, so that no node stays linked to the static head.
        while (!s_Listed.IsEmptyHead())
            s_Listed.next->Unlink();
        SetScriptGUIHooks(ScriptGUIHooks());
        CleanupGUIState();
        ResetPassLog();
    }

    static void SetEventType(int type) { GetGUIState().GetCurrentEvent()->type = type; }

    MonoBehaviour* MakeScript(const char* className)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("gui");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        MonoBehaviour* behaviour = AddScript(*gameObject, className);
        // Drops what adding the script recorded, so the first log a test reads starts with its own
        // pass.
        DrainPassLog();
        return behaviour;
    }

    // A GUI script past its Main and Start.
    MonoBehaviour* MakeStartedScript()
    {
        MonoBehaviour* script = MakeScript("GUIScript");
        // This pass runs with the action and event type in force at the time, so make the script
        // before setting an action that throws or asks for a rect.
        script->DoGUI(1, 0);
        DrainPassLog();
        return script;
    }

    static int ListedCount()
    {
        int count = 0;
        // The list is circular: the walk ends when it is back at the head, and an empty list
        // counts 0.
        for (BehaviourListLink* link = s_Listed.next; link != &s_Listed; link = link->next)
            ++count;
        return count;
    }

    // The log holds one entry, naming the text and logged against the script.
    static void ExpectOneEntryAgainst(const GUILogRecorder& log, const char* text, const MonoBehaviour& script)
    {
        // Stops the helper before entries[0] is read from an empty log; the calling test itself
        // goes on.
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_NE(log.entries[0].text.find(text), std::string::npos) << log.entries[0].text;
        EXPECT_EQ(log.entries[0].instanceID, script.GetInstanceID());
    }

    // Static because the hook lambdas capture nothing and so cannot reach a fixture instance;
    // SetUp resets them for each test.
    static int s_StatesMade;
    static int s_StatesFreed;
    static BehaviourListLink s_Listed;
    // IDs rather than pointers, since a test may destroy a script or its object before TearDown.
    std::vector<InstanceID> m_GameObjects;
};

int ScriptGUIPassTest::s_StatesMade = 0;
int ScriptGUIPassTest::s_StatesFreed = 0;
BehaviourListLink ScriptGUIPassTest::s_Listed;

// GUIAction of the test scripts.
const int kActionThrowExit = 1;
const int kActionThrowUnhandled = 2;
// Expected to behave just as the plain exit does, though the exit exception arrives inside another
// one.
const int kActionThrowWrappedExit = 3;
const int kActionAskForRect = 4;
const int kActionBreakLayout = 5;

// What a pass that began with the built-in skin records from OnGUI on.
const std::string kOnGUI = "OnGUI(GameSkin/GameSkin.guiskin);";
// Built from kOnGUI during static initialization, which follows the order of definition within a
// file, so kOnGUI has to stay above it.
const std::string kBegun = "clip begin;enter;" + kOnGUI;
// The normal ending only: a pass cut short by an exception records "clip reapply;leave;" instead.
const std::string kEnded = "leave;clip end;";
} // namespace

TEST_F(ScriptGUIPassTest, AScriptWithoutOnGUIAnswersFalseAndGetsNoGUIState)
{
    MonoBehaviour* plain = MakeScript("PlainScript");
    // With a used event a pass that ran would answer true, so the false below shows that none did.
    SetEventType(InputEvent::kUsed);
    EXPECT_FALSE(plain->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), "");
    EXPECT_EQ(s_StatesMade, 0);
    EXPECT_EQ(ListedCount(), 0);
}

TEST_F(ScriptGUIPassTest, WithoutTheGUITableNothingIsListedAndThePassAnswersFalse)
{
    // The table is taken away before the script is made, because a script is listed as soon as it
    // is added and enabled.
    SetScriptGUIHooks(ScriptGUIHooks());
    MonoBehaviour* script = MakeScript("GUIScript");
    SetEventType(InputEvent::kUsed);
    EXPECT_FALSE(script->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), "");
    EXPECT_EQ(script->GetGUIBehaviourState(), nullptr);
    EXPECT_EQ(ListedCount(), 0);
}

TEST_F(ScriptGUIPassTest, OnePassRunsInOrderAfterMainAndStartOfAnUnstartedScript)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    ASSERT_FALSE(script->IsStarted());
    EXPECT_TRUE(script->GetUseGUILayout());

    // False because the event is still the repaint set in SetUp, which nothing has used.
    EXPECT_FALSE(script->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), "Main;Start;" + kBegun + kEnded);
    // A pass without the layout mode records the same steps as one with it.
    EXPECT_FALSE(script->DoGUI(0, 0));
    EXPECT_EQ(DrainPassLog(), kBegun + kEnded) << "Start runs once";
    EXPECT_EQ(GetGUIState().GetNestingDepth(), 0);
}

TEST_F(ScriptGUIPassTest, TheLayoutEventPlacesTheScriptsControlsForItsLaterEvents)
{
    MonoBehaviour* first = MakeStartedScript();
    MonoBehaviour* second = MakeStartedScript();
    SetScriptAction(kActionAskForRect);
    SetEventType(InputEvent::kLayout);
    first->DoGUI(1, 0);
    second->DoGUI(1, 0);
    EXPECT_EQ(DrainPassLog(), kBegun + "rect 0,0,1,1;" + kEnded + kBegun + "rect 0,0,1,1;" + kEnded) << "the layout event";
    // Each script keeps its own layout under its instance ID.
    SetEventType(InputEvent::kRepaint);
    // Repainting reads the place worked out in the layout event: 30 wide and 20 high at 0,0.
    first->DoGUI(1, 0);
    EXPECT_EQ(DrainPassLog(), kBegun + "rect 0,0,30,20;" + kEnded);
    SetEventType(InputEvent::kUsed);
    // This script has been laid out too, yet a used event gets 0,0,1,1 rather than its place.
    second->DoGUI(1, 0);
    EXPECT_EQ(DrainPassLog(), kBegun + "rect 0,0,1,1;" + kEnded) << "a used event";
}

TEST_F(ScriptGUIPassTest, TheAnswerIsTrueExactlyWhenTheEventEndsUsed)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    // Only the first row expects true; the script does not touch the event, so the type set before
    // the pass is the one that decides.
    const struct
    {
        int type;
        bool used;
    } rows[] = {{12, true}, {0, false}, {7, false}, {8, false}, {11, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        SetEventType(row.type);
        EXPECT_EQ(script->DoGUI(1, 0), row.used);
    }
}

TEST_F(ScriptGUIPassTest, AnExitExceptionEndsThePassQuietlyAndTheAnswerFollowsTheEvent)
{
    MonoBehaviour* script = MakeStartedScript();
    GUILogRecorder log;
    for (int action : {kActionThrowExit, kActionThrowWrappedExit})
    {
        SetScriptAction(action);
        // One type that answers true and one that answers false, to show that the exit itself does
        // not settle the answer.
        for (int type : {12, 0})
        {
            SCOPED_TRACE(std::to_string(action) + " " + std::to_string(type));
            SetEventType(type);
            EXPECT_EQ(script->DoGUI(1, 0), type == 12);
            // After an exception the clips are reapplied before the behaviour is left, and no
            // "clip end" follows.
            EXPECT_EQ(DrainPassLog(), kBegun + "clip reapply;leave;");
        }
    }
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ScriptGUIPassTest, AnUnhandledExceptionIsLoggedAgainstTheScriptAfterTheStateIsRestored)
{
    MonoBehaviour* script = MakeStartedScript();
    SetScriptAction(kActionThrowUnhandled);
    // A normal pass would answer true for a used event, so the false below comes from the
    // exception.
    SetEventType(InputEvent::kUsed);
    GUILogRecorder log;
    EXPECT_FALSE(script->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), kBegun + "clip reapply;leave;");
    // The entry must carry the script's instance ID, which ties the error to the object that
    // raised it.
    ExpectOneEntryAgainst(log, "the GUI failed", *script);
    EXPECT_EQ(GetGUIState().GetNestingDepth(), 0);
}

// A skin mode without a built-in skin fails the pass's beginning; a script that leaves the layout
// without a top level fails its end in the layout event. Either is logged and the pass goes on.
TEST_F(ScriptGUIPassTest, FailuresBeginningOrEndingThePassAreLoggedAndThePassGoesOn)
{
    MonoBehaviour* script = MakeStartedScript();
    {
        SetEventType(InputEvent::kUsed);
        GUILogRecorder log;
        // The second mode 1 is the one without a built-in skin. The beginning fails, but OnGUI
        // still runs, the pass ends normally and the used event still gives true.
        EXPECT_TRUE(script->DoGUI(1, 1));
        EXPECT_EQ(DrainPassLog(), "clip begin;enter;OnGUI(no skin);" + kEnded);
        ExpectOneEntryAgainst(log, "NullReferenceException", *script);
    }
    {
        SetScriptAction(kActionBreakLayout);
        SetEventType(InputEvent::kLayout);
        GUILogRecorder log;
        EXPECT_FALSE(script->DoGUI(1, 0));
        // The failure comes after OnGUI, so the log looks like that of a normal pass and only the
        // recorded entry shows it.
        EXPECT_EQ(DrainPassLog(), kBegun + kEnded);
        ExpectOneEntryAgainst(log, "NullReferenceException", *script);
    }
    // The event type is still the layout one, so this pass has to build a new layout after the
    // broken one.
    SetScriptAction(kActionAskForRect);
    script->DoGUI(1, 0);
    EXPECT_EQ(DrainPassLog(), kBegun + "rect 0,0,1,1;" + kEnded) << "the next layout event starts afresh";
    EXPECT_EQ(GetGUIState().GetNestingDepth(), 0);
}

TEST_F(ScriptGUIPassTest, TheGUIStateIsMadeOnceAndFreedWithTheScript)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    // The first request makes the state and later ones return the same pointer; the pass below
    // uses it too, so the count stays at 1.
    GUIBehaviourState* state = script->GetGUIBehaviourState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(script->GetGUIBehaviourState(), state);
    script->DoGUI(1, 0);
    EXPECT_EQ(s_StatesMade, 1);
    EXPECT_EQ(s_StatesFreed, 0);

    // Never asked for its state and never run, so no state is made for it and destroying it must
    // leave the count of freed states at 1.
    MonoBehaviour* idle = MakeScript("GUIScript");
    DestroyObjectImmediately(script, false);
    EXPECT_EQ(s_StatesFreed, 1);
    DestroyObjectImmediately(idle, false);
    EXPECT_EQ(s_StatesFreed, 1) << "a script that never ran its GUI has no state to free";
}

TEST_F(ScriptGUIPassTest, EnablingListsTheScriptOnceAndDisablingOrDestroyingUnlistsIt)
{
    // Adding the script is enough to list it; no pass has run yet.
    MonoBehaviour* script = MakeScript("GUIScript");
    EXPECT_EQ(ListedCount(), 1);
    script->SetEnabled(false);
    EXPECT_EQ(ListedCount(), 0);
    script->SetEnabled(true);
    EXPECT_EQ(ListedCount(), 1);
    // Deactivating the game object unlists the script even though its own enabled flag is not
    // touched, and activating it lists the script once more, not twice.
    script->GetGameObject().SetActive(false);
    EXPECT_EQ(ListedCount(), 0);
    script->GetGameObject().SetActive(true);
    EXPECT_EQ(ListedCount(), 1);
    // Destroyed while listed, so the destruction itself has to take the node out; otherwise the
    // list would keep a link into a freed script.
    DestroyObjectImmediately(script, false);
    EXPECT_EQ(ListedCount(), 0);
}
