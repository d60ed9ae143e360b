/*
 * Wraps a base controller: the queries for blob, names and behaviours go to the base, while the
 * clip list comes from ApplyPairs. The animation set is built lazily by GetAnimationSetBindings
 * and cached until ClearAnimationSet. A change message for the base or a clip arrives at
 * HandleModified, which drops the set and passes the news to the users. InitializeClass must have
 * registered that handler, otherwise a cached set would outlive the data it was built from.
 */
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(AnimatorOverrideController)

namespace
{
// The cast relies on InitializeClass registering this handler under this class's own kClassID.
void HandleModified(Object* receiver, int, MessageArgument&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnDidModifyController();
}

// GetBehaviours returns a reference, so the empty result needs storage that outlives the call.
const dynamic_array<PPtr<MonoBehaviour>>& NoBehaviours()
{
    static const dynamic_array<PPtr<MonoBehaviour>> empty(kMemDynamicArray);
    return empty;
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label) : RuntimeAnimatorController(label),
                                                                           m_BaseLink(this),
                                                                           m_SetAllocator(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // CleanupBeforeDestroy has normally cleared the set already; this catches one that
    // GetAnimationSetBindings built again afterwards.
    ClearAnimationSet();
}

void AnimatorOverrideController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    RuntimeAnimatorController::AwakeAfterLoad(mode);
    if (RuntimeAnimatorController* base = GetBaseController())
        base->GetObjectUsers().Link(m_BaseLink);
    // Sent whether or not a base was found, so the users also hear of a controller left without
    // one.
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::CleanupBeforeDestroy()
{
    ClearAnimationSet();
    m_BaseLink.Unlink();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

const torvane::ControllerConstant* AnimatorOverrideController::GetControllerConstant() const
{
    // The base may itself be an override controller, in which case the call walks down the chain
    // until a controller answers or a base is missing.
    const RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetControllerConstant() : nullptr;
}

std::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    const RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->StringFromID(id) : std::string();
}

const dynamic_array<PPtr<MonoBehaviour>>& AnimatorOverrideController::GetBehaviours() const
{
    const RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetBehaviours() : NoBehaviours();
}

const StateMachineBehaviourVectorDescription* AnimatorOverrideController::GetBehaviourVectorDescription() const
{
    const RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetBehaviourVectorDescription() : nullptr;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    const RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

// Writes exactly one entry for each base clip, in the base's order, so positions in the result
// match positions in the base's list. With base clips A, B, A and a pair A to X the result is X,
// B, X.
void AnimatorOverrideController::ApplyPairs(dynamic_array<PPtr<AnimationClip>>& out, bool onlyResolving) const
{
    out.clear();
    const RuntimeAnimatorController* base = GetBaseController();
    if (base == nullptr)
        return;
    const dynamic_array<PPtr<AnimationClip>>& clips = base->GetAnimationClips();
    out.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
    {
        const AnimationClipOverride* pair = nullptr;
        for (const AnimationClipOverride& candidate : m_Clips)
            if (candidate.m_OriginalClip.GetInstanceID() == clip.GetInstanceID())
            {
                pair = &candidate;
                break;
            }
        // With base clips A, B and a pair from B to null, onlyResolving gives A, B and otherwise
        // the result is A, null.
        if (pair != nullptr && (!onlyResolving || pair->m_OverrideClip.Resolve() != nullptr))
            out.push_back(pair->m_OverrideClip);
        else
            out.push_back(clip);
    }
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorOverrideController::GetAnimationClips() const
{
    // The shared member is refilled, so a reference kept from an earlier call sees its contents
    // change.
    ApplyPairs(m_EffectiveClips, true);
    return m_EffectiveClips;
}

dynamic_array<PPtr<AnimationClip>> AnimatorOverrideController::CollectAnimationClips() const
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    ApplyPairs(clips, false);
    return clips;
}

const torvane::animation::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    // Without a base blob the pointer stays null, and the next request tries again.
    if (m_AnimationSetBindings == nullptr)
        BuildAnimationSet();
    return m_AnimationSetBindings;
}

void AnimatorOverrideController::BuildAnimationSet()
{
    // The old set has to go first, because the pointer to it is overwritten below.
    ClearAnimationSet();
    const torvane::ControllerConstant* constant = GetControllerConstant();
    if (constant == nullptr)
        return;
    RegisterWithClips();
    m_AnimationSetBindings = torvane::animation::BuildAnimationSetBindings(constant, GetAnimationClips(), m_SetAllocator);
}

void AnimatorOverrideController::ClearAnimationSet()
{
    // Must be the allocator that BuildAnimationSet passed in.
    torvane::animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_SetAllocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::OnDidModifyController()
{
    // Cleared before the users are told, so that one asking for the set while handling the message
    // gets a new one and not the stale one.
    ClearAnimationSet();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::RegisterClass()
{
    // The parent's class record has to exist before a class deriving from it is registered.
    if (Object::GetClassRecord(RuntimeAnimatorController::kClassID) == nullptr)
        RuntimeAnimatorController::RegisterClass();
    Object::RegisterClass(kClassID, RuntimeAnimatorController::kClassID, "AnimatorOverrideController", sizeof(AnimatorOverrideController),
                          &Object::ProduceHelper<AnimatorOverrideController>, false);
}

void AnimatorOverrideController::InitializeClass()
{
    GetMessageHandler()->RegisterMessageCallback(kClassID, kDidModifyAnimatorController, &HandleModified, 0);
    GetMessageHandler()->RegisterMessageCallback(kClassID, kDidModifyMotion, &HandleModified, 0);
}

void AnimatorOverrideController::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &AnimatorOverrideController::RegisterClass, &AnimatorOverrideController::InitializeClass,
                                   nullptr, nullptr);
}
