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

// The curve-slot blend: the slots of a blend bound and summed straight into resolved records.

namespace torvane
{
namespace animation
{
using namespace blending;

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
    ResolveSources(
        slots, count, map, targets, arrays, [](const ValueArray& values) { return Vectors(values, kind); }, sources, n);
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
    ResolveSources(
        slots, blend.slots, Arrays::kCurveMap, targets, arrays, [](const ValueArray& values) { return Arrays::Values(values); },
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

} // namespace animation
} // namespace torvane
