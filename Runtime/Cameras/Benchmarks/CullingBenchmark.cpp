// One camera's scene cull of 100,000 dynamic renderers (node tests, frustum and spherical layer
// distances) on the job workers through CullSceneRenderers, against the same tests in one loop on
// one thread, in the same run; and the per-object light lists of 10,000 visible renderers and 8
// point lights on the workers, against one loop over the same renderer-light pairs. The goal for
// both is the workers at least 3x faster with 8 workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/PerObjectLights.h"
#include "Runtime/CoreServices/Math/Intersection.h"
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
struct CullingScene
{
    // Every node points at this one renderer, so it has to live as long as the nodes do.
    PlaceholderRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    // Sized for the case where nothing is culled, because both benchmarks write their indices
    // straight into this storage.
    std::vector<int32_t> visible;
    SceneCullParams params;

    CullingScene() : nodes(kRendererCount),
                     bounds(kRendererCount),
                     visible(kRendererCount)
    {
        // A fixed seed scatters the boxes the same way in every run, so timings stay comparable.
        uint32_t seed = 12345;
        auto next = [&seed] {
            // The multiplication wraps in 32 bits by design. The top 24 bits divided by 2^24 give
            // a float from 0 up to but not including 1.
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kRendererCount; ++i)
        {
            // Layers cycle through 0 to 7, so each gets 12,500 of the 100,000 nodes.
            nodes[i] = SceneNode(&renderer, i & 7);
            bounds[i] = AABB(Vector3f(next() * 400.0f - 200.0f, next() * 400.0f - 200.0f, next() * 400.0f - 200.0f),
                             Vector3f(1.0f, 1.0f, 1.0f));
        }
        // The normals point into the view: four side planes at 45 degrees, then z at least 0.3 and
        // z at most 300. The box centers end at z = 200, so the far plane is tested but rejects
        // nothing.
        const Plane planes[6] = {Plane(Vector3f(0.7071f, 0, 0.7071f), 0.0f), Plane(Vector3f(-0.7071f, 0, 0.7071f), 0.0f),
                                 Plane(Vector3f(0, 0.7071f, 0.7071f), 0.0f), Plane(Vector3f(0, -0.7071f, 0.7071f), 0.0f),
                                 Plane(Vector3f(0, 0, 1), -0.3f), Plane(Vector3f(0, 0, -1), 300.0f)};
        SetCullingPlanes(params, planes, 6);
        // Masks out layer 7, which drops one node in eight before its bounds matter.
        params.cullingMask = ~(1u << 7);
        params.layerCullMode = kLayerCullSpherical;
        // Gives layer 3 a shorter reach than the far plane, so that the layer distance test has
        // nodes to reject.
        params.layerCullDistances[3] = 120.0f;
        // The list keeps raw pointers into the vectors above. They must not be resized afterwards,
        // and a copied scene would still point at the vectors of the first one.
        params.rendererLists[kDynamicRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    }
};

// Benchmark functions receive only their state, so main hands them the scene here; it is set only
// while the benchmarks run.
CullingScene* s_Scene = nullptr;

void CullSceneRenderersOnWorkers(benchmark::State& state)
{
    CullingScene& scene = *s_Scene;
    for (auto _ : state)
    {
        SceneCullResults results;
        // The list starts at size 0 in every iteration and reuses the scene's storage, so no
        // allocation for it is timed.
        results.visibleLists[kDynamicRenderers] = IndexList{scene.visible.data(), 0, kRendererCount};
        JobFence occlusionFence, cullingFence;
        CullSceneRenderers(occlusionFence, cullingFence, scene.params, results);
        // The jobs write to the scene's index storage, so the wait belongs to the measured time
        // and must come before the size is read.
        SyncFence(cullingFence);
        benchmark::DoNotOptimize(results.visibleLists[kDynamicRenderers].size);
    }
    state.counters["workers"] = double(GetJobQueueThreadCount());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

void CullTestsInOneLoop(benchmark::State& state)
{
    CullingScene& scene = *s_Scene;
    for (auto _ : state)
    {
        IndexList list{scene.visible.data(), 0, kRendererCount};
        // The node test fills the list from the whole range; the next two calls get no range of
        // their own and work on the indices already in the list, so this one has to come first.
        CullNodeRange(scene.params, scene.nodes.data(), 0, kRendererCount, list);
        CullFrustum(scene.params, scene.bounds.data(), list);
        CullLayerDistances(scene.params, scene.nodes.data(), scene.bounds.data(), list);
        benchmark::DoNotOptimize(list.size);
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
} // namespace

namespace
{
constexpr int kLitRendererCount = 10000;
constexpr int kPointLightCount = 8;

// Visible renderers on a 100 x 100 grid two units apart, lit by 8 point lights of range 40.
struct LitScene
{
    PlaceholderRenderer renderer;
    dynamic_array<VisibleNode> nodes;
    ActiveLights lights;

    LitScene()
    {
        for (int i = 0; i < kLitRendererCount; ++i)
        {
            VisibleNode node;
            node.renderer = &renderer;
            // Index 250 is column 50 of row 2, which puts its center at (100, 0, 4).
            const Vector3f center(float(i % 100) * 2.0f, 0.0f, float(i / 100) * 2.0f);
            node.worldMatrix.SetTranslate(center);
            node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
            nodes.push_back(node);
        }
        for (int l = 0; l < kPointLightCount; ++l)
        {
            ActiveLight light;
            light.type = kActiveLightPoint;
            // Two rows of four lights: light 5 is column 1 of row 1 and stands at (70, 2, 150).
            light.position = Vector3f(float(l % 4) * 60.0f + 10.0f, 2.0f, float(l / 4) * 100.0f + 50.0f);
            light.boundingSphere = Sphere(light.position, 40.0f);
            light.worldBounds = AABB(light.position, Vector3f(40.0f, 40.0f, 40.0f));
            // Comes to 0.015625, so at the full range of 40 the importance falls to 1/26 of its
            // base value.
            light.attenuationQuadratic = 25.0f / (40.0f * 40.0f);
            lights.lights.push_back(light);
        }
        // The count is kept apart from the array and has to match the lights pushed above.
        lights.numPointLights = kPointLightCount;
    }
};

LitScene* s_LitScene = nullptr;

void PerObjectLightListsOnWorkers(benchmark::State& state)
{
    LitScene& scene = *s_LitScene;
    dynamic_array<LightImportance> lights;
    dynamic_array<int32_t> offsets;
    for (auto _ : state)
    {
        JobFence fence;
        LaunchPerObjectLightJobs(fence, 1, scene.nodes, scene.lights, lights, offsets);
        SyncFence(fence);
        benchmark::DoNotOptimize(lights.size());
    }
    state.counters["workers"] = double(GetJobQueueThreadCount());
    state.SetItemsProcessed(state.iterations() * kLitRendererCount * kPointLightCount);
}

// The same pairs with the same tests, importances and ordering, in one loop on one thread.
void PerObjectLightListsInOneLoop(benchmark::State& state)
{
    LitScene& scene = *s_LitScene;
    dynamic_array<LightImportance> lights;
    dynamic_array<int32_t> offsets;
    for (auto _ : state)
    {
        // The arrays outlive the iteration, so without the clear the lists would grow with each
        // pass.
        lights.clear();
        offsets.resize(scene.nodes.size() + 1);
        for (size_t i = 0; i < scene.nodes.size(); ++i)
        {
            const VisibleNode& node = scene.nodes[i];
            // Renderer i owns the lights from offsets[i] up to offsets[i + 1]; one that no light
            // reaches gets two equal offsets.
            offsets[i] = int32_t(lights.size());
            const size_t first = lights.size();
            for (int l = 0; l < kPointLightCount; ++l)
            {
                const ActiveLight& light = scene.lights.lights[size_t(l)];
                // The world box is tested first, and the test of the transformed local box runs
                // only for pairs that pass it.
                if (!IntersectAABBSphere(node.worldAABB, light.boundingSphere) ||
                    !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType, light.boundingSphere))
                    continue;
                // Renderer 2505 at (10, 0, 50) is 2 units below light 0. The squared distance is
                // 4, the divisor 1.0625, and the importance about 0.94 of the base.
                const float sqrDistance = SqrMagnitude(light.position - node.worldAABB.m_Center);
                lights.push_back(LightImportance{l, light.baseImportance / (1.0f + light.attenuationQuadratic * sqrDistance)});
            }
            // Sorts only this renderer's slice, strongest light first. The start is kept as an
            // index because a push may move the array and invalidate iterators.
            std::sort(lights.begin() + first, lights.end(),
                      [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
        }
        // The closing entry gives the last renderer's slice its end, which is why there is one
        // offset more than there are renderers.
        offsets[scene.nodes.size()] = int32_t(lights.size());
        benchmark::DoNotOptimize(lights.size());
    }
    state.SetItemsProcessed(state.iterations() * kLitRendererCount * kPointLightCount);
}
} // namespace

// Wall-clock time is what counts here: the main thread's CPU time would leave out the work done on
// the job workers.
BENCHMARK(CullSceneRenderersOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CullTestsInOneLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PerObjectLightListsOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PerObjectLightListsInOneLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    CreateJobQueue();
    {
        // The inner block destroys the scenes before the job queue and the runtime are shut down.
        // Building them before the benchmarks start keeps their setup out of the timings.
        CullingScene scene;
        s_Scene = &scene;
        LitScene litScene;
        s_LitScene = &litScene;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s_Scene = nullptr;
        s_LitScene = nullptr;
    }
    DestroyJobQueue();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
