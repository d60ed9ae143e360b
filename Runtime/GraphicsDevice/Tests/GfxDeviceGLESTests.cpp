/*
 * Checks the GLES graphics device by comparing the GL calls recorded by a fake GL with the calls
 * expected. The fixture puts its own entries in the shell interface table, then a test makes a
 * device through Create(), which also empties the call list, applies state and compares. Blend()
 * builds state objects from a prefix of bytes, so a test spells out just those that matter to it.
 * Expected lists often hold only the difference from what is already applied, so the order of
 * steps within a test is part of the check.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

namespace
{
// The shell's answers are kept at namespace scope because the lambdas that return them capture
// nothing.
int s_ShellAPI = 0;
bool s_ShellHasContext = true;
// Where the shell's finish of a held-back present is recorded, among the GL calls.
std::vector<std::string>* s_ShellCalls = nullptr;

// The GLES device on the recording GL, with a shell that always has a context.
class GfxDeviceGLESTest : public FakeGLTest
{
protected:
    // Copies the current shell table, replaces two entries and installs the result, so the other
    // entries stay as they were. The fake GL comes first, before anything can create a device.
    void SetUp() override
    {
        FakeGLTest::SetUp();
        s_ShellAPI = 0;
        s_ShellHasContext = true;
        GfxShellInterface shell = GetGfxShellInterface();
        shell.getSelectedRenderingAPI = [] { return s_ShellAPI; };
        shell.createContextGLES = [](int) { return s_ShellHasContext; };
        SetGfxShellInterface(&shell);
    }

    // The device goes first, so that its destruction still finds the shell entries and the fake GL
    // in place.
    void TearDown() override
    {
        device.reset();
        SetGfxShellInterface(nullptr);
        FakeGLTest::TearDown();
    }

    // Drops the calls made while creating the device, so a test's expected list starts with its
    // own first call.
    void Create()
    {
        device.reset(CreateGfxDeviceGLES(kGfxLevelESLast));
        ASSERT_NE(nullptr, device);
        fake.ClearCalls();
    }

    // Overlays the given bytes on a default state and returns the device's object for it. As the
    // tests use them, byte 0 is the write mask, bytes 4 to 7 are the blend factors, 8 and 9 the
    // blend operations and 10 the alpha test. The list may hold at most 12 values, each fitting in
    // a byte; Blend({}) gives the default itself.
    const DeviceBlendState* Blend(std::initializer_list<int> bytes)
    {
        GfxBlendState state;
        // The default writes all four channels (15) with one/zero factors, which the device treats
        // as blending off. The array must be at least as large as GfxBlendState, since the memcpy
        // below reads sizeof(state) bytes from it.
        uint8_t raw[12] = {15, 0, 0, 0, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0, 0, 0, 0};
        std::copy(bytes.begin(), bytes.end(), raw);
        memcpy(&state, raw, sizeof(state));
        return device->CreateBlendState(state);
    }

    struct Deleter
    {
        void operator()(GfxDeviceGLES* d) const { ZOLVA_DELETE(d, kMemGfxDevice); }
    };
    std::unique_ptr<GfxDeviceGLES, Deleter> device;
};
}

// Pairs the API number the shell reports with the expected level, renderer and log line: 2 gives
// level 1 on the ES 2.0 renderer, while 3, 5 and 0 give levels 2, 4 and 5 on the 3.x renderer.
// Those three share one log line, so the level check is what tells them apart.
TEST_F(GfxDeviceGLESTest, LevelAndRendererFromTheShellsAPI)
{
    struct Case
    {
        int api;
        int level;
        int renderer;
        const char* line;
    };
    const Case cases[] = {{3, 2, kGfxRendererOpenGLES3x, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"},
                          {2, 1, kGfxRendererOpenGLES20, "OPENGL LOG: Creating OpenGL ES 2.0 graphics device\n"},
                          {5, 4, kGfxRendererOpenGLES3x, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"},
                          {0, 5, kGfxRendererOpenGLES3x, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"}};
    for (const Case& c : cases)
    {
        s_ShellAPI = c.api;
        // The capabilities are global, so they are reset to keep the previous row's values out of
        // this one.
        GetGraphicsCaps() = GraphicsCaps();
        LogCapture log;
        device.reset(CreateGfxDeviceGLES(kGfxLevelESLast));
        ASSERT_NE(nullptr, device) << c.api;
        EXPECT_EQ(c.renderer, device->GetRenderer()) << c.api;
        EXPECT_EQ(c.level, device->GetContext()->GetLevel()) << c.api;
        // The type stays the level asked for, whatever API the shell reports.
        EXPECT_EQ(kGfxLevelESLast, device->GetContext()->GetType()) << c.api;
        EXPECT_NE(std::string::npos, log.Text().find(c.line)) << c.api << ": " << log.Text();
        EXPECT_TRUE(device->IsInitialised());
        EXPECT_TRUE(device->UsesOpenGLConventions());
        // Without this the next row's reset() would create its device while this one was still
        // alive, since the argument is evaluated before the old pointer is deleted.
        device.reset();
    }
}

// Calls the factory directly, since Create() asserts that there is a device. The refusal is a null
// return together with a log message.
TEST_F(GfxDeviceGLESTest, NoDeviceWithoutAShellContext)
{
    s_ShellHasContext = false;
    LogCapture log;
    EXPECT_EQ(nullptr, CreateGfxDeviceGLES(kGfxLevelESLast));
    EXPECT_NE(std::string::npos, log.Text().find("no graphics context"));
}

TEST_F(GfxDeviceGLESTest, StateObjectsAreDeduplicated)
{
    Create();
    // Later counts are relative to this one, so states the device made for itself do not matter.
    const size_t before = device->GetBlendStateCount();
    const DeviceBlendState* a = Blend({15, 0, 0, 0, kBlendSrcAlpha, kBlendOneMinusSrcAlpha});
    EXPECT_EQ(a, Blend({15, 0, 0, 0, kBlendSrcAlpha, kBlendOneMinusSrcAlpha}));
    EXPECT_NE(a, Blend({7, 0, 0, 0, kBlendSrcAlpha, kBlendOneMinusSrcAlpha}));
    // Three requests with two distinct states: the repeat adds nothing, the write mask of 7 adds
    // the second.
    EXPECT_EQ(before + 2, device->GetBlendStateCount());

    GfxDepthState depth;
    EXPECT_EQ(device->CreateDepthState(depth), device->CreateDepthState(depth));
    depth.depthFunc = kFuncAlways;
    EXPECT_NE(device->CreateDepthState(GfxDepthState()), device->CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    EXPECT_EQ(device->CreateStencilState(stencil), device->CreateStencilState(stencil));
    GfxRasterState raster;
    raster.depthBias = 3;
    EXPECT_EQ(device->CreateRasterState(raster), device->CreateRasterState(raster));
    // Making state objects issues no GL calls; GL is touched when an object is set.
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GfxDeviceGLESTest, BlendCallSequences)
{
    Create();
    // No glColorMask is expected, because the write mask of 15 is already in force on a new
    // device.
    device->SetBlendState(Blend({15, 0, 0, 0, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOne}), 0);
    EXPECT_EQ((std::vector<std::string>{Call("glEnable", {GL_BLEND}),
                                        Call("glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}),
                                        Call("glBlendEquationSeparate", {GL_FUNC_ADD, GL_FUNC_ADD})}),
              fake.calls);

    fake.ClearCalls();
    // Turning blending off sends neither factors nor equations, as GL ignores them while GL_BLEND
    // is disabled.
    device->SetBlendState(Blend({}), 0);
    EXPECT_EQ((std::vector<std::string>{Call("glDisable", {GL_BLEND})}), fake.calls);

    fake.ClearCalls();
    device->SetBlendState(Blend({}), 0);
    EXPECT_TRUE(fake.calls.empty());

    // Only the write mask changes: one glColorMask, nothing else.
    fake.ClearCalls();
    device->SetBlendState(Blend({kColorWriteR | kColorWriteA}), 0);
    EXPECT_EQ((std::vector<std::string>{Call("glColorMask", {1, 0, 0, 1})}), fake.calls);
}

// An unsupported max operation leaves out glBlendEquationSeparate, while the enable and the
// factors still go to GL. The capability is cleared after Create() and before Blend(), so it holds
// both when the state object is made and when it is set.
TEST_F(GfxDeviceGLESTest, MinMaxWithoutSupportSetsFactorsOnly)
{
    Create();
    GetGraphicsCaps().hasBlendMinMax = false;
    device->SetBlendState(Blend({15, 0, 0, 0, kBlendOne, kBlendOne, kBlendOne, kBlendOne, kBlendOpMax, kBlendOpMax}), 0);
    EXPECT_EQ((std::vector<std::string>{Call("glEnable", {GL_BLEND}),
                                        Call("glBlendFuncSeparate", {GL_ONE, GL_ONE, GL_ONE, GL_ONE})}),
              fake.calls);
}

// With a write mask of 0 the factors asked for are replaced by one/zero, so blending stays off and
// glColorMask is the only call. The alpha test has to survive the replacement, because discarding
// fragments still affects depth and stencil.
TEST_F(GfxDeviceGLESTest, NoColourWritesUseTheNoColourState)
{
    Create();
    device->SetBlendState(Blend({0, 0, 0, 0, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOne, 0, 0, kFuncLess}), 0);
    const GfxBlendState& applied = device->GetCurrentBlendState()->sourceState;
    EXPECT_EQ(0, applied.renderTargetWriteMask);
    EXPECT_EQ(kBlendOne, applied.srcBlend);
    EXPECT_EQ(kBlendZero, applied.dstBlend);
    EXPECT_EQ(kFuncLess, applied.alphaTest);
    EXPECT_EQ((std::vector<std::string>{Call("glColorMask", {0, 0, 0, 0})}), fake.calls);
}

// One object is set with two references, so the drop is decided when it is set and not when it is
// made. At 0.005 the applied state has no alpha test, at 0.02 it keeps kFuncGreater; the cut-off
// lies between the two.
TEST_F(GfxDeviceGLESTest, WeakAlphaTestsAreDropped)
{
    Create();
    GetGraphicsCaps().gles.dropWeakAlphaTest = true;
    const DeviceBlendState* greater = Blend({15, 0, 0, 0, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0, 0, kFuncGreater});
    device->SetBlendState(greater, 0.005f);
    EXPECT_EQ(kFuncDisabled, device->GetCurrentBlendState()->sourceState.alphaTest);
    device->SetBlendState(greater, 0.02f);
    EXPECT_EQ(kFuncGreater, device->GetCurrentBlendState()->sourceState.alphaTest);
}

TEST_F(GfxDeviceGLESTest, DepthAndStencilSequences)
{
    Create();
    GfxDepthState depth;
    device->SetDepthState(device->CreateDepthState(depth));
    EXPECT_EQ((std::vector<std::string>{Call("glEnable", {GL_DEPTH_TEST}), Call("glDepthFunc", {GL_LESS}),
                                        Call("glDepthMask", {1})}),
              fake.calls);
    fake.ClearCalls();
    // With the test disabled neither the function nor the mask is sent: GL writes no depth while
    // GL_DEPTH_TEST is off.
    depth.depthFunc = kFuncDisabled;
    device->SetDepthState(device->CreateDepthState(depth));
    EXPECT_EQ((std::vector<std::string>{Call("glDisable", {GL_DEPTH_TEST})}), fake.calls);

    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.stencilFailOpFront = kStencilOpZero;
    stencil.stencilZFailOpFront = kStencilOpInvert;
    // The back face is left at its defaults, always pass and keep, but shares the reference and
    // both masks with the front.
    const DeviceStencilState* object = device->CreateStencilState(stencil);
    fake.ClearCalls();
    device->SetStencilState(object, 3);
    // glStencilOpSeparate takes stencil fail, depth fail and pass in that order, hence zero,
    // invert, replace.
    EXPECT_EQ((std::vector<std::string>{Call("glEnable", {GL_STENCIL_TEST}),
                                        Call("glStencilFuncSeparate", {GL_FRONT, GL_EQUAL, 3, 0x0F}),
                                        Call("glStencilOpSeparate", {GL_FRONT, GL_ZERO, GL_INVERT, GL_REPLACE}),
                                        Call("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 3, 0x0F}),
                                        Call("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}),
                                        Call("glStencilMask", {0xF0})}),
              fake.calls);
    fake.ClearCalls();
    // The reference is compared along with the object: 3 again sends nothing, while 4 sends the
    // functions anew.
    device->SetStencilState(object, 3);
    EXPECT_TRUE(fake.calls.empty());
    device->SetStencilState(object, 4);
    EXPECT_EQ(1u, fake.Count("glStencilFuncSeparate(" + std::to_string(GL_FRONT) + ", " + std::to_string(GL_EQUAL) + ", 4"));
}

TEST_F(GfxDeviceGLESTest, RasterBiasAndForcedCulling)
{
    Create();
    GfxRasterState raster;
    raster.depthBias = 1;
    // The global bias is added when a raster state is set: 1 + 1.5 is applied as 2, the fraction
    // being dropped. The slope factor, the first argument of glPolygonOffset, stays 0.
    device->SetGlobalDepthBias(1.5f, 0.0f);
    device->SetRasterState(device->CreateRasterState(raster));
    EXPECT_EQ(2, device->GetCurrentRasterState()->sourceState.depthBias);
    EXPECT_EQ((std::vector<std::string>{Call("glPolygonOffset", {0, 2}), Call("glEnable", {GL_POLYGON_OFFSET_FILL})}),
              fake.calls);
    device->SetGlobalDepthBias(0.0f, 0.0f);

    fake.ClearCalls();
    // Forcing takes effect at once, without waiting for the next raster state.
    device->SetForceCullMode(kCullOff);
    EXPECT_EQ(1u, fake.Count(Call("glDisable", {GL_CULL_FACE})));
    GfxRasterState front;
    front.cullMode = kCullFront;
    device->SetRasterState(device->CreateRasterState(front));
    EXPECT_EQ(kCullOff, device->GetCurrentRasterState()->sourceState.cullMode);
    EXPECT_EQ(0u, fake.Count("glCullFace"));

    // A value of -1 lifts the force and brings back the cull mode last asked for, so the device
    // has to remember the requested state beside the applied one.
    device->SetForceCullMode(-1);
    EXPECT_EQ(kCullFront, device->GetCurrentRasterState()->sourceState.cullMode);
    EXPECT_EQ(1u, fake.Count(Call("glCullFace", {GL_FRONT})));
}

// glClear obeys the write masks, so the red-only mask would leave the other channels uncleared.
// Clear() opens the colour and depth masks first and does not put the blend state back: afterwards
// the current state writes all channels.
TEST_F(GfxDeviceGLESTest, ClearWritesEveryChannel)
{
    Create();
    device->SetBlendState(Blend({kColorWriteR}), 0);
    fake.ClearCalls();
    const float color[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    EXPECT_EQ((std::vector<std::string>{Call("glColorMask", {1, 1, 1, 1}), Call("glDepthMask", {1}),
                                        Call("glClearColor", {1, 0, 0, 1}), Call("glClearDepthf", {1}),
                                        Call("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT})}),
              fake.calls);
    EXPECT_EQ(kColorWriteAll, device->GetCurrentBlendState()->sourceState.renderTargetWriteMask);
}

// The winding is the exclusive or of the two flags: the first turns it to counter-clockwise, the
// second back to clockwise. Repeating a flag's value sends nothing.
TEST_F(GfxDeviceGLESTest, FrontFaceFollowsBothFlags)
{
    Create();
    device->SetInvertCulling(true);
    device->SetUserBackfaceMode(true);
    device->SetUserBackfaceMode(true);
    EXPECT_EQ((std::vector<std::string>{Call("glFrontFace", {GL_CCW}), Call("glFrontFace", {GL_CW})}), fake.calls);
}

TEST_F(GfxDeviceGLESTest, ViewportAndScissor)
{
    Create();
    const int viewport[4] = {1, 2, 30, 40};
    device->SetViewport(viewport);
    device->SetScissorRect(viewport);
    // An equal rectangle is still sent again, but GL_SCISSOR_TEST is switched only when its state
    // changes.
    device->SetScissorRect(viewport);
    device->DisableScissor();
    device->DisableScissor();
    EXPECT_EQ((std::vector<std::string>{Call("glViewport", {1, 2, 30, 40}), Call("glEnable", {GL_SCISSOR_TEST}),
                                        Call("glScissor", {1, 2, 30, 40}), Call("glScissor", {1, 2, 30, 40}),
                                        Call("glDisable", {GL_SCISSOR_TEST})}),
              fake.calls);
    int rect[4];
    device->GetViewport(rect);
    EXPECT_EQ(30, rect[2]);
    EXPECT_FALSE(device->IsScissorEnabled());
}

TEST_F(GfxDeviceGLESTest, TransformsAndFixedFunctionValues)
{
    Create();
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 0, 0));
    view.SetTranslate(Vector3f(0, 0, -5));
    projection.SetScale(Vector3f(2, 2, 1));
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
    // Setting the view resets the world matrix to identity, so a caller has to set the view first
    // and the world after it, as the second SetWorldMatrix() below does.
    device->SetViewMatrix(view);
    EXPECT_TRUE(device->GetWorldMatrix().IsIdentity(0.0f));
    EXPECT_TRUE(device->GetWorldViewMatrix().Equals(view, 0.0f));
    // Elements 12 to 14 hold the translation. Projection times view keeps the z of -5, as the z
    // scale is 1, and puts the x scale of 2 in element 0.
    const Matrix4x4f& viewProjection = device->GetBuiltinParamValues().matrices[kShaderMatViewProj];
    EXPECT_EQ(-5.0f, viewProjection[14]);
    EXPECT_EQ(2.0f, viewProjection[0]);
    device->SetWorldMatrix(world);
    EXPECT_EQ(1.0f, device->GetWorldViewMatrix()[12]);

    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.5f}, diffuse[4] = {1, 1, 1, 0.25f};
    device->SetLighting(true, false, 0);
    // Shininess is clamped to the range 0 to 1 and multiplied by 128, so 0.5 becomes 64.
    for (auto [shininess, stored] : {std::pair{2.0f, 128.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.5f, 64.0f}})
    {
        device->SetMaterial(ambient, diffuse, ambient, ambient, shininess);
        device->BeforeDrawCall();
        const Vector4f* vectors = device->GetBuiltinParamValues().vectors;
        EXPECT_EQ(stored, vectors[kShaderVecFFMatShininess].x) << shininess;
        // The ambient alpha comes out as 1 although 0.5 was passed; the diffuse alpha is kept.
        EXPECT_EQ(1.0f, vectors[kShaderVecFFMatAmbient].w);
        EXPECT_EQ(0.25f, vectors[kShaderVecFFMatDiffuse].w);
    }

    GfxFogParams fog;
    fog.mode = 1;
    // Linear fog divides by end minus start, which is zero here, so the last two parameters must
    // come out as 0. The density terms are still filled: 2 x 1.2011224 = 2.4022448 and 2 x
    // 1.442695 = 2.88539.
    fog.start = fog.end = 10.0f;
    fog.density = 2.0f;
    device->EnableFog(fog);
    device->BeforeDrawCall();
    const Vector4f params = device->GetBuiltinParamValues().vectors[kShaderVecFFFogParams];
    EXPECT_FLOAT_EQ(2.0f * 1.2011224f, params.x);
    EXPECT_FLOAT_EQ(2.0f * 1.442695f, params.y);
    EXPECT_EQ(0.0f, params.z);
    EXPECT_EQ(0.0f, params.w);
}

TEST_F(GfxDeviceGLESTest, ContextStatesPerKey)
{
    Create();
    GfxContextGLES& context = *device->GetContext();
    EXPECT_EQ(1u, context.GetContextCount());
    // The first use of a key adds a context state to the one the device started with; using it
    // again adds none.
    device->RestoreDefaultState(0x1000);
    fake.ClearCalls();
    device->RestoreDefaultState(0x1000);
    EXPECT_EQ(2u, context.GetContextCount());
    // The same key again still rebuilds the GL cache.
    EXPECT_EQ(1u, fake.Count(Call("glUseProgram", {0})));
    // The master key's state has existed since Create(), so returning to it leaves the count at 2.
    device->RestoreDefaultState(GfxContextGLES::kMasterContextKey);
    EXPECT_EQ(2u, context.GetContextCount());
    EXPECT_EQ(uintptr_t(GfxContextGLES::kMasterContextKey), context.GetCurrentKey());
}

TEST_F(GfxDeviceGLESTest, InvalidStateRecoversAndFramesAdvanceThePool)
{
    Create();
    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(device->IsDeviceReady());
    EXPECT_TRUE(device->HandleInvalidState());
    // Read beforehand and compared relatively, so the test does not depend on the number the
    // manager starts from.
    const uint32_t frame = GetBufferManagerGLES().GetFrame();
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    fake.ClearCalls();
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    EXPECT_EQ(frame + 1, GetBufferManagerGLES().GetFrame());
    // Ending the frame discards two attachments of the draw framebuffer in one call. The text
    // stops before the attachment list, which is not compared.
    EXPECT_EQ(1u, fake.Count("glInvalidateFramebuffer(" + std::to_string(GL_DRAW_FRAMEBUFFER) + ", 2, "));
}

// The shell may still hold the previous frame's present back: a frame asks it to finish once,
// when it first binds its target, before any of its pixels are drawn (and not at BeginFrame,
// so that the work before the first draw overlaps the rasterising of the previous frame).
TEST_F(GfxDeviceGLESTest, AFrameFinishesTheShellsPresentBeforeItsFirstPixels)
{
    Create();
    // The shell's entry writes into the fake's own list, so its place among the GL calls can be
    // compared.
    s_ShellCalls = &fake.calls;
    GfxShellInterface shell = GetGfxShellInterface();
    shell.finishPresentGLES = [] { s_ShellCalls->push_back("finishPresent"); };
    SetGfxShellInterface(&shell);
    const float red[4] = {1, 0, 0, 1};
    // The second frame shows that the request is renewed for each frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        fake.ClearCalls();
        device->BeginFrame();
        EXPECT_EQ(0u, fake.Count("finishPresent"));
        device->Clear(kGfxClearColor, red, 1.0f, 0);
        device->Clear(kGfxClearColor, red, 1.0f, 0);
        ASSERT_EQ(1u, fake.Count("finishPresent"));
        const auto finish = std::find(fake.calls.begin(), fake.calls.end(), "finishPresent");
        // The opening bracket matters: without it glClearColor and glClearDepthf would match too.
        const auto clear = std::find_if(fake.calls.begin(), fake.calls.end(),
                                        [](const std::string& call) { return call.rfind("glClear(", 0) == 0; });
        EXPECT_LT(finish, clear);
        device->EndFrame();
        EXPECT_EQ(1u, fake.Count("finishPresent"));
    }
    // The list belongs to this test's fixture, so the pointer must not outlive it.
    s_ShellCalls = nullptr;
}
