/*
 * Copies playback state from one Animation component to another through the network provider and
 * checks that unusable records change nothing. WriteStates fills an array from the sender and
 * ReadStates applies it to the receiver. Records are matched to states by position, so both sides
 * need the same legacy clips in the same order.
 */
#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include <limits>

#include "Runtime/ObjectModel/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
using Record = IAnimationStateNetworkProvider::StateRecord;
using AnimationStateNetworkTest = LegacyAnimationTest;
} // namespace

TEST_F(AnimationStateNetworkTest, StatesTravelAsRecordsBothWays)
{
    IAnimationStateNetworkProvider& provider = *GetIAnimationStateNetworkProvider();
    AnimationClip* walk = MakeLegacyClip("walk", 2.0f, 2);
    // Not legacy, and placed between the other two on purpose: it gets no record, so run is record
    // 1 and not record 2.
    AnimationClip* modern = MakeLegacyClip("modern", 1.0f, 0, false);
    AnimationClip* run = MakeLegacyClip("run", 2.0f, 2);
    Animation* sender = MakeAnimation({walk, modern, run}, "sender");
    // Only legacy clips have states, built by the count.
    EXPECT_EQ(2, provider.GetStateCount(*sender));
    sender->Play(*sender->GetState(run), kStopAll);
    sender->GetState(run)->SetTime(1.5f);
    Record records[2] = {};
    provider.WriteStates(*sender, records, 2);
    EXPECT_EQ(0, records[0].enabled);
    EXPECT_EQ(1, records[1].enabled);
    EXPECT_EQ(1.0f, records[1].weight);
    EXPECT_EQ(1.5f, records[1].time);

    Animation* receiver = MakeAnimation({walk, run}, "receiver");
    // The receiver starts the opposite way round, with walk playing and run idle, so the values
    // expected below can only come from the records.
    receiver->Play(*receiver->GetState(walk), kStopAll);
    receiver->GetState(walk)->SetTime(0.75f);
    // Record 0 disables walk without rewinding it to 0: its time becomes the received one.
    records[0].time = 0.5f;
    provider.ReadStates(*receiver, records, 2);
    AnimationState& walkState = *receiver->GetState(walk);
    AnimationState& runState = *receiver->GetState(run);
    EXPECT_FALSE(walkState.IsEnabled());
    EXPECT_FLOAT_EQ(0.5f, float(walkState.GetTime()));
    EXPECT_TRUE(runState.IsEnabled());
    EXPECT_EQ(1.0f, runState.GetWeight());
    EXPECT_FLOAT_EQ(1.5f, float(runState.GetTime()));
}

TEST_F(AnimationStateNetworkTest, RecordsBeyondTheStatesOrNotFiniteAreIgnored)
{
    IAnimationStateNetworkProvider& provider = *GetIAnimationStateNetworkProvider();
    AnimationClip* walk = MakeLegacyClip("walk", 2.0f, 2);
    Animation* receiver = MakeAnimation({walk});
    AnimationState& state = *receiver->GetState(walk);
    // A non-zero time, so that a rewind or a partly applied record would show.
    state.SetTime(0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three records for a single state. The first is rejected for its NaN, and the other two have
    // no state at their position.
    const Record records[3] = {{1, {}, nan, 1.0f}, {1, {}, 1.0f, 1.0f}, {1, {}, 1.0f, 1.0f}};
    provider.ReadStates(*receiver, records, 3);
    // A rejected record is dropped whole: its enabled value of 1 is not applied either.
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(0.25f, float(state.GetTime()));
    // Infinity goes into the other float member, so both are covered.
    const Record infinite = {1, {}, 1.0f, std::numeric_limits<float>::infinity()};
    provider.ReadStates(*receiver, &infinite, 1);
    EXPECT_FALSE(state.IsEnabled());
    // Surplus records must not create states.
    EXPECT_EQ(1u, receiver->GetStates().size());
}
