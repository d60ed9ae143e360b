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

using namespace ScriptGUITest;

namespace
{
// A script's GUI pass against a recording GUI table: every GUI step the behaviour takes lands in
// the managed pass log between the doubles' BeginGUI, OnGUI and EndGUI entries, and the current
// event's type is whatever the test sets.
class ScriptGUIPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeGUIState();
        s_EventType = 7;
        s_StatesMade = 0;
        s_StatesFreed = 0;
        s_Listed.MakeEmptyHead();
        ScriptGUIHooks hooks;
        hooks.getGUIState = &GetGUIStatePtr;
        hooks.beginClipPass = [](GUIState&) { RecordInPassLog("clip begin"); };
        hooks.endClipPass = [](GUIState&) { RecordInPassLog("clip end"); };
        hooks.reapplyClip = [](GUIState&) { RecordInPassLog("clip reapply"); };
        hooks.enterBehaviour = [](GUIState&, GUIBehaviourState&) { RecordInPassLog("enter"); };
        hooks.leaveBehaviour = [](GUIState&) { RecordInPassLog("leave"); };
        hooks.createBehaviourState = []() -> GUIBehaviourState* {
            ++s_StatesMade;
            return new GUIBehaviourState();
        };
        hooks.destroyBehaviourState = [](GUIBehaviourState* state) {
            ++s_StatesFreed;
            delete state;
        };
        hooks.getCurrentEventType = [](GUIState&) { return s_EventType; };
        hooks.insertBehaviourNode = [](BehaviourListNode& node) {
            node.Unlink();
            node.InsertBefore(s_Listed);
        };
        SetScriptGUIHooks(hooks);
        ResetPassDoubles();
    }

    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
        {
            if (Object* object = FindLiveObject(id))
                DestroyObjectImmediately(object, false);
        }
        while (!s_Listed.IsEmptyHead())
            s_Listed.next->Unlink();
        SetScriptGUIHooks(ScriptGUIHooks());
        CleanupGUIState();
        ResetPassDoubles();
    }

    MonoBehaviour* MakeScript(const char* className)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("gui");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        MonoBehaviour* behaviour = AddScript(*gameObject, className);
        DrainPassLog();
        return behaviour;
    }

    // A GUI script past its Main and Start.
    MonoBehaviour* MakeStartedScript()
    {
        MonoBehaviour* script = MakeScript("GUIScript");
        script->DoGUI(1, 0);
        DrainPassLog();
        return script;
    }

    static int ListedCount()
    {
        int count = 0;
        for (BehaviourListLink* link = s_Listed.next; link != &s_Listed; link = link->next)
            ++count;
        return count;
    }

    // The log holds one entry, naming the text and logged against the script.
    static void ExpectOneEntryAgainst(const GUILogRecorder& log, const char* text, const MonoBehaviour& script)
    {
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_NE(log.entries[0].text.find(text), std::string::npos) << log.entries[0].text;
        EXPECT_EQ(log.entries[0].instanceID, script.GetInstanceID());
    }

    static void SetAction(int action) { CallScripts("GUIScript", "SetAction", {&action}); }

    static std::string Pass(const std::string& id, int layoutMode, const char* body)
    {
        const std::string mode = std::to_string(layoutMode);
        return "clip begin;enter;BeginGUI(0," + id + "," + mode + ");OnGUI;" + body;
    }

    static int s_EventType;
    static int s_StatesMade;
    static int s_StatesFreed;
    static BehaviourListLink s_Listed;
    std::vector<InstanceID> m_GameObjects;
};

int ScriptGUIPassTest::s_EventType = 7;
int ScriptGUIPassTest::s_StatesMade = 0;
int ScriptGUIPassTest::s_StatesFreed = 0;
BehaviourListLink ScriptGUIPassTest::s_Listed;

const int kActionThrowHandled = 1;
const int kActionThrowUnhandled = 2;
} // namespace

TEST_F(ScriptGUIPassTest, AScriptWithoutOnGUIAnswersFalseAndGetsNoGUIState)
{
    MonoBehaviour* plain = MakeScript("PlainScript");
    s_EventType = 12;
    EXPECT_FALSE(plain->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), "");
    EXPECT_EQ(s_StatesMade, 0);
    EXPECT_EQ(ListedCount(), 0);
}

TEST_F(ScriptGUIPassTest, WithoutTheGUITableNothingIsListedAndThePassAnswersFalse)
{
    SetScriptGUIHooks(ScriptGUIHooks());
    MonoBehaviour* script = MakeScript("GUIScript");
    s_EventType = 12;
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
    const std::string id = std::to_string(script->GetInstanceID());

    EXPECT_FALSE(script->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), "Main;Start;" + Pass(id, 1, "EndGUI(1);leave;clip end;"));
    EXPECT_FALSE(script->DoGUI(0, 0));
    EXPECT_EQ(DrainPassLog(), Pass(id, 0, "EndGUI(0);leave;clip end;")) << "Start runs once";
}

TEST_F(ScriptGUIPassTest, TheAnswerIsTrueExactlyWhenTheEventEndsUsed)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    const struct
    {
        int type;
        bool used;
    } rows[] = {{12, true}, {0, false}, {7, false}, {8, false}, {11, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        s_EventType = row.type;
        EXPECT_EQ(script->DoGUI(1, 0), row.used);
    }
}

TEST_F(ScriptGUIPassTest, AnExceptionTheManagedGUIHandlesLogsNothingAndTheAnswerFollowsTheEvent)
{
    MonoBehaviour* script = MakeStartedScript();
    const std::string id = std::to_string(script->GetInstanceID());
    SetAction(kActionThrowHandled);
    GUILogRecorder log;
    for (int type : {12, 0})
    {
        SCOPED_TRACE(type);
        s_EventType = type;
        EXPECT_EQ(script->DoGUI(1, 0), type == 12);
        EXPECT_EQ(DrainPassLog(), Pass(id, 1, "EndGUIFromException(HandledGUIException);clip reapply;leave;"));
    }
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ScriptGUIPassTest, AnUnhandledExceptionIsLoggedAgainstTheScriptAfterTheStateIsRestored)
{
    MonoBehaviour* script = MakeStartedScript();
    const std::string id = std::to_string(script->GetInstanceID());
    SetAction(kActionThrowUnhandled);
    s_EventType = 12;
    GUILogRecorder log;
    EXPECT_FALSE(script->DoGUI(1, 0));
    EXPECT_EQ(DrainPassLog(), Pass(id, 1, "EndGUIFromException(InvalidOperationException);clip reapply;leave;"));
    ExpectOneEntryAgainst(log, "the GUI failed", *script);
}

TEST_F(ScriptGUIPassTest, ExceptionsInBeginGUIOrEndGUIAreLoggedAndThePassGoesOn)
{
    MonoBehaviour* script = MakeStartedScript();
    const std::string id = std::to_string(script->GetInstanceID());
    s_EventType = 12;
    for (const char* setter : {"SetThrowInBeginGUI", "SetThrowInEndGUI"})
    {
        SCOPED_TRACE(setter);
        ResetPassDoubles();
        bool on = true;
        CallEngine("GUIPassLog", setter, {&on});
        GUILogRecorder log;
        EXPECT_TRUE(script->DoGUI(1, 0));
        EXPECT_EQ(DrainPassLog(), Pass(id, 1, "EndGUI(1);leave;clip end;"));
        ExpectOneEntryAgainst(log, " failed", *script);
    }
}

TEST_F(ScriptGUIPassTest, TheGUIStateIsMadeOnceAndFreedWithTheScript)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    GUIBehaviourState* state = script->GetGUIBehaviourState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(script->GetGUIBehaviourState(), state);
    script->DoGUI(1, 0);
    EXPECT_EQ(s_StatesMade, 1);
    EXPECT_EQ(s_StatesFreed, 0);

    MonoBehaviour* idle = MakeScript("GUIScript");
    DestroyObjectImmediately(script, false);
    EXPECT_EQ(s_StatesFreed, 1);
    DestroyObjectImmediately(idle, false);
    EXPECT_EQ(s_StatesFreed, 1) << "a script that never ran its GUI has no state to free";
}

TEST_F(ScriptGUIPassTest, EnablingListsTheScriptOnceAndDisablingOrDestroyingUnlistsIt)
{
    MonoBehaviour* script = MakeScript("GUIScript");
    EXPECT_EQ(ListedCount(), 1);
    script->SetEnabled(false);
    EXPECT_EQ(ListedCount(), 0);
    script->SetEnabled(true);
    EXPECT_EQ(ListedCount(), 1);
    script->GetGameObject().SetActive(false);
    EXPECT_EQ(ListedCount(), 0);
    script->GetGameObject().SetActive(true);
    EXPECT_EQ(ListedCount(), 1);
    DestroyObjectImmediately(script, false);
    EXPECT_EQ(ListedCount(), 0);
}
