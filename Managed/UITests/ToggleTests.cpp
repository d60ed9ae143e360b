#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"

using namespace UITest;

namespace
{
// Toggles that log "name value" for every value their event reports, and a group; no graphics.
class ToggleTest : public testing::Test
{
protected:
    void SetUp() override { Take(); }

    ScriptingObject* Toggle(const char* name, ScriptingObject* group = nullptr, bool on = false)
    {
        ScriptingObject* toggle = m_Scene.AddScript(*m_Scene.Make(name), "LoggedToggle")->GetInstance();
        if (group != nullptr)
            Do("SetGroup", {toggle, group});
        if (on)
            SetOn(toggle, true);
        Take();
        return toggle;
    }

    ScriptingObject* Group(bool allowSwitchOff = false)
    {
        ScriptingObject* group = m_Scene.AddScript(*m_Scene.Make("group"), "TestToggleGroup")->GetInstance();
        Do("SetAllowSwitchOff", {group, &allowSwitchOff});
        return group;
    }

    static void SetOn(ScriptingObject* toggle, bool on) { Do("SetOn", {toggle, &on}); }
    static std::string State(ScriptingObject* group) { return CallText("ControlScenarios", "GroupState", {group}); }
    static std::string Take() { return CallText("EventLog", "Take"); }

    static ScriptingObject* Do(const char* scenario, std::vector<void*> arguments)
    {
        return CallOk("ControlScenarios", scenario, std::move(arguments));
    }

    SceneFixture m_Scene;
};
} // namespace

TEST_F(ToggleTest, TurningOnAMemberReportsTheOldMemberOffBeforeTheNewOneOn)
{
    ScriptingObject* group = Group();
    Toggle("first", group, true);
    ScriptingObject* second = Toggle("second", group);
    Toggle("third", group);
    EXPECT_EQ(State(group), "on: first any True allow False");

    SetOn(second, true);
    EXPECT_EQ(Take(), "first False second True");
    EXPECT_EQ(State(group), "on: second any True allow False");
}

TEST_F(ToggleTest, TheLastLitMemberStaysOnAndReportsOnUnlessSwitchingOffIsAllowed)
{
    for (bool allowSwitchOff : {false, true})
    {
        ScriptingObject* group = Group(allowSwitchOff);
        ScriptingObject* only = Toggle("only", group, true);
        Toggle("other", group);
        int left = 0;
        CallOk("ControlScenarios", "Click", {only, &left});
        EXPECT_EQ(Take(), allowSwitchOff ? "only False" : "only True");
        EXPECT_EQ(State(group), allowSwitchOff ? "on: - any False allow True" : "on: only any True allow False");
    }
}

TEST_F(ToggleTest, TurningAllOffLeavesTheSwitchOffSettingAsItWas)
{
    ScriptingObject* group = Group();
    Toggle("first", group, true);
    Toggle("second", group);
    Do("TurnAllOff", {group});
    EXPECT_EQ(Take(), "first False");
    EXPECT_EQ(State(group), "on: - any False allow False");
}

TEST_F(ToggleTest, AGroupAssignedToAToggleThatIsOnTurnsTheOthersOff)
{
    ScriptingObject* group = Group();
    Toggle("member", group, true);
    ScriptingObject* newcomer = Toggle("newcomer", nullptr, true);
    Do("SetGroup", {newcomer, group});
    EXPECT_EQ(Take(), "member False");
    EXPECT_EQ(State(group), "on: newcomer any True allow False");
}

TEST_F(ToggleTest, AnUnchangedValueFiresNothing)
{
    ScriptingObject* lone = Toggle("lone");
    SetOn(lone, false);
    EXPECT_EQ(Take(), "-");
    SetOn(lone, true);
    SetOn(lone, true);
    EXPECT_EQ(Take(), "lone True");
}

TEST_F(ToggleTest, TurningOnAToggleOutsideTheGroupRaisesTheArgumentError)
{
    ScriptingObject* group = Group();
    ScriptingObject* outsider = Toggle("outsider");
    ScriptingException* exception = nullptr;
    Call("ControlScenarios", "ToggleTurnedOn", {group, outsider}, &exception);
    EXPECT_EQ(Describe(exception), "System.ArgumentException: The toggle outsider (UITests.LoggedToggle) is not a member of the toggle group group (UITests.TestToggleGroup).");
}
