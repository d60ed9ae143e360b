/*
 * Evaluates a clip's curves at a given time, either all of them into a buffer or one by its index.
 * StreamedClipAdvance walks the streamed frames from the cursor in ClipMemory and leaves the
 * latest key of each curve in the memory's cache, where the cubic is then evaluated. Both entry
 * points share that cursor, so stepping forward reads just the new frames, while stepping back
 * replays the stream from its start. Dense and constant curves are read straight from the clip and
 * leave the memory alone.
 */
#include "Runtime/Animation/Torvane/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

namespace torvane
{
namespace animation
{
namespace
{
// A frame: time and key count, then per key the curve index and the four coefficients.
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;

float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// key holds the segment's start time, then its coefficients from the cubic term down to the
// constant. A key of {2, 0, 0, 3, 5} at x = 4 gives u = 2 and 3 * 2 + 5 = 11.
float EvaluateCachedKey(const float* key, float x)
{
    const float u = x - key[0];
    return ((key[1] * u + key[2]) * u + key[3]) * u + key[4];
}

float DenseSample(const DenseClip& clip, int32_t row, uint32_t curve)
{
    // A sample array shorter than its frames holds nothing past its end.
    const uint64_t index = uint64_t(uint32_t(row)) * clip.m_CurveCount + curve;
    return index < clip.m_SampleArraySize ? clip.m_SampleArray.Get()[index] : 0.0f;
}

// With two or more frames, a time less than one frame before the start uses rows 0 and 1 with a
// negative fraction, so the line extends backwards: samples 4 and 8 at -0.25 give 3. From the last
// frame on both rows are equal and the value holds.
float DenseValue(const DenseClip& clip, const DenseFrames& frames, uint32_t curve)
{
    if (clip.m_FrameCount <= 0)
        return 0.0f;
    const float s0 = DenseSample(clip, frames.row0, curve);
    const float s1 = DenseSample(clip, frames.row1, curve);
    return s0 + frames.fraction * (s1 - s0);
}
} // namespace

void StreamedClipAdvance(const StreamedClip& clip, ClipMemory& memory, float x)
{
    if (x == memory.m_CursorTime)
        return;
    if (x < memory.m_CursorTime)
    {
        memory.m_CursorTime = -std::numeric_limits<float>::infinity();
        memory.m_CursorOffset = 0;
    }
    const uint32_t* words = clip.data.IsNull() ? nullptr : clip.data.Get();
    const size_t wordCount = words != nullptr ? clip.dataSize : 0;
    size_t at = memory.m_CursorOffset / sizeof(uint32_t);
    // The stream ends at its last whole frame, also when no frame lies past the time.
    while (at + kFrameHeaderWords <= wordCount)
    {
        const float time = WordAsFloat(words[at]);
        // Negated so that a NaN in the frame's time or in x also ends the walk.
        if (!(time <= x))
            break;
        const uint32_t keyCount = words[at + 1];
        // Dividing the words left avoids an overflow in keyCount * kKeyWords, and the loop
        // condition keeps the subtraction from wrapping.
        if (keyCount > (wordCount - at - kFrameHeaderWords) / kKeyWords)
            break;
        const uint32_t* key = words + at + kFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            // A key of a curve the clip does not stream is skipped.
            if (key[0] >= memory.m_StreamedCurveCount)
                continue;
            float* cached = memory.m_Cache + size_t(key[0]) * kClipStreamedCacheStride;
            cached[0] = time;
            for (int c = 1; c < int(kKeyWords); ++c)
                cached[c] = WordAsFloat(key[c]);
        }
        at += kFrameHeaderWords + size_t(keyCount) * kKeyWords;
    }
    // The cursor rests on the first unread frame, as a byte offset: after one frame of 2 keys, at
    // is 2 + 2 * 5 = 12 words, stored as 48.
    memory.m_CursorTime = x;
    memory.m_CursorOffset = uint32_t(at * sizeof(uint32_t));
}

void ClipSampleAll(const Clip& clip, float time, ClipMemory& memory, float* buffer)
{
    const uint32_t streamed = std::min(clip.m_StreamedClip.curveCount, memory.m_StreamedCurveCount);
    float* out = buffer;
    if (streamed != 0)
    {
        StreamedClipAdvance(clip.m_StreamedClip, memory, time);
        const float* cache = memory.m_Cache;
        uint32_t k = 0;
        // Four curves at a time, then the rest.
        for (; k + 4 <= streamed; k += 4)
        {
            float lanes[4];
            for (uint32_t lane = 0; lane < 4; ++lane)
                lanes[lane] = EvaluateCachedKey(cache + size_t(k + lane) * kClipStreamedCacheStride, time);
            std::copy(lanes, lanes + 4, out + k);
        }
        for (; k < streamed; ++k)
            out[k] = EvaluateCachedKey(cache + size_t(k) * kClipStreamedCacheStride, time);
    }
    // A streamed count beyond the memory's cache samples 0.
    std::fill(out + streamed, out + clip.m_StreamedClip.curveCount, 0.0f);
    // Steps by the clip's own count, not the clamped one, so later curves keep their indices: with
    // 6 streamed curves and 4 cached, outputs 4 and 5 are 0 and dense starts at 6.
    out += clip.m_StreamedClip.curveCount;
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        const DenseFrames frames = DenseClipFrames(dense, time);
        for (uint32_t k = 0; k < dense.m_CurveCount; ++k)
            out[k] = DenseValue(dense, frames, k);
        out += dense.m_CurveCount;
    }
    const uint32_t constants = std::min(memory.m_ConstantCount, clip.m_ConstantClip.dataSize);
    if (constants != 0)
        std::copy(clip.m_ConstantClip.data.Get(), clip.m_ConstantClip.data.Get() + constants, out);
}

float ClipSampleCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (curveIndex < streamed)
    {
        if (curveIndex >= memory.m_StreamedCurveCount)
            return 0.0f;
        StreamedClipAdvance(clip.m_StreamedClip, memory, time);
        return EvaluateCachedKey(memory.m_Cache + size_t(curveIndex) * kClipStreamedCacheStride, time);
    }
    // Takes off one encoding's count at a time: with 6 streamed and 3 dense curves, index 10
    // becomes 4 and then constant 1.
    uint32_t index = curveIndex - streamed;
    const DenseClip& dense = clip.m_DenseClip;
    if (index < dense.m_CurveCount)
        return DenseValue(dense, DenseClipFrames(dense, time), index);
    index -= dense.m_CurveCount;
    if (index < clip.m_ConstantClip.dataSize)
        return clip.m_ConstantClip.data.Get()[index];
    return 0.0f;
}
} // namespace animation
} // namespace torvane
