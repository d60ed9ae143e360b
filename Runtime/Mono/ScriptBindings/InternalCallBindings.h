#pragma once

#include <string>
#include <vector>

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

// The bindings of this library's families, grouped by managed class. The libraries above it keep
// the families that reach them in their ScriptBindings/ folders, each with its own registration.
const InternalCallBindingList& GetScriptingInternalCallBindings();

// Adds the registration of this library's bindings to the list the runtime runs when it starts.
// Call once, before InitializeScriptingRuntime.
void RegisterScriptingBindings();

// Registers each binding with the running scripting runtime; a family's registration calls it.
void RegisterInternalCallBindings(const InternalCallBindingList& bindings);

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
void AppendAnimatorBindings(InternalCallBindingList& bindings);
void AppendAssetBundleBindings(InternalCallBindingList& bindings);
void AppendDebugBindings(InternalCallBindingList& bindings);
void AppendGameObjectBindings(InternalCallBindingList& bindings);
void AppendGradientBindings(InternalCallBindingList& bindings);
void AppendMathBindings(InternalCallBindingList& bindings);
void AppendPhysicsBindings(InternalCallBindingList& bindings);
void AppendResourcesBindings(InternalCallBindingList& bindings);
void AppendSerializedValueTypeBindings(InternalCallBindingList& bindings);
void AppendTimeBindings(InternalCallBindingList& bindings);
void AppendTransformBindings(InternalCallBindingList& bindings);
