/*
 * Sends each start-up stage to its 3D physics step: modules, then script bindings; the class and
 * hook stages are listed but have nothing to do here.
 */
#include "Runtime/Physics3D/Physics3DRegistration.h"

#include "Runtime/Physics3D/Physics3DModule.h"
#include "Runtime/Physics3D/ScriptBindings/Physics3DBindings.h"

void RegisterPhysics3D(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Physics();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterPhysics3DBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
