/*
 * Sorts navigation's start-up work by stage: the modules stage registers the module callbacks, the
 * script bindings stage registers the agent's internal calls, and the class and hook stages do
 * nothing here.
 */
#include "Runtime/Navigation/NavigationRegistration.h"

#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/ScriptBindings/NavMeshAgentBindings.h"

void RegisterNavigation(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Navigation();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterNavMeshAgentScriptingBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
