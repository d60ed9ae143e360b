#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameObject.h"

using namespace UITest;

// The player's registration table binds every internal call to one engine function: no library
// registers a name another library's call holds.
TEST(UITestHost, ThePlayersLibrariesRegisterNoInternalCallTwice)
{
    EXPECT_EQ(ScriptingRefusedInternalCalls(), std::vector<std::string>());
}

// The host's frames: a touch fed to the screen is the frame's touch and its emulated mouse, keys
// reach the input manager, and each frame advances the fake clock by 1/60 s.
TEST(UITestHost, FramesCarryTouchesKeysAndTheFakeClockToScripts)
{
    SceneFixture scene;
    scene.AddScript(*scene.Make("Probe"), "FrameProbe");
    StepFrames(1);
    CallText("FrameProbe", "Take");

    TouchBegin(1, 100.0f, 200.0f);
    StepFrames(1);
    // Points from the top left become pixels from the bottom left.
    EXPECT_EQ(CallText("FrameProbe", "Take"), "touches=1 phase=Began at=100,280 mouse0=True mouseAt=100,280 space=False dt=0.0167");

    TouchEnd(1, 100.0f, 200.0f);
    SetKey(32, true);
    StepFrames(2);
    SetKey(32, false);
    SetMousePosition(5.0f, 6.0f);
    StepFrames(1);
    EXPECT_EQ(CallText("FrameProbe", "Take"),
              "touches=1 phase=Ended at=100,280 mouse0=False mouseAt=100,280 space=True dt=0.0167\n"
              "touches=0 mouse0=False mouseAt=100,280 space=True dt=0.0167\n"
              "touches=0 mouse0=False mouseAt=5,6 space=False dt=0.0167");
}
