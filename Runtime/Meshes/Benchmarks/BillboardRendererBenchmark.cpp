// CPU cost of a frame of 5,000 billboard renderers (one quad asset, one batch) drawn through their
// dynamic batch, against FillVertices writing the same 5,000 instances' vertices and indices into
// plain memory, in the same run. The renderer path adds splitting the run, collecting the
// instances, the device's batch chunk and the draw. The goal is the renderers within 1.5x of the
// bare fill on a device whose draws do no GPU work (its dynamic buffer is plain memory), so that
// the engine's own cost is what is compared. The same frame on the GLES device (Mesa llvmpipe,
// headless EGL) is kept for reference: there the driver's vertex upload and its work on the
// drawing thread dominate. On a shared machine the load changes between rows; the alternating row
// times both every iteration, one after the other, and reports their medians and ratio (each then
// starts from caches the other has filled, so its ratio runs higher than the rows').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using namespace batching_scene;

constexpr int kBillboards = 5000;

// Draws do no GPU work: the dynamic buffer is a ring in plain memory, as a mapped buffer would be,
// and a draw is only counted (the memory device's copy of every draw's vertices is left out).
class RecordingBatchDevice : public MemoryGfxDevice
{
public:
    RecordingBatchDevice() : MemoryGfxDevice(2) {}
    void DrawBuffers(IndexBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int rangeCount,
                     VertexDeclaration*, const ChannelAssigns&) override
    {
        drawCalls += rangeCount;
    }

    int64_t drawCalls = 0;
};

// One quad billboard asset in the batch manager and a renderer per place of the scene.
class BillboardScene
{
public:
    explicit BillboardScene(const std::vector<Matrix4x4f>& worlds)
    {
        m_Material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        m_Asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Asset->SetWidth(1.0f);
        m_Asset->SetHeight(1.0f);
        const Vector4f image(0.0f, 0.0f, 1.0f, 1.0f);
        m_Asset->SetImages(&image, nullptr, 1);
        const Vector2f corners[4] = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.5f, 1.0f), Vector2f(-0.5f, 1.0f)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Asset->SetGeometry(corners, 4, indices, 6);
        m_Asset->SetMaterial(PPtr<Material>(m_Material));
        BillboardBatchManager& manager = GetBillboardBatchManager();
        const int32_t id = m_Asset->GetInstanceID();
        manager.AddBillboardAsset(id);
        Material* batchMaterial = manager.GetRendererBatchMaterial(id);
        Mesh* mesh = manager.GetEntryMesh(id);
        for (int i = 0; i < kBillboards; ++i)
        {
            auto* renderer = static_cast<BillboardRenderer*>(
                Object::Produce(kBillboardRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
            renderer->SetBillboard(PPtr<BillboardAsset>(m_Asset));
            renderer->SetBatchMaterialAndMesh(batchMaterial, mesh);
            m_Renderers.push_back(renderer);
            // As the batch renderer hands a renderer over.
            m_Instances.push_back(BatchInstance{worlds[size_t(i)], renderer->GetBatchRenderer(), 0, 0});
            const Vector3f position = worlds[size_t(i)].GetPosition();
            const BillboardInstance instance{position, 0, 1.0f, 1.0f, 0.0f, 0.0f};
            const float* values = reinterpret_cast<const float*>(&instance);
            m_Values.insert(m_Values.end(), values, values + 8);
        }
        m_Member = manager.FindEntry(id);
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
    ~BillboardScene()
    {
        for (BillboardRenderer* renderer : m_Renderers)
            DestroySingleObject(renderer);
        GetBillboardBatchManager().RemoveBillboardAsset(m_Asset->GetInstanceID());
        DestroySingleObject(m_Asset);
        DestroySingleObject(m_Material);
    }

    void Draw()
    {
        const MeshBatch batch = {m_Instances.data(), uint32_t(m_Instances.size()), 1};
        m_Renderers[0]->RenderDynamicBatch(batch, m_Channels);
    }

    // The same instances' vertices and indices into plain memory.
    void FillOnly()
    {
        const BillboardBatchMember* members[4] = {m_Member, nullptr, nullptr, nullptr};
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        BillboardBatchManager::FillVertices(reinterpret_cast<uint8_t*>(m_FilledVertices.data()), m_FilledIndices.data(), 0,
                                            members, 4, m_Values.data(), int(m_Values.size()), &vertexCount, &indexCount);
        benchmark::DoNotOptimize(m_FilledVertices.data());
        benchmark::DoNotOptimize(m_FilledIndices.data());
    }

private:
    Material* m_Material;
    BillboardAsset* m_Asset;
    const BillboardBatchMember* m_Member;
    std::vector<BillboardRenderer*> m_Renderers;
    std::vector<BatchInstance> m_Instances;
    std::vector<float> m_Values;
    std::vector<BillboardBatchVertex> m_FilledVertices = std::vector<BillboardBatchVertex>(size_t(kBillboards) * 4);
    std::vector<uint16_t> m_FilledIndices = std::vector<uint16_t>(size_t(kBillboards) * 6);
    ChannelAssigns m_Channels;
};

void BM_FillVertices5000(benchmark::State& state)
{
    RecordingBatchDevice device;
    SetGfxDevice(&device);
    {
        BillboardScene billboards(MakeScatteredWorlds());
        for (auto _ : state)
            billboards.FillOnly();
    }
    SetGfxDevice(nullptr);
}

void BM_BillboardRenderers5000Batched(benchmark::State& state)
{
    RecordingBatchDevice device;
    SetGfxDevice(&device);
    {
        BillboardScene billboards(MakeScatteredWorlds());
        for (auto _ : state)
            billboards.Draw();
        state.counters["drawCallsPerFrame"] = double(device.drawCalls) / double(std::max<int64_t>(state.iterations(), 1));
    }
    SetGfxDevice(nullptr);
}

void BM_BillboardRenderersOverFillVertices5000(benchmark::State& state)
{
    RecordingBatchDevice device;
    SetGfxDevice(&device);
    {
        BillboardScene billboards(MakeScatteredWorlds());
        std::vector<double> fills, draws;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            billboards.FillOnly();
            const Clock::time_point filled = Clock::now();
            billboards.Draw();
            const Clock::time_point drawn = Clock::now();
            fills.push_back(std::chrono::duration<double, std::micro>(filled - start).count());
            draws.push_back(std::chrono::duration<double, std::micro>(drawn - filled).count());
        }
        if (!fills.empty())
        {
            std::nth_element(fills.begin(), fills.begin() + fills.size() / 2, fills.end());
            std::nth_element(draws.begin(), draws.begin() + draws.size() / 2, draws.end());
            const double fill = fills[fills.size() / 2], draw = draws[draws.size() / 2];
            state.counters["fillMedianUs"] = fill;
            state.counters["drawMedianUs"] = draw;
            state.counters["drawOverFill"] = draw / fill;
        }
    }
    SetGfxDevice(nullptr);
}

void BM_BillboardRenderers5000BatchedMesa(benchmark::State& state)
{
    BatchingScene scene;
    if (!scene.Create())
    {
        state.SkipWithError("no GLES device");
        return;
    }
    SetGfxDevice(scene.device);
    {
        BillboardScene billboards(scene.worlds);
        for (auto _ : state)
        {
            scene.BeginSceneFrame();
            billboards.Draw();
            scene.device->EndFrame();
        }
        state.counters["drawCallsPerFrame"] =
            double(scene.device->GetFrameStats().drawCalls) / double(std::max<int64_t>(state.iterations(), 1));
    }
    SetGfxDevice(nullptr);
    scene.Destroy();
}

// The classes a billboard renderer needs, in the engine's start-up order.
void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses([] {
        InstallSceneTestClasses();
        Renderer::InstallClassCallbacks();
        BillboardRenderer::InstallClassCallbacks();
        BillboardAsset::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
        Shader::InstallClassCallbacks();
        Material::InstallClassCallbacks();
    });
}
} // namespace

BENCHMARK(BM_FillVertices5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillboardRenderers5000Batched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillboardRenderersOverFillVertices5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillboardRenderers5000BatchedMesa)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    StartEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
