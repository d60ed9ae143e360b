#pragma once

// The animators the update evaluates: one list for the frame and one for the fixed step. An
// animator records its position in each list, so that removal is one swap.

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Animator;

class AnimatorManager
{
public:
    AnimatorManager();

    // Lists an enabled animator of an active game object that has a controller: the fixed-step
    // list for update mode 1, the frame list otherwise.
    void AddAnimator(Animator& animator);
    // Takes the animator out of both lists.
    void RemoveAnimator(Animator& animator);

    const dynamic_array<Animator*>& GetAnimators() const { return m_Animators; }
    const dynamic_array<Animator*>& GetFixedAnimators() const { return m_FixedAnimators; }

    // The four player-loop hooks: the frame list's and the fixed-step list's first and second
    // passes.
    void UpdateStateMachines();
    void UpdateWriteBack();
    void UpdateFixedStateMachines();
    void UpdateFixedWriteBack();

private:
    // The frame's delta, real delta and whether time advances.
    bool FrameDeltas(float& delta, float& realDelta);

    dynamic_array<Animator*> m_Animators;
    dynamic_array<Animator*> m_FixedAnimators;
    double m_LastRealtime = -1.0;
    float m_RealDelta = 0.0f;
};

// Evaluates the animators: the first pass advances their state machines and layers (one job per
// animator) and sends their state messages; the second writes the visible ones back.
void UpdateAnimators(Animator* const* animators, size_t count, bool firstPass, bool secondPass, float deltaTime, float realDeltaTime);

// Made by the animator's class start-up; null before and after.
AnimatorManager* GetAnimatorManager();
void CreateAnimatorManager();
void DestroyAnimatorManager();
