#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ObjectModel/Behaviour.h"

// The two process-wide lists of legacy animations: the update list (once a frame) and the
// animate-physics list (every fixed step).
struct LegacyAnimationLists
{
    BehaviourListLink update;
    BehaviourListLink animatePhysics;
};

// Null before the Animation class starts and after it is cleaned up.
LegacyAnimationLists* GetLegacyAnimationLists();

// Updates the animations of the list the time manager's step calls for (the animate-physics list
// inside a fixed step, else the update list) with its current time, in list order. Each one is
// linked back before it is updated, so one that leaves or joins meanwhile waits for the next step.
void UpdateLegacyAnimations(LegacyAnimationLists& lists);

// The class start-up and clean-up of the legacy component: the lists, the two player-loop entries
// and the network provider.
void InitializeLegacyAnimationClass();
void CleanupLegacyAnimationClass();

// Tells the states of a clip's users list that the clip was loaded again, or (clip null) that it
// goes away.
void OnAnimationClipChanged(AnimationClip* clip, ClipUserList& users);
