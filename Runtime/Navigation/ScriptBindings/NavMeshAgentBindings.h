#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal call through which scripts send agents to a destination:
// "ZolvaEngine.NavMeshAgent::INTERNAL_CALL_SetDestination".

void AppendNavMeshAgentBindings(InternalCallBindingList& bindings);

// Adds Register_NavMeshAgent_INTERNAL_CALL_SetDestination to the list the scripting runtime runs
// when it starts. Call once, before the runtime starts.
void RegisterNavMeshAgentScriptingBindings();

// Registers the family's internal calls with the running scripting runtime.
void Register_NavMeshAgent_INTERNAL_CALL_SetDestination();
