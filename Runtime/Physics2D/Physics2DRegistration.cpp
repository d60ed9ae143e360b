/*
 * Routes the start-up stages of 2D physics to its module callbacks and its script bindings.
 */
#include "Runtime/Physics2D/Physics2DRegistration.h"

#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/ScriptBindings/Physics2DBindings.h"

void RegisterPhysics2D(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Physics2D();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterPhysics2DBindings();
            break;
        // The module's own registration callback brings in the classes, so nothing is done here.
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
