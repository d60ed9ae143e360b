/*
 * Turns the curves of the states' clips into one table of distinct bound curves, each with the
 * object and memory it writes, and gives each state an array of curve pointers parallel to that
 * table. RebuildBindings drives this: it gathers the curve IDs, resolves them to targets at or
 * below the game object, then fills the states' arrays by table index. The table holds raw
 * pointers, so ValidateBoundCurves must confirm the targets before a blend writes through them; on
 * a mismatch it drops the table and requests a rebind.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
constexpr int kMaterialClassID = 21;
// Added to the notified channels of components that animate physics.
constexpr int kAnimatePhysicsChannel = 0x10;

// The position in this array is the attribute number that ForEachClipCurve passes on, and it also
// indexes kTransformChannels, so both arrays must keep the same order.
const char* const kTransformAttributes[3] = {"m_LocalRotation", "m_LocalPosition", "m_LocalScale"};
// The changed-channel bit of each transform attribute above.
constexpr int kTransformChannels[3] = {2, 1, 8};

// The ID of a clip curve record, its hash computed once and kept in the record.
template<class Record>
CurveID TransformCurveID(Record& record, int attribute)
{
    // Zero means not yet computed. A hash that really comes out as zero is just computed again on
    // each call.
    if (record.hash == 0)
        record.hash = CurveID::CalculateHash(record.path.c_str(), kTransformAttributes[attribute]);
    // The ID borrows the record's strings instead of copying them, so it is usable only while the
    // clip's curve lists stay unchanged.
    return CurveID{record.path.c_str(), kTransformClassID, kTransformAttributes[attribute], nullptr, record.hash};
}

CurveID FloatCurveID(FloatCurve& record)
{
    if (record.hash == 0)
        record.hash = CurveID::CalculateHash(record.path.c_str(), record.attribute.c_str());
    return CurveID{record.path.c_str(), record.classID, record.attribute.c_str(), record.script.Resolve(), record.hash};
}

// Calls visit(id, curve) for each curve of the clip: rotations, positions, scales, floats.
template<class Visit>
void ForEachClipCurve(AnimationClip& clip, bool skipEmpty, Visit&& visit)
{
    // Collecting IDs includes empty curves, so they still get a table record. Handing curves to
    // states skips them, so a state's curve pointer leads to at least one key, which FirstKeyValue
    // depends on.
    for (QuaternionCurve& record : clip.GetRotationCurves())
        if (!skipEmpty || record.curve.GetKeyCount() != 0)
            visit(TransformCurveID(record, 0), static_cast<const void*>(&record.curve));
    for (Vector3Curve& record : clip.GetPositionCurves())
        if (!skipEmpty || record.curve.GetKeyCount() != 0)
            visit(TransformCurveID(record, 1), static_cast<const void*>(&record.curve));
    for (Vector3Curve& record : clip.GetScaleCurves())
        if (!skipEmpty || record.curve.GetKeyCount() != 0)
            visit(TransformCurveID(record, 2), static_cast<const void*>(&record.curve));
    for (FloatCurve& record : clip.GetFloatCurves())
        if (!skipEmpty || record.curve.GetKeyCount() != 0)
            visit(FloatCurveID(record), static_cast<const void*>(&record.curve));
}

bool IsTransformBinding(uint32_t type)
{
    // The low four bits hold the kind; the bits above carry extra data for some kinds and must be
    // masked off before comparing.
    const uint32_t kind = type & 0xF;
    return kind >= kBindTransformPosition && kind <= kBindTransformScale;
}

// Top-most marked transforms: a marked one is taken and its children are not visited.
void CollectTopMostMarked(Transform& transform, const std::vector<Transform*>& marked, std::vector<Transform*>& out)
{
    // The search needs the list sorted by address. A transform listed twice, once for position and
    // once for rotation, does no harm.
    if (std::binary_search(marked.begin(), marked.end(), &transform))
    {
        out.push_back(&transform);
        return;
    }
    for (Transform* child : transform.GetChildren())
        if (child != nullptr)
            CollectTopMostMarked(*child, marked, out);
}
} // namespace

void Animation::FreeBoundCurves()
{
    // Assigning a new array gives up the old storage, and with no records left the blends have
    // nothing to write until the next rebind.
    m_BoundCurves = dynamic_array<BoundCurve>(GetMemoryLabel());
    m_TargetsValidated = false;
}

void Animation::RebuildBindings()
{
    CurveIDLookup lookup;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            if (AnimationClip* clip = state->GetClip())
                ForEachClipCurve(*clip, false, [&lookup](const CurveID& id, const void*) { lookup.Insert(id); });
        }
        // This has to precede the loop below, because BindStateCurve reads the binding type and
        // target of the finished records to apply the mixing transforms.
        BindAllCurves(lookup, *root);
        for (AnimationState* state : m_AnimationStates)
        {
            state->FreeCurves();
            // One slot per table record, so an index found in the lookup is valid for both the
            // table and the state's curves.
            state->AllocateCurves(int(lookup.GetCount()));
            if (AnimationClip* clip = state->GetClip())
                ForEachClipCurve(*clip, true, [&](const CurveID& id, const void* curve) { BindStateCurve(lookup, id, curve, *state); });
        }
    }
    // The records now have empty state masks. A count of zero makes RebuildActiveStateMasks see a
    // difference as soon as one state is active, even when the active states are the same as
    // before.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kDirtyRebind);
}

void Animation::BindAllCurves(const CurveIDLookup& lookup, Transform& root)
{
    m_BoundCurves.clear();
    m_BoundCurves.resize(lookup.GetCount());
    m_AnimatedTransforms.clear();
    m_AnimatedChannels = 0;
    // The animated mark of each transform lives for this binding only: a sorted set of them.
    std::vector<Transform*> marked;
    for (const CurveIDLookup::Entry& entry : lookup.GetBuckets())
    {
        if (entry.index == -1)
            continue;
        BoundCurve& record = m_BoundCurves[size_t(entry.index)];
        // A record whose path, component or attribute can't be resolved below keeps these
        // defaults, and the blends pass over it by its type.
        record = BoundCurve();
        const CurveID& id = entry.id;
        Transform* transform = id.path[0] == 0 ? &root : FindRelativeTransformWithPath(root, id.path, false);
        if (transform == nullptr)
            continue;
        GameObject& gameObject = transform->GetGameObject();
        Object* target = nullptr;
        // Material curves target the renderer, since a material is reached through its index
        // there; other classes target the component, or the game object itself.
        if (id.classID == kGameObjectClassID)
            target = &gameObject;
        else if (id.classID == kMaterialClassID)
            target = gameObject.QueryComponentByType(kRendererClassID);
        else
            target = GetComponentWithScriptClass(gameObject, id.classID, static_cast<MonoScript*>(id.script));
        LegacyBinding binding;
        if (target == nullptr || !BindLegacyCurve(id.classID, *target, id.attribute, binding))
            continue;
        if (id.classID == kTransformClassID)
        {
            // Marked only once the binding has succeeded, so a transform with nothing to write is
            // not notified.
            marked.push_back(transform);
            for (int attribute = 0; attribute < 3; ++attribute)
                if (std::strcmp(id.attribute, kTransformAttributes[attribute]) == 0)
                    m_AnimatedChannels |= kTransformChannels[attribute];
        }
        record.targetInstanceID = target->GetInstanceID();
        record.targetAddress = binding.address;
        record.bindingType = binding.type;
        record.targetObject = target;
    }
    std::sort(marked.begin(), marked.end());
    CollectTopMostMarked(root, marked, m_AnimatedTransforms);
    // Remembers the table state that these targets were looked up in, so the next validation can
    // return early if nothing has changed since.
    m_ValidatedChangeCount = InstanceIDMap::GetChangeCount();
    m_TargetsValidated = true;
}

void Animation::BindStateCurve(const CurveIDLookup& lookup, const CurveID& id, const void* curve, AnimationState& state)
{
    const int index = lookup.Find(id);
    if (index < 0)
        return;
    const BoundCurve& record = m_BoundCurves[size_t(index)];
    const auto& mixing = state.GetMixingTransforms();
    // Mixing transforms restrict transform curves only; float curves pass regardless. With no
    // mixing transforms everything passes.
    if (IsTransformBinding(record.bindingType) && !mixing.empty())
    {
        const auto* target = static_cast<const Transform*>(static_cast<Component*>(record.targetObject));
        bool passes = false;
        for (const auto& [instanceID, recursive] : mixing)
        {
            if (instanceID == record.targetInstanceID)
                passes = true;
            else if (recursive)
            {
                Object* found = FindLiveObject(instanceID);
                const auto* limit = found != nullptr && found->GetClassID() == kTransformClassID
                                        ? static_cast<const Transform*>(static_cast<Component*>(found))
                                        : nullptr;
                // A recursive entry admits its whole subtree: with an entry for a shoulder, curves
                // of the hand below it pass and those of a leg do not. An entry whose transform no
                // longer exists admits nothing through this test.
                passes = limit != nullptr && Transform::IsChildOrSameTransform(target, limit);
            }
            if (passes)
                break;
        }
        if (!passes)
            return;
    }
    state.GetCurves()[index] = curve;
}

void Animation::ValidateBoundCurves()
{
    // The same table as at the last look-up holds the same objects.
    const uint32_t changeCount = InstanceIDMap::GetChangeCount();
    if (m_TargetsValidated && changeCount == m_ValidatedChangeCount)
        return;
    for (const BoundCurve& record : m_BoundCurves)
    {
        // Stored pointers are compared but not dereferenced here, as the object may be gone. An
        // unbound record gives null on both sides and counts as unchanged.
        Object* live = record.targetInstanceID != 0 ? FindLiveObject(record.targetInstanceID) : nullptr;
        if (live != record.targetObject)
        {
            FreeBoundCurves();
            m_DirtyMask |= kDirtyRebind;
            return;
        }
    }
    m_ValidatedChangeCount = changeCount;
    m_TargetsValidated = true;
}

void Animation::NotifyAnimatedTransforms()
{
    // The channels are the union over all bound transforms: rotation and position give 2 | 1 = 3,
    // and 0x13 with animated physics.
    const int channels = m_AnimatedChannels | (m_AnimatePhysics ? kAnimatePhysicsChannel : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SendTransformChanged(channels);
}
