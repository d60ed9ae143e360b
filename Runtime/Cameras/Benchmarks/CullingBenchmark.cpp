// One camera's scene cull of 100,000 dynamic renderers (node tests, frustum and spherical layer
// distances) on the job workers through CullSceneRenderers, against the same tests in one loop on
// one thread, in the same run. The goal is the workers at least 3x faster with 8 workers.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/SceneNode.h"

namespace
{
constexpr int kRendererCount = 100000;

// Culling only tests that a node has a renderer.
class PlaceholderRenderer : public BaseRenderer
{
public:
    PlaceholderRenderer() : BaseRenderer(kRendererMesh) {}
    bool Render(int, const ChannelAssigns&) override { return false; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}
};

// Renderers scattered over a 400-unit cube around a camera that sees about a third of them.
struct CullScene
{
    PlaceholderRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> visible;
    SceneCullParams params;

    CullScene() : nodes(kRendererCount), bounds(kRendererCount), visible(kRendererCount)
    {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kRendererCount; ++i)
        {
            nodes[i] = SceneNode(&renderer, i & 7);
            bounds[i] = AABB(Vector3f(next() * 400.0f - 200.0f, next() * 400.0f - 200.0f, next() * 400.0f - 200.0f),
                             Vector3f(1.0f, 1.0f, 1.0f));
        }
        const Plane planes[6] = {Plane(Vector3f(0.7071f, 0, 0.7071f), 0.0f), Plane(Vector3f(-0.7071f, 0, 0.7071f), 0.0f),
                                 Plane(Vector3f(0, 0.7071f, 0.7071f), 0.0f), Plane(Vector3f(0, -0.7071f, 0.7071f), 0.0f),
                                 Plane(Vector3f(0, 0, 1), -0.3f),            Plane(Vector3f(0, 0, -1), 300.0f)};
        SetCullingPlanes(params, planes, 6);
        params.cullingMask = ~(1u << 7);
        params.layerCullMode = kLayerCullSpherical;
        params.layerCullDistances[3] = 120.0f;
        params.rendererLists[kDynamicRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    }
};

CullScene* s_Scene = nullptr;

void CullSceneRenderersOnWorkers(benchmark::State& state)
{
    CullScene& scene = *s_Scene;
    for (auto _ : state)
    {
        SceneCullResults results;
        results.visibleLists[kDynamicRenderers] = IndexList{scene.visible.data(), 0, kRendererCount};
        JobFence occlusionFence, cullingFence;
        CullSceneRenderers(occlusionFence, cullingFence, scene.params, results);
        SyncFence(cullingFence);
        benchmark::DoNotOptimize(results.visibleLists[kDynamicRenderers].size);
    }
    state.counters["workers"] = double(GetJobQueueThreadCount());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

void CullTestsInOneLoop(benchmark::State& state)
{
    CullScene& scene = *s_Scene;
    for (auto _ : state)
    {
        IndexList list{scene.visible.data(), 0, kRendererCount};
        CullNodeRange(scene.params, scene.nodes.data(), 0, kRendererCount, list);
        CullFrustum(scene.params, scene.bounds.data(), list);
        CullLayerDistances(scene.params, scene.nodes.data(), scene.bounds.data(), list);
        benchmark::DoNotOptimize(list.size);
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
} // namespace

BENCHMARK(CullSceneRenderersOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CullTestsInOneLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    CreateJobQueue();
    {
        CullScene scene;
        s_Scene = &scene;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s_Scene = nullptr;
    }
    DestroyJobQueue();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
