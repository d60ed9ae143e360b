#include "Runtime/UI/UIModule.h"

#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/UI/CanvasGroup.h"

namespace
{
void* DoNothing(void* previous)
{
    return previous;
}
} // namespace

void UIModule::RegisterClasses()
{
    CanvasGroup::InstallClassCallbacks();
}

void RegisterModuleCallbacks_UI()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &UIModule::RegisterClasses;
    registration.initialize = &DoNothing;
    registration.cleanup = &DoNothing;
    SetEngineModuleRegistration(kEngineModuleUI, registration);
}
