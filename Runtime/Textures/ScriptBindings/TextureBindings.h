#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.Texture, ZolvaEngine.Texture2D and ZolvaEngine.RenderTexture.

// The family's table.
void AppendTextureBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterTextureScriptingBindings();
