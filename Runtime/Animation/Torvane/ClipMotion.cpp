/*
 * Turns a clip's curves into root motion. EvaluateClipMotion finds the current and previous clip
 * times, builds the start, stop, previous and current transforms from the motion slots, or from
 * the root slots when no motion slot is bound, and hands them to MotionDeltaToVelocities. That
 * step joins them into one delta, across loop wraps where needed, and divides it by the elapsed
 * time. Start and stop come from the stored value deltas, the other two from sampling through the
 * clip memory.
 */
#include "Runtime/Animation/Torvane/ClipMotion.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
// A zero w of the delta rotation divides as this.
constexpr float kSmallW = 0.000001f;

// The transform of the seven slots from first on, each value from read(curve index); an unbound
// slot gives 0, the rotation's w 1.
template<class Read>
xform SlotTransform(const ClipMuscleConstant& clip, int first, Read&& read)
{
    // Slots 0 to 2 are the translation, 3 to 6 the rotation x, y, z, w.
    float values[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = clip.m_IndexArray[first + i];
        values[i] = index < 0 ? (i == 6 ? 1.0f : 0.0f) : read(uint32_t(index), i == 6);
    }
    // The four rotation components are read as separate curves, so together they need not have
    // unit length.
    return MakeXform(float4(values[0], values[1], values[2], 0.0f), QuatNormalize(float4(values[3], values[4], values[5], values[6])));
}

xform SampledTransform(const ClipMuscleConstant& clip, ClipMemory& memory, int first, float time)
{
    if (clip.m_Clip.IsNull())
        return xform();
    const Clip& curves = *clip.m_Clip;
    return SlotTransform(clip, first, [&](uint32_t index, bool) { return ClipSampleCurve(curves, time, memory, index); });
}

// The deltas are indexed by the same curve index as the sampled curves. An index past the end of
// the array reads as an unbound slot would.
xform DeltaTransform(const ClipMuscleConstant& clip, int first, bool stop)
{
    return SlotTransform(clip, first, [&](uint32_t index, bool isW) {
        if (index >= clip.m_ValueArrayDeltaCount)
            return isW ? 1.0f : 0.0f;
        const ValueDelta& delta = clip.m_ValueArrayDelta.Get()[index];
        return stop ? delta.m_Stop : delta.m_Start;
    });
}

// One bound slot of the seven is enough, since SlotTransform fills the others with defaults.
bool AnySlotBound(const ClipMuscleConstant& clip, int first)
{
    for (int i = first; i < first + 7; ++i)
        if (clip.m_IndexArray[i] >= 0)
            return true;
    return false;
}

xform ScaleOne(xform x)
{
    x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return x;
}

// a ∘ b with the scale kept at 1.
xform Then(const xform& a, const xform& b)
{
    return ScaleOne(Compose(a, b));
}
} // namespace

xform ClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampledTransform(clip, memory, kMotionSlot, time);
}

xform ClipRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampledTransform(clip, memory, kRootSlot, time);
}

// Goal 2 starts at slot 14 + 7 * 2 = 28. Goals 0 to 3 fill slots 14 to 41, just below the body
// muscles; goal is not checked here.
xform ClipGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int goal, float time)
{
    return SampledTransform(clip, memory, kGoalSlot + kGoalSlotStride * goal, time);
}

xform ClipMotionStartX(const ClipMuscleConstant& clip)
{
    return DeltaTransform(clip, kMotionSlot, false);
}

xform ClipMotionStopX(const ClipMuscleConstant& clip)
{
    return DeltaTransform(clip, kMotionSlot, true);
}

xform ClipRootStartX(const ClipMuscleConstant& clip)
{
    return DeltaTransform(clip, kRootSlot, false);
}

xform ClipRootStopX(const ClipMuscleConstant& clip)
{
    return DeltaTransform(clip, kRootSlot, true);
}

bool ClipHasMotionCurves(const ClipMuscleConstant& clip)
{
    return AnySlotBound(clip, kMotionSlot);
}

bool ClipHasRootCurves(const ClipMuscleConstant& clip)
{
    return AnySlotBound(clip, kRootSlot);
}

void RootMotionFromRoot(const ClipMuscleConstant& clip, xform& start, xform& stop, xform& previous, xform& current)
{
    // The rotations are reduced first, because the offset below is built from the reduced start
    // rotation.
    xform* all[4] = {&start, &stop, &previous, &current};
    for (xform* x : all)
        x->q = Heading(x->q);
    float4 offset = QuatAboutY(clip.m_OrientationOffsetY);
    float4 move(0.0f, clip.m_Level, 0.0f, 0.0f);
    // Puts the start at m_Level: with a level of 0.5 and a start height of 1.5 the move is -1, and
    // the start ends at 0.5.
    if (clip.m_KeepOriginalPositionY)
        move.y = clip.m_Level - start.t.y;
    if (clip.m_KeepOriginalPositionXZ)
    {
        move.x = -start.t.x;
        move.z = -start.t.z;
    }
    // The start's own rotation cancels out, so after the loop below the start faces exactly along
    // the orientation offset.
    if (clip.m_KeepOriginalOrientation)
        offset = QuatNormalize(QuatMul(offset, QuatConj(start.q)));
    for (xform* x : all)
    {
        x->t = float4(x->t.x + move.x, x->t.y + move.y, x->t.z + move.z, x->t.w);
        x->q = QuatNormalize(QuatMul(offset, x->q));
    }
    // Pinning to the start takes that part of the movement out of every delta between these
    // transforms. It has to follow the loop above, so that the start it copies is already moved
    // and turned.
    for (xform* x : {&stop, &previous, &current})
    {
        if (clip.m_LoopBlendOrientation)
            x->q = start.q;
        if (clip.m_LoopBlendPositionY)
            x->t.y = start.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            x->t.x = start.t.x;
            x->t.z = start.t.z;
        }
    }
}

xform XformRepeat(const xform& x, int32_t count)
{
    // By squaring: as many factors in logarithmic steps.
    xform result;
    xform power = ScaleOne(x);
    // For a count of 5 (binary 101) the result takes x, skips x², then takes x⁴. The factors are
    // all powers of one transform, so the order of composing them does not matter.
    for (int32_t n = count; n > 0; n >>= 1)
    {
        if ((n & 1) != 0)
            result = Then(result, power);
        power = Then(power, power);
    }
    return result;
}

// Goes from previous to the clip's stop, through wraps - 1 whole clips, then from the start to
// current. On one axis, with start 0, stop 10, previous 9 and current 1, one wrap gives 1 + 1 = 2,
// where the direct difference would be -8. The caller passes the wraps without sign and swaps
// start and stop for the other direction.
xform LoopWrapDelta(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t wraps)
{
    const xform fromPrevious = Inverse(previous);
    const xform toCurrent = Then(Inverse(start), current);
    if (wraps == 0)
        return Then(fromPrevious, current);
    xform delta = Then(fromPrevious, stop);
    if (wraps >= 2)
        delta = Then(delta, XformRepeat(Then(Inverse(start), stop), wraps - 1));
    return Then(delta, toCurrent);
}

// Reads m_DeltaTime, so that has to be set before the call.
void AngularVelocityFromDelta(MotionOutput& output, const float4& rotation)
{
    const float4 q = QuatNormalize(rotation);
    // The length of the vector part is the sine of half the turn; dividing by it below leaves the
    // unit axis.
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    output.m_AngularVelocity = float4();
    if (s == 0.0f || output.m_DeltaTime == 0.0f)
        return;
    // A polynomial arc sine, doubled to the full angle. At s = 0 the two 1.57046 terms cancel to
    // 0; at s = 1 the root vanishes and the angle is 3.14092, about half a turn.
    const float angle = 2.0f * (1.57046f - std::sqrt(1.0f - s) * (1.57046f - 0.202755f * s + 0.0472596f * s * s));
    const float scale = angle / s / output.m_DeltaTime;
    output.m_AngularVelocity = float4(q.x * scale, q.y * scale, q.z * scale, 0.0f);
}

// Compares only the hash half, so entries with the same hash and different indices count as equal,
// and a search key may hold anything in its low half.
bool BindingHashLess(uint64_t a, uint64_t b)
{
    return uint32_t(a >> 32) < uint32_t(b >> 32);
}

ClipTimes EvaluateClipTimes(const ClipMuscleConstant& clip, const ClipEvaluationInput& input)
{
    ClipTimes times;
    const bool negative = input.m_NormalizedTime < 0.0f;
    const float cycleOffset = clip.m_CycleOffset + input.m_CycleOffset;
    // The clip's own cycle offset and the state's add up, and both times get the same sum, so the
    // difference of their cycles counts the wraps between them.
    times.current = ClipTime(clip.m_LoopTime, negative, input.m_NormalizedTime, clip.m_StartTime, clip.m_StopTime, cycleOffset,
                             input.m_TimeScale, times.currentPosition, times.currentCycle);
    times.previous = ClipTime(clip.m_LoopTime, negative, input.m_PreviousNormalizedTime, clip.m_StartTime, clip.m_StopTime, cycleOffset,
                              input.m_TimeScale, times.previousPosition, times.previousCycle);
    return times;
}

void MotionDeltaToVelocities(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, const ClipTimes& times, xform start,
                             xform stop, const xform& previous, const xform& current, bool rootDerived, bool mirror, MotionOutput& output)
{
    xform delta;
    if (clip.m_LoopTime)
    {
        // Going from cycle 2 to 1 with a positive time scale gives -1: the motion leaves through
        // the clip's start and comes back in at its stop. The swap works on by-value parameters,
        // so the caller's transforms keep their order.
        const int32_t wraps = times.currentCycle - times.previousCycle;
        // Crossed backwards against the time scale's direction: the clip ends swap.
        if ((wraps < 0) != (input.m_TimeScale < 0.0f))
            std::swap(start, stop);
        delta = LoopWrapDelta(current, previous, start, stop, std::abs(wraps));
    }
    else if (input.m_PreviousNormalizedTime != input.m_NormalizedTime)
        delta = Then(Inverse(previous), current);
    // Dividing by w makes each component the tangent of half the turn times the axis. Components
    // can then be dropped one by one, and normalizing with w = 1 makes a rotation again: a quarter
    // turn about y has v.y = 1 and comes back as y = w = 0.7071.
    const float w = delta.q.w == 0.0f ? kSmallW : delta.q.w;
    float4 v(delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f);
    if (rootDerived)
    {
        v.x = 0.0f;
        v.z = 0.0f;
        if (clip.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (clip.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (clip.m_LoopBlendOrientation)
            v = float4();
    }
    delta.q = QuatNormalize(float4(v.x, v.y, v.z, 1.0f));
    // A reflection in x flips the sideways movement and the turns about y and z; a turn about x
    // stays as it is.
    if (mirror)
    {
        delta.t.x = -delta.t.x;
        delta.q.y = -delta.q.y;
        delta.q.z = -delta.q.z;
    }
    const float timeScale = std::fabs(input.m_TimeScale);
    // Going from 0.25 to 0.5 in a clip of 2 seconds at time scale 2 gives 0.25 * 2 / 2 = 0.25
    // seconds. The result is negative when normalized time runs back, and 0 at time scale 0, which
    // leaves both velocities at zero.
    output.m_DeltaTime =
        timeScale == 0.0f ? 0.0f : (input.m_NormalizedTime - input.m_PreviousNormalizedTime) * (clip.m_StopTime - clip.m_StartTime) / timeScale;
    output.m_Velocity = float4();
    if (output.m_DeltaTime != 0.0f)
    {
        const float inverse = 1.0f / output.m_DeltaTime;
        output.m_Velocity = float4(delta.t.x * inverse, delta.t.y * inverse, delta.t.z * inverse, delta.t.w * inverse);
    }
    AngularVelocityFromDelta(output, delta.q);
}

void EvaluateClipMotion(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, MotionOutput& output, ClipMemory& memory)
{
    output.m_Velocity = float4();
    output.m_AngularVelocity = float4();
    output.m_MotionX = xform();
    const bool hasMotion = ClipHasMotionCurves(clip);
    const bool hasRoot = ClipHasRootCurves(clip);
    // m_DeltaTime and the start and stop transforms are not written on this path.
    if (!hasMotion && !hasRoot)
        return;
    const ClipTimes times = EvaluateClipTimes(clip, input);
    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = ClipMotionStartX(clip);
        stop = ClipMotionStopX(clip);
        // Previous is sampled before current because the memory's cursor runs forward through the
        // streamed keys, and in forward play previous is the earlier time.
        previous = ClipMotionX(clip, memory, times.previous);
        current = ClipMotionX(clip, memory, times.current);
    }
    else
    {
        start = ClipRootStartX(clip);
        stop = ClipRootStopX(clip);
        previous = ClipRootX(clip, memory, times.previous);
        current = ClipRootX(clip, memory, times.current);
        RootMotionFromRoot(clip, start, stop, previous, current);
    }
    output.m_MotionX = current;
    output.m_MotionStartX = start;
    output.m_MotionStopX = stop;
    MotionDeltaToVelocities(clip, input, times, start, stop, previous, current, hasRoot, false, output);
}
} // namespace animation
} // namespace torvane
