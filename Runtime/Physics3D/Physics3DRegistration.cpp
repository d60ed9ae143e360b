#include "Runtime/Physics3D/Physics3DRegistration.h"

#include "Runtime/Physics3D/Physics3DModule.h"

void RegisterPhysics3D(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Physics();
        break;
    case RegistrationStage::kClasses:
    case RegistrationStage::kHooks:
    case RegistrationStage::kScriptBindings:
        break;
    }
}
