#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

// What the render loops did, in order, as short lines ("a:Render 0", "a:Batch a b allow=1",
// "Properties 2").
inline std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A current device whose programs are the pass texts they were made from; it logs the property
// blocks it is handed, clears and lights switched off.
class LoopTestDevice : public ShaderTestDevice
{
public:
    LoopTestDevice() { SetGfxDevice(this); }
    ~LoopTestDevice() override { SetGfxDevice(nullptr); }

    GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output) override
    {
        GpuProgram* program = ShaderTestDevice::CreateGpuProgram(text, output);
        programTexts[program] = text;
        return program;
    }
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry*, size_t entryCount, const uint32_t*, size_t) override
    {
        DrawLog().push_back("Properties " + std::to_string(entryCount));
    }
    void Clear(int flags, const float*, float, uint32_t) override { DrawLog().push_back("Clear " + std::to_string(flags)); }
    void DisableLights(int) override { DrawLog().push_back("LightsOff"); }
    // Immediate quads (blits) log as "Quad <program> t=<first texture t>".
    void ImmediateBegin(GfxPrimitiveType, const ChannelAssigns*) override { m_FirstT = -1.0f; }
    void ImmediateTexCoordAll(float, float t, float) override
    {
        if (m_FirstT < 0.0f)
            m_FirstT = t;
    }
    void ImmediateVertex(float, float, float) override {}
    void ImmediateEnd() override
    {
        DrawLog().push_back("Quad " + BoundProgram() + " t=" + std::to_string(int(m_FirstT)));
    }

    // The text of the bound vertex program, "" without one.
    std::string BoundProgram() const
    {
        auto found = programTexts.find(boundPrograms[Quorvel::kShaderStageVertex]);
        return found != programTexts.end() ? found->second : std::string();
    }

    std::map<const GpuProgram*, std::string> programTexts;

private:
    float m_FirstT = -1.0f;
};

// The loop test device with render surfaces of its own: each texture's surfaces are made and freed
// with it, and the back buffer has a pair too. Made after a fixture's own device, it is the current one.
class SurfaceLoopTestDevice : public LoopTestDevice
{
public:
    SurfaceLoopTestDevice()
    {
        SetBackBufferColorSurface(&m_BackColor);
        SetBackBufferDepthSurface(&m_BackDepth);
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        m_BackColor.colorSurface = true;
    }
    void SetRendererType(int renderer) { m_Renderer = renderer; }

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int, int,
                                                uint32_t flags) override
    {
        return Make(texture, width, height, samples, flags, true);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int, int,
                                                uint32_t flags) override
    {
        return Make(texture, width, height, samples, flags, false);
    }
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override
    {
        delete surface;
        surface = nullptr;
    }

private:
    static RenderSurfaceBase* Make(TextureID texture, int width, int height, int samples, uint32_t flags, bool color)
    {
        auto* surface = new RenderSurfaceBase();
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->flags = flags;
        surface->colorSurface = color;
        return surface;
    }

    RenderSurfaceBase m_BackColor{};
    RenderSurfaceBase m_BackDepth{};
};

// A renderer that logs its draws under its name; it batches unless told not to.
class LoggingRenderer : public BaseRenderer, public IBatchRenderer
{
public:
    LoggingRenderer(const char* name, RendererKind kind = kRendererMesh, bool batchable = true)
        : BaseRenderer(kind),
          name(name),
          batchable(batchable)
    {
    }

    // Logs the pass as its vertex program's text when one is bound.
    bool Render(int subsetIndex, const ChannelAssigns&) override
    {
        const std::string program = static_cast<LoopTestDevice&>(GetGfxDevice()).BoundProgram();
        DrawLog().push_back(name + ":Render " + std::to_string(subsetIndex) + (program.empty() ? "" : " " + program));
        return true;
    }
    bool CanDynamicBatch() const override { return batchable; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns&) override
    {
        std::string line = name + ":Batch";
        for (uint32_t i = 0; i < batch.instanceCount; ++i)
            line += " " + dynamic_cast<const LoggingRenderer*>(batch.instances[i].renderer)->name;
        const std::string program = static_cast<LoopTestDevice&>(GetGfxDevice()).BoundProgram();
        DrawLog().push_back(line + " allow=" + std::to_string(batch.allowDynamicBatching) +
                            (program.empty() ? "" : " " + program));
    }
    bool GetRendererMeshInfo(RendererMeshInfo&) const override { return false; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    int GetSubsetIndex(int materialIndex) const override { return materialIndex + subsetOffset; }
    uint32_t GetStaticBatchMeshID() const override { return staticBatchID; }
    void UpdateTransformInfo() override {}
    void SetLightmap(int staticIndex, const Vector4f& scaleOffset)
    {
        SetLightmapIndexInt(staticIndex, 0);
        SetLightmapST(0, scaleOffset);
    }

    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    void SetSortValue(uint32_t value) { m_GlobalSortValue = value; }

    std::string name;
    bool batchable;
    std::vector<PPtr<Material>> materials;
    int subsetOffset = 0;
    uint32_t staticBatchID = 0;
};

// Starts each test with an empty draw log on a current logging device.
class DrawLogTest : public testing::Test
{
protected:
    DrawLogTest() { DrawLog().clear(); }
    ~DrawLogTest() override { DrawLog().clear(); }

    LoopTestDevice device;
};

// A pass whose programs are named by text; tags go inside the pass.
inline std::string LoopPass(const std::string& text, const std::string& tags = "")
{
    return "Pass { " + tags + " Program \"vp\" { SubProgram { \"" + text + "\" } } Program \"fp\" { SubProgram { \"" +
           text + " fragment\" } } }\n";
}

inline std::string LightMode(const char* mode)
{
    return std::string("Tags { \"LightMode\" = \"") + mode + "\" }";
}

// One subshader of passes, with subshader tags before them.
inline std::string LoopShader(const std::string& name, const std::string& passes, const std::string& tags = "")
{
    return "Shader \"" + name + "\" { SubShader { " + tags + "\n" + passes + "} }\n";
}

inline const char* const kTransparentQueue = "Tags { \"Queue\" = \"Transparent\" }";

// A camera at the origin looking along +z over a 200 x 100 window, orthographic and clearing to a
// colour; shaders, materials and renderers made for a test; and its cull record.
class RenderLoopTest : public DrawLogTest
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().clearHonorsViewport = true;
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        GameObject* gameObject = CreateGameObjectWithTransform("Camera");
        m_Objects.push_back(gameObject);
        std::string error;
        camera = static_cast<Camera*>(AddComponent(*gameObject, Camera::kClassID, nullptr, &error));
        ASSERT_NE(nullptr, camera) << error;
        camera->SetOrthographic(true);
        camera->SetClearFlags(Camera::kSolidColor);
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediately(*it, false);
        for (Renderable* renderable : m_Renderables)
            GetRenderManager().RemoveRenderable(renderable);
        GetRenderManager().SetCurrentCameraID(0);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A fresh texture pool, so its counts are the test's, over a device that renders into
    // textures of any size up to 4096 in the given formats.
    void UseFreshTexturePool(std::initializer_list<int> formats)
    {
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRenderTextureSupport = 2;
        caps.maxRenderBufferSize = caps.maxTextureSize = 4096;
        for (int format : formats)
            caps.supportsRenderTextureFormat[format] = true;
    }

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Objects.push_back(shader);
        LogCapture quiet;
        EXPECT_TRUE(shader->SetScriptText(text)) << text;
        return shader;
    }

    Material* MakeMaterial(Shader* shader, int customQueue = -1)
    {
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        m_Objects.push_back(material);
        material->SetCustomRenderQueue(customQueue);
        return material;
    }

    // A renderer drawing the materials at (0, 0, z), listed visible in the cull.
    LoggingRenderer& AddRenderer(const char* name, std::initializer_list<Material*> materials, float z = 5.0f)
    {
        m_Renderers.push_back(std::make_unique<LoggingRenderer>(name));
        LoggingRenderer& renderer = *m_Renderers.back();
        for (Material* material : materials)
            renderer.materials.push_back(PPtr<Material>(material));
        VisibleNode node;
        node.worldMatrix.SetTranslate(Vector3f(0.0f, 0.0f, z));
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.renderer = &renderer;
        m_Nodes.push_back(node);
        return renderer;
    }

    // The cull record over the renderers added so far; nodes point into it.
    CameraCullData& Cull()
    {
        cullData.visibleNodes.assign(m_Nodes.data(), m_Nodes.data() + m_Nodes.size());
        cullData.culled = true;
        return cullData;
    }

    void BuildRecords()
    {
        Cull();
        camera->GetRenderLoop().PrepareCameraData();
        BuildRenderObjects(camera->GetRenderLoop(), cullData);
    }

    void Render() { RenderLoopDispatch(camera->GetRenderLoop(), Cull()); }

    // The draw lines of the log, without property and light lines.
    static std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        for (const std::string& line : DrawLog())
        {
            if (line.find(":Render") != std::string::npos || line.find(":Batch") != std::string::npos ||
                line.rfind("Renderable", 0) == 0)
                draws.push_back(line);
        }
        return draws;
    }

    static int Count(const std::string& wanted)
    {
        int count = 0;
        for (const std::string& line : DrawLog())
            count += line == wanted;
        return count;
    }

    Camera* camera = nullptr;
    CameraCullData cullData;
    std::vector<Renderable*> m_Renderables;

private:
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<LoggingRenderer>> m_Renderers;
    std::vector<VisibleNode> m_Nodes;
};

// Logs its queue when the loop runs it.
class LoggingRenderable : public Renderable
{
public:
    explicit LoggingRenderable(int queue) : queue(queue) {}
    void RenderRenderable(const CameraCullData&, ShaderGlobalState&) override
    {
        DrawLog().push_back("Renderable " + std::to_string(queue));
    }
    int queue;
};

// A shader text that does not build: the shader is left unsupported, with no programs of its own.
inline const char* const kUnbuildableShaderText = "Shader \"Unbuildable\" {";

// A built-in shader object of the resource file, given the text: made under its built-in instance ID on
// first use, so nothing is read from disk, and kept until the engine stops, since a destroyed
// built-in would be looked for in the resource file. A test that builds programs on its own device
// gives it kUnbuildableShaderText again before that device goes.
inline Shader* SetBuiltinShaderText(const char* file, const std::string& text)
{
    const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, file);
    Shader* shader = dynamic_cast<Shader*>(FindLiveObject(id));
    if (shader == nullptr)
        shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
    LogCapture quiet;
    shader->SetScriptText(text);
    return shader;
}
inline Shader* SetBuiltinDepthNormalsShaderText(const std::string& text)
{
    return SetBuiltinShaderText("Camera-DepthNormalTexture.shader", text);
}
