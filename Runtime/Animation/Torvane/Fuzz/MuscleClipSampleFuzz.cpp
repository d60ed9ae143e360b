// Feeds arbitrary bytes as a muscle clip to the clip sampler and the clip evaluators. The input is
// a 40-byte header (streamed curve count, dense curve and frame counts, sample rate, begin time,
// word counts of the stream and the samples, the evaluation times and the clip's switches), the
// 134 index-array entries (one signed byte each, so indices run past the curves), then words: the
// stream, the dense samples and the constants. Every curve is sampled at a run of times forward
// and back, one at a time and all at once, and the clip's root motion and humanoid pose are
// evaluated; nothing may read outside the arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/HumanClip.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
constexpr size_t kHeaderSize = 40;
constexpr uint32_t kMaxCurves = 64;

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint32_t Word()
    {
        uint32_t word = 0;
        if (at + sizeof(word) <= size)
            std::memcpy(&word, data + at, sizeof(word));
        at += sizeof(word);
        return word;
    }
    float Float()
    {
        const uint32_t word = Word();
        float value;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
};

// Exactly as many elements as given, so that a read past the end is one a sanitizer sees.
template<class T>
OffsetPtr<T> Point(std::vector<T>& elements)
{
    OffsetPtr<T> pointer;
    pointer.Set(elements.empty() ? nullptr : elements.data());
    return pointer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize + ClipMuscleConstant::kIndexArrayCount)
        return 0;
    Reader header{data, kHeaderSize};
    Clip clip;
    clip.m_StreamedClip.curveCount = header.Word() % kMaxCurves;
    clip.m_DenseClip.m_CurveCount = header.Word() % kMaxCurves;
    clip.m_DenseClip.m_FrameCount = int32_t(header.Word() % 256) - 8;
    clip.m_DenseClip.m_SampleRate = header.Float();
    clip.m_DenseClip.m_BeginTime = header.Float();
    const uint32_t streamWords = header.Word() % 4096;
    const uint32_t sampleWords = header.Word() % 4096;
    const float times[2] = {header.Float(), header.Float()};
    const uint32_t switches = header.Word();

    ClipMuscleConstant constant;
    for (int i = 0; i < ClipMuscleConstant::kIndexArrayCount; ++i)
        constant.m_IndexArray[i] = int32_t(int8_t(data[kHeaderSize + size_t(i)]));
    Reader words{data + kHeaderSize + ClipMuscleConstant::kIndexArrayCount, size - kHeaderSize - ClipMuscleConstant::kIndexArrayCount};
    std::vector<uint32_t> stream;
    std::vector<float> samples;
    std::vector<float> constants;
    for (uint32_t i = 0; i < streamWords && words.at < words.size; ++i)
        stream.push_back(words.Word());
    for (uint32_t i = 0; i < sampleWords && words.at < words.size; ++i)
        samples.push_back(words.Float());
    while (words.at < words.size && constants.size() < kMaxCurves)
        constants.push_back(words.Float());
    clip.m_StreamedClip.dataSize = uint32_t(stream.size());
    clip.m_StreamedClip.data = Point(stream);
    clip.m_DenseClip.m_SampleArraySize = uint32_t(samples.size());
    clip.m_DenseClip.m_SampleArray = Point(samples);
    clip.m_ConstantClip.dataSize = uint32_t(constants.size());
    clip.m_ConstantClip.data = Point(constants);
    const uint32_t total = GetClipCurveCount(clip);
    std::vector<ValueDelta> deltas(total);
    for (uint32_t i = 0; i < total && i < samples.size(); ++i)
        deltas[i] = ValueDelta{samples[i], samples[samples.size() - 1 - i]};
    constant.m_Clip.Set(&clip);
    constant.m_ValueArrayDelta = Point(deltas);
    constant.m_ValueArrayDeltaCount = uint32_t(deltas.size());
    bool* flags[] = {&constant.m_Mirror, &constant.m_LoopTime, &constant.m_LoopBlend, &constant.m_LoopBlendOrientation,
                     &constant.m_LoopBlendPositionY, &constant.m_LoopBlendPositionXZ, &constant.m_KeepOriginalOrientation,
                     &constant.m_KeepOriginalPositionY, &constant.m_KeepOriginalPositionXZ, &constant.m_HeightFromFeet};
    for (size_t i = 0; i < std::size(flags); ++i)
        *flags[i] = (switches >> i & 1u) != 0;

    memory::TorvaneAllocator allocator(kMemAnimation);
    ClipMemory* clipMemory = CreateClipMemory(clip, total, allocator);
    if (clipMemory == nullptr)
        return 0;
    std::vector<float> buffer(total);
    const float runOfTimes[] = {times[0], times[1], times[1], times[0] - 1.0f, times[1] + 1.0f, 0.0f};
    float sum = 0.0f;
    for (float time : runOfTimes)
    {
        ClipSampleAll(clip, time, *clipMemory, buffer.data());
        // Two indices past the curves as well.
        for (uint32_t k = 0; k < total + 2; ++k)
            sum += ClipSampleCurve(clip, time, *clipMemory, k);
    }
    volatile float sink = sum;
    (void)sink;
    ClipEvaluationInput input;
    input.m_PreviousNormalizedTime = times[0];
    input.m_NormalizedTime = times[1];
    input.m_TimeScale = (switches & 0x400) != 0 ? -1.0f : 1.0f;
    input.m_Mirror = uint8_t(switches >> 11 & 1u);
    MotionOutput output;
    EvaluateClipMotion(constant, input, output, *clipMemory);
    human::HumanPose pose;
    EvaluateHumanClipPrevious(constant, input, output, *clipMemory);
    EvaluateHumanClip(constant, input, buffer.data(), total, output, pose, *clipMemory);
    DestroyClipMemory(clipMemory, allocator);
    return 0;
}
