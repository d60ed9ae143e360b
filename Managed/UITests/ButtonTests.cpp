#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/ControlTestFixture.h"

using namespace UITest;

namespace
{
enum InputButton
{
    kLeft = 0,
    kRight = 1
};

// Buttons whose transitions land in the event log ("!" marks an instant one), with a listener
// that logs "click".
class ButtonTest : public ControlTest
{
protected:
    MadeControl MakeButton(bool disablingListener = false)
    {
        MadeControl button = Control("button", "TestButton");
        Do("AddClickLog", {button.control, &disablingListener});
        Take();
        return button;
    }

    static void Click(const MadeControl& button, int inputButton) { Do("Click", {button.control, &inputButton}); }
    static void Submit(const MadeControl& button) { Do("Submit", {button.control}); }
};
} // namespace

// The host steps batch-mode frames, which draw nothing; the overlay canvas still gives its
// graphics their drawing order, so the raycaster finds the button under a tap.
TEST_F(ButtonTest, ATapInABatchModeFrameClicksAButtonOnAnOverlayCanvas)
{
    MadeControl button = MakeButton(); // 100 x 50 at the centre of the 320 x 480 screen
    Do("AddTouchInput", {Wrap(m_EventSystem), Wrap(&m_Canvas->GetGameObject())});
    Frames(2);
    const float inside[2] = {160.0f, 240.0f}, outside[2] = {20.0f, 20.0f};
    for (const float* at : {outside, inside})
    {
        TouchBegin(0, at[0], at[1]);
        Frames(1);
        TouchEnd(0, at[0], at[1]);
        const std::string seen = Frames(1);
        EXPECT_EQ(seen.find("click") != std::string::npos, at == inside) << seen;
    }
    EXPECT_GE(button.image.renderer->GetAbsoluteDepth(), 0);
}

TEST_F(ButtonTest, OnlyALeftClickOnAnInteractableButtonFires)
{
    MadeControl button = MakeButton();
    SetFade(button, 0.0f);
    Take();
    Click(button, kRight);
    EXPECT_EQ(Take(), "-");
    Click(button, kLeft);
    EXPECT_EQ(Take(), "click");

    SetInteractable(button, false);
    EXPECT_EQ(Take(), "Disabled");
    Click(button, kLeft);
    Submit(button);
    EXPECT_EQ(Take(), "-") << "neither a click nor a submit fires, and the look stays";
    EXPECT_EQ(Frames(2), "-");
    EXPECT_EQ(Look(button), kDisabled);
}

TEST_F(ButtonTest, AListenerThatDisablesTheButtonFiresOnceAndTheSubmitShowsNoPressedLook)
{
    MadeControl button = MakeButton(true);
    SetFade(button, 0.0f);
    Take();
    Submit(button);
    EXPECT_EQ(Take(), "click Disabled");
    Submit(button);
    Click(button, kLeft);
    EXPECT_EQ(Take(), "-");
    EXPECT_EQ(Frames(2), "-");
    EXPECT_EQ(Look(button), kDisabled);
}

TEST_F(ButtonTest, ASubmitShowsThePressedLookForTheFadeThenTheStoredLook)
{
    // Frames as long as the fade: the pressed tint is reached in the tween's first step, and the
    // release comes on the frame after the submit.
    MadeControl button = MakeButton();
    float fade = 0.25f;
    SetFade(button, fade);
    EXPECT_EQ(Text("Drive", {button.control, Str("new enter")}), "Highlighted");
    Frames(1, fade);
    Take();

    Submit(button);
    EXPECT_EQ(Take(), "click Pressed");
    EXPECT_EQ(Look(button), kPressed);
    EXPECT_EQ(Frames(1, fade), "Highlighted") << "the stored state, which the submit left alone";
    EXPECT_EQ(Look(button), kHighlighted);
    EXPECT_EQ(Frames(2, fade), "-");
}

TEST_F(ButtonTest, WithAZeroFadeTheStoredLookComesBackAtOnce)
{
    MadeControl button = MakeButton();
    SetFade(button, 0.0f);
    Take();
    Submit(button);
    EXPECT_EQ(Take(), "click Pressed Normal");
    EXPECT_EQ(Look(button), kNormal);
    EXPECT_EQ(Frames(2), "-");
}

TEST_F(ButtonTest, TwoQuickSubmitsEachRestoreTheLookWhenTheirOwnTimeRunsOut)
{
    // A fade of two frames; the second submit comes one frame after the first.
    MadeControl button = MakeButton();
    SetFade(button, 0.5f);
    Frames(1, 0.25);
    Take();
    Submit(button);
    EXPECT_EQ(Take(), "click Pressed");
    EXPECT_EQ(Frames(1, 0.25), "-");
    Submit(button);
    EXPECT_EQ(Take(), "click Pressed");
    EXPECT_EQ(Frames(1, 0.25), "Normal") << "the first submit's time is up";
    EXPECT_EQ(Frames(1, 0.25), "Normal") << "then the second's";
    EXPECT_EQ(Frames(2, 0.25), "-");
}
