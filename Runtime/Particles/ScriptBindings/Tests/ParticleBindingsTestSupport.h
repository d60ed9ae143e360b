#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Calls a static method of ParticleBindingsTests.ParticleCalls; returns the escaping managed
// exception, null when none escaped.
ScriptingException* CallParticleScript(const char* method, std::vector<void*> arguments);
// "Namespace.Class" of an exception; "<none>" for null.
std::string ScriptingExceptionClass(ScriptingException* exception);
