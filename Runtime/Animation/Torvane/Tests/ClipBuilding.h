#pragma once

// Muscle clips built in code: streamed frames, dense rows and constants in arrays the clip's
// offset pointers name. The arrays must not move once Finish ran, so a ClipData stays in place.
// Also the comparison of four-lane values the clip tests share.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

namespace torvanetest
{
inline void ExpectNear(const torvane::float4& expected, const torvane::float4& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

struct StreamedKey
{
    uint32_t curve;
    float coefficients[4];
};

struct ClipData
{
    ClipData() = default;
    ClipData(const ClipData&) = delete;
    ClipData& operator=(const ClipData&) = delete;

    // A frame at the time with keys a, b, c, d of the value ((a·u + b)·u + c)·u + d, u = t - time.
    void AddFrame(float time, std::initializer_list<StreamedKey> keys)
    {
        AddFloat(time);
        words.push_back(uint32_t(keys.size()));
        for (const StreamedKey& key : keys)
        {
            words.push_back(key.curve);
            for (float coefficient : key.coefficients)
                AddFloat(coefficient);
        }
    }
    void SetStreamedCurveCount(uint32_t count) { clip.m_StreamedClip.curveCount = count; }
    void SetDense(int32_t frames, uint32_t curves, float sampleRate, float beginTime, std::initializer_list<float> rows)
    {
        clip.m_DenseClip.m_FrameCount = frames;
        clip.m_DenseClip.m_CurveCount = curves;
        clip.m_DenseClip.m_SampleRate = sampleRate;
        clip.m_DenseClip.m_BeginTime = beginTime;
        samples = rows;
    }
    void SetConstants(std::initializer_list<float> values) { constants = values; }
    void Finish()
    {
        clip.m_StreamedClip.dataSize = uint32_t(words.size());
        clip.m_StreamedClip.data.Set(words.empty() ? nullptr : words.data());
        clip.m_DenseClip.m_SampleArraySize = uint32_t(samples.size());
        clip.m_DenseClip.m_SampleArray.Set(samples.empty() ? nullptr : samples.data());
        clip.m_ConstantClip.dataSize = uint32_t(constants.size());
        clip.m_ConstantClip.data.Set(constants.empty() ? nullptr : constants.data());
    }
    void SetWord(size_t index, float value) { std::memcpy(&words[index], &value, sizeof(value)); }
    void SetWordBits(size_t index, uint32_t value) { words[index] = value; }

    std::vector<uint32_t> words;
    std::vector<float> samples;
    std::vector<float> constants;
    torvane::animation::Clip clip;

private:
    void AddFloat(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        words.push_back(word);
    }
};
} // namespace torvanetest
