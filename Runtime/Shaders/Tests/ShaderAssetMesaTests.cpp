#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// A sprite-like shader: premultiplied blending, no culling or depth writes, a tint from the
// material. One GLES3 text carries both stages; the fragment program is empty.
const char* const kSpriteLikeShader = R"(Shader "Tests/SpriteLike" {
Properties { _Color ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		Blend One OneMinusSrcAlpha
		Program "vp" { SubProgram { "!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform vec4 _Color;
out vec4 color;
void main() { color = _Color; }
#endif
" } }
		Program "fp" { SubProgram { "!!GLES3" } }
	}
}
})";

// Probes of what a clear left behind, at the middle of the depth range. Pass 0 sets red where
// the depth buffer holds more than that, pass 1 sets green where the stencil is 0; neither
// writes depth or stencil. Programs for both OpenGL ES levels.
const char* const kProbePrograms = R"(
		Program "vp" {
			SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; gl_Position.z = 0.0; }
#endif
#ifdef FRAGMENT
void main() { gl_FragData[0] = vec4(1.0); }
#endif
" }
			SubProgram "gles3 " { "!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; gl_Position.z = 0.0; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
#endif
" }
		}
		Program "fp" { SubProgram "gles " { "!!GLES" } SubProgram "gles3 " { "!!GLES3" } }
)";

std::string ClearProbeShaderText()
{
    return std::string("Shader \"Tests/ClearProbe\" {\nSubShader {\n") +
           "\tPass {\n\t\tCull Off ZTest LEqual ZWrite Off ColorMask R" + kProbePrograms + "\t}\n" +
           "\tPass {\n\t\tCull Off ZTest Always ZWrite Off ColorMask G Stencil { Ref 0 Comp Equal }" + kProbePrograms +
           "\t}\n}\n}\n";
}

class ShaderAssetMesaTest : public MesaCurrentDeviceTest
{
};
}

TEST_F(ShaderAssetMesaTest, BuiltSpriteLikeShaderBlendsItsTintOverTheTarget)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(shader->SetScriptText(kSpriteLikeShader));
    EXPECT_EQ(3000, shader->GetRuntimeShader()->queue);

    Quorvel::PropertySheet* material = shader->CreatePropertySheet();
    material->SetVector(FastPropertyName("_Color"), Vector4f(0.5f, 0.0f, 0.0f, 0.5f));
    const ChannelAssigns* channels = shader->ApplyPass(0, 0, 0, material, GetShaderGlobalState());
    ASSERT_NE(nullptr, channels);

    VertexBuffer* vertices = DrawCoveringTriangle(*channels);

    // Half-transparent premultiplied red over opaque black.
    uint8_t rgba[4];
    PixelBytes(kSize / 2, kSize / 2, rgba);
    EXPECT_LE(std::abs(int(rgba[0]) - 128), 1);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(0, rgba[2]);
    EXPECT_EQ(255, rgba[3]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    material->Release();
    DestroySingleObject(shader);
}

namespace
{
// The target gains a depth-stencil buffer, and draws go through the full-screen orthographic
// projection that clearing with geometry uses.
class ClearShaderMesaTest : public ShaderAssetMesaTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ShaderAssetMesaTest::SetUp();
        if (device == nullptr || HasFatalFailure() || IsSkipped())
            return;
        // Each OpenGL ES level takes its own programs, so the device is made again at the level
        // under test; the target's framebuffer belongs to the context and survives.
        SetGfxDevice(nullptr);
        ZOLVA_DELETE(device, kMemGfxDevice);
        device = CreateGfxDeviceGLES(GfxDeviceLevelGL(GetParam()));
        ASSERT_NE(nullptr, device);
        SetGfxDevice(device);
        const int viewport[4] = {0, 0, kSize, kSize};
        device->SetViewport(viewport);
        ApiGLES& api = device->GetApi();
        api.gl.glGenRenderbuffers(1, &m_DepthStencil);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
        api.BindFramebuffer(kFramebufferDraw, GetTargetFramebuffer());
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
        ASSERT_TRUE(api.CheckFramebufferStatus(GetTargetFramebuffer(), kFramebufferReportIncomplete));
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
    }

    void TearDown() override
    {
        if (device != nullptr && m_DepthStencil != 0)
            device->GetApi().gl.glDeleteRenderbuffers(1, &m_DepthStencil);
        ShaderAssetMesaTest::TearDown();
    }

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetScriptText(text));
        return shader;
    }

    // The quad clearing with geometry draws: the unit square at depth -100, in one colour.
    void DrawPass(Shader* shader, int pass, Quorvel::PropertySheet* sheet, const float color[4])
    {
        const ChannelAssigns* channels = shader->ApplyPass(shader->GetActiveSubShaderIndex(), pass, 0, sheet, GetShaderGlobalState());
        ASSERT_NE(nullptr, channels);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        device->ImmediateColor(color[0], color[1], color[2], color[3]);
        device->ImmediateVertex(0, 0, -100);
        device->ImmediateVertex(0, 1, -100);
        device->ImmediateVertex(1, 1, -100);
        device->ImmediateVertex(1, 0, -100);
        device->ImmediateEnd();
    }

    // The unit square at depth 0 through the shader's first pass, in one colour, each corner's
    // texture coordinate equal to its position.
    void DrawTexturedQuad(Shader* shader, Quorvel::PropertySheet* sheet, const float color[4])
    {
        const ChannelAssigns* channels = shader->ApplyPass(shader->GetActiveSubShaderIndex(), 0, 0, sheet, GetShaderGlobalState());
        ASSERT_NE(nullptr, channels);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const float* corner : corners)
        {
            device->ImmediateColor(color[0], color[1], color[2], color[3]);
            device->ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device->ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device->ImmediateEnd();
    }

    // Every pixel equal to the first one, which is returned.
    uint32_t UniformPixel()
    {
        const std::vector<uint8_t> pixels = AllPixels();
        for (size_t i = 4; i < pixels.size(); i += 4)
        {
            if (!std::equal(pixels.begin(), pixels.begin() + 4, pixels.begin() + i))
            {
                ADD_FAILURE() << "pixel " << i / 4 << " differs from the first";
                break;
            }
        }
        return uint32_t(pixels[0]) << 24 | uint32_t(pixels[1]) << 16 | uint32_t(pixels[2]) << 8 | pixels[3];
    }

private:
    GLuint m_DepthStencil = 0;
};
}

TEST_P(ClearShaderMesaTest, EachPassWritesExactlyTheTargetPartsItsClearFlagsName)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    Shader* clear = MakeShader(ReadBuiltinShader("Internal-Clear.shader"));
    Shader* probe = MakeShader(ClearProbeShaderText());
    ASSERT_EQ(8, int(clear->GetRuntimeShader()->subShaders[clear->GetActiveSubShaderIndex()]->passes.size()));
    Quorvel::PropertySheet* sheet = clear->CreatePropertySheet();

    // 0.2, 0.4, 0.6, 0.8 as bytes; the old contents are black, depth 0 and stencil 5.
    const float clearColor[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const uint32_t clearedColor = 0x336699CCu;
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    for (int flags = 0; flags < 8; ++flags)
    {
        SCOPED_TRACE(flags);
        device->Clear(kGfxClearAll, black, 0.0f, 5);
        DrawPass(clear, flags, sheet, clearColor);
        const uint32_t colour = UniformPixel();
        EXPECT_EQ((flags & kGfxClearColor) ? clearedColor : 0x000000FFu, colour);

        DrawPass(probe, 0, sheet, white);
        DrawPass(probe, 1, sheet, white);
        const uint32_t probed = UniformPixel();
        const bool depthCleared = (probed >> 24) == 0xFF;
        const bool stencilCleared = ((probed >> 16) & 0xFF) == 0xFF;
        EXPECT_EQ((flags & kGfxClearDepth) != 0, depthCleared);
        EXPECT_EQ((flags & kGfxClearStencil) != 0, stencilCleared);
        EXPECT_EQ(colour & 0xFFFFu, probed & 0xFFFFu) << "blue and alpha untouched by the probes";
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    sheet->Release();
    DestroySingleObject(probe);
    DestroySingleObject(clear);
}

INSTANTIATE_TEST_SUITE_P(DeviceLevels, ClearShaderMesaTest, testing::Values(int(kGfxLevelES2), int(kGfxLevelESLast)));

namespace
{
class FontShaderMesaTest : public ClearShaderMesaTest
{
};
}

// The font shader takes its coverage from the texture's alpha: the vertex colour times the text
// colour, with that alpha scaled by the coverage, blended over the target.
TEST_P(FontShaderMesaTest, TheTextureAlphaScalesTheVertexColourTimesTheTextColour)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    ScopedTextureServices services;
    Shader* font = MakeShader(ReadBuiltinShader("Font.shader"));
    ASSERT_NE(nullptr, font->GetRuntimeShader());
    EXPECT_EQ(3000, font->GetRuntimeShader()->queue);
    Quorvel::PropertySheet* sheet = font->CreatePropertySheet();
    const uint8_t coverage = 128;
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, &coverage, 1, 1, 1, kTexFormatAlpha8, 1, 0, 0, 0);
    device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
    sheet->SetTextureID(FastPropertyName("_MainTex"), texture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    sheet->SetVector(FastPropertyName("_Color"), Vector4f(1.0f, 0.5f, 1.0f, 1.0f));

    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    const float vertexColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    DrawTexturedQuad(font, sheet, vertexColor);

    // Yellow times (1, 0.5, 1) at half coverage, over black.
    const uint32_t pixel = UniformPixel();
    EXPECT_LE(std::abs(int(pixel >> 24) - 128), 2);
    EXPECT_LE(std::abs(int((pixel >> 16) & 0xFF) - 64), 2);
    EXPECT_EQ(0u, (pixel >> 8) & 0xFF);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteTexture(texture);
    sheet->Release();
    DestroySingleObject(font);
}

INSTANTIATE_TEST_SUITE_P(DeviceLevels, FontShaderMesaTest, testing::Values(int(kGfxLevelES2), int(kGfxLevelESLast)));

namespace
{
class SpriteShaderMesaTest : public ClearShaderMesaTest
{
};
}

// The sprite shader draws the texture times the vertex colour, blended by that alpha over the
// target, in the transparent queue, with "_MainTex" as the renderer's block sets it.
TEST_P(SpriteShaderMesaTest, TheTextureTimesTheVertexColourBlendsByItsAlpha)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    ScopedTextureServices services;
    Shader* sprite = MakeShader(ReadBuiltinShader("Sprites-Default.shader"));
    ASSERT_NE(nullptr, sprite->GetRuntimeShader());
    EXPECT_EQ(3000, sprite->GetRuntimeShader()->queue);
    EXPECT_STREQ("Sprites/Default", sprite->GetName());
    Quorvel::PropertySheet* sheet = sprite->CreatePropertySheet();
    const uint8_t texel[4] = {255, 128, 0, 255};
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
    sheet->SetTextureID(FastPropertyName("_MainTex"), texture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);

    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    const float vertexColor[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    DrawTexturedQuad(sprite, sheet, vertexColor);

    // (1, 0.5, 0) at half alpha over blue.
    const uint32_t pixel = UniformPixel();
    EXPECT_LE(std::abs(int(pixel >> 24) - 128), 2);
    EXPECT_LE(std::abs(int((pixel >> 16) & 0xFF) - 64), 2);
    EXPECT_LE(std::abs(int((pixel >> 8) & 0xFF) - 128), 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteTexture(texture);
    sheet->Release();
    DestroySingleObject(sprite);
}

INSTANTIATE_TEST_SUITE_P(DeviceLevels, SpriteShaderMesaTest, testing::Values(int(kGfxLevelES2), int(kGfxLevelESLast)));

namespace
{
class GUIClipShaderMesaTest : public ClearShaderMesaTest
{
};
}

// Both GUI shaders cut their drawing to the visible rect: "_GUIClipTextureMatrix" maps the rect one
// texel inside "_GUIClipTexture", whose border is transparent. With the left half of the unit square
// visible, the left half of the target takes the drawing and the right half keeps the clear colour.
TEST_P(GUIClipShaderMesaTest, DrawingOutsideTheVisibleRectLeavesTheTargetAlone)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    ScopedTextureServices services;
    uint8_t clipTexels[16 * 16];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            clipTexels[y * 16 + x] = x != 0 && y != 0 && x != 15 && y != 15 ? 255 : 0;
    const TextureID clipTexture = device->CreateTextureID();
    device->UploadTexture2D(clipTexture, kTexDim2D, clipTexels, sizeof(clipTexels), 16, 16, kTexFormatAlpha8, 1, 0, 0, 0);
    device->SetTextureParams(clipTexture, kTexDim2D, 0, 1, 1, false, 0);
    // The visible rect (0, 0, 0.5, 1) in the drawing's coordinates.
    Matrix4x4f clipMatrix;
    clipMatrix.SetIdentity();
    clipMatrix.Get(0, 0) = 0.875f / 0.5f;
    clipMatrix.Get(1, 1) = 0.875f;
    clipMatrix.Get(0, 3) = clipMatrix.Get(1, 3) = 0.0625f;
    clipMatrix.Get(2, 2) = 0.0f;
    clipMatrix.Get(2, 3) = 1.0f;
    int matrixIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_GUIClipTextureMatrix", matrixIndex));
    device->GetBuiltinParamValues().SetMatrix(matrixIndex, clipMatrix);
    const uint8_t white[4] = {255, 255, 255, 255};
    const TextureID mainTexture = device->CreateTextureID();
    device->UploadTexture2D(mainTexture, kTexDim2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    device->SetTextureParams(mainTexture, kTexDim2D, 0, 1, 1, false, 0);

    for (const char* fileName : {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"})
    {
        SCOPED_TRACE(fileName);
        Shader* shader = MakeShader(ReadBuiltinShader(fileName));
        ASSERT_NE(nullptr, shader->GetRuntimeShader());
        Quorvel::PropertySheet* sheet = shader->CreatePropertySheet();
        sheet->SetTextureID(FastPropertyName("_MainTex"), mainTexture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
        // The engine binds the clip texture globally; the test's sheet stands in for that.
        sheet->SetTextureID(FastPropertyName("_GUIClipTexture"), clipTexture, 16, 16, 1.0f / 16, 1.0f / 16, 1.0f, 1.0f);
        const float blue[4] = {0, 0, 1, 1};
        device->Clear(kGfxClearAll, blue, 1.0f, 0);
        const float red[4] = {1, 0, 0, 1};
        DrawTexturedQuad(shader, sheet, red);

        const std::vector<uint8_t> pixels = AllPixels();
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* pixel = &pixels[size_t(kSize / 2 * kSize + x) * 4];
            const bool visible = x < kSize / 2;
            EXPECT_EQ(visible ? 255 : 0, pixel[0]) << "x " << x;
            EXPECT_EQ(visible ? 0 : 255, pixel[2]) << "x " << x;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
        sheet->Release();
        DestroySingleObject(shader);
    }

    device->DeleteTexture(mainTexture);
    device->DeleteTexture(clipTexture);
}

INSTANTIATE_TEST_SUITE_P(DeviceLevels, GUIClipShaderMesaTest, testing::Values(int(kGfxLevelES2), int(kGfxLevelESLast)));
