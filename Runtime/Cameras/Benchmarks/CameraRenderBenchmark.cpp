// CPU cost of one camera drawing 10,000 visible sprite renderers per frame on the GLES device (Mesa
// llvmpipe, headless EGL): the cull on the job workers, the render-object records, their sort and
// the forward loop with its batch renderer, against handing the same renderers straight to the
// sprites' dynamic batching under the same material pass, in the same run. The goal is the camera
// within 1.5x of the direct batch. A third row moves every sprite before each frame, as the sprites
// anchor's bunnies move: the transforms' change messages and the bounds refreshed before the cull
// come on top of the camera's frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
using namespace batching_scene;

// The built-in sprite shader and a material over it; a white unit sprite; a game object with a
// sprite renderer per quad of the batching scene, spread over the view of an orthographic camera
// that sees them all.
class CameraSpriteScene
{
public:
    bool Create()
    {
        std::ifstream file(std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/Sprites-Default.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        if (!m_Shader->SetScriptText(text.str()))
            return false;
        m_Material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Material->SetShader(m_Shader);

        m_Texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> white(32 * 32, ColorRGBA32(255, 255, 255, 255));
        m_Texture->SetPixels32(0, white.data(), int64_t(white.size()));
        m_Texture->UpdateImageData();
        m_Sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SpriteRenderData& data = m_Sprite->GetRenderData();
        data.texture = m_Texture;
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const auto& corner : corners)
        {
            SpriteVertex vertex;
            vertex.pos = Vector3f(corner[0], corner[1], 0.0f);
            vertex.uv = Vector2f(corner[0] + 0.5f, corner[1] + 0.5f);
            data.vertices.push_back(vertex);
        }
        for (uint16_t index : {0, 1, 2, 2, 3, 0})
            data.indices.push_back(index);

        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)));
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        std::string error;
        for (int i = 0; i < kQuads; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithTransform("Sprite");
            m_Objects.push_back(gameObject);
            gameObject->GetTransform()->SetPosition(Vector3f((next() * 2.0f - 1.0f) * 300.0f,
                                                             (next() * 2.0f - 1.0f) * 450.0f, 0.0f));
            gameObject->GetTransform()->SetLocalScale(Vector3f(32.0f, 32.0f, 1.0f));
            auto* renderer = static_cast<SpriteRenderer*>(AddComponent(*gameObject, kSpriteRendererClassID, nullptr, &error));
            renderer->SetMaterial(m_Material, 0);
            renderer->SetSprite(m_Sprite);
            m_Renderers.push_back(renderer);
            m_Transforms.push_back(gameObject->GetTransform());
            m_Positions.push_back(gameObject->GetTransform()->GetPosition());
        }
        FlushPendingRendererUpdates();

        GameObject* cameraObject = CreateGameObjectWithTransform("Camera");
        m_Objects.push_back(cameraObject);
        cameraObject->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(480.0f);
        camera->SetClearFlags(Camera::kDontClear);
        return true;
    }

    void Destroy()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediately(*it, false);
        for (Object* object : {static_cast<Object*>(m_Material), static_cast<Object*>(m_Shader),
                               static_cast<Object*>(m_Sprite), static_cast<Object*>(m_Texture)})
        {
            if (object != nullptr)
                DestroySingleObject(object);
        }
    }

    // The camera's cull and render loop, as a frame of the player runs them.
    void DrawThroughCamera(BatchingScene& scene)
    {
        scene.BeginSceneFrame();
        scene.device->SetProjectionMatrix(camera->GetProjectionMatrix());
        CameraCullData cullData;
        camera->CullDefault(cullData);
        RenderLoopDispatch(camera->GetRenderLoop(), cullData);
        scene.device->EndFrame();
    }

    // Every sprite a pixel to the side of where it started, back the next frame, then the camera's
    // frame.
    void MoveAndDrawThroughCamera(BatchingScene& scene)
    {
        m_Step = m_Step == 0.0f ? 1.0f : 0.0f;
        for (size_t i = 0; i < m_Transforms.size(); ++i)
            m_Transforms[i]->SetPosition(m_Positions[i] + Vector3f(m_Step, 0.0f, 0.0f));
        DrawThroughCamera(scene);
    }

    // The same renderers straight into their dynamic batch under the material's pass.
    void DrawDirectly(BatchingScene& scene)
    {
        scene.BeginSceneFrame();
        scene.device->SetProjectionMatrix(camera->GetProjectionMatrix());
        scene.device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        const ChannelAssigns* channels = m_Material->SetPass(0, GetShaderGlobalState(), 0);
        m_Instances.clear();
        for (SpriteRenderer* renderer : m_Renderers)
        {
            BatchInstance instance{};
            instance.world = renderer->GetWorldMatrix();
            instance.renderer = renderer;
            m_Instances.push_back(instance);
        }
        const MeshBatch batch = {m_Instances.data(), uint32_t(m_Instances.size()), 1};
        m_Renderers[0]->RenderDynamicBatch(batch, *channels);
        scene.device->EndFrame();
    }

    Camera* camera = nullptr;

private:
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<SpriteRenderer*> m_Renderers;
    std::vector<BatchInstance> m_Instances;
    // The sprites' transforms and where they started, for the moving row.
    std::vector<Transform*> m_Transforms;
    std::vector<Vector3f> m_Positions;
    float m_Step = 0.0f;
};

template<class Draw>
void RunCameraScene(benchmark::State& state, Draw draw)
{
    BatchingScene scene;
    if (!scene.Create())
    {
        state.SkipWithError("no GLES device");
        return;
    }
    SetGfxDevice(scene.device);
    {
        CameraSpriteScene sprites;
        if (sprites.Create())
            RunSceneFrames(
                state, scene, [&] { draw(sprites, scene); }, false);
        else
            state.SkipWithError("the sprite shader did not build");
        sprites.Destroy();
    }
    state.counters["renderers"] = kQuads;
    SetGfxDevice(nullptr);
    scene.Destroy();
}

void BM_SpritesStraightToTheirBatch(benchmark::State& state)
{
    RunCameraScene(state, [](CameraSpriteScene& sprites, BatchingScene& scene) { sprites.DrawDirectly(scene); });
}

void BM_CameraRender10000Sprites(benchmark::State& state)
{
    RunCameraScene(state, [](CameraSpriteScene& sprites, BatchingScene& scene) { sprites.DrawThroughCamera(scene); });
}

void BM_CameraRender10000MovingSprites(benchmark::State& state)
{
    RunCameraScene(state, [](CameraSpriteScene& sprites, BatchingScene& scene) { sprites.MoveAndDrawThroughCamera(scene); });
}

// The camera test engine with sprite renderers, sprites and the shaders' classes, and the job
// workers.
void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Renderer::InstallClassCallbacks();
    SpriteRenderer::InstallClassCallbacks();
    Sprite::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    StartCameraTestEngine();
    CreateJobQueue();
    InstallTextureFormatServices();
}

void StopEngine()
{
    DestroyJobQueue();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

BENCHMARK(BM_SpritesStraightToTheirBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraRender10000Sprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraRender10000MovingSprites)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    StartEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopEngine();
    return 0;
}
