#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The animator's internal calls for scripts; its name hash is the animation system's own CRC-32.

void AppendAnimatorBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts.
void RegisterAnimatorScriptingBindings();
