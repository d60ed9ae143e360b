#include "Runtime/Animation/Torvane/ValueArrayBlending.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/XformMath.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"

namespace torvane
{
namespace animation
{
namespace
{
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

// One typed array resolved once: every pass runs over plain pointers. An array without storage
// counts as empty.
template<class T>
struct Span
{
    T* data = nullptr;
    uint32_t count = 0;

    T& operator[](uint32_t i) const { return data[i]; }
};

template<class T>
Span<T> Write(const OffsetPtr<T>& pointer, uint32_t count)
{
    if (count == 0 || pointer.IsNull())
        return {};
    return {pointer.Get(), count};
}

template<class T>
Span<const T> Read(const OffsetPtr<T>& pointer, uint32_t count)
{
    if (count == 0 || pointer.IsNull())
        return {};
    return {pointer.Get(), count};
}

bool IsSet(const Span<bool>& mask, uint32_t i)
{
    return i < mask.count && mask.data[i];
}

bool IsSet(const Span<const bool>& mask, uint32_t i)
{
    return i < mask.count && mask.data[i];
}

// The vector arrays; a pass over them runs once per kind.
enum VectorKind
{
    kPositions,
    kQuaternions,
    kScales
};
constexpr VectorKind kVectorKinds[] = {kPositions, kQuaternions, kScales};

Span<float4> Vectors(ValueArray& values, VectorKind kind)
{
    switch (kind)
    {
    case kPositions:
        return Write(values.m_PositionValues, values.m_PositionCount);
    case kQuaternions:
        return Write(values.m_QuaternionValues, values.m_QuaternionCount);
    default:
        return Write(values.m_ScaleValues, values.m_ScaleCount);
    }
}

Span<const float4> Vectors(const ValueArray& values, VectorKind kind)
{
    switch (kind)
    {
    case kPositions:
        return Read(values.m_PositionValues, values.m_PositionCount);
    case kQuaternions:
        return Read(values.m_QuaternionValues, values.m_QuaternionCount);
    default:
        return Read(values.m_ScaleValues, values.m_ScaleCount);
    }
}

// Passes resolve a kind's other arrays only when the array they write has values of it.
uint32_t VectorCount(const ValueArray& values, VectorKind kind)
{
    return kind == kPositions ? values.m_PositionCount : kind == kQuaternions ? values.m_QuaternionCount : values.m_ScaleCount;
}

Span<bool> VectorMask(ValueArrayMask& mask, VectorKind kind)
{
    switch (kind)
    {
    case kPositions:
        return Write(mask.m_PositionValues, mask.m_PositionCount);
    case kQuaternions:
        return Write(mask.m_QuaternionValues, mask.m_QuaternionCount);
    default:
        return Write(mask.m_ScaleValues, mask.m_ScaleCount);
    }
}

Span<const bool> VectorMask(const ValueArrayMask& mask, VectorKind kind)
{
    switch (kind)
    {
    case kPositions:
        return Read(mask.m_PositionValues, mask.m_PositionCount);
    case kQuaternions:
        return Read(mask.m_QuaternionValues, mask.m_QuaternionCount);
    default:
        return Read(mask.m_ScaleValues, mask.m_ScaleCount);
    }
}

// The mask arrays in the order ints, floats, positions, quaternions, scales.
struct MaskArrays
{
    Span<bool> arrays[5];

    explicit MaskArrays(ValueArrayMask& mask)
        : arrays{Write(mask.m_IntValues, mask.m_IntCount), Write(mask.m_FloatValues, mask.m_FloatCount),
                 Write(mask.m_PositionValues, mask.m_PositionCount), Write(mask.m_QuaternionValues, mask.m_QuaternionCount),
                 Write(mask.m_ScaleValues, mask.m_ScaleCount)}
    {
    }
};

template<class Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Combine&& combine)
{
    const MaskArrays to(destination);
    const MaskArrays from(const_cast<ValueArrayMask&>(source));
    for (int a = 0; a < 5; ++a)
    {
        const uint32_t n = std::min(to.arrays[a].count, from.arrays[a].count);
        bool* out = to.arrays[a].data;
        const bool* in = from.arrays[a].data;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = combine(out[i], in[i]);
    }
}

// to[i] = from[i] wherever the mask byte (0 past the mask's end) equals wanted.
template<class T>
void CopySelected(Span<T> to, Span<const T> from, Span<const bool> mask, bool wanted)
{
    const uint32_t n = std::min(to.count, from.count);
    const uint32_t masked = std::min(n, mask.count);
    for (uint32_t i = 0; i < masked; ++i)
        if (mask[i] == wanted)
            to[i] = from[i];
    if (!wanted)
        for (uint32_t i = masked; i < n; ++i)
            to[i] = from[i];
}

void CopyWhere(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask, bool where)
{
    if (destination.m_IntCount != 0)
        CopySelected(Write(destination.m_IntValues, destination.m_IntCount), Read(source.m_IntValues, source.m_IntCount),
                     Read(mask.m_IntValues, mask.m_IntCount), where);
    if (destination.m_FloatCount != 0)
        CopySelected(Write(destination.m_FloatValues, destination.m_FloatCount), Read(source.m_FloatValues, source.m_FloatCount),
                     Read(mask.m_FloatValues, mask.m_FloatCount), where);
    for (VectorKind kind : kVectorKinds)
        if (VectorCount(destination, kind) != 0)
            CopySelected(Vectors(destination, kind), Vectors(source, kind), VectorMask(mask, kind), where);
}

// to[i] = masked ? whereSet[i] : whereClear[i], each only where that source has the value.
template<class T>
void SelectValues(Span<T> to, Span<const T> whereSet, Span<const T> whereClear, Span<const bool> mask)
{
    for (uint32_t i = 0; i < to.count; ++i)
    {
        if (IsSet(mask, i))
        {
            if (i < whereSet.count)
                to[i] = whereSet[i];
        }
        else if (i < whereClear.count)
            to[i] = whereClear[i];
    }
}

// The weighted sum of the slots' vectors of one kind where the mask is set (then the defaults'
// share), quaternions summed on the running sum's side and normalised. Each value is summed in a
// register over a group of sources at a time.
void BlendVectors(ValueArray& destination, VectorKind kind, const ValueArray* const* slots, const float* weights, uint32_t count,
                  const ValueArray* defaults, float rest, Span<const bool> mask)
{
    constexpr uint32_t kGroup = 8;
    struct Source
    {
        Span<const float4> values;
        float weight;
    };
    const Span<float4> out = Vectors(destination, kind);
    const bool quaternions = kind == kQuaternions;
    const bool withDefaults = rest != 0.0f && defaults != nullptr;
    const uint32_t sources = count + (withDefaults ? 1 : 0);
    for (uint32_t first = 0; first == 0 || first < sources; first += kGroup)
    {
        Source group[kGroup];
        const uint32_t n = std::min(kGroup, sources - first);
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t j = first + k;
            group[k] = j < count ? Source{Vectors(*slots[j], kind), weights[j]} : Source{Vectors(*defaults, kind), rest};
        }
        const bool last = first + kGroup >= sources;
        for (uint32_t i = 0; i < out.count; ++i)
        {
            if (!IsSet(mask, i))
                continue;
            float4 value = first == 0 ? float4() : out[i];
            for (uint32_t k = 0; k < n; ++k)
            {
                if (i >= group[k].values.count)
                    continue;
                const float4& v = group[k].values[i];
                const float w = quaternions && Dot(value, v) < 0.0f ? -group[k].weight : group[k].weight;
                value = Add(value, Scale(v, w));
            }
            out[i] = quaternions && last ? QuatNormalize(value) : value;
        }
    }
}

// Binds one kind of vectors from the curves: positions w 0, scales w 1, quaternions four curves.
void BindVectors(const float* curves, const int16_t* map, VectorKind kind, Span<const float4> fallback, bool unboundWritten,
                 Span<float4> out, Span<bool> bytes)
{
    const float w = kind == kScales ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < out.count; ++i)
    {
        const int16_t index = map != nullptr ? map[i] : -1;
        if (index < 0)
        {
            if (i < fallback.count)
                out[i] = fallback[i];
        }
        else if (kind == kQuaternions)
            out[i] = float4(curves[index], curves[index + 1], curves[index + 2], curves[index + 3]);
        else
            out[i] = float4(curves[index], curves[index + 1], curves[index + 2], w);
        if (i < bytes.count)
            bytes[i] = index >= 0 || unboundWritten;
    }
}

// The object a curve's value names in the clip's reference table, in strides of the given bytes;
// a value outside the table names no object (0).
int32_t ReferencedObjectID(float value, const AnimationSetClip& clip, uint32_t stride)
{
    const auto* references = reinterpret_cast<const uint8_t*>(clip.m_ObjectReferences);
    const uint32_t referenceCount = references != nullptr ? clip.m_ObjectReferenceCount : 0;
    const uint64_t offset = value >= 0.0f && value < float(referenceCount) ? uint64_t(uint32_t(value)) * stride : UINT64_MAX;
    int32_t id = 0;
    if (references != nullptr && offset != UINT64_MAX && offset + sizeof(id) <= uint64_t(referenceCount) * sizeof(PPtr<Object>))
        std::memcpy(&id, references + offset, sizeof(id));
    return id;
}

// Four lanes for the curve blend's sums: each lane's product and sum is the one the scalar
// float4 arithmetic above computes, and dot products still add their lanes in x, y, z, w order.
using Lanes = FloatLanes;

Lanes LanesOf(const float4& v)
{
    Lanes lanes;
    std::memcpy(&lanes, &v, sizeof(lanes));
    return lanes;
}

float4 Float4Of(Lanes lanes)
{
    float4 v;
    std::memcpy(&v, &lanes, sizeof(v));
    return v;
}

float LaneDot(Lanes a, Lanes b)
{
    const Lanes products = a * b;
    return products[0] + products[1] + products[2] + products[3];
}

void StoreLanes(float4& to, Lanes lanes)
{
    std::memcpy(&to, &lanes, sizeof(to));
}

// v with its fourth lane replaced by fourth, masked rather than shuffled in.
Lanes WithFourth(Lanes v, float fourth)
{
    using Bits = uint32_t __attribute__((vector_size(16)));
    uint32_t fourthBits;
    std::memcpy(&fourthBits, &fourth, sizeof(fourthBits));
    return Lanes((Bits(v) & Bits{~0u, ~0u, ~0u, 0u}) | Bits{0u, 0u, 0u, fourthBits});
}

// QuatNormalize in lanes, with the same squares summed in the same order.
Lanes NormalizedLanes(Lanes q)
{
    const float lengthSquared = LaneDot(q, q);
    if (lengthSquared == 0.0f)
        return Lanes{0.0f, 0.0f, 0.0f, 1.0f};
    return q * (1.0f / std::sqrt(lengthSquared));
}

// One kind of vectors of a slot bound and added into the sums, in the order and with the
// quaternion sign rule of BlendVectors; the first slot starts from zero.
template<VectorKind kind>
void AccumulateVectors(const CurveBlend& blend, bool first, float weight, const float* curves, const int16_t* map,
                       Span<const float4> fallback, bool unboundWritten, Span<float4> sums, Span<bool> written)
{
    const float fourth = kind == kScales ? 1.0f : 0.0f;
    const uint32_t n = std::min({sums.count, fallback.count, written.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int16_t index = map != nullptr ? map[i] : -1;
        Lanes v;
        if (index < 0)
            v = LanesOf(fallback[i]);
        else
            v = Lanes{curves[index], curves[index + 1], curves[index + 2], kind == kQuaternions ? curves[index + 3] : fourth};
        if (blend.copy)
            sums[i] = Float4Of(v);
        else
        {
            const Lanes value = first ? Lanes{0.0f, 0.0f, 0.0f, 0.0f} : LanesOf(sums[i]);
            const float sided = kind == kQuaternions && LaneDot(value, v) < 0.0f ? -weight : weight;
            const Lanes scaled = v * sided;
            sums[i] = Float4Of(value + scaled);
        }
        const bool wrote = index >= 0 || unboundWritten;
        written[i] = first ? wrote : (written[i] || wrote);
    }
}

// Where the layer mask lets a value through: past a mask array's end every value passes.
bool Passes(Span<const bool> layerMask, uint32_t i)
{
    return i >= layerMask.count || layerMask.data[i];
}

// The finished value of a kind: kept where any slot wrote, shown where the layer mask passes.
template<class T, class Finish>
void FinishValues(bool anyWrote, Span<const T> sums, Span<const T> defaults, Span<const bool> layerMask, Span<T> output, Span<T> kept,
                  Span<bool> written, Span<bool> untouched, Finish&& finish)
{
    const uint32_t n = std::min({output.count, sums.count, defaults.count, kept.count, written.count, untouched.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool wrote = anyWrote && written[i];
        const bool shown = wrote && Passes(layerMask, i);
        const T value = wrote ? finish(sums[i], defaults[i]) : defaults[i];
        kept[i] = value;
        output[i] = shown ? value : defaults[i];
        written[i] = shown;
        untouched[i] = !shown;
    }
}
} // namespace

bool HaveSameShape(const ValueArray& values, const ValueArray& other)
{
    return values.m_IntCount == other.m_IntCount && values.m_FloatCount == other.m_FloatCount && values.m_PositionCount == other.m_PositionCount &&
           values.m_QuaternionCount == other.m_QuaternionCount && values.m_ScaleCount == other.m_ScaleCount;
}

bool HaveSameShape(const ValueArray& values, const ValueArrayMask& mask)
{
    return values.m_IntCount == mask.m_IntCount && values.m_FloatCount == mask.m_FloatCount && values.m_PositionCount == mask.m_PositionCount &&
           values.m_QuaternionCount == mask.m_QuaternionCount && values.m_ScaleCount == mask.m_ScaleCount;
}

void MaskFill(ValueArrayMask& mask, bool value)
{
    for (const Span<bool>& bytes : MaskArrays(mask).arrays)
        std::fill_n(bytes.data, bytes.count, value);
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
    for (const Span<bool>& bytes : MaskArrays(mask).arrays)
        for (uint32_t i = 0; i < bytes.count; ++i)
            bytes[i] = !bytes[i];
}

bool MaskPassesAll(const ValueArrayMask& mask)
{
    const Span<const bool> arrays[] = {Read(mask.m_BoolValues, mask.m_BoolCount),         Read(mask.m_IntValues, mask.m_IntCount),
                                       Read(mask.m_FloatValues, mask.m_FloatCount),       Read(mask.m_PositionValues, mask.m_PositionCount),
                                       Read(mask.m_QuaternionValues, mask.m_QuaternionCount), Read(mask.m_ScaleValues, mask.m_ScaleCount)};
    return std::all_of(std::begin(arrays), std::end(arrays),
                       [](const Span<const bool>& bytes) { return std::all_of(bytes.data, bytes.data + bytes.count, [](bool b) { return b; }); });
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, true);
}

void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, false);
}

void ValueArraySelect(const ValueArray& whereSet, const ValueArray& whereClear, ValueArray& destination, const ValueArrayMask& mask)
{
    if (destination.m_IntCount != 0)
        SelectValues(Write(destination.m_IntValues, destination.m_IntCount), Read(whereSet.m_IntValues, whereSet.m_IntCount),
                     Read(whereClear.m_IntValues, whereClear.m_IntCount), Read(mask.m_IntValues, mask.m_IntCount));
    if (destination.m_FloatCount != 0)
        SelectValues(Write(destination.m_FloatValues, destination.m_FloatCount), Read(whereSet.m_FloatValues, whereSet.m_FloatCount),
                     Read(whereClear.m_FloatValues, whereClear.m_FloatCount), Read(mask.m_FloatValues, mask.m_FloatCount));
    for (VectorKind kind : kVectorKinds)
        if (VectorCount(destination, kind) != 0)
            SelectValues(Vectors(destination, kind), Vectors(whereSet, kind), Vectors(whereClear, kind), VectorMask(mask, kind));
}

void ValueArrayBlend(ValueArray& destination, const ValueArray* const* slots, const float* weights, uint32_t count, const ValueArray* defaults,
                     const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
        sum += weights[j];
    const float rest = defaults != nullptr && sum < 1.0f ? 1.0f - sum : 0.0f;
    // Integers: the heaviest slot's, the first on ties.
    const Span<int32_t> ints = Write(destination.m_IntValues, destination.m_IntCount);
    if (count != 0 && ints.count != 0)
    {
        uint32_t best = 0;
        for (uint32_t j = 1; j < count; ++j)
            if (weights[j] > weights[best])
                best = j;
        CopySelected(ints, Read(slots[best]->m_IntValues, slots[best]->m_IntCount), Read(mask.m_IntValues, mask.m_IntCount), true);
    }
    // Floats: the defaults' share first, then the slots in order.
    if (destination.m_FloatCount != 0)
    {
        const Span<float> floats = Write(destination.m_FloatValues, destination.m_FloatCount);
        const Span<const bool> floatMask = Read(mask.m_FloatValues, mask.m_FloatCount);
        const Span<const float> floatDefaults = rest != 0.0f ? Read(defaults->m_FloatValues, defaults->m_FloatCount) : Span<const float>();
        for (uint32_t i = 0; i < floats.count; ++i)
            if (IsSet(floatMask, i))
                floats[i] = i < floatDefaults.count ? rest * floatDefaults[i] : 0.0f;
        for (uint32_t j = 0; j < count; ++j)
        {
            const Span<const float> from = Read(slots[j]->m_FloatValues, slots[j]->m_FloatCount);
            for (uint32_t i = 0; i < std::min(floats.count, from.count); ++i)
                if (IsSet(floatMask, i))
                    floats[i] += weights[j] * from[i];
        }
    }
    for (VectorKind kind : kVectorKinds)
        if (VectorCount(destination, kind) != 0)
            BlendVectors(destination, kind, slots, weights, count, defaults, rest, VectorMask(mask, kind));
}

void ValueArrayLayerBlend(ValueArray& output, const ValueArray& layer, const ValueArray& defaults, const ValueArrayMask& layerMask,
                          bool additive, ValueArrayMask& untouched, float weight)
{
    const float w = weight;
    if (output.m_IntCount != 0)
    {
        const Span<int32_t> out = Write(output.m_IntValues, output.m_IntCount);
        const Span<const int32_t> from = Read(layer.m_IntValues, layer.m_IntCount);
        const Span<const int32_t> fallback = Read(defaults.m_IntValues, defaults.m_IntCount);
        const Span<const bool> mask = Read(layerMask.m_IntValues, layerMask.m_IntCount);
        const Span<bool> fresh = Write(untouched.m_IntValues, untouched.m_IntCount);
        for (uint32_t i = 0; i < out.count; ++i)
        {
            if (!IsSet(mask, i))
                continue;
            const bool first = IsSet(fresh, i);
            const int32_t base = first && i < fallback.count ? fallback[i] : out[i];
            out[i] = w > 0.5f && i < from.count ? from[i] : base;
            if (first)
                fresh[i] = false;
        }
    }
    if (output.m_FloatCount != 0)
    {
        const Span<float> out = Write(output.m_FloatValues, output.m_FloatCount);
        const Span<const float> from = Read(layer.m_FloatValues, layer.m_FloatCount);
        const Span<const float> fallback = Read(defaults.m_FloatValues, defaults.m_FloatCount);
        const Span<const bool> mask = Read(layerMask.m_FloatValues, layerMask.m_FloatCount);
        const Span<bool> fresh = Write(untouched.m_FloatValues, untouched.m_FloatCount);
        for (uint32_t i = 0; i < out.count; ++i)
        {
            if (!IsSet(mask, i))
                continue;
            const bool first = IsSet(fresh, i);
            const float base = first && i < fallback.count ? fallback[i] : out[i];
            const float v = i < from.count ? from[i] : base;
            out[i] = additive ? w * v + base : (w >= 1.0f ? v : w * v + (1.0f - w) * base);
            if (first)
                fresh[i] = false;
        }
    }
    for (VectorKind kind : kVectorKinds)
    {
        if (VectorCount(output, kind) == 0)
            continue;
        const Span<float4> out = Vectors(output, kind);
        const Span<const float4> from = Vectors(layer, kind);
        const Span<const float4> fallback = Vectors(defaults, kind);
        const Span<const bool> mask = VectorMask(layerMask, kind);
        const Span<bool> fresh = VectorMask(untouched, kind);
        for (uint32_t i = 0; i < out.count; ++i)
        {
            if (!IsSet(mask, i))
                continue;
            const bool first = IsSet(fresh, i);
            const float4 base = first && i < fallback.count ? fallback[i] : out[i];
            float4 v = i < from.count ? from[i] : base;
            if (kind == kQuaternions)
            {
                if (additive)
                    out[i] = QuatMul(base, ScaledTurn(v, w));
                else if (w >= 1.0f)
                    out[i] = v;
                else
                {
                    if (Dot(v, base) < 0.0f)
                        v = Scale(v, -1.0f);
                    out[i] = QuatNormalize(Add(base, Scale(Sub(v, base), w)));
                }
            }
            else
                out[i] = additive ? Add(Scale(v, w), base) : (w >= 1.0f ? v : Add(base, Scale(Sub(v, base), w)));
            if (first)
                fresh[i] = false;
        }
    }
}

void ValueArraySubtract(ValueArray& values, const ValueArray& reference, const ValueArrayMask& mask)
{
    const Span<float> floats = Write(values.m_FloatValues, values.m_FloatCount);
    const Span<const float> referenceFloats = Read(reference.m_FloatValues, reference.m_FloatCount);
    const Span<const bool> floatMask = Read(mask.m_FloatValues, mask.m_FloatCount);
    for (uint32_t i = 0; i < std::min(floats.count, referenceFloats.count); ++i)
        if (IsSet(floatMask, i))
            floats[i] -= referenceFloats[i];
    for (VectorKind kind : kVectorKinds)
    {
        const Span<float4> out = Vectors(values, kind);
        const Span<const float4> ref = Vectors(reference, kind);
        const Span<const bool> bytes = VectorMask(mask, kind);
        for (uint32_t i = 0; i < std::min(out.count, ref.count); ++i)
            if (IsSet(bytes, i))
                out[i] = kind == kQuaternions ? QuatNormalize(QuatMul(QuatConj(ref[i]), out[i])) : Sub(out[i], ref[i]);
    }
}

void ValueArrayLoopBlend(ValueArray& values, const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, float u)
{
    const Span<float> floats = Write(values.m_FloatValues, values.m_FloatCount);
    const Span<const float> firstFloats = Read(start.m_FloatValues, start.m_FloatCount);
    const Span<const float> lastFloats = Read(stop.m_FloatValues, stop.m_FloatCount);
    const Span<const bool> floatMask = Read(mask.m_FloatValues, mask.m_FloatCount);
    for (uint32_t i = 0; i < std::min({floats.count, firstFloats.count, lastFloats.count}); ++i)
        if (IsSet(floatMask, i))
            floats[i] += u * (firstFloats[i] - lastFloats[i]);
    for (VectorKind kind : kVectorKinds)
    {
        const Span<float4> out = Vectors(values, kind);
        const Span<const float4> first = Vectors(start, kind);
        const Span<const float4> last = Vectors(stop, kind);
        const Span<const bool> bytes = VectorMask(mask, kind);
        for (uint32_t i = 0; i < std::min({out.count, first.count, last.count}); ++i)
        {
            if (!IsSet(bytes, i))
                continue;
            if (kind == kQuaternions)
                out[i] = QuatNormalize(QuatMul(out[i], ScaledTurn(QuatMul(QuatConj(last[i]), first[i]), u)));
            else
                out[i] = Add(out[i], Scale(Sub(first[i], last[i]), u));
        }
    }
}

void BindCurveValues(const float* curves, const AnimationSetClip& clip, uint32_t stride, const ValueArray& defaults,
                     bool unboundWritten, ValueArray& values, ValueArrayMask& clipMask)
{
    const int16_t* maps[3] = {clip.m_PositionCurveMap, clip.m_RotationCurveMap, clip.m_ScaleCurveMap};
    for (VectorKind kind : kVectorKinds)
        if (VectorCount(values, kind) != 0)
            BindVectors(curves, maps[kind], kind, Vectors(defaults, kind), unboundWritten, Vectors(values, kind), VectorMask(clipMask, kind));
    const Span<float> floats = Write(values.m_FloatValues, values.m_FloatCount);
    const Span<const float> floatDefaults = floats.count != 0 ? Read(defaults.m_FloatValues, defaults.m_FloatCount) : Span<const float>();
    const Span<bool> floatBytes = floats.count != 0 ? Write(clipMask.m_FloatValues, clipMask.m_FloatCount) : Span<bool>();
    for (uint32_t i = 0; i < floats.count; ++i)
    {
        const int16_t index = clip.m_FloatCurveMap != nullptr ? clip.m_FloatCurveMap[i] : -1;
        if (index >= 0)
            floats[i] = curves[index];
        else if (i < floatDefaults.count)
            floats[i] = floatDefaults[i];
        if (i < floatBytes.count)
            floatBytes[i] = index >= 0 || unboundWritten;
    }
    const Span<int32_t> integers = Write(values.m_IntValues, values.m_IntCount);
    if (integers.count == 0)
        return;
    const Span<const int32_t> intDefaults = Read(defaults.m_IntValues, defaults.m_IntCount);
    const Span<bool> intBytes = Write(clipMask.m_IntValues, clipMask.m_IntCount);
    for (uint32_t i = 0; i < integers.count; ++i)
    {
        const int16_t index = clip.m_IntCurveMap != nullptr ? clip.m_IntCurveMap[i] : -1;
        if (index < 0)
        {
            if (i < intDefaults.count)
                integers[i] = intDefaults[i];
        }
        else
            integers[i] = ReferencedObjectID(curves[index], clip, stride);
        if (i < intBytes.count)
            intBytes[i] = index >= 0 || unboundWritten;
    }
}

void AccumulateCurveValues(const CurveBlend& blend, uint32_t slot, float weight, const float* curves, const AnimationSetClip& clip,
                           uint32_t stride, const ValueArray& fallback, bool unboundWritten, const ValueArray& defaults, ValueArray& result,
                           ValueArrayMask& written)
{
    const bool first = slot == 0;
    if (result.m_PositionCount != 0)
        AccumulateVectors<kPositions>(blend, first, weight, curves, clip.m_PositionCurveMap, Vectors(fallback, kPositions), unboundWritten,
                                      Vectors(result, kPositions), VectorMask(written, kPositions));
    if (result.m_QuaternionCount != 0)
        AccumulateVectors<kQuaternions>(blend, first, weight, curves, clip.m_RotationCurveMap, Vectors(fallback, kQuaternions),
                                        unboundWritten, Vectors(result, kQuaternions), VectorMask(written, kQuaternions));
    if (result.m_ScaleCount != 0)
        AccumulateVectors<kScales>(blend, first, weight, curves, clip.m_ScaleCurveMap, Vectors(fallback, kScales), unboundWritten,
                                   Vectors(result, kScales), VectorMask(written, kScales));
    if (result.m_FloatCount != 0)
    {
        const Span<float> sums = Write(result.m_FloatValues, result.m_FloatCount);
        const Span<const float> from = Read(fallback.m_FloatValues, fallback.m_FloatCount);
        const Span<bool> bytes = Write(written.m_FloatValues, written.m_FloatCount);
        // Floats take the defaults' share first, vectors last.
        const Span<const float> shares = blend.rest != 0.0f ? Read(defaults.m_FloatValues, defaults.m_FloatCount) : Span<const float>();
        const uint32_t n = std::min({sums.count, from.count, bytes.count});
        for (uint32_t i = 0; i < n; ++i)
        {
            const int16_t index = clip.m_FloatCurveMap != nullptr ? clip.m_FloatCurveMap[i] : -1;
            const float v = index >= 0 ? curves[index] : from[i];
            const float start = first ? (i < shares.count ? blend.rest * shares[i] : 0.0f) : sums[i];
            sums[i] = blend.copy ? v : start + weight * v;
            const bool wrote = index >= 0 || unboundWritten;
            bytes[i] = first ? wrote : (bytes[i] || wrote);
        }
    }
    if (result.m_IntCount != 0)
    {
        const Span<int32_t> integers = Write(result.m_IntValues, result.m_IntCount);
        const Span<const int32_t> from = Read(fallback.m_IntValues, fallback.m_IntCount);
        const Span<bool> bytes = Write(written.m_IntValues, written.m_IntCount);
        const uint32_t n = std::min({integers.count, from.count, bytes.count});
        for (uint32_t i = 0; i < n; ++i)
        {
            const int16_t index = clip.m_IntCurveMap != nullptr ? clip.m_IntCurveMap[i] : -1;
            if (slot == blend.intSlot)
                integers[i] = index >= 0 ? ReferencedObjectID(curves[index], clip, stride) : from[i];
            const bool wrote = index >= 0 || unboundWritten;
            bytes[i] = first ? wrote : (bytes[i] || wrote);
        }
    }
}

namespace
{
// FinishValues for one kind of vectors: the defaults' share last, then quaternions normalised, as
// a blend of the slots does; a copied slot as it is.
template<VectorKind kind>
void FinishVectors(const CurveBlend& blend, bool anyWrote, const ValueArray& defaults, const ValueArrayMask& passes, const ValueArray& result,
                   ValueArray& output, ValueArray& kept, ValueArrayMask& written, ValueArrayMask& untouched)
{
    const Span<float4> out = Vectors(output, kind);
    if (out.count == 0)
        return;
    const Span<const float4> sums = Vectors(result, kind);
    const Span<const float4> fallback = Vectors(defaults, kind);
    const Span<const bool> layerMask = VectorMask(passes, kind);
    const Span<float4> keep = Vectors(kept, kind);
    const Span<bool> wrote = VectorMask(written, kind);
    const Span<bool> fresh = VectorMask(untouched, kind);
    const uint32_t n = std::min({out.count, sums.count, fallback.count, keep.count, wrote.count, fresh.count});
    const bool blended = !blend.copy;
    const bool withDefaults = blended && blend.rest != 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool any = anyWrote && wrote[i];
        const bool shown = any && Passes(layerMask, i);
        float4 value = fallback[i];
        if (any)
        {
            value = sums[i];
            if (blended)
            {
                Lanes sum = LanesOf(value);
                if (withDefaults)
                {
                    const Lanes share = LanesOf(fallback[i]);
                    const float w = kind == kQuaternions && LaneDot(sum, share) < 0.0f ? -blend.rest : blend.rest;
                    const Lanes scaled = share * w;
                    sum = sum + scaled;
                }
                value = kind == kQuaternions ? QuatNormalize(Float4Of(sum)) : Float4Of(sum);
            }
        }
        keep[i] = value;
        out[i] = shown ? value : fallback[i];
        wrote[i] = shown;
        fresh[i] = !shown;
    }
}
} // namespace

void FinishCurveBlend(const CurveBlend& blend, const ValueArray& defaults, const ValueArrayMask* layerMask, const ValueArray& result,
                      ValueArray& output, ValueArray& kept, ValueArrayMask& written, ValueArrayMask& untouched)
{
    const bool anyWrote = blend.slots != 0;
    const ValueArrayMask none;
    const ValueArrayMask& passes = layerMask != nullptr ? *layerMask : none;
    const auto asIs = [](const auto& value, const auto&) { return value; };
    if (output.m_IntCount != 0)
        FinishValues(anyWrote, Read(result.m_IntValues, result.m_IntCount), Read(defaults.m_IntValues, defaults.m_IntCount),
                     Read(passes.m_IntValues, passes.m_IntCount), Write(output.m_IntValues, output.m_IntCount),
                     Write(kept.m_IntValues, kept.m_IntCount), Write(written.m_IntValues, written.m_IntCount),
                     Write(untouched.m_IntValues, untouched.m_IntCount), asIs);
    if (output.m_FloatCount != 0)
        FinishValues(anyWrote, Read(result.m_FloatValues, result.m_FloatCount), Read(defaults.m_FloatValues, defaults.m_FloatCount),
                     Read(passes.m_FloatValues, passes.m_FloatCount), Write(output.m_FloatValues, output.m_FloatCount),
                     Write(kept.m_FloatValues, kept.m_FloatCount), Write(written.m_FloatValues, written.m_FloatCount),
                     Write(untouched.m_FloatValues, untouched.m_FloatCount), asIs);
    FinishVectors<kPositions>(blend, anyWrote, defaults, passes, result, output, kept, written, untouched);
    FinishVectors<kQuaternions>(blend, anyWrote, defaults, passes, result, output, kept, written, untouched);
    FinishVectors<kScales>(blend, anyWrote, defaults, passes, result, output, kept, written, untouched);
}

namespace
{
// The masks hold the same bytes frame after frame: a line that would not change is not dirtied.
void StoreIfChanged(bool& byte, bool value)
{
    if (byte != value)
        byte = value;
}

// One slot of BlendCurveSlots with one kind's arrays resolved.
// No member initializers: the arrays of them are filled for as many slots as there are.
template<class T>
struct SlotSource
{
    const int16_t* map;
    const float* row0;
    const float* row1;
    uint32_t curveCount;
    float fraction;
    float weight;
    const T* fallback;
    bool unboundWritten;
};

// A curve of the slot: sampled, or interpolated between the rows with the dense sampling's
// arithmetic.
template<class T>
float SlotCurve(const SlotSource<T>& source, int32_t curve)
{
    const float s0 = source.row0[curve];
    if (source.row1 == nullptr)
        return s0;
    const float s1 = source.row1[curve];
    return s0 + source.fraction * (s1 - s0);
}

// Four neighbouring curves at once, each lane as SlotCurve gives it. kTwoRows: the slot is known
// to read two rows.
template<bool kTwoRows>
Lanes SlotLanes(const SlotSource<float4>& source, int32_t first)
{
    Lanes s0;
    std::memcpy(&s0, source.row0 + first, sizeof(s0));
    if (!kTwoRows && source.row1 == nullptr)
        return s0;
    Lanes s1;
    std::memcpy(&s1, source.row1 + first, sizeof(s1));
    return s0 + source.fraction * (s1 - s0);
}

// A vector value of the slot: quaternions four curves, positions and scales three and the fourth
// component fixed. Four curves are read at once where the rows hold a fourth. kWhole: the slot
// reads two rows and holds the four lanes of every value (WholeSlot).
template<VectorKind kind, bool kWhole>
Lanes SlotVector(const SlotSource<float4>& source, int32_t index)
{
    if (kind == kQuaternions)
        return SlotLanes<kWhole>(source, index);
    const float fourth = kind == kScales ? 1.0f : 0.0f;
    if (kWhole || uint32_t(index) + 4 <= source.curveCount)
    {
        return WithFourth(SlotLanes<kWhole>(source, index), fourth);
    }
    return Lanes{SlotCurve(source, index), SlotCurve(source, index + 1), SlotCurve(source, index + 2), fourth};
}

// Resolves the slots' arrays of one kind; n drops to the shortest fallback's count. A fallback
// that is the targets' defaults or kept record is read from the resolved arrays, whose counts n
// already allows for.
template<class T, class Fallback>
void ResolveSources(const CurveSlot* slots, uint32_t count, int16_t* AnimationSetClip::*map, const CurveBlendTargets& targets,
                    const CurveBlendArrays<T>& arrays, Fallback&& fallbackOf, SlotSource<T>* sources, uint32_t& n)
{
    for (uint32_t s = 0; s < count; ++s)
    {
        const CurveSlot& slot = slots[s];
        const T* fallback;
        if (slot.fallback == targets.defaultsRecord)
            fallback = arrays.defaults;
        else if (slot.fallback == targets.keptRecord)
            fallback = arrays.kept;
        else
        {
            const Span<const T> other = fallbackOf(*slot.fallback);
            n = std::min(n, other.count);
            fallback = other.data;
        }
        sources[s] = {slot.clip->*map, slot.row0, slot.row1, slot.curveCount, slot.fraction, slot.weight, fallback, slot.unboundWritten};
    }
}

template<class T, class ResolveKind, class ResolveMask>
CurveBlendArrays<T> ResolveArrays(const ValueArray& defaults, ValueArray& output, ValueArray& kept, ValueArrayMask& keptMask,
                                  ValueArrayMask* untouched, ResolveKind&& values, ResolveMask&& mask, uint32_t kind, uint32_t& kinds)
{
    CurveBlendArrays<T> arrays;
    const Span<T> out = values(output);
    if (out.count == 0)
        return arrays;
    kinds |= kind;
    const Span<const T> fallback = values(static_cast<const ValueArray&>(defaults));
    const Span<T> keep = values(kept);
    const Span<bool> keptBytes = mask(keptMask);
    const Span<bool> fresh = untouched != nullptr ? mask(*untouched) : Span<bool>();
    arrays.count = std::min({out.count, fallback.count, keep.count, keptBytes.count, untouched != nullptr ? fresh.count : out.count});
    arrays.keptMaskCount = keptBytes.count;
    arrays.output = out.data;
    arrays.defaults = fallback.data;
    arrays.kept = keep.data;
    arrays.keptMask = keptBytes.data;
    arrays.untouched = fresh.data;
    return arrays;
}

// Whether the slot reads two rows that hold the four lanes of every value of the kind, each
// bound to a curve.
template<VectorKind kind>
bool WholeSlot(const CurveSlot& slot)
{
    return slot.row1 != nullptr && slot.clip->m_WholeVectorLanesEnd[kind] <= slot.curveCount;
}

// Mask bytes set to value, each group of eight (or four) stored only when one of them differs: a
// mask that holds the same bytes frame after frame is read, never dirtied.
void SettleBytes(bool* bytes, uint32_t count, bool value)
{
    const uint64_t pattern = value ? 0x0101010101010101ull : 0u;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t held;
        std::memcpy(&held, bytes + i, sizeof(held));
        if (held != pattern)
            std::memcpy(bytes + i, &pattern, sizeof(pattern));
    }
    if (i + 4 <= count)
    {
        uint32_t held;
        std::memcpy(&held, bytes + i, sizeof(held));
        if (held != uint32_t(pattern))
            std::memcpy(bytes + i, &pattern, sizeof(held));
        i += 4;
    }
    // At most three left.
    if (i < count)
        StoreIfChanged(bytes[i], value);
    if (i + 1 < count)
        StoreIfChanged(bytes[i + 1], value);
    if (i + 2 < count)
        StoreIfChanged(bytes[i + 2], value);
}

// The sum of two whole slots' value as BlendSlotVectors makes it with nothing of the defaults:
// the second aligned to the first, a quaternion normalised.
template<VectorKind kind>
Lanes PairVector(const SlotSource<float4>& first, const SlotSource<float4>& second, uint32_t i)
{
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes sum = zero + SlotVector<kind, true>(first, first.map[i]) * first.weight;
    const Lanes v = SlotVector<kind, true>(second, second.map[i]);
    if (kind != kQuaternions)
        return sum + v * second.weight;
    const float sided = LaneDot(sum, v) < 0.0f ? -second.weight : second.weight;
    return NormalizedLanes(sum + v * sided);
}

// One vector kind of two whole slots, four values at a time and the rest one by one. The
// quaternions' dot products and lengths are summed across the four, lane by lane in x, y, z, w
// order, so that each value is the one PairVector gives.
template<VectorKind kind, bool kStoreKept>
void BlendWholePairVectors(const SlotSource<float4>& first, const SlotSource<float4>& second, const CurveBlendTargets& targets,
                           bool masksSettled)
{
    if ((targets.kinds & (CurveBlendTargets::kFirstVectors << kind)) == 0)
        return;
    const CurveBlendArrays<float4>& arrays = targets.vectors[kind];
    using Mask = IntLanes;
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t n = arrays.count;
    float4* const out = arrays.output;
    float4* const keep = arrays.kept;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes sums[4];
        Lanes seconds[4];
        for (int j = 0; j < 4; ++j)
        {
            sums[j] = zero + SlotVector<kind, true>(first, first.map[i + j]) * first.weight;
            seconds[j] = SlotVector<kind, true>(second, second.map[i + j]);
        }
        if (kind == kQuaternions)
        {
            // Four neighbouring values' lanes as their x, y, z and w across the four.
            TransposeLanes(sums);
            TransposeLanes(seconds);
            const Lanes dot = sums[0] * seconds[0] + sums[1] * seconds[1] + sums[2] * seconds[2] + sums[3] * seconds[3];
            const Mask opposite = dot < zero;
            const Lanes weight = {second.weight, second.weight, second.weight, second.weight};
            const Lanes sided = Lanes((Mask(-weight) & opposite) | (Mask(weight) & ~opposite));
            for (int c = 0; c < 4; ++c)
                sums[c] = sums[c] + seconds[c] * sided;
            const Lanes lengthSquared = sums[0] * sums[0] + sums[1] * sums[1] + sums[2] * sums[2] + sums[3] * sums[3];
            const Mask empty = lengthSquared == zero;
            const Lanes inverse = 1.0f / LaneSquareRoots(lengthSquared);
            // A zero sum normalises to the identity.
            for (int c = 0; c < 4; ++c)
            {
                const Lanes scaled = sums[c] * inverse;
                const float unit = c == 3 ? 1.0f : 0.0f;
                const Lanes identity = {unit, unit, unit, unit};
                sums[c] = Lanes((Mask(identity) & empty) | (Mask(scaled) & ~empty));
            }
            TransposeLanes(sums);
        }
        else
        {
            for (int j = 0; j < 4; ++j)
                sums[j] = sums[j] + seconds[j] * second.weight;
        }
        for (int j = 0; j < 4; ++j)
        {
            if (kStoreKept)
                StoreLanes(keep[i + j], sums[j]);
            StoreLanes(out[i + j], sums[j]);
        }
    }
    for (; i < n; ++i)
    {
        const Lanes value = PairVector<kind>(first, second, i);
        if (kStoreKept)
            StoreLanes(keep[i], value);
        StoreLanes(out[i], value);
    }
    if (masksSettled)
        return;
    SettleBytes(arrays.keptMask, arrays.keptMaskCount, true);
    if (arrays.untouched != nullptr)
        SettleBytes(arrays.untouched, n, false);
}

// kSlots, when not 0, is the slot count, so that the slots' loop unrolls for the common blends.
// kWhole: there are slots and every one is a WholeSlot, so that no value falls back.
template<VectorKind kind, uint32_t kSlots, bool kWhole>
void BlendSlotVectors(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask& passes)
{
    if ((targets.kinds & (CurveBlendTargets::kFirstVectors << kind)) == 0)
        return;
    const CurveBlendArrays<float4>& arrays = targets.vectors[kind];
    const float4* const fallback = arrays.defaults;
    float4* const out = arrays.output;
    float4* const keep = arrays.kept;
    bool* const keptBytes = arrays.keptMask;
    bool* const fresh = arrays.untouched;
    const Span<const bool> layerMask = VectorMask(passes, kind);
    uint32_t n = arrays.count;
    int16_t* AnimationSetClip::*const map = kind == kPositions     ? &AnimationSetClip::m_PositionCurveMap
                                            : kind == kQuaternions ? &AnimationSetClip::m_RotationCurveMap
                                                                   : &AnimationSetClip::m_ScaleCurveMap;
    SlotSource<float4> sources[kMostCurveSlots];
    const uint32_t count = kSlots != 0 ? kSlots : blend.slots;
    ResolveSources(slots, count, map, targets, arrays, [](const ValueArray& values) { return Vectors(values, kind); }, sources, n);
    // Only a single slot can be taken as it is.
    const bool blended = kSlots > 1 || !blend.copy;
    const bool withDefaults = blended && blend.rest != 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        bool any = kWhole;
        Lanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t s = 0; s < count; ++s)
        {
            const SlotSource<float4>& source = sources[s];
            const int16_t index = kWhole || source.map != nullptr ? source.map[i] : -1;
            const Lanes v = !kWhole && index < 0 ? LanesOf(source.fallback[i]) : SlotVector<kind, kWhole>(source, index);
            any = any || index >= 0 || source.unboundWritten;
            if (!blended)
                sum = v;
            else
            {
                // Against the zero the sums start from no dot product is negative.
                const float sided = kind == kQuaternions && s != 0 && LaneDot(sum, v) < 0.0f ? -source.weight : source.weight;
                const Lanes scaled = v * sided;
                sum = sum + scaled;
            }
        }
        // The defaults are read only where they are taken, so that their lines stay out of a
        // blend whose slots write every value.
        const bool shown = any && Passes(layerMask, i);
        if (any)
        {
            if (withDefaults)
            {
                const Lanes share = LanesOf(fallback[i]);
                const float w = kind == kQuaternions && LaneDot(sum, share) < 0.0f ? -blend.rest : blend.rest;
                const Lanes scaled = share * w;
                sum = sum + scaled;
            }
            const Lanes value = kind == kQuaternions && blended ? NormalizedLanes(sum) : sum;
            StoreLanes(keep[i], value);
            if (shown)
                StoreLanes(out[i], value);
            else
                out[i] = fallback[i];
        }
        else
        {
            keep[i] = fallback[i];
            out[i] = fallback[i];
        }
        StoreIfChanged(keptBytes[i], true);
        if (fresh != nullptr)
            StoreIfChanged(fresh[i], !shown);
    }
    std::fill(keptBytes + n, keptBytes + arrays.keptMaskCount, true);
}

// The float and integer arrays, as Vectors and VectorMask give the vector kinds'.
template<class T>
struct ScalarArrays;

template<>
struct ScalarArrays<float>
{
    static Span<float> Values(ValueArray& values) { return Write(values.m_FloatValues, values.m_FloatCount); }
    static Span<const float> Values(const ValueArray& values) { return Read(values.m_FloatValues, values.m_FloatCount); }
    static Span<bool> Mask(ValueArrayMask& mask) { return Write(mask.m_FloatValues, mask.m_FloatCount); }
    static Span<const bool> Mask(const ValueArrayMask& mask) { return Read(mask.m_FloatValues, mask.m_FloatCount); }
    static constexpr int16_t* AnimationSetClip::*kCurveMap = &AnimationSetClip::m_FloatCurveMap;
    static constexpr uint32_t kKind = CurveBlendTargets::kFloats;
    static const CurveBlendArrays<float>& Of(const CurveBlendTargets& targets) { return targets.floats; }
};

template<>
struct ScalarArrays<int32_t>
{
    static Span<int32_t> Values(ValueArray& values) { return Write(values.m_IntValues, values.m_IntCount); }
    static Span<const int32_t> Values(const ValueArray& values) { return Read(values.m_IntValues, values.m_IntCount); }
    static Span<bool> Mask(ValueArrayMask& mask) { return Write(mask.m_IntValues, mask.m_IntCount); }
    static Span<const bool> Mask(const ValueArrayMask& mask) { return Read(mask.m_IntValues, mask.m_IntCount); }
    static constexpr int16_t* AnimationSetClip::*kCurveMap = &AnimationSetClip::m_IntCurveMap;
    static constexpr uint32_t kKind = CurveBlendTargets::kInts;
    static const CurveBlendArrays<int32_t>& Of(const CurveBlendTargets& targets) { return targets.ints; }
};

// One scalar kind: blend(i, sources, any) gives value i from the slots and says whether any slot
// wrote it; the value, or the default where none did, goes to the output and the kept state.
template<class T, class Blend>
void BlendSlotScalars(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask& passes,
                      Blend&& blendValue)
{
    using Arrays = ScalarArrays<T>;
    if ((targets.kinds & Arrays::kKind) == 0)
        return;
    const CurveBlendArrays<T>& arrays = Arrays::Of(targets);
    const T* const fallback = arrays.defaults;
    const Span<const bool> layerMask = Arrays::Mask(passes);
    uint32_t n = arrays.count;
    SlotSource<T> sources[kMostCurveSlots];
    ResolveSources(slots, blend.slots, Arrays::kCurveMap, targets, arrays, [](const ValueArray& values) { return Arrays::Values(values); },
                   sources, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        bool any = false;
        const T blended = blendValue(i, sources, any);
        const bool shown = any && Passes(layerMask, i);
        if (shown)
            arrays.kept[i] = arrays.output[i] = blended;
        else
        {
            arrays.kept[i] = any ? blended : fallback[i];
            arrays.output[i] = fallback[i];
        }
        StoreIfChanged(arrays.keptMask[i], true);
        if (arrays.untouched != nullptr)
            StoreIfChanged(arrays.untouched[i], !shown);
    }
    std::fill(arrays.keptMask + n, arrays.keptMask + arrays.keptMaskCount, true);
}

void BlendSlotFloats(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask& passes)
{
    const float* const fallback = targets.floats.defaults;
    const uint32_t count = blend.slots;
    BlendSlotScalars<float>(blend, slots, targets, passes, [&](uint32_t i, const SlotSource<float>* sources, bool& any) {
        // The defaults' share first, as the slots' blend adds it.
        float sum = blend.rest != 0.0f ? blend.rest * fallback[i] : 0.0f;
        for (uint32_t s = 0; s < count; ++s)
        {
            const SlotSource<float>& source = sources[s];
            const int16_t index = source.map != nullptr ? source.map[i] : -1;
            const float v = index >= 0 ? SlotCurve(source, index) : source.fallback[i];
            any = any || index >= 0 || source.unboundWritten;
            sum = blend.copy ? v : sum + source.weight * v;
        }
        return sum;
    });
}

// Integers are not blended: they come from one slot, as object references resolved in its clip.
void BlendSlotIntegers(const CurveBlend& blend, const CurveSlot* slots, uint32_t stride, const CurveBlendTargets& targets,
                       const ValueArrayMask& passes)
{
    const int32_t* const fallback = targets.ints.defaults;
    const uint32_t count = blend.slots;
    BlendSlotScalars<int32_t>(blend, slots, targets, passes, [&](uint32_t i, const SlotSource<int32_t>* sources, bool& any) {
        int32_t value = fallback[i];
        for (uint32_t s = 0; s < count; ++s)
        {
            const SlotSource<int32_t>& source = sources[s];
            const int16_t index = source.map != nullptr ? source.map[i] : -1;
            if (s == blend.intSlot)
                value = index >= 0 ? ReferencedObjectID(SlotCurve(source, index), *slots[s].clip, stride) : source.fallback[i];
            any = any || index >= 0 || source.unboundWritten;
        }
        return value;
    });
}

// A layer mask that lets every value through.
const ValueArrayMask kNoLayerMask;

// Whether the slot reads two rows that hold every value of its set, and falls back on one of the
// targets' records (which is then never read).
bool WholeRowsSlot(const CurveSlot& slot, const CurveBlendTargets& targets)
{
    return slot.row1 != nullptr && slot.clip->m_EveryValueCurveEnd <= slot.curveCount &&
           (slot.fallback == targets.defaultsRecord || slot.fallback == targets.keptRecord);
}

SlotSource<float4> PairSource(const CurveSlot& slot, const int16_t* map)
{
    return {map, slot.row0, slot.row1, slot.curveCount, slot.fraction, slot.weight, nullptr, slot.unboundWritten};
}

// BlendCurveSlots of two WholeRowsSlot slots with nothing of the defaults, no integer values and
// no layer mask: every value is written and shown, with the sums the slot-by-slot loops make, so
// the kept values are the output's and are stored only when kStoreKept.
// The masks are left alone when they are settled: they hold what this blend sets them to.
template<bool kStoreKept>
void BlendWholePair(const CurveSlot* slots, const CurveBlendTargets& targets, bool masksSettled)
{
    const CurveSlot& first = slots[0];
    const CurveSlot& second = slots[1];
    const CurveBlendArrays<float>& floats = targets.floats;
    if ((targets.kinds & CurveBlendTargets::kFloats) != 0)
    {
        const SlotSource<float4> a = PairSource(first, first.clip->m_FloatCurveMap);
        const SlotSource<float4> b = PairSource(second, second.clip->m_FloatCurveMap);
        for (uint32_t i = 0; i < floats.count; ++i)
        {
            const float sum = (0.0f + a.weight * SlotCurve(a, a.map[i])) + b.weight * SlotCurve(b, b.map[i]);
            if (kStoreKept)
                floats.kept[i] = sum;
            floats.output[i] = sum;
        }
        if (!masksSettled)
        {
            SettleBytes(floats.keptMask, floats.keptMaskCount, true);
            if (floats.untouched != nullptr)
                SettleBytes(floats.untouched, floats.count, false);
        }
    }
    BlendWholePairVectors<kPositions, kStoreKept>(PairSource(first, first.clip->m_PositionCurveMap),
                                                  PairSource(second, second.clip->m_PositionCurveMap), targets, masksSettled);
    BlendWholePairVectors<kQuaternions, kStoreKept>(PairSource(first, first.clip->m_RotationCurveMap),
                                                    PairSource(second, second.clip->m_RotationCurveMap), targets, masksSettled);
    BlendWholePairVectors<kScales, kStoreKept>(PairSource(first, first.clip->m_ScaleCurveMap),
                                               PairSource(second, second.clip->m_ScaleCurveMap), targets, masksSettled);
}

template<VectorKind kind, uint32_t kSlots>
void BlendVectorKind(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask& passes)
{
    const uint32_t count = kSlots != 0 ? kSlots : blend.slots;
    if ((targets.kinds & (CurveBlendTargets::kFirstVectors << kind)) == 0)
        return;
    if (count != 0 && std::all_of(slots, slots + count, WholeSlot<kind>))
        BlendSlotVectors<kind, kSlots, true>(blend, slots, targets, passes);
    else
        BlendSlotVectors<kind, kSlots, false>(blend, slots, targets, passes);
}

template<uint32_t kSlots>
void BlendVectorKinds(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask& passes)
{
    BlendVectorKind<kPositions, kSlots>(blend, slots, targets, passes);
    BlendVectorKind<kQuaternions, kSlots>(blend, slots, targets, passes);
    BlendVectorKind<kScales, kSlots>(blend, slots, targets, passes);
}
} // namespace

CurveBlendTargets ResolveCurveBlendTargets(const ValueArray& defaults, ValueArray& output, ValueArray& kept, ValueArrayMask& keptMask,
                                           ValueArrayMask* untouched)
{
    CurveBlendTargets targets;
    targets.defaultsRecord = &defaults;
    targets.keptRecord = &kept;
    targets.ints = ResolveArrays<int32_t>(
        defaults, output, kept, keptMask, untouched, [](auto& values) { return ScalarArrays<int32_t>::Values(values); },
        [](ValueArrayMask& mask) { return ScalarArrays<int32_t>::Mask(mask); }, CurveBlendTargets::kInts, targets.kinds);
    targets.floats = ResolveArrays<float>(
        defaults, output, kept, keptMask, untouched, [](auto& values) { return ScalarArrays<float>::Values(values); },
        [](ValueArrayMask& mask) { return ScalarArrays<float>::Mask(mask); }, CurveBlendTargets::kFloats, targets.kinds);
    for (VectorKind kind : kVectorKinds)
        targets.vectors[kind] = ResolveArrays<float4>(
            defaults, output, kept, keptMask, untouched, [kind](auto& values) { return Vectors(values, kind); },
            [kind](ValueArrayMask& mask) { return VectorMask(mask, kind); }, CurveBlendTargets::kFirstVectors << kind, targets.kinds);
    return targets;
}

void StoreKeptValues(const CurveBlendTargets& targets)
{
    std::copy_n(targets.ints.output, targets.ints.count, targets.ints.kept);
    std::copy_n(targets.floats.output, targets.floats.count, targets.floats.kept);
    for (const CurveBlendArrays<float4>& vectors : targets.vectors)
        std::copy_n(vectors.output, vectors.count, vectors.kept);
}

bool BlendsWholePair(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask* layerMask)
{
    return blend.slots == 2 && layerMask == nullptr && blend.rest == 0.0f && (targets.kinds & CurveBlendTargets::kInts) == 0 &&
           WholeRowsSlot(slots[0], targets) && WholeRowsSlot(slots[1], targets);
}

void BlendWholeCurvePair(const CurveSlot* slots, const CurveBlendTargets& targets, bool masksSettled, bool& keptInOutput)
{
    BlendWholePair<false>(slots, targets, masksSettled);
    keptInOutput = true;
}

bool BlendCurveSlots(const CurveBlend& blend, const CurveSlot* slots, uint32_t stride, const CurveBlendTargets& targets,
                     const ValueArrayMask* layerMask, bool masksSettled, bool* keptInOutput)
{
    if (blend.slots > kMostCurveSlots)
        return false;
    if (BlendsWholePair(blend, slots, targets, layerMask))
    {
        if (keptInOutput != nullptr)
            BlendWholeCurvePair(slots, targets, masksSettled, *keptInOutput);
        else
            BlendWholePair<true>(slots, targets, masksSettled);
        return true;
    }
    if (keptInOutput != nullptr && *keptInOutput)
    {
        StoreKeptValues(targets);
        *keptInOutput = false;
    }
    const ValueArrayMask& passes = layerMask != nullptr ? *layerMask : kNoLayerMask;
    BlendSlotIntegers(blend, slots, stride, targets, passes);
    BlendSlotFloats(blend, slots, targets, passes);
    if (blend.slots == 1)
        BlendVectorKinds<1>(blend, slots, targets, passes);
    else if (blend.slots == 2)
        BlendVectorKinds<2>(blend, slots, targets, passes);
    else
        BlendVectorKinds<0>(blend, slots, targets, passes);
    return false;
}

void BlendCurveSlots(const CurveBlend& blend, const CurveSlot* slots, uint32_t stride, const ValueArray& defaults,
                     const ValueArrayMask* layerMask, ValueArray& output, ValueArray& kept, ValueArrayMask& keptMask, ValueArrayMask* untouched)
{
    BlendCurveSlots(blend, slots, stride, ResolveCurveBlendTargets(defaults, output, kept, keptMask, untouched), layerMask);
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
    for (VectorKind kind : kVectorKinds)
    {
        const Span<float4> first = Vectors(start, kind);
        const Span<float4> last = Vectors(stop, kind);
        const Span<const bool> bytes = VectorMask(clipMask, kind);
        for (uint32_t i = 0; i < std::min(first.count, last.count); ++i)
        {
            const int16_t index = maps[kind] != nullptr ? maps[kind][i] : -1;
            if (!IsSet(bytes, i) || index < 0)
                continue;
            for (bool isStop : {false, true})
            {
                float4& out = isStop ? last[i] : first[i];
                out = float4(read(index, 0, isStop), read(index, 1, isStop), read(index, 2, isStop),
                             kind == kQuaternions ? read(index, 3, isStop) : (kind == kScales ? 1.0f : 0.0f));
            }
        }
    }
    const Span<float> firstFloats = Write(start.m_FloatValues, start.m_FloatCount);
    const Span<float> lastFloats = Write(stop.m_FloatValues, stop.m_FloatCount);
    const Span<const bool> floatBytes = Read(clipMask.m_FloatValues, clipMask.m_FloatCount);
    for (uint32_t i = 0; i < std::min(firstFloats.count, lastFloats.count); ++i)
    {
        const int16_t index = entry.m_FloatCurveMap != nullptr ? entry.m_FloatCurveMap[i] : -1;
        if (!IsSet(floatBytes, i) || index < 0)
            continue;
        firstFloats[i] = read(index, 0, false);
        lastFloats[i] = read(index, 0, true);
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
        auto copy = [&](auto destination, auto source) {
            if (to.m_Index < destination.count && from.m_Index < source.count)
                destination[to.m_Index] = source[from.m_Index];
        };
        switch (to.m_Type)
        {
        case kFloatType:
            copy(Write(parameterValues.m_FloatValues, parameterValues.m_FloatCount), Read(output.m_FloatValues, output.m_FloatCount));
            break;
        case kInt32Type:
            copy(Write(parameterValues.m_IntValues, parameterValues.m_IntCount), Read(output.m_IntValues, output.m_IntCount));
            break;
        case kBoolType:
        case kTriggerType:
            copy(Write(parameterValues.m_BoolValues, parameterValues.m_BoolCount), Read(output.m_BoolValues, output.m_BoolCount));
            break;
        case kPositionType:
        case kQuaternionType:
        case kScaleType:
        {
            const VectorKind kind = to.m_Type == kPositionType ? kPositions : to.m_Type == kQuaternionType ? kQuaternions : kScales;
            copy(Vectors(parameterValues, kind), Vectors(output, kind));
            break;
        }
        default:
            break;
        }
    }
}
} // namespace animation
} // namespace torvane
