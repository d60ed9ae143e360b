#include "Runtime/Animation/Torvane/ValueArrayBlending.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
enum VectorKind
{
    kPositions,
    kQuaternions,
    kScales
};

float4 Add(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

float4 Scale(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}

float4 Sub(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// q scaled in its vector part by w: about w times its turn.
float4 ScaledTurn(const float4& q, float w)
{
    return QuatNormalize(float4(w * q.x, w * q.y, w * q.z, q.w));
}

template<class T>
T* Values(const OffsetPtr<T>& pointer, uint32_t count)
{
    return count == 0 || pointer.IsNull() ? nullptr : pointer.Get();
}

template<class T>
const T* ConstValues(const OffsetPtr<T>& pointer, uint32_t count)
{
    return count == 0 || pointer.IsNull() ? nullptr : pointer.Get();
}

struct MaskArray
{
    bool* bytes;
    uint32_t count;
};

// The mask arrays in the order ints, floats, positions, quaternions, scales.
void MaskArrays(ValueArrayMask& mask, MaskArray (&arrays)[5])
{
    arrays[0] = {Values(mask.m_IntValues, mask.m_IntCount), mask.m_IntCount};
    arrays[1] = {Values(mask.m_FloatValues, mask.m_FloatCount), mask.m_FloatCount};
    arrays[2] = {Values(mask.m_PositionValues, mask.m_PositionCount), mask.m_PositionCount};
    arrays[3] = {Values(mask.m_QuaternionValues, mask.m_QuaternionCount), mask.m_QuaternionCount};
    arrays[4] = {Values(mask.m_ScaleValues, mask.m_ScaleCount), mask.m_ScaleCount};
}

template<class Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Combine&& combine)
{
    MaskArray to[5], from[5];
    MaskArrays(destination, to);
    MaskArrays(const_cast<ValueArrayMask&>(source), from);
    for (int a = 0; a < 5; ++a)
        for (uint32_t i = 0; i < std::min(to[a].count, from[a].count); ++i)
            to[a].bytes[i] = combine(to[a].bytes[i], from[a].bytes[i]);
}

bool MaskByte(const OffsetPtr<bool>& bytes, uint32_t count, uint32_t i)
{
    return i < count && !bytes.IsNull() && bytes.Get()[i];
}

const float4* VectorsOf(const ValueArray& values, VectorKind kind, uint32_t& count)
{
    switch (kind)
    {
    case kPositions:
        count = values.m_PositionCount;
        return ConstValues(values.m_PositionValues, count);
    case kQuaternions:
        count = values.m_QuaternionCount;
        return ConstValues(values.m_QuaternionValues, count);
    default:
        count = values.m_ScaleCount;
        return ConstValues(values.m_ScaleValues, count);
    }
}

float4* VectorsOf(ValueArray& values, VectorKind kind, uint32_t& count)
{
    return const_cast<float4*>(VectorsOf(static_cast<const ValueArray&>(values), kind, count));
}

bool VectorMask(const ValueArrayMask& mask, VectorKind kind, uint32_t i)
{
    switch (kind)
    {
    case kPositions:
        return MaskByte(mask.m_PositionValues, mask.m_PositionCount, i);
    case kQuaternions:
        return MaskByte(mask.m_QuaternionValues, mask.m_QuaternionCount, i);
    default:
        return MaskByte(mask.m_ScaleValues, mask.m_ScaleCount, i);
    }
}

// Calls visit(kind, index) for every masked value of a kind (ints 0 and floats 1 as scalars).
template<class Visit>
void ForEachMaskedValue(const ValueArray& values, const ValueArrayMask& mask, Visit&& visit)
{
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        if (MaskByte(mask.m_IntValues, mask.m_IntCount, i))
            visit(-1, i);
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (MaskByte(mask.m_FloatValues, mask.m_FloatCount, i))
            visit(-2, i);
    for (VectorKind kind : {kPositions, kQuaternions, kScales})
    {
        uint32_t count = 0;
        VectorsOf(values, kind, count);
        for (uint32_t i = 0; i < count; ++i)
            if (VectorMask(mask, kind, i))
                visit(int(kind), i);
    }
}

void CopyWhere(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask, bool where)
{
    auto copy = [](auto* to, uint32_t toCount, const auto* from, uint32_t fromCount, const OffsetPtr<bool>& bytes, uint32_t byteCount,
                   bool wanted) {
        for (uint32_t i = 0; i < std::min(toCount, fromCount); ++i)
            if (MaskByte(bytes, byteCount, i) == wanted)
                to[i] = from[i];
    };
    copy(Values(destination.m_IntValues, destination.m_IntCount), destination.m_IntCount, ConstValues(source.m_IntValues, source.m_IntCount),
         source.m_IntCount, mask.m_IntValues, mask.m_IntCount, where);
    copy(Values(destination.m_FloatValues, destination.m_FloatCount), destination.m_FloatCount,
         ConstValues(source.m_FloatValues, source.m_FloatCount), source.m_FloatCount, mask.m_FloatValues, mask.m_FloatCount, where);
    copy(Values(destination.m_PositionValues, destination.m_PositionCount), destination.m_PositionCount,
         ConstValues(source.m_PositionValues, source.m_PositionCount), source.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount,
         where);
    copy(Values(destination.m_QuaternionValues, destination.m_QuaternionCount), destination.m_QuaternionCount,
         ConstValues(source.m_QuaternionValues, source.m_QuaternionCount), source.m_QuaternionCount, mask.m_QuaternionValues,
         mask.m_QuaternionCount, where);
    copy(Values(destination.m_ScaleValues, destination.m_ScaleCount), destination.m_ScaleCount,
         ConstValues(source.m_ScaleValues, source.m_ScaleCount), source.m_ScaleCount, mask.m_ScaleValues, mask.m_ScaleCount, where);
}

float SampleOrDefault(const float* curves, int16_t index, float fallback)
{
    return index < 0 ? fallback : curves[index];
}
} // namespace

void MaskFill(ValueArrayMask& mask, bool value)
{
    MaskArray arrays[5];
    MaskArrays(mask, arrays);
    for (const MaskArray& array : arrays)
        std::fill(array.bytes, array.bytes + (array.bytes != nullptr ? array.count : 0), value);
}

void MaskCopy(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool, bool b) { return b; });
}

void MaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool a, bool b) { return a || b; });
}

void MaskAnd(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool a, bool b) { return a && b; });
}

void MaskInvert(ValueArrayMask& mask)
{
    MaskArray arrays[5];
    MaskArrays(mask, arrays);
    for (const MaskArray& array : arrays)
        for (uint32_t i = 0; array.bytes != nullptr && i < array.count; ++i)
            array.bytes[i] = !array.bytes[i];
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, true);
}

void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, false);
}

void ValueArrayBlend(ValueArray& destination, const ValueArray* const* slots, const float* weights, uint32_t count, const ValueArray* defaults,
                     const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
        sum += weights[j];
    const float rest = defaults != nullptr && sum < 1.0f ? 1.0f - sum : 0.0f;
    ForEachMaskedValue(destination, mask, [&](int kind, uint32_t i) {
        if (kind == -1)
        {
            // The heaviest slot's integer, the first on ties.
            uint32_t best = 0;
            for (uint32_t j = 1; j < count; ++j)
                if (weights[j] > weights[best])
                    best = j;
            if (count != 0 && i < slots[best]->m_IntCount)
                destination.m_IntValues.Get()[i] = slots[best]->m_IntValues.Get()[i];
            return;
        }
        if (kind == -2)
        {
            float value = rest != 0.0f && i < defaults->m_FloatCount ? rest * defaults->m_FloatValues.Get()[i] : 0.0f;
            for (uint32_t j = 0; j < count; ++j)
                if (i < slots[j]->m_FloatCount)
                    value += weights[j] * slots[j]->m_FloatValues.Get()[i];
            destination.m_FloatValues.Get()[i] = value;
            return;
        }
        const auto vectorKind = VectorKind(kind);
        uint32_t destinationCount = 0;
        float4& out = VectorsOf(destination, vectorKind, destinationCount)[i];
        float4 value;
        auto add = [&](const float4& v, float w) {
            if (vectorKind == kQuaternions && Dot(value, v) < 0.0f)
                w = -w;
            value = Add(value, Scale(v, w));
        };
        for (uint32_t j = 0; j < count; ++j)
        {
            uint32_t slotCount = 0;
            const float4* slot = VectorsOf(*slots[j], vectorKind, slotCount);
            if (i < slotCount)
                add(slot[i], weights[j]);
        }
        uint32_t defaultCount = 0;
        const float4* fallback = defaults != nullptr ? VectorsOf(*defaults, vectorKind, defaultCount) : nullptr;
        if (rest != 0.0f && i < defaultCount)
            add(fallback[i], rest);
        out = vectorKind == kQuaternions ? QuatNormalize(value) : value;
    });
}

void ValueArrayLayerBlend(ValueArray& output, const ValueArray& layer, const ValueArray& defaults, const ValueArrayMask& layerMask,
                          bool additive, ValueArrayMask& untouched, float weight)
{
    const float w = weight;
    ForEachMaskedValue(output, layerMask, [&](int kind, uint32_t i) {
        if (kind == -1)
        {
            const bool fresh = MaskByte(untouched.m_IntValues, untouched.m_IntCount, i);
            int32_t& out = output.m_IntValues.Get()[i];
            const int32_t base = fresh && i < defaults.m_IntCount ? defaults.m_IntValues.Get()[i] : out;
            out = w > 0.5f && i < layer.m_IntCount ? layer.m_IntValues.Get()[i] : base;
            if (fresh)
                untouched.m_IntValues.Get()[i] = false;
            return;
        }
        if (kind == -2)
        {
            const bool fresh = MaskByte(untouched.m_FloatValues, untouched.m_FloatCount, i);
            float& out = output.m_FloatValues.Get()[i];
            const float base = fresh && i < defaults.m_FloatCount ? defaults.m_FloatValues.Get()[i] : out;
            const float v = i < layer.m_FloatCount ? layer.m_FloatValues.Get()[i] : base;
            out = additive ? w * v + base : (w >= 1.0f ? v : w * v + (1.0f - w) * base);
            if (fresh)
                untouched.m_FloatValues.Get()[i] = false;
            return;
        }
        const auto vectorKind = VectorKind(kind);
        bool* freshBytes = nullptr;
        uint32_t freshCount = 0;
        switch (vectorKind)
        {
        case kPositions:
            freshBytes = Values(untouched.m_PositionValues, untouched.m_PositionCount), freshCount = untouched.m_PositionCount;
            break;
        case kQuaternions:
            freshBytes = Values(untouched.m_QuaternionValues, untouched.m_QuaternionCount), freshCount = untouched.m_QuaternionCount;
            break;
        default:
            freshBytes = Values(untouched.m_ScaleValues, untouched.m_ScaleCount), freshCount = untouched.m_ScaleCount;
            break;
        }
        const bool fresh = freshBytes != nullptr && i < freshCount && freshBytes[i];
        uint32_t count = 0;
        float4& out = VectorsOf(output, vectorKind, count)[i];
        uint32_t defaultCount = 0, layerCount = 0;
        const float4* fallback = VectorsOf(defaults, vectorKind, defaultCount);
        const float4* values = VectorsOf(layer, vectorKind, layerCount);
        const float4 base = fresh && i < defaultCount ? fallback[i] : out;
        float4 v = i < layerCount ? values[i] : base;
        if (vectorKind == kQuaternions)
        {
            if (additive)
                out = QuatMul(base, ScaledTurn(v, w));
            else if (w >= 1.0f)
                out = v;
            else
            {
                if (Dot(v, base) < 0.0f)
                    v = Scale(v, -1.0f);
                out = QuatNormalize(Add(base, Scale(Sub(v, base), w)));
            }
        }
        else
            out = additive ? Add(Scale(v, w), base) : (w >= 1.0f ? v : Add(base, Scale(Sub(v, base), w)));
        if (fresh)
            freshBytes[i] = false;
    });
}

void ValueArraySubtract(ValueArray& values, const ValueArray& reference, const ValueArrayMask& mask)
{
    ForEachMaskedValue(values, mask, [&](int kind, uint32_t i) {
        if (kind == -1)
            return;
        if (kind == -2)
        {
            if (i < reference.m_FloatCount)
                values.m_FloatValues.Get()[i] -= reference.m_FloatValues.Get()[i];
            return;
        }
        const auto vectorKind = VectorKind(kind);
        uint32_t count = 0, referenceCount = 0;
        float4& v = VectorsOf(values, vectorKind, count)[i];
        const float4* ref = VectorsOf(reference, vectorKind, referenceCount);
        if (i >= referenceCount)
            return;
        v = vectorKind == kQuaternions ? QuatNormalize(QuatMul(QuatConj(ref[i]), v)) : Sub(v, ref[i]);
    });
}

void ValueArrayLoopBlend(ValueArray& values, const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, float u)
{
    ForEachMaskedValue(values, mask, [&](int kind, uint32_t i) {
        if (kind == -1)
            return;
        if (kind == -2)
        {
            if (i < start.m_FloatCount && i < stop.m_FloatCount)
                values.m_FloatValues.Get()[i] += u * (start.m_FloatValues.Get()[i] - stop.m_FloatValues.Get()[i]);
            return;
        }
        const auto vectorKind = VectorKind(kind);
        uint32_t count = 0, startCount = 0, stopCount = 0;
        float4& v = VectorsOf(values, vectorKind, count)[i];
        const float4* first = VectorsOf(start, vectorKind, startCount);
        const float4* last = VectorsOf(stop, vectorKind, stopCount);
        if (i >= startCount || i >= stopCount)
            return;
        if (vectorKind == kQuaternions)
            v = QuatNormalize(QuatMul(v, ScaledTurn(QuatMul(QuatConj(last[i]), first[i]), u)));
        else
            v = Add(v, Scale(Sub(first[i], last[i]), u));
    });
}

void BindCurveValues(const float* curves, const AnimationSetClip& clip, uint32_t stride, const ValueArray& defaults,
                     bool unboundWritten, ValueArray& values, ValueArrayMask& clipMask)
{
    const int16_t* maps[3] = {clip.m_PositionCurveMap, clip.m_RotationCurveMap, clip.m_ScaleCurveMap};
    for (VectorKind kind : {kPositions, kQuaternions, kScales})
    {
        uint32_t count = 0, defaultCount = 0;
        float4* out = VectorsOf(values, kind, count);
        const float4* fallback = VectorsOf(defaults, kind, defaultCount);
        bool* bytes = kind == kPositions     ? Values(clipMask.m_PositionValues, clipMask.m_PositionCount)
                      : kind == kQuaternions ? Values(clipMask.m_QuaternionValues, clipMask.m_QuaternionCount)
                                             : Values(clipMask.m_ScaleValues, clipMask.m_ScaleCount);
        for (uint32_t i = 0; i < count; ++i)
        {
            const int16_t index = maps[kind] != nullptr ? maps[kind][i] : -1;
            if (index < 0)
            {
                if (i < defaultCount)
                    out[i] = fallback[i];
            }
            else if (kind == kQuaternions)
                out[i] = float4(curves[index], curves[index + 1], curves[index + 2], curves[index + 3]);
            else
                out[i] = float4(curves[index], curves[index + 1], curves[index + 2], kind == kScales ? 1.0f : 0.0f);
            if (bytes != nullptr)
                bytes[i] = index >= 0 || unboundWritten;
        }
    }
    float* floats = Values(values.m_FloatValues, values.m_FloatCount);
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int16_t index = clip.m_FloatCurveMap != nullptr ? clip.m_FloatCurveMap[i] : -1;
        const float fallback = i < defaults.m_FloatCount ? defaults.m_FloatValues.Get()[i] : floats[i];
        floats[i] = SampleOrDefault(curves, index, fallback);
        if (i < clipMask.m_FloatCount)
            clipMask.m_FloatValues.Get()[i] = index >= 0 || unboundWritten;
    }
    int32_t* integers = Values(values.m_IntValues, values.m_IntCount);
    const auto* references = reinterpret_cast<const uint8_t*>(clip.m_ObjectReferences);
    const uint32_t referenceCount = references != nullptr ? clip.m_ObjectReferenceCount : 0;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int16_t index = clip.m_IntCurveMap != nullptr ? clip.m_IntCurveMap[i] : -1;
        if (index < 0)
        {
            if (i < defaults.m_IntCount)
                integers[i] = defaults.m_IntValues.Get()[i];
        }
        else
        {
            // A value outside the clip's reference table names no object.
            const float value = curves[index];
            const uint64_t offset = value >= 0.0f && value < float(referenceCount) ? uint64_t(uint32_t(value)) * stride : UINT64_MAX;
            int32_t id = 0;
            if (references != nullptr && offset != UINT64_MAX && offset + sizeof(id) <= uint64_t(referenceCount) * sizeof(PPtr<Object>))
                std::memcpy(&id, references + offset, sizeof(id));
            integers[i] = id;
        }
        if (i < clipMask.m_IntCount)
            clipMask.m_IntValues.Get()[i] = index >= 0 || unboundWritten;
    }
}

void ReadStartStopValues(const ClipMuscleConstant& clip, const AnimationSetClip& entry, const ValueArrayMask& clipMask, ValueArray& start,
                         ValueArray& stop)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.IsNull() ? nullptr : clip.m_ValueArrayDelta.Get();
    const uint32_t deltaCount = deltas != nullptr ? clip.m_ValueArrayDeltaCount : 0;
    auto read = [&](int16_t index, int component, bool isStop) {
        const int32_t curve = int32_t(index) + component;
        if (curve < 0 || uint32_t(curve) >= deltaCount)
            return 0.0f;
        return isStop ? deltas[curve].m_Stop : deltas[curve].m_Start;
    };
    const int16_t* maps[3] = {entry.m_PositionCurveMap, entry.m_RotationCurveMap, entry.m_ScaleCurveMap};
    for (VectorKind kind : {kPositions, kQuaternions, kScales})
    {
        uint32_t startCount = 0, stopCount = 0;
        float4* first = VectorsOf(start, kind, startCount);
        float4* last = VectorsOf(stop, kind, stopCount);
        for (uint32_t i = 0; i < std::min(startCount, stopCount); ++i)
        {
            const int16_t index = maps[kind] != nullptr ? maps[kind][i] : -1;
            if (!VectorMask(clipMask, kind, i) || index < 0)
                continue;
            for (bool isStop : {false, true})
            {
                float4& out = isStop ? last[i] : first[i];
                out = float4(read(index, 0, isStop), read(index, 1, isStop), read(index, 2, isStop),
                             kind == kQuaternions ? read(index, 3, isStop) : (kind == kScales ? 1.0f : 0.0f));
            }
        }
    }
    for (uint32_t i = 0; i < std::min(start.m_FloatCount, stop.m_FloatCount); ++i)
    {
        const int16_t index = entry.m_FloatCurveMap != nullptr ? entry.m_FloatCurveMap[i] : -1;
        if (!MaskByte(clipMask.m_FloatValues, clipMask.m_FloatCount, i) || index < 0)
            continue;
        start.m_FloatValues.Get()[i] = read(index, 0, false);
        stop.m_FloatValues.Get()[i] = read(index, 0, true);
    }
}

void WriteCurveDrivenParameters(const AnimationSet& set, const ValueArrayConstant& parameters, const ValueArrayConstant& animated,
                                const ValueArray& output, ValueArray& parameterValues)
{
    const ValueConstant* parameterRecords = parameters.m_Count != 0 ? parameters.m_ValueArray.Get() : nullptr;
    const ValueConstant* animatedRecords = animated.m_Count != 0 ? animated.m_ValueArray.Get() : nullptr;
    for (uint32_t p = 0; p < std::min(parameters.m_Count, set.m_ParameterCount); ++p)
    {
        const int32_t a = set.m_AdditionalIndexArray != nullptr ? set.m_AdditionalIndexArray[p] : -1;
        if (a < 0 || uint32_t(a) >= animated.m_Count)
            continue;
        const ValueConstant& to = parameterRecords[p];
        const ValueConstant& from = animatedRecords[a];
        if (to.m_Type != from.m_Type)
            continue;
        auto copy = [&](auto* destination, uint32_t destinationCount, const auto* source, uint32_t sourceCount) {
            if (to.m_Index < destinationCount && from.m_Index < sourceCount)
                destination[to.m_Index] = source[from.m_Index];
        };
        switch (to.m_Type)
        {
        case kFloatType:
            copy(Values(parameterValues.m_FloatValues, parameterValues.m_FloatCount), parameterValues.m_FloatCount,
                 ConstValues(output.m_FloatValues, output.m_FloatCount), output.m_FloatCount);
            break;
        case kInt32Type:
            copy(Values(parameterValues.m_IntValues, parameterValues.m_IntCount), parameterValues.m_IntCount,
                 ConstValues(output.m_IntValues, output.m_IntCount), output.m_IntCount);
            break;
        case kBoolType:
        case kTriggerType:
            copy(Values(parameterValues.m_BoolValues, parameterValues.m_BoolCount), parameterValues.m_BoolCount,
                 ConstValues(output.m_BoolValues, output.m_BoolCount), output.m_BoolCount);
            break;
        case kPositionType:
        case kQuaternionType:
        case kScaleType:
        {
            const VectorKind kind = to.m_Type == kPositionType ? kPositions : to.m_Type == kQuaternionType ? kQuaternions : kScales;
            uint32_t destinationCount = 0, sourceCount = 0;
            float4* destination = VectorsOf(parameterValues, kind, destinationCount);
            const float4* source = VectorsOf(output, kind, sourceCount);
            copy(destination, destinationCount, source, sourceCount);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace animation
} // namespace torvane
