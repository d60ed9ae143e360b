// LOD selection for one camera over 10,000 LOD groups (three levels, cross-fade bands, spread so
// that every level, the bands and the beyond case all occur) against a bare pass that only
// compares each record's squared normalised distance with its squared maximum distance, over the
// same records in the same run. The goal is the selection within 2x of the bare pass.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"

namespace
{
constexpr int kGroupCount = 10000;

LODGroupManager* s_Manager = nullptr;

LODCameraParameters BenchmarkCamera()
{
    LODCameraParameters parameters;
    parameters.position = Vector3f(0.0f, 1.5f, 0.0f);
    parameters.fieldOfView = 60.0f;
    return parameters;
}

void UpdateCamera(benchmark::State& state)
{
    const LODCameraParameters parameters = BenchmarkCamera();
    std::vector<uint8_t> masks(s_Manager->GetLODGroupSlotCount(), 0);
    std::vector<float> fades(masks.size(), 0.0f);
    for (auto _ : state)
    {
        s_Manager->UpdateCamera(parameters, masks.data(), fades.data(), 0.016f);
        benchmark::DoNotOptimize(masks.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}

void BareSquaredDistancePass(benchmark::State& state)
{
    const LODCameraParameters parameters = BenchmarkCamera();
    const float scale = 2.0f * std::tan(parameters.fieldOfView * 3.14159265f / 360.0f);
    const float scaleSqr = scale * scale;
    std::vector<uint8_t> masks(s_Manager->GetLODGroupSlotCount(), 0);
    std::vector<float> fades(masks.size(), 0.0f);
    const size_t count = s_Manager->GetLODGroupSlotCount();
    for (auto _ : state)
    {
        for (size_t i = 1; i < count; ++i)
        {
            const LODGroupData& group = s_Manager->GetLODGroupData(int(i));
            const float q = SqrMagnitude(group.worldReferencePoint - parameters.position) * scaleSqr;
            masks[i] = q < group.maxDistanceSqr ? 1 : 0;
            fades[i] = 0.0f;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
} // namespace

BENCHMARK(UpdateCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSquaredDistancePass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    EditorExtension::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    LODGroup::InstallClassCallbacks();
    Object::InitializeAllClasses();
    {
        auto* group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<LOD> lods(3);
        const float heights[] = {0.6f, 0.3f, 0.1f};
        for (int i = 0; i < 3; ++i)
        {
            lods[size_t(i)].screenRelativeHeight = heights[i];
            lods[size_t(i)].fadeTransitionWidth = 0.2f;
        }
        group->SetLODs(lods);
        group->SetFadeMode(kLODFadeModeCrossFade);
        LODGroupManager manager(kMemRenderer);
        s_Manager = &manager;
        manager.ReserveLODGroups(kGroupCount + 1);
        // A 100 x 100 grid, 1 unit apart, of groups 1 unit in size.
        for (int i = 0; i < kGroupCount; ++i)
            manager.AddLODGroup(*group, Vector3f(float(i % 100) - 50.0f, 0.0f, float(i / 100) - 50.0f), 1.0f);

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s_Manager = nullptr;
        DestroySingleObject(group);
    }
    Object::CleanupAllClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
