/*
 * Runs event dispatches whose handlers destroy, disable, deactivate or add things in the middle of
 * the walk, and checks who is still told. The tests go through tables: a case builds a scene,
 * picks an action and its victim by string or index, runs a pointer down, a hover change or
 * raycasts on the managed side, and compares the returned text. A log recorder made before the
 * dispatch has to stay empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
// Handlers that destroy, switch off or add what the dispatch that called them walks; nothing is
// logged, and the dispatch tells every receiver still alive and switched on, and no other. Each
// case has a scene of its own.
class HostileHandlerTest : public testing::Test
{
protected:
    // The event log is not part of a case's scene, so entries left by an earlier test are taken
    // out here.
    void SetUp() override { CallText("EventLog", "Take"); }
};
} // namespace

TEST_F(HostileHandlerTest, AReceiverTellsTheReceiversAfterItOnlyWhileTheyAreStillReceivers)
{
    struct Case
    {
        const char* action;
        const char* aim;
        const char* expected;
    };
    // "self" is the wrecker and "next" the recorder behind it on the same object. Wrecking self
    // still lets the recorder answer; wrecking the recorder or the whole object silences it. "add"
    // gives the same text as "none", so what the handler adds makes no entry in the dispatch under
    // way.
    const Case cases[] = {
        {"none", "next", "handled=True wrecker.down after.down"},
        {"disable", "next", "handled=True wrecker.down"},
        {"destroyAtOnce", "next", "handled=True wrecker.down"},
        {"disable", "self", "handled=True wrecker.down after.down"},
        {"destroyAtOnce", "self", "handled=True wrecker.down after.down"},
        {"deactivate", "object", "handled=True wrecker.down"},
        {"destroyAtOnce", "object", "handled=True wrecker.down"},
        {"destroy", "object", "handled=True wrecker.down"},
        {"add", "object", "handled=True wrecker.down after.down"},
    };
    for (const Case& test : cases)
    {
        SceneFixture scene;
        GameObject* target = scene.Make("Target");
        CallOk("HostileHandlerScenarios", "AddWreckerBeforeRecorder", {Wrap(target), Str(test.action), Str(test.aim)});
        LogRecorder log;
        EXPECT_EQ(CallText("HostileHandlerScenarios", "PointerDown", {Wrap(target)}), test.expected) << test.action << " " << test.aim;
        EXPECT_TRUE(log.entries.empty()) << test.action << " " << test.aim << ": " << log.entries.front().text;
    }
}

TEST_F(HostileHandlerTest, AHoverChangeSurvivesEnterAndExitHandlersThatDestroyOrSwitchOffItsChain)
{
    struct Case
    {
        bool exits;
        // Index of the object that carries the wrecker: 0 for Leaf, 1 for Mid, 2 for Top. victim
        // counts the same way.
        int wrecks;
        const char* action;
        int victim;
        const char* expected;
    };
    // Leaf is a child of Mid, Mid of Top; the pointer enters Leaf, or leaves it for Other.
    const Case cases[] = {
        {false, 0, "none", 0, "Leaf.wrecker.enter Leaf.enter Mid.enter Top.enter | hovered Leaf Mid Top"},
        {false, 0, "destroyAtOnce", 0, "Leaf.wrecker.enter Mid.enter Top.enter | hovered Mid Top"},
        {false, 0, "destroyAtOnce", 1, "Leaf.wrecker.enter Top.enter | hovered Top"},
        {false, 1, "deactivate", 2, "Leaf.enter Mid.wrecker.enter | hovered Leaf Mid Top"},
        {false, 0, "deactivate", 1, "Leaf.wrecker.enter Top.enter | hovered Leaf Mid Top"},
        {true, 0, "destroyAtOnce", 0, "Leaf.wrecker.exit Mid.exit Top.exit Other.enter | hovered Other"},
        {true, 1, "destroyAtOnce", 1, "Leaf.exit Mid.wrecker.exit Top.exit Other.enter | hovered Other"},
    };
    // Children share their parent's fate: destroying Mid from Leaf's handler takes Leaf along, so
    // of the recorders just Top's is told, and Top alone stays hovered. Deactivating Mid silences
    // the same two, but they are alive and remain in the hovered list.
    for (const Case& test : cases)
    {
        SceneFixture scene;
        GameObject* leaf = scene.Make("Leaf");
        GameObject* mid = scene.Make("Mid");
        GameObject* top = scene.Make("Top");
        GameObject* other = scene.Make("Other");
        GameObject* module = scene.Make("Module");
        leaf->GetTransform()->SetParent(mid->GetTransform());
        mid->GetTransform()->SetParent(top->GetTransform());
        // test is const while the argument list holds void pointers, hence the copies.
        int wrecks = test.wrecks;
        int victim = test.victim;
        CallOk("HostileHandlerScenarios", "AddHoverChain",
               {Wrap(leaf), Wrap(mid), Wrap(top), &wrecks, Str(test.action), &victim, Str(test.exits ? "exit" : "enter")});
        CallOk("HostileHandlerScenarios", "AddRecorder", {Wrap(other)});
        const std::string label = std::string(test.exits ? "exit " : "enter ") + std::to_string(test.wrecks) + " " + test.action +
                                  " " + std::to_string(test.victim);
        LogRecorder log;
        // An enter starts from no object, hence the null; an exit goes from Leaf to Other, whose
        // recorder adds Other.enter.
        const std::string result = test.exits ? CallText("HostileHandlerScenarios", "Hover", {Wrap(module), Wrap(leaf), Wrap(other)})
                                              : CallText("HostileHandlerScenarios", "Hover", {Wrap(module), nullptr, Wrap(leaf)});
        EXPECT_EQ(result, test.expected) << label;
        EXPECT_TRUE(log.entries.empty()) << label << ": " << log.entries.front().text;
    }
}

TEST_F(HostileHandlerTest, ARaycasterThatSwitchesOffOrDestroysARaycasterLeavesTheOthersAsked)
{
    struct Case
    {
        const char* action;
        const char* aim;
        const char* expected;
    };
    // The bar separates two raycasts over the same three raycasters. When R1 removes itself, R2
    // and R3 are still asked in that round and R1 is missing from the second; when it removes R2,
    // R2 is missing from both.
    const Case cases[] = {
        {"none", "self", "R1 R2 R3 | R1 R2 R3"},
        {"destroyAtOnce", "self", "R1 R2 R3 | R2 R3"},
        {"disable", "self", "R1 R2 R3 | R2 R3"},
        {"deactivate", "self", "R1 R2 R3 | R2 R3"},
        {"destroyAtOnce", "next", "R1 R3 | R1 R3"},
        {"disable", "next", "R1 R3 | R1 R3"},
    };
    for (const Case& test : cases)
    {
        SceneFixture scene;
        GameObject* system = scene.Make("System");
        // A brace list is evaluated left to right, so R1, R2 and R3 are made in that order.
        std::vector<GameObject*> holders = {scene.Make("R1"), scene.Make("R2"), scene.Make("R3")};
        LogRecorder log;
        EXPECT_EQ(CallText("HostileHandlerScenarios", "RaycastAll",
                           {Wrap(system), Wrap(holders[0]), Wrap(holders[1]), Wrap(holders[2]), Str(test.action), Str(test.aim)}),
                  test.expected)
            << test.action << " " << test.aim;
        EXPECT_TRUE(log.entries.empty()) << test.action << " " << test.aim << ": " << log.entries.front().text;
    }
}
