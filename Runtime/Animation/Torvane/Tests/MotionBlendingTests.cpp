/*
 * Exercises the math that combines animation motion and human poses: resetting, copying, blending,
 * layering, additive differencing, the feet pivot and the root step. Small builders produce
 * motions and poses from a few numbers, so an expected value can be worked out by hand from the
 * weights in the test. Tests share no objects, but several of them call functions in sequence on
 * one output, and there the later expectations depend on what the earlier calls left behind. Masks
 * select the root, body muscles, goals and hands by bit number, and the same numbering runs
 * through the motion and pose functions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanPoseOps.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::animation;
using torvane::human::HumanPose;
using torvanetest::ExpectNear;

namespace
{
// Bits 0 to 31 go to the first word and higher ones to the second, so bit 53 becomes bit 21 of
// word1. Bits must stay below 64, because 64 would wrap round and set bit 0 of word1.
HumanPoseMask MaskOf(std::initializer_list<uint32_t> bits)
{
    HumanPoseMask mask;
    for (uint32_t bit : bits)
        (bit < 32 ? mask.word0 : mask.word1) |= 1u << (bit % 32);
    return mask;
}

// The speed lands on a different axis in different fields: x for the velocity and the motion
// transform, y for the angular velocity and the previous root. A field copied from the wrong
// source then shows up in the checks. Fields not assigned here keep their constructed values.
MotionOutput MakeMotion(float speed, float turnDegrees, float gravity, float pivot)
{
    MotionOutput motion;
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = float4(speed, 0, 0, 0);
    motion.m_AngularVelocity = float4(0, speed, 0, 0);
    motion.m_MotionX = MakeXform(float4(speed, 0, 0, 0), QuatAboutY(turnDegrees));
    motion.m_PrevRootX = MakeXform(float4(0, speed, 0, 0), QuatAboutY(turnDegrees));
    motion.m_PrevLeftFootX.t = float4(speed, 0, 1, 0);
    motion.m_GravityWeight = gravity;
    motion.m_PivotXZWeight = pivot;
    return motion;
}

HumanPose MakePose(float muscle, float x)
{
    HumanPose pose;
    pose.m_RootX = MakeXform(float4(x, 1, 0, 0), QuatAboutY(30.0f));
    // Goals differ in height and turn by their index, so taking one goal for another changes the
    // numbers.
    for (int g = 0; g < human::kGoalCount; ++g)
        pose.m_GoalArray[g].m_X = MakeXform(float4(x, float(g), 0, 0), QuatAboutY(10.0f * float(g)));
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = muscle;
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = muscle;
        // The right hand holds the negated muscle value, which lets a check tell the two hands
        // apart.
        pose.m_RightHandPose.m_DoFArray[i] = -muscle;
    }
    return pose;
}
} // namespace

TEST(MotionBlendingTests, ResetAndCopyFollowTheFlagsAndTheRootBit)
{
    MotionOutput motion = MakeMotion(2.0f, 40.0f, 0.5f, 0.75f);
    motion.m_PrevMotionX.t = float4(9, 0, 0, 0);
    MotionOutputReset(motion);
    EXPECT_EQ(0.0f, motion.m_DeltaTime);
    ExpectNear(float4(), motion.m_Velocity);
    ExpectNear(float4(0, 0, 0, 1), motion.m_MotionX.q);
    EXPECT_EQ(0.0f, motion.m_PivotXZWeight);
    // A reset leaves the previous motion transform as it was, while the current step's values
    // return to zero or identity.
    EXPECT_EQ(9.0f, motion.m_PrevMotionX.t.x);

    const MotionOutput source = MakeMotion(2.0f, 40.0f, 0.5f, 0.75f);
    struct Case
    {
        const char* name;
        bool generic;
        bool humanoid;
        HumanPoseMask mask;
        bool velocity;
        bool motionX;
        bool prevRoot;
        bool pivot;
    };
    // Bit 0 is the root. A humanoid copy without it still brings the pivot weight but not the
    // velocity, gravity weight or previous root. The generic flag brings the motion transform and
    // needs no mask bits.
    const Case cases[] = {
        {"neither flag", false, false, FullHumanPoseMask(), false, false, false, false},
        {"generic", true, false, HumanPoseMask(), true, true, false, false},
        {"humanoid with the root", false, true, MaskOf({0}), true, false, true, true},
        {"humanoid without the root", false, true, MaskOf({53}), false, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Names the table row in a failure message, since the rows share the same expectations
        // below.
        SCOPED_TRACE(c.name);
        MotionOutput copy;
        MotionOutputCopy(copy, source, c.generic, c.humanoid, c.mask);
        EXPECT_EQ(c.velocity ? 2.0f : 0.0f, copy.m_Velocity.x);
        EXPECT_EQ(c.velocity ? 0.5f : 0.0f, copy.m_GravityWeight);
        EXPECT_EQ(c.motionX ? 2.0f : 0.0f, copy.m_MotionX.t.x);
        EXPECT_EQ(c.prevRoot ? 2.0f : 0.0f, copy.m_PrevRootX.t.y);
        EXPECT_EQ(c.pivot ? 0.75f : 0.0f, copy.m_PivotXZWeight);
    }
}

TEST(MotionBlendingTests, BlendingAddsTheIdentityRemainderAndDividesOnlyTheWeights)
{
    const MotionOutput a = MakeMotion(1.0f, 90.0f, 1.0f, 1.0f);
    const MotionOutput b = MakeMotion(3.0f, 90.0f, 0.0f, 0.0f);
    const MotionOutput* sources[] = {&a, &b};
    // The weights sum to 0.6 on purpose. Velocity gives 0.3 * 1 + 0.3 * 3 = 1.2, where a rescaled
    // blend would give 2. Gravity gives 0.3 * 1 / 0.6 = 0.5.
    const float weights[] = {0.3f, 0.3f};
    MotionOutput blended;
    MotionOutputBlend(blended, sources, weights, 2, true, true, FullHumanPoseMask());
    // The velocity is the weighted sum, not rescaled; gravity and pivot are divided by 0.6.
    EXPECT_NEAR(1.2f, blended.m_Velocity.x, 1e-6f);
    EXPECT_NEAR(0.5f, blended.m_GravityWeight, 1e-6f);
    EXPECT_NEAR(0.5f, blended.m_PivotXZWeight, 1e-6f);
    EXPECT_NEAR(1.2f, blended.m_MotionX.t.x, 1e-6f);
    // 0.6 of a quarter turn and 0.4 of the identity, normalised.
    const float4 quarter = QuatAboutY(90.0f);
    ExpectNear(QuatNormalize(float4(0, 0.6f * quarter.y, 0, 0.6f * quarter.w + 0.4f)), blended.m_MotionX.q);
    ExpectNear(float4(0, 0, 0, 1), blended.m_MotionStartX.q);
    // Scale is topped up with the identity's share as rotation is: 0.6 * 1 + 0.4 * 1 = 1. Without
    // that remainder the blended transform would shrink to 0.6.
    EXPECT_EQ(1.0f, blended.m_MotionX.s.x);

    // One slot at full weight copies; the layer's state gets the result.
    MotionOutput result, state;
    const float whole[] = {1.0f};
    // Advancing the source array by one makes b the single slot, hence the speed of 3.
    BlendLayerMotion(sources + 1, whole, 1, result, state, true, false, HumanPoseMask());
    EXPECT_EQ(3.0f, result.m_Velocity.x);
    EXPECT_EQ(3.0f, state.m_MotionX.t.x);
}

TEST(MotionBlendingTests, LayersLerpTheOutputAndAdditiveLayersCarryNoMotion)
{
    const MotionOutput base = MakeMotion(1.0f, 0.0f, 0.0f, 0.0f);
    const MotionOutput layer = MakeMotion(3.0f, 90.0f, 1.0f, 1.0f);
    MotionOutput output;
    // Layer 0 sets the output outright: the additive flag and the weight of 0.25 have no effect on
    // it, so the velocity is 1 and not 0.25.
    ApplyLayerMotion(base, 0, true, output, true, false, HumanPoseMask(), 0.25f);
    EXPECT_EQ(0.5f, output.m_DeltaTime);
    EXPECT_EQ(1.0f, output.m_Velocity.x);
    ApplyLayerMotion(layer, 1, true, output, true, false, HumanPoseMask(), 1.0f);
    EXPECT_EQ(1.0f, output.m_Velocity.x);
    // Continues from the output left above: halfway from 1 to 3 is 2. The base has no turn, so the
    // rotation blends half identity with half of the quarter turn.
    ApplyLayerMotion(layer, 1, false, output, true, false, HumanPoseMask(), 0.5f);
    EXPECT_FLOAT_EQ(2.0f, output.m_Velocity.x);
    EXPECT_FLOAT_EQ(2.0f, output.m_MotionX.t.x);
    ExpectNear(QuatNormalize(float4(0, 0.5f * QuatAboutY(90.0f).y, 0, 0.5f + 0.5f * QuatAboutY(90.0f).w)), output.m_MotionX.q);
    // The weight is clamped to one. Starting from 2, an unclamped 1.5 would overshoot to 2 + 1.5 *
    // (3 - 2) = 3.5.
    ApplyLayerMotion(layer, 1, false, output, true, false, HumanPoseMask(), 1.5f);
    EXPECT_EQ(3.0f, output.m_Velocity.x);
}

TEST(MotionBlendingTests, DisplacementsBecomeVelocitiesAndTheDeltaTurnsByTheAngularVelocity)
{
    MotionOutput motion;
    motion.m_DeltaTime = 0.5f;
    // Setting a displacement divides by the time step, 1 / 0.5 = 2, and reading the delta
    // multiplies it back. The time step must therefore be set first.
    MotionOutputSetDeltaPosition(motion, float4(1, 0, 2, 0));
    ExpectNear(float4(2, 0, 4, 0), motion.m_Velocity);
    motion.m_AngularVelocity = float4(0, 3.14159265f, 0, 0);
    const xform delta = MotionOutputGetDeltaX(motion);
    ExpectNear(float4(1, 0, 2, 0), delta.t);
    ExpectNear(QuatAboutY(90.0f), delta.q);
    motion.m_DeltaTime = 0.0f;
    // With a zero time step the velocity becomes zero instead of a division by zero, and the delta
    // rotation is identity although the angular velocity is still set.
    MotionOutputSetDeltaPosition(motion, float4(1, 0, 2, 0));
    ExpectNear(float4(), motion.m_Velocity);
    ExpectNear(float4(0, 0, 0, 1), MotionOutputGetDeltaX(motion).q);
}

TEST(MotionBlendingTests, MaskedCopiesTakeTheMaskedPartsAndClearTheRest)
{
    const HumanPose source = MakePose(0.5f, 2.0f);
    HumanPose full;
    HumanPoseMaskedCopy(full, source, FullHumanPoseMask());
    EXPECT_EQ(0.5f, full.m_DoFArray[51]);
    EXPECT_EQ(-0.5f, full.m_RightHandPose.m_DoFArray[0]);
    ExpectNear(source.m_RootX.q, full.m_RootX.q);
    // Starts from nonzero values, so the zeros below prove that unmasked parts are cleared rather
    // than left alone.
    HumanPose empty = MakePose(0.25f, 1.0f);
    HumanPoseMaskedCopy(empty, source, HumanPoseMask());
    EXPECT_EQ(0.0f, empty.m_DoFArray[0]);
    EXPECT_EQ(0.0f, empty.m_LeftHandPose.m_DoFArray[3]);
    ExpectNear(float4(0, 0, 0, 1), empty.m_RootX.q);
    ExpectNear(float4(0, 0, 0, 0), empty.m_GoalArray[2].m_X.t);
    HumanPose some;
    // Body muscle i sits at bit i + 1 and goal g at bit 53 + g, with the left hand at 57 and the
    // right at 58. These bits therefore pick the root, muscle 0, goal 2 and the left hand, and
    // leave muscle 1 and goal 3 cleared.
    HumanPoseMaskedCopy(some, source, MaskOf({0, 1, 55, 57}));
    EXPECT_EQ(0.5f, some.m_DoFArray[0]);
    EXPECT_EQ(0.0f, some.m_DoFArray[1]);
    EXPECT_EQ(2.0f, some.m_GoalArray[2].m_X.t.x);
    EXPECT_EQ(0.0f, some.m_GoalArray[3].m_X.t.x);
    EXPECT_EQ(0.5f, some.m_LeftHandPose.m_DoFArray[0]);
    EXPECT_EQ(0.0f, some.m_RightHandPose.m_DoFArray[0]);
}

TEST(MotionBlendingTests, PosesBlendOverrideAndAdd)
{
    const HumanPose a = MakePose(0.2f, 1.0f);
    const HumanPose b = MakePose(0.6f, 3.0f);
    const HumanPose* poses[] = {&a, &b};
    const float weights[] = {0.25f, 0.75f};
    HumanPose blended;
    // Muscles give 0.25 * 0.2 + 0.75 * 0.6 = 0.5, and root x gives 0.25 * 1 + 0.75 * 3 = 2.5. Both
    // roots are turned by 30 degrees, so the blend must keep that turn.
    HumanPoseBlend(blended, poses, weights, 2);
    EXPECT_FLOAT_EQ(0.5f, blended.m_DoFArray[7]);
    EXPECT_FLOAT_EQ(2.5f, blended.m_RootX.t.x);
    ExpectNear(QuatAboutY(30.0f), blended.m_RootX.q);

    HumanPose overridden = a;
    // Unlike the masked copy, an override keeps what the mask leaves out. Muscle 0 moves halfway
    // from 0.2 to 0.6, while muscle 1 and goal 0 stay at their old values.
    HumanPoseOverride(overridden, b, MaskOf({0, 1}), 0.5f);
    EXPECT_FLOAT_EQ(0.4f, overridden.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(0.2f, overridden.m_DoFArray[1]);
    EXPECT_FLOAT_EQ(2.0f, overridden.m_RootX.t.x);
    EXPECT_FLOAT_EQ(1.0f, overridden.m_GoalArray[0].m_X.t.x);
    HumanPoseOverride(overridden, b, MaskOf({1}), 0.0f);
    EXPECT_FLOAT_EQ(0.2f, overridden.m_DoFArray[1]);

    HumanPose added = a;
    HumanPose delta;
    delta.m_DoFArray[2] = 0.1f;
    delta.m_RootX = MakeXform(float4(1, 0, 0, 0), QuatAboutY(60.0f));
    // Bit 3 selects muscle 2, which becomes 0.2 + 0.5 * 0.1 = 0.25.
    HumanPoseAdditive(added, delta, MaskOf({0, 3}), 0.5f);
    EXPECT_FLOAT_EQ(0.25f, added.m_DoFArray[2]);
    // Half the offset along the root's own turn, and about half the turn.
    const float4 step = QuatRotate(a.m_RootX.q, float4(0.5f, 0, 0, 0));
    ExpectNear(float4(1.0f + step.x, 1.0f, step.z, 0), added.m_RootX.t);
    // The weight scales the vector part while w stays whole, and the result is then normalised.
    // For 60 degrees this yields about 32.2 degrees rather than exactly 30, so the expectation
    // must be built the same way.
    const float4 halfTurn = QuatNormalize(float4(0, 0.5f * QuatAboutY(60.0f).y, 0, QuatAboutY(60.0f).w));
    ExpectNear(QuatNormalize(QuatMul(a.m_RootX.q, halfTurn)), added.m_RootX.q);
}

TEST(MotionBlendingTests, LayersTouchNoFingersOfAHandTheAvatarLacks)
{
    Human human;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = true;
    const HumanPose layer = MakePose(0.5f, 0.0f);
    HumanPose all = MakePose(0.1f, 0.0f);
    HumanPose root = all;
    // Both hand bits are set, so the avatar's hand flags alone decide here: the left fingers keep
    // 0.1 and the right ones take the layer's -0.5.
    ApplyLayerPose(human, layer, MaskOf({57, 58, 1}), 1, false, all, root, 1.0f);
    EXPECT_EQ(0.1f, all.m_LeftHandPose.m_DoFArray[0]);
    EXPECT_EQ(-0.5f, all.m_RightHandPose.m_DoFArray[0]);
    EXPECT_EQ(0.5f, all.m_DoFArray[0]);
    // Without the root bit the root-layers pose is left alone.
    EXPECT_EQ(0.1f, root.m_DoFArray[0]);
}

TEST(MotionBlendingTests, AnAdditiveClipIsItsPoseAgainstTheStartPose)
{
    for (bool mirror : {false, true})
    {
        SCOPED_TRACE(mirror);
        ClipMuscleConstant clip;
        clip.m_Mirror = mirror;
        ValueDelta deltas[2] = {{0.25f, 0.0f}, {0.1f, 0.0f}};
        clip.m_ValueArrayDelta.Set(deltas);
        clip.m_ValueArrayDeltaCount = 2;
        // Muscles 1 ("Spine Left-Right", negated by a mirror) and 18 (left leg, exchanged).
        clip.m_IndexArray[kBodyMuscleSlot + 1] = 0;
        clip.m_IndexArray[kBodyMuscleSlot + 18] = 1;
        HumanPose pose = MakePose(0.5f, 0.0f);
        MotionOutput motion = MakeMotion(1.0f, 0.0f, 0.0f, 0.0f);
        HumanPose reference;
        // The start pose is subtracted from the pose. Unmirrored, muscle 1 gives 0.5 - 0.25 = 0.25
        // and muscle 18 gives 0.5 - 0.1 = 0.4. Mirrored, the start of muscle 1 flips sign, 0.5 +
        // 0.25 = 0.75, and the 0.1 moves over to muscle 26.
        MakeAdditiveHumanClip(clip, pose, motion, reference);
        EXPECT_FLOAT_EQ(mirror ? 0.75f : 0.25f, pose.m_DoFArray[1]);
        EXPECT_FLOAT_EQ(mirror ? 0.5f : 0.4f, pose.m_DoFArray[18]);
        EXPECT_FLOAT_EQ(mirror ? 0.4f : 0.5f, pose.m_DoFArray[26]);
        // The root on the clip's motion, against the reference's identity root.
        EXPECT_FLOAT_EQ(1.0f, pose.m_RootX.t.x);
        ExpectNear(float4(0, 0, 0, 1), pose.m_GoalArray[1].m_X.q);
        ExpectNear(float4(0, 0, 0, 0), pose.m_GoalArray[1].m_X.t);
        // The motion ends up cleared, yet it has already contributed: the pose was built with root
        // x at 0, so the 1 found there comes from the motion transform.
        ExpectNear(float4(), motion.m_Velocity);
        EXPECT_EQ(0.0f, motion.m_DeltaTime);
    }
}

TEST(MotionBlendingTests, TheFeetPivotFollowsTheStillerFoot)
{
    struct Case
    {
        const char* name;
        float leftMoves;
        float rightMoves;
        bool firstEval;
        float pivotWeight;
    };
    // A pivot weight of 0 means the left foot and 1 the right. Moving 0.5 in 0.5 seconds against a
    // still foot swings the weight fully to the still side, and the motion's 0.8 scales that swing
    // about the middle, giving 0.9 or 0.1. With no speed at all there is no ratio to form, and the
    // middle is used.
    const Case cases[] = {
        {"equal speeds", 0.5f, 0.5f, false, 0.5f},
        {"a still right foot", 0.5f, 0.0f, false, 0.5f + 0.5f * 0.8f},
        {"a still left foot", 0.0f, 0.5f, false, 0.5f - 0.5f * 0.8f},
        {"no speed", 0.0f, 0.0f, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionOutput motion;
        motion.m_DeltaTime = 0.5f;
        motion.m_Velocity = float4(0, 0, 0, 0);
        motion.m_PivotXZWeight = 0.8f;
        motion.m_PrevLeftFootX.t = float4(-0.2f, 0, 0, 0);
        motion.m_PrevRightFootX.t = float4(0.2f, 0, 0, 0);
        HumanPose pose;
        pose.m_GoalArray[0].m_X.t = float4(-0.2f, 0, c.leftMoves, 0);
        pose.m_GoalArray[1].m_X.t = float4(0.2f, 0, c.rightMoves, 0);
        AvatarMemory memory;
        memory.m_FirstEval = c.firstEval;
        memory.m_Pivot = float4(0.1f, 0, 0, 0);
        // The root correction measures the feet at this stored weight, before it is replaced. The
        // middle is at x 0, so the same 0.1 offset results for each row that is not a first
        // evaluation, whatever its new weight.
        memory.m_PivotWeight = 0.5f;
        AvatarInput input;
        UpdateFeetPivot(motion, pose, memory, input);
        EXPECT_NEAR(c.pivotWeight, memory.m_PivotWeight, 1e-6f);
        // The pivot 0.1 right of the feet's middle moves the root by 0.8 of that, unless first.
        EXPECT_NEAR(c.firstEval ? 0.0f : 0.08f / 0.5f, motion.m_Velocity.x, 1e-6f);
        // The stored pivot lies between the feet at the new weight: 0.9 puts it at -0.2 + 0.36 =
        // 0.16.
        const float expectedX = -0.2f + 0.4f * c.pivotWeight;
        EXPECT_NEAR(expectedX, memory.m_Pivot.x, 1e-6f);
    }
}

TEST(MotionBlendingTests, TheRootDeltaIsScaledByTheHumanScale)
{
    MotionOutput motion;
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = float4(2, 0, 0, 0);
    motion.m_AngularVelocity = float4(0, 3.14159265f, 0, 0);
    AvatarMemory memory;
    memory.m_AvatarX.t = float4(0, 0, 1, 0);
    Human human;
    human.m_Scale = 1.5f;
    // The step is 2 * 0.5 = 1, scaled by 1.5. The avatar has no turn yet, so the offset stays
    // along x and its starting z of 1 is kept.
    ApplyRootDelta(motion, &human, memory);
    ExpectNear(float4(1.5f, 0, 1, 0), memory.m_AvatarX.t);
    ExpectNear(QuatAboutY(90.0f), memory.m_AvatarX.q);
    // A generic avatar moves by the delta itself, along its own turn.
    ApplyRootDelta(motion, nullptr, memory);
    // The previous call left a quarter turn about y, which carries the unit step from +x to -z,
    // taking z from 1 to 0.
    ExpectNear(float4(1.5f, 0, 0, 0), memory.m_AvatarX.t);
}

TEST(MotionOutputDeltaTest, DeltaPositionAndRotationOfAStep)
{
    struct Case
    {
        float4 angularVelocity;
        float deltaTime;
        float4 rotation;
        float tolerance;
    };
    const float pi = 3.14159265f;
    const float half = std::sqrt(0.5f);
    // A tolerance of zero demands an exact identity, both for no angular velocity and for a zero
    // time step with a nonzero one.
    const Case cases[] = {
        // A half turn about y.
        {float4(0, pi, 0, 0), 1.0f, float4(0, 1, 0, 0), 1e-6f},
        // A quarter turn about x; the sine polynomial is good to about 1e-4 between its ends.
        {float4(pi, 0, 0, 0), 0.5f, float4(half, 0, 0, half), 1e-3f},
        {float4(0, 0, 0, 0), 1.0f, float4(0, 0, 0, 1), 0.0f},
        {float4(0, 0, 3, 0), 0.0f, float4(0, 0, 0, 1), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "angular " << c.angularVelocity.x << " " << c.angularVelocity.y << " dt " << c.deltaTime);
        MotionOutput motion;
        motion.m_DeltaTime = c.deltaTime;
        motion.m_AngularVelocity = c.angularVelocity;
        motion.m_Velocity = float4(1, 2, 3, 4);
        const float4 q = motion.GetDeltaRotation();
        EXPECT_NEAR(q.x, c.rotation.x, c.tolerance);
        EXPECT_NEAR(q.y, c.rotation.y, c.tolerance);
        EXPECT_NEAR(q.z, c.rotation.z, c.tolerance);
        EXPECT_NEAR(q.w, c.rotation.w, c.tolerance);
        const float4 d = motion.GetDeltaPosition();
        EXPECT_EQ(d.x, 1.0f * c.deltaTime);
        // Even w is multiplied by the time step, so the displacement covers the whole
        // four-component vector.
        EXPECT_EQ(d.w, 4.0f * c.deltaTime);
    }
}
