#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The table of every internal call the engine implements for ZolvaEngine.dll, its registration, and
// the start-up check that no internal call of the managed API is left without an engine function.

// One internal call: the managed class's full name, "::" and the method name, without a parameter
// list (overloads of one managed name share the function), and the function's registered entry.
struct InternalCallBinding
{
    const char* name;
    const void* function;
};
using InternalCallBindingList = std::vector<InternalCallBinding>;

// A family of bindings: the calls of one managed class or a few close ones, appended to a list.
using InternalCallFamily = void (*)(InternalCallBindingList& bindings);

// Registers each binding with the scripting runtime; false (each refusal logged) when a name was
// bound to another function already.
bool RegisterInternalCallBindings(const InternalCallBindingList& bindings);

// Registers each binding as a stand-in (ScriptingRegisterStandInInternalCall).
void RegisterInternalCallStandIns(const InternalCallBindingList& bindings);

// Adds to the list the runtime runs when it starts the registration, by registerBindings, of the
// families' bindings in the order given.
template<auto registerBindings, InternalCallFamily... Families>
void AddInternalCallRegistrationOf()
{
    AddInternalCallRegistration([] {
        InternalCallBindingList bindings;
        (Families(bindings), ...);
        registerBindings(bindings);
    });
}

// Every library registers its internal calls this way, from its registration entry's
// script-binding stage: RegisterXScriptingBindings() { AddInternalCallFamilies<&AppendX>(); }.
template<InternalCallFamily... Families>
void AddInternalCallFamilies()
{
    AddInternalCallRegistrationOf<&RegisterInternalCallBindings, Families...>();
}

// The same for stand-ins: what test support registers for a module the binary lacks.
template<InternalCallFamily... Families>
void AddInternalCallStandInFamilies()
{
    AddInternalCallRegistrationOf<&RegisterInternalCallStandIns, Families...>();
}

// The bindings of this library's families, grouped by managed class. The libraries above it keep
// the families that reach them in their ScriptBindings/ folders, each with its own registration.
const InternalCallBindingList& GetScriptingInternalCallBindings();

// Adds the registration of this library's bindings to the list the runtime runs when it starts.
// Call once, before InitializeScriptingRuntime.
void RegisterScriptingBindings();

// The internal-call methods declared in image (the managed API's assembly) for which no engine
// function has been registered under the short name, by this table or by any other registration,
// as "Namespace.Class::Method", in declaration order.
std::vector<std::string> FindUnregisteredInternalCalls(ScriptingImage* image);

// Logs one error per internal call of image without an engine function ("Internal call %s has no
// engine function") and answers how many there are. Run at start-up once the managed API's assembly
// is open; any answer but 0 is a build fault, which CI catches through the bindings tests.
int ReportUnregisteredInternalCalls(ScriptingImage* image);

// The same check of the awake scripting manager's ZolvaEngine.dll; 0 without one. The player runs it
// once the project managers are loaded.
int ReportUnregisteredEngineInternalCalls();

// This library's families, each appending its bindings; the table above concatenates them.
void AppendAssetBundleBindings(InternalCallBindingList& bindings);
void AppendDebugBindings(InternalCallBindingList& bindings);
void AppendGameObjectBindings(InternalCallBindingList& bindings);
void AppendGradientBindings(InternalCallBindingList& bindings);
void AppendMathBindings(InternalCallBindingList& bindings);
void AppendResourcesBindings(InternalCallBindingList& bindings);
void AppendScriptObjectBindings(InternalCallBindingList& bindings);
void AppendSerializedValueTypeBindings(InternalCallBindingList& bindings);
void AppendTimeBindings(InternalCallBindingList& bindings);
void AppendTransformBindings(InternalCallBindingList& bindings);
