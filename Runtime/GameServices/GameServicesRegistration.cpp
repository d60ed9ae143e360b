/*
 * Hooks the game services into engine registration: only the script-bindings stage does work, and
 * the other stages are listed as deliberate no-ops.
 */
#include "Runtime/GameServices/GameServicesRegistration.h"

#include "Runtime/GameServices/ScriptBindings/GameCenterBindings.h"

void RegisterGameServices(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kScriptBindings:
            RegisterGameServicesScriptingBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kModules:
        case RegistrationStage::kHooks:
            break;
    }
}
