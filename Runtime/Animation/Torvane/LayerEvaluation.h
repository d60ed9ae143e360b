#pragma once

// One animator's frame of animation after its state machine step: every layer's current and next
// state evaluated leaf by leaf into the pool, blended into the layer result and over the output
// values, root motion and human poses, with the evaluated-clip list and the curve-driven
// parameters. Runs in the animator's evaluation job; nothing is allocated.

#include <cstdint>

namespace torvane
{
struct AvatarConstant;
struct SkeletonPose;
struct ValueArray;
struct xform;
namespace animation
{
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ClipMemories;
struct ControllerBindings;

// Takes the root motion x out of the root-motion bone's values: under a root at x the bone keeps
// the place it had under an identity root. local and global are the root-motion skeleton's two
// work poses.
void ExtractRootMotionBone(const AvatarConstant& avatar, const ControllerBindings& bindings, const xform& x, ValueArray& values,
                           SkeletonPose& local, SkeletonPose& global);

// The bindings' layer plan is made again whenever the records it was made for are not these.
void EvaluateLayers(ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, ClipMemories& clipMemories);
} // namespace animation
} // namespace torvane
