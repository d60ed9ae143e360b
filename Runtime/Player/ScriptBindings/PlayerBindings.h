#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls that reach the player: the application, screen and display, asynchronous
// loading, input, and the object calls that clone, destroy and find.

// The families' tables.
void AppendApplicationBindings(InternalCallBindingList& bindings);
void AppendAsyncOperationBindings(InternalCallBindingList& bindings);
void AppendInputBindings(InternalCallBindingList& bindings);
void AppendObjectBindings(InternalCallBindingList& bindings);

// Adds the families' registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterPlayerScriptingBindings();
