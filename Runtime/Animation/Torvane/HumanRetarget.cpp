/*
 * Moves twist between neighbouring limb bones and writes a human pose into the avatar's output
 * pose. A twist step saves global rotations in a scratch pose, changes only a bone's x muscle,
 * re-aims the bone, and then solves the neighbour's local rotation from the saved values. The
 * whole-body pass runs on a copy of the workspace pose, so pose A stays as it was. That copy's
 * first two nodes are then fitted to the avatar's own hierarchy before the nodes are copied by
 * index.
 */
#include "Runtime/Animation/Torvane/HumanRetarget.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanMath.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace human
{
using namespace humanmath;

namespace
{
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// The roll about the bone's own axis, in degrees, of its local rotation.
float TwistDegrees(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    float4 r = pose.m_X[node].q;
    if (axes != nullptr)
        r = QuatNormalize(QuatMul(QuatMul(QuatConj(axes->m_PreQ), r), axes->m_PostQ));
    const float w = r.w == 0.0f ? 1e-6f : r.w;
    // In axes space x / w is the tangent of half the roll: x 0.5 and w 0.866 give 2 × 30 = 60
    // degrees. The sign is dropped because callers compare only the size.
    return std::fabs(2.0f * std::atan(r.x / w) * 57.29578f);
}

struct TwistPair
{
    int bone;
    int child;
    float Human::*fraction;
};
// The lower pair of a limb comes before the upper one. If {13, 15} ran before {15, 17}, the twist
// that bone 13 gives to 15 would be split again and part of it passed on to 17.
const TwistPair kTwistPairs[] = {{15, 17, &Human::m_ForeArmTwist}, {13, 15, &Human::m_ArmTwist}, {16, 18, &Human::m_ForeArmTwist}, {14, 16, &Human::m_ArmTwist}, {3, 5, &Human::m_LegTwist}, {1, 3, &Human::m_UpperLegTwist}, {4, 6, &Human::m_LegTwist}, {2, 4, &Human::m_UpperLegTwist}};
} // namespace

float4 AxisAlignRotation(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return rotation;
    const float4 a = Normalize3(QuatXAxis(QuatMul(reference, axes->m_PostQ)));
    const float4 b = Normalize3(QuatXAxis(QuatMul(rotation, axes->m_PostQ)));
    // The correction is multiplied on the left because both axes are expressed in the parent's
    // space; on the right it would turn about the bone's own frame.
    rotation = QuatNormalize(QuatMul(QuatFromTo(b, a), rotation));
    return rotation;
}

void TwistToChild(const Human& human, SkeletonPose& pose, SkeletonPose& scratch, int bone, int child, float fraction)
{
    const int32_t b = HumanBoneNode(human, bone);
    const int32_t c = HumanBoneNode(human, child);
    if (b < 0 || c < 0 || human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    // Taken before the bone changes: this global rotation is what the child must still have at the
    // end.
    SkeletonChainToGlobalRotation(skeleton, pose, scratch, c, 0);
    const float4 childGlobal = scratch.m_X[c].q;
    const float4 before = pose.m_X[b].q;
    float4 muscles = RotationToMuscles(skeleton, pose, b);
    muscles.x *= fraction;
    MusclesToRotation(skeleton, pose, muscles, b);
    // Scaling x alone can also swing the bone axis, so the bone is aimed back along its old
    // direction, leaving only the roll changed.
    AxisAlignRotation(skeleton, before, pose.m_X[b].q, b);
    const int32_t childParent = skeleton.m_Node[c].m_ParentId;
    // Only nodes from b downwards have changed, so the walk stops at b and reuses the global
    // rotation of b's parent left in scratch by the first walk.
    SkeletonChainToGlobalRotation(skeleton, pose, scratch, childParent, b);
    pose.m_X[c].q = QuatNormalize(QuatMul(QuatConj(scratch.m_X[childParent].q), childGlobal));
}

void TwistToParent(const Human& human, SkeletonPose& pose, SkeletonPose& scratch, int parentBone, int bone, int iterations, float threshold)
{
    const int32_t p = HumanBoneNode(human, parentBone);
    const int32_t b = HumanBoneNode(human, bone);
    if (p < 0 || b < 0 || human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    // Infinity lets the first comparison pass; later passes compare with the twist measured one
    // pass before.
    float previous = std::numeric_limits<float>::infinity();
    for (int pass = 0; pass < iterations; ++pass)
    {
        const float degrees = TwistDegrees(skeleton, pose, b);
        if (degrees < threshold || (pass >= 2 && degrees > previous))
            return;
        previous = degrees;
        SkeletonChainToGlobalRotation(skeleton, pose, scratch, b, 0);
        const float4 boneGlobal = scratch.m_X[b].q;
        const int32_t boneParent = skeleton.m_Node[b].m_ParentId;
        if (boneParent < 0)
            return;
        const float4 parentGlobal = scratch.m_X[p].q;
        const float4 boneParentGlobal = scratch.m_X[boneParent].q;
        const float4 before = pose.m_X[b].q;
        float4 muscles = RotationToMuscles(skeleton, pose, b);
        muscles.x = 0.0f;
        MusclesToRotation(skeleton, pose, muscles, b);
        // Re-aiming can bring some roll back, which is why the twist is measured again on the next
        // pass.
        AxisAlignRotation(skeleton, before, pose.m_X[b].q, b);
        // The bone's parent must turn so that the bone keeps its global rotation; the parent bone
        // takes that turn with whatever lies between the two kept as it is.
        const float4 wantedBoneParent = QuatMul(boneGlobal, QuatConj(pose.m_X[b].q));
        // The global turn needed by the bone's parent is applied to the parent bone. When the two
        // are the same node, the terms cancel and this is simply the wanted rotation.
        const float4 newParentGlobal = QuatNormalize(QuatMul(QuatMul(wantedBoneParent, QuatConj(boneParentGlobal)), parentGlobal));
        const int32_t above = skeleton.m_Node[p].m_ParentId;
        pose.m_X[p].q = above < 0 ? newParentGlobal : QuatNormalize(QuatMul(QuatConj(scratch.m_X[above].q), newParentGlobal));
    }
}

void HumanTwistDistribute(const Human& human, SkeletonPose& pose, SkeletonPose& scratch)
{
    for (const TwistPair& pair : kTwistPairs)
        TwistToChild(human, pose, scratch, pair.bone, pair.child, human.*pair.fraction);
}

void AvatarWriteSkeletonPose(const AvatarConstant& avatar, animation::AvatarOutput& output, const animation::AvatarMemory& memory,
                             animation::AvatarWorkspace& workspace)
{
    if (!IsHumanAvatarConstant(avatar) || output.m_SkeletonPoseOutput == nullptr || workspace.m_BodySkeletonPoseWsA == nullptr ||
        avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull() || avatar.m_HumanSkeletonIndexCount == 0)
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose& out = *output.m_SkeletonPoseOutput;
    SkeletonPose& b = *workspace.m_BodySkeletonPoseWsB;
    const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
    if (r < 0 || uint32_t(r) >= out.m_Count)
        return;
    CopySkeletonPose(*workspace.m_BodySkeletonPoseWsA, b);
    HumanTwistDistribute(human, b, *workspace.m_BodySkeletonPoseWs);
    CopySkeletonPose(*avatar.m_AvatarSkeletonPose, out);
    // Node 0 is placed before the walk, so the global transform of r includes the animator's
    // placement.
    out.m_X[0] = memory.m_AvatarX;
    SkeletonChainToGlobal(avatarSkeleton, out, out, r, 0);
    const bool hasHips = b.m_Count > 1;
    // Node 1 is taken out of node 0's space first, since node 0 is about to be replaced and node 1
    // must keep its placement.
    if (hasHips)
        b.m_X[1] = Compose(b.m_X[0], b.m_X[1]);
    // Read while out still holds r as a global transform; the next call turns that chain back to
    // local in place.
    b.m_X[0] = out.m_X[r];
    SkeletonChainToLocal(avatarSkeleton, out, out, r, 0);
    if (hasHips)
        b.m_X[1] = RelativeTo(b.m_X[0], b.m_X[1]);
    // Node 0 becomes local only after node 1 has been made relative to its global form. The copy
    // by index then writes r back unchanged.
    b.m_X[0] = out.m_X[r];
    CopySkeletonPoseByIndex(b, out, avatar.m_HumanSkeletonIndexCount, avatar.m_HumanSkeletonIndexArray.Get());
}
} // namespace human
} // namespace torvane
