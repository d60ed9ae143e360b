#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/RunTestSupport.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace RunTest;

namespace
{
class RunControllerTest : public RunWorldTest
{
protected:
    static void StartRun(bool resetBackdrop)
    {
        CallOk("RunCalls", "StartRun", {&resetBackdrop});
    }

    static int Shakes()
    {
        const std::string tweens = CallText("RunCalls", "CameraTweens");
        int count = 0;
        for (size_t at = tweens.find("ShakePosition"); at != std::string::npos; at = tweens.find("ShakePosition", at + 1))
            ++count;
        return count;
    }

    static std::string SaveFile() { return CallText("RunCalls", "SaveText"); }
};
} // namespace

// The run starts frozen; the first tap makes the body dynamic with the jump impulse, and a tap in
// mid-air replaces the motion instead of adding to it.
TEST_F(RunControllerTest, ATapJumpsAndAMidAirTapZeroesTheVelocityFirst)
{
    StartRun(false);
    StepFrames(1);
    Rigidbody2D& body = PlayerBody();
    ASSERT_TRUE(body.GetIsKinematic());
    const float jump = 2.65f / body.GetMass();

    TapFrame();
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_NEAR(body.GetVelocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(body.GetVelocity().y, jump, 1e-4f) << "the impulse on a body at rest";
    ReleaseFrame();
    StepFrames(5);
    const float rising = body.GetVelocity().y;
    ASSERT_LT(rising, jump - 0.5f) << "gravity slows the jump";
    ASSERT_GT(rising, 0.0f);

    TapFrame();
    EXPECT_NEAR(body.GetVelocity().y, jump, 1e-4f) << "the velocity is zeroed before the impulse, so jumps do not add up";
    ReleaseFrame();
}

// While the tutorial is shown a tap neither jumps nor lets the course grow or the fall end the run.
TEST_F(RunControllerTest, TapsGenerationAndTheFallWaitWhileTheTutorialIsShown)
{
    StartRun(false);
    bool shown = true;
    CallOk("RunCalls", "SetTutorial", {&shown});
    float below = -3.0f;
    CallOk("RunCalls", "SetPlayerY", {&below});
    TapFrame();
    ReleaseFrame();
    EXPECT_TRUE(PlayerBody().GetIsKinematic());
    EXPECT_EQ(State(), "playing=1 mark=2.3 patterns=1 score=0 camera=0,0,-1 highest=0 player=0,-3,0.5 course=3");

    shown = false;
    CallOk("RunCalls", "SetTutorial", {&shown});
    StepFrames(1);
    EXPECT_EQ(State(), "playing=0 mark=4.1 patterns=2 score=0 camera=0,0,-1 highest=0 player=0,-3,0.5 course=6")
        << "with the tutorial gone the same frame builds a pattern and ends the run";
}

// However many ways a run ends in one frame, it ends once: one shake (and with it one sound and
// one screen request, which come from the same single pass).
TEST_F(RunControllerTest, TwoTriggersOrATriggerAndAFallEndTheRunOnce)
{
    StartRun(false);
    StepFrames(1);
    int two = 2;
    CallOk("RunCalls", "TouchObstacles", {&two});
    EXPECT_EQ(Shakes(), 1);
    EXPECT_TRUE(PlayerBody().GetIsKinematic());
    EXPECT_EQ(State().substr(0, 9), "playing=0");
    // The shake dies away before the next run ends.
    StepFrames(40);
    ASSERT_EQ(Shakes(), 0);

    StartRun(false);
    StepFrames(1);
    float below = -2.0f;
    CallOk("RunCalls", "SetPlayerY", {&below});
    int one = 1;
    CallOk("RunCalls", "TouchObstacles", {&one});
    StepFrames(1);
    EXPECT_EQ(Shakes(), 1) << "the trigger and the fall end the run once";
    EXPECT_EQ(State().substr(0, 9), "playing=0");
    // A touch after the end does nothing.
    CallOk("RunCalls", "TouchObstacles", {&one});
    EXPECT_EQ(Shakes(), 1);
}

// The run ends when the player is more than 1.5 below the camera.
TEST_F(RunControllerTest, TheFallLimitIsOneAndAHalfBelowTheCamera)
{
    StartRun(false);
    float y = -1.49f;
    CallOk("RunCalls", "SetPlayerY", {&y});
    StepFrames(1);
    EXPECT_EQ(State().substr(0, 9), "playing=1");
    y = -1.51f;
    CallOk("RunCalls", "SetPlayerY", {&y});
    StepFrames(1);
    EXPECT_EQ(State().substr(0, 9), "playing=0");
    EXPECT_TRUE(PlayerBody().GetIsKinematic());
}

// StartRun clears the course, puts everything home and builds the first pattern; ResetToHome
// clears and saves, and leaves the run's state as it was.
TEST_F(RunControllerTest, StartRunAndResetToHomePutTheWorldInItsStates)
{
    StartRun(false);
    EXPECT_EQ(State(), "playing=1 mark=2.3 patterns=1 score=0 camera=0,0,-1 highest=0 player=0,0,0.5 course=3");
    TapFrame();
    ReleaseFrame();
    StepFrames(20);
    ASSERT_NE(State(), "playing=1 mark=2.3 patterns=1 score=0 camera=0,0,-1 highest=0 player=0,0,0.5 course=3");
    float y = 2.0f;
    CallOk("RunCalls", "SetCameraY", {&y});
    CallOk("RunCalls", "GameOver");

    StartRun(true);
    EXPECT_EQ(State(), "playing=1 mark=2.3 patterns=1 score=0 camera=0,0,-1 highest=0 player=0,0,0.5 course=3");
    EXPECT_TRUE(PlayerBody().GetIsKinematic());
    EXPECT_EQ(CallText("RunCalls", "Backdrop"), "0,-0.5,10 0,1.9,10 0,4.3,10 top=4.3") << "asked to, the run lays the backdrop out";

    CallOk("RunCalls", "GameOver");
    CallOk("RunCalls", "DeleteSave");
    int coins = 321;
    CallOk("RunCalls", "SetBalance", {&coins});
    CallOk("RunCalls", "ResetToHome");
    EXPECT_EQ(State(), "playing=0 mark=2.3 patterns=1 score=0 camera=0,0,-1 highest=0 player=0,0,0.5 course=0");
    EXPECT_TRUE(PlayerBody().GetIsKinematic());
    EXPECT_NE(SaveFile().find(",321,"), std::string::npos) << "the balance is saved: " << SaveFile();
}

// Before any run, and between runs, the counter shows the balance: first the saved one.
TEST_F(RunControllerTest, TheCoinCounterShowsTheSavedBalanceBeforeAnyRun)
{
    int saved = 57;
    CallOk("RunCalls", "LoadBalance", {&saved});
    StepFrames(1);
    EXPECT_EQ(CallText("RunCalls", "CoinCounter"), "57");
    int more = 60;
    CallOk("RunCalls", "SetBalance", {&more});
    StepFrames(1);
    EXPECT_EQ(CallText("RunCalls", "CoinCounter"), "60");
}

// Without the flag a run keeps the backdrop where it stands.
TEST_F(RunControllerTest, StartRunWithoutTheFlagKeepsTheBackdrop)
{
    float y = 2.5f;
    CallOk("RunCalls", "SetCameraY", {&y});
    StepFrames(1);
    const std::string recycled = CallText("RunCalls", "Backdrop");
    ASSERT_EQ(recycled, "0,1.9,10 0,4.3,10 0,6.7,10 top=6.7");
    StartRun(false);
    EXPECT_EQ(CallText("RunCalls", "Backdrop"), recycled);
}
