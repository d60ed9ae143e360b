#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"

// A quad of half extents (hx, hy) in its x-y plane, facing -z (towards a camera at the origin
// looking along +z), drawn in immediate mode.
class MesaQuadRenderer : public BaseRenderer
{
public:
    MesaQuadRenderer(Material* material, float hx, float hy) : BaseRenderer(kRendererMesh),
                                                               m_Material(material),
                                                               m_HX(hx),
                                                               m_HY(hy)
    {
    }
    bool Render(int, const ChannelAssigns& channels) override
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        const float corners[4][2] = {{-m_HX, -m_HY}, {-m_HX, m_HY}, {m_HX, m_HY}, {m_HX, -m_HY}};
        for (const auto& corner : corners)
        {
            device.ImmediateNormal(0.0f, 0.0f, -1.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        return true;
    }
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(m_Material); }
    void UpdateTransformInfo() override {}

    int layer = 0;

private:
    Material* m_Material;
    float m_HX, m_HY;
};

// A GLES3 pass with the given state and tags and its vertex and fragment sources.
inline std::string GLES3Pass(const std::string& tags, const std::string& vertex, const std::string& fragment)
{
    return "Pass { " + tags + " Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3#ifdef VERTEX\n#version 300 es\n" +
           vertex + "\n#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" + fragment +
           "\n#endif\n\" } } Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } }\n";
}

// Copies the red channel of _MainTex into the target.
inline const std::string kSampleShader =
    "Shader \"Test/SampleRed\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { " +
    GLES3Pass("ZTest Always ZWrite Off Cull Off",
              "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }",
              "uniform highp sampler2D _MainTex;\nin highp vec2 uv;\nlayout(location = 0) out mediump vec4 color;\n"
              "void main() { color = vec4(texture(_MainTex, uv).r, 0.0, 0.0, 1.0); }") +
    "} }";

// A Mesa device made current with a fresh texture pool, and the cameras, quads, shaders and
// materials of one test.
class MesaLoopTest : public testing::Test
{
protected:
    enum
    {
        kSize = 16
    };

    // The device, made current, and the texture pool; false (the test skipped or failed) without
    // a device.
    bool Start()
    {
        if (!mesa.Start())
            return false;
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        return true;
    }

    // Objects and pooled textures go while their device is still there.
    void TearDown() override
    {
        SetBuiltinDepthNormalsShaderText(kUnbuildableShaderText);
        if (m_UsedCombine)
        {
            if (Material* combine = GetCombineDepthNormalsMaterial())
                DestroySingleObject(combine);
            SetBuiltinShaderText("Internal-CombineDepthNormals.shader", kUnbuildableShaderText);
        }
        if (m_UsedBlitCopy)
        {
            if (Material* copy = GetBlitCopyMaterial())
                DestroySingleObject(copy);
            SetBuiltinShaderText("Internal-BlitCopy.shader", kUnbuildableShaderText);
        }
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediately(*it, false);
        GetRenderManager().SetCurrentCameraID(0);
        // The pool's textures go with this device; the engine's pool is made again empty.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
    }

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Objects.push_back(shader);
        EXPECT_TRUE(shader->SetScriptText(text));
        return shader;
    }

    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    // An orthographic camera at the origin looking along +z over x and y in [-1, 1], near 0.5,
    // far 10, current, drawing a kSize x kSize window.
    Camera* MakeCamera()
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Camera");
        m_Objects.insert(m_Objects.begin(), gameObject);
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(*gameObject, Camera::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetNear(0.5f);
        camera->SetFar(10.0f);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
        return camera;
    }

    // A quad covering the left (x < 0) or right half of the view at distance z.
    MesaQuadRenderer& AddQuad(Material* material, bool left, float z)
    {
        m_Renderers.push_back(std::make_unique<MesaQuadRenderer>(material, 0.5f, 1.0f));
        VisibleNode node;
        const Vector3f centre(left ? -0.5f : 0.5f, 0.0f, z);
        node.worldMatrix.SetTranslate(centre);
        node.worldAABB = AABB(centre, Vector3f(0.5f, 1.0f, 0.0f));
        node.renderer = m_Renderers.back().get();
        m_Nodes.push_back(node);
        return *m_Renderers.back();
    }

    // The cull record the tests add their lights to.
    CameraCullData& CullData() { return m_Cull; }

    CameraCullData& Cull()
    {
        m_Cull.visibleNodes.assign(m_Nodes.data(), m_Nodes.data() + m_Nodes.size());
        m_Cull.culled = true;
        return m_Cull;
    }

    // The red channel of texture sampled over a kSize x kSize colour target.
    std::vector<uint8_t> SampleRed(Texture* texture)
    {
        Material* material = MakeMaterial(MakeShader(kSampleShader));
        material->SetTexture(FastPropertyName("_MainTex"), texture);
        auto* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(target);
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
        GfxDevice& device = GetGfxDevice();
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        const ChannelAssigns* channels = material->SetPass(0, GetShaderGlobalState(), 0);
        EXPECT_NE(nullptr, channels);
        if (channels != nullptr)
            DrawBlitQuad(device, *channels, false, 1.0f, 1.0f);
        std::vector<uint8_t> rgba = mesa.ReadTexture(target->GetTextureID(), kSize, kSize);
        std::vector<uint8_t> red;
        for (size_t i = 0; i < rgba.size(); i += 4)
            red.push_back(rgba[i]);
        return red;
    }

    // A kSize x kSize colour render texture with a depth buffer, destroyed with the test.
    RenderTexture* MakeTarget()
    {
        auto* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(target);
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return target;
    }

    MesaTextureDevice mesa;
    std::vector<Object*> m_Objects;
    bool m_UsedBlitCopy = false;
    bool m_UsedCombine = false;

private:
    std::vector<std::unique_ptr<MesaQuadRenderer>> m_Renderers;
    std::vector<VisibleNode> m_Nodes;
    CameraCullData m_Cull;
};

// The text of a shipped built-in shader.
inline std::string ReadBuiltinShader(const char* file)
{
    std::ifstream stream(std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}
