/*
 * Samples a small hand-built clip whose six curves come in three encodings: indices 0 and 1 are
 * streamed, 2 and 3 dense, 4 and 5 constant. The clip tests create a ClipMemory for it, sample one
 * curve or all of them, and give the memory back to the allocator it came from. That memory keeps
 * the streamed cursor between calls, so the order of the sampled times matters. Splitting a float
 * into whole and fraction is tested apart from any clip, against std::modf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"

using namespace torvane::animation;
using torvanetest::ClipData;
using torvanetest::RefusingAllocator;

namespace
{
// Streamed curve 0 rises with time from 0, then holds 10 from 1 s; curve 1 holds 5, then rises
// by 2 a second from 2 s. Two dense curves over three frames at 10 a second from 1 s, and two
// constants.
void BuildMixedClip(ClipData& data)
{
    // A key is a curve index and four coefficients; the third is the slope and the fourth the
    // value at the key, with time counted from the key's own frame.
    data.AddFrame(0.0f, {{0, {0, 0, 1, 0}}, {1, {0, 0, 0, 5}}});
    data.AddFrame(1.0f, {{0, {0, 0, 0, 10}}});
    // At 3 s this key is 1 s old, so curve 1 gives 5 + 2 * 1 = 7.
    data.AddFrame(2.0f, {{1, {0, 0, 2, 5}}});
    data.SetStreamedCurveCount(2);
    // Samples lie row by row: {0, 10} at 1.0 s, {1, 20} at 1.1 s and {2, 40} at 1.2 s.
    data.SetDense(3, 2, 10.0f, 1.0f, {0, 10, 1, 20, 2, 40});
    data.SetConstants({7, 8});
    data.Finish();
}
} // namespace

TEST(ClipSamplingTests, StreamedCurvesReadForwardAndRestartAfterAnEarlierTime)
{
    ClipData data;
    BuildMixedClip(data);
    RefusingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
    ASSERT_NE(nullptr, memory);
    struct Step
    {
        float time;
        float curve0;
        float curve1;
        // Bytes of streamed data behind the cursor. At four bytes a word the frames end at 12 * 4
        // = 48, 19 * 4 = 76 and 26 * 4 = 104; going back to 0.25 s brings it down to 48 again.
        uint32_t offset;
    };
    // Frames of 12, 7 and 7 words.
    const Step steps[] = {
        {0.5f, 0.5f, 5.0f, 48},
        {1.5f, 10.0f, 5.0f, 76},
        {0.25f, 0.25f, 5.0f, 48},
        {3.0f, 10.0f, 7.0f, 104},
        {3.0f, 10.0f, 7.0f, 104},
    };
    // One ClipMemory serves all the steps, so their order is part of the test: the third goes back
    // in time and the last repeats the one before.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        EXPECT_FLOAT_EQ(step.curve0, ClipSampleCurve(data.clip, step.time, *memory, 0));
        EXPECT_FLOAT_EQ(step.curve1, ClipSampleCurve(data.clip, step.time, *memory, 1));
        EXPECT_EQ(step.offset, memory->m_CursorOffset);
        EXPECT_EQ(step.time, memory->m_CursorTime);
    }
    DestroyClipMemory(memory, allocator);
}

TEST(ClipSamplingTests, SamplingTwiceAtOneTimeReadsNothing)
{
    ClipData data;
    BuildMixedClip(data);
    RefusingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
    std::vector<float> first(GetClipCurveCount(data.clip)), second(first.size());
    ClipSampleAll(data.clip, 0.5f, *memory, first.data());
    // A changed first frame is not read again at the same time.
    data.SetWord(6, 99.0f);
    ClipSampleAll(data.clip, 0.5f, *memory, second.data());
    EXPECT_EQ(first, second);
    // Going back restarts the streamed read, so the changed word now counts. Time, key count and
    // curve index fill words 0 to 2 and the coefficients words 3 to 6, which makes word 6 curve
    // 0's value at the key: 99 + 0.25.
    ClipSampleAll(data.clip, 0.25f, *memory, second.data());
    EXPECT_FLOAT_EQ(99.25f, second[0]);
    DestroyClipMemory(memory, allocator);
}

TEST(ClipSamplingTests, DenseRowsInterpolateAndClampToTheirRange)
{
    ClipData data;
    BuildMixedClip(data);
    RefusingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
    struct Case
    {
        const char* name;
        float time;
        float values[2];
    };
    // The row position is (time - 1) * 10. At 1.05 s it is 0.5, giving 10 + 0.5 * 10 = 15 for the
    // second curve; at 0.95 s it is -0.5, giving 10 - 0.5 * 10 = 5; at 0.8 s it is -2 and row 0 is
    // used as it stands.
    const Case cases[] = {
        {"first frame", 1.0f, {0, 10}},
        {"halfway into the first step", 1.05f, {0.5f, 15}},
        {"half a frame before the range extrapolates", 0.95f, {-0.5f, 5}},
        {"earlier gives row 0", 0.8f, {0, 10}},
        {"last frame", 1.2f, {2, 40}},
        {"past the range gives the last row", 5.0f, {2, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer(GetClipCurveCount(data.clip));
        ClipSampleAll(data.clip, c.time, *memory, buffer.data());
        EXPECT_NEAR(c.values[0], buffer[2], 1e-5f);
        EXPECT_NEAR(c.values[1], buffer[3], 1e-5f);
        // The index at the streamed count reaches dense curve 0.
        EXPECT_NEAR(c.values[0], ClipSampleCurve(data.clip, c.time, *memory, 2), 1e-5f);
        EXPECT_FLOAT_EQ(7.0f, buffer[4]);
        EXPECT_FLOAT_EQ(8.0f, buffer[5]);
    }
    // The extrapolation comes from a negative fraction between rows 0 and 1, not from a row before
    // the first.
    const DenseFrames before = DenseClipFrames(data.clip.m_DenseClip, 0.95f);
    EXPECT_EQ(0, before.row0);
    EXPECT_EQ(1, before.row1);
    EXPECT_NEAR(-0.5f, before.fraction, 1e-5f);
    DestroyClipMemory(memory, allocator);
}

TEST(ClipSamplingTests, SplitFractionGivesModfsBitsForEveryKindOfFloat)
{
    // Words are compared because 0.0f == -0.0f would hide a lost sign.
    const auto bits = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    };
    const auto check = [&](float x) {
        float whole = 0.0f;
        const float fraction = SplitFraction(x, whole);
        float expectedWhole = 0.0f;
        const float expectedFraction = std::modf(x, &expectedWhole);
        // A NaN only has to stay NaN in both parts; its bits may differ.
        if (std::isnan(x))
        {
            EXPECT_TRUE(std::isnan(fraction) && std::isnan(whole)) << x;
            return;
        }
        EXPECT_EQ(bits(expectedFraction), bits(fraction)) << "fraction of " << x;
        EXPECT_EQ(bits(expectedWhole), bits(whole)) << "whole of " << x;
    };
    // From 8388608 (2^23) on, a float has no room for a fraction, and 2147483648 (2^31) no longer
    // fits a signed 32-bit integer, so values on both sides of these limits are listed.
    const float cases[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, -2.0f, 2.75f, -2.75f, 0.99999994f, -0.99999994f, 1e-45f, -1e-45f,
                           1.17549435e-38f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 16777216.0f, 2147483520.0f,
                           2147483648.0f, -2147483648.0f, 3.4028235e38f, -3.4028235e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN()};
    for (float x : cases)
        check(x);
    // Bit patterns across every exponent and sign.
    uint32_t state = 12345u;
    for (int i = 0; i < 200000; ++i)
    {
        // Unsigned arithmetic wraps, so each run checks the same sequence.
        state = state * 1664525u + 1013904223u;
        float x;
        std::memcpy(&x, &state, sizeof(x));
        check(x);
        // Tries the float just short of a whole number too: 2.75 leads to 1.9999999, where
        // rounding instead of truncating would give 2.
        check(std::nextafter(std::trunc(x), 0.0f));
    }
}

TEST(ClipSamplingTests, OnlyTheMemorysConstantCountIsCopied)
{
    ClipData data;
    BuildMixedClip(data);
    RefusingAllocator allocator;
    // Five curves cover the streamed and dense ones and only the first constant.
    ClipMemory* memory = CreateClipMemory(data.clip, 5, allocator);
    std::vector<float> buffer(6, -1.0f);
    ClipSampleAll(data.clip, 0.0f, *memory, buffer.data());
    EXPECT_FLOAT_EQ(7.0f, buffer[4]);
    EXPECT_FLOAT_EQ(-1.0f, buffer[5]);
    // Sampling a single curve is not held to the memory's count and still reaches the second
    // constant.
    EXPECT_FLOAT_EQ(8.0f, ClipSampleCurve(data.clip, 0.0f, *memory, 5));
    DestroyClipMemory(memory, allocator);
}

TEST(ClipSamplingTests, DamagedClipsReadNothingBeyondTheirData)
{
    struct Case
    {
        const char* name;
        void (*damage)(ClipData&);
        uint32_t curve;
        float expected;
    };
    // The second frame starts at word 12, with its key count in word 13 and its curve index in
    // word 14. Without its key, curve 0 stays on the first frame's slope and gives 1.5 at 1.5 s
    // instead of 10.
    const Case cases[] = {
        // The second frame claims three keys but holds one: reading stops before it.
        {"keys past the end", [](ClipData& data) { data.SetWordBits(13, 3); }, 0, 1.5f},
        // Its key names curve 9 of a clip streaming 2: skipped.
        {"a key of no streamed curve", [](ClipData& data) { data.SetWordBits(14, 9); }, 0, 1.5f},
        {"an index beyond every encoding", [](ClipData&) {}, 6, 0.0f},
        // Two of the six dense samples are gone.
        {"a short dense array", [](ClipData& data) { data.clip.m_DenseClip.m_SampleArraySize = 4; }, 3, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipData data;
        BuildMixedClip(data);
        c.damage(data);
        RefusingAllocator allocator;
        ClipMemory* memory = CreateClipMemory(data.clip, GetClipCurveCount(data.clip), allocator);
        std::vector<float> buffer(GetClipCurveCount(data.clip));
        // At 1.5 s the dense curves need the last row, samples 4 and 5, which are the two missing
        // from the short array.
        ClipSampleAll(data.clip, 1.5f, *memory, buffer.data());
        EXPECT_FLOAT_EQ(c.expected, ClipSampleCurve(data.clip, 1.5f, *memory, c.curve));
        DestroyClipMemory(memory, allocator);
    }
}
