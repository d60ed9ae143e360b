/*
 * Maps the engine's registration stages to the UI's own registration calls.
 */
#include "Runtime/UI/UIRegistration.h"

#include "Runtime/UI/ScriptBindings/UIBindings.h"
#include "Runtime/UI/UIModule.h"

void RegisterUI(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_UI();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterUIScriptingBindings();
            break;
        // Nothing is left for these stages here: the module registered at kModules carries the
        // function that installs the classes.
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
