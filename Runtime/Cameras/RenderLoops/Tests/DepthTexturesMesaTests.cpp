/*
 * Renders small scenes through a Mesa OpenGL device and checks the pixels read back: depth and
 * depth-normals textures, a camera command buffer, a chain of image filters, and a depth texture
 * combined with a normals texture. The tests share one course: start the device and return if that
 * fails, install the built-in shaders needed, set up a camera, render, read a texture into bytes
 * and compare a few pixels. A pixel is addressed as row * kSize + column, times four in RGBA
 * reads. Temporary textures are let go before the fixture tears down.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"
#include "Runtime/Cameras/RenderLoops/Tests/MesaLoopTestSupport.h"

namespace
{
// An opaque shader whose shadow-caster pass writes depth only.
const std::string kCasterShader =
    "Shader \"Test/Caster\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " +
    GLES3Pass("Tags { \"LightMode\" = \"ShadowCaster\" }",
              "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }",
              "layout(location = 0) out mediump vec4 color;\nvoid main() { color = vec4(0.0); }") +
    "} }";

// A plain opaque shader drawing red.
const std::string kRedShader =
    "Shader \"Test/Red\" { SubShader { " +
    GLES3Pass("", "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                  "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }",
              "layout(location = 0) out mediump vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 0.0, 1.0); }") +
    "} }";

// Writes one minus the colour of _MainTex.
const std::string kInvertShader =
    "Shader \"Test/Invert\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { " +
    GLES3Pass("ZTest Always ZWrite Off Cull Off",
              "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }",
              "uniform highp sampler2D _MainTex;\nin highp vec2 uv;\nlayout(location = 0) out mediump vec4 color;\n"
              "void main() { color = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }") +
    "} }";

// The inverting filter's material while a test runs.
Material* s_InvertFilterMaterial = nullptr;

// The filter callback has no parameter for a material, so it comes from the file-level pointer,
// which is dereferenced here and must be set before the camera renders.
void InvertImageFilter(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    BlitWithMaterial(source, destination, *s_InvertFilterMaterial, -1, true, -1, GetShaderGlobalState());
}

// Draws with the built-in copy shader, so a test using this filter has to install that shader
// beforehand.
void CopyImageFilter(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    BlitCopy(source, destination, GetShaderGlobalState());
}

using DepthTexturesMesaTest = MesaLoopTest;
} // namespace

TEST_F(DepthTexturesMesaTest, TwoQuadsAreSampledBackFromTheDepthTextureNearestFirst)
{
    if (!Start())
        return;
    Camera* camera = MakeCamera();
    camera->SetDepthTextureMode(1);
    Material* caster = MakeMaterial(MakeShader(kCasterShader));
    AddQuad(caster, true, 2.0f);
    AddQuad(caster, false, 8.0f);

    camera->UpdateDepthTextures(Cull(), GetShaderGlobalState());
    RenderTexture* depth = camera->GetDepthTexture();
    ASSERT_NE(nullptr, depth);
    const std::vector<uint8_t> red = SampleRed(depth);
    // Row 8 crosses both quads: column 4 lies in the left one at distance 2, column 12 in the
    // right one at distance 8.
    const uint8_t nearQuad = red[8 * kSize + 4];
    const uint8_t farQuad = red[8 * kSize + 12];
    EXPECT_LT(nearQuad, farQuad) << "the nearer quad has the smaller depth";
    // Needed besides the comparison above: with the far quad missing, its pixel would read the
    // cleared depth, 255, and still be larger than the near one.
    EXPECT_LT(farQuad, 250) << "both quads were drawn in front of the cleared far depth";
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());

    camera->CleanupAfterRender();
    EXPECT_EQ(nullptr, camera->GetDepthTexture());
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount());
}

TEST_F(DepthTexturesMesaTest, AQuadFacingTheCameraIsEncodedWithTheNormalTowardsIt)
{
    if (!Start())
        return;
    ASSERT_TRUE(SetBuiltinDepthNormalsShaderText(ReadBuiltinShader("Camera-DepthNormalTexture.shader"))->IsSupported());
    Camera* camera = MakeCamera();
    camera->SetDepthTextureMode(2);
    // The depth-normals texture is drawn with the built-in shader set above; this one contributes
    // its RenderType tag, by which the replacement finds a matching subshader.
    Material* opaque = MakeMaterial(MakeShader(kCasterShader));
    AddQuad(opaque, true, 2.0f);
    AddQuad(opaque, false, 8.0f);

    camera->UpdateDepthTextures(Cull(), GetShaderGlobalState());
    RenderTexture* depthNormals = camera->GetDepthNormalsTexture();
    ASSERT_NE(nullptr, depthNormals);
    const std::vector<uint8_t> rgba = mesa.ReadTexture(depthNormals->GetTextureID(), kSize, kSize);
    // Blue is the coarse part of the depth and alpha adds up to one more step of 1/255. Blue 204
    // with alpha 0 decodes to 204 / 255 = 0.8, the far quad's depth.
    const auto depthAt = [&](size_t pixel) { return (rgba[pixel * 4 + 2] + rgba[pixel * 4 + 3] / 255.0f) / 255.0f; };
    for (const size_t pixel : {size_t(8 * kSize + 4), size_t(8 * kSize + 12)})
    {
        // A normal pointing straight at the camera has x and y of 0, which are stored as 0.5, or
        // about 128 in a byte.
        EXPECT_NEAR(128, rgba[pixel * 4 + 0], 2) << "normal x, pixel " << pixel;
        EXPECT_NEAR(128, rgba[pixel * 4 + 1], 2) << "normal y, pixel " << pixel;
    }
    EXPECT_NEAR(0.2f, depthAt(8 * kSize + 4), 0.01f) << "2 of the far plane's 10";
    EXPECT_NEAR(0.8f, depthAt(8 * kSize + 12), 0.01f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());
    camera->CleanupAfterRender();
}

TEST_F(DepthTexturesMesaTest, ACommandBufferAfterTheOpaqueObjectsBlitsATemporaryTextureIntoTheCameraTarget)
{
    if (!Start())
        return;
    Camera* camera = MakeCamera();
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    auto* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(target);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    camera->SetTargetTexture(target);
    Material* copy = MakeMaterial(MakeShader(ReadBuiltinShader("Internal-BlitCopy.shader")));

    auto* buffer = ZOLVA_NEW(RenderingCommandBuffer, kMemRenderer)("after opaque");
    CommandBufferRecorder record(*buffer);
    // While recording there is no texture yet, so the buffer refers to it by this index; the
    // render target and the blit source below resolve to the texture made under the same index
    // when the buffer runs.
    const int32_t red = FastPropertyName("_RedTemp").index;
    // No release is recorded for it, so giving the texture back is left to the camera, as the
    // count at the end checks.
    record.GetTemporaryRT(red, kSize, kSize, 0, 0, 0, 0, 1);
    RecordedTexture temporary;
    temporary.temporaryName = red;
    record.SetRenderTarget(temporary);
    const float redColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    record.ClearRenderTarget(1, redColor, 1.0f, 0);
    RecordedTexture cameraTarget;
    cameraTarget.builtinType = kBuiltinTargetCameraTarget;
    record.Blit(temporary, cameraTarget, copy->GetInstanceID(), -1);
    // At this event the blue clear has been done, so the red blit lands on top of it; at an
    // earlier one the clear could wipe it out.
    camera->GetCommandBuffers().AddCommandBuffer(kCameraEventAfterForwardOpaque, *buffer);
    // Drops the creating reference. The camera's list still holds the buffer, so it can be read
    // after rendering, until RemoveAll empties that list.
    buffer->Release();

    camera->Render(Cull(), GetShaderGlobalState(), kRenderIfDisabled);
    if (GetGfxDevice().IsInsideFrame())
        GetGfxDevice().EndFrame();
    const std::vector<uint8_t> rgba = mesa.ReadTexture(target->GetTextureID(), kSize, kSize);
    // The first, a middle and the last pixel, because the blit must reach the whole target.
    for (const size_t pixel : {size_t(0), size_t(8 * kSize + 8), size_t(kSize * kSize - 1)})
    {
        EXPECT_EQ(255, rgba[pixel * 4 + 0]) << pixel;
        EXPECT_EQ(0, rgba[pixel * 4 + 2]) << "the blue clear is covered, pixel " << pixel;
    }
    EXPECT_EQ(0u, buffer->GetTemporaryCount()) << "the camera gave its temporaries back";
    camera->GetCommandBuffers().RemoveAll();
    camera->SetTargetTexture(nullptr);
}

TEST_F(DepthTexturesMesaTest, TwoFiltersInvertTheSceneAndCopyItIntoTheCameraTarget)
{
    if (!Start())
        return;
    m_UsedBlitCopy = true;
    ASSERT_TRUE(SetBuiltinShaderText("Internal-BlitCopy.shader", ReadBuiltinShader("Internal-BlitCopy.shader"))->IsSupported());
    Camera* camera = MakeCamera();
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    RenderTexture* target = MakeTarget();
    camera->SetTargetTexture(target);
    AddQuad(MakeMaterial(MakeShader(kRedShader)), true, 2.0f);
    s_InvertFilterMaterial = MakeMaterial(MakeShader(kInvertShader));

    ImageFilter invert;
    invert.component = camera;
    invert.render = &InvertImageFilter;
    ImageFilter copy;
    copy.component = camera;
    copy.render = &CopyImageFilter;
    // With two filters the inverted picture needs a texture between them before the copy writes
    // the target; the in-use count below checks that it went back.
    camera->AddImageFilter(invert);
    camera->AddImageFilter(copy);

    camera->Render(Cull(), GetShaderGlobalState(), kRenderIfDisabled | kRenderSetupTargets);
    if (GetGfxDevice().IsInsideFrame())
        GetGfxDevice().EndFrame();
    const std::vector<uint8_t> rgba = mesa.ReadTexture(target->GetTextureID(), kSize, kSize);
    struct Expected
    {
        size_t pixel;
        uint8_t r, g, b;
    };
    // The red quad on the left turns cyan, the blue clear on the right yellow.
    const Expected expected[] = {{8 * kSize + 4, 0, 255, 255}, {8 * kSize + 12, 255, 255, 0}, {0, 0, 255, 255}, {kSize * kSize - 1, 255, 255, 0}};
    for (const Expected& e : expected)
    {
        // Channels are fully on or off, so one minus them is exact and no tolerance is needed: red
        // (255, 0, 0) becomes (0, 255, 255).
        EXPECT_EQ(e.r, rgba[e.pixel * 4 + 0]) << "pixel " << e.pixel;
        EXPECT_EQ(e.g, rgba[e.pixel * 4 + 1]) << "pixel " << e.pixel;
        EXPECT_EQ(e.b, rgba[e.pixel * 4 + 2]) << "pixel " << e.pixel;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount()) << "the filters gave their textures back";

    camera->RemoveImageFilter(invert);
    camera->RemoveImageFilter(copy);
    camera->SetTargetTexture(nullptr);
    // Unbinds the render target before the fixture tears down its textures; the filter's material
    // pointer is cleared so that it does not outlive the material.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    s_InvertFilterMaterial = nullptr;
}

TEST_F(DepthTexturesMesaTest, TheCombinedDepthNormalsMatchTheDepthNormalsEncoding)
{
    if (!Start())
        return;
    m_UsedCombine = true;
    ASSERT_TRUE(SetBuiltinShaderText("Internal-CombineDepthNormals.shader",
                                     ReadBuiltinShader("Internal-CombineDepthNormals.shader"))
                    ->IsSupported());
    // Deferred paths draw perspective cameras: 90 degrees, so the left quad at distance 2 covers
    // pixel 4 of row 8 and the right one at distance 8 pixel 8.
    Camera* camera = MakeCamera();
    camera->SetOrthographic(false);
    camera->SetFieldOfView(90.0f);
    camera->SetDepthTextureMode(1);
    Material* caster = MakeMaterial(MakeShader(kCasterShader));
    AddQuad(caster, true, 2.0f);
    // The view is 4 units wide at distance 2 and 16 at distance 8, so the same quad shrinks from
    // four pixels across to one.
    AddQuad(caster, false, 8.0f);
    ShaderGlobalState& passState = GetShaderGlobalState();
    camera->UpdateDepthTextures(Cull(), passState);
    ASSERT_NE(nullptr, camera->GetDepthTexture());

    // World normals facing the camera (-z), mapped to [0, 1].
    RenderTexture* normals = MakeTarget();
    // Clear works on the active target, so the test stops if the normals texture could not be made
    // active.
    ASSERT_TRUE(RenderTexture::SetActive(normals, 0, -1, 0));
    // Decoded as value * 2 - 1 this is (0, 0, -1).
    const float facing[4] = {0.5f, 0.5f, 0.0f, 1.0f};
    GetGfxDevice().Clear(1, facing, 1.0f, 0);
    // The combining step finds its inputs by name in the global state, so the normals are bound
    // here; the depth texture comes from UpdateDepthTextures above. Both must be in place before
    // the call.
    passState.sheet.SetTexture(FastPropertyName("_CameraNormalsTexture"), normals);

    RenderTexture* combined = CombineDepthNormals(camera->GetRenderLoop(), passState);
    ASSERT_NE(nullptr, combined);
    const std::vector<uint8_t> rgba = mesa.ReadTexture(combined->GetTextureID(), kSize, kSize);
    const auto depthAt = [&](size_t pixel) { return (rgba[pixel * 4 + 2] + rgba[pixel * 4 + 3] / 255.0f) / 255.0f; };
    for (const size_t pixel : {size_t(8 * kSize + 4), size_t(8 * kSize + 8)})
    {
        EXPECT_NEAR(128, rgba[pixel * 4 + 0], 2) << "normal x, pixel " << pixel;
        EXPECT_NEAR(128, rgba[pixel * 4 + 1], 2) << "normal y, pixel " << pixel;
    }
    EXPECT_NEAR(0.2f, depthAt(8 * kSize + 4), 0.01f) << "2 of the far plane's 10, as the depth-normals shader writes it";
    EXPECT_NEAR(0.8f, depthAt(8 * kSize + 8), 0.01f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), mesa.device->GetApi().gl.glGetError());
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    camera->CleanupAfterRender();
    // The depth texture is the camera's and the combined one was made through the render loop, so
    // each is let go by its owner, after the pixels have been read.
    camera->GetRenderLoop().CleanupAfterRendering();
}
