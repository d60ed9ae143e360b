#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.TextGenerator and ZolvaEngine.Font, and of the legacy GUI's
// ZolvaEngine.GUITexture, ZolvaEngine.GUIText and ZolvaEngine.GUILayer.

// The family's table: "ZolvaEngine.TextGenerator::…" and "ZolvaEngine.Font::…", then the GUI
// elements' (AppendGUIElementBindings).
void AppendTextBindings(InternalCallBindingList& bindings);
void AppendGUIElementBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterTextScriptingBindings();
