#pragma once

// A humanoid leaf clip's pose and root motion: the body in muscle space with its root and goals
// placed on the clip's ground motion, the frame's motion delta across loop wraps, the previous
// feet for the feet pivot, the loop pose and the mirror.

#include <cstdint>

namespace torvane
{
namespace human
{
struct HumanPose;
}
namespace animation
{
struct ClipEvaluationInput;
struct ClipMemory;
struct ClipMuscleConstant;
struct MotionOutput;

// The motion, root and feet at the previous normalized time, into the output's previous fields.
void EvaluateHumanClipPrevious(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, MotionOutput& output, ClipMemory& memory);
// After the clip's curves were sampled at the current clip time into values (count of them).
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, const float* values, uint32_t count,
                       MotionOutput& output, human::HumanPose& pose, ClipMemory& memory);
} // namespace animation
} // namespace torvane
