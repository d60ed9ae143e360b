/*
 * Drives AnimationState objects by hand and checks their time, weight, wrapping, sort order and
 * event firing. Most tests get an enabled state at full weight from PlayingState and step it with
 * UpdateTime, which takes an absolute global time, so they add the elapsed seconds to an earlier
 * clock value. Advance does this for a move between two local times, and FiredTimes then lists the
 * events that were crossed. The tests of sorting and of WrapTime need no Animation component.
 */
#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/CoreServices/Tests/LogCapture.h"

namespace
{
class AnimationStateTest : public LegacyAnimationTest
{
protected:
    // A state of a clip of the range [0, length], playing from time 0 at m_Now.
    AnimationState& PlayingState(float length, int wrapMode, std::initializer_list<float> events = {})
    {
        AnimationClip* clip = MakeLegacyClip("clip", length, wrapMode);
        AddTimedEvents(*clip, events);
        m_Animation = MakeAnimation({clip});
        AnimationState* state = m_Animation->GetState(clip);
        // The ASSERT macros need a function returning void, so a helper that returns a reference
        // has to use EXPECT.
        EXPECT_NE(nullptr, state);
        state->SetEnabled(true);
        state->SetWeightImmediate(1.0f, false);
        return *state;
    }

    // Moves the state's time to from, then advances it to to.
    void Advance(AnimationState& state, float from, float to)
    {
        // The update at an unchanged clock lets no time pass, so the crossing measured by the next
        // update begins at the new position.
        state.SetTime(from);
        state.UpdateTime(*m_Animation, state.GetLastGlobalTime());
        // Dividing by the speed turns local time into global time: 0.8 to 1.2 takes 0.4 seconds at
        // speed 1 and 0.2 at speed 2. The speed must therefore not be zero.
        state.UpdateTime(*m_Animation, state.GetLastGlobalTime() + double(to - from) / double(state.GetSyncedSpeed()));
    }

    // Set by PlayingState, which has to run before Advance; a later call replaces it.
    Animation* m_Animation = nullptr;
};
} // namespace

TEST_F(AnimationStateTest, TheStopTimeFollowsTheWrapModeAndTheSignOfTheSpeed)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        int wrapMode;
        float speed;
        float stop;
    };
    // Modes 0 and 1 stop at the end they are heading for, 2 going forwards and 0 in reverse,
    // whatever the size of the speed. Modes 2, 4 and 8 have no stop, shown as an infinity with the
    // sign of the speed.
    const Case cases[] = {{0, 1.0f, 2.0f}, {1, 1.0f, 2.0f}, {0, -1.0f, 0.0f}, {1, -0.5f, 0.0f}, {2, 1.0f, infinity}, {4, 2.0f, infinity}, {8, 1.0f, infinity}, {2, -1.0f, -infinity}, {8, -1.0f, -infinity}};
    AnimationState& state = PlayingState(2.0f, 0);
    for (const Case& c : cases)
    {
        state.SetSpeed(c.speed);
        state.SetWrapMode(c.wrapMode);
        EXPECT_EQ(c.stop, state.GetStopTime()) << c.wrapMode << " " << c.speed;
    }
}

TEST_F(AnimationStateTest, FadesEndAtTheirTargetAndARepeatedFadeKeepsTheFasterSpeed)
{
    AnimationState& state = PlayingState(10.0f, 2);
    state.SetWeightImmediate(0.0f, false);
    // A length of 0.001 or less ends at the next step.
    state.SetWeightTarget(1.0f, 0.0005f, false);
    // False although the fade has ended, because it was set with false as its last argument. The
    // last fade of this test is set with true, and its end returns true and disables the state.
    EXPECT_FALSE(state.UpdateFading(0.0001f));
    EXPECT_EQ(1.0f, state.GetWeight());
    EXPECT_FALSE(state.HasFlag(AnimationState::kFading));

    state.SetWeightTarget(0.0f, 0.5f, false);
    // From weight 1 to 0 in 0.5 seconds is (0 - 1) / 0.5 = -2 per second.
    EXPECT_FLOAT_EQ(-2.0f, state.GetFadeSpeed());
    // On its own this request would give -0.5 per second, so the faster -2 stays in force and 0.25
    // seconds take the weight down to 0.5.
    state.SetWeightTarget(0.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(-2.0f, state.GetFadeSpeed());
    state.UpdateFading(0.25f);
    EXPECT_FLOAT_EQ(0.5f, state.GetWeight());
    // A fade to where the weight is already ends at once.
    state.SetWeightImmediate(0.0f, false);
    state.SetWeightTarget(0.0f, 1.0f, true);
    // With no distance to cover, dividing by the length would give a speed of 0; the large fixed
    // speed lets the next step finish the fade.
    EXPECT_EQ(100000.0f, state.GetFadeSpeed());
    EXPECT_TRUE(state.UpdateFading(0.01f));
    EXPECT_FALSE(state.IsEnabled());
}

TEST_F(AnimationStateTest, AOnceClipFadesOutBeforeItsEnd)
{
    AnimationState& state = PlayingState(1.0f, 1);
    // The clip lasts 1 second, so the fade begins at 0.5. At 0.75 half of it is left: (1 - 0.75) /
    // 0.5 = 0.5.
    state.SetFadeOutLength(0.5f);
    const double start = state.GetLastGlobalTime();
    EXPECT_FALSE(state.UpdateTime(*m_Animation, start + 0.5));
    EXPECT_FLOAT_EQ(1.0f, state.GetWeight());
    EXPECT_FALSE(state.UpdateTime(*m_Animation, start + 0.75));
    EXPECT_NEAR(0.5f, state.GetWeight(), 1e-5f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kFadeOutStarted));
    // True reports that the state stopped itself in this update, having passed the clip's end.
    EXPECT_TRUE(state.UpdateTime(*m_Animation, start + 1.01));
    EXPECT_EQ(0.0f, state.GetWeight());
    EXPECT_FALSE(state.IsEnabled());
}

TEST_F(AnimationStateTest, EnablingAnEnabledStateKeepsItsClockAndStoppingRewindsIt)
{
    AnimationState& state = PlayingState(2.0f, 2);
    state.UpdateTime(*m_Animation, m_Now + 0.5);
    const double clock = state.GetLastGlobalTime();
    state.SetEnabled(true);
    // A clock reset here would swallow the time between the last update and the repeated enable.
    EXPECT_EQ(clock, state.GetLastGlobalTime());
    state.SetEnabled(false);
    // Disabling only pauses: the time stays at 0.5 until Stop rewinds it, and Stop leaves the
    // weight alone.
    EXPECT_DOUBLE_EQ(0.5, state.GetTime());
    state.Stop();
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_EQ(1.0f, state.GetWeight());
}

TEST_F(AnimationStateTest, AnUnstoppedStateSamplesWithItsOwnWeightBitsAndCleanupRestoresIt)
{
    AnimationState& state = PlayingState(2.0f, 0);
    state.SetWeightImmediate(0.75f, false);
    state.SetEnabled(false);
    state.SetupUnstoppedState();
    // Compared bit by bit, since a tolerance would also accept neighbouring floats.
    EXPECT_EQ(0x38D1ECC8u, std::bit_cast<std::uint32_t>(state.GetWeight()));
    EXPECT_TRUE(state.IsEnabled());
    // Must follow SetupUnstoppedState, which replaced the weight and enabled the state; both saved
    // values come back here.
    state.CleanupUnstoppedState();
    EXPECT_EQ(0.75f, state.GetWeight());
    EXPECT_FALSE(state.IsEnabled());
}

TEST_F(AnimationStateTest, HigherLayersComeFirstThenGreaterNames)
{
    AnimationClip* clip = MakeLegacyClip("clip", 1.0f);
    AnimationState low, high, walk, walkFast, run;
    const std::pair<AnimationState*, const char*> named[] = {{&low, "idle"}, {&high, "aim"}, {&walk, "walk"}, {&walkFast, "walkFast"}, {&run, "run"}};
    for (const auto& [state, name] : named)
        state->Init(name, clip, 0, false, 0.0);
    // By name "aim" would sort last, so its first place comes from the layer alone. Within layer 0
    // names descend, and "walkFast" precedes "walk" because a longer name with the same beginning
    // compares greater.
    high.SetLayer(1);
    std::vector<AnimationState*> states = {&low, &walk, &run, &high, &walkFast};
    std::sort(states.begin(), states.end(), &CompareAnimationStates);
    EXPECT_EQ((std::vector<AnimationState*>{&high, &walkFast, &walk, &run, &low}), states);
}

TEST(AnimationStateWrap, EachModeWrapsItsOwnWay)
{
    struct Case
    {
        int mode;
        float time;
        float wrapped;
    };
    // The range is [0, 2]. Mode 2 repeats it, so 5 becomes 5 - 4 = 1 and the end itself becomes 0.
    // Mode 4 runs back after the end, so 3 becomes 4 - 3 = 1 and 4.5 becomes 0.5. Modes 1 and 8
    // clamp, while 0 and 3 return the time unchanged.
    const Case cases[] = {{2, 2.0f, 0.0f}, {2, 5.0f, 1.0f}, {2, -0.5f, 1.5f}, {4, 2.0f, 2.0f}, {4, 3.0f, 1.0f}, {4, 4.5f, 0.5f}, {4, -0.5f, 0.5f}, {1, 3.0f, 2.0f}, {1, -1.0f, 0.0f}, {8, 3.0f, 2.0f}, {8, -1.0f, 0.0f}, {0, 3.0f, 3.0f}, {2, 1.5f, 1.5f}, {3, 7.0f, 7.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.wrapped, AnimationState::WrapTime(0.0f, 2.0f, c.mode, c.time)) << c.mode << " " << c.time;
    // An empty range wraps loops and ping-pongs to its start instead of dividing by nothing.
    for (int mode : {2, 4})
        EXPECT_EQ(1.0f, AnimationState::WrapTime(1.0f, 1.0f, mode, 3.5f)) << mode;
}

TEST_F(AnimationStateTest, EventsFireAsTheTimeCrossesThemInEachMode)
{
    struct Case
    {
        const char* what;
        int mode;
        float speed;
        std::initializer_list<float> events;
        float from;
        float to;
        const char* fired;
        float wrapped;
    };
    // Events are listed in firing order. In the first case 0.9 fires, the time wraps, and 0.1
    // fires on the way to 0.2. The ping-pong case passes 0.95, turns at 1 and passes 0.95 again on
    // its way back to 0.9. Beyond a clamp the end event fires once only.
    const Case cases[] = {
        {"a loop's end", 2, 1.0f, {0.1f, 0.9f}, 0.8f, 1.2f, "0.9 0.1", 0.2f},
        {"at a loop's end time", 2, 1.0f, {0.0f, 1.0f}, 0.95f, 1.05f, "1 0", 0.05f},
        {"a ping-pong turn", 4, 1.0f, {0.0f, 0.95f, 1.0f}, 0.9f, 1.1f, "0.95 1 0.95", 0.9f},
        {"past a clamp", 8, 1.0f, {0.0f, 1.0f}, 0.9f, 1.3f, "1", 1.0f},
        {"no crossing", 0, 1.0f, {0.0f, 0.5f, 1.0f}, 0.1f, 0.4f, "", 0.4f},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own clip and component, so neither speed nor events carry over.
        AnimationState& state = PlayingState(1.0f, c.mode, c.events);
        state.SetSpeed(c.speed);
        Advance(state, c.from, c.to);
        EXPECT_EQ(c.fired, FiredTimes()) << c.what;
        EXPECT_NEAR(c.wrapped, state.GetWrappedTime(), 1e-5f) << c.what;
    }
}

TEST_F(AnimationStateTest, AtSpeedZeroNothingMovesOrFiresButTheFadeGoesOn)
{
    AnimationState& state = PlayingState(1.0f, 2, {0.5f});
    state.SetSpeed(0.0f);
    state.SetTime(0.4f);
    state.SetWeightTarget(0.0f, 1.0f, false);
    // Calls UpdateTime directly because Advance divides by the speed. The fade follows global time
    // and not the state's speed: 0.5 of its 1 second takes the weight from 1 to 0.5.
    state.UpdateTime(*m_Animation, state.GetLastGlobalTime() + 0.5);
    EXPECT_EQ("", FiredTimes());
    EXPECT_FLOAT_EQ(0.4f, state.GetWrappedTime());
    EXPECT_FLOAT_EQ(0.5f, state.GetWeight());
}

TEST_F(AnimationStateTest, AnUnknownWrapModeIsReportedAndTheTimeStillMoves)
{
    AnimationState& state = PlayingState(1.0f, 3, {0.5f});
    LogCapture log;
    state.UpdateTime(*m_Animation, state.GetLastGlobalTime() + 0.75);
    EXPECT_NE(std::string::npos, log.Text().find("Unknown wrapMode")) << log.Text();
    // WrapTime leaves mode 3 unwrapped, so the time is simply the 0.75 seconds that passed.
    EXPECT_FLOAT_EQ(0.75f, state.GetWrappedTime());
    // The event at 0.5 lies within the distance covered, yet an unknown mode fires nothing.
    EXPECT_EQ("", FiredTimes());
}
