#pragma once

// Muscle space: a bone's three muscle values against its local rotation through the bone's axes
// (limits, signs, pre- and post-rotation, the way the three angles compose), a whole human pose
// written into the local pose of the human skeleton, the muscles of missing bones folded onto their
// neighbours, the body transform (mass centre and body rotation) of a global human skeleton pose,
// and the single-chain conversions between local and global poses. Plain functions over the avatar
// blob's records and poses the caller owns; nothing is allocated, any thread may call them.

#include <cstdint>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/HumanPose.h"

namespace torvane
{
namespace human
{
// Per body bone the muscles of its x (twist), y and z axes values; -1 where the axis is always 0.
extern const int8_t kHumanBoneMuscles[kHumanBoneCount][3];

// Per goal the end, top and middle body bones of its limb.
struct HumanGoalBoneSet
{
    int end;
    int top;
    int middle;
};
extern const HumanGoalBoneSet kHumanGoalBones[kGoalCount];

// The per-axis angle (radians) of muscle values through the limit, and back.
float4 MuscleToAngle(const float4& values, const Limit& limit);
float4 AngleToMuscle(const float4& angles, const Limit& limit);

// Writes only the node's local rotation, from values x, y, z.
void MusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);
// The node's three muscle values (w 0) of its local rotation in the pose.
float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);

// One body bone's rotation from the pose's muscles; an unmapped bone is left alone.
void HumanBoneToSkeleton(const Human& human, const HumanPose& humanPose, SkeletonPose& pose, int bone);
// Bones 1 to 23 in order, then the hands the human has.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& humanPose, SkeletonPose& pose);
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const float* handMuscles, SkeletonPose& pose);
// Muscles of a missing neck, chest or shoulder moved onto the next bone, then zeroed.
void HumanPoseFoldMissingBones(const Human& human, HumanPose& humanPose);

// The node of a body bone, -1 when unmapped.
int32_t HumanBoneNode(const Human& human, int bone);
// From a global pose of the human skeleton. A bone read for a centre that is unmapped stands at
// the bone's own position; a body rotation missing one of the upper legs or arms is the identity.
float4 HumanBoneCentre(const Human& human, const SkeletonPose& globalPose, int bone);
float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose);
// {mass centre of the mapped bones, body rotation, unit scale}.
xform HumanBodyTransform(const Human& human, const SkeletonPose& globalPose);

// Single chains from node towards stopNode (included); source and destination may be one pose.
void SkeletonChainToGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode);
void SkeletonChainToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node,
                                   int32_t stopNode);
void SkeletonChainToLocal(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode);
void SkeletonChainToLocalRotation(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                  int32_t stopNode);
} // namespace human
} // namespace torvane
