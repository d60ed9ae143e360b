#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.Material, ZolvaEngine.Shader and the procedural materials and
// textures.

// The family's table.
void AppendMaterialBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterMaterialScriptingBindings();
