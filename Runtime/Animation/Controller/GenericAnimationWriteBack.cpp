/*
 * Each write-back walks a binding table beside a value array and hands each value to its target.
 * Float and int values go through bound curves, and a run of changes to one object ends in a
 * single awake call. Transform values take one of several routes: deferred setters when rect
 * transforms are bound, paired position and rotation stores, or one group per attribute. A
 * stricter variant of the paired route also settles the children it writes, and refuses before
 * writing anything if its conditions don't hold. Indices are checked against the value counts, so
 * a missing or too large index normally skips the write. The last functions move values between
 * skeleton poses and value arrays, and between two value layouts.
 */
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"

#include "Runtime/Animation/Controller/BoundValueConversions.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

// The write-back: bound values written to their targets each frame.

namespace torvane
{
namespace animation
{
namespace
{
// Calls the awake of the last changed target once a run of its changes is over.
class ChangedTargets
{
public:
    // Only neighbouring changes are merged: targets arriving as A, A, B, A wake A, then B, then A
    // again. Curves of one object therefore need to sit next to each other in the table to share
    // one awake call.
    void Changed(Object* target)
    {
        // The previous target is woken before the new one is recorded, as Flush clears m_Last.
        if (target != m_Last)
            Flush();
        m_Last = target;
    }
    void Flush()
    {
        if (m_Last != nullptr)
            m_Last->AwakeAfterLoad(kAnimationAwakeFromLoad);
        m_Last = nullptr;
    }

private:
    // Borrowed, and null when no awake is owed. There is no destructor to wake the last target, so
    // whoever uses the class must end with Flush.
    Object* m_Last = nullptr;
};
} // namespace

// Curve i takes float value i, and the shorter of the two tables ends the loop. Unbound curves
// keep their place in the table, so the values after them still line up.
void WriteFloatBindings(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    ChangedTargets changed;
    for (size_t i = 0; i < bindings.m_FloatCount && i < values.m_FloatCount; ++i)
    {
        const BoundCurve& curve = bindings.m_Floats[i];
        // Only a set call that returns true counts as a change, so other curves cause no awake
        // call.
        if (curve.bindType != kUnboundCurve && SetBoundFloatValue(curve, values.m_FloatValues[i]))
            changed.Changed(curve.targetObject);
    }
    // The last run has no later target to end it; without this call its object would never be
    // woken.
    changed.Flush();
}

// Works like WriteFloatBindings, but each int value is passed to the object reference setter.
void WriteIntBindings(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    ChangedTargets changed;
    for (size_t i = 0; i < bindings.m_IntCount && i < values.m_IntCount; ++i)
    {
        const BoundCurve& curve = bindings.m_Ints[i];
        if (curve.bindType != kUnboundCurve && SetBoundPPtrValue(curve, values.m_IntValues[i]))
            changed.Changed(curve.targetObject);
    }
    changed.Flush();
}

namespace
{
// Writes one attribute of one transform, for callers that hold an index per value. A negative
// index means the attribute isn't bound, and one past the values of its attribute writes nothing
// either. The caller picks deferred for the whole table when rect transforms are among the
// targets.
void WriteTransformValue(Transform& transform, uint32_t attribute, int32_t index, const ValueArray& values, bool deferred)
{
    // This has to come before the unsigned casts below, which are only meant for indices of zero
    // and up.
    if (index < 0)
        return;
    if (attribute == kBindTransformPosition && uint32_t(index) < values.m_PositionCount)
    {
        const Vector3f position = ToVector(values.m_PositionValues[index]);
        deferred ? transform.SetLocalPositionDeferred(position) : transform.StoreLocalPosition(position);
    }
    else if (attribute == kBindTransformRotation && uint32_t(index) < values.m_QuaternionCount)
    {
        // Evaluated rotations may not have unit length, so they are normalised on every path that
        // stores them.
        const Quaternionf rotation = NormalizedRotation(values.m_QuaternionValues[index]);
        deferred ? transform.SetLocalRotationDeferred(rotation) : transform.StoreLocalRotation(rotation);
    }
    else if (attribute == kBindTransformScale && uint32_t(index) < values.m_ScaleCount)
    {
        const Vector3f scale = ToVector(values.m_ScaleValues[index]);
        deferred ? transform.SetLocalScaleDeferred(scale) : transform.StoreLocalScale(scale);
    }
}
} // namespace

namespace
{
// One attribute's writes; a write whose index is past the values writes nothing. Without indices
// each write reads the value at its place in the group, so the bound is taken once.
template<class Store>
void WriteGroup(Transform* const* targets, const int32_t* indices, uint32_t count, const float4* values, uint32_t valueCount, Store store)
{
    if (indices == nullptr)
    {
        // With 5 writes and 3 values, only the first 3 targets are written.
        count = std::min(count, valueCount);
        for (uint32_t i = 0; i < count; ++i)
            if (targets[i] != nullptr)
                store(*targets[i], values[i]);
        return;
    }
    // The unsigned cast covers negative indices too: -1 becomes 4294967295, which fails the test
    // against valueCount.
    for (uint32_t i = 0; i < count; ++i)
        if (targets[i] != nullptr && uint32_t(indices[i]) < valueCount)
            store(*targets[i], values[indices[i]]);
}

void StoreScale(Transform& transform, const float4& value)
{
    transform.StoreLocalScale(ToVector(value));
}

// Each pair's position and rotation handed to the store with its target, the rotations
// normalised four at a time.
template<class Store>
void WritePairs(Transform* const* targets, uint32_t pairs, const float4* positions, const float4* rotations, Store store)
{
    uint32_t i = 0;
    // With 10 pairs, this loop handles 0 to 3 and 4 to 7, and the loop after it takes 8 and 9
    // singly.
    for (; i + 4 <= pairs; i += 4)
    {
        Quaternionf normalized[4];
        NormalizedRotations(rotations + i, normalized);
        for (uint32_t j = 0; j < 4; ++j)
            store(targets[i + j], ToVector(positions[i + j]), normalized[j]);
    }
    for (; i < pairs; ++i)
        store(targets[i], ToVector(positions[i]), NormalizedRotation(rotations[i]));
}
} // namespace

// Picks the cheapest route the binding flags and value counts allow. Each route skips null
// targets, and none of them announces the changes to the hierarchy.
void WriteTransformBindings(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    const uint32_t* counts = bindings.m_TransformWriteCounts;
    Transform* const* targets = bindings.m_TransformWriteTargets;
    if (bindings.m_HasRectTransforms)
    {
        const uint32_t attributes[] = {kBindTransformPosition, kBindTransformRotation, kBindTransformScale};
        // One counter runs through all three groups, because targets and indices are stored back
        // to back. With counts of 3, 2 and 1, positions are entries 0 to 2, rotations 3 and 4, and
        // the scale is entry 5.
        size_t i = 0;
        for (int group = 0; group < 3; ++group)
            for (const size_t end = i + counts[group]; i != end; ++i)
                if (targets[i] != nullptr)
                    WriteTransformValue(*targets[i], attributes[group], bindings.m_TransformWriteIndices[i], values, true);
        return;
    }
    const uint32_t pairs = counts[0];
    // If either array is too short for all pairs, control falls through to the group writes, which
    // limit each attribute by itself.
    if (bindings.m_TransformWritesPaired && pairs <= values.m_PositionCount && pairs <= values.m_QuaternionCount)
    {
        // A destroyed target is cleared from both of its writes.
        WritePairs(targets, pairs, values.m_PositionValues.Get(), values.m_QuaternionValues.Get(),
                   [](Transform* transform, const Vector3f& position, const Quaternionf& rotation) {
                       if (transform == nullptr)
                           return;
                       transform->StoreLocalPosition(position);
                       transform->StoreLocalRotation(rotation);
                   });
        // The scales start after both halves of the pairs: with 3 pairs, entries 0 to 2 and 3 to 5
        // name the same transforms and scales begin at 6. Paired writes are in place, so no
        // indices are needed.
        if (counts[2] != 0)
            WriteGroup(targets + 2 * pairs, nullptr, counts[2], values.m_ScaleValues.Get(), values.m_ScaleCount,
                       StoreScale);
        return;
    }
    // The indices, and each attribute's fields of the values, are read only when some write needs
    // them: without scale curves the values' scale fields stay unread.
    const int32_t* indices = bindings.m_TransformWritesInPlace ? nullptr : bindings.m_TransformWriteIndices;
    if (counts[0] != 0)
        WriteGroup(targets, indices, counts[0], values.m_PositionValues.Get(), values.m_PositionCount,
                   [](Transform& transform, const float4& value) { transform.StoreLocalPosition(ToVector(value)); });
    // Targets and indices advance together to the next group. The index values themselves count
    // from the start of their own attribute's values, so the value pointers don't move.
    targets += counts[0];
    // Null must stay null here, as it is what tells WriteGroup to use each write's place as its
    // index.
    indices = indices != nullptr ? indices + counts[0] : nullptr;
    if (counts[1] != 0)
        WriteGroup(targets, indices, counts[1], values.m_QuaternionValues.Get(), values.m_QuaternionCount,
                   [](Transform& transform, const float4& value) { transform.StoreLocalRotation(NormalizedRotation(value)); });
    targets += counts[1];
    indices = indices != nullptr ? indices + counts[1] : nullptr;
    if (counts[2] != 0)
        WriteGroup(targets, indices, counts[2], values.m_ScaleValues.Get(), values.m_ScaleCount,
                   StoreScale);
}

// Keeps raw pointers into the value arrays, so it has to be called again if the values move to
// other storage.
void NoteQuietChildrenSources(AnimatorGenericBindings& bindings, const ValueArray& values, const Transform& parent)
{
    const uint32_t pairs = bindings.m_TransformWriteCounts[0];
    // Checked here once so that the settling write needs no bounds test. With 5 pairs, 5 positions
    // and 4 rotations, all three pointers become null.
    const bool room = pairs <= values.m_PositionCount && pairs <= values.m_QuaternionCount;
    bindings.m_QuietChildrenParent = room ? &parent : nullptr;
    bindings.m_PairedPositions = room ? values.m_PositionValues.Get() : nullptr;
    bindings.m_PairedRotations = room ? values.m_QuaternionValues.Get() : nullptr;
}

bool WriteAndSettleQuietChildren(const AnimatorGenericBindings& bindings)
{
    const Transform* parent = bindings.m_QuietChildrenParent;
    // The noted pointers are set and cleared together, so testing the parent also covers the two
    // value pointers.
    if (!bindings.m_TransformWritesPairedOnce || parent == nullptr)
        return false;
    // The listeners above first: below one, another writer's job may be storing the parent's and
    // its children's changes at the same time.
    if (parent->AnyAboveListens() || parent->GetPendingChanges() != 0)
        return false;
    Transform* const* targets = bindings.m_TransformWriteTargets;
    const uint32_t pairs = bindings.m_TransformWriteCounts[0];
    // The last condition, still ahead of the first store, so a caller that gets false can fall
    // back to WriteTransformBindings with nothing half written.
    if (!parent->HasOnlyQuietLeafChildren(targets, pairs))
        return false;
    // No target is destroyed while the writes are paired once.
    WritePairs(targets, pairs, bindings.m_PairedPositions, bindings.m_PairedRotations,
               [](Transform* transform, const Vector3f& position, const Quaternionf& rotation) {
                   transform->StoreLocalPosition(position);
                   transform->StoreLocalRotation(rotation);
                   // Settling comes after both stores, so that it covers the position and the
                   // rotation together.
                   transform->SettleQuietLeaf();
               });
    return true;
}

// Lets a caller learn whether WriteRootTransform has a bound value to write. Scale counts even
// when position and rotation are skipped: with only a position bound and skipPositionRotation set,
// the result is false.
bool HasRootTransformWrite(const AnimatorGenericBindings& bindings, bool skipPositionRotation)
{
    return bindings.m_RootScaleIndex != -1 || (!skipPositionRotation && (bindings.m_RootPositionIndex != -1 || bindings.m_RootRotationIndex != -1));
}

void WriteRootTransform(const AnimatorGenericBindings& bindings, const ValueArray& values, Transform& root, bool skipPositionRotation)
{
    if (!skipPositionRotation)
    {
        WriteTransformValue(root, kBindTransformPosition, bindings.m_RootPositionIndex, values, bindings.m_HasRectTransforms);
        WriteTransformValue(root, kBindTransformRotation, bindings.m_RootRotationIndex, values, bindings.m_HasRectTransforms);
    }
    WriteTransformValue(root, kBindTransformScale, bindings.m_RootScaleIndex, values, bindings.m_HasRectTransforms);
    // Sent once after all the root's stores, and also when none of them wrote a value.
    root.SendChangedToChildren();
}

void WriteBoneTransforms(const AvatarBindings& bindings, const SkeletonPose& pose)
{
    // Starts at 1, so node 0 is never written here. Bone scales are left as they are.
    for (uint32_t i = 1; i < bindings.m_BoneCount && i < pose.m_Count; ++i)
    {
        Transform* bone = bindings.m_Bones[i];
        if (bone == nullptr)
            continue;
        bone->StoreLocalPosition(ToVector(pose.m_X[i].t));
        bone->StoreLocalRotation(NormalizedRotation(pose.m_X[i].q));
    }
}

// Entry k of the exposed transforms and entry k of the scale flags describe the same transform, so
// both tables must keep one order.
void WriteExposedTransforms(const AvatarBindings& avatarBindings, const AnimatorGenericBindings& bindings, const SkeletonPose& globalPose)
{
    for (size_t k = 0; k < avatarBindings.m_ExposedCount; ++k)
    {
        const ExposedTransform& exposed = avatarBindings.m_Exposed[k];
        if (exposed.transform == nullptr || exposed.poseSourceIndex < 0 || uint32_t(exposed.poseSourceIndex) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X[exposed.poseSourceIndex];
        exposed.transform->SetPositionAndRotation(ToVector(x.t), NormalizedRotation(x.q));
        const Transform* parent = exposed.transform->GetParent();
        if (k < bindings.m_ExposedCount && bindings.m_ExposedScaleFlags[k] && parent != nullptr)
        {
            const Vector3f& parentScale = parent->GetLocalScale();
            // The pose's scale is global while the setter takes a local one, so it is divided by
            // the parent's local scale: 6 under a parent scaled by 2 is set as 3.
            exposed.transform->SetLocalScale(Vector3f(x.s.x / parentScale.x, x.s.y / parentScale.y, x.s.z / parentScale.z));
        }
    }
}

void SendTransformChanged(Transform& root)
{
    root.SendChangedToChildren();
}

void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonValueIndex* indices, SkeletonPose& pose, const int32_t* humanMask, uint32_t humanMaskCount,
                            uint32_t firstNode)
{
    for (uint32_t node = firstNode; node < skeleton.m_Count && node < pose.m_Count; ++node)
    {
        // Nodes past the end of the mask count as unmarked and are written.
        if (humanMask != nullptr && node < humanMaskCount && humanMask[node] != -1)
            continue;
        // A node the default pose doesn't reach falls back to a default-constructed xform.
        const xform fallback = node < defaultPose.m_Count ? defaultPose.m_X[node] : xform();
        // Its three indices are -1, so without an index table each part takes the fallback.
        const SkeletonValueIndex none;
        const SkeletonValueIndex& index = indices != nullptr ? indices[node] : none;
        xform& x = pose.m_X[node];
        x.t = index.position >= 0 && uint32_t(index.position) < values.m_PositionCount ? values.m_PositionValues[index.position] : fallback.t;
        x.q = index.rotation >= 0 && uint32_t(index.rotation) < values.m_QuaternionCount ? values.m_QuaternionValues[index.rotation]
                                                                                         : fallback.q;
        x.s = index.scale >= 0 && uint32_t(index.scale) < values.m_ScaleCount ? values.m_ScaleValues[index.scale] : fallback.s;
    }
}

// The reverse of SkeletonPoseFromValues, without a human mask. Values that no node's index points
// at keep what they held.
void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* indices, ValueArray& values)
{
    if (indices == nullptr)
        return;
    for (uint32_t node = 0; node < skeleton.m_Count && node < pose.m_Count; ++node)
    {
        const SkeletonValueIndex& index = indices[node];
        const xform& x = pose.m_X[node];
        // The fourth component is set explicitly, to 0 for positions and 1 for scales, rather than
        // carried over from the pose.
        if (index.position >= 0 && uint32_t(index.position) < values.m_PositionCount)
            values.m_PositionValues[index.position] = float4(x.t.x, x.t.y, x.t.z, 0.0f);
        if (index.rotation >= 0 && uint32_t(index.rotation) < values.m_QuaternionCount)
            values.m_QuaternionValues[index.rotation] = x.q;
        if (index.scale >= 0 && uint32_t(index.scale) < values.m_ScaleCount)
            values.m_ScaleValues[index.scale] = float4(x.s.x, x.s.y, x.s.z, 1.0f);
    }
}

// The map needs one entry per source value, giving a position in the destination layout or a
// negative number for none. If two sources map to one destination, the later one wins.
void CopyMappedValues(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues, const ValueArrayConstant& destinationConstant,
                      ValueArray& destinationValues, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t target = map[i];
        if (target < 0 || uint32_t(target) >= destinationConstant.m_Count)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[target];
        // Types must match exactly: a bool isn't copied to a trigger, although both live in the
        // bool values.
        if (from.m_Type != to.m_Type)
            continue;
        // Layout positions differ from slots within a type. If source value 2 is a float in slot 1
        // and maps to destination value 5 in slot 0, float 1 is copied to float 0.
        const uint32_t s = from.m_Index, d = to.m_Index;
        switch (from.m_Type)
        {
            case kFloatType:
                if (s < sourceValues.m_FloatCount && d < destinationValues.m_FloatCount)
                    destinationValues.m_FloatValues[d] = sourceValues.m_FloatValues[s];
                break;
            case kInt32Type:
                if (s < sourceValues.m_IntCount && d < destinationValues.m_IntCount)
                    destinationValues.m_IntValues[d] = sourceValues.m_IntValues[s];
                break;
            case kBoolType:
            case kTriggerType:
                if (s < sourceValues.m_BoolCount && d < destinationValues.m_BoolCount)
                    destinationValues.m_BoolValues[d] = sourceValues.m_BoolValues[s];
                break;
            case kPositionType:
                if (s < sourceValues.m_PositionCount && d < destinationValues.m_PositionCount)
                    destinationValues.m_PositionValues[d] = sourceValues.m_PositionValues[s];
                break;
            case kQuaternionType:
                if (s < sourceValues.m_QuaternionCount && d < destinationValues.m_QuaternionCount)
                    destinationValues.m_QuaternionValues[d] = sourceValues.m_QuaternionValues[s];
                break;
            case kScaleType:
                if (s < sourceValues.m_ScaleCount && d < destinationValues.m_ScaleCount)
                    destinationValues.m_ScaleValues[d] = sourceValues.m_ScaleValues[s];
                break;
            default:
                break;
        }
    }
}
} // namespace animation
} // namespace torvane
