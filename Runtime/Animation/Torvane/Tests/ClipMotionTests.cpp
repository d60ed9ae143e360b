/*
 * Checks how a clip's motion is evaluated between two normalised times: the mapping of time to a
 * position and cycle, the velocities and transforms that result, and the transform arithmetic for
 * loop wraps. Most cases build a two-frame MotionClip, adjust its flags, call Evaluate and compare
 * the output with values worked out from those frames. The motion comes either from motion curves
 * or from body root curves, and the offset and loop blend flags are tested on the latter. Clip
 * data has to be finished before a clip memory is created from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::animation;
using torvanetest::ClipData;
using torvanetest::ExpectNear;
using torvanetest::RefusingAllocator;

namespace
{
// A one-second looping clip whose motion (or body root) moves 2 units along x per cycle at the
// height given and turns by the angle about y, as two dense frames.
struct MotionClip
{
    // The muscle clip points at data.clip and deltas inside this same object, so it must stay
    // where it was built. The deleted copy of ClipData also keeps this struct from being copied.
    ClipData data;
    ValueDelta deltas[4];
    ClipMuscleConstant clip;
    RefusingAllocator allocator;
    ClipMemory* memory = nullptr;

    MotionClip(bool root, float height = 0.0f, float turnDegrees = 0.0f)
    {
        // A quaternion about y holds the sine and cosine of half the angle, and the factor turns
        // degrees into radians. A turn of 90 degrees gives a half angle of 0.785 and a second
        // frame with Q.y and Q.w both 0.7071.
        const float half = 0.5f * turnDegrees * 0.017453292f;
        data.SetDense(2, 4, 1.0f, 0.0f, {0.0f, height, 0.0f, 1.0f, 2.0f, height, std::sin(half), std::cos(half)});
        data.Finish();
        const int first = root ? kRootSlot : kMotionSlot;
        // T.x, T.y, Q.y, Q.w.
        const int slots[4] = {first, first + 1, first + 4, first + 6};
        // Curve i drives slot slots[i]. Its delta pairs the value in the first row with the one
        // four samples later in the second row; for T.x these are 0 and 2. The row order in
        // SetDense and the order of slots must therefore agree.
        for (int i = 0; i < 4; ++i)
        {
            clip.m_IndexArray[slots[i]] = i;
            deltas[i] = ValueDelta{data.samples[size_t(i)], data.samples[size_t(4 + i)]};
        }
        clip.m_Clip.Set(&data.clip);
        clip.m_ValueArrayDelta.Set(deltas);
        clip.m_ValueArrayDeltaCount = 4;
        clip.m_LoopTime = true;
        clip.m_KeepOriginalPositionY = false;
        // Comes after Finish, which sets the data pointers and the streamed and constant sizes of
        // the clip read here.
        memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
    }
    // The destructor body runs before the members are destroyed, so the allocator is still alive
    // to take the block back.
    ~MotionClip() { DestroyClipMemory(memory, allocator); }

    // Times are in cycles, where 1 is one pass through the clip. The output starts fresh on each
    // call, while the clip memory carries over from one call to the next.
    MotionOutput Evaluate(float previous, float current, float timeScale = 1.0f)
    {
        ClipEvaluationInput input;
        input.m_PreviousNormalizedTime = previous;
        input.m_NormalizedTime = current;
        input.m_TimeScale = timeScale;
        MotionOutput output;
        EvaluateClipMotion(clip, input, output, *memory);
        return output;
    }
};

} // namespace

// Looping keeps the fraction: -1.25 lands at 0.75, and the cycle is cut towards zero to -1, so
// -0.25 belongs to cycle 0. The offset is added after looping and is not wrapped again, which is
// why 0.75 + 0.5 gives 1.25. Without looping, 1.7 clamps to position 1 but still reports cycle 2.
// Negative zero compares equal to zero, so the reversal must come from its sign bit.
TEST(ClipMotionTests, ClipTimeLoopsOffsetsAndReverses)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool negative;
        float t;
        float offset;
        float timeScale;
        float position;
        int32_t cycle;
    };
    const Case cases[] = {
        {"looping past two cycles", true, false, 2.25f, 0.0f, 1.0f, 0.25f, 2},
        {"looping before the start", true, true, -0.25f, 0.0f, 1.0f, 0.75f, 0},
        {"looping before the start by more than a cycle", true, true, -1.25f, 0.0f, 1.0f, 0.75f, -1},
        {"an offset past the stop", true, true, -0.25f, 0.5f, 1.0f, 1.25f, 0},
        {"not looping ignores the offset", false, false, 1.7f, 0.5f, 1.0f, 1.0f, 2},
        {"not looping clamps below", false, true, -0.3f, 0.0f, 1.0f, 0.0f, 0},
        {"reversed", false, false, 0.25f, 0.0f, -1.0f, 0.75f, 0},
        {"reversed by a negative zero", true, false, 0.25f, 0.0f, -0.0f, 0.75f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Start values that no case expects, so an output left unwritten fails the comparison.
        float position = -1.0f;
        int32_t cycle = -9;
        const float time = ClipTime(c.loop, c.negative, c.t, 2.0f, 4.0f, c.offset, c.timeScale, position, cycle);
        EXPECT_FLOAT_EQ(c.position, position);
        EXPECT_EQ(c.cycle, cycle);
        // The clip runs from 2 to 4, so position 0.25 is time 2.5, and the offset case's 1.25 is
        // time 4.5, beyond the stop.
        EXPECT_FLOAT_EQ(2.0f + 2.0f * c.position, time);
    }
}

// One cycle covers 2 units, so 0.75 to 2.25 is 1.5 cycles and 3 units. Comparing positions alone
// would see 0.75 go back to 0.25. At half speed the same 0.25 cycle takes 0.5 seconds, which
// halves the velocity to 1.
TEST(ClipMotionTests, MotionAcrossWrapsAddsWholeCycles)
{
    struct Case
    {
        const char* name;
        float previous;
        float current;
        float timeScale;
        float deltaTime;
        float distance;
    };
    const Case cases[] = {
        {"within a cycle", 0.25f, 0.5f, 1.0f, 0.25f, 0.5f},
        {"across one wrap", 0.75f, 1.25f, 1.0f, 0.5f, 1.0f},
        {"across two wraps", 0.75f, 2.25f, 1.0f, 1.5f, 3.0f},
        {"backwards across two wraps", 2.25f, 0.75f, 1.0f, -1.5f, -3.0f},
        {"both before the start in one cycle", -0.2f, 0.2f, 1.0f, 0.4f, 0.8f},
        {"at half speed", 0.25f, 0.5f, 0.5f, 0.5f, 0.5f},
        {"a zero time scale", 0.25f, 0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionClip motion(false);
        const MotionOutput output = motion.Evaluate(c.previous, c.current, c.timeScale);
        EXPECT_NEAR(c.deltaTime, output.m_DeltaTime, 1e-5f);
        // With a zero time scale no time passes, and the expected velocity is zero instead of the
        // NaN that 0 / 0 would give.
        const float expected = c.deltaTime == 0.0f ? 0.0f : c.distance / c.deltaTime;
        ExpectNear(float4(expected, 0, 0, 0), output.m_Velocity, 1e-4f);
        ExpectNear(float4(), output.m_AngularVelocity);
        // The motion transform at the current position; the clip's ends as sampled.
        float position;
        int32_t cycle;
        ClipTime(true, c.current < 0.0f, c.current, 0.0f, 1.0f, 0.0f, c.timeScale, position, cycle);
        EXPECT_NEAR(2.0f * position, output.m_MotionX.t.x, 1e-5f);
        EXPECT_FLOAT_EQ(2.0f, output.m_MotionStopX.t.x);
        EXPECT_FLOAT_EQ(0.0f, output.m_MotionStartX.t.x);
    }
}

// Times whole cycles beyond any play clamp: their cycle numbers still differ by a 32-bit count,
// from one extreme to the other.
TEST(ClipMotionTests, CyclesOfExtremeTimesDifferByA32BitCount)
{
    float position = 0.0f;
    int32_t highest = 0;
    int32_t lowest = 0;
    // A direct conversion of 1e30 to a 32-bit integer is undefined, so the cycle number has to be
    // bounded first. Both bounds must lie beyond 2^29 in size, yet close enough together for their
    // difference to fit.
    ClipTime(true, false, 1e30f, 0.0f, 1.0f, 0.0f, 1.0f, position, highest);
    ClipTime(true, true, -1e30f, 0.0f, 1.0f, 0.0f, 1.0f, position, lowest);
    EXPECT_GT(highest, 1 << 29);
    EXPECT_LT(lowest, -(1 << 29));
    // Subtracts in 64 bits so that a difference too large for 32 bits fails the check instead of
    // overflowing within it.
    EXPECT_LE(int64_t(highest) - int64_t(lowest), int64_t(std::numeric_limits<int32_t>::max()));
    MotionClip motion(false);
    // These times are -2^30 and 2^30, both exact as floats. They are 2^31 cycles apart, one more
    // than a signed 32-bit count can hold.
    const MotionOutput output = motion.Evaluate(-1073741824.0f, 1073741824.0f);
    EXPECT_FLOAT_EQ(2.0f, output.m_MotionStopX.t.x);
}

TEST(ClipMotionTests, AClipWithoutMotionOrRootCurvesLeavesTheEndsAndDeltaTime)
{
    ClipData data;
    data.SetConstants({1.0f});
    data.Finish();
    ClipMuscleConstant clip;
    clip.m_Clip.Set(&data.clip);
    RefusingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(data.clip, 1, allocator);
    MotionOutput output;
    // Preset values show which fields the evaluation touches: the velocity and the motion
    // transform are cleared, while the delta time and the start transform keep what the caller put
    // there.
    output.m_DeltaTime = 7.0f;
    output.m_Velocity = float4(1, 2, 3, 0);
    output.m_MotionX.t = float4(5, 0, 0, 0);
    output.m_MotionStartX.t = float4(6, 0, 0, 0);
    ClipEvaluationInput input;
    input.m_NormalizedTime = 0.5f;
    EvaluateClipMotion(clip, input, output, *memory);
    EXPECT_EQ(7.0f, output.m_DeltaTime);
    ExpectNear(float4(), output.m_Velocity);
    ExpectNear(float4(), output.m_MotionX.t);
    EXPECT_EQ(6.0f, output.m_MotionStartX.t.x);
    DestroyClipMemory(memory, allocator);
}

TEST(ClipMotionTests, TurningMotionGivesAnAngularVelocity)
{
    MotionClip motion(false, 0.0f, 90.0f);
    const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
    // The frames' quaternions blend linearly, then normalise: the angle at position u.
    auto angle = [](float u) { return 2.0f * std::atan2(u * std::sin(0.7853982f), 1.0f + u * (std::cos(0.7853982f) - 1.0f)); };
    // Normalising scales both quaternion parts alike, so atan2 gives the same angle without it.
    // The angles are about 0.785 at 0.5 and 0.377 at 0.25, which makes about 1.63 radians per
    // second. A constant turning rate would give 1.571, well outside the tolerance.
    EXPECT_NEAR(0.0f, output.m_AngularVelocity.x, 1e-5f);
    // The arcsine polynomial is good to about 0.001 rad.
    EXPECT_NEAR((angle(0.5f) - angle(0.25f)) / 0.25f, output.m_AngularVelocity.y, 0.01f);
    EXPECT_EQ(0.0f, output.m_AngularVelocity.w);
}

// Each block builds its own clip from root curves. Flags can be set after construction because the
// clip memory is made from the curve data alone, and Evaluate reads the muscle clip at the time of
// the call.
TEST(ClipMotionTests, RootDerivedMotionFollowsTheOffsetsAndFlags)
{
    {
        SCOPED_TRACE("orientation offset");
        MotionClip motion(true);
        motion.clip.m_OrientationOffsetY = 30.0f;
        const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
        // The clip itself does not turn, so the rotation is the offset alone: 30 degrees about y,
        // written with its half angle of 0.2617994 radians. The start transform carries the offset
        // too.
        ExpectNear(float4(0, std::sin(0.2617994f), 0, std::cos(0.2617994f)), output.m_MotionX.q);
        ExpectNear(float4(0, std::sin(0.2617994f), 0, std::cos(0.2617994f)), output.m_MotionStartX.q);
    }
    {
        SCOPED_TRACE("level and original height");
        MotionClip motion(true, 0.9f);
        motion.clip.m_Level = 0.1f;
        motion.clip.m_KeepOriginalPositionY = true;
        const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
        // The result is the level by itself; the sampled height of 0.9 does not show in the motion
        // or in its stop.
        EXPECT_NEAR(0.1f, output.m_MotionX.t.y, 1e-5f);
        EXPECT_NEAR(0.1f, output.m_MotionStopX.t.y, 1e-5f);
    }
    {
        SCOPED_TRACE("original position and orientation");
        MotionClip motion(true, 0.0f, 90.0f);
        motion.clip.m_KeepOriginalPositionXZ = true;
        motion.clip.m_KeepOriginalOrientation = true;
        const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
        // Halfway between the frames' x values of 0 and 2.
        EXPECT_NEAR(1.0f, output.m_MotionX.t.x, 1e-5f);
        ExpectNear(float4(0, 0, 0, 1), output.m_MotionStartX.q);
    }
    {
        SCOPED_TRACE("loop blend of orientation and ground position");
        MotionClip motion(true, 0.5f, 90.0f);
        motion.clip.m_LoopBlendOrientation = true;
        motion.clip.m_LoopBlendPositionXZ = true;
        const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
        ExpectNear(float4(), output.m_AngularVelocity);
        EXPECT_EQ(0.0f, output.m_Velocity.x);
        EXPECT_EQ(0.0f, output.m_Velocity.z);
        // The motion keeps the start's heading and ground position.
        ExpectNear(float4(0, 0, 0, 1), output.m_MotionX.q);
        EXPECT_NEAR(0.0f, output.m_MotionX.t.x, 1e-5f);
    }
    {
        SCOPED_TRACE("loop blend of height");
        MotionClip motion(true, 0.5f);
        motion.clip.m_LoopBlendPositionY = true;
        const MotionOutput output = motion.Evaluate(0.25f, 0.5f);
        EXPECT_EQ(0.0f, output.m_Velocity.y);
        // Blending the height leaves the ground motion alone: a quarter cycle is 0.5 units in 0.25
        // seconds.
        EXPECT_NEAR(2.0f, output.m_Velocity.x, 1e-4f);
    }
}

// No time passes between equal times, so a plain division by the delta time would give NaN, which
// the near comparisons reject.
TEST(ClipMotionTests, EqualTimesOfAClipThatDoesNotLoopMoveNothing)
{
    MotionClip motion(false);
    motion.clip.m_LoopTime = false;
    const MotionOutput output = motion.Evaluate(0.4f, 0.4f);
    EXPECT_EQ(0.0f, output.m_DeltaTime);
    ExpectNear(float4(), output.m_Velocity);
    ExpectNear(float4(), output.m_AngularVelocity);
}

TEST(ClipMotionTests, WrapDeltasInsertOneCycleTransformPerWholeCycle)
{
    // The previous transform is 0.5 short of the stop and the current one 0.5 past the start. The
    // delta goes from previous to stop, then from start to current. Because the cycle also turns
    // by 90 degrees, the order of the factors matters.
    xform start, stop, previous, current;
    stop.t = float4(2, 0, 0, 0);
    stop.q = QuatAboutY(90.0f);
    previous.t = float4(1.5f, 0, 0, 0);
    current.t = float4(0.5f, 0, 0, 0);
    const xform cycle = Compose(Inverse(start), stop);
    const xform one = LoopWrapDelta(current, previous, start, stop, 1);
    const xform expectedOne = Compose(Compose(Compose(Inverse(previous), stop), Inverse(start)), current);
    ExpectNear(expectedOne.t, one.t);
    ExpectNear(expectedOne.q, one.q);
    const xform three = LoopWrapDelta(current, previous, start, stop, 3);
    // Three wraps put two whole cycles between the two partial ones, since the first wrap is
    // already covered by going to the stop and on from the start.
    const xform expectedThree = Compose(Compose(Compose(Compose(Inverse(previous), stop), XformRepeat(cycle, 2)), Inverse(start)), current);
    ExpectNear(expectedThree.t, three.t);
    ExpectNear(expectedThree.q, three.q);
    // Zero repeats must give the identity.
    ExpectNear(float4(0, 0, 0, 1), XformRepeat(cycle, 0).q);
    // Four quarter turns make a whole turn.
    ExpectNear(float4(0, 0, 0, -1), XformRepeat(cycle, 4).q);
    // The upper halves decide here, 1 against 2, although the lower halves 9 and 1 would order the
    // pair the other way. The next check needs an unsigned comparison, as 0xFFFFFFFF read as
    // signed would be -1 and sort first.
    EXPECT_TRUE(BindingHashLess(uint64_t(1) << 32 | 9, uint64_t(2) << 32 | 1));
    EXPECT_FALSE(BindingHashLess(uint64_t(0xFFFFFFFFu) << 32, uint64_t(1) << 32));
}

TEST(ClipMotionTests, ARotationOfFourZeroCurvesIsTheIdentity)
{
    ClipData data;
    data.SetConstants({0.0f});
    data.Finish();
    ClipMuscleConstant clip;
    clip.m_Clip.Set(&data.clip);
    // Slots 3 to 6 are the rotation, and all four read the one constant curve. A quaternion of
    // four zeros has no length to divide by, so normalising it needs the identity as its result.
    for (int i = 3; i < 7; ++i)
        clip.m_IndexArray[kMotionSlot + i] = 0;
    RefusingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(data.clip, 1, allocator);
    ExpectNear(float4(0, 0, 0, 1), ClipMotionX(clip, *memory, 0.5f).q);
    DestroyClipMemory(memory, allocator);
}
