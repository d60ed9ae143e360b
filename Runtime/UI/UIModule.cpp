/*
 * Hands the engine the UI module's callbacks: one that installs the three canvas classes, and one
 * shared by start and clean-up.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// Gives back the pointer it receives, so a value passed through the callback comes out unchanged.
void* DoNothing(void* previous)
{
    return previous;
}
} // namespace

void UIModule::RegisterClasses()
{
    CanvasRenderer::InstallClassCallbacks();
    CanvasGroup::InstallClassCallbacks();
    Canvas::InstallClassCallbacks();
}

void RegisterModuleCallbacks_UI()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &UIModule::RegisterClasses;
    registration.initialize = &DoNothing;
    registration.cleanup = &DoNothing;
    SetEngineModuleRegistration(kEngineModuleUI, registration);
}
