/*
 * Hands each registration stage to exactly one text function and does nothing else, so the order
 * of the work is the order in which the caller passes the stages.
 */
#include "Runtime/Text/TextRegistration.h"

#include "Runtime/Text/ScriptBindings/TextBindings.h"
#include "Runtime/Text/TextRenderingModule.h"

void RegisterText(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterTextClassInstallers();
            break;
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_TextRendering();
            break;
        case RegistrationStage::kHooks:
            RegisterTextPlayerHooks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterTextScriptingBindings();
            break;
    }
}
