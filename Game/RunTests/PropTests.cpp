#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Game/RunTests/RunTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

using namespace RunTest;

namespace
{
class RunPropTest : public RunWorldTest
{
protected:
    static std::string PassLine(const char* who) { return CallText("RunCalls", "PassLine", {Str(who)}); }

    static ColorRGBA Stripe(int i)
    {
        return static_cast<SpriteRenderer*>(ScriptingObjectGetCachedPtr(CallOk("RunCalls", "Stripe", {&i})))->GetColor();
    }

    static int Balance() { return Unbox<int>(CallOk("RunCalls", "Balance")); }
    static int Coins() { return Unbox<int>(CallOk("RunCalls", "CoinCount")); }

    static void MakeProp(const char* name, const char* motion, float y)
    {
        CallOk("RunCalls", "MakeProp", {Str(name), Str(motion), &y});
    }

    // A prop's turn in degrees from -180 to 180.
    static float Angle(const char* name)
    {
        const float angle = Unbox<float>(CallOk("RunCalls", "PropAngle", {Str(name)}));
        return angle > 180.0f ? angle - 360.0f : angle;
    }
};
} // namespace

// Only the player counts a line, once; it lights the stripes and the number and throws 1 to 4
// coins from the line.
TEST_F(RunPropTest, ALineCountsOnceForThePlayerOnlyThrowingOneToFourCoins)
{
    EXPECT_EQ(PassLine("Bystander"), "passed=0 score=+0 coins=0/0 at= alpha=0.3");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Stripe(i), ColorRGBA(1, 1, 1, 1)) << "stripe " << i;

    std::set<std::string> thrown;
    for (int line = 0; line < 40; ++line)
    {
        const std::string passed = PassLine("Player");
        const size_t coins = passed.find("coins=");
        ASSERT_NE(coins, std::string::npos);
        const std::string count = passed.substr(coins + 6, 1);
        thrown.insert(count);
        EXPECT_EQ(passed, "passed=1 score=+1 coins=" + count + "/" + count + " at=0,3,6 alpha=1") << "a second touch counts nothing";
        for (int i = 0; i < 7; ++i)
        {
            const ColorRGBA colour = Stripe(i);
            EXPECT_TRUE(colour.r >= 0.7f && colour.r <= 1.2f && colour.g >= 0.7f && colour.g <= 1.2f) << colour.r << "," << colour.g;
            EXPECT_EQ(colour.b, 0.0f);
            EXPECT_EQ(colour.a, 1.0f);
        }
    }
    EXPECT_EQ(thrown, (std::set<std::string>{"1", "2", "3", "4"}));
}

// A coin pops out, drifts, flies to the counter's target and credits its value once, on arrival.
TEST_F(RunPropTest, ACoinCreditsOnceOnArrival)
{
    int start = 10;
    CallOk("RunCalls", "SetBalance", {&start});
    float x = -1.0f, y = -1.0f;
    CallOk("RunCalls", "ThrowCoin", {&x, &y});
    StepFrames(30);
    EXPECT_EQ(Coins(), 1);
    EXPECT_EQ(Balance(), 10) << "still on its way";
    StepFrames(300);
    EXPECT_EQ(Coins(), 0) << "arrived and gone";
    EXPECT_EQ(Balance(), 11);
    StepFrames(10);
    EXPECT_EQ(Balance(), 11);
}

// The counter climbs with the camera during a run (here 6 units a second): a flying coin keeps up
// with it and lands within a few seconds, while the counter still climbs.
TEST_F(RunPropTest, ACoinLandsOnACounterThatClimbs)
{
    int start = 10;
    CallOk("RunCalls", "SetBalance", {&start});
    float x = -1.0f, y = -1.0f;
    CallOk("RunCalls", "ThrowCoin", {&x, &y});
    float climb = 0.1f;
    int frames = 0;
    for (; frames < 300 && Balance() == 10; ++frames)
    {
        CallOk("RunCalls", "RaiseCoinTarget", {&climb});
        StepFrames(1);
    }
    EXPECT_EQ(Balance(), 11) << "landed after " << frames << " frames";
    EXPECT_EQ(Coins(), 0);
}

// What each prop hands the tween kit, before the kit has run a frame of it.
TEST_F(RunPropTest, TheKitsReceiveThePropsArguments)
{
    const struct
    {
        const char* motion;
        const char* tweens;
    } cases[] = {
        {"move", "MoveAdd x=0.6 speed=1.5 delay=0.2 ease=5 loop=2 then=OnLegEnd"},
        {"revolve", "RotateAdd x=0 y=0 z=360 speed=90 delay=0 ease=21 loop=1"},
        {"reverse-revolve", "RotateAdd x=0 y=0 z=-360 speed=90 delay=0 ease=21 loop=1"},
        {"sway", "RotateAdd z=30 speed=60 delay=0 ease=5 loop=2"},
        {"sway-step", "RotateAdd z=30 speed=60 delay=0 ease=5 loop=0 then=Swing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText("RunCalls", "KitArguments", {Str(c.motion)}), c.tweens) << c.motion;

    // The coin pops in with an overshoot and drifts within 0.5 of where it was thrown (2, 3).
    const std::string coin = CallText("RunCalls", "KitArguments", {Str("coin")});
    const size_t drift = coin.find("; MoveTo x=");
    ASSERT_NE(drift, std::string::npos) << coin;
    EXPECT_EQ(coin.substr(0, drift), "ScaleTo x=1 y=1 z=1 time=0.5 delay=0 ease=25 loop=0");
    const float driftX = strtof(coin.c_str() + drift + 11, nullptr);
    const float driftY = strtof(coin.c_str() + coin.find(" y=", drift) + 3, nullptr);
    const float driftTime = strtof(coin.c_str() + coin.find(" time=", drift) + 6, nullptr);
    EXPECT_TRUE(driftX >= 1.5f && driftX <= 2.5f && driftY >= 2.5f && driftY <= 3.5f) << coin;
    EXPECT_TRUE(driftTime >= 0.4f && driftTime <= 0.7f) << coin;
    EXPECT_NE(coin.find(" z=1 time="), std::string::npos) << coin;
    EXPECT_NE(coin.find(" local"), std::string::npos) << coin;

    // The light wanders to a random point near the backdrop, and the completion wanders on.
    const std::string light = CallText("RunCalls", "KitArguments", {Str("light")});
    const size_t tail = light.find(" z=5 speed=0.15 delay=0 ease=21 loop=0 local then=Wander params=light");
    ASSERT_NE(tail, std::string::npos) << light;
    ASSERT_EQ(light.substr(0, 9), "MoveTo x=");
    const float wanderX = strtof(light.c_str() + 9, nullptr);
    const float wanderY = strtof(light.c_str() + light.find(" y=") + 3, nullptr);
    EXPECT_TRUE(wanderX >= -0.2f && wanderX <= 0.2f && wanderY >= -0.3f && wanderY <= 0.3f) << light;
}

// Turning and swinging props remove themselves once more than 4 below the camera; a moving one
// stays.
TEST_F(RunPropTest, RevolveAndSwayLeaveFourBelowTheCameraAndMoveStays)
{
    MakeProp("LowRevolve", "revolve", -4.1f);
    MakeProp("LowSway", "sway", -4.1f);
    MakeProp("LowMove", "move", -4.1f);
    MakeProp("NearRevolve", "revolve", -3.9f);
    StepFrames(2);
    EXPECT_FALSE(Unbox<bool>(CallOk("RunCalls", "PropExists", {Str("LowRevolve")})));
    EXPECT_FALSE(Unbox<bool>(CallOk("RunCalls", "PropExists", {Str("LowSway")})));
    EXPECT_TRUE(Unbox<bool>(CallOk("RunCalls", "PropExists", {Str("LowMove")})));
    EXPECT_TRUE(Unbox<bool>(CallOk("RunCalls", "PropExists", {Str("NearRevolve")})));
}

// A sway swings by its angle and back; without ping-pong it keeps turning in steps of its angle.
// Each half-second leg starts after a tenth of a second.
TEST_F(RunPropTest, SwaySwingsOrStepsWithoutPingPong)
{
    MakeProp("Swinger", "sway", 50.0f);
    MakeProp("Stepper", "sway-step", 50.0f);
    const struct
    {
        int frames;
        float swinger;
        float stepper;
    } samples[] = {{39, 30.0f, 30.0f}, {30, 0.0f, 60.0f}, {30, 30.0f, 90.0f}};
    for (const auto& sample : samples)
    {
        StepFrames(sample.frames);
        EXPECT_NEAR(Angle("Swinger"), sample.swinger, 1.5f);
        EXPECT_NEAR(Angle("Stepper"), sample.stepper, 1.5f);
    }
}
