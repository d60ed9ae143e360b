/*
 * Checks the system overlay through the real application object on the headless back end: alerts
 * are shown, taps are sent as touch input, and the results are read from the log, the composed
 * picture and a view that counts touches. The fixture gives each test a key window with that view
 * filling it. The overlay and the application are shared by the whole process, so the fixture must
 * leave both without panels or a window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIDialogPanel.h"
#include "Platform/UIKit/UISystemOverlay.h"
#include "Platform/UIKit/UIWindow.h"

namespace
{
using Lines = std::vector<std::string>;

// A view the size of the window that counts the touches that reach the game.
class GameView : public UIView
{
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { began += int(touches.size()); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { ended += int(touches.size()); }
    int began = 0;
    int ended = 0;
};

// Members are destroyed in reverse order, so the window and the view go before runLoop's
// destructor terminates the application. The recorder also goes before it, so lines logged by that
// termination are not kept.
class SystemOverlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window->addSubview(game);
        UIApplication::shared().setKeyWindow(window.get());
        runLoop.Turn();
        // Drops what the set-up logged, so that each test compares its own lines alone.
        log.Take();
    }
    void TearDown() override
    {
        UISystemOverlay::Shared().Reset();
        // The application was given a bare pointer, which must not outlive the window.
        UIApplication::shared().setKeyWindow(nullptr);
    }

    // Press and release go in two deliveries. The end point may differ from the start, which is
    // how a finger sliding off a button is tested.
    void Tap(int id, CGPoint start, CGPoint end)
    {
        UIApplication::shared().SendTouches({{id, UITouchPhaseBegan, start}});
        UIApplication::shared().SendTouches({{id, UITouchPhaseEnded, end}});
    }
    // The newest panel is last in the list; null when there is none or when it is not a dialog.
    UIDialogPanel* TopDialog() const
    {
        const auto& panels = UISystemOverlay::Shared().panels();
        return panels.empty() ? nullptr : dynamic_cast<UIDialogPanel*>(panels.back().get());
    }
    // The picture's pixel at a point: premultiplied red, green, blue, alpha.
    std::vector<int> PixelAt(int x, int y) const
    {
        const std::shared_ptr<const UIOverlayCanvas> picture = UISystemOverlay::Shared().picture();
        if (!picture)
            return {0, 0, 0, 0};
        // Rows follow each other with four bytes a pixel: in a picture 768 wide, (5, 5) starts at
        // byte (5 * 768 + 5) * 4 = 15380.
        const uint8_t* p = &picture->pixels()[(size_t(y) * picture->width() + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    const CGSize screen{768, 1024};
    HeadlessRunLoop runLoop;
    DeviceLogRecorder log;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect{{0, 0}, screen});
    std::shared_ptr<GameView> game = std::make_shared<GameView>(CGRect{{0, 0}, screen});
};

TEST_F(SystemOverlayTest, AnAlertStaysOverTheGameUntilItsButtonIsTapped)
{
    UIAlertView("Failed", "Sorry, your transcation failed, try again.", "Close").show();
    EXPECT_EQ((Lines{"Alert \"Failed\": \"Sorry, your transcation failed, try again.\" [Close]"}), log.Take());
    runLoop.Turn();
    UIDialogPanel* alert = TopDialog();
    ASSERT_NE(nullptr, alert);
    EXPECT_TRUE(UISystemOverlay::Shared().TakesInput());
    // Drawn over the whole screen: the game dimmed at the corner, the white card in the middle.
    EXPECT_EQ(110, PixelAt(5, 5)[3]);
    const std::vector<int> card = PixelAt(384, 380);
    EXPECT_GE(card[0], 240);
    EXPECT_GE(card[2], 240);
    EXPECT_EQ(255, card[3]);
    const CGPoint button = alert->ButtonCenter(0, screen);
    EXPECT_GT(PixelAt(int(button.x) - 100, int(button.y))[2], 200) << "the button's blue";

    // Taps beside the button, or leaving it, do nothing; none reaches the game.
    Tap(1, {20, 20}, {20, 20});
    // Pressed on the button but released at the corner, which must not count as a press.
    Tap(2, button, {20, 20});
    runLoop.Turn(30);
    EXPECT_EQ(alert, TopDialog());
    EXPECT_EQ(0, game->began);

    Tap(3, button, button);
    // The panel is gone with the tap itself, before another refresh; the picture is checked after
    // one more turn.
    EXPECT_EQ(nullptr, TopDialog());
    EXPECT_EQ((Lines{"Alert \"Failed\" closed with [Close]"}), log.Take());
    runLoop.Turn();
    EXPECT_EQ(nullptr, UISystemOverlay::Shared().picture()) << "nothing left over the game";
    EXPECT_EQ(0, game->began);

    // The game answers again.
    Tap(4, {20, 20}, {20, 20});
    // The same tap that the alert swallowed above now reaches the view, with both its halves.
    EXPECT_EQ(1, game->began);
    EXPECT_EQ(1, game->ended);
}

// Two alerts are stacked and Return answers them from the newest down, each by its first button,
// until nothing is left and it reports false.
TEST_F(SystemOverlayTest, ReturnPressesTheNewestAlertsCancelButton)
{
    EXPECT_FALSE(UISystemOverlay::Shared().PressReturn()) << "nothing to answer";
    UIAlertView("Completed", "Restore 0 transactions", "Close").show();
    UIAlertView("Congratulation", "Restore Transaction suceed", "OK", {"Again"}).show();
    // Discards the two lines written by show(), leaving the closing lines for the last check.
    log.Take();
    ASSERT_NE(nullptr, TopDialog());
    EXPECT_EQ((std::vector<std::string>{"OK", "Again"}), TopDialog()->buttons());
    EXPECT_TRUE(UISystemOverlay::Shared().PressReturn());
    EXPECT_TRUE(UISystemOverlay::Shared().PressReturn());
    EXPECT_FALSE(UISystemOverlay::Shared().PressReturn());
    EXPECT_EQ((Lines{"Alert \"Congratulation\" closed with [OK]", "Alert \"Completed\" closed with [Close]"}), log.Take());
}

// A finger belongs to whoever got its press. Were the release given to the alert instead, the game
// would be left with a touch that never ends.
TEST_F(SystemOverlayTest, ATouchThatBeganInTheGameEndsThereWhenAnAlertComesUp)
{
    UIApplication::shared().SendTouches({{7, UITouchPhaseBegan, {300, 300}}});
    UIAlertView("Failed", "Sorry, your restore purchases failed", "Close").show();
    UIApplication::shared().SendTouches({{7, UITouchPhaseEnded, {300, 300}}});
    EXPECT_EQ(1, game->began);
    EXPECT_EQ(1, game->ended);
    EXPECT_NE(nullptr, TopDialog()) << "the alert is not answered by it";
}

TEST_F(SystemOverlayTest, TheApplicationsEndTakesEveryPanelDown)
{
    UIAlertView("Alert", "The network connection was lost.", "Close").show();
    // The picture is there after a refresh, so one is run first; Reset() then has to clear it with
    // no further turn.
    runLoop.Turn();
    ASSERT_NE(nullptr, UISystemOverlay::Shared().picture());
    UISystemOverlay::Shared().Reset();
    EXPECT_TRUE(UISystemOverlay::Shared().panels().empty());
    EXPECT_EQ(nullptr, UISystemOverlay::Shared().picture());
}
}
