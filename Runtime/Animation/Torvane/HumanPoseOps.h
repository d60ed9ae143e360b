#pragma once

// Human poses from a muscle clip's values, and their weighting, composition and mirroring: fixed
// loops over the pose's root, goals and muscles.

#include <cstdint>

#include "Runtime/Animation/Torvane/HumanPose.h"

namespace torvane
{
namespace animation
{
struct ClipMuscleConstant;

// Translation v × X.t, rotation normalise(v × X.q.xyz, X.q.w), scale 1: about v times the turn.
xform Scaled(const xform& x, float v);

// The root, goal transforms and muscles from the clip's index array into the values (count of
// them); an unbound slot, or one past the values, gives 0 and a rotation's w 1.
void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, human::HumanPose& pose);
// The same from the start values of the clip's value deltas: the pose of its first frame.
void ClipStartHumanPose(const ClipMuscleConstant& clip, human::HumanPose& pose);
void HumanPoseWeight(human::HumanPose& destination, const human::HumanPose& source, float weight);
// destination may be a.
void HumanPoseAdd(human::HumanPose& destination, const human::HumanPose& a, const human::HumanPose& b);
// Left for right, in place.
void HumanPoseMirror(human::HumanPose& pose);
// A foot goal's mirror: t.x, q.y and q.z negated, then a half turn about y on the right.
xform MirrorFootX(const xform& x);
} // namespace animation
} // namespace torvane
