/*
 * Blends the root motion and human poses of several clips into one result for a frame. Within a
 * layer, weighted slots are summed into a layer result that is also copied to the layer's state.
 * Layers are then folded into the output: layer 0 replaces it, later ones interpolate towards
 * their result or, for poses, may add a difference. The feet pivot then rewrites the blended
 * velocity, and the root delta is composed into the avatar's transform last, so that it includes
 * the correction. All records belong to the caller; nothing is kept here between calls.
 */
#include "Runtime/Animation/Torvane/MotionBlending.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanPoseOps.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
using human::HumanPose;

// Each hand has one bit for all its finger values, while every muscle and goal has its own. The
// mask is split into words at bit 32, so the finger bits 57 and 58 are bits 25 and 26 of word1.
enum : uint32_t
{
    kRootBit = 0,
    kFirstMuscleBit = 1,
    kFirstGoalBit = 53,
    kLeftFingersBit = 57,
    kRightFingersBit = 58
};

// A weight this close to 1 is a plain copy.
constexpr float kWholeWeight = 1e-6f;

float4 Add(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

float4 Scale(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}

float4 Lerp(const float4& a, const float4& b, float w)
{
    return float4(a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z), a.w + w * (b.w - a.w));
}

float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// An empty accumulator: translation 0, rotation sum 0, scale 1.
xform EmptyAccumulator()
{
    xform x;
    // The rotation starts at zero instead of identity, so that it adds no weight of its own to the
    // sum.
    x.q = float4();
    return x;
}

// q and -q are the same rotation, so a source pointing away from the running sum is added negated;
// otherwise equal rotations of opposite sign would cancel out. The first source meets a zero sum,
// its dot is 0 and it goes in unchanged. Scale is not accumulated and stays at 1.
void Accumulate(xform& sum, const xform& x, float w)
{
    sum.t = Add(sum.t, Scale(x.t, w));
    sum.q = Add(sum.q, Scale(x.q, Dot(sum.q, x.q) < 0.0f ? -w : w));
}

// The identity remainder of the weight sum, then normalised (an all-zero sum becomes the identity).
void FinishAccumulator(xform& sum, float weightSum)
{
    // With weights 0.5 and 0.25 the identity receives the missing 0.25, so the rotation leans
    // towards none. A sum of 1 or more adds nothing. The translation needs no such step because
    // the identity's translation is 0.
    sum.q.w += std::clamp(1.0f - weightSum, 0.0f, 1.0f);
    sum.q = QuatNormalize(sum.q);
}

void LerpXform(xform& destination, const xform& source, float w)
{
    destination.t = Lerp(destination.t, source.t, w);
    destination.s = Lerp(destination.s, source.s, w);
    // The source is flipped to the destination's side so that the interpolation takes the shorter
    // way round.
    const float4 v = Dot(destination.q, source.q) < 0.0f ? Scale(source.q, -1.0f) : source.q;
    destination.q = QuatNormalize(Lerp(destination.q, v, w));
}

// Visits every scalar of the pose together with the mask bit that governs it. Destination and
// source may be the same pose, which is how the clearing loops use it.
template<class Visit>
void ForEachDoF(HumanPose& destination, const HumanPose& source, Visit&& visit)
{
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        visit(destination.m_DoFArray[i], source.m_DoFArray[i], kFirstMuscleBit + uint32_t(i));
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        visit(destination.m_LeftHandPose.m_DoFArray[i], source.m_LeftHandPose.m_DoFArray[i], kLeftFingersBit);
        visit(destination.m_RightHandPose.m_DoFArray[i], source.m_RightHandPose.m_DoFArray[i], kRightFingersBit);
    }
}

template<class Visit>
void ForEachTransform(HumanPose& destination, const HumanPose& source, Visit&& visit)
{
    visit(destination.m_RootX, source.m_RootX, kRootBit);
    for (int g = 0; g < human::kGoalCount; ++g)
        visit(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, kFirstGoalBit + uint32_t(g));
}

bool IsFullMask(const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // word0 must match exactly, but in word1 only bits 0 to 26 count, so stray higher bits do not
    // prevent the full-mask shortcut.
    return mask.word0 == full.word0 && (mask.word1 & full.word1) == full.word1;
}
} // namespace

bool HumanPoseMaskTest(const HumanPoseMask& mask, uint32_t bit)
{
    // Bit 53, the first goal, is read as bit 21 of word1. The bit must be below 64, or the shift
    // would be undefined.
    return ((bit < 32 ? mask.word0 >> bit : mask.word1 >> (bit - 32)) & 1u) != 0;
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    // 27 ones in word1 cover bits 32 to 58, ending at the right hand's fingers.
    mask.word1 = (1u << 27) - 1u;
    return mask;
}

void MotionOutputReset(MotionOutput& motion)
{
    // m_PrevMotionX is the one field that outlives a reset; the delta time goes back to 0 with the
    // rest.
    const xform previous = motion.m_PrevMotionX;
    motion = MotionOutput();
    motion.m_PrevMotionX = previous;
}

// Copies just the fields that the flags and mask select; the others keep their old values in the
// destination. A generic copy takes velocity whatever the root bit says, and a humanoid one takes
// the pivot weight whatever the mask says. m_DeltaTime and m_PrevMotionX are never copied here.
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    if (!generic && !humanoid)
        return;
    if (generic || HumanPoseMaskTest(mask, kRootBit))
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    if (generic)
    {
        destination.m_MotionX = source.m_MotionX;
        destination.m_MotionStartX = source.m_MotionStartX;
        destination.m_MotionStopX = source.m_MotionStopX;
    }
    if (humanoid)
    {
        if (HumanPoseMaskTest(mask, kRootBit))
            destination.m_PrevRootX = source.m_PrevRootX;
        if (HumanPoseMaskTest(mask, kFirstGoalBit))
            destination.m_PrevLeftFootX = source.m_PrevLeftFootX;
        if (HumanPoseMaskTest(mask, kFirstGoalBit + 1))
            destination.m_PrevRightFootX = source.m_PrevRightFootX;
        destination.m_PivotXZWeight = source.m_PivotXZWeight;
    }
}

// Weighted sum of the sources, written straight into the destination. The destination is cleared
// first, so it must not be one of the sources. m_DeltaTime and m_PrevMotionX are left as they
// were.
void MotionOutputBlend(MotionOutput& destination, const MotionOutput* const* sources, const float* weights, uint32_t count, bool generic,
                       bool humanoid, const HumanPoseMask& mask)
{
    destination.m_Velocity = float4();
    destination.m_AngularVelocity = float4();
    // The touched array below is read with the same index, so both lists must keep the same order.
    xform* transforms[] = {&destination.m_MotionX, &destination.m_MotionStartX, &destination.m_MotionStopX,
                           &destination.m_PrevRootX, &destination.m_PrevLeftFootX, &destination.m_PrevRightFootX};
    for (xform* x : transforms)
        *x = EmptyAccumulator();
    destination.m_GravityWeight = 0.0f;
    destination.m_PivotXZWeight = 0.0f;
    const bool root = HumanPoseMaskTest(mask, kRootBit);
    const bool feet[2] = {HumanPoseMaskTest(mask, kFirstGoalBit), HumanPoseMaskTest(mask, kFirstGoalBit + 1)};
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        const MotionOutput& source = *sources[j];
        const float w = weights[j];
        sum += w;
        if (!generic && !humanoid)
            continue;
        if (generic || root)
        {
            destination.m_Velocity = Add(destination.m_Velocity, Scale(source.m_Velocity, w));
            destination.m_AngularVelocity = Add(destination.m_AngularVelocity, Scale(source.m_AngularVelocity, w));
            destination.m_GravityWeight += w * source.m_GravityWeight;
        }
        if (generic)
        {
            Accumulate(destination.m_MotionX, source.m_MotionX, w);
            Accumulate(destination.m_MotionStartX, source.m_MotionStartX, w);
            Accumulate(destination.m_MotionStopX, source.m_MotionStopX, w);
        }
        if (humanoid)
        {
            if (root)
                Accumulate(destination.m_PrevRootX, source.m_PrevRootX, w);
            if (feet[0])
                Accumulate(destination.m_PrevLeftFootX, source.m_PrevLeftFootX, w);
            if (feet[1])
                Accumulate(destination.m_PrevRightFootX, source.m_PrevRightFootX, w);
            destination.m_PivotXZWeight += w * source.m_PivotXZWeight;
        }
    }
    // Only the two scalar weights are divided by the sum; velocities stay plain sums. With one
    // source at weight 0.5, a velocity of 4 becomes 2, but a gravity weight of 1 becomes 0.5 / 0.5
    // = 1.
    if (sum > 0.0f)
    {
        if (generic || (humanoid && root))
            destination.m_GravityWeight /= sum;
        if (humanoid)
            destination.m_PivotXZWeight /= sum;
    }
    // Transforms no source touched stay identity; the others get the remainder of the sum.
    const bool touched[] = {generic, generic, generic, humanoid && root, humanoid && feet[0], humanoid && feet[1]};
    for (size_t i = 0; i < std::size(transforms); ++i)
    {
        if (touched[i] && count != 0)
            FinishAccumulator(*transforms[i], sum);
        else
            *transforms[i] = xform();
    }
}

void MotionOutputLerp(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float weight)
{
    // A full weight takes the source's values exactly, without the rounding of an interpolation.
    // ApplyLayerMotion has already turned away weights of 0 and below.
    if (weight >= 1.0f)
    {
        MotionOutputCopy(destination, source, generic, humanoid, mask);
        return;
    }
    if (!generic && !humanoid)
        return;
    const float w = weight;
    if (generic || HumanPoseMaskTest(mask, kRootBit))
    {
        destination.m_Velocity = Lerp(destination.m_Velocity, source.m_Velocity, w);
        destination.m_AngularVelocity = Lerp(destination.m_AngularVelocity, source.m_AngularVelocity, w);
        destination.m_GravityWeight += w * (source.m_GravityWeight - destination.m_GravityWeight);
    }
    if (generic)
    {
        LerpXform(destination.m_MotionX, source.m_MotionX, w);
        LerpXform(destination.m_MotionStartX, source.m_MotionStartX, w);
        LerpXform(destination.m_MotionStopX, source.m_MotionStopX, w);
    }
    if (humanoid)
    {
        if (HumanPoseMaskTest(mask, kRootBit))
            LerpXform(destination.m_PrevRootX, source.m_PrevRootX, w);
        if (HumanPoseMaskTest(mask, kFirstGoalBit))
            LerpXform(destination.m_PrevLeftFootX, source.m_PrevLeftFootX, w);
        if (HumanPoseMaskTest(mask, kFirstGoalBit + 1))
            LerpXform(destination.m_PrevRightFootX, source.m_PrevRightFootX, w);
        destination.m_PivotXZWeight += w * (source.m_PivotXZWeight - destination.m_PivotXZWeight);
    }
}

namespace
{
// sin(2 pi x) for x in [-0.25, 0.25].
float TurnSine(float x)
{
    // An odd polynomial of fifth degree. At x = 0.25 it gives 0.25 * (6.2832 - 2.5802 + 0.2970) =
    // 1, the sine of a quarter turn. Outside the stated range it drifts away from the sine.
    const float x2 = x * x;
    return x * (6.2831855f - 41.283184f * x2 + 76.03546f * x2 * x2);
}

// Round to nearest through the float mantissa, as the sine's argument reduction expects.
float RoundToNearest(float r)
{
    // At 2^23 neighbouring floats are 1 apart, so the addition drops the fraction: 2.7 becomes
    // 8388611 and then 3. The constant takes the sign of r so that negative values round the same
    // way. The two operations must not be reassociated, or r would come back unrounded.
    const float c = std::copysign(8388608.0f, r);
    return (r + c) - c;
}
} // namespace

float4 MotionOutput::GetDeltaPosition() const
{
    return Scale(m_Velocity, m_DeltaTime);
}

float4 MotionOutput::GetDeltaRotation() const
{
    const float4 v = Scale(m_AngularVelocity, m_DeltaTime);
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    // Also keeps the divisions by length below from dividing by zero.
    if (squared == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float length = std::sqrt(squared);
    // h is half the rotation angle counted in full turns, since 0.15915494 is 1 / (2 pi). Both
    // results come from the distance to the nearest whole turn, with the sine taken as a cosine
    // shifted by a quarter. For an angle of pi, h is 0.25, the sine is TurnSine(0.25) = 1 and the
    // cosine is TurnSine(0) = 0.
    const float h = length * 0.5f * 0.15915494f;
    const float sine = TurnSine(0.25f - std::fabs((h - 0.25f) - RoundToNearest(h - 0.25f)));
    const float cosine = TurnSine(0.25f - std::fabs(h - RoundToNearest(h)));
    return float4(v.x * sine / length, v.y * sine / length, v.z * sine / length, cosine);
}

xform MotionOutputGetDeltaX(const MotionOutput& motion)
{
    const float dt = motion.m_DeltaTime;
    xform delta;
    delta.t = Scale(motion.m_Velocity, dt);
    const float4 v = Scale(motion.m_AngularVelocity, dt);
    const float angle = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero angle would divide by zero; delta then keeps the identity rotation it was created
    // with. Dividing the sine by the angle also normalises the axis, because v is the axis times
    // the angle.
    if (angle > 0.0f)
    {
        const float s = std::sin(0.5f * angle) / angle;
        delta.q = float4(v.x * s, v.y * s, v.z * s, std::cos(0.5f * angle));
    }
    return delta;
}

void MotionOutputSetDeltaPosition(MotionOutput& motion, const float4& displacement)
{
    // The inverse of the translation in MotionOutputGetDeltaX. With a zero delta time no velocity
    // can produce the displacement, so it is set to 0 instead of infinity.
    motion.m_Velocity = motion.m_DeltaTime != 0.0f ? Scale(displacement, 1.0f / motion.m_DeltaTime) : float4();
}

void BlendLayerMotion(const MotionOutput* const* slots, const float* weights, uint32_t count, MotionOutput& layerResult,
                      MotionOutput& layerState, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    // A single slot is copied only at full weight; at 0.5 it still goes through the blend, which
    // fades it towards identity. With no slots, layerResult keeps its earlier content, and that is
    // what reaches layerState.
    if (count == 1 && std::fabs(weights[0] - 1.0f) <= kWholeWeight)
        MotionOutputCopy(layerResult, *slots[0], generic, humanoid, mask);
    else if (count > 0)
        MotionOutputBlend(layerResult, slots, weights, count, generic, humanoid, mask);
    MotionOutputCopy(layerState, layerResult, generic, humanoid, mask);
}

void ApplyLayerMotion(const MotionOutput& layerResult, uint32_t layerIndex, bool additive, MotionOutput& output, bool generic,
                      bool humanoid, const HumanPoseMask& mask, float weight)
{
    // Layer 0 assigns the whole record, including m_DeltaTime and m_PrevMotionX, and ignores mask
    // and weight. Additive layers above it contribute no root motion.
    if (layerIndex == 0)
        output = layerResult;
    else if (weight > 0.0f && !additive)
        MotionOutputLerp(output, layerResult, generic, humanoid, mask, weight);
}

void HumanPoseReset(HumanPose& pose)
{
    ForEachTransform(pose, pose, [](xform& x, const xform&, uint32_t) { x = xform(); });
    ForEachDoF(pose, pose, [](float& value, const float&, uint32_t) { value = 0.0f; });
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool skipTransforms)
{
    ForEachDoF(destination, source, [](float& value, const float& from, uint32_t) { value = from; });
    if (!skipTransforms)
        ForEachTransform(destination, source, [](xform& x, const xform& from, uint32_t) { x = from; });
}

void HumanPoseMaskedCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullMask(mask))
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    // Unselected parts are set to 0 or identity instead of being kept, so nothing old survives in
    // the destination. HumanPoseOverride, by contrast, leaves them alone.
    ForEachDoF(destination, source, [&](float& value, const float& from, uint32_t bit) { value = HumanPoseMaskTest(mask, bit) ? from : 0.0f; });
    ForEachTransform(destination, source, [&](xform& x, const xform& from, uint32_t bit) { x = HumanPoseMaskTest(mask, bit) ? from : xform(); });
}

void HumanPoseSub(HumanPose& result, const HumanPose& pose, const HumanPose& reference)
{
    // Working on a copy lets result be the same object as pose or reference; MakeAdditiveHumanClip
    // relies on this.
    HumanPose difference = pose;
    ForEachDoF(difference, reference, [](float& value, const float& from, uint32_t) { value -= from; });
    ForEachTransform(difference, reference, [](xform& x, const xform& ref, uint32_t) {
        const float4 back = QuatConj(ref.q);
        // The offset is expressed in the reference's own frame. If the reference is turned 180
        // degrees about y and the pose lies 2 further along z, the difference is -2 along z.
        // HumanPoseAdditive rotates it back out by the target's rotation.
        x = MakeXform(QuatRotate(back, float4(x.t.x - ref.t.x, x.t.y - ref.t.y, x.t.z - ref.t.z, 0.0f)), QuatNormalize(QuatMul(back, x.q)));
    });
    HumanPoseCopy(result, difference, false);
}

// The destination is cleared before the poses are read, so it must not be among them. Muscle
// values are not divided by the weight sum: a single pose at weight 0.5 turns 0.8 into 0.4. With
// no poses the result is zero muscles and identity transforms.
void HumanPoseBlend(HumanPose& destination, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    float sum = 0.0f;
    ForEachDoF(destination, destination, [](float& value, const float&, uint32_t) { value = 0.0f; });
    ForEachTransform(destination, destination, [](xform& x, const xform&, uint32_t) { x = EmptyAccumulator(); });
    for (uint32_t j = 0; j < count; ++j)
    {
        const float w = weights[j];
        sum += w;
        ForEachDoF(destination, *poses[j], [w](float& value, const float& from, uint32_t) { value += w * from; });
        ForEachTransform(destination, *poses[j], [w](xform& x, const xform& from, uint32_t) { Accumulate(x, from, w); });
    }
    ForEachTransform(destination, destination, [sum](xform& x, const xform&, uint32_t) { FinishAccumulator(x, sum); });
}

void HumanPoseOverride(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (weight <= 0.0f)
        return;
    // Weights above 1 are capped, so an override never shoots past the source.
    const float w = std::min(weight, 1.0f);
    ForEachDoF(destination, source, [&](float& value, const float& from, uint32_t bit) {
        if (HumanPoseMaskTest(mask, bit))
            value = w >= 1.0f ? from : (1.0f - w) * value + w * from;
    });
    ForEachTransform(destination, source, [&](xform& x, const xform& from, uint32_t bit) {
        if (!HumanPoseMaskTest(mask, bit))
            return;
        if (w >= 1.0f)
            x = from;
        else
            LerpXform(x, from, w);
    });
}

void HumanPoseAdditive(HumanPose& destination, const HumanPose& delta, const HumanPoseMask& mask, float weight)
{
    if (weight <= 0.0f)
        return;
    // Unlike in HumanPoseOverride, the weight is not capped at 1, so a larger one exaggerates the
    // difference.
    const float w = weight;
    ForEachDoF(destination, delta, [&](float& value, const float& from, uint32_t bit) {
        if (HumanPoseMaskTest(mask, bit))
            value += w * from;
    });
    ForEachTransform(destination, delta, [&](xform& x, const xform& d, uint32_t bit) {
        if (!HumanPoseMaskTest(mask, bit))
            return;
        const float4 step(x.s.x * w * d.t.x, x.s.y * w * d.t.y, x.s.z * w * d.t.z, 0.0f);
        // The step is turned by the rotation from before this delta, so the translation has to be
        // updated before the rotation.
        x.t = Add(x.t, QuatRotate(x.q, step));
        // Scaling only x, y and z and normalising again shrinks the turn without trigonometry, but
        // not in exact proportion: half of a 90 degree delta gives about 53 degrees, not 45. At
        // weight 1 the delta is applied unchanged.
        x.q = QuatNormalize(QuatMul(x.q, QuatNormalize(float4(w * d.q.x, w * d.q.y, w * d.q.z, d.q.w))));
    });
}

void BlendLayerPose(const HumanPose* const* slots, const float* weights, uint32_t count, HumanPose& layerResult, HumanPose& layerState)
{
    // No mask is used at this stage; ApplyLayerPose applies it when the layer is merged.
    if (count == 1 && std::fabs(weights[0] - 1.0f) <= kWholeWeight)
        HumanPoseCopy(layerResult, *slots[0], false);
    else if (count > 0)
        HumanPoseBlend(layerResult, slots, weights, count);
    HumanPoseCopy(layerState, layerResult, false);
}

void ApplyLayerPose(const Human& human, const HumanPose& layerResult, HumanPoseMask mask, uint32_t layerIndex, bool additive,
                    HumanPose& allLayers, HumanPose& rootLayers, float weight)
{
    if (layerIndex == 0)
    {
        // The base layer starts both poses afresh, with no regard to weight or the additive flag.
        HumanPoseMaskedCopy(allLayers, layerResult, mask);
        HumanPoseMaskedCopy(rootLayers, layerResult, mask);
        return;
    }
    if (weight <= 0.0f)
        return;
    // Fingers of a hand the avatar lacks are never touched.
    if (!human.m_HasLeftHand)
        mask.word1 &= ~(1u << (kLeftFingersBit - 32));
    if (!human.m_HasRightHand)
        mask.word1 &= ~(1u << (kRightFingersBit - 32));
    auto apply = [&](HumanPose& target) {
        if (additive)
            HumanPoseAdditive(target, layerResult, mask, weight);
        else
            HumanPoseOverride(target, layerResult, mask, weight);
    };
    // allLayers receives every layer with a positive weight, rootLayers only those whose mask
    // includes the root. Such a layer brings all its masked parts into rootLayers, not just the
    // root.
    apply(allLayers);
    if (HumanPoseMaskTest(mask, kRootBit))
        apply(rootLayers);
}

void MakeAdditiveHumanClip(const ClipMuscleConstant& clip, HumanPose& pose, MotionOutput& motion, HumanPose& reference)
{
    // The reference must be filled, and mirrored where the clip asks for it, before the
    // subtraction reads it.
    ClipStartHumanPose(clip, reference);
    if (clip.m_Mirror)
        HumanPoseMirror(reference);
    // The motion transform is folded into the root here because MotionOutputReset clears it at the
    // end.
    pose.m_RootX = Compose(motion.m_MotionX, pose.m_RootX);
    HumanPoseSub(pose, pose, reference);
    // An identity goal makes HumanPoseAdditive leave the target's goal where it is.
    for (int g = 0; g < human::kGoalCount; ++g)
        pose.m_GoalArray[g].m_X = xform();
    MotionOutputReset(motion);
}

void UpdateFeetPivot(MotionOutput& motion, const HumanPose& pose, AvatarMemory& memory, const AvatarInput& input)
{
    xform delta = MotionOutputGetDeltaX(motion);
    float speeds[2] = {0.0f, 0.0f};
    if (motion.m_DeltaTime != 0.0f)
    {
        const xform* previous[2] = {&motion.m_PrevLeftFootX, &motion.m_PrevRightFootX};
        for (int foot = 0; foot < 2; ++foot)
        {
            // Foot speed is measured after the frame's root motion has been applied, so a foot
            // that stays planted while the body moves over it scores close to 0. With a zero delta
            // time both speeds stay 0.
            const float4 placed = Compose(delta, pose.m_GoalArray[foot].m_X).t;
            const float dx = placed.x - previous[foot]->t.x;
            const float dy = placed.y - previous[foot]->t.y;
            const float dz = placed.z - previous[foot]->t.z;
            speeds[foot] = std::sqrt(dx * dx + dy * dy + dz * dz) / motion.m_DeltaTime;
        }
    }
    // On the first evaluation there is no earlier pivot to hold on to, so the correction is
    // skipped, yet the pivot below is still recorded for the next frame.
    if (!memory.m_FirstEval)
    {
        // This needs the pivot weight of the previous frame, so it must run before m_PivotWeight
        // is overwritten below. The correction is horizontal only: its y is 0 before the turn.
        const float4 between = Lerp(motion.m_PrevLeftFootX.t, motion.m_PrevRightFootX.t, memory.m_PivotWeight);
        const float k = input.m_FeetPivotActive * motion.m_PivotXZWeight;
        const float4 offset(k * (memory.m_Pivot.x - between.x), 0.0f, k * (memory.m_Pivot.z - between.z), 0.0f);
        const float4 turned = QuatRotate(delta.q, float4(delta.s.x * offset.x, 0.0f, delta.s.z * offset.z, 0.0f));
        delta.t = float4(delta.t.x + turned.x, delta.t.y + turned.y, delta.t.z + turned.z, delta.t.w);
        MotionOutputSetDeltaPosition(motion, delta.t);
    }
    const float total = speeds[0] + speeds[1];
    float x = 0.0f;
    if (total > 0.0f)
    {
        // The pivot weight is the left foot's share of the speed, so the pivot moves towards the
        // slower foot. Speeds of 3 and 1 give r = 0.75, x = 0.25 and, at a full m_PivotXZWeight, a
        // weight of 0.75, nearer the right foot. Two still feet leave it at 0.5.
        const float r = std::max(speeds[0] / total, 0.0f);
        x = r > 1.0f ? 0.5f : r - 0.5f;
    }
    memory.m_PivotWeight = 0.5f + x * motion.m_PivotXZWeight;
    memory.m_Pivot = Lerp(pose.m_GoalArray[0].m_X.t, pose.m_GoalArray[1].m_X.t, memory.m_PivotWeight);
}

void ApplyRootDelta(const MotionOutput& motion, const Human* human, AvatarMemory& memory)
{
    xform delta = MotionOutputGetDeltaX(motion);
    // A null human means there is no scale to apply, and the translation is used as it stands.
    // Rotation is never scaled.
    if (human != nullptr)
        delta.t = Scale(delta.t, human->m_Scale);
    memory.m_AvatarX = Compose(memory.m_AvatarX, delta);
}
} // namespace animation
} // namespace torvane
