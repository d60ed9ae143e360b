#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanRetarget.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/Tests/HumanTestSupport.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::human;
using namespace humantest;

namespace
{
// The roll in degrees about the bone's own x axis of a local rotation with identity axes.
float Roll(const float4& q)
{
    return 2.0f * std::atan2(q.x, q.w) * 57.2957795f;
}

float4 GlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    float4 q = local.m_X[node].q;
    for (int32_t n = skeleton.m_Node[node].m_ParentId; n >= 0; n = skeleton.m_Node[n].m_ParentId)
        q = QuatMul(local.m_X[n].q, q);
    return QuatNormalize(q);
}

float4 XAxisOf(const float4& q)
{
    return QuatRotate(q, float4(1, 0, 0, 0));
}
} // namespace

TEST(HumanRetarget, TwistToChildKeepsItsFractionAndTheChildsGlobalRotation)
{
    struct Case
    {
        uint32_t type;
        float maxX, fraction, bone, child;
    };
    const Case cases[] = {
        {1, 1.5f, 1.0f, 60.0f, 0.0f},
        {1, 1.5f, 0.5f, 30.0f, 30.0f},
        {1, 1.5f, 0.25f, 15.0f, 45.0f},
        {1, 1.5f, 0.0f, 0.0f, 60.0f},
        {2, 0.7f, 0.5f, 30.0f, 30.0f},
        {0, 0.7f, 0.5f, 30.0f, 30.0f},
        // Euler axes rebuild from the scaled muscle as radians: the limit changes the split.
        {3, 0.3f, 0.5f, 100.0f, -40.0f},
    };
    for (const Case& c : cases)
    {
        TestHuman rig(Figure(false));
        for (int bone : {kLeftLowerArm, kLeftHand})
        {
            rig.AxesOf(bone).m_Type = c.type;
            rig.AxesOf(bone).m_Limit.m_Min = float4(-c.maxX, -1, -1, 0);
            rig.AxesOf(bone).m_Limit.m_Max = float4(c.maxX, 1, 1, 0);
        }
        SkeletonPose* pose = rig.ReferencePose();
        SkeletonPose* scratch = rig.ReferencePose();
        // The forearm points along -x; roll it about its own axis and swing it a little.
        const int32_t forearm = rig.Node(kLeftLowerArm);
        const int32_t hand = rig.Node(kLeftHand);
        pose->m_X[forearm].q = AboutAxis(1, 0, 0, 60);
        const float4 childGlobal = GlobalRotation(*rig.skeleton, *pose, hand);
        const float4 direction = XAxisOf(pose->m_X[forearm].q);
        TwistToChild(*rig.human, *pose, *scratch, kLeftLowerArm, kLeftHand, c.fraction);
        EXPECT_NEAR(c.bone, Roll(pose->m_X[forearm].q), 0.1f) << c.type << " " << c.fraction;
        EXPECT_NEAR(c.child, Roll(pose->m_X[hand].q), 0.1f) << c.type << " " << c.fraction;
        const float4 after = XAxisOf(pose->m_X[forearm].q);
        EXPECT_NEAR(direction.x, after.x, 1e-5f);
        EXPECT_NEAR(direction.y, after.y, 1e-5f);
        EXPECT_LT(DegreesBetween(childGlobal, GlobalRotation(*rig.skeleton, *pose, hand)), 0.01f);
    }
}

TEST(HumanRetarget, TwistToParentMovesTheRollUp)
{
    TestHuman rig(Figure(false));
    SkeletonPose* pose = rig.ReferencePose();
    SkeletonPose* scratch = rig.ReferencePose();
    const int32_t hand = rig.Node(kLeftHand);
    const int32_t forearm = rig.Node(kLeftLowerArm);
    // A forearm swung 20 degrees over a hand rolled 40: the roll moves onto the forearm.
    pose->m_X[forearm].q = AboutAxis(0, 0, 1, 20);
    pose->m_X[hand].q = AboutAxis(1, 0, 0, 40);
    const float4 handGlobal = GlobalRotation(*rig.skeleton, *pose, hand);
    TwistToParent(*rig.human, *pose, *scratch, kLeftLowerArm, kLeftHand, 1, 0.05f);
    EXPECT_NEAR(0.0f, Roll(pose->m_X[hand].q), 0.05f);
    EXPECT_NEAR(40.0f, Roll(pose->m_X[forearm].q), 0.1f);
    EXPECT_LT(DegreesBetween(handGlobal, GlobalRotation(*rig.skeleton, *pose, hand)), 0.01f);
    // Below the threshold nothing moves.
    const float4 before = pose->m_X[forearm].q;
    TwistToParent(*rig.human, *pose, *scratch, kLeftLowerArm, kLeftHand, 3, 0.05f);
    EXPECT_EQ(before.x, pose->m_X[forearm].q.x);
}

TEST(HumanRetarget, TheEightPairsGoForearmsAndShinsFirst)
{
    // With roll a on the lower bone and b on the upper one, the lower bone ends with f·a + (1 − g)·b
    // when it hands its own twist down first (f its fraction, g the upper bone's).
    struct Limb
    {
        int upper, lower, end;
    };
    const Limb limbs[] = {{13, 15, 17}, {14, 16, 18}, {1, 3, 5}, {2, 4, 6}};
    TestHuman rig(Figure(false));
    rig.human->m_ArmTwist = 0.3f;
    rig.human->m_ForeArmTwist = 0.6f;
    rig.human->m_UpperLegTwist = 0.2f;
    rig.human->m_LegTwist = 0.7f;
    SkeletonPose* pose = rig.ReferencePose();
    SkeletonPose* scratch = rig.ReferencePose();
    for (const Limb& limb : limbs)
    {
        pose->m_X[rig.Node(limb.upper)].q = AboutAxis(1, 0, 0, 40);
        pose->m_X[rig.Node(limb.lower)].q = AboutAxis(1, 0, 0, 20);
    }
    HumanTwistDistribute(*rig.human, *pose, *scratch);
    for (const Limb& limb : limbs)
    {
        const bool arm = limb.upper >= 13;
        const float f = arm ? 0.6f : 0.7f;
        const float g = arm ? 0.3f : 0.2f;
        // With identity axes every bone's twist is its roll about x, legs too.
        EXPECT_NEAR(40.0f * g, Roll(pose->m_X[rig.Node(limb.upper)].q), 0.1f) << limb.upper;
        EXPECT_NEAR(20.0f * f + 40.0f * (1.0f - g), Roll(pose->m_X[rig.Node(limb.lower)].q), 0.1f) << limb.lower;
        EXPECT_NEAR(20.0f * (1.0f - f), Roll(pose->m_X[rig.Node(limb.end)].q), 0.1f) << limb.end;
        const float4 end = GlobalRotation(*rig.skeleton, *pose, rig.Node(limb.end));
        EXPECT_LT(DegreesBetween(QuatNormalize(QuatMul(AboutAxis(1, 0, 0, 40), AboutAxis(1, 0, 0, 20))), end), 0.02f) << limb.end;
    }
    // A pair whose child has no node is skipped.
    rig.human->m_HumanBoneIndex[kLeftHand] = -1;
    const float4 forearm = pose->m_X[rig.Node(kLeftLowerArm)].q;
    TwistToChild(*rig.human, *pose, *scratch, kLeftLowerArm, kLeftHand, 0.0f);
    EXPECT_EQ(forearm.x, pose->m_X[rig.Node(kLeftLowerArm)].q.x);
}

TEST(HumanRetarget, TheSkeletonWriteKeepsTheNodesAboveADeepHumanRoot)
{
    for (int above : {0, 2})
    {
        TestHuman rig(Figure(false), above);
        memory::ChainedAllocator allocator(1 << 16);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(*rig.avatar, allocator);
        AvatarOutput* output = CreateAvatarOutput(*rig.avatar, true, allocator);
        AvatarMemory* memory = CreateAvatarMemory(allocator);
        ASSERT_NE(output->m_SkeletonPoseOutput, nullptr);
        memory->m_AvatarX = At(float4(5, 0, 0, 0), AboutAxis(0, 1, 0, 90));
        // The human pose: its root the body in the world, the hips under it.
        SkeletonPose& a = *workspace->m_BodySkeletonPoseWsA;
        CopySkeletonPose(*rig.pose, a);
        a.m_X[0] = At(float4(5, 2, 0, 0), AboutAxis(0, 1, 0, 90));
        a.m_X[1] = At(float4(0, 0.1f, 0, 0));
        a.m_X[rig.Node(10)].q = AboutAxis(0, 0, 1, 30);
        AvatarWriteSkeletonPose(*rig.avatar, *output, *memory, *workspace);
        const SkeletonPose& out = *output->m_SkeletonPoseOutput;
        for (int i = 1; i <= above; ++i)
        {
            EXPECT_EQ(1.0f, out.m_X[i].t.y) << above;
            EXPECT_EQ(1.0f, out.m_X[i].q.w) << above;
        }
        EXPECT_EQ(5.0f, out.m_X[0].t.x);
        // The hips land where the body puts them in the world: (5, 2.1, 0).
        SkeletonPose* global = CreateSkeletonPose(*rig.avatar->m_AvatarSkeleton, allocator);
        SkeletonPoseComputeGlobal(*rig.avatar->m_AvatarSkeleton, out, *global);
        const int32_t hips = rig.avatar->m_HumanSkeletonIndexArray[1];
        EXPECT_NEAR(5.0f, global->m_X[hips].t.x, 1e-5f) << above;
        EXPECT_NEAR(2.1f, global->m_X[hips].t.y, 1e-5f) << above;
        EXPECT_NEAR(0.0f, global->m_X[hips].t.z, 1e-5f) << above;
        EXPECT_LT(DegreesBetween(AboutAxis(0, 0, 1, 30), out.m_X[rig.avatar->m_HumanSkeletonIndexArray[rig.Node(10)]].q), 0.01f);
    }
    // No human: the output pose is left as it was.
    TestHuman rig(Figure(false));
    memory::ChainedAllocator allocator(1 << 16);
    AvatarOutput* output = CreateAvatarOutput(*rig.avatar, true, allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*rig.avatar, allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    output->m_SkeletonPoseOutput->m_X[1].t = float4(7, 7, 7, 0);
    rig.avatar->m_Human.Set(nullptr);
    AvatarWriteSkeletonPose(*rig.avatar, *output, *memory, *workspace);
    EXPECT_EQ(7.0f, output->m_SkeletonPoseOutput->m_X[1].t.x);
}
