#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Lighting/Shadows/ShadowMapRendering.h"
#include "Runtime/Lighting/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

// The logging loop device that also makes render surfaces, so shadow maps can be created, and logs
// the targets ("Target <face>"), viewports ("Viewport x y w h") and clears it is given.
class ShadowMapTestDevice : public LoopTestDevice
{
public:
    ShadowMapTestDevice()
    {
        for (RenderSurfaceBase* surface : {&m_BackColor, &m_BackDepth})
        {
            std::memset(surface, 0, sizeof(*surface));
            surface->backBuffer = true;
            surface->samples = 1;
        }
        m_BackColor.colorSurface = true;
        SetBackBufferColorSurface(&m_BackColor);
        SetBackBufferDepthSurface(&m_BackDepth);
    }

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int, int,
                                                uint32_t flags) override
    {
        return MakeSurface(texture, width, height, samples, flags, true);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int, int,
                                                uint32_t flags) override
    {
        return MakeSurface(texture, width, height, samples, flags, false);
    }
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override { surface = nullptr; }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        DrawLog().push_back("Target " + std::to_string(setup.cubeFace));
    }
    void SetViewport(const int* rect) override
    {
        DrawLog().push_back("Viewport " + std::to_string(rect[0]) + " " + std::to_string(rect[1]) + " " +
                            std::to_string(rect[2]) + " " + std::to_string(rect[3]));
    }
    void SetWireframe(bool wireframe) override { m_Wireframe = wireframe; }
    bool GetWireframe() const override { return m_Wireframe; }

private:
    RenderSurfaceBase* MakeSurface(TextureID texture, int width, int height, int samples, uint32_t flags, bool color)
    {
        auto surface = std::make_unique<RenderSurfaceBase>();
        std::memset(surface.get(), 0, sizeof(RenderSurfaceBase));
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->flags = flags;
        surface->colorSurface = color;
        m_Surfaces.push_back(std::move(surface));
        return m_Surfaces.back().get();
    }

    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
    std::vector<std::unique_ptr<RenderSurfaceBase>> m_Surfaces;
    bool m_Wireframe = false;
};

// The screen-space collector: a plain and a 5 × 5 filtered subshader, each with a program its
// quad logs.
inline const char* const kCollectorText = R"(Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader { Pass { Program "vp" { SubProgram { "collect" } } Program "fp" { SubProgram { "collect fragment" } } } }
SubShader { Tags { "ShadowmapFilter" = "PCF_5x5" }
	Pass { Program "vp" { SubProgram { "collect5x5" } } Program "fp" { SubProgram { "collect5x5 fragment" } } } }
})";

// A caster the renderer scene holds for the test's life, so that what the caster-culling callbacks
// reach through the scene's lists is real: unit-cube bounds around a position, one draw per
// material logged as "<name>:Render <subset>".
class CasterTestRenderer : public BaseRenderer
{
public:
    CasterTestRenderer(const char* name, const Vector3f& position, const Vector3f& extent)
        : BaseRenderer(kRendererMesh),
          name(name),
          bounds(position, extent)
    {
        m_CastShadows = 1;
        UpdateTransformInfo();
        m_Handle = GetRendererScene().AddRenderer(*this);
    }
    ~CasterTestRenderer() override
    {
        if (m_Handle >= 0 && GetRendererScenePtr() != nullptr)
            GetRendererScene().RemoveRenderer(m_Handle);
    }

    bool Render(int subsetIndex, const ChannelAssigns&) override
    {
        DrawLog().push_back(name + ":Render " + std::to_string(subsetIndex));
        return true;
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    uint32_t GetStaticBatchMeshID() const override { return staticBatchID; }
    void UpdateTransformInfo() override
    {
        m_WorldAABB = bounds;
        m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Extent);
        m_WorldMatrix.SetTranslate(bounds.m_Center);
    }
    void SetSceneHandle(int handle) override { m_Handle = handle; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    void SetKind(RendererKind kind) { m_RendererKind = kind; }

    std::string name;
    AABB bounds;
    std::vector<PPtr<Material>> materials;
    uint32_t staticBatchID = 0;

private:
    int m_Handle = -1;
};

// Shadow maps on the logging device: casters in the renderer scene, a camera looking along +z
// from the origin over a 1136 x 640 window, and its cull with the lights and their casters.
class ShadowMapTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        SetGfxDevice(&m_MapDevice);
        DrawLog().clear();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 512.0f;
        caps.maxTextureSize = 8192;
        caps.maxCubeMapSize = 2048;
        caps.maxRenderBufferSize = 8192;
        caps.npotRenderTextureSupport = 2;
        caps.hasNativeShadowMap = true;
        caps.hasShadowComparison = true;
        caps.supportsRenderTextureFormat[0] = true;
        caps.supportsRenderTextureFormat[3] = true;
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1136.0f, 640.0f));
    }

    void TearDown() override
    {
        // Caster jobs of lights no map was asked for still read the casters.
        cullData.SyncFences();
        ReleaseCasters();
        m_Casters.clear();
        for (auto it = m_ShaderObjects.rbegin(); it != m_ShaderObjects.rend(); ++it)
            DestroyObjectImmediately(*it, false);
        m_ShaderObjects.clear();
        // Pooled maps hold surfaces of this device.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderTexture::ReleaseAll();
        StopDevice();
        SetGfxDevice(&m_Device);
        DrawLog().clear();
        ShadowTest::TearDown();
    }

    // A fixture drawing on a device of its own lets its casters go first and its device last.
    virtual void ReleaseCasters() {}
    virtual void StopDevice() {}

    Shader* MakeShader(const std::string& text)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_ShaderObjects.push_back(shader);
        EXPECT_TRUE(shader->SetScriptText(text)) << text;
        return shader;
    }

    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        m_ShaderObjects.push_back(material);
        return material;
    }

    // A caster with one slot per material (the caster material when none is given).
    CasterTestRenderer& AddCaster(const char* name, const Vector3f& position, std::vector<Material*> materials = {},
                                  const Vector3f& extent = Vector3f(0.5f, 0.5f, 0.5f))
    {
        if (materials.empty())
            materials.push_back(CasterMaterial());
        m_Casters.push_back(std::make_unique<CasterTestRenderer>(name, position, extent));
        CasterTestRenderer& caster = *m_Casters.back();
        for (Material* material : materials)
            caster.materials.push_back(PPtr<Material>(material));
        return caster;
    }

    // A shader with a base and a shadow-caster pass, and one without the caster pass.
    Material* CasterMaterial()
    {
        if (m_CasterMaterial == nullptr)
            m_CasterMaterial = MakeMaterial(MakeShader(LoopShader(
                "Test/Caster", LoopPass("base", LightMode("ForwardBase")) + LoopPass("caster", LightMode("ShadowCaster")))));
        return m_CasterMaterial;
    }
    Material* PlainMaterial() { return MakeMaterial(MakeShader(LoopShader("Test/Plain", LoopPass("base", LightMode("ForwardBase"))))); }

    // Culls the camera's lights and their casters over the renderer scene's dynamic renderers.
    void Cull(Camera& camera)
    {
        RendererScene& scene = GetRendererScene();
        camera.FillCullingParameters(cullData.params);
        cullData.params.rendererLists[kDynamicRenderers] =
            RendererCullList{scene.GetDynamicBounds(), scene.GetDynamicNodes(), size_t(scene.GetDynamicCount())};
        SetupShadowCullData(camera, cullData.params, nullptr, -1, cullData.shadowCullData);
        CullLights(cullData.params, cullData.shadowCullData, cullData.activeLights);
    }

    // The map of active light index for receivers in bounds, after Cull.
    RenderTexture* Render(int index, const MinMaxAABB& receivers)
    {
        ShadowCasterCull* cull = cullData.shadowCasterCulls.Find(index);
        return RenderShadowMap(cullData.shadowCullData, cullData.activeLights.lights[size_t(index)], cull, receivers,
                               GetShaderGlobalState(), matrices);
    }

    static MinMaxAABB Receivers(const Vector3f& center, float halfSize)
    {
        const Vector3f extent(halfSize, halfSize, halfSize);
        return MinMaxAABB(center - extent, center + extent);
    }

    static std::vector<std::string> Lines(const char* prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : DrawLog())
        {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    static std::vector<std::string> CasterDraws()
    {
        std::vector<std::string> lines;
        for (const std::string& line : DrawLog())
        {
            if (line.find(":Render") != std::string::npos || line.find(":Batch") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    ShadowMapTestDevice m_MapDevice;
    CameraCullData cullData;
    Matrix4x4f matrices[kMaxShadowCascades];

private:
    std::vector<Object*> m_ShaderObjects;
    std::vector<std::unique_ptr<CasterTestRenderer>> m_Casters;
    Material* m_CasterMaterial = nullptr;
};
