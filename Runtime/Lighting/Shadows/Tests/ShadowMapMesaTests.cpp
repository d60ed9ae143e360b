// Shadow maps drawn on Mesa and read back: a directional light's depth over a plane with a cube
// on it, and the six faces of a point light's cube.
#include "Runtime/Lighting/Shadows/Tests/ShadowMapTestSupport.h"

#include <cmath>
#include <memory>

#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"

namespace
{
// A caster drawn as the box of its bounds (around its world position), both faces.
class BoxCasterRenderer : public CasterTestRenderer
{
public:
    using CasterTestRenderer::CasterTestRenderer;

    bool Render(int, const ChannelAssigns& channels) override
    {
        const Vector3f& e = bounds.m_Extent;
        // Each face: its four corners as signs of the extent.
        static const int kFaces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}};
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        for (const auto& face : kFaces)
        {
            for (const auto& corner : face)
                device.ImmediateVertex(corner[0] * e.x, corner[1] * e.y, corner[2] * e.z);
        }
        device.ImmediateEnd();
        return true;
    }
};

std::string GLES3Pass(const std::string& tags, const std::string& vertex, const std::string& fragment)
{
    return "Pass { " + tags + " Cull Off Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3#ifdef VERTEX\n#version 300 es\n" +
           vertex + "\n#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" + fragment +
           "\n#endif\n\" } } Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } }\n";
}

// The caster pass writes the distance to the light over its range into colour (point-light cubes
// keep it there); depth maps keep only the depth.
const std::string kMesaCasterShader =
    "Shader \"Test/MesaCaster\" { SubShader { " +
    GLES3Pass("Tags { \"LightMode\" = \"ShadowCaster\" }",
              "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
              "out highp vec3 world;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; world = (_Object2World * _glesVertex).xyz; }",
              "uniform highp vec4 _LightPositionRange;\nin highp vec3 world;\nlayout(location = 0) out mediump vec4 color;\n"
              "void main() { color = vec4(length(world - _LightPositionRange.xyz) * _LightPositionRange.w); }") +
    "} }";

// Copies the red channel of _MainTex into the target.
const std::string kSampleShader =
    "Shader \"Test/SampleRed\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { " +
    GLES3Pass("ZTest Always ZWrite Off",
              "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }",
              "uniform highp sampler2D _MainTex;\nin highp vec2 uv;\nlayout(location = 0) out highp vec4 color;\n"
              "void main() { color = vec4(texture(_MainTex, uv).r, 0.0, 0.0, 1.0); }") +
    "} }";
} // namespace

// The map tests' scene on the Mesa device: a 128 x 128 window, close fit, plain depth maps (so the
// read-back can sample them) and RGBA8 point-light cubes.
class ShadowMapMesaTest : public ShadowMapTest
{
protected:
    bool StartMesa()
    {
        m_Mesa = std::make_unique<MesaTextureDevice>();
        if (!m_Mesa->Start())
            return false;
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 512.0f;
        caps.hasNativeShadowMap = false;
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        Level().shadowProjection = 0;
        m_Caster = MakeMaterial(MakeShader(kMesaCasterShader));
        return true;
    }

    void StopDevice() override { m_Mesa.reset(); }

    BoxCasterRenderer& AddBox(const char* name, const Vector3f& position, const Vector3f& extent)
    {
        m_Boxes.push_back(std::make_unique<BoxCasterRenderer>(name, position, extent));
        m_Boxes.back()->materials.push_back(PPtr<Material>(m_Caster));
        return *m_Boxes.back();
    }

    void ReleaseCasters() override { m_Boxes.clear(); }

    // The red channel of a depth texture, sampled over a size x size colour target.
    std::vector<float> SampleDepth(RenderTexture& depth, int size)
    {
        Material* material = MakeMaterial(MakeShader(kSampleShader));
        material->SetTexture(FastPropertyName("_MainTex"), &depth);
        RenderTexture* target = GetTempRenderTextureManager()->GetTempBuffer(size, size, 0, 0, 0, 0, 1);
        EXPECT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
        GfxDevice& device = GetGfxDevice();
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        const ChannelAssigns* channels = material->SetPass(0, GetShaderGlobalState(), 0);
        EXPECT_NE(nullptr, channels);
        if (channels != nullptr)
            DrawBlitQuad(device, *channels, false, 1.0f, 1.0f);
        const std::vector<uint8_t> rgba = m_Mesa->ReadTexture(target->GetTextureID(), size, size);
        GetTempRenderTextureManager()->ReleaseTempBuffer(target);
        std::vector<float> red;
        for (size_t i = 0; i < rgba.size(); i += 4)
            red.push_back(float(rgba[i]) / 255.0f);
        return red;
    }

    // The RGBA8 bytes of one face of a cube render texture.
    std::vector<uint8_t> ReadFace(RenderTexture& cube, int face)
    {
        const int size = cube.GetDataWidth();
        std::vector<uint8_t> rgba(size_t(size) * size * 4);
        ApiGLES& api = m_Mesa->device->GetApi();
        GLuint framebuffer = 0;
        api.gl.glGenFramebuffers(1, &framebuffer);
        api.BindFramebuffer(kFramebufferRead, framebuffer);
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                      m_Mesa->device->GetNativeTextureID(cube.GetTextureID()), 0);
        api.gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        api.DeleteFramebuffer(framebuffer);
        return rgba;
    }

    std::unique_ptr<MesaTextureDevice> m_Mesa;
    Material* m_Caster = nullptr;

private:
    std::vector<std::unique_ptr<BoxCasterRenderer>> m_Boxes;
};

TEST_F(ShadowMapMesaTest, ADirectionalMapHoldsTheCubesDepthWhereItProjects)
{
    if (!StartMesa())
        return;
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0));
    AddBox("plane", Vector3f(0, 0, 10), Vector3f(4, 0.05f, 4));
    AddBox("cube", Vector3f(0, 2, 10), Vector3f(0.5f, 0.5f, 0.5f));
    Cull(camera);
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 10), 4.0f));
    ASSERT_NE(nullptr, map);
    const int size = map->GetDataWidth();
    ASSERT_GE(size, 64);
    const std::vector<float> depth = SampleDepth(*map, size);
    // Where a world point lands in the map, and its depth there.
    auto project = [&](const Vector3f& p) {
        const Vector3f s = matrices[0].MultiplyPoint3(p);
        const int x = int(s.x * float(size)), y = int(s.y * float(size));
        return std::make_pair(depth[size_t(y * size + x)], s.z);
    };
    const auto cubeTop = project(Vector3f(0.0f, 2.5f, 10.0f));
    EXPECT_NEAR(cubeTop.second, cubeTop.first, 0.02f) << "the cube's top where it projects";
    const auto plane = project(Vector3f(2.5f, 0.05f, 11.5f));
    EXPECT_NEAR(plane.second, plane.first, 0.02f) << "the plane beside it";
    EXPECT_LT(cubeTop.first + 0.05f, plane.first) << "the cube lies nearer the light";
    EXPECT_EQ(GLenum(GL_NO_ERROR), m_Mesa->device->GetApi().gl.glGetError());
    GetTempRenderTextureManager()->ReleaseTempBuffer(map);
}

TEST_F(ShadowMapMesaTest, APointLightRendersItsSixFaces)
{
    if (!StartMesa())
        return;
    Camera& camera = MakeShadowCamera();
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    point.SetRange(5.0f);
    point.SetShadowType(1);
    AddBox("east", Vector3f(2, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    AddBox("up", Vector3f(0, 2, 10), Vector3f(0.5f, 0.5f, 0.5f));
    Cull(camera);
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 10), 3.0f));
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(kTexDimCube, map->GetDimension());
    ASSERT_EQ(0, map->GetColorFormat()) << "packed into 8-bit RGBA on OpenGL ES";
    const int size = map->GetDataWidth();
    // The box in front of each face sits 1.5 away: 0.3 of the range; faces that see none keep the
    // clear value.
    const int expected[6] = {77, 255, 77, 255, 255, 255};
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> rgba = ReadFace(*map, face);
        const size_t centre = (size_t(size / 2) * size + size / 2) * 4;
        EXPECT_NEAR(expected[face], int(rgba[centre]), 6) << "face " << face;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), m_Mesa->device->GetApi().gl.glGetError());
    GetTempRenderTextureManager()->ReleaseTempBuffer(map);
}
