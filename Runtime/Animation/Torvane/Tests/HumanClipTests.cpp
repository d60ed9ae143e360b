/*
 * Tests the arithmetic on human poses and the evaluation of humanoid clips into a pose and a
 * ground motion. The pose tests work on a pose of distinct values, so a wrong index or sign shows.
 * The clip tests describe a body by a few constant curves in HumanClipFixture, set flags on its
 * clip, and then call Evaluate, which runs the pass for the previous time, samples the curves and
 * runs the pass for the current time. Both passes share one ClipMemory and one MotionOutput, so
 * the flags have to be set before Evaluate is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/HumanClip.h"
#include "Runtime/Animation/Torvane/HumanPoseOps.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::animation;
using torvane::human::HumanPose;
using torvanetest::ClipData;
using torvanetest::ExpectNear;
using torvanetest::RefusingAllocator;

namespace
{
// Compares with exact equality, not with a tolerance, so it suits only operations that do not
// round. The look-at weight is not compared.
void ExpectSamePose(const HumanPose& expected, const HumanPose& actual)
{
    auto same = [](const xform& a, const xform& b) {
        for (const auto& [x, y] : {std::pair{a.t, b.t}, std::pair{a.q, b.q}, std::pair{a.s, b.s}})
        {
            EXPECT_EQ(x.x, y.x);
            EXPECT_EQ(x.y, y.y);
            EXPECT_EQ(x.z, y.z);
            EXPECT_EQ(x.w, y.w);
        }
    };
    same(expected.m_RootX, actual.m_RootX);
    for (int g = 0; g < human::kGoalCount; ++g)
        same(expected.m_GoalArray[g].m_X, actual.m_GoalArray[g].m_X);
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        EXPECT_EQ(expected.m_DoFArray[i], actual.m_DoFArray[i]) << i;
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        EXPECT_EQ(expected.m_LeftHandPose.m_DoFArray[i], actual.m_LeftHandPose.m_DoFArray[i]);
        EXPECT_EQ(expected.m_RightHandPose.m_DoFArray[i], actual.m_RightHandPose.m_DoFArray[i]);
    }
}

// A pose of distinct values whose rotations have exact unit lengths.
HumanPose MakePose()
{
    HumanPose pose;
    // Four halves square to 0.25 each and add up to exactly 1, so normalising this rotation
    // changes no bit.
    pose.m_RootX = MakeXform(float4(0.25f, 1.0f, -0.5f, 0.0f), float4(0.5f, -0.5f, 0.5f, 0.5f));
    // Even goals get the rotation of halves and odd goals the identity. The x position is the
    // goal's own number, so a swap of two goals is visible.
    for (int g = 0; g < human::kGoalCount; ++g)
        pose.m_GoalArray[g].m_X = MakeXform(float4(float(g), 2.0f, -1.0f, 0.0f), g % 2 == 0 ? float4(0.5f, 0.5f, 0.5f, 0.5f) : float4(0, 0, 0, 1));
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i) - 0.2f;
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        // Left values are positive and right ones negative, so fingers taken from the wrong hand
        // show at once.
        pose.m_LeftHandPose.m_DoFArray[i] = 0.5f + 0.01f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.5f - 0.01f * float(i);
    }
    return pose;
}

// A humanoid clip of constant curves: the body root, both feet relative to it and muscle 0.
struct HumanClipFixture
{
    // The clip points into data, so data has to outlive it and the fixture must not be copied or
    // moved.
    ClipData data;
    ClipMuscleConstant clip;
    RefusingAllocator allocator;
    ClipMemory* memory = nullptr;
    std::vector<float> values;

    HumanClipFixture(const float4& rootT, const float4& rootQ, const float4& leftFootT, const float4& rightFootT, float muscle)
    {
        // The position in this list is the curve index used below: 0 to 2 root position, 3 to 6
        // root rotation, 7 to 9 left foot, 10 to 12 right foot, 13 the muscle.
        const float constants[] = {rootT.x, rootT.y, rootT.z, rootQ.x, rootQ.y, rootQ.z, rootQ.w, leftFootT.x, leftFootT.y, leftFootT.z,
                                   rightFootT.x, rightFootT.y, rightFootT.z, muscle};
        data.constants.assign(std::begin(constants), std::end(constants));
        // Has to follow the assignment of the constants and come before data.clip is used for the
        // curve counts below.
        data.Finish();
        for (int i = 0; i < 7; ++i)
            clip.m_IndexArray[kRootSlot + i] = i;
        for (int i = 0; i < 3; ++i)
        {
            // The right foot's slots lie one stride after the left foot's. Only positions are
            // bound; the unbound foot rotations fall back to the identity.
            clip.m_IndexArray[kGoalSlot + i] = 7 + i;
            clip.m_IndexArray[kGoalSlot + kGoalSlotStride + i] = 10 + i;
        }
        clip.m_IndexArray[kBodyMuscleSlot] = 13;
        clip.m_Clip.Set(&data.clip);
        clip.m_KeepOriginalPositionY = false;
        memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
        values.resize(GetClipCurveCount(data.clip));
    }
    ~HumanClipFixture() { DestroyClipMemory(memory, allocator); }

    MotionOutput Evaluate(HumanPose& pose, float previous = 0.25f, float current = 0.5f, uint8_t mirror = 0, float timeScale = 1.0f)
    {
        ClipEvaluationInput input;
        input.m_PreviousNormalizedTime = previous;
        input.m_NormalizedTime = current;
        input.m_Mirror = mirror;
        input.m_TimeScale = timeScale;
        MotionOutput output;
        // Neither 0 nor 1, so a test can tell that the evaluation wrote the weight itself.
        output.m_PivotXZWeight = 0.5f;
        // Comes first, because the sampling below moves the shared memory on to the current time.
        EvaluateHumanClipPrevious(clip, input, output, *memory);
        float position;
        int32_t cycle;
        // Uses the same time and time scale as the input, so that the sampled values belong to the
        // moment EvaluateHumanClip works out for itself. The position and cycle it returns are not
        // needed here.
        const float time = ClipTime(clip.m_LoopTime, current < 0.0f, current, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset, timeScale,
                                    position, cycle);
        ClipSampleAll(data.clip, time, *memory, values.data());
        EvaluateHumanClip(clip, input, values.data(), uint32_t(values.size()), output, pose, *memory);
        return output;
    }
};

// A quarter turn about y on top of a tilt of 0.5 radians about x; the quaternion holds half the
// angle, 0.25. The tilt makes the full rotation differ from its heading.
const float4 kTurned = QuatNormalize(QuatMul(QuatAboutY(90.0f), float4(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f))));
} // namespace

TEST(HumanPoseOpsTests, MirroringTwiceGivesThePoseBackExactly)
{
    const HumanPose pose = MakePose();
    HumanPose mirrored = pose;
    HumanPoseMirror(mirrored);
    // Muscles on the body's midline keep their place, and some of them change sign, as 1 does and
    // 0 does not. Paired muscles trade places with their values unchanged: 18 with 26, 34 with 43
    // and 42 with 51.
    EXPECT_EQ(-pose.m_DoFArray[1], mirrored.m_DoFArray[1]);
    EXPECT_EQ(pose.m_DoFArray[0], mirrored.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[43], mirrored.m_DoFArray[34]);
    EXPECT_EQ(pose.m_DoFArray[18], mirrored.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[52 - 1], mirrored.m_DoFArray[42]);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[3], mirrored.m_LeftHandPose.m_DoFArray[3]);
    EXPECT_EQ(-pose.m_RootX.t.x, mirrored.m_RootX.t.x);
    // The identity left foot becomes a right foot turned half about y.
    ExpectNear(float4(0, 1, 0, 0), mirrored.m_GoalArray[0].m_X.q);
    // Goal 1 stands at x = 1, so goal 0 ends up at -1: the sides are swapped and x is negated.
    EXPECT_EQ(-pose.m_GoalArray[1].m_X.t.x, mirrored.m_GoalArray[0].m_X.t.x);
    // Swaps, sign changes and half turns do not round, which is why the comparison can be exact.
    HumanPoseMirror(mirrored);
    ExpectSamePose(pose, mirrored);
}

TEST(HumanPoseOpsTests, WeightingByZeroAndOneAndAddingAnIdentityPose)
{
    HumanPose pose = MakePose();
    // A scale other than 1 shows that weighting does not carry the root's scale over: it comes out
    // as 1 even at full weight, so the expected pose is reset before it is compared.
    pose.m_RootX.s = float4(2, 2, 2, 2);
    HumanPose zero;
    HumanPoseWeight(zero, pose, 0.0f);
    // Weight 0 yields the default pose, not a pose whose rotations are all zeros.
    ExpectSamePose(HumanPose(), zero);
    HumanPose one;
    HumanPoseWeight(one, pose, 1.0f);
    pose.m_RootX.s = float4(1, 1, 1, 1);
    ExpectSamePose(pose, one);
    HumanPose sum;
    HumanPoseAdd(sum, pose, HumanPose());
    ExpectSamePose(pose, sum);
    // In place: the destination may be the first pose.
    HumanPoseAdd(pose, pose, one);
    // At this point one equals the former pose, so the sum is double: muscle 5 goes from -0.15 to
    // -0.3.
    EXPECT_FLOAT_EQ(2.0f * one.m_DoFArray[5], pose.m_DoFArray[5]);
}

TEST(HumanPoseOpsTests, PosesFromValuesFillTheBoundSlotsAndDefaultTheRest)
{
    ClipMuscleConstant clip;
    // Binds only the x of the root position; y, z and the rotation take their defaults.
    clip.m_IndexArray[kRootSlot] = 0;
    clip.m_IndexArray[kBodyMuscleSlot + 3] = 1;
    clip.m_IndexArray[kRightFingerSlot + 2] = 2;
    // Past the values: as unbound.
    clip.m_IndexArray[kLeftFingerSlot] = 9;
    const float values[3] = {4.0f, 0.5f, -0.25f};
    // Starts from a filled pose so that the defaults are seen to overwrite old values: muscle 4
    // held -0.16 and has to become 0.
    HumanPose pose = MakePose();
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    HumanPoseFromValues(clip, values, 3, pose);
    ExpectNear(float4(4, 0, 0, 0), pose.m_RootX.t);
    ExpectNear(float4(0, 0, 0, 1), pose.m_RootX.q);
    EXPECT_EQ(0.5f, pose.m_DoFArray[3]);
    EXPECT_EQ(0.0f, pose.m_DoFArray[4]);
    EXPECT_EQ(-0.25f, pose.m_RightHandPose.m_DoFArray[2]);
    EXPECT_EQ(0.0f, pose.m_LeftHandPose.m_DoFArray[0]);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        ExpectNear(float4(0, 0, 0, 0), pose.m_GoalArray[g].m_X.t);
        ExpectNear(float4(0, 0, 0, 1), pose.m_GoalArray[g].m_X.q);
    }
    // The look-at weight is not among the slots and keeps what the caller put there.
    EXPECT_EQ(1.0f, pose.m_LookAtWeight.x);
    // The first number of a pair is the value at the clip's start. Value 0, bound to the root's x,
    // starts at 7, and value 1, bound to muscle 3, starts at 0.75.
    ValueDelta deltas[2] = {{7.0f, 8.0f}, {0.75f, 0.0f}};
    clip.m_ValueArrayDelta.Set(deltas);
    clip.m_ValueArrayDeltaCount = 2;
    ClipStartHumanPose(clip, pose);
    ExpectNear(float4(7, 0, 0, 0), pose.m_RootX.t);
    EXPECT_EQ(0.75f, pose.m_DoFArray[3]);
}

TEST(HumanClipTests, RootDerivedMotionKeepsTheHeadingAndPlacesTheBodyOnIt)
{
    for (bool blendXZ : {false, true})
    {
        SCOPED_TRACE(blendXZ);
        HumanClipFixture fixture(float4(1, 0.9f, 2, 0), kTurned, float4(0.1f, -0.9f, 0, 0), float4(-0.1f, -0.9f, 0, 0), 0.3f);
        fixture.clip.m_LoopTime = true;
        fixture.clip.m_LoopBlendPositionXZ = blendXZ;
        HumanPose pose;
        const MotionOutput output = fixture.Evaluate(pose);
        // Without the blend the motion takes over the body's place on the ground, (1, 2); with it
        // the motion stays at 0. The height of 0.9 goes to the motion either way.
        ExpectNear(float4(blendXZ ? 0.0f : 1.0f, 0.9f, blendXZ ? 0.0f : 2.0f, 0), output.m_MotionX.t);
        ExpectNear(Heading(kTurned), output.m_MotionX.q);
        // The motion takes the turn about y alone, and the pose keeps what is left after removing
        // it, the tilt about x.
        ExpectNear(QuatMul(QuatConj(Heading(kTurned)), kTurned), pose.m_RootX.q);
        EXPECT_EQ(blendXZ ? 0.0f : 1.0f, output.m_PivotXZWeight);
        // A body that stands still moves nothing; the ground blend zeroes the lanes exactly.
        EXPECT_NEAR(0.0f, output.m_Velocity.x, blendXZ ? 0.0f : 1e-5f);
        EXPECT_NEAR(0.0f, output.m_Velocity.z, blendXZ ? 0.0f : 1e-5f);
        EXPECT_FLOAT_EQ(0.3f, pose.m_DoFArray[0]);
        // The motion stands exactly where the body is, height included, so no offset remains in
        // the pose.
        if (!blendXZ)
            ExpectNear(float4(0, 0, 0, 0), pose.m_RootX.t);
    }
}

TEST(HumanClipTests, HeightFromFeetTakesTheLowerFoot)
{
    HumanClipFixture fixture(float4(0, 0.9f, 0, 0), float4(0, 0, 0, 1), float4(0.1f, -1.0f, 0, 0), float4(-0.1f, -0.8f, 0, 0), 0.0f);
    fixture.clip.m_HeightFromFeet = true;
    HumanPose pose;
    const MotionOutput output = fixture.Evaluate(pose);
    // The feet are relative to the root: 0.9 - 1.0 = -0.1 on the left and 0.9 - 0.8 = 0.1 on the
    // right. The lower one gives the motion's height, and the body is then 0.9 + 0.1 = 1.0 above
    // it.
    EXPECT_NEAR(-0.1f, output.m_MotionX.t.y, 1e-5f);
    EXPECT_NEAR(1.0f, pose.m_RootX.t.y, 1e-5f);
}

// Two mirrors cancel out, so a mirrored clip on a mirrored leaf plays unmirrored.
TEST(HumanClipTests, TheMirrorIsTheClipsFlagExclusiveOrTheLeafs)
{
    struct Case
    {
        bool clipMirror;
        uint8_t leafMirror;
        bool mirrored;
    };
    for (const Case& c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 1, true}, Case{true, 1, false}})
    {
        SCOPED_TRACE(testing::Message() << c.clipMirror << int(c.leafMirror));
        // The feet stand at 0.1 and -0.2, not symmetrically, so a swap of sides can be told from a
        // mere change of sign.
        HumanClipFixture fixture(float4(0, 0.9f, 0, 0), float4(0, 0, 0, 1), float4(0.1f, -0.9f, 0, 0), float4(-0.2f, -0.9f, 0, 0), 0.0f);
        fixture.clip.m_Mirror = c.clipMirror;
        // Muscle 1 changes sign under the mirror and muscle 0 does not, so the curve is bound to
        // muscle 1 as well.
        fixture.clip.m_IndexArray[kBodyMuscleSlot + 1] = 13;
        // Overwrites the element in place after Finish; growing or reassigning the vector here
        // could leave the clip pointing at old storage.
        fixture.data.constants[13] = 0.4f;
        HumanPose pose;
        const MotionOutput output = fixture.Evaluate(pose, 0.25f, 0.5f, c.leafMirror);
        EXPECT_FLOAT_EQ(c.mirrored ? -0.4f : 0.4f, pose.m_DoFArray[1]);
        // The previous feet on the previous ground motion; mirrored, they change sides.
        ExpectNear(c.mirrored ? float4(0.2f, -0.9f, 0, 0) : float4(0.1f, -0.9f, 0, 0), output.m_PrevLeftFootX.t);
        // The mirrored right foot is the left one with x negated, 0.1 to -0.1, and the left one
        // comes from the right, -0.2 to 0.2.
        ExpectNear(c.mirrored ? float4(-0.1f, -0.9f, 0, 0) : float4(-0.2f, -0.9f, 0, 0), output.m_PrevRightFootX.t);
        ExpectNear(c.mirrored ? float4(0, 1, 0, 0) : float4(0, 0, 0, 1), output.m_PrevLeftFootX.q);
    }
}

TEST(HumanClipTests, TheLoopPoseAddsTheDeltaByThePositionInTheClip)
{
    struct Case
    {
        const char* name;
        float timeScale;
        // The share of the delta that is added: none at the start of the clip, all of it at the
        // stop.
        float blended;
    };
    // Reversed, normalized time 0 is position 1.
    for (const Case& c : {Case{"at the start", 1.0f, 0.0f}, Case{"at the stop", -1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.name);
        HumanClipFixture fixture(float4(0, 0.9f, 0, 0), float4(0, 0, 0, 1), float4(0.1f, -0.9f, 0, 0), float4(-0.1f, -0.9f, 0, 0), 0.2f);
        fixture.clip.m_LoopTime = true;
        fixture.clip.m_LoopBlend = true;
        // The ground motion keeps the start's place, so the stop root lies 0.5 behind it.
        fixture.clip.m_LoopBlendPositionXZ = true;
        fixture.clip.m_DeltaPose.m_DoFArray[0] = 0.5f;
        fixture.clip.m_DeltaPose.m_RootX.t = float4(0.5f, 0, 0, 0);
        fixture.clip.m_DeltaPose.m_GoalArray[0].m_X.t = float4(0, 0.25f, 0, 0);
        HumanPose pose;
        // The previous and the current time are both 0, so the sign of the time scale alone
        // decides which end of the clip is played.
        fixture.Evaluate(pose, 0.0f, 0.0f, 0, c.timeScale);
        // At the stop this is 0.2 + 0.5 = 0.7.
        EXPECT_FLOAT_EQ(0.2f + 0.5f * c.blended, pose.m_DoFArray[0]);
        // The body and its goals carry the correction from the stop back to the start.
        EXPECT_NEAR(0.5f * c.blended, pose.m_RootX.t.x, 1e-5f);
        // The goal's own delta has no x part; the 0.5 reaches it through the root's correction,
        // giving 0.6.
        EXPECT_NEAR(0.1f + 0.5f * c.blended, pose.m_GoalArray[0].m_X.t.x, 1e-5f);
        // Height works the other way round: the root's delta has no y part, so the change from
        // -0.9 to -0.65 is the goal's own 0.25.
        EXPECT_NEAR(-0.9f + 0.25f * c.blended, pose.m_GoalArray[0].m_X.t.y, 1e-5f);
    }
}
