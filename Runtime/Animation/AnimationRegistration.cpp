/*
 * Runs the animation library's work for each registration stage; the class stage is empty because
 * the module callbacks handed over at kModules carry the class registration with them.
 */
#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"

void RegisterAnimation(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Animation();
            break;
        case RegistrationStage::kClasses:
            break;
        case RegistrationStage::kScriptBindings:
            RegisterAnimatorScriptingBindings();
            break;
        case RegistrationStage::kHooks:
            break;
    }
}
