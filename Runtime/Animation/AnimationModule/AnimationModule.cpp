/*
 * Connects the animation module to the engine's start-up and shut-down.
 * RegisterModuleCallbacks_Animation hands over three functions: one installs the class callbacks,
 * one publishes a TorvaneAnimation as the IAnimation, and one withdraws and destroys it. The
 * published pointer is the state that the last two share.
 */
#include "Runtime/Animation/AnimationModule/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

// A null argument leaves that callback of the class unset; Avatar and Motion, for example, need no
// work beyond their registration.
void RegisterModuleClasses_Animation()
{
    // Rows in this order: Animation, AnimationClip, RuntimeAnimatorController, AnimatorController,
    // Animator, Avatar, Motion, AnimatorOverrideController.
    Object::RegisterClassCallbacks(Animation::kClassID, &Animation::RegisterClass, &Animation::ClassInitializeCallback, nullptr,
                                   &Animation::ClassCleanupCallback);
    Object::RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                                   nullptr, nullptr);
    RuntimeAnimatorController::InstallClassCallbacks();
    AnimatorController::InstallClassCallbacks();
    Object::RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, nullptr, &Animator::CleanupClass);
    Object::RegisterClassCallbacks(Avatar::kClassID, &Avatar::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kMotionClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    AnimatorOverrideController::InstallClassCallbacks();
}

void RegisterModuleCallbacks_Animation()
{
    // Only function pointers are stored here; no class is registered and no object is made until
    // they are called.
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Animation;
    registration.initialize = &AnimationModule_Initialize;
    registration.cleanup = &AnimationModule_Cleanup;
    SetEngineModuleRegistration(kEngineModuleAnimation, registration);
}

void* AnimationModule_Initialize(void* previous)
{
    // The object is built in place in memory from the animation label, so AnimationModule_Cleanup
    // has to end it with a destructor call and a free of the same label instead of delete.
    void* memory = ZOLVA_MALLOC_ALIGNED(kMemAnimation, sizeof(TorvaneAnimation), 16);
    SetIAnimation(new (memory) TorvaneAnimation());
    return previous;
}

void* AnimationModule_Cleanup(void* previous)
{
    IAnimation* animation = GetIAnimation();
    // The pointer is withdrawn before the object is destroyed, so GetIAnimation cannot return an
    // object that is being torn down. A second clean-up finds null and does nothing.
    SetIAnimation(nullptr);
    if (animation != nullptr)
    {
        animation->~IAnimation();
        ZOLVA_FREE(kMemAnimation, animation);
    }
    return previous;
}
