#pragma once

// Sampling a muscle clip's curves: streamed cubic segments read forward through the clip memory's
// cursor, dense rows interpolated linearly and constants copied. Curves are numbered streamed
// first, then dense, then constant. Pure functions of the clip, its memory and the time.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

namespace torvane
{
namespace animation
{
struct ClipMemory;

// Moves the memory's cursor to time x and keeps each streamed curve's last key read. An earlier
// time restarts from the first frame; the same time reads nothing.
void StreamedClipAdvance(const StreamedClip& clip, ClipMemory& memory, float x);

// std::modf of x bit for bit, without the library call: the fraction and whole part both carry
// x's sign (so -0 for a negative integer's fraction), an infinity splits into itself and a signed
// 0, NaN into NaN twice. Below 2^23 a float may have a fraction and fits an int32_t; at or above it
// every float is whole.
inline float SplitFraction(float x, float& whole)
{
    if (std::fabs(x) < 8388608.0f)
    {
        whole = std::copysign(float(int32_t(x)), x);
        return std::copysign(x - whole, x);
    }
    whole = x;
    return std::isnan(x) ? x : std::copysign(0.0f, x);
}

struct DenseFrames
{
    int32_t row0 = 0;
    int32_t row1 = 0;
    // Negative before the first frame.
    float fraction = 0.0f;
};
// The rows around time x and the place between them. Inline: the layer evaluation splits every
// dense clip it reads each frame.
inline DenseFrames DenseClipFrames(const DenseClip& clip, float x)
{
    DenseFrames frames;
    float whole = 0.0f;
    frames.fraction = SplitFraction((x - clip.m_BeginTime) * clip.m_SampleRate, whole);
    const int32_t last = std::max(clip.m_FrameCount - 1, 0);
    // Far outside the range the whole part leaves the integers: it clamps to the nearer end.
    const float clamped = std::clamp(whole, -1.0f, float(last) + 1.0f);
    const int32_t frame = std::isnan(clamped) ? 0 : int32_t(clamped);
    frames.row0 = std::clamp(frame, 0, last);
    frames.row1 = std::clamp(frame + 1, 0, last);
    return frames;
}

// Every streamed and dense curve and the memory's constant count of constants, in curve order.
void ClipSampleAll(const Clip& clip, float time, ClipMemory& memory, float* buffer);
// One curve; 0 for an index beyond all three encodings.
float ClipSampleCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex);
} // namespace animation
} // namespace torvane
