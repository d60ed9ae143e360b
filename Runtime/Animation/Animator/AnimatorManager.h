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

private:
    dynamic_array<Animator*> m_Animators;
    dynamic_array<Animator*> m_FixedAnimators;
};

// Made by the animator's class start-up; null before and after.
AnimatorManager* GetAnimatorManager();
void CreateAnimatorManager();
void DestroyAnimatorManager();
