#include "Classes/Tests/ShellTestSupport.h"

#include <cstddef>
#include <unistd.h>

#include "Classes/Display/CMVideoSampling.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
struct Pixel
{
    uint8_t r, g, b, a;
};

Pixel ReadPixel(uint32_t framebuffer, int x, int y)
{
    Pixel p{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

void ExpectPixel(Pixel p, int r, int g, int b)
{
    EXPECT_NEAR(r, p.r, 1);
    EXPECT_NEAR(g, p.g, 1);
    EXPECT_NEAR(b, p.b, 1);
}
}

TEST(FrameStats, LayoutIsTheEngines)
{
    EXPECT_EQ(0u, offsetof(ZolvaFrameStats, u64a));
    EXPECT_EQ(72u, offsetof(ZolvaFrameStats, i32a));
    EXPECT_EQ(80u, offsetof(ZolvaFrameStats, u64b));
    EXPECT_EQ(88u, offsetof(ZolvaFrameStats, i32b));
    EXPECT_EQ(104u, offsetof(ZolvaFrameStats, u64c));
    EXPECT_EQ(112u, offsetof(ZolvaFrameStats, i32c));
    EXPECT_EQ(144u, sizeof(ZolvaFrameStats));
}

TEST(DisplaySurface, RecordLayoutIsFixed)
{
    EXPECT_EQ(0u, offsetof(ZolvaDisplaySurfaceBase, renderColorSurface));
    EXPECT_EQ(56u, offsetof(ZolvaDisplaySurfaceBase, renderWidth));
    EXPECT_EQ(72u, offsetof(ZolvaDisplaySurfaceBase, msaaSamples));
    EXPECT_EQ(92u, offsetof(ZolvaDisplaySurfaceBase, api));
    EXPECT_EQ(24u, sizeof(RenderingSurfaceParams));
}

TEST_F(ShellTest, SurfaceIsCreatedResizedAndRecreatedOnRequest)
{
    LaunchAndStart();
    DisplayConnection* display = controller->mainDisplay();
    ZolvaDisplaySurfaceGLES* s = display->surfaceGLES();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(apiOpenGLES2, s->api);
    EXPECT_NE(0u, s->systemFramebuffer);
    EXPECT_NE(0u, s->depthRenderbuffer);
    EXPECT_EQ(1024u, s->systemWidth);
    EXPECT_EQ(768u, s->systemHeight);
    // Same rendering and system size: the engine renders straight into the system buffer.
    EXPECT_EQ(0u, s->targetFramebuffer);
    EXPECT_EQ(s->systemFramebuffer, RenderingFramebufferGLES(s));
    const uint32_t systemFramebuffer = s->systemFramebuffer;

    // A rendering-resolution request waits for the next present.
    display->requestRenderingResolution(512, 384);
    EXPECT_EQ(1024u, s->renderWidth);
    display->present();
    EXPECT_EQ(512u, s->renderWidth);
    EXPECT_EQ(384u, s->renderHeight);
    EXPECT_NE(0u, s->targetFramebuffer);
    EXPECT_NE(0u, s->targetColorRT);
    EXPECT_EQ(systemFramebuffer, s->systemFramebuffer);
    EXPECT_EQ(GL_FRAMEBUFFER_COMPLETE, (glBindFramebuffer(GL_FRAMEBUFFER, s->targetFramebuffer), glCheckFramebufferStatus(GL_FRAMEBUFFER)));

    // 0 or -1 follows the system size again.
    display->requestRenderingResolution(-1, 0);
    display->present();
    EXPECT_EQ(1024u, s->renderWidth);
    EXPECT_EQ(768u, s->renderHeight);
    EXPECT_EQ(0u, s->targetFramebuffer);

    // A change of the view's size remakes the system buffer at the new size.
    UIDevice::current().setOrientation(1);
    EXPECT_EQ(768u, s->systemWidth);
    EXPECT_EQ(1024u, s->systemHeight);
    EXPECT_EQ(768u, s->renderWidth);

    // Without depth and stencil no depth buffer is made.
    RenderingSurfaceParams params{};
    params.noDepthStencil = 1;
    EXPECT_TRUE(display->recreateSurface(params));
    EXPECT_EQ(0u, s->depthRenderbuffer);

    // A size the driver cannot allocate leaves an incomplete framebuffer: reported, not success.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    params.renderWidth = maxSize + 1;
    params.renderHeight = 16;
    EXPECT_FALSE(display->recreateSurface(params));
    EXPECT_NE(std::string::npos, ConsoleText().find("is incomplete"));
}

TEST_F(ShellTest, MultisamplingRemakesColourAndDepthButNotTheSystemBuffer)
{
    engine.candidates[0] = 3;
    LaunchAndStart();
    ASSERT_EQ(apiOpenGLES3, ZolvaSelectedRenderingAPI());
    ASSERT_TRUE(IsMultisampleSupported());
    DisplayConnection* display = controller->mainDisplay();
    ZolvaDisplaySurfaceGLES* s = display->surfaceGLES();
    const uint32_t systemFramebuffer = s->systemFramebuffer;
    const uint32_t depth = s->depthRenderbuffer;

    RenderingSurfaceParams params{};
    params.msaaSamples = 4;
    display->recreateSurface(params);
    EXPECT_EQ(4, s->msaaSamples);
    EXPECT_NE(0u, s->msaaFramebuffer);
    EXPECT_EQ(s->msaaFramebuffer, RenderingFramebufferGLES(s));
    EXPECT_EQ(systemFramebuffer, s->systemFramebuffer);
    EXPECT_NE(0u, s->depthRenderbuffer);
    (void)depth;

    // The multisampled frame is resolved into the system buffer at present.
    engine.clearEachFrame = true;
    ZolvaRunFrame();
    ExpectPixel(ReadPixel(s->systemFramebuffer, 10, 10), 51, 102, 153);
}

TEST_F(ShellTest, PresentedFrameReadsBackWithTheRenderedPixels)
{
    engine.clearEachFrame = true;
    LaunchAndStart();
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    RunRefreshes(2);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 5), 51, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 760), 255, 0, 0);

    // From an off-screen target half the size (the engine asks for it; the next frame's surface
    // check applies it), the copy fills the whole system buffer.
    engine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(4);
    ASSERT_NE(0u, s->targetFramebuffer);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 1000, 10), 51, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 1000, 760), 255, 0, 0);
}

TEST_F(ShellTest, ScreenshotPngHoldsTheFrameTopRowFirst)
{
    engine.clearEachFrame = true;
    LaunchAndStart();
    const std::string path = ScratchPath("zolva-shell-screenshot-" + std::to_string(getpid()) + ".png");
    RequestScreenshot(path, 1);
    ASSERT_EQ(1, ZolvaScreenshotPending());
    RunRefreshes(2);
    EXPECT_EQ(0, ZolvaScreenshotPending());
    EXPECT_TRUE(StopScreenshotWriter());

    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ReadPNG(path, width, height, rgba));
    unlink(path.c_str());
    EXPECT_EQ(1024, width);
    EXPECT_EQ(768, height);
    const uint8_t* top = &rgba[(10 * width + 10) * 4];
    const uint8_t* bottom = &rgba[((height - 10) * width + 10) * 4];
    EXPECT_EQ(255, top[0]);
    EXPECT_EQ(0, top[2]);
    EXPECT_NEAR(51, bottom[0], 1);
    EXPECT_NEAR(102, bottom[1], 1);
    EXPECT_NEAR(153, bottom[2], 1);
}

TEST_F(ShellTest, UnwritableScreenshotIsReported)
{
    engine.clearEachFrame = true;
    LaunchAndStart();
    RequestScreenshot("/nonexistent-folder/shot.png", 1);
    RunRefreshes(2);
    EXPECT_FALSE(StopScreenshotWriter());
    EXPECT_NE(std::string::npos, ConsoleText().find("Failed to store screen shot"));
    // A name that exists but cannot take the file is no success either.
    for (const char* path : {"/nonexistent-folder/shot.png", "/tmp"})
        EXPECT_FALSE(ZolvaWriteLastFrame(path)) << path;
}

namespace
{
// The engine's OpenGL ES device on the shell's context, ending every frame as the player does
// (its end of frame binds its back buffer and invalidates its depth and stencil). With
// drawEachFrame the device clears its back buffer to the colour and the top half to topColor.
class DeviceEngine : public RecordingEngine
{
public:
    GfxDeviceGLES* device = nullptr;
    LowerResBlitTexture* blitTexture = nullptr;
    bool drawEachFrame = false;
    int antiAliasing = 0;

    int QualityAntiAliasing(int) override { return antiAliasing; }

    void StartEngineGraphics() override
    {
        GfxShellInterface shell = GetGfxShellInterface();
        shell.getSelectedRenderingAPI = [] { return int(ZolvaSelectedRenderingAPI()); };
        shell.createContextGLES = [](int) { return ZolvaGetMainGLESContext()->MakeCurrent(); };
        shell.releaseBlitShaderGLES = &ReleaseBlitShaderGLES;
        SetGfxShellInterface(&shell);
        GetGraphicsCaps() = GraphicsCaps();
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        SetGfxDevice(device);
        CreateTextureIdMap();
        RecordingEngine::StartEngineGraphics();
    }
    void RunPlayerLoop() override
    {
        device->BeginFrame();
        if (drawEachFrame)
        {
            device->Clear(kGfxClearColor, color, 1.0f, 0);
            const RenderSurfaceBase* target = device->GetBackBufferColorSurface();
            const int top[4] = {0, target->height / 2, target->width, target->height - target->height / 2};
            device->SetScissorRect(top);
            device->Clear(kGfxClearColor, topColor, 1.0f, 0);
            device->DisableScissor();
        }
        device->EndFrame();
        ZolvaFrameStats stats{};
        ZolvaPresentCallback(&stats);
    }
    void BindRecreatedSurface(void* colour, void* depth) override
    {
        RecordingEngine::BindRecreatedSurface(colour, depth);
        ShellEngine::BindRecreatedSurface(colour, depth);
    }
    LowerResBlitTexture* BlitTexture() override
    {
        if (blitTexture == nullptr)
            blitTexture = LowerResBlitTexture::Create(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
        return blitTexture;
    }
};

class ShellDeviceTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        deviceEngine.candidates[0] = 3;
        SetShellEngine(&deviceEngine);
    }
    void TearDown() override
    {
        if (deviceEngine.blitTexture != nullptr)
            Object::DeleteObject(deviceEngine.blitTexture);
        SetGfxDevice(nullptr);
        if (deviceEngine.device != nullptr)
            ZOLVA_DELETE(deviceEngine.device, kMemGfxDevice);
        DestroyTextureIdMap();
        SetGfxShellInterface(nullptr);
        ShellTest::TearDown();
    }
    DeviceEngine deviceEngine;
};
}

TEST_F(ShellDeviceTest, ShellFramebufferBindsKeepTheDeviceCacheTrue)
{
    LaunchAndStart();
    ASSERT_NE(nullptr, deviceEngine.device);
    ApiGLES& api = deviceEngine.device->GetApi();
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    // A resolution request gives the surface an off-screen target, so presenting binds both
    // slots to different framebuffers.
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(0u, s->targetFramebuffer);

    ZolvaStartFrameOnSurfaces(nullptr, nullptr);
    GLint draw = -1, read = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(GLuint(draw), api.GetFramebufferBinding(kFramebufferDraw));
    EXPECT_EQ(GLuint(read), api.GetFramebufferBinding(kFramebufferRead));
    EXPECT_EQ(s->targetFramebuffer, GLuint(draw));

    // Frames of the device between the shell's binds raise no GL error.
    EXPECT_EQ(std::string::npos, ConsoleText().find("OpenGLES error")) << ConsoleText();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(ShellDeviceTest, ShellBindsUnderADeviceThatKeepsReadAndDrawTogether)
{
    // The ES 2 level device binds both slots at once; the shell's copies still need them apart.
    deviceEngine.candidates[0] = 2;
    LaunchAndStart();
    ASSERT_FALSE(GetGraphicsCaps().gles.hasSeparateReadDrawFramebuffer);
    ApiGLES& api = deviceEngine.device->GetApi();
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(0u, s->targetFramebuffer);
    EXPECT_EQ(std::string::npos, ConsoleText().find("OpenGLES error")) << ConsoleText();

    // After a shell bind, the device's own bind is sent even to the name it bound last.
    ZolvaBindFramebufferGLES(0, s->targetFramebuffer);
    api.BindFramebuffer(kFramebufferDraw, 0);
    GLint draw = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(0, draw);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

namespace
{
RenderSurfaceGLES* Surface(void* record)
{
    return static_cast<RenderSurfaceGLES*>(record);
}

// The framebuffer the device recorded for a colour and depth pair; -1 when none.
GLuint FramebufferOf(GfxDeviceGLES& device, void* colour, void* depth)
{
    FramebufferSetupGLES setup;
    InitFramebufferSetupGLES(setup, Surface(colour), Surface(depth));
    GLuint framebuffer = 0;
    return device.GetFramebufferCache().FindFramebufferName(setup, framebuffer) ? framebuffer : GLuint(-1);
}
}

namespace
{
// The surface stands for the system colour buffer: its texture or its renderbuffer.
void ExpectSystemColour(GfxDeviceGLES& device, const ZolvaDisplaySurfaceGLES* s, const RenderSurfaceGLES* color)
{
    EXPECT_EQ(s->systemColorRenderbuffer, color->renderbuffer);
    if (s->systemColorTexture)
        EXPECT_EQ(s->systemColorTexture, device.GetNativeTextureID(TextureID(color->textureID)));
    else
        EXPECT_EQ(0u, color->textureID);
}
}

TEST_F(ShellDeviceTest, EngineSurfacesWrapTheShellsBuffers)
{
    LaunchAndStart();
    GfxDeviceGLES& device = *deviceEngine.device;
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    RenderSurfaceGLES* color = Surface(s->renderColorSurface);
    RenderSurfaceGLES* depth = Surface(s->renderDepthSurface);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);

    // Rendering at the system size: the pair is the system buffer's, and there is no system pair.
    // The system colour buffer is a BGRA texture on Mesa (it makes BGRA textures).
    ASSERT_NE(0u, s->systemColorTexture);
    EXPECT_EQ(0u, s->systemColorRenderbuffer);
    ExpectSystemColour(device, s, color);
    EXPECT_EQ(GLenum(s->colorFormat), color->format);
    EXPECT_EQ(1024, color->width);
    EXPECT_EQ(768, color->height);
    EXPECT_TRUE(color->colorSurface);
    EXPECT_TRUE(color->backBuffer);
    EXPECT_EQ(s->depthRenderbuffer, depth->renderbuffer);
    EXPECT_EQ(GLenum(s->depthFormat), depth->format);
    EXPECT_FALSE(depth->colorSurface);
    EXPECT_EQ(nullptr, s->systemColorBuffer);
    EXPECT_EQ(nullptr, s->systemDepthBuffer);
    EXPECT_EQ(s->systemFramebuffer, FramebufferOf(device, color, depth));

    // An off-screen target: the colour surface stands for its texture, the system pair appears.
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(0u, s->targetColorRT);
    EXPECT_EQ(color, s->renderColorSurface) << "records are reused";
    ASSERT_NE(0u, color->textureID);
    const uint64_t targetID = color->textureID;
    EXPECT_EQ(s->targetColorRT, device.GetNativeTextureID(targetID));
    EXPECT_EQ(512, color->width);
    EXPECT_EQ(384, color->height);
    EXPECT_EQ(s->targetFramebuffer, FramebufferOf(device, color, depth));
    RenderSurfaceGLES* systemColor = Surface(s->systemColorBuffer);
    RenderSurfaceGLES* systemDepth = Surface(s->systemDepthBuffer);
    ASSERT_NE(nullptr, systemColor);
    ASSERT_NE(nullptr, systemDepth);
    ExpectSystemColour(device, s, systemColor);
    EXPECT_EQ(1024, systemColor->width);
    EXPECT_EQ(1, systemColor->samples);
    EXPECT_EQ(uint32_t(kSurfaceNoStorage), systemDepth->flags);
    EXPECT_EQ(s->systemFramebuffer, FramebufferOf(device, systemColor, systemDepth));

    // Back at the system size without depth: the target's texture leaves the device's map, the
    // system pair is freed and forgotten, and the depth surface has no storage.
    deviceEngine.SetRequestedRenderingSize(0, 0);
    RenderingSurfaceParams params{};
    params.noDepthStencil = 1;
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(params));
    EXPECT_EQ(0u, s->targetColorRT);
    // The reused record's ID now names the system texture, where the system buffer is one.
    EXPECT_EQ(s->systemColorTexture, device.GetNativeTextureID(targetID));
    ExpectSystemColour(device, s, color);
    EXPECT_EQ(nullptr, s->systemColorBuffer);
    EXPECT_EQ(nullptr, s->systemDepthBuffer);
    EXPECT_EQ(uint32_t(kSurfaceNoStorage), Surface(s->renderDepthSurface)->flags);
    EXPECT_EQ(s->systemFramebuffer, FramebufferOf(device, color, s->renderDepthSurface));
    EXPECT_EQ(1u, device.GetFramebufferCache().GetCount());
}

TEST_F(ShellTest, WithoutTheEnginesDeviceNoSurfacesAreWrapped)
{
    LaunchAndStart();
    const ZolvaDisplaySurfaceBase* s = controller->mainDisplay()->surface();
    EXPECT_EQ(nullptr, s->renderColorSurface);
    EXPECT_EQ(nullptr, s->renderDepthSurface);
    EXPECT_EQ(nullptr, s->systemColorBuffer);
}

TEST_F(ShellDeviceTest, DeviceRendersIntoTheShellsBuffersAndTheCopyProgramPresentsTheTarget)
{
    deviceEngine.drawEachFrame = true;
    LaunchAndStart();
    GfxDeviceGLES& device = *deviceEngine.device;
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    RunRefreshes(2);
    // The device's back buffer is the display's system buffer: its clears land there.
    EXPECT_EQ(1024, device.GetBackBufferColorSurface()->width);
    EXPECT_EQ(s->systemColorRenderbuffer, static_cast<RenderSurfaceGLES*>(device.GetBackBufferColorSurface())->renderbuffer);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 5), 51, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 760), 255, 0, 0);

    // At a lower resolution the device renders into the off-screen target, and the copy program
    // fills the whole system buffer from it, with opaque alpha whatever the target holds.
    deviceEngine.color[3] = 0.5f;
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(0u, s->targetFramebuffer);
    EXPECT_EQ(512, device.GetBackBufferColorSurface()->width);
    EXPECT_EQ(s->targetColorRT, device.GetNativeTextureID(device.GetBackBufferColorSurface()->textureID));
    const Pixel target = ReadPixel(s->targetFramebuffer, 5, 5);
    EXPECT_NEAR(128, target.a, 1);
    const Pixel bottom = ReadPixel(s->systemFramebuffer, 1000, 10);
    ExpectPixel(bottom, 51, 102, 153);
    EXPECT_EQ(255, bottom.a);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 1000, 760), 255, 0, 0);

    // The blit texture stands for the target's texture at its size; the device is back on its
    // back buffer for the next frame.
    LowerResBlitTexture* blit = deviceEngine.blitTexture;
    ASSERT_NE(nullptr, blit);
    EXPECT_EQ(s->targetColorRT, device.GetNativeTextureID(blit->GetTextureID()));
    EXPECT_EQ(512, blit->GetDataWidth());
    EXPECT_EQ(384, blit->GetDataHeight());
    EXPECT_FLOAT_EQ(1.0f / 512.0f, blit->GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 384.0f, blit->GetTexelSizeY());
    EXPECT_EQ(device.GetBackBufferColorSurface(), device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(std::string::npos, ConsoleText().find("OpenGLES error")) << ConsoleText();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    // The blit texture only borrows the target's texture: its entry goes with it, the texture stays.
    const TextureID blitID = blit->GetTextureID();
    Object::DeleteObject(blit);
    deviceEngine.blitTexture = nullptr;
    EXPECT_EQ(GetTextureIdMap()->End(), GetTextureIdMap()->Find(blitID));
    EXPECT_EQ(GL_TRUE, glIsTexture(s->targetColorRT));
}

TEST_F(ShellDeviceTest, TargetsOnTheDisplaysFreedSurfacesFallBackToTheBackBuffer)
{
    LaunchAndStart();
    GfxDeviceGLES& device = *deviceEngine.device;
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(nullptr, s->systemColorBuffer);

    // The engine renders to the system pair, which the display then frees on its way back to
    // the system size: the device must not keep pointing at the freed records.
    RenderTargetSetup setup{};
    setup.color[0] = static_cast<RenderSurfaceBase*>(Surface(s->systemColorBuffer));
    setup.colorCount = 1;
    setup.depth = static_cast<RenderSurfaceBase*>(Surface(s->systemDepthBuffer));
    setup.cubeFace = -1;
    device.SetRenderTargets(setup);
    const float red[4] = {1, 0, 0, 1};
    device.Clear(kGfxClearColor, red, 1.0f, 0);
    deviceEngine.SetRequestedRenderingSize(0, 0);
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(RenderingSurfaceParams{}));
    ASSERT_EQ(nullptr, s->systemColorBuffer);
    EXPECT_EQ(device.GetBackBufferColorSurface(), device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(device.GetBackBufferDepthSurface(), device.GetActiveRenderDepthSurface());

    // The next clear reaches the system framebuffer, the back buffer again.
    ZolvaBindRecreatedSurface(s->renderColorSurface, s->renderDepthSurface);
    const float green[4] = {0, 1, 0, 1};
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 3, 3), 0, 255, 0);
}

namespace
{
struct BlitSourceCase
{
    int32_t api;
    float texelY;
};
}

TEST_F(ShellDeviceTest, BlitTextureSourceReplacesItsOneMapEntry)
{
    LaunchAndStart();
    LowerResBlitTexture* blit = deviceEngine.BlitTexture();
    ASSERT_NE(nullptr, blit);
    TextureIdMap& map = *GetTextureIdMap();
    const size_t entries = map.GetLiveCount();
    int first = 0, second = 0;
    ZolvaSetBlitTextureSource(blit, apiOpenGLES3, &first, 64, 32);
    EXPECT_EQ(entries + 1, map.GetLiveCount());
    ZolvaSetBlitTextureSource(blit, apiOpenGLES3, &second, 128, 16);
    EXPECT_EQ(entries + 1, map.GetLiveCount());
    EXPECT_EQ(&second, map.Find(blit->GetTextureID())->value);
    EXPECT_EQ(128, blit->GetDataWidth());
    EXPECT_EQ(16, blit->GetDataHeight());

    // Only Metal flips the vertical texel size.
    for (const BlitSourceCase& c : {BlitSourceCase{apiOpenGLES2, 1.0f / 16}, BlitSourceCase{apiOpenGLES3, 1.0f / 16},
                                    BlitSourceCase{apiMetal, -1.0f / 16}})
    {
        ZolvaSetBlitTextureSource(blit, c.api, &second, 128, 16);
        EXPECT_FLOAT_EQ(1.0f / 128, blit->GetTexelSizeX()) << c.api;
        EXPECT_FLOAT_EQ(c.texelY, blit->GetTexelSizeY()) << c.api;
    }
    // The values here are not the device's records: the entry goes before the texture does.
    map.Remove(blit->GetTextureID());
}

TEST_F(ShellDeviceTest, ScreenManagerMakesItsBlitTextureOnce)
{
    LaunchAndStart();
    InitializeScreenManager();
    ScreenManagerHooks hooks;
    hooks.createLowerResBlitTexture = &CreateScreenBlitTexture;
    SetScreenManagerHooks(hooks);
    LowerResBlitTexture* blit = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(nullptr, blit);
    EXPECT_EQ(blit, GetScreenManager().GetLowerResBlitTexture());
    EXPECT_EQ(61, blit->GetHideFlags());
    EXPECT_LT(blit->GetInstanceID(), 0) << "a run-time object";
    EXPECT_NE(0u, blit->GetTextureID());
    EXPECT_EQ(int(kTexDim2D), blit->GetDimension());
    EXPECT_EQ(1, blit->CountMipmaps());
    Object::DeleteObject(blit);
    SetScreenManagerHooks(ScreenManagerHooks());
    CleanupScreenManager();
}

TEST_F(ShellDeviceTest, PixelBufferTargetRendersAndPresentsThroughTheCopy)
{
    deviceEngine.drawEachFrame = true;
    LaunchAndStart();
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    // At the system size a pixel-buffer target still renders off screen.
    RenderingSurfaceParams params{};
    params.useCVTextureCache = 1;
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(params));
    ZolvaBindRecreatedSurface(s->renderColorSurface, s->renderDepthSurface);
    ASSERT_NE(nullptr, s->cvTextureCache);
    ASSERT_NE(nullptr, s->cvPixelBuffer);
    ASSERT_NE(nullptr, s->cvTextureCacheTexture);
    EXPECT_EQ(CacheTextureGetName(static_cast<CacheTexture*>(s->cvTextureCacheTexture)), s->targetColorRT);
    EXPECT_EQ(1024, static_cast<PixelBuffer*>(s->cvPixelBuffer)->width);
    EXPECT_EQ(s->targetColorRT, deviceEngine.device->GetNativeTextureID(Surface(s->renderColorSurface)->textureID));
    RunRefreshes(2);
    ExpectPixel(ReadPixel(s->targetFramebuffer, 5, 5), 51, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 5), 51, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 5, 760), 255, 0, 0);

    // A pending resolution change keeps the pixel-buffer target.
    controller->mainDisplay()->requestRenderingResolution(512, 384);
    controller->mainDisplay()->present();
    ASSERT_NE(nullptr, s->cvTextureCache);
    EXPECT_EQ(512, static_cast<PixelBuffer*>(s->cvPixelBuffer)->width);

    // Without it the cache's texture goes with the cache, not as a texture of the display's.
    const GLuint cacheTexture = s->targetColorRT;
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(RenderingSurfaceParams{}));
    EXPECT_EQ(nullptr, s->cvTextureCache);
    EXPECT_EQ(nullptr, s->cvPixelBuffer);
    EXPECT_EQ(nullptr, s->cvTextureCacheTexture);
    EXPECT_EQ(0u, s->targetColorRT);
    EXPECT_EQ(GL_FALSE, glIsTexture(cacheTexture));
    EXPECT_EQ(std::string::npos, ConsoleText().find("OpenGLES error")) << ConsoleText();
}

// Read literally, the multisampled colour surface has no texture and the copy has nothing to draw.
TEST_F(ShellDeviceTest, MultisampledLowerResolutionFramesAreResolvedThenCopied)
{
    deviceEngine.drawEachFrame = true;
    deviceEngine.antiAliasing = 4;
    LaunchAndStart();
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    RunRefreshes(2);
    // New colours from the lower resolution on, so that frames drawn before cannot pass.
    deviceEngine.color[0] = 0.0f;
    deviceEngine.topColor[1] = 1.0f;
    deviceEngine.SetRequestedRenderingSize(512, 384);
    RunRefreshes(6);
    ASSERT_NE(0u, s->msaaFramebuffer);
    ASSERT_NE(0u, s->targetFramebuffer);
    EXPECT_EQ(s->targetColorRT, deviceEngine.device->GetNativeTextureID(Surface(s->renderColorSurface)->textureID));
    EXPECT_EQ(s->msaaColorRenderbuffer, Surface(s->renderColorSurface)->renderbuffer);
    ExpectPixel(ReadPixel(s->targetFramebuffer, 5, 5), 0, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 1000, 10), 0, 102, 153);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 1000, 760), 255, 255, 0);
    EXPECT_EQ(std::string::npos, ConsoleText().find("no texture to copy")) << ConsoleText();
}

TEST_F(ShellDeviceTest, NamingTheBackBufferLeavesAnotherPendingTargetAlone)
{
    LaunchAndStart();
    GfxDeviceGLES& device = *deviceEngine.device;
    ZolvaDisplaySurfaceGLES* s = controller->mainDisplay()->surfaceGLES();
    RenderSurfaceBase* texture = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup{};
    setup.color[0] = texture;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    device.SetRenderTargets(setup);
    ZolvaStartFrameOnSurfaces(s->renderColorSurface, s->renderDepthSurface);
    EXPECT_EQ(texture, device.GetActiveRenderColorSurface(0));

    // Back on the back buffer, a clear reaches the display's framebuffer.
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
    const float green[4] = {0, 1, 0, 1};
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    ExpectPixel(ReadPixel(s->systemFramebuffer, 7, 7), 0, 255, 0);
    device.DestroyRenderSurface(texture);
}

TEST_F(ShellDeviceTest, WebCamFramesReachTheDeviceAsTexturesOfTheirPixels)
{
    LaunchAndStart();
    ASSERT_NE(nullptr, deviceEngine.device);
    if (Object::GetClassRecord(kWebCamTextureClassID) == nullptr)
        WebCamTexture::RegisterClass();
    ZolvaCameraCaptureSetFrameHandler(&WebCamTexture::SetPlaybackFrame);
    CameraKitScript::Reset();
    CameraKitScript::AddDevice("Back Camera", false);
    auto* webcam = static_cast<WebCamTexture*>(Object::Produce(kWebCamTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, webcam);
    webcam->Play();
    ASSERT_TRUE(webcam->IsCaptureCreated());
    void* capture = CameraKitScript::GetLiveCapture(0);
    ASSERT_NE(nullptr, capture);

    for (const int seed : {10, 70})
    {
        SCOPED_TRACE(seed);
        // BGRA, top row first: pixel i is (b, g, r, a) = (seed + i, 100 + i, 200 - seed - i, 255).
        std::vector<uint8_t> frame(3 * 2 * 4);
        for (int i = 0; i < 6; ++i)
        {
            const uint8_t pixel[4] = {uint8_t(seed + i), uint8_t(100 + i), uint8_t(200 - seed - i), 255};
            memcpy(frame.data() + i * 4, pixel, 4);
        }
        CameraKitScript::PostFrame(capture, 3, 2, frame, false);
        CameraKitScript::RunMainQueue();

        const GLuint name = deviceEngine.device->GetNativeTextureID(webcam->GetTextureID());
        ASSERT_NE(0u, name);
        ASSERT_EQ(GL_TRUE, glIsTexture(name));
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        std::vector<uint8_t> rgba(3 * 2 * 4);
        glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(200 - seed - i, rgba[size_t(i) * 4 + 0]) << i;
            EXPECT_EQ(100 + i, rgba[size_t(i) * 4 + 1]) << i;
            EXPECT_EQ(seed + i, rgba[size_t(i) * 4 + 2]) << i;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // The frame's texture belongs to the capture's cache, which frees it when the capture stops;
    // the device must forget the name then, or destroying the web camera would delete it again
    // after it may have gone to another texture.
    webcam->Stop();
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
    EXPECT_EQ(0u, deviceEngine.device->GetNativeTextureID(webcam->GetTextureID()));
    DestroySingleObject(webcam);
    ZolvaCameraCaptureSetFrameHandler(nullptr);
    CameraKitScript::Reset();
}
