// A deferred-shading camera drawing on Mesa: G-buffer, one point light and the composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightData.h"
#include "Runtime/Cameras/RenderLoops/Tests/MesaLoopTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// Passes the mesh normal on without transforming it, which equals the world normal as long as the
// quads are not rotated.
const char* const kQuadVertex =
    "in highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "out highp vec3 normal;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; normal = _glesNormal; }";

// White albedo in target 0, the world normal mapped to [0, 1] in target 2 and no light yet (1 in
// the exponential encoding, alpha marking the pixel) in target 3.
const std::string kGBufferShader =
    "Shader \"Test/GBuffer\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " +
    GLES3Pass("Tags { \"LightMode\" = \"Deferred\" }", kQuadVertex,
              "in highp vec3 normal;\nlayout(location = 0) out mediump vec4 albedo;\n"
              "layout(location = 1) out mediump vec4 specular;\nlayout(location = 2) out mediump vec4 normals;\n"
              "layout(location = 3) out mediump vec4 light;\nvoid main() { albedo = vec4(1.0); specular = vec4(0.0);\n"
              "normals = vec4(normalize(normal) * 0.5 + 0.5, 1.0); light = vec4(1.0); }") +
    "} }";

// Pass 0 multiplies the accumulation by the light's exponential encoding over the albedo; pass 1
// decodes the accumulation over the camera target where a deferred object wrote it.
const std::string kLightShader =
    "Shader \"Test/DeferredLight\" { Properties { _SrcBlend (\"\", Float) = 1 _DstBlend (\"\", Float) = 0 } SubShader { " +
    GLES3Pass("ZWrite Off Blend [_SrcBlend] [_DstBlend]",
              "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesVertex.xy; }",
              "uniform highp sampler2D _CameraGBufferTexture0;\nuniform highp vec4 _LightColor;\nin highp vec2 uv;\n"
              "layout(location = 0) out mediump vec4 color;\n"
              "void main() { color = vec4(exp2(-_LightColor.rgb * texture(_CameraGBufferTexture0, uv).rgb), 1.0); }") +
    GLES3Pass("ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha",
              "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }",
              "uniform highp sampler2D _LightBuffer;\nin highp vec2 uv;\nlayout(location = 0) out mediump vec4 color;\n"
              "void main() { highp vec4 c = texture(_LightBuffer, uv);\n"
              "color = c.a > 0.5 ? vec4(-log2(max(c.rgb, vec3(1e-4))), 1.0) : vec4(0.0); }") +
    "} }";

// The light every deferred light entry of these tests is: a point light one unit in front of the
// camera, lighting every layer but the third.
enum
{
    // Used as a bit index: ~(1u << 3) is 0xFFFFFFF7, which has bit 3 clear and the rest set.
    kUnlitLayer = 3
};
// Through the encoding and back: red 0.5 multiplies the accumulation by exp2(-0.5), about 0.707,
// and -log2 of that gives 0.5 again, so the target holds about 128. Green comes to 64 and blue to
// 255.
const ColorRGBA kLightColor(0.5f, 0.25f, 1.0f, 1.0f);
Material* s_LightMaterial = nullptr;

// Fills in the same light whatever entry it gets, so the position and range here have to agree by
// hand with those in AddPointLight.
bool SetupTestLight(const ActiveLight&, ShaderGlobalState&, DeferredLightData& out)
{
    out.type = 2;
    out.range = 10.0f;
    out.localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
    // The inverse of the matrix above: one moves by +1 along z, the other by -1. Moving the light
    // means changing both.
    out.worldToLight.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
    out.finalColor = kLightColor;
    out.cullingMask = ~(1u << kUnlitLayer);
    return true;
}

class DeferredShadingMesaTest : public MesaLoopTest
{
protected:
    // Returns false if the device does not start or the copy shader is not supported; the tests
    // then return without failing. Shaders must be built after this call, since the capability is
    // read while they are built.
    bool StartDeferred()
    {
        if (!Start())
            return false;
        m_SavedDeferredShading = GetGraphicsCaps().supportsDeferredShading;
        // The device layer leaves deferred shading off, which drops "Deferred" passes as shaders build.
        GetGraphicsCaps().supportsDeferredShading = true;
        // A deferred camera draws into an intermediate target copied into its own at the end.
        m_UsedBlitCopy = true;
        if (!SetBuiltinShaderText("Internal-BlitCopy.shader", ReadBuiltinShader("Internal-BlitCopy.shader"))->IsSupported())
            return false;
        LightingHooks hooks;
        hooks.setupDeferredLight = &SetupTestLight;
        // The material is looked up when the loop asks for it, so a test may set it after this.
        // Other paths keep the material they came with.
        hooks.validateDeferredLightMaterial = [](int path, Material*& material) {
            if (path == 3)
                material = s_LightMaterial;
        };
        // Has to be the same mask as the one SetupTestLight gives the light, so that layer 3 is
        // excluded in both places.
        hooks.collectLightCullingMasks = [](dynamic_array<uint32_t>& masks) { masks.push_back(~(1u << kUnlitLayer)); };
        SetLightingHooks(hooks);
        return true;
    }

    void TearDown() override
    {
        // The hooks go first, so no loop can ask for the light material once it is cleared.
        SetLightingHooks(LightingHooks());
        s_LightMaterial = nullptr;
        GetGraphicsCaps().supportsDeferredShading = m_SavedDeferredShading;
        MesaLoopTest::TearDown();
    }

    // A perspective deferred-shading camera (90 degrees) drawing into a target cleared to green.
    Camera* MakeDeferredCamera()
    {
        Camera* camera = MakeCamera();
        camera->SetOrthographic(false);
        // At 90 degrees half the view's height equals the distance, so at distance 2 the camera
        // sees four units from bottom to top.
        camera->SetFieldOfView(90.0f);
        camera->SetRenderingPath(3);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
        camera->SetTargetTexture(MakeTarget());
        return camera;
    }

    void AddPointLight()
    {
        ActiveLight light;
        light.type = kActiveLightPoint;
        light.range = 10.0f;
        light.position = Vector3f(0.0f, 0.0f, 1.0f);
        light.intersectsNear = light.intersectsFar = true;
        CullData().activeLights.lights.push_back(light);
    }

    bool m_SavedDeferredShading = false;
};

struct Expected
{
    // Index of the pixel, row * kSize + column; the reads multiply it by 4 to get to its bytes.
    size_t pixel;
    int r, g, b;
    const char* what;
};
} // namespace

TEST_F(DeferredShadingMesaTest, OnePointLightLightsItsLayersQuadAndLeavesTheExcludedOneAndTheBackground)
{
    if (!StartDeferred())
        return;
    Camera* camera = MakeDeferredCamera();
    ASSERT_EQ(3, camera->GetRenderingPath());
    s_LightMaterial = MakeMaterial(MakeShader(kLightShader));
    Material* gbuffer = MakeMaterial(MakeShader(kGBufferShader));
    // At distance 2 the left quad covers pixels 4 to 7 of rows 4 to 11, the right one 8 to 11.
    AddQuad(gbuffer, true, 2.0f);
    // The layer is set before Cull() gathers the scene. Apart from the side, it is all that
    // differs from the left quad.
    AddQuad(gbuffer, false, 2.0f).layer = kUnlitLayer;
    AddPointLight();

    camera->Render(Cull(), GetShaderGlobalState(), kRenderIfDisabled | kRenderSetupTargets);
    // A frame that Render left open is ended before the target is read back, so the reading sees
    // finished drawing.
    if (GetGfxDevice().IsInsideFrame())
        GetGfxDevice().EndFrame();
    const std::vector<uint8_t> rgba = mesa.ReadTexture(camera->GetTargetTexture()->GetTextureID(), kSize, kSize);
    // There are three outcomes, not two: the excluded quad's accumulation stays at 1, and -log2(1)
    // is 0, so it composes as black with alpha 1, while pixels no deferred object wrote get alpha
    // 0 and keep the green clear.
    const Expected expected[] = {{8 * kSize + 5, 128, 64, 255, "lit by the light's colour over white albedo"},
                                 {8 * kSize + 10, 0, 0, 0, "a deferred object the light excludes stays unlit"},
                                 {0, 0, 255, 0, "the background keeps the camera's clear"},
                                 {8 * kSize + 14, 0, 255, 0, "beside the quads too"}};
    for (const Expected& e : expected)
    {
        EXPECT_NEAR(e.r, rgba[e.pixel * 4 + 0], 3) << e.what;
        EXPECT_NEAR(e.g, rgba[e.pixel * 4 + 1], 3) << e.what;
        EXPECT_NEAR(e.b, rgba[e.pixel * 4 + 2], 3) << e.what;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount()) << "the G-buffer went back to the pool";
    camera->SetTargetTexture(nullptr);
}

TEST_F(DeferredShadingMesaTest, TheDepthNormalsOfTheGBufferMatchTheForwardOnesOfTheSameQuad)
{
    if (!StartDeferred())
        return;
    m_UsedCombine = true;
    ASSERT_TRUE(SetBuiltinShaderText("Internal-CombineDepthNormals.shader",
                                     ReadBuiltinShader("Internal-CombineDepthNormals.shader"))
                    ->IsSupported());
    ASSERT_TRUE(SetBuiltinDepthNormalsShaderText(ReadBuiltinShader("Camera-DepthNormalTexture.shader"))->IsSupported());
    Camera* camera = MakeDeferredCamera();
    camera->SetDepthTextureMode(2);
    s_LightMaterial = MakeMaterial(MakeShader(kLightShader));
    AddQuad(MakeMaterial(MakeShader(kGBufferShader)), true, 2.0f);
    AddPointLight();
    ShaderGlobalState& passState = GetShaderGlobalState();

    camera->Render(Cull(), passState, kRenderIfDisabled | kRenderSetupTargets);
    if (GetGfxDevice().IsInsideFrame())
        GetGfxDevice().EndFrame();
    // The deferred loop publishes its texture in the global sheet under this name, so the test
    // takes it from there and not from the camera.
    const auto& textures = passState.sheet.GetTextures();
    const auto bound = textures.find(FastPropertyName("_CameraDepthNormalsTexture"));
    ASSERT_NE(textures.end(), bound);
    const std::vector<uint8_t> deferred = mesa.ReadTexture(bound->second.texEnv->texture, kSize, kSize);

    // Path 1 draws the depth-normals texture from the object itself instead of from a G-buffer.
    // UpdateDepthTextures is enough for that, so there is no second Render.
    camera->SetRenderingPath(1);
    camera->UpdateDepthTextures(Cull(), passState);
    ASSERT_NE(nullptr, camera->GetDepthNormalsTexture());
    const std::vector<uint8_t> forward = mesa.ReadTexture(camera->GetDepthNormalsTexture()->GetTextureID(), kSize, kSize);
    // Blue holds the coarse part of the depth and alpha the next 1/255 of it: blue 51 with alpha 0
    // and blue 50 with alpha 255 both give 0.2. That is why decoded depths are compared and not
    // bytes.
    const auto depthAt = [](const std::vector<uint8_t>& rgba, size_t pixel) {
        return (rgba[pixel * 4 + 2] + rgba[pixel * 4 + 3] / 255.0f) / 255.0f;
    };
    // Two pixels inside the left quad and one in the background corner, so the values for empty
    // pixels must agree too.
    for (const size_t pixel : {size_t(8 * kSize + 5), size_t(5 * kSize + 6), size_t(0)})
    {
        EXPECT_NEAR(forward[pixel * 4 + 0], deferred[pixel * 4 + 0], 2) << "normal x, pixel " << pixel;
        EXPECT_NEAR(forward[pixel * 4 + 1], deferred[pixel * 4 + 1], 2) << "normal y, pixel " << pixel;
        EXPECT_NEAR(depthAt(forward, pixel), depthAt(deferred, pixel), 0.01f) << "depth, pixel " << pixel;
    }
    // The comparison above would also pass if both textures were wrong in the same way; this ties
    // the depth to a known value.
    EXPECT_NEAR(0.2f, depthAt(deferred, 8 * kSize + 5), 0.01f) << "2 of the far plane's 10";
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());
    camera->CleanupAfterRender();
    camera->SetTargetTexture(nullptr);
}
