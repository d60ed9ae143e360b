/*
 * The tests open the on-screen keyboard through the shell's C-style functions or the engine's
 * TouchScreenKeyboard, act on it as a user would through the system keyboard and toolbar, and then
 * check flags, text and layout. Opening takes two steps: configuring sets the text, type and
 * flags, and presenting puts the field and toolbar on screen. The keyboard delegate is one shared
 * object that the launch creates, so state such as the hidden-input request carries over from one
 * opening to the next within a test.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIToolbar.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"

namespace
{
// A launched shell whose keyboard is the engine's platform keyboard.
class KeyboardTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Launch();
        // This follows the launch because the launch is what creates the keyboard delegate.
        InstallShellKeyboard();
    }
    void TearDown() override
    {
        // The engine lets go of the platform keyboard before the base class takes the shell apart.
        SetPlatformKeyboard(nullptr);
        ShellTest::TearDown();
    }

    static KeyboardDelegate& Keyboard() { return KeyboardDelegate::Instance(); }
    // Opens a one-line default keyboard with the text and shows it, as the next frame does.
    static void Open(const char* text, int type = 0, bool multiline = false)
    {
        // The second argument, 1, keeps the default autocorrection; a 0 there turns it off. The
        // third chooses between the one-line field and the multi-line text view.
        ZolvaConfigureKeyboard(type, 1, multiline ? 1 : 0, 0, 0, text, "name");
        ZolvaPresentKeyboard();
    }
    static double MainViewHeight() { return ZolvaGetMainView()->bounds().size.height; }
    static CGRect ShownFrame() { return UISystemKeyboard::shared().shownFrame(); }
};

TEST_F(KeyboardTest, ShowingBringsTheSystemKeyboardAndTheFieldAboveIt)
{
    Open("hello");
    EXPECT_EQ(1, ZolvaKeyboardActiveFlag());
    EXPECT_EQ(0, ZolvaKeyboardDoneFlag());
    EXPECT_EQ(&Keyboard().textField(), UISystemKeyboard::shared().firstResponder());
    EXPECT_EQ(ZolvaGetMainView(), Keyboard().toolbar().superview());
    EXPECT_FALSE(Keyboard().toolbar().hidden) << "the keyboard reported its frame";
    EXPECT_EQ("name", Keyboard().textField().placeholder);
    EXPECT_EQ(UITextAutocorrectionTypeDefault, Keyboard().textField().autocorrectionType);
    const CGRect area = Keyboard().queryArea();
    // The toolbar is 48 points high and sits on top of the keyboard, so a keyboard whose top is at
    // 700 gives an area that starts at 652 and ends at the bottom of the view.
    EXPECT_DOUBLE_EQ(ShownFrame().origin.y - 48, area.origin.y) << "the area takes in the toolbar";
    EXPECT_DOUBLE_EQ(MainViewHeight(), area.origin.y + area.size.height);
}

TEST_F(KeyboardTest, ReopeningWhileActiveEndsTheOldInputFirst)
{
    Open("first");
    int hides = 0;
    // The counter's address doubles as the observer's identity, and the removal below uses the
    // same key. It has to be removed before the counter goes out of scope, since the callback
    // holds a reference to it.
    NotificationCenter::Default().AddObserver(&hides, UIKeyboardWillHideNotification, [&hides](const Notification&) { ++hides; });
    // Just the first step is taken here, without presenting. The active flag is therefore already
    // 1 while the toolbar is in no view.
    ZolvaConfigureKeyboard(0, 1, 0, 0, 0, "second", "");
    NotificationCenter::Default().RemoveObserver(&hides);
    EXPECT_EQ(1, hides) << "the old input resigned before the new opening";
    EXPECT_EQ(nullptr, Keyboard().toolbar().superview());
    EXPECT_EQ(1, ZolvaKeyboardActiveFlag());
    EXPECT_EQ(0, ZolvaKeyboardDoneFlag()) << "cleared for the new opening";
    EXPECT_EQ("second", ZolvaCurrentKeyboardText());
}

TEST_F(KeyboardTest, DoneReturnAndCancelFinishTheInput)
{
    struct Row
    {
        const char* finish;
        const char* text;
        bool canceled;
    };
    // Cancel brings back the text given at opening, so the typed " world" is lost, while Done and
    // Return keep it. Each row opens the keyboard anew, which also clears the flags the row before
    // left set.
    const Row rows[] = {{"Done", "hello world", false}, {"Return", "hello world", false}, {"Cancel", "hello", true}};
    for (const Row& row : rows)
    {
        Open("hello");
        UISystemKeyboard::shared().typeText(" world");
        const std::string finish = row.finish;
        // Item 1 of the toolbar is the Done button and item 2 is Cancel.
        if (finish == "Done")
            Keyboard().toolbar().items()[1]->press();
        else if (finish == "Cancel")
            Keyboard().toolbar().items()[2]->press();
        else
            UISystemKeyboard::shared().pressReturn();
        EXPECT_EQ(row.text, ZolvaCurrentKeyboardText()) << row.finish;
        EXPECT_EQ(1, ZolvaKeyboardDoneFlag()) << row.finish;
        EXPECT_EQ(row.canceled ? 1 : 0, ZolvaKeyboardCanceledFlag()) << row.finish;
        EXPECT_EQ(0, ZolvaKeyboardActiveFlag()) << row.finish;
        EXPECT_EQ(nullptr, UISystemKeyboard::shared().firstResponder()) << row.finish;
    }
}

TEST_F(KeyboardTest, AFrameWhoseTopIsTheViewsHeightCountsAsHidden)
{
    Open("text");
    CGRect frame = ShownFrame();
    // The limit is tested from both sides: a top one point above the view's bottom edge still
    // counts as shown, and a top exactly on it counts as hidden.
    frame.origin.y = MainViewHeight() - 1;
    UISystemKeyboard::shared().postFrameChange(frame);
    EXPECT_DOUBLE_EQ(MainViewHeight() - 1 - 48, Keyboard().queryArea().origin.y) << "one point up still shows";
    EXPECT_FALSE(Keyboard().toolbar().hidden);

    frame.origin.y = MainViewHeight();
    UISystemKeyboard::shared().postFrameChange(frame);
    const CGRect area = Keyboard().queryArea();
    EXPECT_EQ(0, area.size.width);
    EXPECT_EQ(0, area.size.height);
    EXPECT_TRUE(Keyboard().toolbar().hidden);
    // Nothing dismissed the keyboard here; the reported frame alone is enough to bring the active
    // flag down.
    EXPECT_EQ(0, ZolvaKeyboardActiveFlag()) << "the toolbar is not the first responder";
}

TEST_F(KeyboardTest, HiddenInputIsRefusedToTheNumberPad)
{
    struct Row
    {
        int type;
        bool hidden;
    };
    // Types 4 and 5 keep their visible field in spite of the request. The request is made once and
    // survives those refusals, so type 7 in the last row is hidden again.
    const Row rows[] = {{0, true}, {1, true}, {3, true}, {4, false}, {5, false}, {7, true}};
    ZolvaRequestKeyboardInputHidden(1);
    for (const Row& row : rows)
    {
        Open("", row.type);
        EXPECT_EQ(row.hidden, Keyboard().inputHidden()) << "type " << row.type;
        EXPECT_EQ(row.hidden, Keyboard().toolbar().hidden) << "type " << row.type;
        EXPECT_EQ(row.hidden, Keyboard().textField().hidden) << "type " << row.type;
        EXPECT_EQ(row.hidden ? UIReturnKeyDone : UIReturnKeyDefault, Keyboard().textField().returnKeyType) << "type " << row.type;
    }
    // Asked while open, the change applies at once.
    ZolvaRequestKeyboardInputHidden(0);
    // The last row left a hidden type 7 keyboard open, and its field's return key goes back from
    // Done to the default without a new opening.
    EXPECT_FALSE(Keyboard().inputHidden());
    EXPECT_EQ(UIReturnKeyDefault, Keyboard().textField().returnKeyType);
}

TEST_F(KeyboardTest, ANullTextOpensEmptyAndOutOfRangeTypesOpenTheDefaultKeyboard)
{
    // Type 12 falls back to 0, and both null strings, text and placeholder, become empty ones.
    // Configuring alone sets up the field, so the keyboard is not presented.
    ZolvaConfigureKeyboard(12, 0, 0, 1, 1, nullptr, nullptr);
    EXPECT_EQ("", ZolvaCurrentKeyboardText());
    EXPECT_EQ(0, Keyboard().keyboardType());
    EXPECT_EQ(UITextAutocorrectionTypeNo, Keyboard().textField().autocorrectionType);
    EXPECT_EQ(UIKeyboardAppearanceAlert, Keyboard().textField().keyboardAppearance);
    EXPECT_TRUE(Keyboard().textField().secureTextEntry);
    EXPECT_EQ("", Keyboard().textField().placeholder);
}

TEST_F(KeyboardTest, TheMultiLineHeightFollowsDensityAndTheFieldWidthTheKeyboard)
{
    // The limit lies just above 300: 300 dpi gives 100 and 301 gives 75. A density of -1 falls on
    // the low side and also gives 100.
    const float densities[] = {-1, 163, 264, 300, 301, 326, 401};
    for (float dpi : densities)
        EXPECT_EQ(dpi > 300 ? 75 : 100, KeyboardDelegate::MultilineInputHeight(dpi)) << dpi << " dpi";

    Open("one line");
    const CGRect keyboard = ShownFrame();
    // The toolbar's buttons and margins take 154 points of the width, so a keyboard 1024 wide
    // leaves a field of 870.
    EXPECT_DOUBLE_EQ(keyboard.size.width - 154, Keyboard().textField().frame().size.width);
    EXPECT_DOUBLE_EQ(30, Keyboard().textField().frame().size.height);
    const CGRect bar = Keyboard().toolbar().frame();
    EXPECT_DOUBLE_EQ(keyboard.origin.y - 48, bar.origin.y) << "no status bar on this platform";
    EXPECT_DOUBLE_EQ(keyboard.size.width, bar.size.width);
    EXPECT_DOUBLE_EQ(48, bar.size.height);
    EXPECT_EQ(&Keyboard().toolbar(), Keyboard().textView().inputAccessoryView.get());

    // The expected values below still use the keyboard frame taken during the one-line opening.
    Open("two\nlines", 0, true);
    const CGRect view = Keyboard().textView().frame();
    EXPECT_DOUBLE_EQ(keyboard.origin.y - 48, view.origin.y);
    EXPECT_DOUBLE_EQ(keyboard.size.width, view.size.width);
    EXPECT_DOUBLE_EQ(KeyboardDelegate::MultilineInputHeight(ZolvaGetScreenDPI()), view.size.height);
    // In the one-line field Return finishes the input. Here it adds a newline, and the keyboard
    // stays active for the "x" that follows.
    UISystemKeyboard::shared().pressReturn();
    UISystemKeyboard::shared().typeText("x");
    EXPECT_EQ("two\nlines\nx", ZolvaCurrentKeyboardText()) << "Return breaks the line of a text view";
    EXPECT_EQ(1, ZolvaKeyboardActiveFlag());
}

TEST_F(KeyboardTest, ReplacingTheTextOnOlderSystemsSelectsTheWholeDocumentFirst)
{
    const bool sevenOnly[] = {false, true};
    for (bool seven : sevenOnly)
    {
        // The first pass runs as system 8 and the second as system 7. Without the selection of the
        // whole document, the new text would be added to the old instead of replacing it.
        osAtLeast7_0 = true;
        osAtLeast8_0 = !seven;
        Open("old text");
        ZolvaReplaceKeyboardText("new");
        EXPECT_EQ("new", ZolvaCurrentKeyboardText());
        // The cursor ends up behind the inserted text, and "new" has three characters.
        EXPECT_EQ(3u, Keyboard().textField().selectionStart());
    }
}

TEST_F(KeyboardTest, TheKeyboardGoesDownAndComesBackAroundARotation)
{
    Open("text");
    // The first responder and the toolbar go away for the rotation, but the input is not finished:
    // the done flag is still 0 after the keyboard returns.
    KeyboardDelegate::StartReorientation();
    EXPECT_EQ(nullptr, UISystemKeyboard::shared().firstResponder());
    EXPECT_EQ(nullptr, Keyboard().toolbar().superview());
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(&Keyboard().textField(), UISystemKeyboard::shared().firstResponder());
    EXPECT_EQ(1, ZolvaKeyboardActiveFlag());
    EXPECT_EQ(0, ZolvaKeyboardDoneFlag());
    // Not active: nothing to take down.
    ZolvaDismissKeyboard();
    // With the input already dismissed, the start has no keyboard to remember, so the finish must
    // not bring one up.
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(nullptr, UISystemKeyboard::shared().firstResponder());
}

TEST_F(KeyboardTest, TheEnginesKeyboardReachesTheShellsAtTheNextFrame)
{
    TouchScreenKeyboard keyboard("from script", 0, true, false, false, false, "");
    EXPECT_EQ(nullptr, UISystemKeyboard::shared().firstResponder()) << "shown with the next frame";
    // This call takes the place of the next frame: the constructor only prepares the keyboard, and
    // the hook presents it.
    KeyboardRepaintHook();
    EXPECT_TRUE(keyboard.IsActive());
    UISystemKeyboard::shared().typeText("!");
    EXPECT_EQ("from script!", keyboard.GetText());
    keyboard.SetActive(false);
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.WasCanceled());
}

TEST_F(KeyboardTest, FlagsAreFalseWithoutAKeyboard)
{
    KeyboardDelegate::DestroyInstance();
    // The C-style functions have to cope with a delegate that is gone, and the last check shows
    // that none of them creates a new one.
    ZolvaPresentKeyboard();
    ZolvaDismissKeyboard();
    EXPECT_EQ(0, ZolvaKeyboardActiveFlag());
    EXPECT_EQ(0, ZolvaKeyboardDoneFlag());
    EXPECT_EQ(0, ZolvaKeyboardCanceledFlag());
    EXPECT_EQ(nullptr, KeyboardDelegate::Existing());
}

TEST_F(KeyboardTest, ASecondInitializeIsAProgrammingError)
{
    ASSERT_NE(nullptr, KeyboardDelegate::Existing()) << "the launch created the keyboard";
    // The death happens in a child process, so this test's own keyboard is still intact for
    // TearDown.
    EXPECT_DEATH(KeyboardDelegate::Initialize(), "\\[KeyboardDelegate Initialize\\] called after creating keyboard");
}
} // namespace
