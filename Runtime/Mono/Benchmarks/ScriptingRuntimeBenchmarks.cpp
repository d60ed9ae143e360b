/*
 * Measures the scripting runtime's start-up and the cost of a managed-to-native internal call.
 * Both benchmarks go through StartRuntime, whose guard lets either be run alone; when both run,
 * start-up is registered first so that it times the real boot.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
int Calls_Noop(int value)
{
    return value;
}

void RegisterCalls()
{
    ScriptingRegisterInternalCall("ScriptingTests.Calls::Noop", ScriptingInternalCallEntry<&Calls_Noop>());
}

ScriptingImage* s_TestImage = nullptr;

// The runtime boots once per process, so start-up is one timed iteration.
void StartRuntime()
{
    if (IsScriptingRuntimeInitialized())
        return;
    AddInternalCallRegistration(RegisterCalls);
    const char* argv[] = {""};
    InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv);
}

void LoadTestImage()
{
    // The library may call a benchmark function several times to settle its iteration count, so
    // the image is kept between calls.
    if (s_TestImage == nullptr)
    {
        ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ZolvaEngine.dll");
        s_TestImage = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ScriptingTests.dll"));
    }
}

void BM_RuntimeStartup(benchmark::State& state)
{
    for (auto _ : state)
        StartRuntime();
}
BENCHMARK(BM_RuntimeStartup)->Iterations(1)->Unit(benchmark::kMillisecond);

// One internal call from managed code: a managed loop calls it kCallsPerInvoke times per invocation.
void BM_InternalCall(benchmark::State& state)
{
    StartRuntime();
    LoadTestImage();
    ScriptingClass* calls = ScriptingClassFromName(s_TestImage, "ScriptingTests", "Calls");
    ScriptingMethod* loop = ScriptingClassFindMethod(calls, "Loop", 1);
    if (loop == nullptr)
    {
        state.SkipWithError("ScriptingTests.Calls::Loop not found");
        return;
    }
    const int kCallsPerInvoke = 1000;
    int count = kCallsPerInvoke;
    // The invoke call takes an array of argument addresses, so the integer is passed by pointer
    // and must outlive the loop.
    void* args[] = {&count};
    for (auto _ : state)
    {
        ScriptingException* exception = nullptr;
        benchmark::DoNotOptimize(ScriptingMethodInvoke(loop, nullptr, args, &exception));
        if (exception != nullptr)
        {
            state.SkipWithError("managed exception");
            return;
        }
    }
    // Counts single internal calls, not invocations: 50 iterations report 50,000 items.
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_InternalCall);
}

BENCHMARK_MAIN();
