/*
 * Merges the curve bindings of a controller's clips into one numbered set of values and records,
 * for each clip, which of its curves drives which value. The bindings of all clips first go into
 * one sorted table; the table is then numbered, and the curve maps, the value array, the layer
 * masks and the links to controller parameters all follow that numbering. No clip can be mapped
 * before every clip has been gathered, since each map covers the values of the whole set. The
 * result and its blocks come from the caller's allocator and must be destroyed with the same one.
 * Clip constants and object references are pointed at, not copied, so they must outlive the set.
 */
#include "Runtime/Animation/Controller/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace torvane
{
namespace animation
{
namespace
{
enum : uint16_t
{
    kTransformClassID = 4,
    kAnimatorClassID = 95
};
// An Animator binding of this custom type takes up a curve in its clip but gets no value in the
// set.
enum : uint8_t
{
    kAnimatorNoValueCustomType = 8
};
enum : uint32_t
{
    kPositionAttribute = 1,
    kRotationAttribute = 2,
    kScaleAttribute = 3
};
// Curve maps are int16: the last index of a clip must fit.
constexpr uint32_t kMaxClipCurveCount = 32768;
// The first seven entries of a clip's index array are its root-motion curves.
constexpr int kRootMotionIndexCount = 7;

// A binding moves upwards through these states and never back: a new table entry is unseen, may
// become constant, and stays animated once it is.
enum BindingState
{
    kUnseen = 0,
    kConstant = 2,
    kAnimated = 3
};

// GatherClipBindings fills in the state and the defaults, and OrderBindings the kind, index and
// count. The defaults have a meaning only for a constant transform; four floats are enough for the
// largest, a rotation.
struct BindingEntry
{
    uint32_t kind = kLastType;
    int32_t index = -1;
    int32_t count = -1;
    int state = kUnseen;
    float defaults[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Transforms first, by attribute then path; then by class, reference curves after plain ones.
struct BindingOrder
{
    // Two bindings that compare equal become one table entry and so one value shared by their
    // clips. A field left out here merges bindings; an added one splits them.
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        // Between transforms only the attribute and the path count. Differences in script or
        // custom type don't make a second value.
        if (a.classID == kTransformClassID && b.classID == kTransformClassID)
        {
            if (a.attribute != b.attribute)
                return a.attribute < b.attribute;
            return a.path < b.path;
        }
        // Class IDs are unsigned, so -1 puts transforms ahead of every other class.
        const int rankA = a.classID == kTransformClassID ? -1 : a.classID;
        const int rankB = b.classID == kTransformClassID ? -1 : b.classID;
        if (rankA != rankB)
            return rankA < rankB;
        if (a.isPPtrCurve != b.isPPtrCurve)
            return a.isPPtrCurve < b.isPPtrCurve;
        if (a.customType != b.customType)
            return a.customType < b.customType;
        if (a.path != b.path)
            return a.path < b.path;
        if (a.script.GetInstanceID() != b.script.GetInstanceID())
            return a.script.GetInstanceID() < b.script.GetInstanceID();
        return a.attribute < b.attribute;
    }
};

using BindingTable = std::map<GenericBinding, BindingEntry, BindingOrder>;

// The number of consecutive curves a binding takes up. It must agree with the counts OrderBindings
// assigns, as both are used to walk the same clip.
uint32_t CurveComponents(const GenericBinding& binding)
{
    if (binding.classID != kTransformClassID)
        return 1;
    if (binding.attribute == kRotationAttribute)
        return 4;
    return binding.attribute == kPositionAttribute || binding.attribute == kScaleAttribute ? 3 : 1;
}

// A clip numbers its streamed curves first, then the dense ones, then the constants. With 4, 28
// and 6 of them, sampled becomes 32, the result is 38, and curves 32 to 37 are the constants.
uint32_t CurveCount(const ClipMuscleConstant& constant, uint32_t& sampled)
{
    if (constant.m_Clip.IsNull())
    {
        sampled = 0;
        return 0;
    }
    const Clip& clip = *constant.m_Clip;
    sampled = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
    return sampled + clip.m_ConstantClip.dataSize;
}

// How many leading bindings have all their curves inside the clip; the rest feed nothing.
size_t FittingBindings(const AnimationSetClipSource& source, uint32_t curveCount)
{
    // The sum is 64 bits wide, so a long binding list can't wrap it. In a clip of 5 curves, a
    // position (3) fits and a rotation after it would reach 7, so the result is 1.
    uint64_t c = 0;
    for (size_t i = 0; i < source.bindingCount; ++i)
    {
        c += CurveComponents(source.bindings[i]);
        if (c > curveCount)
            return i;
    }
    return source.bindingCount;
}

// The largest number of clips that can play at once below a node. It recurses through the
// children, so the tree must hold no cycles; a child index outside the tree counts as no clips.
uint32_t NodeClipCount(const BlendTreeConstant& tree, uint32_t node)
{
    const BlendTreeNodeConstant& constant = *tree.m_NodeArray[node];
    uint32_t count = constant.m_ClipID != kNoIndex ? 1 : 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < constant.m_ChildCount; ++i)
    {
        const uint32_t child = constant.m_ChildIndices[i];
        const uint32_t childCount = child < tree.m_NodeCount ? NodeClipCount(tree, child) : 0;
        // Other blend types may mix all their children, so the counts add up. Type 0 mixes two
        // neighbours at most, so the best adjacent pair counts: children with 1, 3 and 2 clips
        // give max(1, 4, 5) = 5 instead of 6.
        if (constant.m_BlendType != 0)
            count += childCount;
        else
            count = std::max(count, childCount + previous);
        previous = childCount;
    }
    return count;
}

// Copies a list used during the build into the caller's allocator, so that the result outlives the
// local vectors. Returns null if the allocation fails.
template<class T>
T* CopyBlock(memory::Allocator& allocator, const std::vector<T>& values)
{
    T* block = memory::NewArray<T>(allocator, values.size(), 4);
    if (block != nullptr)
        std::copy(values.begin(), values.end(), block);
    return block;
}

// Every entry starts at -1, meaning that the clip has no curve for that value. Returns null if the
// allocation fails, which the users of the maps check for.
int16_t* NewCurveMap(memory::Allocator& allocator, int32_t count)
{
    int16_t* map = memory::NewArray<int16_t>(allocator, size_t(count));
    if (map != nullptr)
        std::fill(map, map + count, int16_t(-1));
    return map;
}

void FreeCurveMaps(AnimationSetClip& clip, memory::Allocator& allocator)
{
    // Goes through the addresses of the pointers so that each can be cleared after it is freed; a
    // second call then finds nothing to free.
    for (int16_t** map : {&clip.m_PositionCurveMap, &clip.m_RotationCurveMap, &clip.m_ScaleCurveMap, &clip.m_FloatCurveMap, &clip.m_IntCurveMap})
    {
        if (*map != nullptr)
            allocator.Deallocate(*map);
        *map = nullptr;
    }
}

// The mask array for one kind of value, indexed by the value's index within that kind. Null for
// kinds without one such as kLastType, whose index of -1 must not be used.
bool* MaskArray(ValueArrayMask& mask, uint32_t type)
{
    switch (type)
    {
        case kInt32Type:
            return mask.m_IntValues.Get();
        case kFloatType:
            return mask.m_FloatValues.Get();
        case kPositionType:
            return mask.m_PositionValues.Get();
        case kQuaternionType:
            return mask.m_QuaternionValues.Get();
        case kScaleType:
            return mask.m_ScaleValues.Get();
        default:
            return nullptr;
    }
}

bool LayerWrites(const SkeletonMask* skeletonMask, const ValueConstant& value)
{
    // Floats ignore the skeleton mask, and a missing or empty mask blocks nothing.
    if (skeletonMask == nullptr || skeletonMask->m_Count == 0 || value.m_Type == kFloatType)
        return true;
    // One element with a weight above zero is enough, if its path hash equals the value's ID. A
    // value with ID 0 passes as soon as any element has such a weight.
    for (uint32_t e = 0; e < skeletonMask->m_Count; ++e)
    {
        const SkeletonMaskElement& element = skeletonMask->m_Data[e];
        if (element.m_Weight > 0.0f && (value.m_ID == 0 || value.m_ID == element.m_PathHash))
            return true;
    }
    return false;
}
} // namespace

uint32_t GetBlendTreeMaxClipCount(const BlendTreeConstant& blendTree)
{
    // Node 0 is the root of the tree; a tree without nodes plays no clips.
    return blendTree.m_NodeCount == 0 ? 0 : NodeClipCount(blendTree, 0);
}

// Allocates the parts whose sizes follow from the controller and the clip count alone. The value
// array, the masks themselves and the curve maps are added later by the build steps.
AnimationSet* CreateAnimationSet(const ControllerConstant& constant, uint32_t clipCount, memory::Allocator& allocator)
{
    auto* set = memory::NewArray<AnimationSet>(allocator, 1);
    if (set == nullptr)
        return nullptr;
    set->m_LayerCount = constant.m_LayerCount;
    set->m_ClipCount = clipCount;
    set->m_ClipArray = memory::NewArray<AnimationSetClip>(allocator, clipCount);
    set->m_ParameterCount = constant.m_Values.IsNull() ? 0 : constant.m_Values->m_Count;
    set->m_AdditionalIndexArray = memory::NewArray<int32_t>(allocator, set->m_ParameterCount);
    // -1 marks a parameter that no curve drives. FindCurveDrivenParameters overwrites the entries
    // it finds a curve for.
    if (set->m_AdditionalIndexArray != nullptr)
        std::fill(set->m_AdditionalIndexArray, set->m_AdditionalIndexArray + set->m_ParameterCount, -1);
    set->m_LayerMaskArray = memory::NewArray<ValueArrayMask*>(allocator, constant.m_LayerCount);

    uint32_t maxClips = 0;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const uint32_t machineIndex = constant.m_LayerArray[l]->m_StateMachineIndex;
        // A layer may have no state machine of its own, in which case it adds nothing to the clip
        // count.
        if (machineIndex == kNoIndex || machineIndex >= constant.m_StateMachineCount)
            continue;
        const StateMachineConstant& machine = *constant.m_StateMachineArray[machineIndex];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
                maxClips = std::max(maxClips, GetBlendTreeMaxClipCount(*state.m_BlendTreeConstantArray[t]));
        }
    }
    // Twice the largest tree, which leaves room for two states to play at once: a maximum of 5
    // clips gives 10. Without any clip the result is still 2.
    set->m_MaxBlendState = maxClips == 0 ? 2 : 2 * maxClips;
    set->m_IntegerRemapStride = 4;
    return set;
}

// Also takes a set whose later parts were never built, since null arrays are passed over. The
// masks and curve maps are freed before the arrays that hold the pointers to them.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->m_LayerMaskArray != nullptr)
    {
        for (uint32_t l = 0; l < set->m_LayerCount; ++l)
            DestroyValueArrayMask(set->m_LayerMaskArray[l], allocator);
        allocator.Deallocate(set->m_LayerMaskArray);
    }
    if (set->m_ClipArray != nullptr)
    {
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
            FreeCurveMaps(set->m_ClipArray[i], allocator);
        allocator.Deallocate(set->m_ClipArray);
    }
    if (set->m_AdditionalIndexArray != nullptr)
        allocator.Deallocate(set->m_AdditionalIndexArray);
    DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    allocator.Deallocate(set);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // These blocks hold plain copies and are freed one by one; a block that was never allocated is
    // passed over. The set is destroyed next, and the struct that points to it all goes last.
    for (void* block : {static_cast<void*>(bindings->floatBindings), static_cast<void*>(bindings->intBindings),
                        static_cast<void*>(bindings->transformBindings), static_cast<void*>(bindings->constantCurveValues)})
        if (block != nullptr)
            allocator.Deallocate(block);
    DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}

// Finds how many curves a clip needs so that four floats can be read from the start of each
// vector, even where the vector has only three. Starts at 0 and 7 give 11. UINT32_MAX says that
// some value has no curve; no curve count reaches it, so comparing against a count fails. With no
// values the result is 0.
uint32_t WholeVectorLanesEnd(const int16_t* map, uint32_t count)
{
    uint32_t end = 0;
    for (uint32_t v = 0; v < count; ++v)
    {
        if (map == nullptr || map[v] < 0)
            return UINT32_MAX;
        end = std::max(end, uint32_t(map[v]) + 4);
    }
    return end;
}

// The same kind of end taken over all values of the set, or UINT32_MAX if the clip leaves any
// undriven or the set has object references. Vector ends of 11, 14 and 0 with a float on curve 20
// give 21. It reads m_WholeVectorLanesEnd, which has to be filled in first.
uint32_t EveryValueCurveEnd(const AnimationSetClip& entry, uint32_t intCount, uint32_t floatCount)
{
    if (intCount != 0)
        return UINT32_MAX;
    uint32_t end = 0;
    for (uint32_t kind = 0; kind < 3; ++kind)
        end = std::max(end, entry.m_WholeVectorLanesEnd[kind]);
    for (uint32_t v = 0; v < floatCount && end != UINT32_MAX; ++v)
        end = entry.m_FloatCurveMap == nullptr || entry.m_FloatCurveMap[v] < 0 ? UINT32_MAX : std::max(end, uint32_t(entry.m_FloatCurveMap[v]) + 1);
    return end;
}

// True if every mapped curve can be read straight from the rows of the dense samples. Without
// streamed curves, a clip's curve index is also its column in the row. A clip with 28 mapped dense
// curves and 31 frames needs 31 * 28 = 868 samples; the product is taken in 64 bits so that it
// can't wrap.
bool ReadsDenseRows(const AnimationSetClip& entry)
{
    if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull())
        return false;
    const Clip& clip = *entry.m_Clip->m_Clip;
    const DenseClip& dense = clip.m_DenseClip;
    return clip.m_StreamedClip.curveCount == 0 && entry.m_MappedCurveEnd != 0 && entry.m_MappedCurveEnd <= dense.m_CurveCount &&
           dense.m_FrameCount > 0 && !dense.m_SampleArray.IsNull() &&
           uint64_t(uint32_t(dense.m_FrameCount)) * dense.m_CurveCount <= dense.m_SampleArraySize;
}

namespace
{
// The bindings sorted into the set's values: floats, object references and transforms, with the
// values of the transforms every clip holds constant, and how many transforms lead that are
// animated.
struct SortedBindings
{
    std::vector<GenericBinding> floats, integers;
    std::vector<TransformBinding> transforms;
    // Three or four floats for each constant position, scale or rotation, in the order of the
    // transforms after the animated ones. With no fixed stride, a reader has to step by each
    // binding's attribute.
    std::vector<float> constants;
    size_t animatedTransforms = 0;
};

// Enters each clip's bindings into the table, noting for each whether some clip animates it or
// every clip that has it holds the same constant; fitting gets each clip's count of bindings
// within its curves. A clip of too many curves takes part in nothing.
void GatherClipBindings(AnimationSet* set, const AnimationSetClipSource* clips, size_t clipCount, std::vector<size_t>& fitting,
                        BindingTable& table)
{
    for (size_t i = 0; i < clipCount; ++i)
    {
        AnimationSetClip& entry = set->m_ClipArray[i];
        // The index is set even for clips that are skipped below. Those keep a null m_Clip, which
        // is how the mapping step knows to pass over them.
        entry.m_ClipIndex = int32_t(i);
        const AnimationSetClipSource& source = clips[i];
        if (source.constant == nullptr)
            continue;
        uint32_t sampled = 0;
        const uint32_t curveCount = CurveCount(*source.constant, sampled);
        if (curveCount > kMaxClipCurveCount)
        {
            ErrorStringObjectMsg(source.instanceID, "AnimationClip '%s' has %u curves; an animator plays clips of at most %u curves",
                                 source.name, curveCount, kMaxClipCurveCount);
            continue;
        }
        entry.m_Clip = source.constant;
        entry.m_ObjectReferences = source.objectReferences;
        entry.m_ObjectReferenceCount = source.objectReferenceCount;
        // One clip with any of these indexes set turns this on for the whole set, and no later
        // clip turns it off.
        for (int r = 0; r < kRootMotionIndexCount; ++r)
            set->m_GenericRootMotion = set->m_GenericRootMotion || source.constant->m_IndexArray[r] != -1;
        fitting[i] = FittingBindings(source, curveCount);

        // Null if the clip has no constant curves. It is read only for curves at or past sampled,
        // and the fitting count keeps those inside the constant data.
        const float* constantData = curveCount > sampled ? source.constant->m_Clip->m_ConstantClip.data.Get() : nullptr;
        uint32_t c = 0;
        for (size_t b = 0; b < fitting[i]; ++b)
        {
            const GenericBinding& binding = source.bindings[b];
            const uint32_t g = CurveComponents(binding);
            // The first clip with this binding creates the entry as unseen; later clips find the
            // same one.
            BindingEntry& found = table[binding];
            // Bindings outside transforms count as animated even when their curve is constant,
            // because defaults are kept for transforms alone.
            if (c < sampled || binding.classID != kTransformClassID)
                found.state = kAnimated;
            else
            {
                // If two clips both hold a position at (0, 1, 0), it stays constant; a third with
                // (0, 2, 0) makes it animated. The comparison is by bits, so 0.0 and -0.0 count as
                // different.
                const float* values = constantData + (c - sampled);
                if (found.state == kUnseen)
                {
                    found.state = kConstant;
                    std::memcpy(found.defaults, values, g * sizeof(float));
                }
                else if (found.state == kConstant && std::memcmp(found.defaults, values, g * sizeof(float)) != 0)
                    found.state = kAnimated;
            }
            c += g;
        }
    }
}

// The table's bindings, the animated ones first, each given its kind and its index among its
// kind; next gets each kind's count.
std::vector<std::pair<const GenericBinding*, BindingEntry*>> OrderBindings(BindingTable& table, int32_t (&next)[kLastType + 1])
{
    // The pointers lead into the map's nodes, which stay where they are. The table must outlive
    // this list.
    std::vector<std::pair<const GenericBinding*, BindingEntry*>> ordered;
    // One sweep for each state puts the animated bindings first and keeps the table's sorting
    // within both groups.
    for (int state : {kAnimated, kConstant})
        for (auto& [binding, entry] : table)
            if (entry.state == state)
                ordered.emplace_back(&binding, &entry);

    for (auto& [binding, entry] : ordered)
    {
        // Whatever matches no case below stays kLastType: it still takes up its curves in the clip
        // but has no index and no curve map.
        uint32_t kind = kLastType;
        int32_t count = 1;
        if (binding->classID == kTransformClassID)
        {
            if (binding->attribute == kScaleAttribute)
                kind = kScaleType, count = 3;
            else if (binding->attribute == kRotationAttribute)
                kind = kQuaternionType, count = 4;
            else if (binding->attribute == kPositionAttribute)
                kind = kPositionType, count = 3;
        }
        else if (binding->isPPtrCurve)
            kind = kInt32Type;
        else if (!(binding->classID == kAnimatorClassID && binding->customType == kAnimatorNoValueCustomType))
            kind = kFloatType;
        entry->kind = kind;
        entry->count = count;
        // Each kind counts from 0. Since animated bindings come first, two animated positions get
        // 0 and 1 and a constant one gets 2.
        entry->index = kind == kLastType ? -1 : next[kind]++;
    }
    return ordered;
}

SortedBindings SortBindings(const std::vector<std::pair<const GenericBinding*, BindingEntry*>>& ordered)
{
    SortedBindings sorted;
    // Keeps the incoming order, so a binding's place among the floats or the references equals the
    // index OrderBindings gave it.
    for (auto& [binding, entry] : ordered)
    {
        if (binding->classID == kTransformClassID)
        {
            sorted.transforms.push_back({binding->path, binding->attribute});
            // The animated transforms come first, so the size after the last of them is the length
            // of the leading animated part.
            if (entry->state == kAnimated)
                sorted.animatedTransforms = sorted.transforms.size();
            else
                sorted.constants.insert(sorted.constants.end(), entry->defaults, entry->defaults + CurveComponents(*binding));
        }
        else if (binding->isPPtrCurve)
            sorted.integers.push_back(*binding);
        else if (entry->kind != kLastType)
            sorted.floats.push_back(*binding);
    }
    return sorted;
}

// One clip's curve maps: for each value of a kind, the clip's curve that drives it (-1 none), and
// where the clip's used and mapped curves end.
void MapClipCurves(AnimationSetClip& entry, const AnimationSetClipSource& source, size_t fittingCount, const BindingTable& table,
                   const int32_t (&next)[kLastType + 1], memory::Allocator& allocator)
{
    // The maps are sized by the whole set, not by this clip, so the same index means the same
    // value in every clip's map.
    entry.m_PositionCurveMap = NewCurveMap(allocator, next[kPositionType]);
    entry.m_RotationCurveMap = NewCurveMap(allocator, next[kQuaternionType]);
    entry.m_ScaleCurveMap = NewCurveMap(allocator, next[kScaleType]);
    entry.m_FloatCurveMap = NewCurveMap(allocator, next[kFloatType]);
    entry.m_IntCurveMap = NewCurveMap(allocator, next[kInt32Type]);
    int32_t c = 0, used = 0, mappedEnd = 0;
    for (size_t b = 0; b < fittingCount; ++b)
    {
        // The lookup can't fail, because GatherClipBindings entered exactly these leading
        // bindings. Calling this with a larger count or another table would break that.
        const BindingEntry& found = table.find(source.bindings[b])->second;
        int16_t* map = nullptr;
        switch (found.kind)
        {
            case kPositionType:
                map = entry.m_PositionCurveMap;
                break;
            case kQuaternionType:
                map = entry.m_RotationCurveMap;
                break;
            case kScaleType:
                map = entry.m_ScaleCurveMap;
                break;
            case kFloatType:
                map = entry.m_FloatCurveMap;
                break;
            case kInt32Type:
                map = entry.m_IntCurveMap;
                break;
            default:
                break;
        }
        // The narrowing keeps the value, since clips with more than 32768 curves were dropped
        // earlier and the highest index is 32767.
        if (map != nullptr)
            map[found.index] = int16_t(c);
        // Advances for bindings without a map as well, or every later curve would be off.
        c += found.count;
        if (map != nullptr)
            mappedEnd = c;
        // Constant bindings don't extend this end, as their values are stored apart. An animated
        // position followed by a constant rotation gives 3 used curves but a mapped end of 7.
        if (found.state == kAnimated)
            used = c;
    }
    // Curves named in the index array have to be sampled even if no binding reaches that far. An
    // entry of -1 becomes 0 and changes nothing.
    for (int32_t index : entry.m_Clip->m_IndexArray)
        used = std::max(used, index + 1);
    uint32_t sampled = 0;
    // Limited to the clip's real curve count, because the index array could name a higher one.
    entry.m_TotalUsedOptimizedCurveCount = std::min(used, int32_t(CurveCount(*entry.m_Clip, sampled)));
    entry.m_MappedCurveEnd = uint32_t(mappedEnd);
    // The order from here on matters: the next ends read the maps, m_EveryValueCurveEnd reads
    // those three ends, and ReadsDenseRows needs the mapped end.
    entry.m_WholeVectorLanesEnd[0] = WholeVectorLanesEnd(entry.m_PositionCurveMap, uint32_t(next[kPositionType]));
    entry.m_WholeVectorLanesEnd[1] = WholeVectorLanesEnd(entry.m_RotationCurveMap, uint32_t(next[kQuaternionType]));
    entry.m_WholeVectorLanesEnd[2] = WholeVectorLanesEnd(entry.m_ScaleCurveMap, uint32_t(next[kScaleType]));
    entry.m_EveryValueCurveEnd = EveryValueCurveEnd(entry, uint32_t(next[kInt32Type]), uint32_t(next[kFloatType]));
    entry.m_ReadsDenseRows = ReadsDenseRows(entry);
}

// The set's value array (floats, then references, then transforms) and each layer's mask over it.
void BuildValueArray(AnimationSet* set, const ControllerConstant* constant, const SortedBindings& sorted, memory::Allocator& allocator)
{
    const uint32_t valueCount = uint32_t(sorted.floats.size() + sorted.integers.size() + sorted.transforms.size());
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, valueCount, allocator);
    set->m_DynamicFullValuesConstant = values;
    if (values != nullptr)
    {
        uint32_t v = 0;
        // Floats only receive their ID here and keep the rest of the entry as it was created, with
        // kFloatType.
        for (const GenericBinding& binding : sorted.floats)
            values->m_ValueArray[v++].m_ID = binding.attribute;
        for (uint32_t k = 0; k < sorted.integers.size(); ++k, ++v)
            values->m_ValueArray[v] = {sorted.integers[k].attribute, 0, kInt32Type, k};
        // Counts the transforms of each kind a second time. The order is that of OrderBindings, so
        // the indexes come out the same as those the curve maps use; the two must stay in step.
        int32_t transformIndex[kLastType + 1] = {};
        for (const TransformBinding& binding : sorted.transforms)
        {
            ValueConstant& value = values->m_ValueArray[v++];
            value.m_ID = binding.path;
            switch (binding.attribute)
            {
                case kScaleAttribute:
                    value.m_Type = kScaleType;
                    break;
                case kRotationAttribute:
                    value.m_Type = kQuaternionType;
                    break;
                case kPositionAttribute:
                    value.m_Type = kPositionType;
                    break;
                default:
                    value.m_Type = kLastType;
                    break;
            }
            // A transform binding with another attribute keeps its place in the array, but has no
            // index within a kind.
            value.m_Index = value.m_Type == kLastType ? uint32_t(-1) : uint32_t(transformIndex[value.m_Type]++);
        }

        for (uint32_t l = 0; set->m_LayerMaskArray != nullptr && l < constant->m_LayerCount; ++l)
        {
            ValueArrayMask* mask = CreateValueArrayMask(*values, allocator);
            set->m_LayerMaskArray[l] = mask;
            if (mask == nullptr)
                continue;
            const OffsetPtr<SkeletonMask>& skeletonMask = constant->m_LayerArray[l]->m_SkeletonMask;
            for (uint32_t i = 0; i < values->m_Count; ++i)
            {
                const ValueConstant& value = values->m_ValueArray[i];
                // Kinds without a mask array are skipped here, which also keeps the index of -1
                // from being used.
                if (bool* array = MaskArray(*mask, value.m_Type))
                    array[value.m_Index] = LayerWrites(skeletonMask.Get(), value);
            }
        }
        // The lookup returns a place in the whole value array; what is stored is the index within
        // the value's own kind, or -1 if no value has this ID.
        const int32_t gravity = FindValueIndex(values, TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kGravityWeight));
        set->m_GravityWeightIndex = gravity == -1 ? -1 : int32_t(values->m_ValueArray[gravity].m_Index);
    }
}

// The controller parameters that float curves of the animator drive, by their value index.
void FindCurveDrivenParameters(AnimationSet* set, const ControllerConstant* constant, const std::vector<GenericBinding>& floats)
{
    set->m_HasCurveDrivenParameters = false;
    for (uint32_t f = 0; set->m_AdditionalIndexArray != nullptr && f < floats.size(); ++f)
    {
        // Only curves bound to the Animator itself can drive a parameter, even if another class
        // has an attribute with the same hash.
        if (floats[f].classID != kAnimatorClassID)
            continue;
        const int32_t p = FindValueIndex(constant->m_Values.Get(), floats[f].attribute);
        if (p != -1)
        {
            // The entry belongs to the parameter and holds the float value that drives it: if
            // float 5 drives the third parameter, entry 2 becomes 5. Where several floats match
            // one parameter, the last one stays.
            set->m_AdditionalIndexArray[p] = int32_t(f);
            set->m_HasCurveDrivenParameters = true;
        }
    }
}
} // namespace

AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant, const AnimationSetClipSource* clips, size_t clipCount,
                                                memory::Allocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    // The set is created before the table is filled, because gathering already writes to its clip
    // entries.
    AnimationSet* set = CreateAnimationSet(*constant, uint32_t(clipCount), allocator);
    if (set == nullptr)
        return nullptr;

    // Per clip, the bindings whose curves lie inside it; 0 for clips that take part in nothing.
    std::vector<size_t> fitting(clipCount, 0);
    BindingTable table;
    GatherClipBindings(set, clips, clipCount, fitting, table);

    int32_t next[kLastType + 1] = {};
    const std::vector<std::pair<const GenericBinding*, BindingEntry*>> ordered = OrderBindings(table, next);
    const SortedBindings sorted = SortBindings(ordered);
    for (size_t i = 0; i < clipCount; ++i)
    {
        // The set's clip entries, the sources and the fitting counts share one index. Clips that
        // were skipped while gathering get no maps.
        if (set->m_ClipArray[i].m_Clip != nullptr)
            MapClipCurves(set->m_ClipArray[i], clips[i], fitting[i], table, next, allocator);
    }
    BuildValueArray(set, constant, sorted, allocator);
    FindCurveDrivenParameters(set, constant, sorted.floats);

    auto* result = memory::NewArray<AnimationSetBindings>(allocator, 1);
    if (result == nullptr)
    {
        // The set has no owner yet at this point, so it is released here before giving up.
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->floatBindingsCount = sorted.floats.size();
    result->floatBindings = CopyBlock(allocator, sorted.floats);
    result->intBindingsCount = sorted.integers.size();
    result->intBindings = CopyBlock(allocator, sorted.integers);
    result->animatedTransformCount = sorted.animatedTransforms;
    result->transformBindingsCount = sorted.transforms.size();
    result->transformBindings = CopyBlock(allocator, sorted.transforms);
    result->constantCurveValueCount = sorted.constants.size();
    result->constantCurveValues = CopyBlock(allocator, sorted.constants);
    // From here on the set belongs to the result, and DestroyAnimationSetBindings frees both.
    result->animationSet = set;
    return result;
}

AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant, const dynamic_array<PPtr<AnimationClip>>& clips,
                                                memory::Allocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    // A clip that is missing or has no runtime data keeps its empty slot, so that an index in the
    // set still matches the controller's clip list. Its null constant makes the build pass over
    // it.
    std::vector<AnimationSetClipSource> sources(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        AnimationClip* clip = clips[i].Resolve();
        if (clip == nullptr || clip->GetRuntimeClip() == nullptr)
            continue;
        AnimationSetClipSource& source = sources[i];
        source.constant = clip->GetRuntimeClip();
        // The bindings are needed only during the build, which copies those it keeps.
        source.bindings = clip->GetGenericBindings().data();
        source.bindingCount = clip->GetGenericBindings().size();
        // The set keeps this pointer, so the clip's mapping must not be moved or freed while the
        // set is in use.
        source.objectReferences = clip->GetPPtrCurveMapping().data();
        source.objectReferenceCount = uint32_t(clip->GetPPtrCurveMapping().size());
        source.name = clip->GetName();
        source.instanceID = clip->GetInstanceID();
    }
    return BuildAnimationSetBindings(constant, sources.data(), sources.size(), allocator);
}
} // namespace animation
} // namespace torvane
