#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include "Runtime/Mono/ScriptingRuntime.h"

void RegisterPlayerScriptingBindings()
{
    AddInternalCallFamilies<&AppendApplicationBindings, &AppendAsyncOperationBindings, &AppendInputBindings, &AppendObjectBindings>();
}
