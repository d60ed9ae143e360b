#include "Managed/UITests/InputModuleTestFixture.h"

using namespace UITest;

namespace
{
struct DirectionCase
{
    float x, y, deadZone;
    const char* expected;
};
} // namespace

TEST_F(InputModuleTest, MoveDirectionIsTheDominantAxisOutsideTheDeadZone)
{
    const DirectionCase cases[] = {
        {0.5f, 0.5f, 0.6f, "Up"}, // squared length 0.5 is not below 0.36; a tie goes to the vertical
        {-0.5f, -0.5f, 0.6f, "Down"},
        {0.3f, 0.4f, 0.6f, "None"}, // squared length 0.25
        {-0.7f, 0.2f, 0.6f, "Left"},
        {0.7f, -0.2f, 0.6f, "Right"},
        {0.0f, -1.0f, 0.6f, "Down"},
        {0.2f, 0.7f, 0.6f, "Up"},
        {0.59f, 0.0f, 0.6f, "None"},
        {0.61f, 0.0f, 0.6f, "Right"},
        {0.2f, -0.1f, 0.0f, "Right"},
    };
    for (const DirectionCase& c : cases)
    {
        float x = c.x, y = c.y, deadZone = c.deadZone;
        EXPECT_EQ(CallText("InputModuleScenarios", "Direction", {&x, &y, &deadZone}), c.expected) << "(" << c.x << ", " << c.y << ") dead zone " << c.deadZone;
    }
    // The two-argument form's dead zone is 0.6.
    float x = 0.3f, y = 0.4f;
    EXPECT_EQ(CallText("InputModuleScenarios", "DefaultDirection", {&x, &y}), "None");
    x = 0.5f;
    y = -0.5f;
    EXPECT_EQ(CallText("InputModuleScenarios", "DefaultDirection", {&x, &y}), "Down");
}

TEST_F(InputModuleTest, CommonRootIsTheLowestSharedAncestor)
{
    // Root { A { A1, A2 { A2a } }, B }, and Other apart.
    GameObject* root = Target("Root", {});
    GameObject* a = Target("A", {});
    GameObject* a1 = Target("A1", {});
    GameObject* a2 = Target("A2", {});
    GameObject* a2a = Target("A2a", {});
    GameObject* b = Target("B", {});
    GameObject* other = Target("Other", {});
    Parent(a, root);
    Parent(b, root);
    Parent(a1, a);
    Parent(a2, a);
    Parent(a2a, a2);

    struct
    {
        GameObject* first;
        GameObject* second;
        const char* expected;
    } const cases[] = {
        {a1, a2, "A"},
        {a2a, a1, "A"},
        {a1, a1, "A1"},
        {a, a2a, "A"},
        {a2a, a, "A"},
        {a2a, b, "Root"},
        {a1, other, "null"},
        {nullptr, a, "null"},
        {a, nullptr, "null"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CallText("InputModuleScenarios", "CommonRoot", {Wrap(c.first), Wrap(c.second)}), c.expected)
            << (c.first ? c.first->GetName() : "null") << " and " << (c.second ? c.second->GetName() : "null");
    }
}

// The mouse moves from one child to its sibling and then off every target: the parent both share
// gets neither event and stays hovered, and leaving everything exits in the order of entering.
TEST_F(InputModuleTest, EnterAndExitFollowTheHoveredChain)
{
    AddStandalone();
    GameObject* first = Target("First", {"HoverRecorder"}, 0, 0, 100, 100);
    GameObject* second = Target("Second", {"HoverRecorder"}, 100, 0, 100, 100);
    GameObject* parent = Target("Parent", {"HoverRecorder"}, 0, 0, 200, 100);
    Parent(first, parent);
    Parent(second, parent);
    SetMousePosition(300, 300);
    EXPECT_EQ(Frame(), "-");

    SetMousePosition(50, 50);
    EXPECT_EQ(Frame(), "First.enter Parent.enter");
    EXPECT_EQ(MousePointer(-1), "enter=First hovered=First,Parent delta=(0.0, 0.0) press=null");

    SetMousePosition(150, 50);
    EXPECT_EQ(Frame(), "First.exit Second.enter");
    EXPECT_EQ(MousePointer(-1), "enter=Second hovered=Parent,Second delta=(100.0, 0.0) press=null");

    SetMousePosition(300, 50);
    EXPECT_EQ(Frame(), "Parent.exit Second.exit");
    EXPECT_EQ(MousePointer(-1), "enter=null hovered= delta=(150.0, 0.0) press=null");
}

TEST_F(InputModuleTest, ANewMousePointerStartsWithoutMovement)
{
    AddStandalone();
    SetMousePosition(120, 80);
    Frame(); // the module becomes current and processes from the next frame
    EXPECT_EQ(MousePointer(-1), "none");
    Frame();
    EXPECT_EQ(MousePointer(-1), "enter=null hovered= delta=(0.0, 0.0) press=null");
    SetMousePosition(130, 75);
    Frame();
    EXPECT_EQ(MousePointer(-1), "enter=null hovered= delta=(10.0, -5.0) press=null");
    // The right button follows the left.
    EXPECT_EQ(MousePointer(-2), "enter=null hovered= delta=(10.0, -5.0) press=null");
}

// A finger pressed on a button inside a draggable panel: no drag below the threshold, begin-drag
// and drag in the frame the threshold is reached, the button's press ended by the drag (pointer-up,
// no click), nothing in a still frame, and end-drag at the release.
TEST_F(InputModuleTest, ADragStartsAtTheThresholdAndEndsTheButtonsPress)
{
    AddTouch();
    GameObject* button = Target("Button", {"PressRecorder"}, 0, 200, 100, 100);
    GameObject* panel = Target("Panel", {"DragRecorder"}, 0, 0, 320, 480);
    Parent(button, panel);
    Frame();

    Begin(1, 40, 240);
    EXPECT_EQ(Frame(), "Button.down Panel.init");
    Move(1, 44, 240);
    EXPECT_EQ(Frame(), "-");
    Move(1, 45, 240);
    EXPECT_EQ(Frame(), "Panel.begin Button.up Panel.drag");
    EXPECT_EQ(TouchPointers(), "enter=Button hovered=Button,Panel delta=(1.0, 0.0) press=null");
    EXPECT_EQ(Frame(), "-");
    Move(1, 60, 240);
    EXPECT_EQ(Frame(), "Panel.drag");
    End(1, 60, 240);
    EXPECT_EQ(Frame(), "Panel.end");
}

// Presses of the left mouse button on one object: 0.25 s after the last press the click counts
// two, 0.35 s after it one.
TEST_F(InputModuleTest, ClickCountRisesOnlyInsideTheDoubleClickWindow)
{
    AddStandalone();
    Target("Button", {"PressRecorder"}, 0, 0, 100, 100);
    SetMousePosition(50, 50);
    Frame();

    // Each press follows the one before by the idle frames plus the two of the press and release.
    struct
    {
        int idleFrames;
        const char* release;
    } const presses[] = {
        {0, "Button.up Button.click1"},
        {13, "Button.up Button.click2"}, // 15 frames of 1/60 s
        {19, "Button.up Button.click1"}, // 21 frames
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.idleFrames);
        StepFrames(press.idleFrames);
        SetKey(kMouseLeft, true);
        EXPECT_EQ(Frame(), "Button.down");
        SetKey(kMouseLeft, false);
        EXPECT_EQ(Frame(), press.release);
    }
}

TEST_F(InputModuleTest, AParentThatHandlesOnlyClicksBecomesThePressedObject)
{
    AddTouch();
    GameObject* label = Target("Label", {"HoverRecorder"}, 0, 0, 100, 100);
    GameObject* parent = Target("Parent", {"ClickRecorder"});
    Parent(label, parent);
    Frame();

    Begin(1, 50, 50);
    EXPECT_EQ(Frame(), "Label.enter");
    EXPECT_EQ(TouchPointers(), "enter=Label hovered=Label,Parent delta=(0.0, 0.0) press=Parent");
    End(1, 50, 50);
    EXPECT_EQ(Frame(), "Parent.click Label.exit");
}

// A release away from the pressed button: pointer-up, no click, and a drop that bubbles from under
// the release point only when the press found a drag handler.
TEST_F(InputModuleTest, AReleaseOutsideThePressedObjectDropsOnlyWhatIsDraggable)
{
    AddTouch();
    Target("Button", {"PressRecorder"}, 0, 0, 100, 100);
    Target("Handle", {"PressRecorder", "DragRecorder"}, 0, 100, 100, 100);
    GameObject* slot = Target("Slot", {"ClickRecorder"}, 200, 0, 100, 200);
    GameObject* shelf = Target("Shelf", {"DropRecorder"});
    Parent(slot, shelf);
    Frame();

    struct
    {
        float y;
        const char* press;
        const char* move;
        const char* release;
    } const cases[] = {
        {50, "Button.down", "-", "Button.up"},
        {150, "Handle.down Handle.init", "Handle.begin Handle.drag", "Handle.up Shelf.drop Handle.end"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press);
        Begin(1, 50, c.y);
        EXPECT_EQ(Frame(), c.press);
        Move(1, 250, c.y);
        EXPECT_EQ(Frame(), c.move);
        End(1, 250, c.y);
        EXPECT_EQ(Frame(), c.release);
    }
}

TEST_F(InputModuleTest, APressAndReleaseInOneFrameGiveDownUpAndClick)
{
    AddStandalone();
    Target("Button", {"PressRecorder"}, 0, 0, 100, 100);
    SetMousePosition(50, 50);
    Frame();
    SetKey(kMouseLeft, true);
    SetKey(kMouseLeft, false);
    EXPECT_EQ(Frame(), "Button.down Button.up Button.click1");
    EXPECT_EQ(MousePointer(-1), "enter=Button hovered=Button delta=(0.0, 0.0) press=null");
}

// A frame that switches to the touch module processes nothing, so a tap scripted over two frames
// (down in the switching frame, up in the next) is first seen as a new finger that has already
// ended: it presses and releases in one pass.
TEST_F(InputModuleTest, ATapBegunInTheFrameTheTouchModuleBecomesCurrentStillClicks)
{
    AddRecordingModule("R", false);
    AddTouch();
    Target("Button", {"PressRecorder"}, 0, 0, 100, 100);
    EXPECT_EQ(Frame(), "R.update R.should R.activate");

    Begin(1, 50, 50);
    EXPECT_EQ(Frame(), "R.update R.should R.deactivate");
    EXPECT_EQ(CurrentModule(), "TouchProbe");
    End(1, 50, 50);
    EXPECT_EQ(Frame(), "R.update R.should Button.down Button.up Button.click1");
    EXPECT_EQ(TouchPointers(), "none");
}

// The wheel scrolls what handles scrolling from the object under the pointer upward.
TEST_F(InputModuleTest, TheScrollWheelBubblesFromUnderThePointer)
{
    AddStandalone();
    GameObject* item = Target("Item", {"PressRecorder"}, 0, 0, 100, 100);
    GameObject* list = Target("List", {"ScrollRecorder"});
    Parent(item, list);
    SetMousePosition(50, 50);
    Frame();
    SetMouseScrollDelta(0, -3);
    EXPECT_EQ(Frame(), "List.scroll(0.0, -3.0)");
    EXPECT_EQ(Frame(), "-");
}
