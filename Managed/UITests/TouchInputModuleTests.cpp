#include "Managed/UITests/InputModuleTestFixture.h"

using namespace UITest;

// A finger lifted from a child: the exit bubbles from what it was over and stops at the first
// object that handles it (the child here, so its parent gets none), and the finger's data goes.
TEST_F(InputModuleTest, AReleasedTouchBubblesItsExitAndLosesItsPointerData)
{
    AddTouch();
    GameObject* child = Target("Child", {"HoverRecorder"}, 0, 0, 100, 100);
    GameObject* parent = Target("Parent", {"HoverRecorder"});
    GameObject* bare = Target("Bare", {}, 100, 0, 100, 100);
    Parent(child, parent);
    Parent(bare, parent);
    Frame();

    Begin(1, 50, 50);
    EXPECT_EQ(Frame(), "Child.enter Parent.enter");
    EXPECT_EQ(TouchPointers(), "enter=Child hovered=Child,Parent delta=(0.0, 0.0) press=null");
    End(1, 50, 50);
    EXPECT_EQ(Frame(), "Child.exit");
    EXPECT_EQ(TouchPointers(), "none");

    // From an object without an exit handler the exit reaches its parent.
    Begin(2, 150, 50);
    EXPECT_EQ(Frame(), "Parent.enter");
    End(2, 150, 50);
    EXPECT_EQ(Frame(), "Parent.exit");
    EXPECT_EQ(TouchPointers(), "none");
}

TEST_F(InputModuleTest, TwoFingersOnTwoControlsPressEach)
{
    AddTouch();
    Target("Left", {"PressRecorder"}, 0, 0, 100, 100);
    Target("Right", {"PressRecorder"}, 200, 0, 100, 100);
    Frame();

    Begin(1, 50, 50);
    Begin(2, 250, 50);
    EXPECT_EQ(Frame(), "Left.down Right.down");
    EXPECT_EQ(TouchPointers(), "enter=Left hovered=Left delta=(0.0, 0.0) press=Left | enter=Right hovered=Right delta=(0.0, 0.0) press=Right");
    End(2, 250, 50);
    EXPECT_EQ(Frame(), "Right.up Right.click1");
    EXPECT_EQ(TouchPointers(), "enter=Left hovered=Left delta=(0.0, 0.0) press=Left");
    End(1, 50, 50);
    EXPECT_EQ(Frame(), "Left.up Left.click1");
}

// A press on what does not handle selection clears it; a press on the selection keeps it.
TEST_F(InputModuleTest, APressOnEmptySpaceClearsTheSelection)
{
    AddTouch();
    GameObject* field = Target("Field", {"SelectRecorder"}, 0, 0, 100, 100);
    Frame();
    Select(field);
    EXPECT_EQ(Take(), "Field.select");

    Begin(1, 50, 50);
    EXPECT_EQ(Frame(), "-");
    End(1, 50, 50);
    Frame();
    EXPECT_EQ(Selected(), "Field");

    Begin(1, 250, 250);
    EXPECT_EQ(Frame(), "Field.deselect");
    EXPECT_EQ(Selected(), "null");
}

// Losing current status (here by disabling the event system) exits every pointer's hover, forgets
// the pointers and clears the selection.
TEST_F(InputModuleTest, DeactivatingTheTouchModuleExitsEveryPointerAndClearsTheSelection)
{
    AddTouch();
    GameObject* left = Target("Left", {"HoverRecorder", "SelectRecorder"}, 0, 0, 100, 100);
    Target("Right", {"HoverRecorder"}, 200, 0, 100, 100);
    Frame();
    Begin(1, 50, 50);
    Begin(2, 250, 50);
    EXPECT_EQ(Frame(), "Left.enter Right.enter");
    Select(left);
    EXPECT_EQ(Take(), "Left.select");

    bool enabled = false;
    CallOk("InputModuleScenarios", "SetEventSystemEnabled", {Wrap(Holder()), &enabled});
    EXPECT_EQ(Take(), "Left.exit Right.exit Left.deselect");
    EXPECT_EQ(TouchPointers(), "none");
    EXPECT_EQ(Selected(), "null");
}
