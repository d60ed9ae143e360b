// 100,000 intermediate renderers created into the scene-wide list and cleared, as one frame of
// immediate draws, against taking and returning as many blocks of a pool of the same block size in
// the same run. The goal is the renderers within 1.5x of the bare pool. A third row writes each
// block whole between taking and returning it: the least any creation that fills its record costs.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/RendererServices.h"

namespace
{
constexpr int kRenderersPerFrame = 100000;

IntermediateRenderers* s_SceneList = nullptr;

void CreateAndClearRenderers(benchmark::State& state)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    for (auto _ : state)
    {
        for (int i = 0; i < kRenderersPerFrame; ++i)
            AddMeshIntermediateRenderer(matrix, nullptr, PPtr<Material>(), i & 31, 1, true, 0, nullptr);
        s_SceneList->Clear(0);
    }
    state.SetItemsProcessed(state.iterations() * kRenderersPerFrame);
}

void TakeAndReturnPoolBlocks(benchmark::State& state)
{
    MemoryPool pool(false, "Baseline", int(sizeof(MeshIntermediateRendererWithDistanceSortingOrder)), 65536,
                    kMemPoolAlloc, 16);
    std::vector<void*> blocks(kRenderersPerFrame);
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = pool.Allocate();
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            pool.Deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * kRenderersPerFrame);
}

void TakeWriteAndReturnPoolBlocks(benchmark::State& state)
{
    constexpr int kBlockSize = int(sizeof(MeshIntermediateRendererWithDistanceSortingOrder));
    MemoryPool pool(false, "Baseline", kBlockSize, 65536, kMemPoolAlloc, 16);
    std::vector<void*> blocks(kRenderersPerFrame);
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = pool.Allocate();
            std::memset(block, 0, kBlockSize);
        }
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
        for (void* block : blocks)
            pool.Deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * kRenderersPerFrame);
    state.counters["blockBytes"] = kBlockSize;
}
} // namespace

BENCHMARK(CreateAndClearRenderers)->Unit(benchmark::kMillisecond);
BENCHMARK(TakeAndReturnPoolBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(TakeWriteAndReturnPoolBlocks)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    {
        IntermediateRenderers sceneList;
        s_SceneList = &sceneList;
        RendererServices services;
        services.sceneIntermediateRenderers = [] { return s_SceneList; };
        SetRendererServices(services);

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        SetRendererServices(RendererServices());
    }
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
