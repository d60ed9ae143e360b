/*
 * Opens a WebViewController over the launched app's key window and checks its layout, its error
 * page and its Close button. Pages come from a loopback server, and loading finishes through the
 * run loop, so the tests turn it until the web view stops loading. The views and the status bar
 * are shared application state that load changes and Close changes back.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <chrono>
#include <thread>

#include "Classes/UI/WebViewController.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
class WebViewControllerTest : public ShellTest
{
protected:
    // Turns the run loop until done() holds, for at most ten seconds.
    bool TurnUntil(const std::function<bool()>& done)
    {
        // Each of the 2000 turns sleeps 5 ms, which gives the network real time to answer.
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            RunRefreshes(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asking once more counts a condition that came true during the last turn.
        return done();
    }
};

bool Contains(const UIView* parent, const UIView* view)
{
    // Compares addresses among direct subviews only; a view nested deeper is not found.
    for (const std::shared_ptr<UIView>& subview : parent->subviews())
    {
        if (subview.get() == view)
            return true;
    }
    return false;
}
} // namespace

// The page and its button keep their fixed frames on a wider screen, over the key window.
TEST_F(WebViewControllerTest, FixedFramesOverTheKeyWindow)
{
    LaunchAndStart();
    // On a screen just 320 wide, a fixed width could not be told from one that fills the window.
    ASSERT_GT(controller->window()->bounds().size.width, 320);
    LoopbackHttpServer::Response page;
    page.body = "<html>hello</html>";
    LoopbackHttpServer server({page}, 1);
    WebViewController web;
    web.load(server.Url("/page.html"));
    const CGRect webFrame = web.webView()->frame();
    EXPECT_EQ(webFrame.origin.x, 0);
    // The pieces stack without a gap: 16 + 432 = 448, where the button starts, and its 32 end at
    // 480.
    EXPECT_EQ(webFrame.origin.y, 16);
    EXPECT_EQ(webFrame.size.width, 320);
    EXPECT_EQ(webFrame.size.height, 432);
    const CGRect buttonFrame = web.closeButton()->frame();
    EXPECT_EQ(buttonFrame.origin.y, 448);
    EXPECT_EQ(buttonFrame.size.width, 320);
    EXPECT_EQ(buttonFrame.size.height, 32);
    EXPECT_EQ(web.closeButton()->buttonType(), UIButtonTypeRoundedRect);
    EXPECT_EQ(web.closeButton()->titleForState(UIControlStateNormal), "Close");
    EXPECT_TRUE(Contains(controller->window(), web.webView()));
    EXPECT_TRUE(Contains(controller->window(), web.closeButton()));
    EXPECT_FALSE(UIApplication::shared().isStatusBarHidden());
    ASSERT_TRUE(TurnUntil([&] { return !web.webView()->isLoading(); }));
    EXPECT_EQ(web.webView()->pageText(), "<html>hello</html>");
}

// A failed load shows the error page in the same view and Close still works; closing a player
// that was not paused leaves it running.
TEST_F(WebViewControllerTest, AFailedLoadShowsTheErrorPageAndCloseStillWorks)
{
    LaunchAndStart();
    std::string refused;
    {
        // Leaving the block destroys the server, so the address copied into refused has no
        // listener and the connection fails.
        LoopbackHttpServer closed({LoopbackHttpServer::Response()}, 0);
        refused = closed.Url("/gone");
    }
    // Pins the starting state, so the same check after Close shows that closing did not change it.
    ASSERT_EQ(GetPlayerPause(), 0);
    WebViewController web;
    web.load(refused);
    ASSERT_TRUE(TurnUntil([&] { return !web.webView()->isLoading(); }));
    const std::string& page = web.webView()->pageText();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(page.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << page;
    EXPECT_NE(page.find("connect"), std::string::npos) << page;
    // 23 is the length of the three closing tags: 7 + 9 + 7.
    EXPECT_EQ(page.substr(page.size() - 23), "</font></center></html>");
    // The error page was not fetched from an address, so the view reports none.
    EXPECT_FALSE(web.webView()->pageURL().has_value());

    web.closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(Contains(controller->window(), web.webView()));
    EXPECT_FALSE(Contains(controller->window(), web.closeButton()));
    EXPECT_TRUE(UIApplication::shared().isStatusBarHidden());
    EXPECT_EQ(GetPlayerPause(), 0);
}
