#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "Classes/Display/DisplayManager.h"
#include "Classes/PlayerInterface/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/ZolvaViewControllerBase.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/WindowBackend.h"
#include "Runtime/Player/iOS/TouchTracking.h"

extern char** environ;

// A real window under an X server: a click made by xdotool arrives in the engine as a touch.
// Skipped only when no X server is reachable (ctest runs this binary under xvfb-run).
TEST(ShellWindow, ClickArrivesAsATouchAtTheEnginePixel)
{
    const char* display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X server";

    ResetShellFlags();
    ComputeOSVersionFlags();
    ZolvaResetRenderingState();
    ZolvaViewControllerBase::ResetCachedAnswers();
    DisplayManager::Destroy();
    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    ASSERT_TRUE(app.Launch(std::make_unique<ZolvaAppController>(), &backend)) << backend.GetFailureReason();
    for (int i = 0; i < 100 && !engineReady; ++i)
        app.RunOneRefresh();
    ASSERT_TRUE(engineReady);
    // The window is shown in landscape at 800x600 points, scale 1.
    EXPECT_EQ(800, GetShellEngine().GetScreenWidth());
    EXPECT_EQ(600, GetShellEngine().GetScreenHeight());

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(backend.GetWindow(), &info));
    const std::string windowId = std::to_string(static_cast<unsigned long>(info.info.x11.window));
    // Let the server map the window before the pointer moves over it.
    for (int i = 0; i < 30; ++i)
        app.RunOneRefresh();

    // A loaded machine may map the window late and the first click may land before it is viewable:
    // the click is repeated a few times, each followed by up to ten seconds of refreshes.
    const char* argv[] = {"xdotool", "mousemove", "--sync", "--window", windowId.c_str(), "200", "150", "click", "1", nullptr};
    Touch touch{};
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt)
    {
        pid_t pid = 0;
        ASSERT_EQ(0, posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ)) << "xdotool is missing";
        for (int i = 0; i < 600 && !seen; ++i)
        {
            app.RunOneRefresh();
            seen = GetActiveTouchCount() > 0 && GetTouch(0, touch);
        }
        // With --sync, xdotool waits for the pointer to move, which never happens while the window
        // is not yet viewable: such an attempt is ended and the click made again.
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
    ASSERT_TRUE(seen) << "the click never arrived";
    EXPECT_EQ(0, touch.phase);
    EXPECT_FLOAT_EQ(200.0f, touch.position.x);
    EXPECT_FLOAT_EQ(450.0f, touch.position.y);

    app.Terminate();
}
