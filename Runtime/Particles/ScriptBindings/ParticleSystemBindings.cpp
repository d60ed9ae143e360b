#include "Runtime/Particles/ScriptBindings/ParticleSystemBindings.h"

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"

namespace
{
// The system must not be simulated while it starts, so the frame's jobs finish first; the wrapper
// is resolved again afterwards.
void ParticleSystem_Internal_Play(ScriptingObject* self)
{
    ScriptingObjectToEngineObject<ParticleSystem>(self);
    SyncParticleSystemJobs();
    ScriptingObjectToEngineObject<ParticleSystem>(self).Play(true);
}
} // namespace

void AppendParticleSystemBindings(InternalCallBindingList& bindings)
{
    bindings.push_back({"ZolvaEngine.ParticleSystem::Internal_Play", ScriptingInternalCallEntry<&ParticleSystem_Internal_Play>()});
}

void RegisterParticleSystemScriptingBindings()
{
    AddInternalCallFamilies<&AppendParticleSystemBindings>();
}
