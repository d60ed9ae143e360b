/*
 * Turns sampled curves into typed values and mixes them by weight, with mask bytes deciding which
 * values take part. There are two routes: BindCurveValues fills one ValueArray per slot for
 * ValueArrayBlend to sum, or AccumulateCurveValues binds and sums in one pass, from slot 0
 * upwards, and FinishCurveBlend closes the sum after the last slot. Both follow the same order of
 * addition and the same quaternion sign rule. ValueArrayLayerBlend then lays a result over earlier
 * layers, while the subtract and loop functions adjust values against reference poses. Spans are
 * cut to the shorter side throughout, so records of different shapes can meet.
 */
#include "Runtime/Animation/Torvane/ValueArrayBlending.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/ValueArraySpans.h"
#include "Runtime/Animation/Torvane/XformMath.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"

namespace torvane
{
namespace animation
{
using namespace blending;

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

// For two quaternions a negative result means they lie on opposite sides. Since q and -q are the
// same turn, callers flip one sign on that result, so that the two add up and don't cancel.
float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// q scaled in its vector part by w: about w times its turn.
float4 ScaledTurn(const float4& q, float w)
{
    // The tangent of half the angle is what w scales, so the angle is exact at 0 and 1 and
    // approximate between. A 90 degree turn (0, 0, 0.707, 0.707) at w 0.5 becomes (0, 0, 0.354,
    // 0.707), normalised (0, 0, 0.447, 0.894), which is about 53 degrees and not 45.
    return QuatNormalize(float4(w * q.x, w * q.y, w * q.z, q.w));
}

// The mask arrays in the order ints, floats, positions, quaternions, scales.
struct MaskArrays
{
    // The spans view the mask's own bytes: writing through them changes the mask, and the mask has
    // to outlive them. Bools are left out, so the functions built on this struct don't touch a
    // mask's bool array.
    Span<bool> arrays[5];

    explicit MaskArrays(ValueArrayMask& mask)
        : arrays{Write(mask.m_IntValues, mask.m_IntCount), Write(mask.m_FloatValues, mask.m_FloatCount),
                 Write(mask.m_PositionValues, mask.m_PositionCount), Write(mask.m_QuaternionValues, mask.m_QuaternionCount),
                 Write(mask.m_ScaleValues, mask.m_ScaleCount)}
    {
    }
};

// Runs combine(destination byte, source byte) over the five arrays and stores the result in the
// destination. Destination bytes past the source's end keep their value, whatever the operation.
template<class Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Combine&& combine)
{
    const MaskArrays to(destination);
    // The cast is there because MaskArrays takes a mutable mask; the source's bytes are just read.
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
    // With 6 values in to, 5 in from and 3 mask bytes, n is 5 and masked is 3. Positions 0 to 2
    // follow their byte, 3 and 4 are copied when wanted is false, and position 5 is kept.
    const uint32_t n = std::min(to.count, from.count);
    const uint32_t masked = std::min(n, mask.count);
    for (uint32_t i = 0; i < masked; ++i)
        if (mask[i] == wanted)
            to[i] = from[i];
    if (!wanted)
        for (uint32_t i = masked; i < n; ++i)
            to[i] = from[i];
}

// Applies CopySelected to integers, floats and the three vector kinds; bools are not copied. Kinds
// the destination lacks are passed over before their spans are made.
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
    // The mask alone picks the source. If the picked one is too short, to[i] keeps its old value
    // and the other source is not tried.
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
    // Bounds the group array on the stack, so that no number of slots needs an allocation. With
    // more sources than this, the partial sums wait in the destination between groups.
    constexpr uint32_t kGroup = 8;
    struct Source
    {
        Span<const float4> values;
        float weight;
    };
    const Span<float4> out = Vectors(destination, kind);
    const bool quaternions = kind == kQuaternions;
    const bool withDefaults = rest != 0.0f && defaults != nullptr;
    // The defaults count as one more source after the slots. Ten slots with a share left over make
    // 11 sources: a group of 8, then one of 3.
    const uint32_t sources = count + (withDefaults ? 1 : 0);
    // The test for first == 0 lets the loop run once even without sources, so masked values start
    // from zero and don't keep their old contents.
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
            // Later groups pick up the partial sum stored by the group before. The first one must
            // not read out[i], which still holds the previous contents.
            float4 value = first == 0 ? float4() : out[i];
            for (uint32_t k = 0; k < n; ++k)
            {
                // A source too short for this value adds nothing, and its weight is not shared out
                // among the others.
                if (i >= group[k].values.count)
                    continue;
                const float4& v = group[k].values[i];
                // The sign is judged against the sum so far, which makes the result depend on slot
                // order. A sum of (0, 0, 0, 0.5) and v (0, 0, 0, -1) at weight 0.5 give a dot of
                // -0.5, so the weight turns to -0.5 and the sum grows to 1, not 0. Against the
                // zero sum of the first source the dot is 0 and the sign stays.
                const float w = quaternions && Dot(value, v) < 0.0f ? -group[k].weight : group[k].weight;
                value = Add(value, Scale(v, w));
            }
            // Normalising before the last group would change the length of the partial sum, and
            // with it the weight of the earlier sources against the later ones.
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
        // A map entry is the first of the value's consecutive curves, or negative when the value
        // is unbound. Without a map the whole kind is unbound. The indices are not checked here,
        // so curves has to hold all components: index to index + 3 for a quaternion.
        const int16_t index = map != nullptr ? map[i] : -1;
        if (index < 0)
        {
            // An unbound value past the fallback's end keeps what out already held.
            if (i < fallback.count)
                out[i] = fallback[i];
        }
        else if (kind == kQuaternions)
            out[i] = float4(curves[index], curves[index + 1], curves[index + 2], curves[index + 3]);
        else
            out[i] = float4(curves[index], curves[index + 1], curves[index + 2], w);
        // A bound value is marked as written. An unbound one got its fallback, and the caller
        // decides through unboundWritten whether that counts.
        if (i < bytes.count)
            bytes[i] = index >= 0 || unboundWritten;
    }
}

// One kind of vectors of a slot bound and added into the sums, in the order and with the
// quaternion sign rule of BlendVectors; the first slot starts from zero.
template<VectorKind kind>
void AccumulateVectors(const CurveBlend& blend, bool first, float weight, const float* curves, const int16_t* map,
                       Span<const float4> fallback, bool unboundWritten, Span<float4> sums, Span<bool> written)
{
    const float fourth = kind == kScales ? 1.0f : 0.0f;
    // A value has to exist in all three spans, even when its curve is bound and the fallback would
    // not be read. Values beyond that are neither summed nor marked.
    const uint32_t n = std::min({sums.count, fallback.count, written.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int16_t index = map != nullptr ? map[i] : -1;
        Lanes v;
        if (index < 0)
            v = LanesOf(fallback[i]);
        else
            v = Lanes{curves[index], curves[index + 1], curves[index + 2], kind == kQuaternions ? curves[index + 3] : fourth};
        // A copied blend stores the slot as it is, without weight or sign change, so the sum holds
        // this slot alone. FinishVectors leaves such a value unnormalised in turn.
        if (blend.copy)
            sums[i] = Float4Of(v);
        else
        {
            const Lanes value = first ? Lanes{0.0f, 0.0f, 0.0f, 0.0f} : LanesOf(sums[i]);
            // The first slot meets a zero sum, so its dot is 0 and it keeps its sign; later slots
            // are turned to the side of the sum.
            const float sided = kind == kQuaternions && LaneDot(value, v) < 0.0f ? -weight : weight;
            const Lanes scaled = v * sided;
            sums[i] = Float4Of(value + scaled);
        }
        const bool wrote = index >= 0 || unboundWritten;
        // The first slot overwrites the byte, which clears marks of an earlier blend. Later slots
        // can set it but not take it back.
        written[i] = first ? wrote : (written[i] || wrote);
    }
}

// The finished value of a kind: kept where any slot wrote, shown where the layer mask passes.
template<class T, class Finish>
void FinishValues(bool anyWrote, Span<const T> sums, Span<const T> defaults, Span<const bool> layerMask, Span<T> output, Span<T> kept,
                  Span<bool> written, Span<bool> untouched, Finish&& finish)
{
    // A value missing from even one of the six spans is left alone in all of the outputs.
    const uint32_t n = std::min({output.count, sums.count, defaults.count, kept.count, written.count, untouched.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        // Without a slot nothing has been accumulated, so the sums and bytes may be left from an
        // earlier blend. Testing anyWrote first keeps them from being used.
        const bool wrote = anyWrote && written[i];
        const bool shown = wrote && Passes(layerMask, i);
        const T value = wrote ? finish(sums[i], defaults[i]) : defaults[i];
        // The blended value is kept even if the layer mask hides it. With a slot that wrote and a
        // mask that doesn't pass, kept gets the blend, output the default, written becomes false
        // and untouched true.
        kept[i] = value;
        output[i] = shown ? value : defaults[i];
        // The byte changes meaning here, from written by some slot to shown in the output. A
        // second run over the same bytes would therefore lose the hidden values.
        written[i] = shown;
        untouched[i] = !shown;
    }
}
} // namespace

// Bool counts are not compared, so two records can differ in their bools and still match.
bool HaveSameShape(const ValueArray& values, const ValueArray& other)
{
    return values.m_IntCount == other.m_IntCount && values.m_FloatCount == other.m_FloatCount && values.m_PositionCount == other.m_PositionCount &&
           values.m_QuaternionCount == other.m_QuaternionCount && values.m_ScaleCount == other.m_ScaleCount;
}

// The bools have to stay out of this test: a mask from CreateValueArrayMask has none, and would
// otherwise fail to match its own constant's values.
bool HaveSameShape(const ValueArray& values, const ValueArrayMask& mask)
{
    return values.m_IntCount == mask.m_IntCount && values.m_FloatCount == mask.m_FloatCount && values.m_PositionCount == mask.m_PositionCount &&
           values.m_QuaternionCount == mask.m_QuaternionCount && values.m_ScaleCount == mask.m_ScaleCount;
}

void MaskFill(ValueArrayMask& mask, bool value)
{
    // The range is a member of the temporary MaskArrays, and binding to it keeps the whole
    // temporary alive for the loop.
    for (const Span<bool>& bytes : MaskArrays(mask).arrays)
        std::fill_n(bytes.data, bytes.count, value);
}

void MaskCopy(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool, bool b) { return b; });
}

// Adds to the destination the values the source has set; a byte already set is not cleared.
void MaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool a, bool b) { return a || b; });
}

// Narrows the destination to what both masks have set. Bytes past the source's end are not cleared
// but keep their state.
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

// Unlike the other mask functions this one looks at the bool array too. A mask without any bytes
// passes, since a test over an empty range is true.
bool MaskPassesAll(const ValueArrayMask& mask)
{
    const Span<const bool> arrays[] = {Read(mask.m_BoolValues, mask.m_BoolCount), Read(mask.m_IntValues, mask.m_IntCount),
                                       Read(mask.m_FloatValues, mask.m_FloatCount), Read(mask.m_PositionValues, mask.m_PositionCount),
                                       Read(mask.m_QuaternionValues, mask.m_QuaternionCount), Read(mask.m_ScaleValues, mask.m_ScaleCount)};
    return std::all_of(std::begin(arrays), std::end(arrays),
                       [](const Span<const bool>& bytes) { return std::all_of(bytes.data, bytes.data + bytes.count, [](bool b) { return b; }); });
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, true);
}

// Takes in the values past the mask's end as well, which ValueArrayCopyMasked leaves out. Running
// both with one mask therefore covers each value that source and destination share, apart from the
// bools.
void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere(source, destination, mask, false);
}

// Does in one pass what a masked copy from one source and an unmasked copy from the other would
// do. Each value is read and written at the same position, so the destination may be one of the
// two sources.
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

// Sums the slots by weight wherever the mask is set and leaves the other values as they are. The
// destination must not be one of the slots: floats are overwritten with the defaults' share before
// the slots are read.
void ValueArrayBlend(ValueArray& destination, const ValueArray* const* slots, const float* weights, uint32_t count, const ValueArray* defaults,
                     const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
        sum += weights[j];
    // The defaults fill up what the weights lack: 0.5 and 0.25 leave a rest of 0.25. Weights that
    // sum to 1 or more leave none and are not scaled down, so 0.75 and 0.5 add up to 1.25 times
    // the value for floats, positions and scales.
    const float rest = defaults != nullptr && sum < 1.0f ? 1.0f - sum : 0.0f;
    // Integers: the heaviest slot's, the first on ties.
    const Span<int32_t> ints = Write(destination.m_IntValues, destination.m_IntCount);
    // Without a slot there is no integer to choose, so the integers keep their contents, whereas
    // masked floats and vectors are still set to the defaults' share or zero.
    if (count != 0 && ints.count != 0)
    {
        uint32_t best = 0;
        // Integers can't be mixed by weight, so one slot supplies them all. The strict comparison
        // keeps the earlier slot: weights 0.4, 0.4, 0.2 choose slot 0.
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
        // A rest other than 0 implies that defaults is not null, so no second test is needed
        // before reading it.
        const Span<const float> floatDefaults = rest != 0.0f ? Read(defaults->m_FloatValues, defaults->m_FloatCount) : Span<const float>();
        // Sets the start value that the slots add to. With a default of 8, slots of 2 and 8 and
        // weights 0.5 and 0.25, it is 0.25 * 8 = 2, then 2 + 1 = 3, then 3 + 2 = 5.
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

// Lays one layer over the output where layerMask is set. The untouched bytes are shared by
// successive calls: a set byte means no layer has written the value yet, so the blend starts from
// the default and not from what output happens to hold. Once written, the byte is cleared and the
// next layer builds on the output. Layers have to be applied in order, with the same output and
// untouched records.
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
            // A masked value changes neither in the output nor in its untouched byte, so a later
            // layer still starts it from the default.
            if (!IsSet(mask, i))
                continue;
            const bool first = IsSet(fresh, i);
            const int32_t base = first && i < fallback.count ? fallback[i] : out[i];
            // Integers switch over once the weight exceeds one half; at exactly 0.5 the base
            // stays. The additive flag makes no difference to them.
            out[i] = w > 0.5f && i < from.count ? from[i] : base;
            // Cleared even when the base won, since the output now holds a proper value for the
            // next layer to build on.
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
            // With w 0.25, a layer value of 8 and a base of 4, the additive result is 2 + 4 = 6
            // and the override 2 + 3 = 5. From weight 1 on, an override takes the layer's value
            // exactly, without rounding and without going past it.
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
                // The scaled turn goes on the right of the base, matching ValueArraySubtract,
                // which takes the reference off from the left.
                if (additive)
                    out[i] = QuatMul(base, ScaledTurn(v, w));
                else if (w >= 1.0f)
                    out[i] = v;
                else
                {
                    // Without the flip, two quaternions on opposite sides would be mixed the long
                    // way round, or nearly cancel at half weight.
                    if (Dot(v, base) < 0.0f)
                        v = Scale(v, -1.0f);
                    // A straight-line mix followed by normalising: it gives a unit quaternion, and
                    // the angle is not quite proportional to w between the ends.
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

// Turns values into differences from a reference, the form an additive layer expects; adding them
// at weight 1 over the reference gives the original back. Integers are left as they are, as are
// values that the reference lacks or the mask leaves out.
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
        // For a unit reference the conjugate is its inverse, so ref * result equals the old value.
        // Swapping the two factors would give a turn that the additive blend could not undo.
        for (uint32_t i = 0; i < std::min(out.count, ref.count); ++i)
            if (IsSet(bytes, i))
                out[i] = kind == kQuaternions ? QuatNormalize(QuatMul(QuatConj(ref[i]), out[i])) : Sub(out[i], ref[i]);
    }
}

// Moves values by u times the gap between a clip's two ends, to close the jump on looping. With
// start 2, stop 10 and u 1, a value of 10 at the end becomes 10 + (2 - 10) = 2, the start again;
// at u 0 nothing is added. Integers take no part.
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
            // The conjugate product is the turn from the last rotation to the first. Applied on
            // the right at u 1, it takes a value equal to last exactly to first; smaller u take
            // part of that turn.
            if (kind == kQuaternions)
                out[i] = QuatNormalize(QuatMul(out[i], ScaledTurn(QuatMul(QuatConj(last[i]), first[i]), u)));
            else
                out[i] = Add(out[i], Scale(Sub(first[i], last[i]), u));
        }
    }
}

// Fills one slot's values from its sampled curves and the defaults, and marks in clipMask which
// ones count as written. Bools are not bound. clipMask may be shorter than values; the values are
// then still set, just not marked.
void BindCurveValues(const float* curves, const AnimationSetClip& clip, uint32_t stride, const ValueArray& defaults,
                     bool unboundWritten, ValueArray& values, ValueArrayMask& clipMask)
{
    // Indexed by VectorKind, so the order here has to agree with that enumeration.
    const int16_t* maps[3] = {clip.m_PositionCurveMap, clip.m_RotationCurveMap, clip.m_ScaleCurveMap};
    for (VectorKind kind : kVectorKinds)
        if (VectorCount(values, kind) != 0)
            BindVectors(curves, maps[kind], kind, Vectors(defaults, kind), unboundWritten, Vectors(values, kind), VectorMask(clipMask, kind));
    const Span<float> floats = Write(values.m_FloatValues, values.m_FloatCount);
    // The defaults and mask bytes are looked at just when there are floats to bind.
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
        // An integer curve's sample is not cast: it goes through ReferencedObjectID together with
        // the clip and the stride. An unbound integer takes its default directly.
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

// Adds one slot to result straight from its curves. Slot 0 has to come first, because it resets
// sums and written bytes; the other slots add to what they find. Values without a curve are taken
// from fallback, while defaults is read just for the share that the weights leave to the floats.
// The sums are not ready for use until FinishCurveBlend has run.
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
        // As with the vectors, a float that fallback or written lacks is skipped even when its
        // curve is bound.
        const uint32_t n = std::min({sums.count, from.count, bytes.count});
        for (uint32_t i = 0; i < n; ++i)
        {
            const int16_t index = clip.m_FloatCurveMap != nullptr ? clip.m_FloatCurveMap[i] : -1;
            const float v = index >= 0 ? curves[index] : from[i];
            // The share goes into the first slot's start value, the same order of addition as in
            // ValueArrayBlend. Floating-point sums depend on their order, so adding it last could
            // change the low bits.
            const float start = first ? (i < shares.count ? blend.rest * shares[i] : 0.0f) : sums[i];
            // For a copied blend the start value and the weight are ignored and the sample is
            // stored directly.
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
            // Integers are not summed: the one slot named by intSlot supplies them. The other
            // slots still run through the loop, because their bytes count towards written.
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
    // A copied slot was stored as it is, so it gets neither the defaults' share nor normalising.
    const bool blended = !blend.copy;
    const bool withDefaults = blended && blend.rest != 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool any = anyWrote && wrote[i];
        const bool shown = any && Passes(layerMask, i);
        // The default stands unless some slot wrote the value, so stale sums don't reach the
        // output.
        float4 value = fallback[i];
        if (any)
        {
            value = sums[i];
            if (blended)
            {
                Lanes sum = LanesOf(value);
                // The vectors' share comes in here, after the last slot, as the extra last source
                // does in BlendVectors. The floats got theirs with slot 0 and must not get it
                // twice.
                if (withDefaults)
                {
                    const Lanes share = LanesOf(fallback[i]);
                    // The share follows the same side rule as the slots. If the sum points away
                    // from the default rotation, the share is subtracted, which adds the same turn
                    // from the near side.
                    const float w = kind == kQuaternions && LaneDot(sum, share) < 0.0f ? -blend.rest : blend.rest;
                    const Lanes scaled = share * w;
                    sum = sum + scaled;
                }
                // The weighted sum is shorter than 1 whenever the rotations differ, so it becomes
                // a rotation again by normalising. Positions and scales are used as summed.
                value = kind == kQuaternions ? QuatNormalize(Float4Of(sum)) : Float4Of(sum);
            }
        }
        // keep gets the blend before the layer mask is applied, out gets it after. The two differ
        // just where a slot wrote and the layer mask doesn't pass.
        keep[i] = value;
        out[i] = shown ? value : fallback[i];
        wrote[i] = shown;
        fresh[i] = !shown;
    }
}
} // namespace

// Closes the blend begun by AccumulateCurveValues and has to run once, after the last slot. On
// entry written tells which values some slot wrote; on return it tells which are shown in output,
// and untouched holds the opposite. Bools are not handled.
void FinishCurveBlend(const CurveBlend& blend, const ValueArray& defaults, const ValueArrayMask* layerMask, const ValueArray& result,
                      ValueArray& output, ValueArray& kept, ValueArrayMask& written, ValueArrayMask& untouched)
{
    // With no slots the output and kept values become the defaults, whatever result and written
    // still contain.
    const bool anyWrote = blend.slots != 0;
    // Takes the place of an absent layer mask, so the calls below need no null test of their own.
    // Its counts are 0, so Passes gets spans without bytes.
    const ValueArrayMask none;
    const ValueArrayMask& passes = layerMask != nullptr ? *layerMask : none;
    // Integers were chosen and floats fully summed, share included, during accumulation, so there
    // is nothing left to add.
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

// Fetches the values at the two ends of a clip, in the shape that ValueArrayLoopBlend takes as
// start and stop. The deltas are looked up with the same curve indices as the samples, so a
// quaternion again takes four in a row. Integers are not read.
void ReadStartStopValues(const ClipMuscleConstant& clip, const AnimationSetClip& entry, const ValueArrayMask& clipMask, ValueArray& start,
                         ValueArray& stop)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.IsNull() ? nullptr : clip.m_ValueArrayDelta.Get();
    const uint32_t deltaCount = deltas != nullptr ? clip.m_ValueArrayDeltaCount : 0;
    // A component outside the delta array reads as 0. With 5 deltas and a quaternion at index 3, x
    // and y come from deltas 3 and 4, and z and w are 0.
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
            // Such a value keeps what start and stop held before. ValueArrayLoopBlend adds u times
            // their difference, so equal contents there leave the value unchanged.
            if (!IsSet(bytes, i) || index < 0)
                continue;
            for (bool isStop : {false, true})
            {
                float4& out = isStop ? last[i] : first[i];
                // The fourth component is fixed for positions and scales to the same 0 and 1 that
                // BindVectors writes, so it cancels out in the difference of start and stop.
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

// Copies animated values into the controller parameters they drive. m_AdditionalIndexArray leads
// from a parameter's position to the animated record, and the m_Index of both records leads to the
// values. If parameter 2 maps to record 5, both are floats and their m_Index are 1 and 3, float 1
// of the parameters gets float 3 of the output.
void WriteCurveDrivenParameters(const AnimationSet& set, const ValueArrayConstant& parameters, const ValueArrayConstant& animated,
                                const ValueArray& output, ValueArray& parameterValues)
{
    const ValueConstant* parameterRecords = parameters.m_Count != 0 ? parameters.m_ValueArray.Get() : nullptr;
    const ValueConstant* animatedRecords = animated.m_Count != 0 ? animated.m_ValueArray.Get() : nullptr;
    for (uint32_t p = 0; p < std::min(parameters.m_Count, set.m_ParameterCount); ++p)
    {
        // A negative entry means the parameter isn't driven by a curve, and without the array none
        // of them is. Parameters passed over keep their value.
        const int32_t a = set.m_AdditionalIndexArray != nullptr ? set.m_AdditionalIndexArray[p] : -1;
        if (a < 0 || uint32_t(a) >= animated.m_Count)
            continue;
        const ValueConstant& to = parameterRecords[p];
        const ValueConstant& from = animatedRecords[a];
        // The types have to be equal, not just stored alike: a bool doesn't drive a trigger,
        // although both live in the bool array.
        if (to.m_Type != from.m_Type)
            continue;
        // m_Index counts within the array of its kind, so it is checked against that array's
        // length on both sides. The spans are passed by value but still view the records' own
        // storage, so the write lands in parameterValues.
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
                const VectorKind kind = to.m_Type == kPositionType ? kPositions : to.m_Type == kQuaternionType ? kQuaternions
                                                                                                               : kScales;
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
