#include "Runtime/Animation/Animator/AnimatorManager.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
AnimatorManager* s_Manager = nullptr;

// What an evaluation job leaves the main-thread steps after it to do (Animator's steps due), at
// its animator's place in the list. An animator without a job leaves everything.
constexpr uint8_t kEventsDue = Animator::kEventsDue;
constexpr uint8_t kBehaviourMessagesDue = Animator::kBehaviourMessagesDue;
constexpr uint8_t kRootMotionStepDue = Animator::kRootMotionStepDue;
constexpr uint8_t kEverythingDue = Animator::kEverythingDue;

// A job group over a list: the job of each place takes the animator there (none when it is not
// bound) and reports at that place. No record is written per job, so that the lines the jobs read
// stay shared with the main thread from frame to frame.
struct ListJobs
{
    Animator* const* animators;
    uint8_t* reports;
    unsigned count;
};

// The instance IDs of a list of animators, taken while every one lives: a script a later step
// calls ("OnAnimatorMove", "OnAnimatorIK", the behaviours of a main-thread state machine) may
// destroy any of them at once, and the steps after it skip or sweep out the dead ones instead of
// touching them. An entry is looked up only when the object table changed since the IDs were taken.
class LiveAnimators
{
public:
    void Take(const dynamic_array<Animator*>& list)
    {
        m_IDs.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            m_IDs[i] = list[i]->GetInstanceID();
        m_TableChanges = InstanceIDMap::GetChangeCount();
    }
    bool Lives(const dynamic_array<Animator*>& list, size_t index) const
    {
        return InstanceIDMap::GetChangeCount() == m_TableChanges || FindLiveObject(m_IDs[index]) == list[index];
    }
    // Drops the dead entries of the list the IDs were taken from, keeping the order of the others.
    void Sweep(dynamic_array<Animator*>& list)
    {
        if (InstanceIDMap::GetChangeCount() == m_TableChanges)
            return;
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (FindLiveObject(m_IDs[i]) != list[i])
                continue;
            list[kept] = list[i];
            m_IDs[kept++] = m_IDs[i];
        }
        list.resize(kept);
        m_IDs.resize(kept);
    }

private:
    dynamic_array<InstanceID> m_IDs{kMemTempAlloc};
    uint32_t m_TableChanges = 0;
};

// Schedules function over every place of the selected list with reports starting at reportStart,
// and waits. The jobs read the update's list instead when it is given (null otherwise): the caller
// gives it when the selection is all of it, in order, and nothing has run since the selection that
// could have changed it. Nothing writes that list, so its lines stay shared, where the selection is
// written again every update.
void RunListJobs(JobForEachFunction function, const dynamic_array<Animator*>& selected, Animator* const* whole, dynamic_array<uint8_t>& reports,
                 uint8_t reportStart)
{
    reports.clear();
    reports.resize(selected.size(), reportStart);
    if (selected.empty())
        return;
    ListJobs jobs{whole != nullptr ? whole : selected.data(), reports.data(), unsigned(selected.size())};
    JobFence fence;
    ScheduleJobForEach(fence, function, &jobs, jobs.count, nullptr, kJobHighPriority);
    SyncFence(fence);
}

// Each evaluation job asks for what the next place's animator reads while it works, so that it
// arrives before it is read, and for the animator two places on, whose bindings tell the next job
// what to ask for; the first places' are asked for before the group starts.
void PrefetchEvaluation(Animator* const* animators, unsigned count, unsigned next)
{
    if (next + 1 < count)
        animators[next + 1]->PrefetchSelf();
    if (next < count)
        animators[next]->PrefetchRecords();
}

void EvaluateAnimatorJob(void* userData, unsigned index)
{
    const ListJobs& jobs = *static_cast<const ListJobs*>(userData);
    Animator& animator = *jobs.animators[index];
    if (!animator.IsBound())
        return;
    PrefetchEvaluation(jobs.animators, jobs.count, index + 1);
    jobs.reports[index] = animator.Evaluate();
}

void AnimatorIKPassJob(void* userData)
{
    static_cast<Animator*>(userData)->IKPass();
}

void AnimatorRetargetJob(void* userData)
{
    static_cast<Animator*>(userData)->RetargetStep();
}

void AnimatorWriteBackJob(void* userData)
{
    static_cast<Animator*>(userData)->WriteBack(false);
}

// What the last write-back job of the second pass leaves the commit to do.
enum : uint8_t
{
    kCommitAll = 0,
    kCommitAllButTheTransforms = 1,
    kCommitNothing = 2
};

void AnimatorLastWriteBackJob(void* userData, unsigned index)
{
    const ListJobs& jobs = *static_cast<const ListJobs*>(userData);
    Animator& animator = *jobs.animators[index];
    if (animator.WriteBackAndAnnounce())
        jobs.reports[index] = animator.GetBindings().propertyCurves ? kCommitAllButTheTransforms : kCommitNothing;
}

// One job group of the function over the bound animators, pushed straight onto the ready stack
// and waited for.
void RunJobs(JobFunction function, const dynamic_array<Animator*>& animators, AnimatorJobScratch& entries)
{
    entries.Clear();
    for (Animator* animator : animators)
        if (animator->IsBound())
            entries.Add({function, animator});
    if (entries.Count() == 0)
        return;
    JobFence fence;
    ScheduleJobBatch(fence, entries.Entries(), unsigned(entries.Count()), kJobHighPriority);
    SyncFence(fence);
}

// The update's list as a selection walks it, binding the animators that are not bound. A bind makes
// the animator's own copies of its state behaviours, whose Awake and OnEnable may destroy, switch
// off or add animators, and so change the manager's list under the walk: from the first bind on the
// walk goes over a copy of the list taken before it, skipping the animators that died, and Sweep
// takes the dead out of what was selected. Until a bind, the list is read as it is.
class BindingWalk
{
public:
    BindingWalk(Animator* const* animators, size_t count) : m_Animators(animators),
                                                            m_Count(count) {}

    // The animator at the index, bound; null when it cannot be bound or a bind destroyed it. Notes
    // in bound that a bind ran.
    Animator* Bound(size_t index, bool& bound)
    {
        if (!m_Copied)
        {
            Animator* animator = m_Animators[index];
            if (animator->IsBound())
                return animator;
            m_Copy.assign(m_Animators, m_Animators + m_Count);
            m_Live.Take(m_Copy);
            m_Copied = true;
        }
        if (!m_Live.Lives(m_Copy, index))
            return nullptr;
        Animator* animator = m_Copy[index];
        if (animator->IsBound())
            return animator;
        bound = true;
        return animator->Bind() && animator->IsBound() ? animator : nullptr;
    }
    // Drops the animators a bind destroyed from a selection of the list's animators in list order.
    void Sweep(dynamic_array<Animator*>& selection) const
    {
        if (!m_Copied)
            return;
        size_t kept = 0;
        size_t at = 0;
        for (Animator* animator : selection)
        {
            while (at < m_Copy.size() && m_Copy[at] != animator)
                ++at;
            if (at < m_Copy.size() && m_Live.Lives(m_Copy, at))
                selection[kept++] = animator;
            ++at;
        }
        selection.resize(kept);
    }

private:
    Animator* const* m_Animators;
    size_t m_Count;
    bool m_Copied = false;
    dynamic_array<Animator*> m_Copy{kMemTempAlloc};
    LiveAnimators m_Live;
};

void FrameStateMachines()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateStateMachines();
}
void FrameWriteBack()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateWriteBack();
}
void FixedStateMachines()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateFixedStateMachines();
}
void FixedWriteBack()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateFixedWriteBack();
}

} // namespace

AnimatorJobScratch::AnimatorJobScratch(size_t capacity) : m_Capacity(capacity)
{
    if (FitsOnStack(capacity))
        m_Entries = reinterpret_cast<JobBatchEntry*>(m_Stack);
    else
    {
        m_Heap = ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(JobBatchEntry), kAlignment);
        m_Entries = static_cast<JobBatchEntry*>(m_Heap);
        if (m_Entries == nullptr)
            m_Capacity = 0;
    }
}

AnimatorJobScratch::~AnimatorJobScratch()
{
    if (m_Heap != nullptr)
        ZOLVA_FREE(kMemTempAlloc, m_Heap);
}

AnimatorManager::AnimatorManager() : m_Animators(kMemAnimation),
                                     m_FixedAnimators(kMemAnimation) {}

void AnimatorManager::AddAnimator(Animator& animator)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || gameObject == nullptr || !gameObject->IsActive() || animator.GetController().GetInstanceID() == 0)
        return;
    RemoveAnimator(animator);
    if (animator.GetUpdateMode() == kUpdateFixedStep)
    {
        animator.m_FixedListIndex = int32_t(m_FixedAnimators.size());
        m_FixedAnimators.push_back(&animator);
    }
    else
    {
        animator.m_ListIndex = int32_t(m_Animators.size());
        m_Animators.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    for (auto [list, position] : {std::pair{&m_Animators, &animator.m_ListIndex}, std::pair{&m_FixedAnimators, &animator.m_FixedListIndex}})
    {
        const int32_t index = *position;
        if (index < 0 || size_t(index) >= list->size())
            continue;
        Animator* last = list->back();
        (*list)[size_t(index)] = last;
        (list == &m_Animators ? last->m_ListIndex : last->m_FixedListIndex) = index;
        list->pop_back();
        *position = -1;
    }
}

bool AnimatorManager::FrameDeltas(float& delta, float& realDelta)
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return false;
    const double now = time->GetRealtimeSinceStartupAtUpdate();
    delta = time->GetDeltaTime();
    realDelta = m_LastRealtime >= 0.0 && now > m_LastRealtime ? float(now - m_LastRealtime) : 0.0f;
    return delta > 0.0f || (std::fabs(time->GetTimeScale()) <= 1e-6f && realDelta > 0.0f);
}

void AnimatorManager::UpdateStateMachines()
{
    TimeManager* time = GetTimeManager();
    float delta = 0.0f;
    const bool advancing = FrameDeltas(delta, m_RealDelta);
    if (time != nullptr)
        m_LastRealtime = time->GetRealtimeSinceStartupAtUpdate();
    if (!m_Animators.empty() && advancing)
        UpdateAnimators(m_Animators.data(), m_Animators.size(), true, false, delta, m_RealDelta);
}

void AnimatorManager::UpdateWriteBack()
{
    TimeManager* time = GetTimeManager();
    if (m_Animators.empty() || time == nullptr)
        return;
    const float delta = time->GetDeltaTime();
    if (delta > 0.0f || (std::fabs(time->GetTimeScale()) <= 1e-6f && m_RealDelta > 0.0f))
        UpdateAnimators(m_Animators.data(), m_Animators.size(), false, true, delta, m_RealDelta);
}

void AnimatorManager::UpdateFixedStateMachines()
{
    TimeManager* time = GetTimeManager();
    if (!m_FixedAnimators.empty() && time != nullptr && time->GetFixedDeltaTime() != 0.0f)
        UpdateAnimators(m_FixedAnimators.data(), m_FixedAnimators.size(), true, false, time->GetFixedDeltaTime(), 0.0f);
}

void AnimatorManager::UpdateFixedWriteBack()
{
    TimeManager* time = GetTimeManager();
    if (!m_FixedAnimators.empty() && time != nullptr && time->GetFixedDeltaTime() != 0.0f)
        UpdateAnimators(m_FixedAnimators.data(), m_FixedAnimators.size(), false, true, time->GetFixedDeltaTime(), 0.0f);
}

void UpdateAnimators(Animator* const* animators, size_t count, bool firstPass, bool secondPass, float deltaTime, float realDeltaTime)
{
    // Sized once for the whole list: neither pass grows it.
    dynamic_array<Animator*> selected(kMemTempAlloc);
    selected.reserve(count);
    AnimatorJobScratch entries(count);
    if (firstPass)
    {
        bool mainThreadMachines = false;
        const auto prepare = [&](Animator* animator) {
            animator->PrepareEvaluation(animator->GetUpdateMode() == kUpdateRealTime ? realDeltaTime : deltaTime);
            if (!animator->GetAnimatedPoseFence().IsEmpty())
                SyncFence(animator->GetAnimatedPoseFence());
            // Without a skeleton pose the flag is never set.
            if (animator->GetBindings().skeletonPose)
                animator->GetBindings().memory->m_SkeletonPoseOutputReady = false;
            mainThreadMachines |= !animator->IsMultiThreadedStateMachine();
        };
        // A copy: callbacks may change the manager's lists. Binding one may run them, and they may
        // rebind animators prepared before: after a bind every selected animator is prepared
        // again once all are bound (preparing twice changes nothing). Until then each is prepared
        // as it is selected, while its line is at hand. The selection is written through a plain
        // pointer into its reserved places.
        bool bound = false;
        Animator** const chosen = selected.append_uninitialized(count);
        size_t chosenCount = 0;
        BindingWalk walk(animators, count);
        for (size_t i = 0; i < count; ++i)
        {
            Animator* animator = walk.Bound(i, bound);
            if (animator == nullptr)
                continue;
            if (animator->GetCullingMode() == kCullingSkipAllWhenHidden && !animator->GetBindings().memory->m_FirstEval && !animator->IsVisible())
                continue;
            chosen[chosenCount++] = animator;
            if (!bound)
                prepare(animator);
        }
        selected.resize(chosenCount);
        walk.Sweep(selected);
        if (bound)
            for (Animator* animator : selected)
                if (animator->IsBound())
                    prepare(animator);
        // The preparation changes no animator's flag. A state machine's behaviours may destroy any
        // animator at once ("OnStateMachineEnter", "OnStateMachineExit"): the dead are skipped and
        // leave the selection before the jobs.
        if (mainThreadMachines)
        {
            LiveAnimators live;
            live.Take(selected);
            for (size_t i = 0; i < selected.size(); ++i)
            {
                Animator* animator = selected[i];
                if (live.Lives(selected, i) && animator->IsBound() && !animator->IsMultiThreadedStateMachine())
                    animator->EvaluateStateMachinesOnMainThread();
            }
            live.Sweep(selected);
        }
        PrefetchEvaluation(selected.data(), unsigned(selected.size()), 0);
        dynamic_array<uint8_t> reports(kMemTempAlloc);
        const bool whole = selected.size() == count && !bound && !mainThreadMachines;
        RunListJobs(&EvaluateAnimatorJob, selected, whole ? animators : nullptr, reports, kEverythingDue);
        // Between the jobs and the end of the root-motion step, what a job found stays true until a
        // script runs or a transform moves: from then on every animator takes the whole step.
        bool othersChanged = false;
        uint8_t due = 0;
        for (const uint8_t report : reports)
            due |= report;
        if ((due & (kEventsDue | kBehaviourMessagesDue)) != 0)
        {
            const bool guard = GetDisableImmediateDestroy();
            SetDisableImmediateDestroy(true);
            // An animator whose job found no clip with events has none to fire.
            for (size_t i = 0; i < selected.size(); ++i)
            {
                Animator* animator = selected[i];
                if (animator->IsBound() && (othersChanged || (reports[i] & kEventsDue) != 0))
                    othersChanged = animator->FireAnimationEvents() || othersChanged;
                if (animator->IsBound() && animator->HasBehaviours())
                {
                    animator->SendBehaviourMessages(torvane::animation::kOnStateEnter | torvane::animation::kOnStateExit | torvane::animation::kOnStateUpdate);
                    othersChanged = true;
                }
            }
            SetDisableImmediateDestroy(guard);
        }
        // The state messages above could not destroy at once; "OnAnimatorMove" can.
        LiveAnimators live;
        if (othersChanged || (due & kRootMotionStepDue) != 0)
            live.Take(selected);
        for (size_t i = 0; (othersChanged || (due & kRootMotionStepDue) != 0) && i < selected.size(); ++i)
        {
            if (!othersChanged && (reports[i] & kRootMotionStepDue) == 0)
                continue;
            if (!live.Lives(selected, i))
                continue;
            Animator* animator = selected[i];
            if (animator->IsBound())
                othersChanged = animator->ApplyRootMotion() || othersChanged;
            if (live.Lives(selected, i) && animator->IsBound())
                animator->CompleteFirstEvaluation();
        }
    }
    if (secondPass)
    {
        // The first pass's list is rewritten in place, its entries stored only where they change:
        // the evaluation jobs read it, and a line left as it was stays shared with them.
        size_t visible = 0;
        bool bound = false;
        dynamic_array<Animator*> humanoids(kMemTempAlloc);
        uint32_t layerCount = 0;
        BindingWalk walk(animators, count);
        for (size_t i = 0; i < count; ++i)
        {
            Animator* animator = walk.Bound(i, bound);
            if (animator == nullptr)
                continue;
            if (!animator->IsVisible())
                continue;
            if (visible == selected.size())
                selected.push_back(animator);
            else if (selected[visible] != animator)
                selected[visible] = animator;
            ++visible;
            layerCount = std::max(layerCount, animator->GetBindings().layerCount);
            const bool humanoid = animator->IsHumanoid();
            if (humanoid)
                humanoids.push_back(animator);
            animator->SetSecondPassSteps(humanoid, humanoid, true);
        }
        selected.resize(visible);
        walk.Sweep(selected);
        walk.Sweep(humanoids);
        LiveAnimators liveSelected;
        if (!humanoids.empty())
        {
            RunJobs(&AnimatorIKPassJob, humanoids, entries);
            RunJobs(&AnimatorRetargetJob, humanoids, entries);
            RunJobs(&AnimatorWriteBackJob, humanoids, entries);
            LiveAnimators liveHumanoids;
            liveHumanoids.Take(humanoids);
            liveSelected.Take(selected);
            // Each IK-pass layer's callback sees the pose the previous step left; its animator is
            // retargeted and written again after it. A callback may destroy any animator at once:
            // the dead leave both lists before the jobs run again.
            for (uint32_t layer = 0; layer < layerCount; ++layer)
            {
                for (size_t i = 0; i < humanoids.size(); ++i)
                {
                    Animator* animator = humanoids[i];
                    if (!liveHumanoids.Lives(humanoids, i) || !animator->IsBound())
                        continue;
                    const bool done = animator->HasIKPassLayer(layer);
                    if (done && !animator->SendOnAnimatorIK(int32_t(layer)))
                        continue;
                    animator->SetSecondPassSteps(false, done, done);
                }
                liveHumanoids.Sweep(humanoids);
                RunJobs(&AnimatorRetargetJob, humanoids, entries);
                RunJobs(&AnimatorWriteBackJob, humanoids, entries);
            }
            liveSelected.Sweep(selected);
        }
        dynamic_array<uint8_t> commits(kMemTempAlloc);
        const bool whole = selected.size() == count && !bound && humanoids.empty();
        RunListJobs(&AnimatorLastWriteBackJob, selected, whole ? animators : nullptr, commits, kCommitAll);
        // Folded first: where every job announced its transforms and there is nothing else to
        // write, the commit walks nothing.
        uint8_t left = 0;
        for (const uint8_t report : commits)
            left |= report ^ kCommitNothing;
        const bool guard = GetDisableImmediateDestroy();
        SetDisableImmediateDestroy(true);
        for (size_t i = 0; left != 0 && i < selected.size(); ++i)
        {
            const uint8_t report = commits[i];
            if (report == kCommitNothing)
                continue;
            Animator* animator = selected[i];
            GameObject* gameObject = animator->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsActive())
                animator->CommitWriteBack(report == kCommitAllButTheTransforms);
        }
        SetDisableImmediateDestroy(guard);
    }
}

AnimatorManager* GetAnimatorManager()
{
    return s_Manager;
}

void CreateAnimatorManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = ZOLVA_NEW(AnimatorManager, kMemAnimation)();
    PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
    callbacks.animatorFirstPass = &FrameStateMachines;
    callbacks.animatorSecondPass = &FrameWriteBack;
    callbacks.animatorFixedFirstPass = &FixedStateMachines;
    callbacks.animatorFixedSecondPass = &FixedWriteBack;
    SetPlayerLoopCallbacks(callbacks);
}

void DestroyAnimatorManager()
{
    if (s_Manager == nullptr)
        return;
    PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
    callbacks.animatorFirstPass = nullptr;
    callbacks.animatorSecondPass = nullptr;
    callbacks.animatorFixedFirstPass = nullptr;
    callbacks.animatorFixedSecondPass = nullptr;
    SetPlayerLoopCallbacks(callbacks);
    ZOLVA_DELETE(s_Manager, kMemAnimation);
    s_Manager = nullptr;
}
