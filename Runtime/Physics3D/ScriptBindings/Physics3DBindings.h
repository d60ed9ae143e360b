#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of the managed 3D physics API that the physics module answers. The calls run on
// the main thread, where scripts run; a null or destroyed receiver raises the managed null-reference
// exception.

void AppendPhysics3DBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call once,
// before the managed runtime starts.
void RegisterPhysics3DBindings();
