#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.Network, NetworkPlayer, NetworkViewID, NetworkView and
// BitStream, the legacy multiplayer networking for scripts.

// The family's table.
void AppendNetworkBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts. Call
// once, before the runtime starts.
void RegisterNetworkScriptingBindings();
