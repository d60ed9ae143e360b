#pragma once

#include <string>
#include <vector>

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

// Sets the environment the runtime reads when it starts: its thread suspend mode, its crash report
// settings and the collector's markers. A process that starts threads before
// the runtime calls it first, because adding a variable may move the environment while another
// thread's library reads it; the runtime's start calls it too, and calls after the first change
// nothing.
void SetScriptingRuntimeEnvironment();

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
// then without. A registration made before the runtime starts is kept and handed to the runtime when it
// starts. The name is copied.
//
// A name belongs to one engine function: registering a name bound to another function is an error
// ("Internal call %s is registered twice"), logged and answered with false, and the first function
// stays bound; registering the function it is bound to again changes nothing. Only a stand-in gives
// way to a later registration.
bool ScriptingRegisterInternalCall(const char* name, const void* function);
// Binds a stand-in: how a binary without the module that owns the name answers the call. The
// module's own registration replaces it, whether it comes before or after; a stand-in never
// replaces a bound function.
void ScriptingRegisterStandInInternalCall(const char* name, const void* function);
// Puts function in place of whatever is bound under name: a test host's recorder in place of an
// engine function.
void ScriptingReplaceInternalCall(const char* name, const void* function);
// The names whose second registration was refused, in the order refused.
const std::vector<std::string>& ScriptingRefusedInternalCalls();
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
