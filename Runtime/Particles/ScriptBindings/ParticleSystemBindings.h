#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal call through which scripts play particle systems:
// "ZolvaEngine.ParticleSystem::Internal_Play".

void AppendParticleSystemBindings(InternalCallBindingList& bindings);

// Adds Register_ParticleSystem_Internal_Play to the list the scripting runtime runs when it starts.
// Call once, before the runtime starts.
void RegisterParticleSystemScriptingBindings();

// Registers the family's internal calls with the running scripting runtime.
void Register_ParticleSystem_Internal_Play();
