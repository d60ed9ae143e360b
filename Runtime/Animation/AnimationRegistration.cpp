#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/AnimationModule/AnimationModule.h"

void RegisterAnimation(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Animation();
        break;
    case RegistrationStage::kClasses:
    case RegistrationStage::kHooks:
    case RegistrationStage::kScriptBindings:
        break;
    }
}
