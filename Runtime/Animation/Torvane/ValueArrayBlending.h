#pragma once

// The animated values of a layer's clips: bound from a clip's sampled curves, blended within a
// layer and into the output across layers, made additive and loop-blended, under byte masks of
// the values written. Booleans are never blended and masked copies move none.

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
namespace animation
{
struct AnimationSet;
struct AnimationSetClip;
struct ClipMuscleConstant;

// Whether both hold as many values of every kind but booleans.
bool HaveSameShape(const ValueArray& values, const ValueArray& other);
bool HaveSameShape(const ValueArray& values, const ValueArrayMask& mask);

void MaskFill(ValueArrayMask& mask, bool value);
void MaskCopy(ValueArrayMask& destination, const ValueArrayMask& source);
void MaskOr(ValueArrayMask& destination, const ValueArrayMask& source);
void MaskAnd(ValueArrayMask& destination, const ValueArrayMask& source);
void MaskInvert(ValueArrayMask& mask);
// Whether every byte of every kind is set: such a layer mask lets everything through, as none does.
bool MaskPassesAll(const ValueArrayMask& mask);

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// Both copies in one pass: whereSet where the mask is set, whereClear where it is not.
void ValueArraySelect(const ValueArray& whereSet, const ValueArray& whereClear, ValueArray& destination, const ValueArrayMask& mask);
// The weighted sum of the slots where mask is set, with (1 - sum) of the defaults when given;
// integers from the heaviest slot (the first on ties). The destination is none of the slots.
void ValueArrayBlend(ValueArray& destination, const ValueArray* const* slots, const float* weights, uint32_t count, const ValueArray* defaults,
                     const ValueArrayMask& mask);
// A layer's values into the output where the layer wrote: over the defaults where nothing wrote yet.
void ValueArrayLayerBlend(ValueArray& output, const ValueArray& layer, const ValueArray& defaults, const ValueArrayMask& layerMask,
                          bool additive, ValueArrayMask& untouched, float weight);
void ValueArraySubtract(ValueArray& values, const ValueArray& reference, const ValueArrayMask& mask);
// Shifts the values by the clip's stop-to-start difference, by the position u in the clip.
void ValueArrayLoopBlend(ValueArray& values, const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, float u);

// The clip's sampled curves into the values through its curve maps; an unbound value comes from
// the defaults, its mask byte set only when unboundWritten. An integer indexes the clip's object
// references in strides of the given bytes; one outside them is no object (0).
void BindCurveValues(const float* curves, const AnimationSetClip& clip, uint32_t stride, const ValueArray& defaults,
                     bool unboundWritten, ValueArray& values, ValueArrayMask& clipMask);
// A layer's result summed while its clips are sampled, when every slot of the layer is a clip
// bound from its curves: the same values, bit for bit, as binding each clip into a slot of its own,
// blending the slots (or taking the single whole-weight slot as it is) and selecting the result
// over the defaults. Every array and mask has the shape of the output.
struct CurveBlend
{
    uint32_t slots = 0;
    // One slot at weight 1, taken as bound.
    bool copy = false;
    // The defaults' share: 1 less the weights' sum when that is below 1.
    float rest = 0.0f;
    // The slot whose integers the result takes: the heaviest, the first on ties.
    uint32_t intSlot = 0;
};
// The plan of slots of these weights (in slot order) at which the one slot counts as whole. Inline:
// the evaluation makes one every frame for a couple of slots.
inline CurveBlend PlanCurveBlend(const float* weights, uint32_t count, float wholeWeightTolerance)
{
    CurveBlend blend;
    blend.slots = count;
    blend.copy = count == 1 && std::fabs(weights[0] - 1.0f) <= wholeWeightTolerance;
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        sum += weights[j];
        if (weights[j] > weights[blend.intSlot])
            blend.intSlot = j;
    }
    blend.rest = !blend.copy && sum < 1.0f ? 1.0f - sum : 0.0f;
    return blend;
}
// Adds slot `slot` (weight given) into result: values bound from the sampled curves, the unbound
// ones from fallback and written only when unboundWritten; the first slot also takes the floats'
// share of the defaults. Slots come in order from 0; written gathers every slot's writes.
void AccumulateCurveValues(const CurveBlend& blend, uint32_t slot, float weight, const float* curves, const AnimationSetClip& clip,
                           uint32_t stride, const ValueArray& fallback, bool unboundWritten, const ValueArray& defaults, ValueArray& result,
                           ValueArrayMask& written);
// The result finished (the defaults' share, quaternions normalised) into kept where any slot wrote
// and into output where the layer mask (null: none) also lets it through, the defaults elsewhere.
// written then holds what the output took from the layer and untouched the rest.
void FinishCurveBlend(const CurveBlend& blend, const ValueArray& defaults, const ValueArrayMask* layerMask, const ValueArray& result,
                      ValueArray& output, ValueArray& kept, ValueArrayMask& written, ValueArrayMask& untouched);
// A slot's clip as the blend reads it: sampled into curves (row0 holds them, row1 is null), or
// straight from its two dense rows around the time, curve k being row0[k] + fraction * (row1[k] -
// row0[k]) as sampling the clip would give it. Every curve a map of the clip names lies in the
// rows. Filled whole by the caller (no member initializers, so that an array of them costs
// nothing until used).
struct CurveSlot
{
    const AnimationSetClip* clip;
    const float* row0;
    const float* row1;
    // The rows' length.
    uint32_t curveCount;
    float fraction;
    float weight;
    // Where an unbound value comes from; it counts as written when unboundWritten.
    const ValueArray* fallback;
    bool unboundWritten;
};
constexpr uint32_t kMostCurveSlots = 16;
// AccumulateCurveValues for every slot followed by FinishCurveBlend, value by value: each value
// is read, summed and finished in registers and stored once, into kept and output, and keptMask
// is set whole. untouched, when given, gets what FinishCurveBlend gives it; the written mask
// FinishCurveBlend leaves is not made. At most kMostCurveSlots slots (nothing is written for
// more); every array and mask has the output's shape.
void BlendCurveSlots(const CurveBlend& blend, const CurveSlot* slots, uint32_t stride, const ValueArray& defaults,
                     const ValueArrayMask* layerMask, ValueArray& output, ValueArray& kept, ValueArrayMask& keptMask, ValueArrayMask* untouched);
// One kind's arrays of the records BlendCurveSlots writes, when the output has values of the kind:
// count the least of the output's, the defaults', the kept state's, the kept mask's and (when
// given) the untouched mask's; keptMaskCount the kept mask's own, which the blend sets whole.
template<class T>
struct CurveBlendArrays
{
    uint32_t count = 0;
    uint32_t keptMaskCount = 0;
    // The two arrays every blend writes first.
    T* output = nullptr;
    T* kept = nullptr;
    bool* keptMask = nullptr;
    // Null without an untouched mask.
    bool* untouched = nullptr;
    const T* defaults = nullptr;
};
// The arrays of BlendCurveSlots' records resolved once, for records whose shapes stay as they
// were made: a slot whose fallback is one of the two records reads its arrays from here.
// The kinds come after the bits of those the output has, the vectors first: a blend reads the
// lines of the kinds there are and no others.
struct CurveBlendTargets
{
    static constexpr uint32_t kInts = 1u;
    static constexpr uint32_t kFloats = 2u;
    // Shifted by the vector kind (positions, quaternions, scales).
    static constexpr uint32_t kFirstVectors = 4u;
    const ValueArray* defaultsRecord = nullptr;
    const ValueArray* keptRecord = nullptr;
    uint32_t kinds = 0;
    // Positions, quaternions, scales.
    CurveBlendArrays<float4> vectors[3];
    CurveBlendArrays<float> floats;
    CurveBlendArrays<int32_t> ints;
};
CurveBlendTargets ResolveCurveBlendTargets(const ValueArray& defaults, ValueArray& output, ValueArray& kept, ValueArrayMask& keptMask,
                                           ValueArrayMask* untouched);
// BlendCurveSlots into resolved records. True when two slots were blended as wholes (every value
// written and shown): the kept mask and the untouched mask then hold what any such blend of the
// targets leaves, and a next such blend told masksSettled leaves them alone.
// With keptInOutput, the caller keeps whether the kept values are the output's instead of being
// stored: a blend of two whole slots leaves them so (and sets it), any other blend stores them
// first (and clears it).
bool BlendCurveSlots(const CurveBlend& blend, const CurveSlot* slots, uint32_t stride, const CurveBlendTargets& targets,
                     const ValueArrayMask* layerMask, bool masksSettled = false, bool* keptInOutput = nullptr);
// Whether BlendCurveSlots blends the slots as two wholes: two slots reading two rows that hold
// every value of their set and falling back on the targets' records, nothing of the defaults, no
// integer values and no layer mask. Slots whose rows and fractions alone change keep the answer.
bool BlendsWholePair(const CurveBlend& blend, const CurveSlot* slots, const CurveBlendTargets& targets, const ValueArrayMask* layerMask);
// BlendCurveSlots, with keptInOutput, of slots BlendsWholePair holds for; it gives true.
void BlendWholeCurvePair(const CurveSlot* slots, const CurveBlendTargets& targets, bool masksSettled, bool& keptInOutput);
// The output's values copied into the kept state, every kind of the targets.
void StoreKeptValues(const CurveBlendTargets& targets);
// The start and stop values of the masked positions, rotations, scales and floats.
void ReadStartStopValues(const ClipMuscleConstant& clip, const AnimationSetClip& entry, const ValueArrayMask& clipMask, ValueArray& start,
                         ValueArray& stop);
// Parameters driven by a curve take the value's output, when their types match.
void WriteCurveDrivenParameters(const AnimationSet& set, const ValueArrayConstant& parameters, const ValueArrayConstant& animated,
                                const ValueArray& output, ValueArray& parameterValues);
} // namespace animation
} // namespace torvane
