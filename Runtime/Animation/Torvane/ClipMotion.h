#pragma once

// A clip's time and root motion: where a state's normalized time falls in the clip, the motion,
// root and goal transforms of a muscle clip at a clip time or at its ends, and the clip's ground
// motion of a frame across loop wraps as velocities. Pure arithmetic on the clip's constant data;
// only the clip memory's sampling cursor changes.

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
namespace animation
{
struct ClipMemory;
struct ClipMuscleConstant;
struct MotionOutput;

// What the layer evaluation hands to a leaf clip's evaluators.
struct ClipEvaluationInput
{
    float m_NormalizedTime = 0.0f;
    float m_PreviousNormalizedTime = 0.0f;
    // A set sign bit plays the clip backwards.
    float m_TimeScale = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
};

// Slots of the muscle clip's index array.
enum ClipBindingSlot
{
    kMotionSlot = 0,
    kRootSlot = 7,
    kGoalSlot = 14,
    kGoalSlotStride = 7,
    kBodyMuscleSlot = 42,
    kLeftFingerSlot = 94,
    kRightFingerSlot = 114
};

// Clip time in seconds of normalized time t; position gets the place in the clip (0 start, 1 stop),
// cycle the whole cycles of t + cycleOffset (truncated toward zero). Inline, so that a caller that
// drops the cycle or the position does not compute it.
inline float ClipTime(bool loop, bool negative, float t, float start, float stop, float cycleOffset, float timeScale, float& position,
                      int32_t& cycle)
{
    // Cycles far beyond any clip's play clamp, so that differences of two still fit in 32 bits:
    // the largest float below 2^30 (the difference of two clamped at 2^30 would be 2^31).
    constexpr float kMaxCycle = 1073741760.0f;
    float whole = 0.0f;
    const float fraction = SplitFraction(t + cycleOffset, whole);
    cycle = std::isnan(whole) ? 0 : int32_t(std::fmin(std::fmax(whole, -kMaxCycle), kMaxCycle));
    float u = loop ? fraction + (negative ? 1.0f : 0.0f) : std::fmin(std::fmax(t, 0.0f), 1.0f);
    if (std::signbit(timeScale))
        u = 1.0f - u;
    position = u;
    return start + (stop - start) * u;
}

xform ClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform ClipRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform ClipGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int goal, float time);
xform ClipMotionStartX(const ClipMuscleConstant& clip);
xform ClipMotionStopX(const ClipMuscleConstant& clip);
xform ClipRootStartX(const ClipMuscleConstant& clip);
xform ClipRootStopX(const ClipMuscleConstant& clip);
bool ClipHasMotionCurves(const ClipMuscleConstant& clip);
bool ClipHasRootCurves(const ClipMuscleConstant& clip);

// Root motion of a clip of a generic avatar into the output's delta time, velocities and motion
// transforms.
void EvaluateClipMotion(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, MotionOutput& output, ClipMemory& memory);

// Body-root transforms at the start, stop, previous and current times turned into ground motion.
void RootMotionFromRoot(const ClipMuscleConstant& clip, xform& start, xform& stop, xform& previous, xform& current);
// From previous to current across n wraps of the clip.
xform LoopWrapDelta(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t wraps);
// X composed with itself n times (scale 1); the identity for n < 1.
xform XformRepeat(const xform& x, int32_t count);
void AngularVelocityFromDelta(MotionOutput& output, const float4& rotation);
// Entries of the binding table: index in the low 32 bits, hash in the high 32 bits.
bool BindingHashLess(uint64_t a, uint64_t b);

// The cycle numbers of the current and previous times, the start, stop and positions, as the
// clip evaluators compute them: both with the negative flag of the current time.
struct ClipTimes
{
    float current = 0.0f;
    float previous = 0.0f;
    float currentPosition = 0.0f;
    float previousPosition = 0.0f;
    int32_t currentCycle = 0;
    int32_t previousCycle = 0;
};
ClipTimes EvaluateClipTimes(const ClipMuscleConstant& clip, const ClipEvaluationInput& input);
// The frame's motion delta from P to C (with the wraps of a looping clip), then its rotation
// projection (root-derived ground motion keeps only the turn about y) and the velocities.
void MotionDeltaToVelocities(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, const ClipTimes& times, xform start,
                             xform stop, const xform& previous, const xform& current, bool rootDerived, bool mirror, MotionOutput& output);
} // namespace animation
} // namespace torvane
