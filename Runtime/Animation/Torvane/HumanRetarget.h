#pragma once

// Human retargeting: twist moved along the limbs without changing where a bone points or how its
// child is oriented, and the human skeleton pose written into the avatar skeleton's output pose
// under the avatar's real hierarchy. Runs in an animator's retarget job over its own records.

#include <cstdint>

#include "Runtime/Animation/Torvane/AvatarConstant.h"

namespace torvane
{
namespace animation
{
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
} // namespace animation
namespace human
{
// Rotation turned by the smallest rotation that gives its bone axis (x of rotation ⊗ post-rotation)
// the direction of reference's; stored into rotation and returned. A node without axes keeps it.
float4 AxisAlignRotation(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);
// Keeps fraction of the bone's twist and hands the rest to the child; pose is local, scratch takes
// global rotations. A bone or child without a node is skipped.
void TwistToChild(const Human& human, SkeletonPose& pose, SkeletonPose& scratch, int bone, int child, float fraction);
// Moves the bone's twist onto its parent bone, up to iterations passes until below threshold
// degrees (or, from the third pass, growing again).
void TwistToParent(const Human& human, SkeletonPose& pose, SkeletonPose& scratch, int parentBone, int bone, int iterations, float threshold);
// The eight limb pairs, forearms and shins before the bones above them.
void HumanTwistDistribute(const Human& human, SkeletonPose& pose, SkeletonPose& scratch);
// The avatar's default pose placed at the animator, with the human skeleton pose (workspace pose A)
// copied over the nodes it drives; nothing without a human skeleton or an output pose.
void AvatarWriteSkeletonPose(const AvatarConstant& avatar, animation::AvatarOutput& output, const animation::AvatarMemory& memory,
                             animation::AvatarWorkspace& workspace);
} // namespace human
} // namespace torvane
