// The muscle clip of a clip for the animator, made from the clip script's curves: one binding per
// curve in the order of its values (animated ones first, then those that never change), the
// animated values as streamed cubic segments between their keys (or dense rows at the clip's sample
// rate), the others as constants, and
// the clip's range, loop switch, start and stop values, the index array of the Animator curves the
// binding name table names and the start and delta poses those curves give.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/HumanPoseOps.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Animation/Torvane/XformMath.h"
#include "Tools/BundleBuilder/ClipSource.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
constexpr uint16_t kTransformClass = 4;
constexpr int kAnimatorClass = 95;
// The custom type of an Animator curve that feeds a clip slot rather than a value.
constexpr uint8_t kSlotCustomType = 8;
constexpr int kLoopWrapMode = 2;

// One value's keys.
struct ValueCurve
{
    std::vector<float> times;
    std::vector<float> values;
    std::vector<float> inSlopes;
    std::vector<float> outSlopes;

    bool IsConstant() const
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            const bool flat = (inSlopes[i] == 0.0f || std::isinf(inSlopes[i])) && (outSlopes[i] == 0.0f || std::isinf(outSlopes[i]));
            if (values[i] != values[0] || !flat)
                return false;
        }
        return true;
    }

    // The cubic from key i to the next (or the last value held): a, b, c, d of u = t - times[i].
    void Segment(size_t i, float coefficients[4]) const
    {
        coefficients[0] = coefficients[1] = coefficients[2] = 0.0f;
        coefficients[3] = values[i];
        if (i + 1 >= values.size())
            return;
        const float m0 = outSlopes[i];
        const float m1 = inSlopes[i + 1];
        if (!std::isfinite(m0) || !std::isfinite(m1))
            return;
        const float dt = times[i + 1] - times[i];
        const float rise = (values[i + 1] - values[i]) / dt;
        coefficients[0] = (m0 + m1 - 2.0f * rise) / (dt * dt);
        coefficients[1] = (3.0f * rise - 2.0f * m0 - m1) / dt;
        coefficients[2] = m0;
    }

    float Evaluate(float t) const
    {
        if (t <= times.front())
            return values.front();
        size_t i = 0;
        while (i + 1 < times.size() && times[i + 1] <= t)
            ++i;
        float c[4];
        Segment(i, c);
        const float u = t - times[i];
        return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
    }
};

struct ClipBinding
{
    GenericBinding binding;
    std::vector<ValueCurve> values;
    // The index-array slot an Animator curve fills, or -1.
    int32_t slot = -1;

    bool IsConstant() const
    {
        return std::all_of(values.begin(), values.end(), [](const ValueCurve& value) { return value.IsConstant(); });
    }
};

template<class T>
T* NewBlobArray(memory::Allocator& allocator, size_t count)
{
    return count == 0 ? nullptr : memory::NewArray<T>(allocator, count);
}

uint32_t FloatAsWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// Streamed frames over the curves: the first frame, at the clip's start, keys every curve; later
// ones key the curves with a key at their time.
std::vector<uint32_t> StreamFrames(const std::vector<const ValueCurve*>& curves, float start)
{
    std::vector<float> times{start};
    for (const ValueCurve* curve : curves)
        times.insert(times.end(), curve->times.begin(), curve->times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<uint32_t> words;
    for (float time : times)
    {
        const size_t header = words.size();
        words.push_back(FloatAsWord(time));
        words.push_back(0);
        for (uint32_t k = 0; k < curves.size(); ++k)
        {
            const ValueCurve& curve = *curves[k];
            const auto at = std::find(curve.times.begin(), curve.times.end(), time);
            float coefficients[4];
            if (at != curve.times.end())
                curve.Segment(size_t(at - curve.times.begin()), coefficients);
            else if (time == start)
            {
                // Held at the first value until the curve's first key.
                coefficients[0] = coefficients[1] = coefficients[2] = 0.0f;
                coefficients[3] = curve.values.front();
            }
            else
                continue;
            words.push_back(k);
            for (float coefficient : coefficients)
                words.push_back(FloatAsWord(coefficient));
            ++words[header + 1];
        }
    }
    return words;
}

void FillPoses(ClipMuscleConstant& constant, const std::vector<float>& startValues, const std::vector<float>& stopValues)
{
    human::HumanPose start, stop;
    HumanPoseFromValues(constant, startValues.data(), uint32_t(startValues.size()), start);
    HumanPoseFromValues(constant, stopValues.data(), uint32_t(stopValues.size()), stop);
    constant.m_StartX = start.m_RootX;
    constant.m_LeftFootStartX = start.m_GoalArray[0].m_X;
    constant.m_RightFootStartX = start.m_GoalArray[1].m_X;
    human::HumanPose& delta = constant.m_DeltaPose;
    delta.m_RootX = Compose(Inverse(stop.m_RootX), start.m_RootX);
    for (int g = 0; g < human::kGoalCount; ++g)
        delta.m_GoalArray[g].m_X = Compose(Inverse(stop.m_GoalArray[g].m_X), start.m_GoalArray[g].m_X);
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        delta.m_DoFArray[i] = start.m_DoFArray[i] - stop.m_DoFArray[i];
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        delta.m_LeftHandPose.m_DoFArray[i] = start.m_LeftHandPose.m_DoFArray[i] - stop.m_LeftHandPose.m_DoFArray[i];
        delta.m_RightHandPose.m_DoFArray[i] = start.m_RightHandPose.m_DoFArray[i] - stop.m_RightHandPose.m_DoFArray[i];
    }
}
// Attributes the engine's custom bindings animate themselves (a sprite renderer's "m_Sprite", a
// renderer's "material._Color.r") are bound through them: the binding takes the custom type and
// the attribute the custom binding generates, as the runtime binds them.
void ApplyCustomBinding(int classID, const std::string& attribute, GenericBinding& binding)
{
    const torvane::animation::GenericBindingRegistry* registry = torvane::animation::GetGenericBindingRegistry();
    if (registry == nullptr)
        return;
    for (const auto& registration : registry->GetRegistrations())
    {
        const IAnimationBinding* custom = registry->GetCustomBinding(registration.bindingType);
        if (custom == nullptr || !Object::IsDerivedFromClassID(classID, registration.classID))
            continue;
        if (custom->GenerateBinding(attribute.c_str(), binding.isPPtrCurve != 0, binding))
        {
            binding.customType = uint8_t(registration.bindingType);
            return;
        }
    }
}
} // namespace

namespace
{
// One curve of the source as a binding with its value curves (one per component); an object
// curve's keys become indices into the clip's reference mapping. False with the error when a
// reference does not resolve.
bool MakeClipBinding(const ClipSource& source, const ClipSource::Curve& curve, const ClipReferenceResolver& resolve,
                     dynamic_array<PPtr<Object>>& mapping, ClipBinding& made, std::string& error)
{
    GenericBinding& binding = made.binding;
    binding.path = TorvaneCRC32(curve.path.c_str());
    int32_t script = 0;
    std::string message;
    if (curve.script.kind != SourceValue::kNull && !resolve(curve.script, script, message))
    {
        error = SourceError(source.path, curve.line, message);
        return false;
    }
    binding.script.SetInstanceID(script);
    size_t width = 1;
    switch (curve.kind)
    {
        case ClipSource::kPosition:
        case ClipSource::kRotation:
        case ClipSource::kScale:
            binding.classID = kTransformClass;
            binding.attribute = curve.kind == ClipSource::kPosition ? 1 : curve.kind == ClipSource::kRotation ? 2
                                                                                                              : 3;
            width = curve.kind == ClipSource::kRotation ? 4 : 3;
            break;
        case ClipSource::kFloat:
        case ClipSource::kObject:
            binding.classID = uint16_t(curve.classID);
            binding.attribute = TorvaneCRC32(curve.attribute.c_str());
            binding.isPPtrCurve = curve.kind == ClipSource::kObject ? 1 : 0;
            if (curve.classID == kAnimatorClass && curve.kind == ClipSource::kFloat)
            {
                made.slot = TorvaneBindingIDTable::Find(binding.attribute);
                if (made.slot >= 0)
                    binding.customType = kSlotCustomType;
            }
            else
                ApplyCustomBinding(curve.classID, curve.attribute, binding);
            break;
    }
    made.values.resize(width);
    for (const ClipSource::Key& key : curve.keys)
    {
        for (size_t c = 0; c < width; ++c)
        {
            ValueCurve& value = made.values[c];
            value.times.push_back(key.time);
            if (curve.kind == ClipSource::kObject)
            {
                // An object key is the index of its reference in the mapping, held until the next key.
                int32_t target = 0;
                if (!resolve(key.object, target, message))
                {
                    error = SourceError(source.path, key.object.line != 0 ? key.object.line : curve.line, message);
                    return false;
                }
                value.values.push_back(float(mapping.size()));
                mapping.push_back(PPtr<Object>(target));
                value.inSlopes.push_back(std::numeric_limits<float>::infinity());
                value.outSlopes.push_back(std::numeric_limits<float>::infinity());
            }
            else
            {
                value.values.push_back(key.value[c]);
                value.inSlopes.push_back(key.inSlope[c]);
                value.outSlopes.push_back(key.outSlope[c]);
            }
        }
    }
    return true;
}

// A dense clip: every streamed curve sampled at the clip's rate from start to stop, one row of
// samples a frame. The curves are then no longer streamed.
bool SampleDenseClip(const ClipSource& source, const AnimationClip& clip, memory::Allocator& allocator, Clip* curves,
                     std::vector<const ValueCurve*>& streamed, float start, float stop, std::string& error)
{
    if (!(clip.GetSampleRate() > 0.0f))
    {
        error = source.path + ": a dense clip needs a sample rate above 0";
        return false;
    }
    DenseClip& dense = curves->m_DenseClip;
    const float rate = clip.GetSampleRate();
    const int32_t frames = int32_t(std::ceil((stop - start) * rate)) + 1;
    float* samples = NewBlobArray<float>(allocator, size_t(frames) * streamed.size());
    for (int32_t f = 0; f < frames; ++f)
        for (size_t k = 0; k < streamed.size(); ++k)
            samples[size_t(f) * streamed.size() + k] = streamed[k]->Evaluate(start + float(f) / rate);
    dense.m_FrameCount = frames;
    dense.m_CurveCount = uint32_t(streamed.size());
    dense.m_SampleRate = rate;
    dense.m_BeginTime = start;
    dense.m_SampleArray.Set(samples);
    dense.m_SampleArraySize = uint32_t(size_t(frames) * streamed.size());
    streamed.clear();
    return true;
}

// The streamed curves' frames and the constant values, copied into the clip's blob.
void StoreCurveData(memory::Allocator& allocator, Clip* curves, const std::vector<const ValueCurve*>& streamed,
                    const std::vector<float>& constants, float start)
{
    const std::vector<uint32_t> words = StreamFrames(streamed, start);
    StreamedClip& stream = curves->m_StreamedClip;
    stream.curveCount = uint32_t(streamed.size());
    if (!streamed.empty())
    {
        uint32_t* data = NewBlobArray<uint32_t>(allocator, words.size());
        std::copy(words.begin(), words.end(), data);
        stream.data.Set(data);
        stream.dataSize = uint32_t(words.size());
    }
    if (!constants.empty())
    {
        float* data = NewBlobArray<float>(allocator, constants.size());
        std::copy(constants.begin(), constants.end(), data);
        curves->m_ConstantClip.data.Set(data);
        curves->m_ConstantClip.dataSize = uint32_t(constants.size());
    }
}
} // namespace

bool BuildMuscleClip(const ClipSource& source, AnimationClip& clip, const ClipReferenceResolver& resolve, std::string& error)
{
    BuildTorvaneCRCTable();
    TorvaneBindingIDTable::Build();
    std::vector<ClipBinding> bindings;
    dynamic_array<PPtr<Object>>& mapping = clip.GetPPtrCurveMapping();
    mapping.clear();
    float start = std::numeric_limits<float>::infinity();
    float stop = -std::numeric_limits<float>::infinity();
    for (const ClipSource::Curve& curve : source.curves)
    {
        if (curve.keys.empty())
            continue;
        ClipBinding made;
        if (!MakeClipBinding(source, curve, resolve, mapping, made, error))
            return false;
        start = std::min(start, curve.keys.front().time);
        stop = std::max(stop, curve.keys.back().time);
        bindings.push_back(std::move(made));
    }
    if (bindings.empty())
        start = stop = 0.0f;
    // Animated values first: the curve numbering is streamed, then constant.
    std::stable_partition(bindings.begin(), bindings.end(), [](const ClipBinding& binding) { return !binding.IsConstant(); });

    memory::Allocator& allocator = clip.GetBlobAllocator();
    ClipMuscleConstant& constant = *clip.EnsureMuscleClip();
    Clip* curves = NewBlobArray<Clip>(allocator, 1);
    if (curves == nullptr)
    {
        error = source.path + ": no memory for the clip's muscle clip";
        return false;
    }
    std::vector<const ValueCurve*> streamed;
    std::vector<float> constants;
    std::vector<float> startValues, stopValues;
    dynamic_array<GenericBinding>& generic = clip.GetGenericBindings();
    generic.clear();
    for (const ClipBinding& binding : bindings)
    {
        generic.push_back(binding.binding);
        if (binding.slot >= 0)
            constant.m_IndexArray[binding.slot] = int32_t(startValues.size());
        for (const ValueCurve& value : binding.values)
        {
            if (binding.IsConstant())
                constants.push_back(value.values.front());
            else
                streamed.push_back(&value);
            startValues.push_back(value.Evaluate(start));
            stopValues.push_back(value.Evaluate(stop));
        }
    }
    if (source.dense && !streamed.empty() && !SampleDenseClip(source, clip, allocator, curves, streamed, start, stop, error))
        return false;
    StoreCurveData(allocator, curves, streamed, constants, start);
    constant.m_Clip.Set(curves);
    if (!startValues.empty())
    {
        ValueDelta* deltas = NewBlobArray<ValueDelta>(allocator, startValues.size());
        for (size_t i = 0; i < startValues.size(); ++i)
            deltas[i] = ValueDelta{startValues[i], stopValues[i]};
        constant.m_ValueArrayDelta.Set(deltas);
        constant.m_ValueArrayDeltaCount = uint32_t(startValues.size());
    }
    constant.m_StartTime = start;
    constant.m_StopTime = stop;
    constant.m_LoopTime = clip.GetWrapMode() == kLoopWrapMode;
    constant.m_LoopBlend = source.loopPose;
    constant.m_Mirror = source.mirror;
    FillPoses(constant, startValues, stopValues);
    clip.SetMuscleClipSize(uint32_t(clip.GetBlobAllocator().GetUsedSize()));
    return true;
}
