#include <gtest/gtest.h>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

using namespace Quorvel;

namespace
{
const char* const kTintedProgram =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint; }\n"
    "#endif\n";

// A real pass on the GLES device over Mesa: the variant is compiled on first use, its
// uniform comes from the material's sheet, and the cached blend state masks a channel.
class PassApplyMesaTest : public testing::Test
{
protected:
    enum { kSize = 16 };

    void SetUp() override
    {
        if (!m_Context.Create(3))
        {
            if (m_Context.IsDisplayUnavailable())
                GTEST_SKIP() << "no EGL display for a headless context: " << m_Context.GetFailureReason();
            FAIL() << m_Context.GetFailureReason();
        }
        ASSERT_TRUE(m_Context.MakeCurrent()) << m_Context.GetFailureReason();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES::SetPlatformFunctions(nullptr);
        SetGfxShellInterface(nullptr);
        LogCapture log;
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        ASSERT_NE(nullptr, device);
        SetGfxDevice(device);

        ApiGLES& api = device->GetApi();
        api.gl.glGenRenderbuffers(1, &m_Renderbuffer);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        api.gl.glGenFramebuffers(1, &m_Framebuffer);
        api.BindFramebuffer(kFramebufferDraw, m_Framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        const int viewport[4] = {0, 0, kSize, kSize};
        device->SetViewport(viewport);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    void TearDown() override
    {
        if (device)
        {
            device->GetApi().DeleteFramebuffer(m_Framebuffer);
            device->GetApi().gl.glDeleteRenderbuffers(1, &m_Renderbuffer);
            SetGfxDevice(nullptr);
            ZOLVA_DELETE(device, kMemGfxDevice);
            GetGraphicsCaps() = m_SavedCaps;
        }
        m_Context.Destroy();
    }

    uint32_t Pixel(int x, int y)
    {
        ApiGLES& api = device->GetApi();
        api.BindFramebuffer(kFramebufferRead, m_Framebuffer);
        uint8_t rgba[4] = {};
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    GfxDeviceGLES* device = nullptr;

private:
    HeadlessGLESContext m_Context;
    GraphicsCaps m_SavedCaps;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
};
}

TEST_F(PassApplyMesaTest, AppliedPassDrawsWithTheSheetsTintAndItsColorMask)
{
    Program* vertex = ZOLVA_NEW(Program, kMemShader)(1, kShaderStageVertex);
    vertex->AddSubProgram(ZOLVA_NEW(SubProgram, kMemShader)(kTintedProgram, nullptr));
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    pass->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();
    pass->state.cull = BoundFloat(kCullOff);
    pass->state.colorMask = BoundFloat(0.0f, FastPropertyName("_MesaColorMask").index);

    PropertySheet* material = ZOLVA_NEW(PropertySheet, kMemShader)();
    material->SetVector(FastPropertyName("_Tint"), Vector4f(1, 1, 0, 1));
    material->SetFloat(FastPropertyName("_MesaColorMask"), float(kColorWriteR | kColorWriteB | kColorWriteA));
    ShaderGlobalState global;
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    defaults->SetFloat(FastPropertyName("_MesaColorMask"), float(kColorWriteAll));
    dynamic_array<int32_t> shaderProperties;
    pass->state.CollectStateProperties(*defaults, shaderProperties);
    const int32_t key = ShaderState::ComputeStateKey(shaderProperties, material, global);
    pass->state.GetOrCreateDeviceStates(key, material, global);

    // Program parameters are named through the property registry while the variant compiles.
    SetShaderPropertyNameInterner(&FastPropertyName::FindOrInit);
    const ChannelAssigns* channels = pass->ApplyPass(key, material, global, nullptr, 0);
    SetShaderPropertyNameInterner(nullptr);
    ASSERT_NE(nullptr, channels);
    ASSERT_NE(nullptr, vertex->GetSubProgram(0)->GetGpuProgram());
    EXPECT_TRUE(device->IsShaderActive(kShaderStageVertex));

    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    VertexBuffer* vertices = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vertices, 0, 0, sizeof(triangle), triangle);
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), *channels);

    // Yellow tint with green masked off: red over the black clear.
    EXPECT_EQ(0xFF0000FFu, Pixel(kSize / 2, kSize / 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    pass->Release();
    defaults->Release();
    material->Release();
}
