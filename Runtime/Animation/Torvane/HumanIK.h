#pragma once

// Human IK: the final human pose turned into a world-space human skeleton pose with the hips under
// the body transform, the foot goals of states with IK on feet, and the two-bone limb solver with
// stretch and end rotation for every goal whose weights are set. The workspace's body poses are
// the solver's: A local (m_BodySkeletonPoseWsA), B global (m_BodySkeletonPoseWsB) and C scratch
// (m_BodySkeletonPoseWs). Job bodies over one animator's records; nothing is allocated.

#include <cstdint>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/HumanPose.h"

namespace torvane
{
struct ControllerConstant;
namespace animation
{
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
} // namespace animation
namespace human
{
// The IK-pass job body: the all-layers pose becomes the world-space pose scripts and the solver
// see, its weights cleared, then the foot goals when the workspace asks for IK on feet. Nothing
// without a controller or a human skeleton.
void AvatarIKPass(const AvatarConstant& avatar, animation::AvatarOutput& output, animation::AvatarMemory& memory,
                  animation::AvatarWorkspace& workspace, const ControllerConstant* controller);
// Output := rootLayers placed at the avatar transform (goals from goalSource when given, else from
// rootLayers); local pose A built from its muscles with the hips under the body, B its global pose.
void HumanPoseToWorldSkeleton(const Human& human, const HumanPose& rootLayers, const HumanPose* goalSource, const xform& avatarX,
                              HumanPose& output, SkeletonPose& localPose, SkeletonPose& globalPose);
// foot 1 the left foot (goal 0), 0 the right foot (goal 1): full weights, moved sideways by the
// feet spacing.
void FootIKGoals(int foot, const AvatarConstant& avatar, const animation::AvatarMemory& memory, animation::AvatarOutput& output);
// Solves when any goal has weight, records the feet for the next evaluation, clears the weights.
void AvatarIKApply(const AvatarConstant& avatar, animation::AvatarOutput& output, animation::AvatarMemory& memory,
                   animation::AvatarWorkspace& workspace, const ControllerConstant* controller);
void HumanIKSolve(const Human& human, const HumanPose& worldPose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratch);
// Lengthens the middle and end segments by at most stretch when target lies beyond the limb.
void LimbStretch(int32_t top, int32_t middle, int32_t end, const float4& target, float stretch, SkeletonPose& localPose,
                 const SkeletonPose& globalPose);
// Bends the middle joint so the end reaches goal, then aims the top bone at it, by weight.
void LimbTwoBoneSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight,
                      SkeletonPose& localPose, SkeletonPose& globalPose);
// The goal's end bone takes the global rotation; its roll moves onto the middle bone.
void GoalEndRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, const SkeletonPose& globalPose,
                     SkeletonPose& scratch);
} // namespace human
} // namespace torvane
