/*
 * Runs the particle share of start-up by stage: the module stage hands over both modules'
 * callbacks, the script stage adds the internal calls, and the class and hook stages have nothing
 * to do here.
 */
#include "Runtime/Particles/ParticlesRegistration.h"

#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/ScriptBindings/ParticleSystemBindings.h"

void RegisterParticles(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_ParticleSystem();
            RegisterModuleCallbacks_ParticlesLegacy();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterParticleSystemScriptingBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kHooks:
            break;
    }
}
