#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of renderers, sprites and sprite renderers.

// The families' tables.
void AppendRendererBindings(InternalCallBindingList& bindings);
void AppendSpriteBindings(InternalCallBindingList& bindings);

// Adds the families' registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterRendererScriptingBindings();
