/*
 * Sends mouse events through the real dispatcher to scripts and checks which passes they ran. The
 * tests add scripts, dispatch and compare the managed pass log, which is emptied when read, so a
 * comparison covers only what happened since the last one. The fixture installs the call tables
 * and the dispatcher before a test and puts back default tables afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ScriptGUI/ScriptGUIRegistration.h"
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
// Scripts with "OnGUI" reached through the real GUI: the table the GUI library fills, its state,
// clip stack and dispatcher.
class ScriptGUIDispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before any script is added, because an enabled script is listed through the
        // hooks set here.
        RegisterScriptGUI();
        GUIDispatcher::Initialize();
        ResetPassLog();
    }

    void TearDown() override
    {
        // Objects are looked up again by ID because a test may have destroyed one itself. They go
        // while the dispatcher and the hooks are still there for unlisting them and freeing their
        // states.
        for (InstanceID id : m_GameObjects)
        {
            if (Object* object = FindLiveObject(id))
                DestroyObjectImmediately(object, false);
        }
        GUIDispatcher::Cleanup();
        GUIDispatcher::SetBehaviourCalls(GUIBehaviourCalls());
        SetScriptGUIHooks(ScriptGUIHooks());
        ResetPassLog();
    }

    MonoBehaviour* MakeScript(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        MonoBehaviour* behaviour = AddScript(*gameObject, "GUIScript");
        // Drops what adding the script recorded, so a test sees only its own dispatches.
        DrainPassLog();
        return behaviour;
    }

    static int64_t DispatchMouseDown()
    {
        InputEvent event;
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(40.0f, 30.0f);
        GUIDispatcher::Get()->DispatchEvent(event, true);
        // Read back after the dispatch, so the caller can tell whether the event's type was
        // changed on the way.
        return event.type;
    }

    std::vector<InstanceID> m_GameObjects;
};

// What one script's OnGUI records in a pass begun with the built-in skin.
const char kPass[] = "OnGUI(GameSkin/GameSkin.guiskin);";
} // namespace

TEST_F(ScriptGUIDispatchTest, AnEnabledScriptGetsTheLayoutPassAndTheEventAfterItsStart)
{
    MakeScript("panel");
    EXPECT_EQ(DispatchMouseDown(), InputEvent::kMouseDown);
    // One dispatch gives two passes, the layout and then the mouse event; Main and Start come
    // once, before the first.
    EXPECT_EQ(DrainPassLog(), std::string("Main;Start;") + kPass + kPass);

    GUIState& state = GetGUIState();
    EXPECT_EQ(state.GetNestingDepth(), 0);
    EXPECT_EQ(state.GetCurrentBehaviourState(), nullptr);
    EXPECT_EQ(state.GetClipState().GetDepth(), 0u);
    EXPECT_EQ(state.GetCurrentEvent()->mousePosition.x, 40.0f);
}

TEST_F(ScriptGUIDispatchTest, AFailedPassLeavesTheGUIStateForTheNextScript)
{
    MakeScript("failing");
    MakeScript("after");
    SetScriptAction(2);
    GUILogRecorder log;
    // The log expected below also fixes the order: both scripts run their layout pass before
    // either one gets the mouse event.
    EXPECT_EQ(DispatchMouseDown(), InputEvent::kMouseDown);
    // Both scripts share the failing class; every pass fails on its own and the next one still runs.
    EXPECT_EQ(DrainPassLog(), std::string("Main;Start;") + kPass + "Main;Start;" + kPass + kPass + kPass);
    size_t failures = 0;
    for (const GUILogRecorder::Entry& entry : log.entries)
        failures += entry.text.find("the GUI failed") != std::string::npos ? 1 : 0;
    // Two scripts times two passes, each logged once.
    EXPECT_EQ(failures, 4u);
    EXPECT_EQ(GetGUIState().GetNestingDepth(), 0);
    EXPECT_EQ(GetGUIState().GetClipState().GetDepth(), 0u);
    EXPECT_EQ(GetGUIState().GetCurrentEvent()->mousePosition.x, 40.0f);
}

TEST_F(ScriptGUIDispatchTest, ADisabledOrDestroyedScriptIsNoLongerCalled)
{
    MonoBehaviour* script = MakeScript("panel");
    script->SetEnabled(false);
    DispatchMouseDown();
    EXPECT_EQ(DrainPassLog(), "");
    script->SetEnabled(true);
    // Calls have to come back here, which shows that the empty logs before and after are due to
    // disabling and destroying and not to a dispatch that reaches nobody.
    DispatchMouseDown();
    EXPECT_NE(DrainPassLog(), "");
    DestroyObjectImmediately(script, false);
    DispatchMouseDown();
    EXPECT_EQ(DrainPassLog(), "");
}
