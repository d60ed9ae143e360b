// CPU cost of drawing an unchanged overlay canvas of 200 quads in four batches (one texture each)
// against issuing the same four draws of the same batch mesh directly (per batch: the matrices,
// the pass, the texture block and the draw), in the same run, on a device whose draws do no GPU
// work, so that the engine's own cost is what is compared. The canvas path adds the canvas update
// (group alpha, dirty checks), the viewport and the depth-test value. The goal is the canvas
// within 1.2x of the direct draws.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
const int kElements = 200;
const int kTextures = 4;
const int kWidth = 640;
const int kHeight = 960;

// An overlay canvas of 200 quads side by side, one of four textures each, all with one material:
// nothing overlaps, so they sort into four batches.
class OverlayCanvasScene
{
public:
    OverlayCanvasScene()
    {
        InitializeScreenManager();
        GetScreenManager().SetCurrentSize(kWidth, kHeight);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)));
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Shader->SetScriptText(CanvasTestShaderText("Benchmarks/Canvas", "Always", ""));
        material = Material::CreateMaterialFromShader(m_Shader, 0);
        for (int t = 0; t < kTextures; ++t)
        {
            auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
            texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
            m_Textures.push_back(texture);
        }
        m_Root = CreateGameObjectWithTransform("canvas");
        std::string error;
        canvas = static_cast<Canvas*>(AddComponent(*m_Root, Canvas::kClassID, nullptr, &error));
        canvas->SetRenderMode(Canvas::kRenderModeOverlay);
        canvas->SetEnabled(false);
        canvas->SetEnabled(true);
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* element = CreateGameObjectWithTransform("element");
            element->GetTransform()->SetParent(m_Root->GetTransform());
            auto* renderer = static_cast<CanvasRenderer*>(AddComponent(*element, CanvasRenderer::kClassID, nullptr, &error));
            const float x = float(i % 20) * 30.0f - 300.0f;
            const float y = float(i / 20) * 30.0f - 300.0f;
            UIVertex quad[4];
            const Vector3f corners[4] = {{x, y, 0}, {x, y + 20, 0}, {x + 20, y + 20, 0}, {x + 20, y, 0}};
            for (int v = 0; v < 4; ++v)
                quad[v].position = corners[v];
            renderer->SetVertices(quad, 4);
            renderer->SetMaterial(material, m_Textures[size_t(i % kTextures)]);
        }
        CanvasManager::PreUpdate();
    }
    ~OverlayCanvasScene()
    {
        DestroyObjectImmediately(m_Root, false);
        DestroySingleObject(material);
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        DestroySingleObject(m_Shader);
        CleanupScreenManager();
    }

    Canvas* canvas = nullptr;
    Material* material = nullptr;

private:
    Shader* m_Shader = nullptr;
    std::vector<Texture2D*> m_Textures;
    GameObject* m_Root = nullptr;
};

// Both benchmarks share one device and one canvas, so that they compare in the same run.
CanvasRecordingDevice* s_Device = nullptr;
OverlayCanvasScene* s_Canvas = nullptr;

void BM_CanvasOverlayUnchanged200Elements(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_Device->canvasDraws.clear();
        CanvasManager::RenderOverlays();
    }
    state.counters["drawsPerFrame"] = double(s_Device->canvasDraws.size());
}

void BM_CanvasFourDrawsDirect(benchmark::State& state)
{
    CanvasManager::RenderOverlays();
    const CanvasBatchMesh& batches = s_Canvas->canvas->GetBatchMeshes().at(0);
    if (batches.GetBatchCount() != kTextures)
    {
        state.SkipWithError("the canvas did not make four batches");
        return;
    }
    const Matrix4x4f projection = s_Canvas->canvas->GetOverlayProjection();
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
    {
        s_Device->canvasDraws.clear();
        for (int batch = 0; batch < kTextures; ++batch)
        {
            device.SetProjectionMatrix(projection);
            device.SetWorldMatrix(identity);
            device.SetViewMatrix(identity);
            const ChannelAssigns* channels = s_Canvas->material->SetPass(0, GetShaderGlobalState(), 0);
            const ShaderPropertyBlock& block = *batches.propertyBlocks[size_t(batch)];
            device.SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(),
                                          block.GetValues().size());
            DrawMeshRaw(*channels, *batches.mesh, batch, nullptr);
        }
    }
    state.counters["drawsPerFrame"] = double(s_Device->canvasDraws.size());
}
} // namespace

BENCHMARK(BM_CanvasOverlayUnchanged200Elements);
BENCHMARK(BM_CanvasFourDrawsDirect);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    StartUIClasses();
    CanvasRecordingDevice device;
    device.canvasDraws.reserve(16);
    SetGfxDevice(&device);
    StartBuiltinErrorShader();
    {
        OverlayCanvasScene canvas;
        s_Device = &device;
        s_Canvas = &canvas;
        benchmark::RunSpecifiedBenchmarks();
        s_Canvas = nullptr;
        s_Device = nullptr;
    }
    StopBuiltinErrorShader();
    SetGfxDevice(nullptr);
    StopUIClasses();
    benchmark::Shutdown();
    return 0;
}
