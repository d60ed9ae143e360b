#include "Runtime/Mono/ScriptingRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Serialization/FileLoadFailures.h"

namespace
{
const char* const kRootDomainName = "Zolva Root Domain";
const char* const kRuntimeVersion = "v4.0.30319";

using RegistrationFunctionList = std::vector<InternalCallRegistrationFunction, stl_allocator<InternalCallRegistrationFunction, kMemMonoId>>;

// A name's bound function, and whether it is a stand-in that gives way to the module's own.
struct BoundCall
{
    const void* function;
    bool standIn;
};

enum RuntimeState
{
    kRuntimeNotStarted,
    kRuntimeRunning,
    kRuntimeShutDown
};

RuntimeState s_State = kRuntimeNotStarted;
ScriptingDomain* s_RootDomain = nullptr;
std::string s_DataFolder;

RegistrationFunctionList& RegistrationList()
{
    static RegistrationFunctionList list;
    return list;
}

// Every name registered so far with its function: what the runtime is handed when it starts, and
// what the start-up check of the managed API's internal calls reads.
std::unordered_map<std::string, BoundCall>& BoundCalls()
{
    static std::unordered_map<std::string, BoundCall> calls;
    return calls;
}

std::vector<std::string>& RefusedCalls()
{
    static std::vector<std::string> names;
    return names;
}

void Bind(const char* name, const void* function, bool standIn)
{
    BoundCalls()[name] = BoundCall{function, standIn};
    if (s_State == kRuntimeRunning)
        mono_add_internal_call(name, function);
}

void ParseConfigFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    fclose(file);
    mono_config_parse_memory(text.c_str());
}
}

void SetScriptingRuntimeEnvironment()
{
    static bool s_Set = false;
    if (s_Set)
        return;
    s_Set = true;
    // The runtime's default cooperative suspend mode aborts inside class initialisers of embedded code.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    // On a native crash the runtime would attach a debugger for its backtrace (tens of seconds) and
    // write a report file into the working directory; its handler still prints the native stack.
    std::string debugOptions = "no-gdb-backtrace";
    if (const char* existing = getenv("MONO_DEBUG"); existing != nullptr && existing[0] != '\0')
        debugOptions = std::string(existing) + "," + debugOptions;
    setenv("MONO_DEBUG", debugOptions.c_str(), 1);
    setenv("MONO_CRASH_NOFILE", "1", 1);
    // The collector marks with one thread per core by default, and a collection waits for every
    // marker: on a busy machine a descheduled one doubles the pause of the main thread, which
    // collects in the middle of frames. Two markers keep the pause short however loaded the
    // machine is; an explicit setting stands.
    setenv("GC_MARKERS", "2", 0);
}

bool InitializeScriptingRuntime(const char* dataFolder, const char* configFolder, int argc, const char* argv[])
{
    if (s_State != kRuntimeNotStarted)
    {
        ErrorString("The managed runtime can only be started once per process");
        return false;
    }

    SetScriptingRuntimeEnvironment();

    if (dataFolder != nullptr && dataFolder[0] != '\0')
    {
        s_DataFolder = dataFolder;
        mono_set_assemblies_path(dataFolder);
    }
    // The system configuration maps the class library's native libraries (System.Native and others).
    mono_config_parse(nullptr);
    if (configFolder != nullptr && configFolder[0] != '\0')
        ParseConfigFile(std::string(configFolder) + "/config");
    mono_jit_parse_options(argc, const_cast<char**>(argv));

    s_RootDomain = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
    if (s_RootDomain == nullptr)
    {
        ErrorString("The managed runtime failed to start");
        return false;
    }
    s_State = kRuntimeRunning;

    for (const auto& [name, call] : BoundCalls())
        mono_add_internal_call(name.c_str(), call.function);
    RegisterAllInternalCalls();
    return true;
}

void ShutdownScriptingRuntime()
{
    if (s_State != kRuntimeRunning)
        return;
    // The hook asks the runtime for stack traces; nothing may log through it once the runtime is gone.
    SetLogPreprocessHook(nullptr);
    mono_jit_cleanup(s_RootDomain);
    s_RootDomain = nullptr;
    s_State = kRuntimeShutDown;
}

bool IsScriptingRuntimeInitialized()
{
    return s_State == kRuntimeRunning;
}

void AddInternalCallRegistration(InternalCallRegistrationFunction registration)
{
    RegistrationList().push_back(registration);
}

void RegisterAllInternalCalls()
{
    for (InternalCallRegistrationFunction registration : RegistrationList())
        registration();
}

bool ScriptingRegisterInternalCall(const char* name, const void* function)
{
    const auto bound = BoundCalls().find(name);
    if (bound != BoundCalls().end() && !bound->second.standIn)
    {
        if (bound->second.function == function)
            return true;
        ErrorStringMsg("Internal call %s is registered twice", name);
        RefusedCalls().emplace_back(name);
        return false;
    }
    Bind(name, function, false);
    return true;
}

void ScriptingRegisterStandInInternalCall(const char* name, const void* function)
{
    if (BoundCalls().count(name) == 0)
        Bind(name, function, true);
}

void ScriptingReplaceInternalCall(const char* name, const void* function)
{
    Bind(name, function, false);
}

const std::vector<std::string>& ScriptingRefusedInternalCalls()
{
    return RefusedCalls();
}

bool ScriptingIsInternalCallRegistered(const char* name)
{
    return BoundCalls().count(name) != 0;
}

const char* ScriptingGetDataFolder()
{
    return s_DataFolder.c_str();
}

ScriptingImage* ScriptingGetCoreLibraryImage()
{
    return mono_get_corlib();
}

ScriptingDomain* ScriptingGetRootDomain()
{
    return s_RootDomain;
}

ScriptingAssembly* ScriptingOpenAssembly(const char* path)
{
    ScriptingAssembly* assembly = mono_domain_assembly_open(s_RootDomain, path);
    if (assembly == nullptr)
    {
        ErrorStringMsg("Failed to load managed assembly '%s'", path);
        RecordFileLoadFailure(path);
    }
    return assembly;
}

ScriptingImage* ScriptingAssemblyGetImage(ScriptingAssembly* assembly)
{
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}

const char* ScriptingImageGetName(ScriptingImage* image)
{
    return mono_image_get_name(image);
}
