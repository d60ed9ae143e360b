#include "Runtime/Navigation/NavigationRegistration.h"

#include "Runtime/Navigation/NavigationModule.h"

void RegisterNavigation(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Navigation();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
        case RegistrationStage::kScriptBindings:
            break;
    }
}
