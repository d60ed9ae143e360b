#include <functional>

#include "Managed/UITests/InputModuleTestFixture.h"

using namespace UITest;

namespace
{
// Frames of 0.04 s put the repeat delay (0.5 s) and the action interval (0.1 s) between frames, so
// float rounding of the clock cannot move a boundary.
constexpr double kNavigationFrame = 0.04;

class StandaloneNavigationTest : public InputModuleTest
{
protected:
    // A selected object that records navigation, on an event system whose standalone module is
    // current. The frames also put the unscaled time past one action interval, which a move
    // without a key press waits for even in a process's first frames.
    GameObject* SelectedNavigator()
    {
        AddStandalone();
        GameObject* navigator = Target("Nav", {"NavigationRecorder"});
        Select(navigator);
        StepFrames(3, kNavigationFrame);
        Take();
        return navigator;
    }

    // The frames, counted from 0, in which the selection got a move, and their directions.
    static std::string MovesOver(int frames, const std::function<void(int)>& beforeFrame = nullptr)
    {
        std::string moves;
        for (int frame = 0; frame < frames; ++frame)
        {
            if (beforeFrame)
                beforeFrame(frame);
            const std::string seen = Frame(kNavigationFrame);
            const size_t move = seen.find("Nav.move");
            if (move != std::string::npos)
                moves += (moves.empty() ? "" : " ") + std::to_string(frame) + ":" + seen.substr(move + 8, seen.find(' ', move) - move - 8);
        }
        return moves;
    }
};
} // namespace

// Holding the right arrow: a move at once, the second after the repeat delay (frame 13 is the
// first past 0.5 s), then one per action interval of 0.1 s.
TEST_F(StandaloneNavigationTest, AHeldDirectionRepeatsAfterTheDelayAndThenAtTheActionRate)
{
    SelectedNavigator();
    SetKey(kRightArrow, true);
    EXPECT_EQ(MovesOver(20), "0:Right 13:Right 16:Right 19:Right");
    SetKey(kRightArrow, false);
    EXPECT_EQ(MovesOver(3), "");
}

// A stick turned from right to left, with no key press of the axis: the turn waits only for the
// action interval, and the new direction then waits the repeat delay as a held one.
TEST_F(StandaloneNavigationTest, ATurnWaitsOnlyForTheActionRate)
{
    SelectedNavigator();
    EXPECT_EQ(MovesOver(20,
                        [](int frame) {
                            if (frame == 0)
                                SetJoystickAxis(1, 0, 1.0f);
                            if (frame == 1)
                                SetJoystickAxis(1, 0, -1.0f);
                        }),
              "0:Right 3:Left 16:Left 19:Left");
}

// The move and the submit button in one frame: a move handler that uses the event keeps the
// submit and cancel buttons from reaching the selection in that frame.
TEST_F(StandaloneNavigationTest, AMoveThatIsUsedStopsTheSubmitCheck)
{
    GameObject* navigator = SelectedNavigator();
    SetKey(kRightArrow, true);
    SetKey(kReturn, true);
    SetKey(kEscape, true);
    EXPECT_EQ(Frame(kNavigationFrame), "Nav.update Nav.moveRight Nav.submit Nav.cancel");
    for (int key : {kRightArrow, kReturn, kEscape})
        SetKey(key, false);
    EXPECT_EQ(Frame(kNavigationFrame), "Nav.update");

    CallOk("InputModuleScenarios", "UseMoves", {Wrap(navigator)});
    SetKey(kRightArrow, true);
    SetKey(kReturn, true);
    EXPECT_EQ(Frame(kNavigationFrame), "Nav.update Nav.moveRight");
}

// The standalone module asks for activation only when something changed: while the mouse is still
// and no button or axis moves, another module that wants activation takes over.
TEST_F(InputModuleTest, TheStandaloneModuleWantsActivationOnlyWhenInputChanges)
{
    AddStandalone();
    AddRecordingModule("R", true);
    // The module's first mouse position differs from the origin it starts from: a move.
    SetMousePosition(10, 10);
    EXPECT_EQ(Frame(), "R.update");
    EXPECT_EQ(CurrentModule(), "StandaloneProbe");
    EXPECT_EQ(Frame(), "R.update R.should R.activate");

    SetMousePosition(20, 10);
    EXPECT_EQ(Frame(), "R.update R.deactivate");
    EXPECT_EQ(CurrentModule(), "StandaloneProbe");
    EXPECT_EQ(Frame(), "R.update R.should R.activate");

    struct
    {
        int key;
        const char* name;
    } const presses[] = {{kReturn, "submit"}, {kEscape, "cancel"}, {kRightArrow, "horizontal"}, {kMouseLeft, "left button"}};
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.name);
        SetKey(press.key, true);
        EXPECT_EQ(Frame(), "R.update R.deactivate");
        SetKey(press.key, false);
        EXPECT_EQ(Frame(), "R.update R.should R.activate");
    }
}

// Without a mouse the standalone module runs only where allowed; becoming current it selects the
// event system's first selected object.
TEST_F(InputModuleTest, TheStandaloneModuleNeedsAllowingWithoutAMouseAndSelectsTheFirstSelectedObject)
{
    AddStandalone(false);
    SetMousePosition(10, 10);
    Frame();
    SetMousePosition(20, 10);
    Frame();
    EXPECT_EQ(CurrentModule(), "none");

    GameObject* first = Target("First", {"SelectRecorder"});
    CallOk("InputModuleScenarios", "SetFirstSelected", {Wrap(Holder()), Wrap(first)});
    AddStandalone(true);
    EXPECT_EQ(Frame(), "First.select");
    EXPECT_EQ(CurrentModule(), "StandaloneProbe");
    EXPECT_EQ(Selected(), "First");
}
