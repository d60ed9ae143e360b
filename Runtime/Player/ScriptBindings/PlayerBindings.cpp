#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include "Runtime/Mono/ScriptingRuntime.h"

void RegisterPlayerScriptingBindings()
{
    AddInternalCallRegistration([] {
        InternalCallBindingList bindings;
        AppendApplicationBindings(bindings);
        AppendAsyncOperationBindings(bindings);
        AppendInputBindings(bindings);
        AppendObjectBindings(bindings);
        RegisterInternalCallBindings(bindings);
    });
}
