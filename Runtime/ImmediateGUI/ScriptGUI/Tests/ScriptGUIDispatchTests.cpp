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
        RegisterScriptGUI();
        GUIDispatcher::Initialize();
        ResetPassDoubles();
    }

    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
        {
            if (Object* object = FindLiveObject(id))
                DestroyObjectImmediately(object, false);
        }
        GUIDispatcher::Cleanup();
        GUIDispatcher::SetBehaviourCalls(GUIBehaviourCalls());
        SetScriptGUIHooks(ScriptGUIHooks());
        ResetPassDoubles();
    }

    MonoBehaviour* MakeScript(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        MonoBehaviour* behaviour = AddScript(*gameObject, "GUIScript");
        DrainPassLog();
        return behaviour;
    }

    static int64_t DispatchMouseDown()
    {
        InputEvent event;
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(40.0f, 30.0f);
        GUIDispatcher::Get()->DispatchEvent(event, true);
        return event.type;
    }

    std::vector<InstanceID> m_GameObjects;
};

std::string LayoutPass(const MonoBehaviour& script)
{
    return "BeginGUI(0," + std::to_string(script.GetInstanceID()) + ",1);OnGUI;EndGUI(1);";
}

std::string FailedPass(const MonoBehaviour& script)
{
    return "BeginGUI(0," + std::to_string(script.GetInstanceID()) + ",1);OnGUI;EndGUIFromException(InvalidOperationException);";
}
} // namespace

TEST_F(ScriptGUIDispatchTest, AnEnabledScriptGetsTheLayoutPassAndTheEventAfterItsStart)
{
    MonoBehaviour* script = MakeScript("panel");
    EXPECT_EQ(DispatchMouseDown(), InputEvent::kMouseDown);
    EXPECT_EQ(DrainPassLog(), "Main;Start;" + LayoutPass(*script) + LayoutPass(*script));

    GUIState& state = GetGUIState();
    EXPECT_EQ(state.GetNestingDepth(), 0);
    EXPECT_EQ(state.GetCurrentBehaviourState(), nullptr);
    EXPECT_EQ(state.GetClipState().GetDepth(), 0u);
    EXPECT_EQ(state.GetCurrentEvent()->mousePosition.x, 40.0f);
}

TEST_F(ScriptGUIDispatchTest, AFailedPassLeavesTheGUIStateForTheNextScript)
{
    MonoBehaviour* failing = MakeScript("failing");
    MonoBehaviour* after = MakeScript("after");
    int action = 2;
    CallScripts("GUIScript", "SetAction", {&action});
    GUILogRecorder log;
    EXPECT_EQ(DispatchMouseDown(), InputEvent::kMouseDown);
    // Both scripts share the failing class; every pass fails on its own and the next one still runs.
    const std::string first = FailedPass(*failing);
    const std::string second = FailedPass(*after);
    EXPECT_EQ(DrainPassLog(), "Main;Start;" + first + "Main;Start;" + second + first + second);
    size_t failures = 0;
    for (const GUILogRecorder::Entry& entry : log.entries)
        failures += entry.text.find("the GUI failed") != std::string::npos ? 1 : 0;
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
    DispatchMouseDown();
    EXPECT_NE(DrainPassLog(), "");
    DestroyObjectImmediately(script, false);
    DispatchMouseDown();
    EXPECT_EQ(DrainPassLog(), "");
}
