/*
 * Checks the two tween kits and the finger gestures by starting motions in the managed KitCalls
 * class, stepping frames of a fixed length and comparing positions, scales and completions as
 * text. Time moves only through StepFrames, so each expected position follows from the number of
 * frames run. Objects are looked up by name, and the fixture destroys them after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Tests/GameTestSupport.h"

using namespace GameTest;

namespace
{
class KitTest : public testing::Test
{
protected:
    void TearDown() override
    {
        CallOkIn("KitCalls", "DestroyAll");
        // The stopped tweens and the chained kit's finished ones go at the end of a frame.
        StepFrames(1, 50);
    }

    std::string Text(const char* method, std::vector<void*> arguments = {}) { return CallTextIn("KitCalls", method, std::move(arguments)); }
    // The managed method must return exactly a float, and for Int an int, since Unbox does not
    // check the type.
    float Float(const char* method, std::vector<void*> arguments) { return Unbox<float>(CallOkIn("KitCalls", method, std::move(arguments))); }
    int Int(const char* method, std::vector<void*> arguments) { return Unbox<int>(CallOkIn("KitCalls", method, std::move(arguments))); }
};

// The chained kit's ease 10: for u = t / (1 / 2), 0.5 u³ while u < 1, else 0.5 ((u − 2)³ + 2).
double InOutCubic(double t)
{
    // For t = 0.25, u is 0.5 and the result 0.0625; for t = 0.75, u is 1.5 and the result 0.5
    // (-0.125 + 2) = 0.9375. At u = 1 both halves give 0.5, so the curve has no jump.
    const double u = t / 0.5;
    return u < 1 ? 0.5 * u * u * u : 0.5 * ((u - 2) * (u - 2) * (u - 2) + 2);
}
}

TEST_F(KitTest, ChainedEaseTenIsTheInOutCubicFormula)
{
    int ease = 10;
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.8f, 1.0f})
        EXPECT_NEAR(InOutCubic(t), Float("ChainEase", {&ease, &t}), 1e-6) << t;

    // A tween with that ease, a quarter of a second a frame.
    CallOkIn("KitCalls", "StartChainMove");
    // The formula's values at a quarter, a half, three quarters and one, times ten: 0.0625 gives
    // 0.625 and 0.9375 gives 9.375.
    const char* expected[] = {"0.625,0,0", "5,0,0", "9.375,0,0", "10,0,0"};
    for (const char* position : expected)
    {
        StepFrames(1, 4);
        EXPECT_EQ(position, Text("Position", {Str("Chained")}));
    }
}

TEST_F(KitTest, HashtableEasesRunFromZeroToOne)
{
    for (int ease = 0; ease < 29; ++ease)
    {
        float start = 0.0f;
        float end = 1.0f;
        EXPECT_NEAR(0.0f, Float("HashEase", {&ease, &start}), 1e-5) << ease;
        EXPECT_NEAR(1.0f, Float("HashEase", {&ease, &end}), 1e-5) << ease;
    }
    // The ends are the same for all the eases, so only a value in the middle tells one curve from
    // another.
    int linear = 21;
    int outBack = 25;
    float middle = 0.5f;
    EXPECT_FLOAT_EQ(0.5f, Float("HashEase", {&linear, &middle}));
    EXPECT_GT(Float("HashEase", {&outBack, &middle}), 1.0f) << "out-back overshoots before it settles";
}

TEST_F(KitTest, APingPongMoveIsBackAtItsStartAfterTwoLegs)
{
    CallOkIn("KitCalls", "StartPingPong");
    // Two frames of a quarter second cover 1 unit, so a leg of 2 units takes four frames, and the
    // ninth frame is 0.5 into the third leg.
    StepFrames(2, 4);
    EXPECT_EQ("1,0,0", Text("Position", {Str("PingPong")}));
    StepFrames(2, 4);
    EXPECT_EQ("2,0,0", Text("Position", {Str("PingPong")})) << "the end of the first leg";
    StepFrames(2, 4);
    EXPECT_EQ("1,0,0", Text("Position", {Str("PingPong")}));
    StepFrames(2, 4);
    EXPECT_EQ("0,0,0", Text("Position", {Str("PingPong")})) << "back at the start";
    StepFrames(1, 4);
    EXPECT_EQ("0.5,0,0", Text("Position", {Str("PingPong")})) << "and out again";
}

TEST_F(KitTest, ACompletionFiresOnceOnItsTarget)
{
    // Null stands for no parameter, and the completion is then recorded as plain "Done".
    CallOkIn("KitCalls", "StartScaleWithCompletion", {nullptr});
    StepFrames(10, 10);
    EXPECT_EQ("2,2,2", Text("Scale", {Str("Scaled")}));
    EXPECT_EQ("Done", Text("Completions"));
    EXPECT_EQ(0, Int("MotionCount", {Str("Scaled")})) << "a finished tween leaves its object";

    CallOkIn("KitCalls", "DestroyAll");
    CallOkIn("KitCalls", "StartScaleWithCompletion", {Str("popup 3")});
    StepFrames(10, 10);
    EXPECT_EQ("3,1,1", Text("Scale", {Str("Scaled")})) << "only the parts given change";
    EXPECT_EQ("DoneWith popup 3", Text("Completions"));
}

TEST_F(KitTest, StoppingAParentsTweensStopsItsChildrensTweens)
{
    CallOkIn("KitCalls", "StartFamily");
    StepFrames(1, 4);
    ASSERT_EQ("0,2.5,0", Text("Position", {Str("Child")}));
    CallOkIn("KitCalls", "StopParent");
    // Without the stop these frames would carry both objects past 2.5. They also let the stopped
    // tweens be removed, which the counts of 0 below rely on.
    StepFrames(3, 4);
    EXPECT_EQ("0,2.5,0", Text("Position", {Str("Parent")}));
    EXPECT_EQ("0,2.5,0", Text("Position", {Str("Child")}));
    EXPECT_EQ(0, Int("MotionCount", {Str("Parent")}));
    EXPECT_EQ(0, Int("MotionCount", {Str("Child")}));
}

TEST_F(KitTest, GesturesFromOneFinger)
{
    struct Case
    {
        float dx;
        float dy;
        float seconds;
        const char* gestures;
    };
    // The finger reports a drag halfway and at the end, with a swipe between them if it was quick
    // enough: 100 units in 0.2 seconds give one, in 0.8 seconds none. Three units give nothing at
    // all. Each of the eight directions has its own power of two, and a slight slant such as
    // 100,10 still counts as straight.
    const Case cases[] = {
        {3, 0, 0.2f, ""},
        {40, 0, 1.0f, "drag 1 20,0; drag 3 40,0"},
        {-100, 0, 0.2f, "drag 1 -50,0; swipe 2; drag 3 -100,0"},
        {100, 10, 0.2f, "drag 1 50,5; swipe 1; drag 3 100,10"},
        {0, 100, 0.2f, "drag 1 0,50; swipe 4; drag 3 0,100"},
        {0, -100, 0.2f, "drag 1 0,-50; swipe 8; drag 3 0,-100"},
        {-80, 80, 0.2f, "drag 1 -40,40; swipe 16; drag 3 -80,80"},
        {80, 80, 0.2f, "drag 1 40,40; swipe 32; drag 3 80,80"},
        {80, -80, 0.2f, "drag 1 40,-40; swipe 64; drag 3 80,-80"},
        {-80, -80, 0.2f, "drag 1 -40,-40; swipe 128; drag 3 -80,-80"},
        {-100, 0, 0.8f, "drag 1 -50,0; drag 3 -100,0"},
    };
    for (const Case& c : cases)
    {
        float dx = c.dx, dy = c.dy, seconds = c.seconds;
        EXPECT_EQ(c.gestures, Text("Gesture", {&dx, &dy, &seconds})) << c.dx << "," << c.dy << " in " << c.seconds;
    }
}
