/*
 * Checks the two IK steps on a small test human: the pass, which clears the goal weights and
 * prepares the foot goals, and the apply, which solves limbs toward goals that have weight. A goal
 * to be solved gets its weight after the pass, since an earlier one would be cleared. Goals live
 * in the output's human pose, the body pose in the workspace and the foot records in the memory.
 * Results are read by recomputing global transforms from the local pose.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanIK.h"
#include "Runtime/Animation/Torvane/HumanMath.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/Tests/HumanTestSupport.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::human;
using namespace torvane::animation;
using namespace humantest;

namespace
{
// The animator records of a test human, and a controller of the given layer count.
struct IKRig
{
    // The records are created from the human and the allocator, so both have to be constructed
    // before this body runs; their member initialisers see to that.
    explicit IKRig(bool bent = true) : human(Figure(bent))
    {
        workspace = CreateAvatarWorkspace(*human.avatar, allocator);
        output = CreateAvatarOutput(*human.avatar, true, allocator);
        memory = CreateAvatarMemory(allocator);
        controller.m_LayerCount = 1;
    }
    // The human pose in the world as the IK pass leaves it, weights cleared.
    void Pass()
    {
        AvatarIKPass(*human.avatar, *output, *memory, *workspace, &controller);
    }
    // Works from the local pose the workspace holds at the moment of the call, so a position taken
    // before an apply can be compared with one taken after it.
    float4 Global(int bone)
    {
        SkeletonPose* global = human.ReferencePose();
        SkeletonPoseComputeGlobal(*human.skeleton, *workspace->m_BodySkeletonPoseWsA, *global);
        return global->m_X[human.Node(bone)].t;
    }

    TestHuman human;
    memory::ChainedAllocator allocator{1 << 16};
    AvatarWorkspace* workspace;
    AvatarOutput* output;
    AvatarMemory* memory;
    ControllerConstant controller;
};

float Distance(const float4& a, const float4& b)
{
    return Length(Minus(a, b));
}
} // namespace

// Zero weights stop the solve but not the bookkeeping: the apply still stores both foot goals in
// the memory. The weights start nonzero so that the zeros read later must come from the pass.
TEST(HumanIK, ThePassClearsWeightsAndTheApplyRecordsTheFeetWithoutSolving)
{
    IKRig rig;
    HumanPose& pose = *rig.output->m_HumanPoseOutput;
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.7f;
        goal.m_WeightR = 0.3f;
        goal.m_HintWeightT = 1.0f;
    }
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    // The position is put on the base pose alone while the check reads the output pose, so the
    // pass has to carry it across: 0.2 less a foot length of 1 gives -0.8.
    rig.output->m_HumanPoseBaseOutput->m_GoalArray[0].m_X.t = float4(0.2f, 0.1f, 0, 0);
    rig.Pass();
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(0.0f, goal.m_WeightT);
        EXPECT_EQ(0.0f, goal.m_WeightR);
        EXPECT_EQ(0.0f, goal.m_HintWeightT);
    }
    EXPECT_EQ(0.0f, pose.m_LookAtWeight.w);
    // The foot goal moves back along the foot by its length.
    EXPECT_NEAR(0.2f - 1.0f, pose.m_GoalArray[0].m_X.t.x, 1e-6f);
    const SkeletonPose before = *rig.workspace->m_BodySkeletonPoseWsA;
    const float4 knee = rig.workspace->m_BodySkeletonPoseWsA->m_X[rig.human.Node(kLeftLowerLeg)].q;
    AvatarIKApply(*rig.human.avatar, *rig.output, *rig.memory, *rig.workspace, &rig.controller);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, rig.memory->m_LeftFootX.t.x);
    EXPECT_EQ(pose.m_GoalArray[1].m_X.t.x, rig.memory->m_RightFootX.t.x);
    EXPECT_EQ(knee.x, rig.workspace->m_BodySkeletonPoseWsA->m_X[rig.human.Node(kLeftLowerLeg)].q.x);
    EXPECT_EQ(before.m_Count, rig.workspace->m_BodySkeletonPoseWsA->m_Count);
    // Without a controller nothing happens.
    pose.m_GoalArray[0].m_WeightT = 1.0f;
    // The weight of 1 set just before is the probe: a pass that did its work would have cleared it
    // to 0.
    AvatarIKPass(*rig.human.avatar, *rig.output, *rig.memory, *rig.workspace, nullptr);
    EXPECT_EQ(1.0f, pose.m_GoalArray[0].m_WeightT);
}

// Measures the left leg before and after an apply. The sign of the vertical offset picks the
// checks: an upward goal must be met with the leg's length unchanged, any other counts as beyond
// reach and must lengthen the leg a little.
TEST(HumanIK, FootGoalsAreReachedStretchedOrWeighted)
{
    struct Case
    {
        const char* name;
        // The goal relative to the foot's reference position.
        float4 offset;
        float weight;
    };
    const Case cases[] = {
        {"reachable", float4(0.05f, 0.2f, 0.1f, 0), 1.0f},
        {"beyond reach", float4(0, -0.3f, 0, 0), 1.0f},
        {"beyond reach at half weight", float4(0, -0.3f, 0, 0), 0.5f},
    };
    for (const Case& c : cases)
    {
        IKRig rig;
        rig.human.human->m_LegStretch = 0.05f;
        rig.Pass();
        const float4 foot = rig.Global(kLeftFoot);
        const float4 top = rig.Global(kLeftUpperLeg);
        const float length = Distance(rig.Global(kLeftLowerLeg), top) + Distance(foot, rig.Global(kLeftLowerLeg));
        HumanGoal& goal = rig.output->m_HumanPoseOutput->m_GoalArray[0];
        goal.m_X.t = float4(foot.x + c.offset.x, foot.y + c.offset.y, foot.z + c.offset.z, 0);
        goal.m_WeightT = c.weight;
        AvatarIKApply(*rig.human.avatar, *rig.output, *rig.memory, *rig.workspace, &rig.controller);
        const float4 reached = rig.Global(kLeftFoot);
        const float4 knee = rig.Global(kLeftLowerLeg);
        const float limb = Distance(knee, top) + Distance(reached, knee);
        if (c.offset.y > 0.0f)
        {
            EXPECT_LT(Distance(goal.m_X.t, reached), 1e-3f) << c.name;
            EXPECT_NEAR(length, limb, 1e-4f) << c.name;
        }
        else
        {
            // Lengthened by at most the stretch times the weight, pointing at the goal.
            EXPECT_GT(limb, length * 1.001f) << c.name;
            // With a stretch of 0.05 the limit is 1.05 times the length at full weight and 1.025
            // times at half weight; the 1e-4 allows for rounding.
            EXPECT_LE(limb, length * (1.0f + 0.05f * c.weight) + 1e-4f) << c.name;
            if (c.weight < 1.0f)
                continue;
            const float4 toGoal = Minus(goal.m_X.t, top);
            const float4 toFoot = Minus(reached, top);
            const float cosine = (toGoal.x * toFoot.x + toGoal.y * toFoot.y + toGoal.z * toFoot.z) / (Length(toGoal) * Length(toFoot));
            EXPECT_GT(cosine, 0.999f) << c.name;
        }
        // The apply uses the weight up, so a caller that wants the goal kept has to set it again
        // before the next apply.
        EXPECT_EQ(0.0f, goal.m_WeightT) << c.name;
    }
}

// Solves one goal twice from the same start, at weight 1 and at 0.5. The middle joint must land on
// the half blend of its start and full rotations, while the top must turn by more than half its
// full angle.
TEST(HumanIK, AHalfWeightMovesTheMiddleHalfWayAndTheTopByMostOfIt)
{
    IKRig rig;
    rig.Pass();
    SkeletonPose& local = *rig.workspace->m_BodySkeletonPoseWsA;
    SkeletonPose* global = rig.human.ReferencePose();
    // These indices are used again for the straight figure below, so both figures must order their
    // nodes alike.
    const int32_t top = rig.human.Node(kLeftUpperLeg);
    const int32_t middle = rig.human.Node(kLeftLowerLeg);
    const int32_t end = rig.human.Node(kLeftFoot);
    SkeletonPose* start = rig.human.ReferencePose();
    CopySkeletonPose(local, *start);
    SkeletonPoseComputeGlobal(*rig.human.skeleton, local, *global);
    const float4 goal(global->m_X[end].t.x + 0.1f, global->m_X[end].t.y + 0.25f, global->m_X[end].t.z + 0.05f, 0);
    LimbTwoBoneSolve(*rig.human.skeleton, top, middle, end, goal, 1.0f, local, *global);
    const float4 fullMiddle = local.m_X[middle].q;
    const float4 fullTop = local.m_X[top].q;
    // The first solve wrote into the local pose. It and the global pose are put back, or the
    // second solve would start from a leg already moved to the goal.
    CopySkeletonPose(*start, local);
    SkeletonPoseComputeGlobal(*rig.human.skeleton, local, *global);
    LimbTwoBoneSolve(*rig.human.skeleton, top, middle, end, goal, 0.5f, local, *global);
    const float4 kept = start->m_X[middle].q;
    EXPECT_LT(DegreesBetween(humanmath::QuatNLerp(kept, fullMiddle, 0.5f), local.m_X[middle].q), 0.01f);
    const float moved = DegreesBetween(start->m_X[top].q, local.m_X[top].q);
    EXPECT_GT(moved, 0.5f * DegreesBetween(start->m_X[top].q, fullTop));
    EXPECT_NEAR(0.0625f, humanmath::FastPow4(0.5f), 2e-3f);
    // A straight limb has no bend plane: the middle joint stays as it was.
    IKRig straight(false);
    straight.Pass();
    SkeletonPose& line = *straight.workspace->m_BodySkeletonPoseWsA;
    SkeletonPose* lineGlobal = straight.human.ReferencePose();
    SkeletonPoseComputeGlobal(*straight.human.skeleton, line, *lineGlobal);
    const float4 knee = line.m_X[middle].q;
    const float4 lineEnd = lineGlobal->m_X[end].t;
    LimbTwoBoneSolve(*straight.human.skeleton, top, middle, end, float4(lineEnd.x, lineEnd.y + 0.2f, lineEnd.z + 0.1f, 0), 1.0f, line,
                     *lineGlobal);
    EXPECT_EQ(knee.x, line.m_X[middle].q.x);
    EXPECT_EQ(knee.w, line.m_X[middle].q.w);
}

// With the feet flag set before it runs, the pass gives the foot goals full weight instead of zero
// and moves them to either side by the spacing times the avatar's scale: 0.1 at scale 1, 0.2 at
// scale 2.
TEST(HumanIK, IKOnFeetSetsTheFootGoalsApartByTheFeetSpacing)
{
    struct Case
    {
        float scale;
        float4 rotation;
    };
    const Case cases[] = {{1.0f, float4(0, 0, 0, 1)}, {2.0f, float4(0, 0, 0, 1)}, {1.0f, AboutAxis(1, 0, 0, 30)}};
    for (const Case& c : cases)
    {
        IKRig rig;
        rig.human.human->m_FeetSpacing = 0.1f;
        rig.memory->m_AvatarX.s = float4(c.scale, c.scale, c.scale, 1);
        rig.workspace->m_IKOnFeet = true;
        for (HumanPose* pose : {rig.output->m_HumanPoseBaseOutput, rig.output->m_HumanPoseOutput})
            for (int g = 0; g < 2; ++g)
                pose->m_GoalArray[g].m_X.q = c.rotation;
        rig.Pass();
        const HumanGoal& left = rig.output->m_HumanPoseOutput->m_GoalArray[0];
        const HumanGoal& right = rig.output->m_HumanPoseOutput->m_GoalArray[1];
        EXPECT_EQ(1.0f, left.m_WeightT);
        EXPECT_EQ(1.0f, right.m_WeightR);
        // Before the spacing both goals stand where the foot length puts them.
        const float4 back = QuatRotate(c.rotation, float4(c.scale, 0, 0, 0));
        const float along = std::cos(30.0f * 3.14159265f / 180.0f);
        // A 30 degree turn about x tilts the sideways offset, which keeps 0.1 · cos 30 = 0.0866
        // along z. The 0.05 it would have along y is left out, as the height check below expects.
        const float side = c.rotation.x != 0.0f ? 0.1f * along : 0.1f;
        EXPECT_NEAR(-back.z - side * c.scale, left.m_X.t.z, 1e-5f);
        EXPECT_NEAR(-back.z + side * c.scale, right.m_X.t.z, 1e-5f);
        EXPECT_NEAR(-back.y, left.m_X.t.y, 1e-5f);
    }
}

// A roll asked of the hand should end up on the forearm while the hand's global rotation is still
// the wanted one. That rotation differs from the forearm's by a roll about x alone, so the hand's
// local rotation comes out as the identity.
TEST(HumanIK, AnEndRotationKeepsTheGoalAndMovesItsRollOntoTheParent)
{
    IKRig rig;
    rig.Pass();
    SkeletonPose& local = *rig.workspace->m_BodySkeletonPoseWsA;
    SkeletonPose* global = rig.human.ReferencePose();
    SkeletonPose* scratch = rig.human.ReferencePose();
    SkeletonPoseComputeGlobal(*rig.human.skeleton, local, *global);
    const int32_t hand = rig.human.Node(kLeftHand);
    const int32_t forearm = rig.human.Node(kLeftLowerArm);
    const float4 wanted = QuatNormalize(QuatMul(global->m_X[forearm].q, AboutAxis(1, 0, 0, 35)));
    GoalEndRotation(*rig.human.human, wanted, 2, local, *global, *scratch);
    SkeletonPoseComputeGlobal(*rig.human.skeleton, local, *global);
    EXPECT_LT(DegreesBetween(wanted, global->m_X[hand].q), 0.05f);
    EXPECT_LT(DegreesBetween(float4(0, 0, 0, 1), local.m_X[hand].q), 0.05f);
    EXPECT_NEAR(35.0f, DegreesBetween(float4(0, 0, 0, 1), local.m_X[forearm].q), 0.05f);
    // The same through the solver: a hand goal's rotation at full weight.
    IKRig solved;
    solved.Pass();
    HumanGoal& goal = solved.output->m_HumanPoseOutput->m_GoalArray[2];
    // The 20 degrees about y keep this goal from being a pure roll like the one above.
    goal.m_X.q = QuatNormalize(QuatMul(AboutAxis(0, 1, 0, 20), AboutAxis(1, 0, 0, 35)));
    goal.m_WeightR = 1.0f;
    AvatarIKApply(*solved.human.avatar, *solved.output, *solved.memory, *solved.workspace, &solved.controller);
    SkeletonPose* after = solved.human.ReferencePose();
    SkeletonPoseComputeGlobal(*solved.human.skeleton, *solved.workspace->m_BodySkeletonPoseWsA, *after);
    EXPECT_LT(DegreesBetween(goal.m_X.q, after->m_X[solved.human.Node(kLeftHand)].q), 0.1f);
}
