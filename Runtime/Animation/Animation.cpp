/*
 * Plays legacy animation clips on a game object: clip references become AnimationState objects,
 * whose times and weights are advanced by UpdateAnimation and blended by SampleInternal. The
 * component owns the states through raw pointers in m_AnimationStates; queued clones live there
 * too, and m_Queue merely points at them. Changes set bits in m_DirtyMask, and the next sample
 * does the sorting or rebinding. Being linked in one of the manager's lists depends on being
 * enabled, active, having states and, unless the culling type is kAlwaysAnimate, on a visible
 * renderer.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <limits>

#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
enum : uint32_t
{
    kSettingMetaFlags = 0x800
};

// Bits of the awake modes in which the default clip plays.
constexpr int kPlayOnAwakeModes = 1 | 4 | 8;

double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

// The order of the calls is the order of the stored fields, so a new field or a reordering changes
// the layout that the version number stands for.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kSettingMetaFlags);
    transfer.Transfer(m_Animations, "m_Animations", kSettingMetaFlags);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kSettingMetaFlags);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    bool oldLayout = false;
    // Only CheckedReader is asked about old versions; with other transfer types the branch is
    // compiled out and the current layout is used.
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
        oldLayout = transfer.IsOldVersion(2);
    if (oldLayout)
    {
        // Version 2 only knew whether to animate while visible.
        bool onlyIfVisible = m_CullingType != kAlwaysAnimate;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        // The old flag maps onto the present types: true gives kBasedOnRenderers, false gives
        // kAlwaysAnimate.
        m_CullingType = onlyIfVisible ? kBasedOnRenderers : kAlwaysAnimate;
    }
    else
        transfer.Transfer(m_CullingType, "m_CullingType");
    // Culling by renderer bounds is gone: both former types cull by renderers.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kBasedOnRenderers;
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Animation)

Animation::Animation(MemLabelId label) : Behaviour(label),
                                         m_BoundCurves(label),
                                         m_ListNode(this)
{
}

// The renderers hold this object as callback data, so the callbacks are removed first; an event
// arriving later would otherwise reach a destroyed component.
Animation::~Animation()
{
    ClearRendererCulling();
    DeleteStates();
    FreeBoundCurves();
}

void Animation::CleanupBeforeDestroy()
{
    m_ListNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void Animation::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // Loading may have changed the culling type, so the callbacks are set up anew. Without states
    // this is left to BuildAnimationStates.
    ClearRendererCulling();
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        SetupRendererCulling();
    GameObject* gameObject = GetGameObjectPtr();
    if (m_PlayAutomatically && (int(mode) & kPlayOnAwakeModes) != 0 && gameObject != nullptr && gameObject->IsActive())
        PlayDefaultClip(kStopAll);
}

// Stops playback and frees the bindings but keeps the states. The rebind bit makes the next sample
// build the bindings again; without it the component would come back with no bound curves and
// SampleInternal would return early.
void Animation::Deactivate(int mode)
{
    StopAll();
    if (!m_BoundCurves.empty())
    {
        FreeBoundCurves();
        m_DirtyMask |= kDirtyRebind;
    }
    Behaviour::Deactivate(mode);
}

// Unlinks first and then decides afresh, so it can be called after any change that affects
// membership. When a condition fails, the component simply stays out of both lists.
void Animation::AddToManager()
{
    m_ListNode.Unlink();
    LegacyAnimationLists* lists = GetLegacyAnimationLists();
    GameObject* gameObject = GetGameObjectPtr();
    if (lists == nullptr || !GetEnabled() || !(m_Visible || m_CullingType == kAlwaysAnimate) || gameObject == nullptr ||
        !gameObject->IsActive() || m_AnimationStates.empty())
        return;
    m_ListNode.InsertBefore(m_AnimatePhysics ? lists->animatePhysics : lists->update);
}

void Animation::RemoveFromManager()
{
    m_ListNode.Unlink();
}

// Moves a linked component to the other list. An unlinked one needs nothing, since AddToManager
// reads the flag when it next links.
void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (m_ListNode.IsLinked())
        AddToManager();
}

void Animation::SetCullingType(int type)
{
    m_CullingType = type;
    ClearRendererCulling();
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        SetupRendererCulling();
    // Needed for kAlwaysAnimate, which does not go through SetupRendererCulling and links whatever
    // m_Visible says.
    AddToManager();
}

// The queue must be emptied along with the states, because its entries point at clones that have
// just been deleted.
void Animation::DeleteStates()
{
    for (AnimationState* state : m_AnimationStates)
        delete state;
    m_AnimationStates.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

// Builds the states on first need and returns at once when there are any, so the lookups can call
// it freely. Null and non-legacy clips are skipped; if that leaves no state, the next call tries
// again.
void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    DeleteStates();
    m_AnimationStates.reserve(m_Animations.size());
    const double now = CurrentGlobalTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Resolve();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            LogMessageFormat(kLogModeWarning, clip->GetInstanceID(), __LINE__,
                             "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(),
                             GetName());
            continue;
        }
        auto* state = new AnimationState();
        m_AnimationStates.push_back(state);
        // The clip's own wrap mode wins; a clip whose mode is 0 takes the component's.
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
    }
    if (m_CullingType == kBasedOnRenderers)
        SetupRendererCulling();
    m_DirtyMask |= kDirtyRebind;
    // AddToManager refuses a component without states, so it is tried again now that there may be
    // some.
    AddToManager();
}

// Returns the first match in the current order. A queued clone is made with its original's clip,
// so the result can be either of them.
AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() == clip)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

// Compares addresses, so an equal-looking state of another component does not count.
bool Animation::HasState(const AnimationState& state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

// Advances one step in a fixed order: layers are synchronised, times and weights advance, finished
// states are deleted, the queue is served, and the result is sampled at most once.
void Animation::UpdateAnimation(double globalTime)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayer(layer);
    bool needsSampling = false;
    std::vector<AnimationState*> stopped;
    // The index moves on only when the state stays: erasing shifts the next state into the same
    // slot.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        // A state about to be deleted is kept out of stopped, whose pointers are used again after
        // this loop.
        if (state->IsEnabled() && state->UpdateTime(*this, globalTime) && !state->HasFlag(AnimationState::kDeleteRequested))
            stopped.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > 0.0001f)
            needsSampling = true;
        // Taken before the state can be deleted below, so that its pending changes still reach the
        // component.
        m_DirtyMask |= uint32_t(state->TakeDirtyMask());
        if (state->HasFlag(AnimationState::kDeleteRequested))
        {
            // RemoveQueueEntry drops the queue's pointer before it sets this flag, so the queue is
            // not left pointing at a clone deleted this way.
            delete state;
            m_AnimationStates.erase(m_AnimationStates.begin() + long(i));
            m_DirtyMask |= kDirtySort;
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    // Runs after the times have advanced, so the remaining times are those of this update. A clone
    // started here was passed over by the loop above and has to ask for sampling itself.
    if (ProcessQueue())
        needsSampling = true;
    if (!stopped.empty())
    {
        // A state that faded out leaves its last pose in place.
        for (AnimationState* state : stopped)
            state->SetupUnstoppedState();
        // The loops around this call set the stopped states up for one sample and undo it straight
        // after. This sample also covers the states still playing, so needsSampling need not be
        // looked at.
        SampleInternal();
        for (AnimationState* state : stopped)
            state->CleanupUnstoppedState();
    }
    else if (needsSampling)
        SampleInternal();
}

// Brings bindings and order up to date before blending, since both may have been left dirty by
// earlier calls. With nothing bound it returns before blending or notifying.
void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if ((m_DirtyMask & kDirtyRebind) != 0)
        RebuildBindings();
    if ((m_DirtyMask & kDirtySort) != 0)
    {
        std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), &CompareAnimationStates);
        m_DirtyMask &= ~uint32_t(kDirtySort);
        // The count described the old order, so it is dropped whenever the states are sorted.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // A false result selects the generic blend. With masks but no active state the main blend is
    // skipped, while the additive blend and the notification still run.
    if (!RebuildActiveStateMasks())
        BlendGeneric();
    else if (m_ActiveStateCount != 0)
        BlendWithMasks();
    BlendAdditive();
    NotifyAnimatedTransforms();
}

// Gives the enabled states of a layer one common phase, as a weighted mean of time and speed in
// fractions of clip length. With weights 0.75 and 0.25, lengths 1 and 2, speeds 1 and times 0.5,
// the mean time is 0.75 * 0.5 + 0.25 * 0.25 = 0.4375 and the mean speed 0.875. The states then get
// times 0.4375 and 0.875 and speeds 0.875 and 1.75.
void Animation::SyncLayer(int layer)
{
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    float weightSum = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetLayer() != layer || !state->IsEnabled())
            continue;
        const float weight = std::max(state->GetWeight(), 0.0f);
        speedSum += weight * (state->GetSpeed() / state->GetClipStopTime());
        timeSum += weight * float(state->GetTime() / double(state->GetClipStopTime()));
        weightSum += weight;
    }
    // Avoids dividing by a weight sum near zero; the states then keep their own times and speeds.
    if (weightSum <= 0.0001f)
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetLayer() != layer || !state->IsEnabled())
            continue;
        state->SetSyncedSpeed(speedSum / weightSum * state->GetClipStopTime());
        state->SetTime(timeSum / weightSum * state->GetClipStopTime());
    }
}

void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueued)
        QueueCrossFade(state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFade(state, playMode, true, 0.0f);
}

// Takes an entry out of the queue. With deleteClone the clone is only flagged, not freed, as it is
// still in m_AnimationStates; UpdateAnimation deletes it when it next meets the flag.
void Animation::RemoveQueueEntry(size_t index, bool deleteClone)
{
    AnimationState* clone = m_Queue[index].state;
    m_Queue.erase(m_Queue.begin() + long(index));
    if (!deleteClone)
        return;
    clone->Stop();
    clone->SetFlag(AnimationState::kDeleteRequested, true);
    clone->SetFlag(AnimationState::kAutoCleanup, true);
}

// Brings the target to full weight and the others of its layer, or of all layers with kStopAll, to
// zero. A fadeLength of 0.3 sets weight targets to be reached over that time; 0.001 or less
// switches at once.
void Animation::CrossFade(AnimationState& target, int playMode, bool clearQueue, float fadeLength)
{
    const bool allLayers = (playMode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->SetWeightTarget(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            state->SetWeightTarget(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // ProcessQueue passes false here, so that starting one entry does not throw away those waiting
    // behind it. An entry that is removed leaves the index where it is, since the next one moves
    // up.
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            if (allLayers || m_Queue[i].state->GetLayer() == target.GetLayer())
                RemoveQueueEntry(i, true);
            else
                ++i;
        }
    }
    if (!found)
        ReportStateNotAttached(target);
}

void Animation::ReportStateNotAttached(const AnimationState& state) const
{
    LogMessageFormat(kLogModeError, GetInstanceID(), __LINE__,
                     "The animation state %s could not be played because it is not attached to the animation component!\n"
                     "You have to provide an animation state that is attached to the same animation component.",
                     state.GetName().c_str());
}

// Makes a second state for the same clip, so that a clip can be queued while it is already
// playing. A state named "Run" gives a clone "Run - Queued Clone" with parent name "Run". Returns
// null for a state of another component. The new pointer can make m_AnimationStates reallocate, so
// this must not be called while looping over it.
AnimationState* Animation::CreateQueuedClone(AnimationState& state)
{
    BuildAnimationStates();
    if (!HasState(state))
        return nullptr;
    auto* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, CurrentGlobalTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // Its own copy: deleting either state never leaves the other with freed curves.
    clone->CopyCurvesFrom(state);
    // Drops the bits set while the clone was filled in, which the next update would otherwise
    // merge into m_DirtyMask; the component is marked for sorting alone.
    clone->ClearDirty();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kDirtySort;
    return clone;
}

// Returns the clone, which the component still owns and may delete later, or null when the state
// is not attached. With kCompleteOthers the clone waits for ProcessQueue; with other modes it
// starts now and clears the waiting entries that its play mode covers.
AnimationState* Animation::QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength)
{
    AnimationState* clone = CreateQueuedClone(state);
    if (clone == nullptr)
    {
        ReportStateNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    if (queueMode == kCompleteOthers)
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    else
        CrossFade(*clone, playMode, true, fadeLength);
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // The clones still waiting never played: the next update deletes them.
    while (!m_Queue.empty())
        RemoveQueueEntry(0, true);
}

// Looks the clip up among the states, building them if needed. It fails silently when no clip is
// set, and with a log line when the clip has no state here.
bool Animation::PlayDefaultClip(int playMode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        LogMessage("Default clip could not be found in attached animations list.", 0, "", __LINE__, kLogModeLog, GetInstanceID());
        return false;
    }
    Play(*state, playMode);
    return true;
}

// Returns the longest remaining clip time over all enabled states, then over those of the given
// layer. A clip ending at 2.0 that stands at 1.5 has 0.5 left; wrap modes from kWrapModeLoop up
// count as endless. Both start at 0, so with nothing playing, or only states past their end, the
// wait is 0.
std::pair<float, float> Animation::GetRemainingTimes(int layer) const
{
    float all = 0.0f;
    float inLayer = 0.0f;
    for (const AnimationState* state : m_AnimationStates)
    {
        if (!state->IsEnabled())
            continue;
        const float remaining = state->GetWrapMode() >= kWrapModeLoop ? std::numeric_limits<float>::infinity()
                                                                      : float(double(state->GetClipStopTime()) - state->GetTime());
        all = std::max(all, remaining);
        if (state->GetLayer() == layer)
            inLayer = std::max(inLayer, remaining);
    }
    return {all, inLayer};
}

// Starts each entry once its fade is at least as long as the time left, so the fade overlaps the
// end of what is playing: a fade of 0.3 starts when 0.25 remains. Behind a looping state the wait
// is infinite, and an ordinary fade length never reaches it.
bool Animation::ProcessQueue()
{
    bool started = false;
    bool computed = false;
    float allWait = 0.0f;
    float layerWait = 0.0f;
    int cachedLayer = std::numeric_limits<int>::min();
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its values are used.
        const QueuedAnimation entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        if (!computed || layer != cachedLayer)
        {
            std::tie(allWait, layerWait) = GetRemainingTimes(layer);
            cachedLayer = layer;
            computed = true;
        }
        const float wait = (entry.playMode & kStopAll) != 0 ? allWait : layerWait;
        if (entry.fadeLength >= wait)
        {
            m_Queue.erase(m_Queue.begin() + long(i));
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            // The clone just started now counts as playing, so the waits are worked out again. Of
            // two entries queued in one layer without a fade, the first starts and the second then
            // waits for it.
            computed = false;
            started = true;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::ClearRendererCulling()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&Animation::RendererEventCallback, this);
    m_CullingRenderers.clear();
}

// Registers for events of the renderers found on this object and below it. Clearing first keeps a
// repeated call from registering twice.
void Animation::SetupRendererCulling()
{
    ClearRendererCulling();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    std::vector<Transform*> pending;
    if (root != nullptr)
        pending.push_back(root);
    // Depth first, parents before their children, children in order.
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        Component* found = transform->GetGameObject().QueryComponentByType(kRendererClassID);
        if (found != nullptr)
        {
            auto* renderer = static_cast<Renderer*>(found);
            m_CullingRenderers.push_back(renderer);
            renderer->AddEvent(&Animation::RendererEventCallback, this);
        }
        // Pushed last to first, because the stack hands back the newest entry: children 0, 1, 2 go
        // in as 2, 1, 0 and come out in order.
        for (int child = transform->GetChildrenCount() - 1; child >= 0; --child)
            pending.push_back(&transform->GetChild(child));
    }
    UpdateVisibility();
}

// Visible as soon as one renderer is. With no renderers the result is false, so a component that
// culls by renderers is then not updated by the manager.
void Animation::UpdateVisibility()
{
    bool visible = false;
    for (const Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

// One event makes the component visible without a search. The next rescans, since another renderer
// may still be in view. The last forgets the renderer, so that ClearRendererCulling does not call
// it later, and then rescans.
void Animation::RendererEventCallback(void* userData, Object* renderer, int eventKind)
{
    auto& animation = *static_cast<Animation*>(userData);
    switch (eventKind)
    {
        case 0:
            animation.SetVisible(true);
            break;
        case 1:
            animation.UpdateVisibility();
            break;
        case 2:
        {
            std::vector<Renderer*>& renderers = animation.m_CullingRenderers;
            auto at = std::find(renderers.begin(), renderers.end(), static_cast<Renderer*>(static_cast<Component*>(renderer)));
            if (at != renderers.end())
            {
                *at = renderers.back();
                // The last entry has taken the removed one's place; the order of this list does
                // not matter to its users.
                renderers.pop_back();
            }
            animation.UpdateVisibility();
            break;
        }
        default:
            break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    // Read before AddToManager, which unlinks and links again. Comparing before and after tells a
    // component that just came into view from one already being updated, which must not be
    // advanced an extra time.
    const bool wasLinked = m_ListNode.IsLinked();
    AddToManager();
    // Coming into view shows the pose of the current time in the same frame.
    if (!wasLinked && m_ListNode.IsLinked())
        UpdateAnimation(CurrentGlobalTime());
}

void Animation::RegisterClass()
{
    // The parent's class record has to exist before this class is registered under it.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Animation", sizeof(Animation), &Object::ProduceHelper<Animation>, false);
}

void Animation::ClassInitializeCallback()
{
    AnimationClip::SetClipChangedCallback(&OnAnimationClipChanged);
    InitializeLegacyAnimationClass();
    // Fields stored under the first name are read as the second, so older data still fills the
    // fields named in Transfer.
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::ClassCleanupCallback()
{
    // Unhooks the clip callback before the legacy animation class is cleaned up, so a clip change
    // can no longer call in here.
    AnimationClip::SetClipChangedCallback(nullptr);
    CleanupLegacyAnimationClass();
}
