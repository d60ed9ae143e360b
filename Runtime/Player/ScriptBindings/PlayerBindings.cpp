/*
 * Registers the four families of player bindings with the scripting runtime in one call.
 */
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

void RegisterPlayerScriptingBindings()
{
    AddInternalCallFamilies<&AppendApplicationBindings, &AppendAsyncOperationBindings, &AppendInputBindings, &AppendObjectBindings>();
}
