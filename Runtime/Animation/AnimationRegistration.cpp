#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"
#include "Runtime/Animation/Torvane/NameTables.h"

void RegisterAnimation(RegistrationStage stage)
{
    switch (stage)
    {
    case RegistrationStage::kModules:
        RegisterModuleCallbacks_Animation();
        break;
    case RegistrationStage::kClasses:
        // Before any clip loads: clips look their curves up in the binding name table.
        torvane::BuildTorvaneCRCTable();
        torvane::TorvaneBindingIDTable::Build();
        break;
    case RegistrationStage::kScriptBindings:
        RegisterAnimatorScriptingBindings();
        break;
    case RegistrationStage::kHooks:
        break;
    }
}
