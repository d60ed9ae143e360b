/*
 * Owns the two lists of legacy animations and runs them from the player loop. Initialization
 * creates the lists and installs one step function under two loop entries; each call of it picks a
 * list by the time manager's current mode and updates the animations linked there. Cleanup undoes
 * this and leaves the list pointer null, which turns the step into a no-op. Apart from that, a
 * clip's change is passed on to the states that use it.
 */
#include "Runtime/Animation/LegacyAnimationUpdate.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule/AnimationStateNetworkProvider.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
LegacyAnimationLists* s_Lists = nullptr;

// The player-loop entry; nothing without the lists.
void LegacyAnimationStep()
{
    if (s_Lists != nullptr)
        UpdateLegacyAnimations(*s_Lists);
}
} // namespace

LegacyAnimationLists* GetLegacyAnimationLists()
{
    return s_Lists;
}

void UpdateLegacyAnimations(LegacyAnimationLists& lists)
{
    TimeManager* timeManager = GetTimeManager();
    if (timeManager == nullptr)
        return;
    // Read once and captured by value, so the whole pass runs with the same time.
    const double time = timeManager->GetCurTime();
    BehaviourListLink& list = timeManager->IsUsingFixedTimeStep() ? lists.animatePhysics : lists.update;
    // The cast is unchecked: only Animation components may be linked into these lists.
    WalkBehaviourListSafely(list, [time](Behaviour& animation) { static_cast<Animation&>(animation).UpdateAnimation(time); });
}

void InitializeLegacyAnimationClass()
{
    s_Lists = ZOLVA_NEW(LegacyAnimationLists, kMemAnimation)();
    s_Lists->update.MakeEmptyHead();
    s_Lists->animatePhysics.MakeEmptyHead();
    // The current set is fetched, changed and put back, so the callbacks of other systems are
    // kept.
    PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
    callbacks.legacyAnimationSpare = &LegacyAnimationStep;
    callbacks.legacyAnimationUpdate = &LegacyAnimationStep;
    SetPlayerLoopCallbacks(callbacks);
    CreateAnimationStateNetworkProvider();
}

void CleanupLegacyAnimationClass()
{
    if (s_Lists == nullptr)
        return;
    // Animations still linked (none once every scene is gone) are let go of.
    for (BehaviourListLink* head : {&s_Lists->update, &s_Lists->animatePhysics})
    {
        // Takes the first link each time until the head is alone, so no pointer to an unlinked
        // node is followed.
        while (!head->IsEmptyHead())
            head->next->Unlink();
    }
    ZOLVA_DELETE(s_Lists, kMemAnimation);
    s_Lists = nullptr;
    // The step does nothing without its lists; the entries are emptied too.
    PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
    callbacks.legacyAnimationSpare = nullptr;
    callbacks.legacyAnimationUpdate = nullptr;
    SetPlayerLoopCallbacks(callbacks);
    DestroyAnimationStateNetworkProvider();
}

void OnAnimationClipChanged(AnimationClip* clip, ClipUserList& users)
{
    for (ClipUserNode* node = users.First(); node != nullptr; node = users.Next(node))
    {
        if (clip != nullptr)
            node->state->OnClipReloaded();
        else
            node->state->OnClipDestroyed();
    }
    // Cleared only after the walk, which needs the nodes. A reloaded clip keeps its users.
    if (clip == nullptr)
        users.Clear();
}
