#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/RunTests/RunTestSupport.h"

using namespace RunTest;

namespace
{
class RunBackdropTest : public RunWorldTest
{
protected:
    static std::string Backdrop() { return CallText("RunCalls", "Backdrop"); }
    static void SetCameraY(float y) { CallOk("RunCalls", "SetCameraY", {&y}); }
    static bool Playing() { return State().substr(0, 9) == "playing=1"; }
};
} // namespace

TEST_F(RunBackdropTest, ResetLaysTheSegmentsOutFromTheBottom)
{
    SetCameraY(7.0f);
    StepFrames(3);
    ASSERT_NE(Backdrop(), "0,-0.5,10 0,1.9,10 0,4.3,10 top=4.3");
    CallOk("RunCalls", "ResetBackdrop");
    EXPECT_EQ(Backdrop(), "0,-0.5,10 0,1.9,10 0,4.3,10 top=4.3");
}

// The lowest segment moves on top once the camera is above the middle one by more than 0.1, one
// segment a frame.
TEST_F(RunBackdropTest, TheFirstRecycleComesWhenTheCameraPassesTwo)
{
    SetCameraY(2.0f);
    StepFrames(1);
    EXPECT_EQ(Backdrop(), "0,-0.5,10 0,1.9,10 0,4.3,10 top=4.3");
    SetCameraY(2.01f);
    StepFrames(1);
    EXPECT_EQ(Backdrop(), "0,1.9,10 0,4.3,10 0,6.7,10 top=6.7");
    SetCameraY(20.0f);
    StepFrames(1);
    EXPECT_EQ(Backdrop(), "0,4.3,10 0,6.7,10 0,9.1,10 top=9.1");
}

TEST_F(RunBackdropTest, ThemesSetTheirLightColours)
{
    const char* grey = "128,128,128 128,128,128";
    const struct
    {
        int theme;
        const char* lights;
    } cases[] = {
        {0, "255,61,6 134,176,255"},
        {1, "255,61,6 134,176,255"},
        {2, "255,119,191 130,180,255"},
        {3, "235,230,166 112,204,167"},
        {4, grey},
    };
    for (const auto& c : cases)
    {
        float half = 0.5f;
        CallOk("RunCalls", "SetLights", {&half, &half, &half});
        int theme = c.theme;
        CallOk("RunCalls", "ApplyTheme", {&theme});
        EXPECT_EQ(CallText("RunCalls", "Lights"), c.lights) << "theme " << c.theme;
    }

    // With two themes every draw takes the first pair of colours.
    int two = 2;
    CallOk("RunCalls", "SetThemes", {&two});
    for (int draw = 0; draw < 10; ++draw)
    {
        float half = 0.5f;
        CallOk("RunCalls", "SetLights", {&half, &half, &half});
        CallOk("RunCalls", "ResetBackdrop");
        EXPECT_EQ(CallText("RunCalls", "Lights"), "255,61,6 134,176,255");
    }
}

// During a run the camera rises with the player and never comes down; between runs it stays where
// it is whatever the player does.
TEST_F(RunBackdropTest, TheCameraNeverLowersDuringARunAndIdlesBetweenRuns)
{
    bool keep = false;
    CallOk("RunCalls", "StartRun", {&keep});
    float highest = CallFloat("CameraY");
    float rise = 0.0f;
    for (int frame = 0; frame < 600 && Playing(); ++frame)
    {
        // Three taps half a second apart lift the player below the first obstacle; then it falls.
        if (frame < 90 && frame % 30 == 0)
            TapFrame();
        else if (frame < 90 && frame % 30 == 1)
            ReleaseFrame();
        else
            StepFrames(1);
        if (!Playing())
            break;
        const float y = CallFloat("CameraY");
        ASSERT_GE(y, highest) << "frame " << frame;
        highest = y;
        rise = std::max(rise, y);
    }
    EXPECT_FALSE(Playing()) << "the player fell below the camera";
    EXPECT_GT(rise, 0.3f) << "the camera followed the jumps";

    // The end-of-run shake dies away; then the follower leaves the camera alone.
    StepFrames(40);
    const float resting = CallFloat("CameraY");
    float above = resting + 3.0f;
    CallOk("RunCalls", "SetPlayerY", {&above});
    StepFrames(10);
    EXPECT_EQ(CallFloat("CameraY"), resting);
}
