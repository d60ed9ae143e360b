#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.WWW, the streamed web download.

// The family's table.
void AppendWWWBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterWWWScriptingBindings();
