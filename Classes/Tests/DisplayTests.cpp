/*
 * Follows a second screen from connection to removal through the display calls the engine uses. A
 * connected screen is counted at once, but its window, view and surface are made only when the
 * engine first asks about it. A new rendering resolution is held back until that display presents.
 * After removal the old screen pointer must be treated as unknown, leaving output arguments and
 * the main display untouched.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include "Classes/Display/GlesHelper.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
// A launched shell with a second screen attached after launch; it is detached at the end.
class SecondScreenTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // Tests that detach the screen themselves set the pointer to null, so it is not
        // disconnected twice. It has to go before the base class takes the shell down.
        if (second)
            UIScreen::DisconnectScreen(second);
        ShellTest::TearDown();
    }
    void Connect()
    {
        // 640 by 360 points at scale 2 make the 1280 by 720 pixels the tests expect as the system
        // resolution.
        second = UIScreen::ConnectScreen({640, 360}, 2.0);
    }
    UIScreen* second = nullptr;
};
}

TEST_F(SecondScreenTest, ConnectedScreenIsCountedAtOnceButGetsAWindowOnlyWhenAsked)
{
    LaunchAndStart();
    EXPECT_EQ(1, ZolvaDisplayCount());
    Connect();
    EXPECT_EQ(2, ZolvaDisplayCount());
    EXPECT_EQ(1, ZolvaDisplayAvailable(second));
    DisplayConnection* display = DisplayManager::Instance().display(second);
    ASSERT_NE(nullptr, display);
    EXPECT_EQ(nullptr, display->window());
    EXPECT_EQ(nullptr, display->surface());
    // Without a surface it is neither enumerated nor presented.
    int enumerated = 0;
    DisplayManager::Instance().enumerateDisplays([&](DisplayConnection*) { ++enumerated; });
    EXPECT_EQ(1, enumerated);

    // The engine's first question makes its window, rendering view and surface.
    int width = 0, height = 0;
    // More than a query: before it the window and surface are null, after it both exist.
    ZolvaDisplaySystemResolution(second, &width, &height);
    EXPECT_EQ(1280, width);
    EXPECT_EQ(720, height);
    ASSERT_NE(nullptr, display->window());
    EXPECT_FALSE(display->window()->isHidden());
    EXPECT_EQ(second, display->window()->screen());
    EXPECT_EQ(2.0, display->view()->contentScaleFactor());
    EXPECT_NE(nullptr, dynamic_cast<ZolvaRenderingView*>(display->view()));
    ZolvaDisplaySurfaceGLES* s = display->surfaceGLES();
    ASSERT_NE(nullptr, s);
    EXPECT_NE(0u, s->systemFramebuffer);
    EXPECT_NE(s->systemFramebuffer, controller->mainDisplay()->surfaceGLES()->systemFramebuffer);
    EXPECT_EQ(0, s->screenshotSource);
    // The main display stays the key window's, and its context is current again.
    EXPECT_EQ(controller->window(), UIApplication::shared().keyWindow());
    EXPECT_EQ(ZolvaGetMainGLESContext(), ZolvaMainDisplayContextGLES());

    enumerated = 0;
    DisplayManager::Instance().enumerateDisplays([&](DisplayConnection*) { ++enumerated; });
    EXPECT_EQ(2, enumerated);

    // Hiding also takes the window off its screen, so the window's screen reads null afterwards.
    display->shouldShowWindow(false);
    EXPECT_TRUE(display->window()->isHidden());
    EXPECT_EQ(nullptr, display->window()->screen());
}

TEST_F(SecondScreenTest, RenderingResolutionOfASecondScreenWaitsForItsPresent)
{
    LaunchAndStart();
    Connect();
    // A non-null marker, so the null found afterwards proves that the call wrote the output.
    void* color = reinterpret_cast<void*>(1);
    ZolvaDisplayRenderingSurfaces(second, &color, nullptr);
    EXPECT_EQ(nullptr, color) << "no engine device: no engine surfaces";
    DisplayConnection* display = DisplayManager::Instance().display(second);
    ZolvaDisplaySurfaceGLES* s = display->surfaceGLES();
    ASSERT_NE(nullptr, s);

    ZolvaSetDisplayRenderingResolution(second, 640, 360);
    // The request alone changes nothing: the surface keeps 1280 until a present, then turns to 640
    // by 360.
    EXPECT_EQ(1280u, s->renderWidth);
    const uint64_t presents = display->presentCount();
    RunRefreshes(2);
    EXPECT_GT(display->presentCount(), presents);
    EXPECT_EQ(640u, s->renderWidth);
    EXPECT_EQ(360u, s->renderHeight);
    EXPECT_NE(0u, s->targetFramebuffer);
    EXPECT_EQ(640, display->requestedWidth());
    // The main display was not touched.
    EXPECT_EQ(1024u, controller->mainDisplay()->surface()->renderWidth);
}

TEST_F(SecondScreenTest, DisconnectedScreenLeavesTheListAndUnknownScreensChangeNothing)
{
    LaunchAndStart();
    Connect();
    int width = 0, height = 0;
    ZolvaDisplaySystemResolution(second, &width, &height);
    UIScreen::DisconnectScreen(second);
    // The old pointer is kept only to be passed in as a screen that is no longer listed.
    UIScreen* gone = second;
    second = nullptr;
    EXPECT_EQ(1, ZolvaDisplayCount());
    EXPECT_EQ(0, ZolvaDisplayAvailable(gone));

    // Values no real answer would give, so finding them unchanged shows that the call wrote
    // nothing. The colour marker below does the same, where a connected screen would have had it
    // set to null.
    width = height = -7;
    ZolvaDisplaySystemResolution(gone, &width, &height);
    EXPECT_EQ(-7, width);
    void* color = reinterpret_cast<void*>(3);
    ZolvaDisplayRenderingSurfaces(gone, &color, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(3), color);
    ZolvaSetDisplayRenderingResolution(gone, 10, 10);
    RunRefreshes(2);
    EXPECT_EQ(1024u, controller->mainDisplay()->surface()->renderWidth);
}
