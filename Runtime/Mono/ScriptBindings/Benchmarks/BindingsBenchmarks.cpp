/*
 * Times three managed loops through one shared runner. RunLoop starts the engine and scripting on
 * first use, looks up the named loop in the test assembly and invokes it with a game object and a
 * call count. The loaded image and the game object stay in file-level pointers that later
 * benchmarks reuse, and nothing is torn down between them.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

// What scripts pay for the calls they make every frame: the component fast path, the transform
// accessors and a plain static call, each from a managed loop so the managed-to-engine crossing is
// measured, not the engine's invocation of managed code.
namespace
{
// Doubles as the mark that start-up has run: it is set near the end of StartEngineAndScripting and
// tested at its top.
ScriptingImage* s_TestImage = nullptr;
GameObject* s_GameObject = nullptr;

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// Start-up reports the managed classes the engine's assembly does not have yet; the benchmark
// output stays readable without them.
void StartEngineAndScripting()
{
    // The library may enter a benchmark function several times while it settles on an iteration
    // count, and three benchmarks share the process, so start-up must happen once.
    if (s_TestImage != nullptr)
        return;
    // Set before the first start-up step and replaced by null after the last, so the silence
    // covers start-up and not the timed loops.
    SetConsoleHook(&SilenceConsole);
    InitializeRuntime();
    RegisterScriptingClasses();
    InitializeEngine();
    RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders, &RegisterMeshes,
                                &RegisterCameras, &RegisterNetworking});
    const char* argv[] = {""};
    InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv);
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // No later step hands the names over, so they go in before the awake call.
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "BindingsTests.dll"};
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    s_TestImage = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/BindingsTests.dll"));
    s_GameObject = CreateGameObject("Benchmarked", "Transform", nullptr);
    SetConsoleHook(nullptr);
}

void RunLoop(benchmark::State& state, const char* method)
{
    StartEngineAndScripting();
    ScriptingClass* calls = ScriptingClassFromName(s_TestImage, "BindingsTests", "BenchmarkCalls");
    // The 2 is the parameter count and has to agree with the arguments array built below.
    ScriptingMethod* loop = calls != nullptr ? ScriptingClassFindMethod(calls, method, 2) : nullptr;
    if (loop == nullptr)
    {
        // SkipWithError marks the run as failed but does not leave the function, hence the return.
        state.SkipWithError("BindingsTests.BenchmarkCalls loop not found");
        return;
    }
    const int kCallsPerInvoke = 1000;
    int count = kCallsPerInvoke;
    // An object argument is passed as the reference itself, a value argument as the address of its
    // data. That is why count is a separate non-const variable: the address of the constant would
    // not convert to void*.
    void* arguments[] = {GetOrCreateScriptingWrapper(s_GameObject), &count};
    for (auto _ : state)
    {
        ScriptingException* exception = nullptr;
        // The target is null because the loop is a static method.
        benchmark::DoNotOptimize(ScriptingMethodInvoke(loop, nullptr, arguments, &exception));
    }
    // Counts engine calls, not invocations: 5000 iterations are reported as 5,000,000 items.
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}

void BM_GetComponentFastPath(benchmark::State& state)
{
    // The loop is found by name at run time, so a renamed managed method shows up as a skipped
    // benchmark, not as a build error.
    RunLoop(state, "GetTransforms");
}
BENCHMARK(BM_GetComponentFastPath);

void BM_TransformPositionRoundTrip(benchmark::State& state)
{
    RunLoop(state, "MovePositions");
}
BENCHMARK(BM_TransformPositionRoundTrip);

void BM_StaticCall(benchmark::State& state)
{
    RunLoop(state, "ReadTimes");
}
BENCHMARK(BM_StaticCall);
}

BENCHMARK_MAIN();
