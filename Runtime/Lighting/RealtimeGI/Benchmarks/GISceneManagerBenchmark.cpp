// The GI scene manager's light check over 100 unchanged lights (collect, hash, compare the set
// hashes) against computing those 100 light hashes alone, in the same run. The goal: the check
// costs at most 1.5x the hashes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

namespace
{
// Both benchmarks work on this many lights: MakeLights creates them, and the check's collected
// count is compared with it.
constexpr int kLightCount = 100;

// Takes part in the light check only.
class LightCheckClient final : public GISceneManagerClient
{
public:
    int32_t GetUpdateFlags() const override { return kGIClientLightCheck; }
    int32_t GetLightBakeModeMask() const override { return 7; }
};

// Filled once by MakeLights before the benchmarks run and read by LightHashesAlone. It holds plain
// pointers and deletes none of them.
std::vector<Light*>& Lights()
{
    static std::vector<Light*> lights;
    return lights;
}

void MakeLights()
{
    for (int i = 0; i < kLightCount; ++i)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Light");
        // Gives the lights differing positions: x is the index and z cycles through 0 to 6, so
        // light 9 sits at (9, 0, 2).
        gameObject->GetTransform()->SetPosition(Vector3f(float(i), 0.0f, float(i % 7)));
        std::string error;
        auto* light = static_cast<Light*>(AddComponent(*gameObject, Light::kClassID, nullptr, &error));
        // Indices divisible by 3 become spot lights, which makes 34 spot and 66 point lights out
        // of 100.
        light->SetType(i % 3 == 0 ? Light::kSpot : Light::kPoint);
        Lights().push_back(light);
    }
}

void LightCheckOfUnchangedLights(benchmark::State& state)
{
    GISceneManager manager;
    LightCheckClient client;
    manager.RegisterClient(client);
    // One untimed update takes in the newly registered client and its lights, so the timed loop
    // meets only unchanged ones.
    manager.Update();
    for (auto _ : state)
        manager.Update();
    manager.UnregisterClient(client);
    // With any other count the timing would cover a different amount of work than
    // LightHashesAlone, so the result is reported as an error.
    if (client.GetLights().GetSize() != size_t(kLightCount))
        state.SkipWithError("the lights were not all collected");
}

void LightHashesAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const Light* light : Lights())
            benchmark::DoNotOptimize(ComputeLightHash(*light));
    }
}
} // namespace

BENCHMARK(LightCheckOfUnchangedLights)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightHashesAlone)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Light::InstallClassCallbacks();
    RenderSettings::InstallClassCallbacks();
    StartCameraTestEngine();
    // Creating lights needs the class callbacks and the running engine, so this follows both and
    // precedes the benchmarks.
    MakeLights();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
