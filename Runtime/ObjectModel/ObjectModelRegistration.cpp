#include "Runtime/ObjectModel/ObjectModelRegistration.h"

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void RegisterObjectModel(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            SetClassInstaller(kBehaviourClassID, &Behaviour::InstallClassCallbacks);
            break;
        case RegistrationStage::kModules:
        case RegistrationStage::kHooks:
        case RegistrationStage::kScriptBindings:
            break;
    }
}
