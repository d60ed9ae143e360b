#include "Runtime/Physics2D/Physics2DRegistration.h"

#include "Runtime/Physics2D/Physics2DModule.h"

void RegisterPhysics2D(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Physics2D();
        break;
    case RegistrationStage::kClasses:
    case RegistrationStage::kHooks:
    case RegistrationStage::kScriptBindings:
        break;
    }
}
