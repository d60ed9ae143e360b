// CPU cost of a frame of 10,000 sprite renderers drawn through their dynamic batches on the GLES
// device (Mesa llvmpipe, headless EGL), against the 10,000 quads of the dynamic batching benchmark
// in the same run and the same places. The sprite path adds, per renderer, resolving its sprite,
// comparing property blocks, packing its colour and stamping the sprite's fence, and draws groups
// of at most 2,048 indices. The goal is the sprites within 1.2x of the quads.
#include <benchmark/benchmark.h>
#include <vector>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace batching_scene;

// One 32 x 32 texture, one unit-quad sprite over it and a renderer per quad of the scene, each
// placed by its quad's matrix.
class SpriteScene
{
public:
    explicit SpriteScene(BatchingScene& scene)
    {
        m_Texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> white(32 * 32, ColorRGBA32(255, 255, 255, 255));
        m_Texture->SetPixels32(0, white.data(), int64_t(white.size()));
        m_Texture->UpdateImageData();
        m_Sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SpriteRenderData& data = m_Sprite->GetRenderData();
        data.texture = m_Texture;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : corners)
        {
            SpriteVertex vertex;
            vertex.pos = Vector3f(corner[0], corner[1], 0.0f);
            vertex.uv = Vector2f(corner[0], corner[1]);
            data.vertices.push_back(vertex);
        }
        for (uint16_t index : {0, 1, 2, 2, 3, 0})
            data.indices.push_back(index);
        for (const Matrix4x4f& world : scene.worlds)
        {
            auto* renderer = static_cast<SpriteRenderer*>(
                Object::Produce(kSpriteRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
            renderer->SetSprite(m_Sprite);
            m_Renderers.push_back(renderer);
            BatchInstance instance{};
            instance.world = world;
            instance.renderer = renderer;
            m_Instances.push_back(instance);
        }
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
    ~SpriteScene()
    {
        for (SpriteRenderer* renderer : m_Renderers)
            DestroySingleObject(renderer);
        DestroySingleObject(m_Sprite);
        DestroySingleObject(m_Texture);
    }

    void DrawFrame(BatchingScene& scene)
    {
        scene.BeginSceneFrame();
        const MeshBatch batch = {m_Instances.data(), uint32_t(m_Instances.size()), 1};
        m_Renderers[0]->RenderDynamicBatch(batch, m_Channels);
        scene.device->EndFrame();
    }

private:
    Texture2D* m_Texture;
    Sprite* m_Sprite;
    std::vector<SpriteRenderer*> m_Renderers;
    std::vector<BatchInstance> m_Instances;
    ChannelAssigns m_Channels;
};

void BM_DynamicBatching10000Quads(benchmark::State& state)
{
    BatchingScene scene;
    if (scene.Create())
        RunSceneFrames(
            state, scene, [&scene] { scene.DrawFrame(); }, false);
    else
        state.SkipWithError("no GLES device");
    scene.Destroy();
}

void BM_SpriteRenderers10000Batched(benchmark::State& state)
{
    BatchingScene scene;
    if (scene.Create())
    {
        SetGfxDevice(scene.device);
        {
            SpriteScene sprites(scene);
            RunSceneFrames(
                state, scene, [&] { sprites.DrawFrame(scene); }, false);
        }
        SetGfxDevice(nullptr);
    }
    else
        state.SkipWithError("no GLES device");
    state.counters["renderers"] = kQuads;
    scene.Destroy();
}

// The classes a sprite renderer needs, in the engine's start-up order.
void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses([] {
        InstallSceneTestClasses();
        Renderer::InstallClassCallbacks();
        SpriteRenderer::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Sprite::InstallClassCallbacks();
    });
}
} // namespace

BENCHMARK(BM_DynamicBatching10000Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteRenderers10000Batched)->Unit(benchmark::kMillisecond);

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
