#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of the managed 2D physics API (ZolvaEngine.Physics2D, Rigidbody2D, Collider2D).
// The calls run on the main thread, where scripts run.

void AppendPhysics2DBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call once,
// before the managed runtime starts.
void RegisterPhysics2DBindings();
