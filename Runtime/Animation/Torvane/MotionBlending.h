#pragma once

// Root motion and human poses of the evaluated clips, blended within a layer and across layers,
// the additive difference of a humanoid clip, the feet pivot and the root's integration. Fixed-size
// records, four-lane arithmetic, nothing allocated.

#include <cstdint>

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
struct Human;
struct HumanPoseMask;
namespace human
{
struct HumanPose;
}
namespace animation
{
struct AvatarInput;
struct AvatarMemory;
struct ClipMuscleConstant;
struct MotionOutput;

// Bits of a body mask: 0 the root, 1 + k body muscle k, 53 + g goal g, 57 and 58 the fingers.
bool HumanPoseMaskTest(const HumanPoseMask& mask, uint32_t bit);
HumanPoseMask FullHumanPoseMask();

void MotionOutputReset(MotionOutput& motion);
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask);
void MotionOutputBlend(MotionOutput& destination, const MotionOutput* const* sources, const float* weights, uint32_t count, bool generic,
                       bool humanoid, const HumanPoseMask& mask);
void MotionOutputLerp(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float weight);
// One frame's root motion: velocity × delta time, the rotation of angular velocity × delta time.
xform MotionOutputGetDeltaX(const MotionOutput& motion);
void MotionOutputSetDeltaPosition(MotionOutput& motion, const float4& displacement);
void BlendLayerMotion(const MotionOutput* const* slots, const float* weights, uint32_t count, MotionOutput& layerResult,
                      MotionOutput& layerState, bool generic, bool humanoid, const HumanPoseMask& mask);
void ApplyLayerMotion(const MotionOutput& layerResult, uint32_t layerIndex, bool additive, MotionOutput& output, bool generic,
                      bool humanoid, const HumanPoseMask& mask, float weight);

void HumanPoseReset(human::HumanPose& pose);
void HumanPoseCopy(human::HumanPose& destination, const human::HumanPose& source, bool skipTransforms);
void HumanPoseMaskedCopy(human::HumanPose& destination, const human::HumanPose& source, const HumanPoseMask& mask);
void HumanPoseSub(human::HumanPose& result, const human::HumanPose& pose, const human::HumanPose& reference);
void HumanPoseBlend(human::HumanPose& destination, const human::HumanPose* const* poses, const float* weights, uint32_t count);
void HumanPoseOverride(human::HumanPose& destination, const human::HumanPose& source, const HumanPoseMask& mask, float weight);
void HumanPoseAdditive(human::HumanPose& destination, const human::HumanPose& delta, const HumanPoseMask& mask, float weight);
void BlendLayerPose(const human::HumanPose* const* slots, const float* weights, uint32_t count, human::HumanPose& layerResult,
                    human::HumanPose& layerState);
void ApplyLayerPose(const Human& human, const human::HumanPose& layerResult, HumanPoseMask mask, uint32_t layerIndex, bool additive,
                    human::HumanPose& allLayers, human::HumanPose& rootLayers, float weight);

// An additive humanoid leaf: its pose against the clip's start pose, and no root motion.
void MakeAdditiveHumanClip(const ClipMuscleConstant& clip, human::HumanPose& pose, MotionOutput& motion, human::HumanPose& reference);
// After all layers: the root motion corrected towards the feet pivot, and the new pivot.
void UpdateFeetPivot(MotionOutput& motion, const human::HumanPose& pose, AvatarMemory& memory, const AvatarInput& input);
// The frame's root motion into the avatar's transform; a humanoid's translation in its scale.
void ApplyRootDelta(const MotionOutput& motion, const Human* human, AvatarMemory& memory);
} // namespace animation
} // namespace torvane
