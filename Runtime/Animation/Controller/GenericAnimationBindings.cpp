/*
 * Resolves the curve bindings of an animation set against a transform hierarchy and an avatar, and
 * builds the records that evaluation and write-back read. With the full hierarchy, transform
 * curves get target transforms and grouped writes; in the optimized case no transform curve is
 * bound, and the exposed transforms listed by CreateAvatarBindingsOptimized, which has to run
 * first, stand in for them. Both routes end in FinishBindings, which makes the controller bindings
 * and fills the defaults. Destroy events reach the records through callbacks that hold their
 * address, so a record must be released by its own destroy function, with the allocators it was
 * made with.
 */
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Animation/Controller/BoundValueConversions.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace torvane
{
namespace animation
{
namespace
{
constexpr int kSkinnedMeshRendererClassID = 137;
// Absolute and applied to each component: 1.000005 against 1.0 counts as equal, 1.0001 does not.
constexpr float kConstantTolerance = 0.00001f;

// The records every frame reads start on a cache line, so that each takes the fewest lines.
constexpr size_t kFrameRecordAlignment = 64;

// Returns the first match. The list is in depth-first order with parents before children, so of
// two siblings with the same name the earlier one is bound. Returns -1 when no path has the hash.
int32_t FindPath(const dynamic_array<TransformPath>& paths, uint32_t hash)
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].hash == hash)
            return int32_t(i);
    return -1;
}

// Finds the transform that stands for a skeleton node, or -1 when the node has none in the list.
int32_t FindSkeletonIndexEntry(const dynamic_array<TransformPath>& paths, int32_t skeletonIndex)
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].skeletonIndex == skeletonIndex)
            return int32_t(i);
    return -1;
}

// Adds the transform and then its descendants, depth first. Paths are relative to the root and
// leave its name out: a child Hips of the root has the path "Hips", and its child Spine has
// "Hips/Spine". The hash of that string is what bindings and skeleton nodes are matched by.
void CollectPaths(Transform& transform, const std::string& path, uint32_t hash, const AvatarConstant& avatar, bool hasHierarchy,
                  dynamic_array<TransformPath>& paths)
{
    int32_t skeletonIndex = -1;
    if (hasHierarchy)
        skeletonIndex = avatar.m_AvatarSkeleton.IsNull() ? -1 : FindSkeletonNodeIndex(*avatar.m_AvatarSkeleton, hash);
    else
    {
        // Without the hierarchy the index comes from the avatar's own name table, not from a
        // search of the skeleton. The loop ends at the first match, and -1 remains for a transform
        // that is not in the table.
        for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount && skeletonIndex < 0; ++i)
            if (avatar.m_SkeletonNameIDArray[i] == hash)
                skeletonIndex = int32_t(i);
    }
    paths.push_back({hash, &transform, skeletonIndex});
    for (Transform* child : transform.GetChildren())
    {
        // The path needs the game object's name, so a child without one is skipped together with
        // everything below it.
        if (child == nullptr || child->GetGameObjectPtr() == nullptr)
            continue;
        const std::string childPath = path.empty() ? std::string(child->GetGameObject().GetName()) : path + "/" + child->GetGameObject().GetName();
        CollectPaths(*child, childPath, TorvaneCRC32(childPath.c_str()), avatar, hasHierarchy, paths);
    }
}

// The range checks come before the array read, so a negative index or one past the reverse table
// simply means not human.
bool IsHumanBone(const AvatarConstant& avatar, int32_t skeletonIndex)
{
    return IsHumanAvatarConstant(avatar) && skeletonIndex >= 0 && uint32_t(skeletonIndex) < avatar.m_HumanSkeletonReverseIndexCount &&
           avatar.m_HumanSkeletonReverseIndexArray[skeletonIndex] != -1;
}

int32_t SkeletonNode(const AvatarConstant& avatar, uint32_t path)
{
    return avatar.m_AvatarSkeleton.IsNull() ? -1 : FindSkeletonNodeIndex(*avatar.m_AvatarSkeleton, path);
}

// The number of floats one constant curve takes up in the packed constant values.
// CountTransformBindingsToEvaluate steps through them by this, so it must agree with how they are
// packed.
uint32_t ComponentCount(uint32_t attribute)
{
    return attribute == kBindTransformRotation ? 4 : attribute == kBindTransformPosition || attribute == kBindTransformScale ? 3
                                                                                                                             : 1;
}

// The running index of each attribute among the transform bindings.
struct AttributeCounter
{
    // Indexed by the attribute itself, 1 to 3.
    int32_t counts[4] = {0, 0, 0, 0};

    // The bindings position, rotation, position get 0, 0, 1. Callers must call this for each
    // binding in order, even one they then skip, or the later indices no longer match the value
    // arrays. Any other attribute gives -1 and moves no count.
    int32_t Next(uint32_t attribute) { return attribute >= 1 && attribute <= 3 ? counts[attribute]++ : -1; }
};

void OnTargetDestroyed(void* userData, Object* object, int eventKind);
void OnBoneDestroyed(void* userData, Object* object, int eventKind);

// Several curves often share one target. The check keeps it to a single registration for each pair
// of callback and record, so that a single Unwatch undoes it.
template<class Callback>
void Watch(Object* object, Callback callback, void* userData)
{
    if (object != nullptr && !object->HasEvent(callback, userData))
        object->AddEvent(callback, userData);
}

// The counterpart of Watch. Targets that were never watched, or were already unwatched through
// another curve, pass through without effect.
template<class Callback>
void Unwatch(Object* object, Callback callback, void* userData)
{
    if (object != nullptr && object->HasEvent(callback, userData))
        object->RemoveEvent(callback, userData);
}

// An array a refused allocation left null holds no curve, whatever its count.
template<class Visit>
void ForEachCurve(AnimatorGenericBindings& bindings, Visit visit)
{
    for (size_t i = 0; bindings.m_Transforms != nullptr && i < bindings.m_TransformCount; ++i)
        visit(bindings.m_Transforms[i]);
    for (size_t i = 0; bindings.m_Floats != nullptr && i < bindings.m_FloatCount; ++i)
        visit(bindings.m_Floats[i]);
    for (size_t i = 0; bindings.m_Ints != nullptr && i < bindings.m_IntCount; ++i)
        visit(bindings.m_Ints[i]);
}

// Runs when a bound object goes away, so that the write-back does not follow a dangling pointer.
void OnTargetDestroyed(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    auto& bindings = *static_cast<AnimatorGenericBindings*>(userData);
    ForEachCurve(bindings, [object](BoundCurve& curve) {
        // The whole curve is reset, not just its target, because its other fields describe a
        // binding to that object.
        if (curve.targetObject == object)
            curve = BoundCurve();
    });
    for (size_t i = 0; i < bindings.m_TransformCount; ++i)
        if (bindings.m_TransformWriteTargets[i] == object)
        {
            // The slot is emptied but not removed: closing the gap would shift the later writes
            // away from their group counts and value indices.
            bindings.m_TransformWriteTargets[i] = nullptr;
            // From here on the list has holes, so it no longer holds a live transform in each
            // pair.
            bindings.m_TransformWritesPairedOnce = false;
        }
}

// Empties the bone slots and exposed entries that point at the destroyed transform. Counts and
// order stay as they are, since the positions are node indices in one array and are shared with
// the scale flags in the other.
void OnBoneDestroyed(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    auto& bindings = *static_cast<AvatarBindings*>(userData);
    for (uint32_t i = 0; i < bindings.m_BoneCount; ++i)
        if (bindings.m_Bones[i] == object)
            bindings.m_Bones[i] = nullptr;
    for (size_t i = 0; i < bindings.m_ExposedCount; ++i)
        if (bindings.m_Exposed[i].transform == object)
            bindings.m_Exposed[i].transform = nullptr;
}

// Also takes a record that CreateControllerBindings gave up on halfway. The avatar, controller and
// set it refers to are not owned and are left alone.
void DestroyControllerBindings(ControllerBindings* bindings, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (bindings == nullptr)
        return;
    // The flag tells which allocator the defaults came from, so it has to be set before they are
    // allocated.
    DestroyValueArray(bindings->m_Defaults, bindings->m_DefaultsRarelyRead ? rarelyRead : allocator);
    DestroyValueArrayConstant(bindings->m_Values, rarelyRead);
    memory::DeleteArray(bindings->m_SkeletonValueIndices, allocator);
    memory::DeleteArray(bindings->m_LayerMovesRoot, allocator);
    allocator.Deallocate(bindings);
}

// Whether the map binds each of its count values.
bool BindsEvery(const int16_t* map, uint32_t count)
{
    // Nothing to bind counts as bound, even with no map. This test must precede the null test.
    if (count == 0)
        return true;
    if (map == nullptr)
        return false;
    return std::all_of(map, map + count, [](int16_t curve) { return curve >= 0; });
}

// Whether a frame reads the defaults only off its usual path: one layer, and a clip with data of
// which each, like every other, binds every value, so that no blend falls back on them.
bool DefaultsRarelyRead(const AnimationSet& set, const ControllerConstant& controller, const ValueArrayConstant& values)
{
    // Decides only where the defaults are placed in memory, not what they contain, so a false
    // answer is the cautious one.
    if (controller.m_LayerCount != 1)
        return false;
    // How many values there are of each kind: float, integer, position, rotation, scale. Each
    // clip's maps are checked against these lengths.
    uint32_t counts[5] = {0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < values.m_Count; ++i)
    {
        const uint32_t type = values.m_ValueArray[i].m_Type;
        const int kind = type == kFloatType ? 0 : type == kInt32Type    ? 1
                                              : type == kPositionType   ? 2
                                              : type == kQuaternionType ? 3
                                              : type == kScaleType      ? 4
                                                                        : -1;
        // A value of a kind that has no curve map here cannot be shown to be covered by the clips.
        if (kind < 0)
            return false;
        ++counts[kind];
    }
    bool clips = false;
    for (uint32_t c = 0; c < set.m_ClipCount; ++c)
    {
        const AnimationSetClip& clip = set.m_ClipArray[c];
        // A slot without clip data has no curves to check and does not count as a clip either.
        if (clip.m_Clip == nullptr || clip.m_Clip->m_Clip.IsNull())
            continue;
        if (!BindsEvery(clip.m_FloatCurveMap, counts[0]) || !BindsEvery(clip.m_IntCurveMap, counts[1]) ||
            !BindsEvery(clip.m_PositionCurveMap, counts[2]) || !BindsEvery(clip.m_RotationCurveMap, counts[3]) ||
            !BindsEvery(clip.m_ScaleCurveMap, counts[4]))
            return false;
        clips = true;
    }
    // False when no clip had data, since then nothing but the defaults supplies the values.
    return clips;
}

// Makes the part of the record that depends on the controller and the avatar. Returns null when an
// allocation fails, after releasing what was already made.
ControllerBindings* CreateControllerBindings(const AnimationSetBindings& setBindings, const AvatarConstant& avatar,
                                             const ControllerConstant& controller, size_t evaluated, memory::Allocator& allocator,
                                             memory::Allocator& rarelyRead)
{
    const AnimationSet& set = *setBindings.animationSet;
    auto* bindings = memory::NewArray<ControllerBindings>(allocator, 1, kFrameRecordAlignment);
    if (bindings == nullptr)
        return nullptr;
    const ValueArrayConstant* full = set.m_DynamicFullValuesConstant;
    const uint32_t valueCount = full != nullptr ? full->m_Count : 0;
    // Leaves out the transform bindings past the evaluated ones and keeps all other values. With
    // 13 values, 10 transform bindings and 6 of them evaluated, 6 + 13 - 10 = 9 are kept. Adding
    // first keeps the unsigned sum from dipping below zero.
    const uint32_t kept = uint32_t(evaluated + valueCount - setBindings.transformBindingsCount);
    const ValueArrayConstant empty;
    // The value layout is read at bind and by curve-driven parameters only.
    bindings->m_Values = CloneValueArrayConstant(full != nullptr ? *full : empty, kept, rarelyRead);
    if (bindings->m_Values != nullptr)
    {
        // Works on the cloned layout, because the clips need to cover only the values that were
        // kept.
        bindings->m_DefaultsRarelyRead = DefaultsRarelyRead(set, controller, *bindings->m_Values);
        bindings->m_Defaults = CreateValueArray(*bindings->m_Values, bindings->m_DefaultsRarelyRead ? rarelyRead : allocator);
    }
    bindings->m_SkeletonNodeCount = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    bindings->m_LayerCount = controller.m_LayerCount;
    // The defaults are null here also when cloning the layout failed, so this one test covers
    // both.
    bool made = bindings->m_Defaults != nullptr &&
                memory::NewArrayInto(bindings->m_SkeletonValueIndices, bindings->m_SkeletonNodeCount, allocator) &&
                memory::NewArrayInto(bindings->m_LayerMovesRoot, controller.m_LayerCount, allocator);
    if (!made)
    {
        DestroyControllerBindings(bindings, allocator, rarelyRead);
        return nullptr;
    }
    const int32_t rootBone = avatar.m_RootMotionBoneIndex;
    // An avatar without a valid root motion bone uses hash 0, the same hash CollectTransformPaths
    // gives the root transform.
    const uint32_t rootPath = rootBone >= 0 && uint32_t(rootBone) < bindings->m_SkeletonNodeCount ? avatar.m_AvatarSkeleton->m_ID[rootBone] : 0;
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const SkeletonMask* mask = controller.m_LayerArray[l]->m_SkeletonMask.Get();
        // A layer without a mask, or with an empty one, moves the root. Otherwise the first entry
        // for the root path decides by its weight, and a mask that does not list the path leaves
        // the root unmoved.
        bool moves = mask == nullptr || mask->m_Count == 0;
        for (uint32_t e = 0; !moves && mask != nullptr && e < mask->m_Count; ++e)
        {
            if (mask->m_Data[e].m_PathHash == rootPath)
            {
                moves = mask->m_Data[e].m_Weight > 0.0f;
                break;
            }
        }
        bindings->m_LayerMovesRoot[l] = moves;
    }
    // Borrowed pointers: all three must stay alive for as long as this record is read.
    bindings->m_Avatar = &avatar;
    bindings->m_Controller = &controller;
    bindings->m_Set = &set;
    return bindings;
}

// Records for each skeleton node which position, rotation and scale value belongs to it. If
// bindings 0 to 2 are position of node 4, rotation of node 4 and position of node 7, node 4 gets
// position 0 and rotation 0, and node 7 gets position 1.
void AssignSkeletonValueIndices(const AnimationSetBindings& setBindings, size_t evaluated, const int32_t* skeletonIndexOfBinding,
                                ControllerBindings& controllerBindings)
{
    AttributeCounter counter;
    for (size_t i = 0; i < evaluated; ++i)
    {
        const uint32_t attribute = setBindings.transformBindings[i].attribute;
        // Counted before the node is checked, so a binding without a node still uses up its index.
        const int32_t index = counter.Next(attribute);
        const int32_t node = skeletonIndexOfBinding[i];
        if (node < 0 || uint32_t(node) >= controllerBindings.m_SkeletonNodeCount)
            continue;
        SkeletonValueIndex& slot = controllerBindings.m_SkeletonValueIndices[node];
        (attribute == kBindTransformPosition ? slot.position : attribute == kBindTransformRotation ? slot.rotation
                                                                                                   : slot.scale) = index;
    }
}

// Fills the defaults in three steps: the transform values, then the bound floats and integers,
// then the controller's own values. The curves must be bound and the skeleton value indices
// assigned before this runs.
void InitializeDefaultValues(AnimatorGenericBindings& bindings, const AnimationSetBindings& setBindings, const AvatarConstant& avatar,
                             const ControllerConstant& controller, bool hasHierarchy)
{
    ControllerBindings& controllerBindings = *bindings.m_ControllerBindings;
    ValueArray& defaults = *controllerBindings.m_Defaults;
    if (hasHierarchy)
    {
        // With the hierarchy, the defaults are the local values the transforms have at the moment
        // of binding. A value without a target keeps what CreateValueArray gave it.
        AttributeCounter counter;
        for (size_t i = 0; i < bindings.m_TransformCount; ++i)
        {
            const BoundCurve& curve = bindings.m_Transforms[i];
            const uint32_t attribute = setBindings.transformBindings[i].attribute;
            const int32_t index = counter.Next(attribute);
            auto* transform = static_cast<Transform*>(curve.targetObject);
            if (transform == nullptr || index < 0)
                continue;
            // The arrays were sized from the kept value layout, so each index is checked against
            // its own array before the write.
            if (attribute == kBindTransformPosition && uint32_t(index) < defaults.m_PositionCount)
            {
                const Vector3f& p = transform->GetLocalPosition();
                defaults.m_PositionValues[index] = float4(p.x, p.y, p.z, 0.0f);
            }
            else if (attribute == kBindTransformRotation && uint32_t(index) < defaults.m_QuaternionCount)
            {
                const Quaternionf& q = transform->GetLocalRotation();
                defaults.m_QuaternionValues[index] = float4(q.x, q.y, q.z, q.w);
            }
            else if (attribute == kBindTransformScale && uint32_t(index) < defaults.m_ScaleCount)
            {
                const Vector3f& s = transform->GetLocalScale();
                defaults.m_ScaleValues[index] = float4(s.x, s.y, s.z, 1.0f);
            }
        }
    }
    else if (!avatar.m_AvatarSkeleton.IsNull() && !avatar.m_AvatarSkeletonPose.IsNull())
        SkeletonPoseToValueArray(*avatar.m_AvatarSkeleton, *avatar.m_AvatarSkeletonPose, controllerBindings.m_SkeletonValueIndices, defaults);
    // Reads the current value back from the bound object. Unbound curves have no object to read
    // and are passed over.
    for (size_t i = 0; i < bindings.m_FloatCount && i < defaults.m_FloatCount; ++i)
        if (bindings.m_Floats[i].bindType != kUnboundCurve)
            defaults.m_FloatValues[i] = GetBoundFloatValue(bindings.m_Floats[i]);
    for (size_t i = 0; i < bindings.m_IntCount && i < defaults.m_IntCount; ++i)
        if (bindings.m_Ints[i].bindType != kUnboundCurve)
            defaults.m_IntValues[i] = GetBoundPPtrValue(bindings.m_Ints[i]);
    const AnimationSet& set = *setBindings.animationSet;
    // Comes last, so where the index array maps a controller value onto a slot filled above, the
    // controller's default is the one that stays.
    if (!controller.m_Values.IsNull() && !controller.m_DefaultValues.IsNull() && set.m_AdditionalIndexArray != nullptr)
        CopyMappedValues(*controller.m_Values, *controller.m_DefaultValues, *controllerBindings.m_Values, defaults, set.m_AdditionalIndexArray);
}

// Binds the set's float and integer values; bindingEntry gives the path-list entry of a binding.
template<class EntryOf>
void BindValues(AnimatorGenericBindings& bindings, const AnimationSetBindings& setBindings, const dynamic_array<TransformPath>& paths,
                EntryOf entryOf)
{
    // Without a registry the float and integer curves stay unbound, while transform curves, which
    // do not need it, still work.
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    if (registry == nullptr)
        return;
    for (size_t i = 0; i < bindings.m_FloatCount; ++i)
    {
        // A negative entry means the path has no transform here. The curve keeps its place in the
        // array, because curves and values share their index.
        const int32_t entry = entryOf(setBindings.floatBindings[i]);
        if (entry >= 0)
            BindCurve(setBindings.floatBindings[i], *paths[entry].transform, *registry, bindings.m_Floats[i]);
    }
    for (size_t i = 0; i < bindings.m_IntCount; ++i)
    {
        const int32_t entry = entryOf(setBindings.intBindings[i]);
        if (entry >= 0)
            BindPPtrCurve(setBindings.intBindings[i], *paths[entry].transform, *registry, bindings.m_Ints[i]);
    }
}

// The transform curves are read at bind and when a target goes; the write-back reads the writes.
AnimatorGenericBindings* NewBindings(const AnimationSetBindings& setBindings, size_t transforms, memory::Allocator& allocator,
                                     memory::Allocator& rarelyRead)
{
    auto* bindings = memory::NewArray<AnimatorGenericBindings>(allocator, 1, kFrameRecordAlignment);
    if (bindings == nullptr)
        return nullptr;
    // The counts are set before the arrays exist. After a failed allocation a count can therefore
    // be above zero with a null array, which is why ForEachCurve tests the pointers.
    bindings->m_TransformCount = transforms;
    bindings->m_FloatCount = setBindings.floatBindingsCount;
    bindings->m_IntCount = setBindings.intBindingsCount;
    // DestroyGenericBindings has to release each array with the allocator used here: the curves
    // come from rarelyRead, the others from allocator.
    if (!memory::NewArrayInto(bindings->m_Transforms, transforms, rarelyRead) ||
        !memory::NewArrayInto(bindings->m_TransformWriteTargets, transforms, allocator, kFrameRecordAlignment) ||
        !memory::NewArrayInto(bindings->m_TransformWriteIndices, transforms, allocator) ||
        !memory::NewArrayInto(bindings->m_Floats, bindings->m_FloatCount, allocator) ||
        !memory::NewArrayInto(bindings->m_Ints, bindings->m_IntCount, allocator))
    {
        DestroyGenericBindings(bindings, allocator, rarelyRead);
        return nullptr;
    }
    return bindings;
}

// A transform curve as bound: the target (null when unbound) and the index of its value among the
// values of its attribute.
struct TransformWrite
{
    // A null target marks a write that GroupTransformWrites drops.
    Transform* transform = nullptr;
    int32_t index = -1;
    uint32_t attribute = 0;
};

// Each attribute's writes together, so that the write-back runs one plain loop per attribute;
// writes of different attributes touch different fields, so their order does not matter. Curves
// of no target, of the root (written on its own) or of no transform attribute are dropped.
void GroupTransformWrites(AnimatorGenericBindings& bindings, const Transform& root, TransformWrite* writes)
{
    // Moves the writes to keep to the front. What lies behind the returned end is unspecified
    // until the fill below resets it.
    TransformWrite* end = std::remove_if(writes, writes + bindings.m_TransformCount,
                                         [&root](const TransformWrite& write) { return write.transform == nullptr || write.transform == &root; });
    // The stable partitions keep binding order inside each group, which the in-place and pairing
    // tests below depend on. The result is positions, rotations, scales, then the rest.
    TransformWrite* rotations = std::stable_partition(writes, end, [](const TransformWrite& write) { return write.attribute == kBindTransformPosition; });
    TransformWrite* scales = std::stable_partition(rotations, end, [](const TransformWrite& write) { return write.attribute == kBindTransformRotation; });
    TransformWrite* rest = std::stable_partition(scales, end, [](const TransformWrite& write) { return write.attribute == kBindTransformScale; });
    // Clears dropped and leftover writes, so the tail of the target array ends up null.
    std::fill(rest, writes + bindings.m_TransformCount, TransformWrite());
    bindings.m_TransformWriteCounts[0] = uint32_t(rotations - writes);
    bindings.m_TransformWriteCounts[1] = uint32_t(scales - rotations);
    bindings.m_TransformWriteCounts[2] = uint32_t(rest - scales);
    // In place means that the n-th write of each group takes the n-th value of its attribute.
    // Position indices 0, 1, 2 qualify; if the curve with index 1 was dropped, index 2 sits at
    // place 1 and the flag turns false.
    bindings.m_TransformWritesInPlace = true;
    const TransformWrite* groups[] = {writes, rotations, scales, rest};
    for (int group = 0; group < 3; ++group)
        for (const TransformWrite* write = groups[group]; write != groups[group + 1]; ++write)
            bindings.m_TransformWritesInPlace = bindings.m_TransformWritesInPlace && write->index == write - groups[group];
    // The sorted writes are split into two parallel arrays, which from here on must keep the same
    // order.
    for (size_t i = 0; i < bindings.m_TransformCount; ++i)
    {
        bindings.m_TransformWriteTargets[i] = writes[i].transform;
        bindings.m_TransformWriteIndices[i] = writes[i].index;
    }
    const uint32_t pairs = bindings.m_TransformWriteCounts[0];
    // Paired means that the position and the rotation at the same place belong to the same
    // transform. The counts are compared first, because std::equal reads as many rotations as
    // there are positions.
    bindings.m_TransformWritesPaired = bindings.m_TransformWritesInPlace && pairs == bindings.m_TransformWriteCounts[1] &&
                                       std::equal(writes, rotations, rotations, [](const TransformWrite& position, const TransformWrite& rotation) {
                                           return position.transform == rotation.transform;
                                       });
    // A stricter case of paired: no scales, no rect transforms and no transform written twice. It
    // reads m_HasRectTransforms, so the caller must have gone through all targets before.
    if (bindings.m_TransformWritesPaired && bindings.m_TransformWriteCounts[2] == 0 && !bindings.m_HasRectTransforms)
    {
        dynamic_array<const Transform*> paired(kMemTempAlloc);
        for (const TransformWrite* write = writes; write != rotations; ++write)
            paired.push_back(write->transform);
        // Sorting puts equal pointers next to each other, so one pass over neighbours finds a
        // duplicate. std::less gives unrelated pointers a defined order.
        std::sort(paired.begin(), paired.end(), std::less<const Transform*>());
        bindings.m_TransformWritesPairedOnce = std::adjacent_find(paired.begin(), paired.end()) == paired.end();
    }
}

// The record's address is handed to the callbacks, so the record must not move while any target is
// watched.
void WatchTargets(AnimatorGenericBindings& bindings)
{
    ForEachCurve(bindings, [&bindings](BoundCurve& curve) { Watch(curve.targetObject, OnTargetDestroyed, &bindings); });
}

// Finishes a record whose curves are bound: the controller bindings and the defaults.
AnimatorGenericBindings* FinishBindings(AnimatorGenericBindings* bindings, const AnimationSetBindings& setBindings, const AvatarConstant& avatar,
                                        const ControllerConstant& controller, size_t evaluated, const int32_t* skeletonIndexOfBinding,
                                        bool hasHierarchy, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    // Takes ownership of the record: on failure it is destroyed here, and the caller just passes
    // the null on.
    bindings->m_ControllerBindings = CreateControllerBindings(setBindings, avatar, controller, evaluated, allocator, rarelyRead);
    if (bindings->m_ControllerBindings == nullptr)
    {
        DestroyGenericBindings(bindings, allocator, rarelyRead);
        return nullptr;
    }
    // Must precede the defaults, since without a hierarchy the avatar pose is copied into them
    // through these indices.
    AssignSkeletonValueIndices(setBindings, evaluated, skeletonIndexOfBinding, *bindings->m_ControllerBindings);
    WatchTargets(*bindings);
    InitializeDefaultValues(*bindings, setBindings, avatar, controller, hasHierarchy);
    return bindings;
}
} // namespace

// The root always comes first in the list, with an empty path and hash 0.
void CollectTransformPaths(Transform& root, const AvatarConstant& avatar, bool hasHierarchy, dynamic_array<TransformPath>& paths)
{
    paths.clear();
    CollectPaths(root, std::string(), 0, avatar, hasHierarchy, paths);
}

// Animated bindings come first and constant ones after them. A constant curve that matches the
// current value needs no evaluation, but the result is a prefix length, so one that differs pulls
// in all bindings before it. With 4 animated of 7, where only binding 5 differs, the result is 6
// and binding 4 is evaluated as well.
size_t CountTransformBindingsToEvaluate(const AnimationSetBindings& setBindings, const dynamic_array<TransformPath>& paths,
                                        const int32_t* bindingToPathEntry, const AvatarConstant& avatar, bool hasHierarchy)
{
    size_t evaluated = setBindings.animatedTransformCount;
    size_t position = 0;
    for (size_t i = setBindings.animatedTransformCount; i < setBindings.transformBindingsCount; ++i)
    {
        const TransformBinding& binding = setBindings.transformBindings[i];
        const uint32_t components = ComponentCount(binding.attribute);
        // The constants are packed without gaps: after a rotation at 0 the next curve starts at 4.
        // The position moves on before any skip below, or all later curves would read the wrong
        // floats.
        const float* constant = setBindings.constantCurveValues + position;
        position += components;
        // The position already points past this curve, so the test rejects a curve whose floats
        // would run beyond the end of the array before any of them is read.
        if (binding.attribute < kBindTransformPosition || binding.attribute > kBindTransformScale ||
            position > setBindings.constantCurveValueCount)
            continue;
        float current[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (hasHierarchy)
        {
            // A binding without a transform, or one taken over by the human pose, writes nothing
            // and so cannot force an evaluation.
            const int32_t entry = bindingToPathEntry[i];
            if (entry < 0)
                continue;
            const Transform& transform = *paths[entry].transform;
            const Vector3f& p = transform.GetLocalPosition();
            const Quaternionf& q = transform.GetLocalRotation();
            const Vector3f& s = transform.GetLocalScale();
            const float values[3][4] = {{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z, 0.0f}};
            // The rows follow the attribute order position, rotation, scale, starting at 1.
            std::copy(values[binding.attribute - 1], values[binding.attribute - 1] + 4, current);
        }
        else
        {
            // Without the hierarchy the constant is compared with the avatar's skeleton pose, the
            // same source the defaults are taken from.
            const int32_t node = SkeletonNode(avatar, binding.path);
            if (node < 0 || avatar.m_AvatarSkeletonPose.IsNull() || uint32_t(node) >= avatar.m_AvatarSkeletonPose->m_Count)
                continue;
            const xform& x = avatar.m_AvatarSkeletonPose->m_X[node];
            const float4& v = binding.attribute == kBindTransformPosition ? x.t : binding.attribute == kBindTransformRotation ? x.q
                                                                                                                              : x.s;
            current[0] = v.x;
            current[1] = v.y;
            current[2] = v.z;
            current[3] = v.w;
        }
        for (uint32_t c = 0; c < components; ++c)
        {
            // Components are compared one by one, so a rotation and its negation count as
            // different even though they turn alike. That costs an evaluation but does not change
            // the result.
            if (std::fabs(current[c] - constant[c]) > kConstantTolerance)
            {
                // Only the component loop ends here; a later binding that differs can still raise
                // the count.
                evaluated = i + 1;
                break;
            }
        }
    }
    return evaluated;
}

// Binds with the full transform hierarchy present. Returns null when the record cannot be
// allocated.
AnimatorGenericBindings* CreateGenericBindings(const AnimationSetBindings& setBindings, Transform& root, const AvatarConstant& avatar,
                                               const ControllerConstant& controller, bool allowConstantOptimization,
                                               memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    dynamic_array<TransformPath> paths(kMemTempAlloc);
    CollectTransformPaths(root, avatar, true, paths);
    const size_t transformCount = setBindings.transformBindingsCount;
    dynamic_array<int32_t> entries(transformCount, kMemTempAlloc);
    dynamic_array<int32_t> skeletonIndices(transformCount, kMemTempAlloc);
    for (size_t i = 0; i < transformCount; ++i)
    {
        int32_t entry = FindPath(paths, setBindings.transformBindings[i].path);
        // The human pose drives the bones of a humanoid.
        if (entry >= 0 && IsHumanBone(avatar, paths[entry].skeletonIndex))
            entry = -1;
        // A human bone is entered as unbound in both lists, so it gets neither a write target nor
        // a skeleton value index.
        entries[i] = entry;
        skeletonIndices[i] = entry >= 0 ? paths[entry].skeletonIndex : -1;
    }
    const size_t evaluated =
        allowConstantOptimization ? CountTransformBindingsToEvaluate(setBindings, paths, entries.data(), avatar, true) : transformCount;
    AnimatorGenericBindings* bindings = NewBindings(setBindings, evaluated, allocator, rarelyRead);
    if (bindings == nullptr)
        return nullptr;
    // True when no constant curve differed from the current values, so the defaults read at bind
    // already hold them.
    bindings->m_ConstantsAreDefaults = allowConstantOptimization && evaluated == setBindings.animatedTransformCount;
    AttributeCounter counter;
    dynamic_array<TransformWrite> writes(evaluated, kMemTempAlloc);
    for (size_t i = 0; i < evaluated; ++i)
    {
        const TransformBinding& binding = setBindings.transformBindings[i];
        // Taken before the check for a target, so unbound curves keep their value index.
        const int32_t index = counter.Next(binding.attribute);
        BoundCurve& curve = bindings->m_Transforms[i];
        curve.bindType = int32_t(binding.attribute);
        if (entries[i] < 0)
            continue;
        Transform* transform = paths[entries[i]].transform;
        curve.targetObject = transform;
        writes[i] = {transform, index, binding.attribute};
        bindings->m_HasRectTransforms = bindings->m_HasRectTransforms || transform->GetClassID() == kRectTransformClassID;
        // Collects which change flags a write-back can raise. A scale curve adds the scale flag to
        // position and rotation.
        bindings->m_TransformChangeMask |= binding.attribute == kBindTransformScale ? kPositionChanged | kRotationChanged | kScaleChanged
                                                                                    : kPositionChanged | kRotationChanged;
        // GroupTransformWrites leaves the root out, so the indices of its values are kept
        // separately here.
        if (transform == &root)
        {
            int32_t& rootIndex = binding.attribute == kBindTransformPosition   ? bindings->m_RootPositionIndex
                                 : binding.attribute == kBindTransformRotation ? bindings->m_RootRotationIndex
                                                                               : bindings->m_RootScaleIndex;
            rootIndex = index;
        }
    }
    // Needs the finished loop above, both for the complete writes and for the rect transform flag.
    GroupTransformWrites(*bindings, root, writes.data());
    BindValues(*bindings, setBindings, paths, [&paths](const GenericBinding& binding) { return FindPath(paths, binding.path); });
    return FinishBindings(bindings, setBindings, avatar, controller, evaluated, skeletonIndices.data(), true, allocator, rarelyRead);
}

// Binds when the skeleton's transforms are not in the scene. The avatar bindings must come from
// the same avatar, as their exposed entries index its skeleton.
AnimatorGenericBindings* CreateGenericBindingsOptimized(const AnimationSetBindings& setBindings, Transform& root, const AvatarConstant& avatar,
                                                        const ControllerConstant& controller, const AvatarBindings& avatarBindings,
                                                        bool allowConstantOptimization, memory::Allocator& allocator,
                                                        memory::Allocator& rarelyRead)
{
    dynamic_array<TransformPath> paths(kMemTempAlloc);
    CollectTransformPaths(root, avatar, false, paths);
    const size_t transformCount = setBindings.transformBindingsCount;
    const size_t evaluated =
        allowConstantOptimization ? CountTransformBindingsToEvaluate(setBindings, paths, nullptr, avatar, false) : transformCount;
    // Zero transforms, because no curve writes to a transform directly here; the evaluated count
    // still decides how many transform values are kept.
    AnimatorGenericBindings* bindings = NewBindings(setBindings, 0, allocator, rarelyRead);
    if (bindings == nullptr)
        return nullptr;
    bindings->m_ConstantsAreDefaults = allowConstantOptimization && evaluated == setBindings.animatedTransformCount;

    // Scales reach a node's exposed transform through its non-human ancestors.
    const uint32_t nodeCount = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    // One mark for each skeleton node: set when a scale curve affects it, directly or through its
    // parents.
    dynamic_array<uint8_t> marks(nodeCount, kMemTempAlloc);
    std::fill(marks.begin(), marks.end(), uint8_t(0));
    for (size_t i = 0; i < transformCount; ++i)
    {
        const int32_t node = setBindings.transformBindings[i].attribute == kBindTransformScale ? SkeletonNode(avatar, setBindings.transformBindings[i].path) : -1;
        if (node >= 0)
            marks[node] = 1;
    }
    // A single pass is enough if parents have lower indices than their children, as a parent's
    // mark is then final when the child is reached.
    for (uint32_t j = 1; j < nodeCount; ++j)
    {
        const int32_t parent = avatar.m_AvatarSkeleton->m_Node[j].m_ParentId;
        // A human bone loses its mark and stops the spread. With a scale curve on node 2, its
        // non-human child 3 is marked; its human child 4 is not, nor is a child of 4 without a
        // scale curve of its own.
        if (IsHumanBone(avatar, int32_t(j)))
            marks[j] = 0;
        else if (parent >= 0 && uint32_t(parent) < nodeCount && marks[parent] != 0)
            marks[j] = 1;
    }
    // The flags run parallel to the avatar bindings' exposed list, index for index.
    bindings->m_ExposedCount = avatarBindings.m_ExposedCount;
    if (!memory::NewArrayInto(bindings->m_ExposedScaleFlags, bindings->m_ExposedCount, allocator))
    {
        DestroyGenericBindings(bindings, allocator, rarelyRead);
        return nullptr;
    }
    for (size_t k = 0; k < bindings->m_ExposedCount; ++k)
    {
        // Uses the transform's own node and not its pose source. A transform that is no skeleton
        // node gets false.
        const int32_t own = avatarBindings.m_Exposed[k].skeletonIndex;
        bindings->m_ExposedScaleFlags[k] = own >= 0 && uint32_t(own) < nodeCount && marks[own] != 0;
    }

    // A path that is no skeleton node is found by its hash among the exposed transforms.
    BindValues(*bindings, setBindings, paths, [&](const GenericBinding& binding) {
        // A node that exists but has no exposed transform gives -1 and leaves the curve unbound;
        // the search by hash is not tried for it.
        const int32_t node = SkeletonNode(avatar, binding.path);
        return node >= 0 ? FindSkeletonIndexEntry(paths, node) : FindPath(paths, binding.path);
    });
    dynamic_array<int32_t> skeletonIndices(transformCount, kMemTempAlloc);
    // Maps each binding straight to its skeleton node, since most nodes have no entry in the path
    // list to go through.
    for (size_t i = 0; i < transformCount; ++i)
        skeletonIndices[i] = SkeletonNode(avatar, setBindings.transformBindings[i].path);
    return FinishBindings(bindings, setBindings, avatar, controller, evaluated, skeletonIndices.data(), false, allocator, rarelyRead);
}

// Also takes a record whose creation failed partway. Both allocators must be the ones it was made
// with.
void DestroyGenericBindings(AnimatorGenericBindings* bindings, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (bindings == nullptr)
        return;
    // Has to happen before the memory is released: a target destroyed later would otherwise call
    // back into a freed record. It also needs the curve arrays, which still name the targets.
    ForEachCurve(*bindings, [bindings](BoundCurve& curve) { Unwatch(curve.targetObject, OnTargetDestroyed, bindings); });
    DestroyControllerBindings(bindings->m_ControllerBindings, allocator, rarelyRead);
    memory::DeleteArray(bindings->m_Transforms, rarelyRead);
    memory::DeleteArray(bindings->m_TransformWriteTargets, allocator);
    memory::DeleteArray(bindings->m_TransformWriteIndices, allocator);
    memory::DeleteArray(bindings->m_Floats, allocator);
    memory::DeleteArray(bindings->m_Ints, allocator);
    memory::DeleteArray(bindings->m_ExposedScaleFlags, allocator);
    allocator.Deallocate(bindings);
}

// Finds the transforms that the human pose is written to. Slots are indexed by skeleton node, and
// nodes that take no part are left without a transform.
AvatarBindings* CreateAvatarBindings(Transform& root, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    dynamic_array<TransformPath> paths(kMemTempAlloc);
    CollectTransformPaths(root, avatar, true, paths);
    auto* bindings = memory::NewArray<AvatarBindings>(allocator, 1);
    if (bindings == nullptr)
        return nullptr;
    bindings->m_BoneCount = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    if (!memory::NewArrayInto(bindings->m_Bones, bindings->m_BoneCount, allocator))
    {
        DestroyAvatarBindings(bindings, allocator);
        return nullptr;
    }
    // Zero stands for a root without a game object.
    bindings->m_RootObject = root.GetGameObjectPtr() != nullptr ? root.GetGameObject().GetInstanceID() : 0;
    // A generic avatar has no human bones, so the record is returned with its bone slots unfilled.
    if (!IsHumanAvatarConstant(avatar) || avatar.m_HumanSkeletonIndexCount == 0)
        return bindings;
    // The hips and their ancestors, and every human bone.
    dynamic_array<uint8_t> marks(bindings->m_BoneCount, kMemTempAlloc);
    std::fill(marks.begin(), marks.end(), uint8_t(0));
    // Walks from the first human index, the hips, up through the parents until an index falls
    // outside the skeleton, which the negative parent of the top node does.
    for (int32_t node = avatar.m_HumanSkeletonIndexArray[0]; node >= 0 && uint32_t(node) < bindings->m_BoneCount;
         node = avatar.m_AvatarSkeleton->m_Node[node].m_ParentId)
        marks[node] = 1;
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
    {
        const int32_t node = avatar.m_HumanSkeletonIndexArray[i];
        if (node >= 0 && uint32_t(node) < bindings->m_BoneCount)
            marks[node] = 1;
    }
    for (uint32_t node = 0; node < bindings->m_BoneCount; ++node)
    {
        // A marked node without a transform in the hierarchy is passed over, and its slot stays
        // empty.
        const int32_t entry = marks[node] != 0 ? FindSkeletonIndexEntry(paths, int32_t(node)) : -1;
        if (entry < 0)
            continue;
        bindings->m_Bones[node] = paths[entry].transform;
        // Set only when a bone was really found, so a record without bones does not report
        // changes.
        bindings->m_BoneChangeMask = kPositionChanged | kRotationChanged;
        Watch(paths[entry].transform, OnBoneDestroyed, bindings);
    }
    return bindings;
}

// Lists the root's direct children that can follow a skeleton node. The temporary list is built
// first because the final array needs its exact size.
AvatarBindings* CreateAvatarBindingsOptimized(Transform& root, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    dynamic_array<TransformPath> paths(kMemTempAlloc);
    CollectTransformPaths(root, avatar, false, paths);
    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const TransformPath& path : paths)
    {
        // This drops the root itself and deeper descendants. The children that remain have a game
        // object, as CollectPaths skipped those without one, so the component query below can use
        // it.
        if (path.transform->GetParent() != &root)
            continue;
        // Starts with the transform's own node as both its identity and its pose source.
        ExposedTransform entry{path.transform, path.skeletonIndex, path.skeletonIndex};
        auto* renderer = static_cast<SkinnedMeshRenderer*>(path.transform->GetGameObject().QueryComponentByType(kSkinnedMeshRendererClassID));
        const Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        // A skinned mesh follows its root bone instead of its own node. A child that is no
        // skeleton node, index -1, whose mesh names node 5 keeps -1 as its own index and takes its
        // pose from 5. If the bone is not in the skeleton, the own node stays.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t node = SkeletonNode(avatar, mesh->GetRootBoneNameHash());
            if (node >= 0)
                entry.poseSourceIndex = node;
        }
        // Without a node to take a pose from there is nothing to write, so the child is left out.
        if (entry.poseSourceIndex >= 0)
            exposed.push_back(entry);
    }
    auto* bindings = memory::NewArray<AvatarBindings>(allocator, 1);
    if (bindings == nullptr)
        return nullptr;
    bindings->m_ExposedCount = exposed.size();
    if (!memory::NewArrayInto(bindings->m_Exposed, exposed.size(), allocator))
    {
        DestroyAvatarBindings(bindings, allocator);
        return nullptr;
    }
    std::copy(exposed.begin(), exposed.end(), bindings->m_Exposed);
    // Watched only after the array is filled, since OnBoneDestroyed searches it.
    for (const ExposedTransform& entry : exposed)
        Watch(entry.transform, OnBoneDestroyed, bindings);
    return bindings;
}

void DestroyAvatarBindings(AvatarBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The pointer tests cover a record whose array allocation failed after the count was set.
    // Unwatching comes before the release, as the callbacks hold the record's address.
    for (uint32_t i = 0; i < bindings->m_BoneCount && bindings->m_Bones != nullptr; ++i)
        Unwatch(bindings->m_Bones[i], OnBoneDestroyed, bindings);
    for (size_t i = 0; i < bindings->m_ExposedCount && bindings->m_Exposed != nullptr; ++i)
        Unwatch(bindings->m_Exposed[i].transform, OnBoneDestroyed, bindings);
    memory::DeleteArray(bindings->m_Bones, allocator);
    memory::DeleteArray(bindings->m_Exposed, allocator);
    allocator.Deallocate(bindings);
}
} // namespace animation
} // namespace torvane
