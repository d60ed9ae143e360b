/*
 * Samples the active states' curves at their wrapped times, blends them by layer and weight, and
 * writes the results to the bound targets. BlendWithMasks works from the compact state list and
 * per-curve bit masks that RebuildActiveStateMasks prepares; BlendGeneric does the same job
 * directly on the full state list, with no limit on the number of states. BlendAdditive then adds
 * offsets to what the transforms already hold, so it belongs after either of them. The code
 * depends on the states being ordered by layer and on the bound curve table matching the states'
 * curve arrays.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Serves as the limit for a state's own weight, for its normalised share and for the total that
// may be divided by.
constexpr float kWeightEpsilon = 0.0001f;
constexpr float kBoolThreshold = 0.001f;

// Per-state weights, group sums and group indices of one weighing: on the stack while they fit,
// else in temporary memory.
class BlendScratch
{
public:
    // The three arrays lie one after another in a single block and start out uninitialised;
    // CalculateLayerWeights fills what it reads.
    explicit BlendScratch(size_t stateCount)
    {
        const size_t bytes = stateCount * kBytesPerState;
        unsigned char* data = m_Stack;
        if (bytes > sizeof(m_Stack))
        {
            m_Heap.resize(bytes);
            data = m_Heap.data();
        }
        weights = reinterpret_cast<float*>(data);
        groupScales = weights + stateCount;
        groups = reinterpret_cast<int32_t*>(groupScales + stateCount);
    }

    float* weights;
    float* groupScales;
    int32_t* groups;

private:
    // With four-byte floats this is 12 bytes per state, so the 1984 stack bytes hold 165 states
    // and the masked blend's 32 need only 384.
    static constexpr size_t kBytesPerState = 2 * sizeof(float) + sizeof(int32_t);
    alignas(16) unsigned char m_Stack[1984];
    std::vector<unsigned char, stl_allocator<unsigned char, kMemTempAllocId, 16>> m_Heap;
};

// The layered weights of the states that take part: the top layer takes what it has (up to 1),
// lower layers share what is left, and the weights of a curve then sum to 1.
template<class TakesPart>
void CalculateLayerWeights(AnimationState* const* states, size_t count, TakesPart&& takesPart, BlendScratch& scratch)
{
    // States are walked in array order and the first group is served first, so the array has to
    // run from the top layer down.
    float* weights = scratch.weights;
    int32_t group = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const bool takes = takesPart(i);
        if (takes && i > 0 && states[i]->GetLayer() != states[i - 1]->GetLayer())
            ++group;
        // States left out keep a zero weight rather than being removed, so weights[i] still
        // belongs to states[i].
        weights[i] = takes ? states[i]->GetWeight() : 0.0f;
        scratch.groups[i] = group;
    }
    const size_t groupCount = count == 0 ? 0 : size_t(group) + 1;
    // The array first collects each group's weight sum and is then overwritten with its scale.
    // There can't be more groups than states, so it is large enough.
    std::fill(scratch.groupScales, scratch.groupScales + groupCount, 0.0f);
    for (size_t i = 0; i < count; ++i)
        scratch.groupScales[scratch.groups[i]] += weights[i];
    float remaining = 1.0f;
    for (size_t g = 0; g < groupCount; ++g)
    {
        const float sum = scratch.groupScales[g];
        // A sum above 1 is scaled down to fit, while a smaller one is left as it is. Two groups
        // with one state of weight 0.5 each get scales 1 and 0.5, hence weights 0.5 and 0.25. A
        // first group summing to 2 is halved and leaves nothing for the next.
        scratch.groupScales[g] = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - remaining * sum, 0.0f);
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] *= scratch.groupScales[scratch.groups[i]];
        total += weights[i];
    }
    // Fills up what the layers left unclaimed: 0.5 and 0.25 total 0.75 and become about 0.667 and
    // 0.333. A lone state of weight 0.3 thus ends at 1. A total near zero gives zero weights
    // instead of a huge factor.
    const float normalise = total > kWeightEpsilon ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        weights[i] *= normalise;
}

template<class T>
T Sample(const AnimationState& state, size_t boundIndex)
{
    // Curves are stored untyped, so T must follow the binding type: Vector3f for position and
    // scale, Quaternionf for rotation, float for the rest.
    auto* curve = static_cast<AnimationCurveTpl<T>*>(const_cast<void*>(state.GetCurve(boundIndex)));
    return curve->Evaluate(state.GetWrappedTime());
}

template<class T>
const T& FirstKeyValue(const AnimationState& state, size_t boundIndex)
{
    // Needs a curve with at least one key, which holds because empty curves are not handed to
    // states when binding.
    return static_cast<const AnimationCurveTpl<T>*>(state.GetCurve(boundIndex))->GetKey(0).value;
}

Transform& TargetTransform(const Animation::BoundCurve& bound)
{
    return *static_cast<Transform*>(static_cast<Component*>(bound.targetObject));
}

// Adds q to the running rotation sum on the running sum's side, so that q and -q agree.
void AddRotation(Quaternionf& sum, const Quaternionf& q, float weight)
{
    // q and -q are the same rotation but would cancel in a plain sum. With (0, 0, 0, 0.5) summed
    // so far, adding (0, 0, 0, -1) at weight 0.5 flips the sign and gives (0, 0, 0, 1). The first
    // rotation meets a zero sum, so its dot product is 0 and it is added unflipped.
    sum = sum + q * (Dot(q, sum) < 0.0f ? -weight : weight);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    // Weighted sums are shorter than unit length, and opposing rotations can shrink them to almost
    // nothing, where dividing by the length would blow up.
    const float length = Magnitude(q);
    return length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : q * (1.0f / length);
}

void WriteVector(const Animation::BoundCurve& bound, const Vector3f& value)
{
    *static_cast<Vector3f*>(bound.targetAddress) = value;
    // Has to follow the store above, since it concerns the scale just written. Positions take the
    // same path without this step.
    if ((bound.bindingType & 0xF) == kBindTransformScale)
        TargetTransform(bound).UpdateScaleKind();
}

// Writes a blended float by binding type; false when nothing was written.
bool SetBoundCurveFloat(const Animation::BoundCurve& bound, float value)
{
    const uint32_t type = bound.bindingType & 0xF;
    switch (type)
    {
        case kBindFloat:
            *static_cast<float*>(bound.targetAddress) = value;
            return true;
        // Blended values are fractions, so anything clearly away from zero counts as true: states
        // holding 1 and 0 at weights 0.2 and 0.8 give 0.2, which stores 1.
        case kBindBool:
            *static_cast<uint8_t*>(bound.targetAddress) = (value > kBoolThreshold || value < -kBoolThreshold) ? 1 : 0;
            return true;
        case kBindBlendShape:
            // The blend shape index sits above the four type bits, so index 5 is stored as 0x50
            // plus the type.
            static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(bound.targetObject))->SetBlendShapeWeight(int(bound.bindingType >> 4), value);
            return true;
        case kBindGameObjectActive:
            static_cast<GameObject*>(bound.targetObject)->SetActive(std::fabs(value) > kBoolThreshold);
            return true;
        case kBindMaterialFloat:
        case kBindMaterialColor:
        case kBindMaterialScaleOffset:
        {
            auto* renderer = static_cast<Renderer*>(static_cast<Component*>(bound.targetObject));
            // For material bindings the address field carries the material index as an integer and
            // must not be dereferenced.
            const int index = int(reinterpret_cast<intptr_t>(bound.targetAddress));
            // The material count is read anew on each write because it can shrink after binding
            // without the renderer itself changing.
            if (index >= renderer->GetMaterialCount())
                return false;
            Material* material = renderer->GetInstantiatedMaterial(index, true);
            if (material == nullptr)
                return false;
            // Bits 4 to 27 hold the property index and bits 28 to 31 the component: 0x20000150
            // plus the type means property 0x15 and component 2. The float case ignores the
            // component.
            const FastPropertyName property = FastPropertyName::FromIndex(int32_t((bound.bindingType >> 4) & 0xFFFFFF));
            const int component = int(bound.bindingType >> 28);
            if (type == kBindMaterialFloat)
                material->SetFloat(property, value);
            else if (type == kBindMaterialColor)
                material->SetColorComponent(property, component, value);
            else
                material->SetTextureScaleOffsetComponent(property, component, value);
            return true;
        }
        default:
            return false;
    }
}

// Tells a component its fields changed once after its last write in a blend.
class FieldWriteNotifier
{
public:
    // Declaring the deleted copy constructor suppresses the implicit default one, so it is asked
    // for here. Copies are barred because each would flush the same pending object.
    FieldWriteNotifier() = default;
    FieldWriteNotifier(const FieldWriteNotifier&) = delete;
    FieldWriteNotifier& operator=(const FieldWriteNotifier&) = delete;
    ~FieldWriteNotifier() { Flush(); }

    void Write(const Animation::BoundCurve& bound, float value)
    {
        const uint32_t type = bound.bindingType & 0xF;
        const bool field = type == kBindFloat || type == kBindBool;
        // Consecutive writes to one object share a single notification. Moving to another object
        // flushes the previous one first, and the destructor handles the last.
        if (field && m_Pending != nullptr && m_Pending != bound.targetObject)
            Flush();
        // Only direct memory writes need the later notification; the other kinds go through
        // setters of their target.
        if (SetBoundCurveFloat(bound, value) && field)
            m_Pending = bound.targetObject;
    }

private:
    void Flush()
    {
        if (m_Pending != nullptr)
            m_Pending->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Pending = nullptr;
    }

    Object* m_Pending = nullptr;
};

bool TakesPartInBlend(const AnimationState& state, int blendMode)
{
    // The weight must exceed the epsilon, so a state faded out to zero drops out even while it is
    // still enabled.
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon && state.GetBlendMode() == blendMode;
}
} // namespace

bool Animation::RebuildActiveStateMasks()
{
    int count = 0;
    bool changed = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!TakesPartInBlend(*state, AnimationState::kBlend))
            continue;
        // A state mask has 32 bits, one per active state, so a 33rd can't be represented. The
        // false result tells the caller that the masks can't serve this set of states.
        if (count == kMaxActiveStates)
            return false;
        changed = changed || m_ActiveStates[count] != state;
        m_ActiveStates[count++] = state;
    }
    // The masks depend on which states are active and in what order, not on their weights, so a
    // cross-fade that only shifts weights skips the loop below.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        // Bit k stands for m_ActiveStates[k]: a curve present in states 0 and 2 gets mask 5.
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
            if (m_ActiveStates[k]->GetCurve(i) != nullptr)
                mask |= 1u << k;
        m_BoundCurves[i].stateMask = mask;
    }
    return true;
}

void Animation::BlendWithMasks()
{
    FieldWriteNotifier notifier;
    const size_t count = size_t(m_ActiveStateCount);
    if (count == 1)
    {
        // One state weighs 1 after the normalisation: its samples are the values.
        const AnimationState& state = *m_ActiveStates[0];
        for (size_t i = 0; i < m_BoundCurves.size(); ++i)
        {
            const BoundCurve& bound = m_BoundCurves[i];
            const uint32_t type = bound.bindingType & 0xF;
            if (bound.stateMask == 0 || type == kUnbound)
                continue;
            if (type == kBindTransformPosition || type == kBindTransformScale)
                WriteVector(bound, Sample<Vector3f>(state, i));
            else if (type == kBindTransformRotation)
                *static_cast<Quaternionf*>(bound.targetAddress) = NormalizeOrIdentity(Sample<Quaternionf>(state, i));
            else
                notifier.Write(bound, Sample<float>(state, i));
        }
        return;
    }
    BlendScratch scratch(kMaxActiveStates);
    // Curves with an empty mask are skipped, so zero can't match and the first curve that is
    // blended computes its weights.
    uint32_t weighedMask = 0;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        const uint32_t mask = bound.stateMask;
        const uint32_t type = bound.bindingType & 0xF;
        if (mask == 0 || type == kUnbound)
            continue;
        // Weights depend only on the set of states that have the curve, so neighbouring curves
        // with equal masks reuse them. For a clip that animates position, rotation and scale
        // throughout, one weighing can serve many curves.
        if (mask != weighedMask)
        {
            CalculateLayerWeights(
                m_ActiveStates, count, [mask](size_t k) { return (mask >> k & 1u) != 0; }, scratch);
            weighedMask = mask;
        }
        const float* weights = scratch.weights;
        if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (size_t k = 0; k < count; ++k)
                if ((mask >> k & 1u) != 0)
                    sum += Sample<Vector3f>(*m_ActiveStates[k], i) * weights[k];
            WriteVector(bound, sum);
        }
        else if (type == kBindTransformRotation)
        {
            // Starts from all zeros, not identity, which would add itself to the blend as an extra
            // unweighted rotation.
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (size_t k = 0; k < count; ++k)
                if ((mask >> k & 1u) != 0)
                    AddRotation(sum, Sample<Quaternionf>(*m_ActiveStates[k], i), weights[k]);
            *static_cast<Quaternionf*>(bound.targetAddress) = NormalizeOrIdentity(sum);
        }
        else
        {
            float sum = 0.0f;
            for (size_t k = 0; k < count; ++k)
                if ((mask >> k & 1u) != 0)
                    sum += Sample<float>(*m_ActiveStates[k], i) * weights[k];
            notifier.Write(bound, sum);
        }
    }
}

void Animation::BlendGeneric()
{
    const size_t count = m_AnimationStates.size();
    AnimationState* const* states = m_AnimationStates.data();
    BlendScratch scratch(count);
    FieldWriteNotifier notifier;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        const uint32_t type = bound.bindingType & 0xF;
        if (type == kUnbound)
            continue;
        // Weighed anew for each curve, because a state without this curve must not take a share:
        // its part goes to the states that do have it.
        CalculateLayerWeights(
            states, count,
            [states, i](size_t k) { return TakesPartInBlend(*states[k], AnimationState::kBlend) && states[k]->GetCurve(i) != nullptr; },
            scratch);
        const float* weights = scratch.weights;
        // Skips sampling for states whose share has vanished, such as those in a layer below one
        // that already uses up the full weight.
        auto contributes = [&](size_t k) { return states[k]->GetCurve(i) != nullptr && weights[k] > kWeightEpsilon; };
        bool contributed = false;
        if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (size_t k = 0; k < count; ++k)
                if (contributes(k))
                {
                    sum += Sample<Vector3f>(*states[k], i) * weights[k];
                    contributed = true;
                }
            // With no contributor the target keeps its current value; writing the zero sum would
            // move it to the origin or collapse its scale.
            if (contributed)
                WriteVector(bound, sum);
        }
        else if (type == kBindTransformRotation)
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (size_t k = 0; k < count; ++k)
                if (contributes(k))
                {
                    AddRotation(sum, Sample<Quaternionf>(*states[k], i), weights[k]);
                    contributed = true;
                }
            if (contributed)
                *static_cast<Quaternionf*>(bound.targetAddress) = NormalizeOrIdentity(sum);
        }
        else
        {
            float sum = 0.0f;
            for (size_t k = 0; k < count; ++k)
                if (contributes(k))
                {
                    sum += Sample<float>(*states[k], i) * weights[k];
                    contributed = true;
                }
            if (contributed)
                notifier.Write(bound, sum);
        }
    }
}

void Animation::BlendAdditive()
{
    const bool any = std::any_of(m_AnimationStates.begin(), m_AnimationStates.end(),
                                 [](const AnimationState* state) { return TakesPartInBlend(*state, AnimationState::kAdditive); });
    // Without an additive state the curve loop would change nothing, so it is skipped as a whole.
    if (!any)
        return;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        const uint32_t type = bound.bindingType & 0xF;
        // Only position, rotation and scale take additive offsets; floats, flags, blend shapes and
        // material values are left as blended.
        if (type < kBindTransformPosition || type > kBindTransformScale)
            continue;
        bool counted = false;
        if (type == kBindTransformRotation)
        {
            // The value now in the transform is the base, and each additive state is applied on
            // top of the result of those before it.
            Quaternionf running = *static_cast<Quaternionf*>(bound.targetAddress);
            for (const AnimationState* state : m_AnimationStates)
            {
                if (!TakesPartInBlend(*state, AnimationState::kAdditive) || state->GetCurve(i) == nullptr)
                    continue;
                // Additive weights are limited to 1 but neither normalised nor shared between
                // layers, so two states at full weight both apply their whole offset.
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // The rotation made since the first key, so a curve still at its first value
                // contributes identity. The negation below picks the sign of the quaternion that
                // gives the shorter way round.
                Quaternionf d = Conjugate(FirstKeyValue<Quaternionf>(*state, i)) * Sample<Quaternionf>(*state, i);
                if (d.w < 0.0f)
                    d = -d;
                // Interpolates from identity to d by w, then renormalises. For a 90 degree turn, d
                // is about (0.707, 0, 0, 0.707); w = 0.5 gives (0.354, 0, 0, 0.854), which
                // normalises to (0.383, 0, 0, 0.924), a turn of 45 degrees.
                const Quaternionf p = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
                // Multiplying on the right applies the offset within the frame of the rotation
                // reached so far; swapping the operands would turn about the parent's axes.
                running = running * p;
                counted = true;
            }
            if (counted)
                *static_cast<Quaternionf*>(bound.targetAddress) = NormalizeOrIdentity(running);
            continue;
        }
        Vector3f value = *static_cast<Vector3f*>(bound.targetAddress);
        for (const AnimationState* state : m_AnimationStates)
        {
            if (!TakesPartInBlend(*state, AnimationState::kAdditive) || state->GetCurve(i) == nullptr)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            // Adds the weighted distance from the first key: a first value of 1, a sample of 3 and
            // w = 0.5 add 1. Scale is offset by a difference in the same way, not multiplied.
            value += (Sample<Vector3f>(*state, i) - FirstKeyValue<Vector3f>(*state, i)) * w;
            counted = true;
        }
        if (counted)
            WriteVector(bound, value);
    }
}
