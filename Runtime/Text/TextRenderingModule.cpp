#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Text/Font.h"

void RegisterModuleClasses_TextRendering()
{
    TextRendering::Font::InstallClassCallbacks();
}

void RegisterModuleCallbacks_TextRendering()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_TextRendering;
    SetEngineModuleRegistration(kEngineModuleTextRendering, registration);
}
