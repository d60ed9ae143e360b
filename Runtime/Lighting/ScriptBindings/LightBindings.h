#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.Light: its colour, read and set.

void AppendLightBindings(InternalCallBindingList& bindings);

// Adds the light calls' registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts.
void RegisterLightScriptingBindings();
