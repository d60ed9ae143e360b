/*
 * Answers each registration stage: kModules hands over the module's callbacks, kScriptBindings the
 * script calls; kClasses does nothing, as class installation belongs to those module callbacks.
 */
#include "Runtime/Audio/AudioRegistration.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/ScriptBindings/AudioBindings.h"

void RegisterAudio(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Audio();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterAudioScriptingBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
