#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Start, shut-down and internal-call registration of the managed runtime.
//
// The runtime boots once per process: after ShutdownScriptingRuntime it cannot be started again.

// Starts the runtime: the assemblies are searched in dataFolder, a "config" file in configFolder (when
// present) is parsed after the system configuration, and the argument vector goes to the runtime's
// option parser. The internal calls are registered once the runtime is up and before any managed code
// runs, because the runtime builds its internal-call table while starting. Returns false (logged) when
// the runtime cannot start or was already started; the caller treats false as fatal.
bool InitializeScriptingRuntime(const char* dataFolder, const char* configFolder, int argc, const char* argv[]);

// Shuts the runtime down; no managed call may follow. Called once by the player's shut-down.
void ShutdownScriptingRuntime();

bool IsScriptingRuntimeInitialized();

using InternalCallRegistrationFunction = void (*)();

// Adds a registering stub to the list RegisterAllInternalCalls runs; bindings add theirs when their
// module registers, before the runtime starts.
void AddInternalCallRegistration(InternalCallRegistrationFunction registration);

// Runs every registering stub of the list.
void RegisterAllInternalCalls();

// Binds a managed method to an engine function. The name is the managed class's full name, "::" and the
// method name, optionally followed by the parameter list ("ZolvaEngine.Transform::INTERNAL_get_position"
// or "...(ZolvaEngine.Vector3&)"); managed code looks an internal call up with its parameter list first,
// then without. Registering a name again replaces the function. A registration made before the runtime
// starts is kept and handed to the runtime when it starts. The name is copied.
void ScriptingRegisterInternalCall(const char* name, const void* function);
// True once a function was registered under exactly this name.
bool ScriptingIsInternalCallRegistered(const char* name);

ScriptingImage* ScriptingGetCoreLibraryImage();
ScriptingDomain* ScriptingGetRootDomain();
// The folder the runtime was started with, where the project's assemblies lie; "" when none was given.
const char* ScriptingGetDataFolder();

// Opens an assembly file into the root domain; null (logged) when it cannot be loaded.
ScriptingAssembly* ScriptingOpenAssembly(const char* path);
ScriptingImage* ScriptingAssemblyGetImage(ScriptingAssembly* assembly);
const char* ScriptingImageGetName(ScriptingImage* image);
