/*
 * Lets scripts send an agent to a destination: the entry function turns the script object into its
 * engine agent and passes the point on, and the append function pairs that entry with its script
 * name.
 */
#include "Runtime/Navigation/ScriptBindings/NavMeshAgentBindings.h"

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Navigation/Components/NavMeshAgent.h"

namespace
{
// target must not be null, because it is dereferenced before the agent gets it.
ScriptingBool NavMeshAgent_INTERNAL_CALL_SetDestination(ScriptingObject* self, const Vector3f* target)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<NavMeshAgent>(self).SetDestination(*target));
}
} // namespace

void AppendNavMeshAgentBindings(InternalCallBindingList& bindings)
{
    bindings.push_back(
        {"ZolvaEngine.NavMeshAgent::INTERNAL_CALL_SetDestination", ScriptingInternalCallEntry<&NavMeshAgent_INTERNAL_CALL_SetDestination>()});
}

void RegisterNavMeshAgentScriptingBindings()
{
    AddInternalCallFamilies<&AppendNavMeshAgentBindings>();
}
