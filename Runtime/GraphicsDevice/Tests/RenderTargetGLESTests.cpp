/*
 * Drives the GLES device's render-target paths on a recording GL and checks the resulting calls,
 * frame stats, surface fields and log messages. The fixture creates a device with a few
 * capabilities pinned, and its helpers create surfaces that it destroys before the device. A test
 * usually creates surfaces, clears the recorded calls, selects targets with SetRenderTargets and
 * then runs Draw, because binding, viewport and pending clears wait for that step. Capabilities
 * are global, so tests set them before the operation that depends on them. Expectations compare
 * formatted call strings, so argument values and often call order matter.
 */
#include <algorithm>
#include <memory>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"

namespace
{
// Matches a substring, so a message still counts when the log adds text before or after it.
bool Logged(const LogCapture& log, const char* text)
{
    return log.Text().find(text) != std::string::npos;
}

// Render targets of the GLES device on the recording GL.
class RenderTargetGLESTest : public FakeGLTest
{
protected:
    // The shell callbacks and the extra extension must be in place before the device is created,
    // as creation is what uses them. The capabilities are overwritten afterwards, so the tests
    // start from these values whatever creation detected. Clearing the calls last keeps creation
    // traffic out of the expectations.
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GfxShellInterface shell = GetGfxShellInterface();
        shell.getSelectedRenderingAPI = [] { return 0; };
        shell.createContextGLES = [](int) { return true; };
        SetGfxShellInterface(&shell);
        fake.extensions.push_back("GL_EXT_multisampled_render_to_texture");
        device.reset(CreateGfxDeviceGLES(kGfxLevelESLast));
        ASSERT_NE(nullptr, device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.maxSamples = 8;
        caps.gles.clearOnLoad = false;
        caps.gles.useInvalidateBeforeClear = false;
        caps.gles.hasRenderToMultisampledTexture = false;
        caps.gles.hasDebugLabel = false;
        fake.ClearCalls();
    }

    // Runs in reverse of SetUp: surfaces need a live device to be destroyed, and the shell
    // override stays until the device is gone. The loop takes references because
    // DestroyRenderSurface nulls the pointer it is given; a test that destroyed a surface itself
    // leaves a null entry here.
    void TearDown() override
    {
        for (RenderSurfaceBase*& surface : surfaces)
            device->DestroyRenderSurface(surface);
        device.reset();
        SetGfxShellInterface(nullptr);
        FakeGLTest::TearDown();
    }

    // With `texture` false the texture ID is 0 and the surface gets renderbuffer storage instead.
    // The fixture keeps the pointer and destroys the surface, so callers must not free it.
    RenderSurfaceBase* Color(int width, int height, int samples = 1, int dimension = kTexDim2D, uint32_t flags = 0,
                             bool texture = true)
    {
        RenderSurfaceBase* surface = device->CreateRenderColorSurface(texture ? device->CreateTextureID() : 0, width,
                                                                      height, samples, 1, dimension, 0, flags);
        surfaces.push_back(surface);
        return surface;
    }

    RenderSurfaceBase* Depth(int width, int height, int samples = 1)
    {
        RenderSurfaceBase* surface = device->CreateRenderDepthSurface(0, width, height, samples, kTexDim2D, 2, 0);
        surfaces.push_back(surface);
        return surface;
    }

    // Zeroing the whole struct gives the load and store actions and unused colour slots a defined
    // value; tests that want a clear set the load actions on the result. The copy has no bounds
    // check, so `colors` must fit in `setup.color`.
    static RenderTargetSetup Setup(std::initializer_list<RenderSurfaceBase*> colors, RenderSurfaceBase* depth,
                                   int face = -1)
    {
        RenderTargetSetup setup;
        memset(&setup, 0, sizeof(setup));
        std::copy(colors.begin(), colors.end(), setup.color);
        setup.colorCount = int(colors.size());
        setup.depth = depth;
        setup.cubeFace = face;
        return setup;
    }

    // Selecting this first makes a following SetRenderTargets a real switch, since setting the
    // current targets again changes nothing.
    RenderTargetSetup BackBuffer() const
    {
        return Setup({device->GetBackBufferColorSurface()}, device->GetBackBufferDepthSurface());
    }

    // Runs only the device's work ahead of a draw, which applies the deferred binding and clears;
    // no geometry is submitted.
    void Draw() { device->BeforeDrawCall(); }

    // Returns calls.size() when the call is absent, so comparing the result with the size tests
    // presence. Comparing two indices tests order, but that also holds when only the second call
    // is missing, so its presence needs a check of its own.
    size_t Index(const std::string& call) const
    {
        return size_t(std::find(fake.calls.begin(), fake.calls.end(), call) - fake.calls.begin());
    }

    // The device is released through ZOLVA_DELETE with its memory label, where unique_ptr would by
    // default use plain delete.
    struct Deleter
    {
        void operator()(GfxDeviceGLES* d) const { ZOLVA_DELETE(d, kMemGfxDevice); }
    };
    std::unique_ptr<GfxDeviceGLES, Deleter> device;
    // Kept in creation order, so surfaces[0] is the first one a test made. Destroying through an
    // entry sets it to null.
    std::vector<RenderSurfaceBase*> surfaces;
};
}

// The colour order is part of a framebuffer's identity: {a}, {a, b} and {b, a} need three objects,
// and the final return to {a} reuses the first.
TEST_F(RenderTargetGLESTest, SameAttachmentsShareOneFramebufferAndSwitchOnce)
{
    RenderSurfaceBase* a = Color(64, 32);
    RenderSurfaceBase* b = Color(64, 32);
    RenderSurfaceBase* depth = Depth(64, 32);
    fake.ClearCalls();
    device->ResetFrameStats();

    device->SetRenderTargets(Setup({a}, depth));
    device->SetRenderTargets(Setup({a}, depth));
    EXPECT_EQ(1u, fake.Count("glGenFramebuffers"));
    // The repeated setup counts as no change. The three switches further down bring the total to
    // 4.
    EXPECT_EQ(1, device->GetFrameStats().renderTargetChanges);
    EXPECT_EQ(a, device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, device->GetActiveRenderDepthSurface());
    EXPECT_EQ(1, device->GetActiveRenderTargetCount());

    device->SetRenderTargets(Setup({a, b}, depth));
    device->SetRenderTargets(Setup({b, a}, depth));
    device->SetRenderTargets(Setup({a}, depth));
    EXPECT_EQ(3u, fake.Count("glGenFramebuffers"));
    EXPECT_EQ(4, device->GetFrameStats().renderTargetChanges);
}

// Selecting a target changes neither the tracked draw binding nor the viewport; both follow at the
// first draw.
TEST_F(RenderTargetGLESTest, BindingWaitsForTheFirstDrawAndSetsTheTargetViewport)
{
    RenderSurfaceBase* color = Color(64, 32);
    ApiGLES& api = device->GetApi();
    const GLuint before = api.GetFramebufferBinding(kFramebufferDraw);
    fake.ClearCalls();
    device->SetRenderTargets(Setup({color}, nullptr));
    EXPECT_EQ(before, api.GetFramebufferBinding(kFramebufferDraw));
    EXPECT_EQ(0u, fake.Count("glViewport"));
    fake.ClearCalls();
    Draw();
    EXPECT_EQ(1u, fake.Count("glBindFramebuffer"));
    EXPECT_NE(before, api.GetFramebufferBinding(kFramebufferDraw));
    // The arguments are one draw buffer and the array pointer, which is recorded as 0.
    EXPECT_LT(Index(Call("glDrawBuffers", {1, 0})), fake.calls.size());
    EXPECT_LT(Index(Call("glViewport", {0, 0, 64, 32})), fake.calls.size());
    fake.ClearCalls();
    Draw();
    // With nothing changed since the last draw, the device must send no GL call at all.
    EXPECT_TRUE(fake.calls.empty());
}

// A face index is limited to 0..5 in GL's order +X, -X, +Y, -Y, +Z, -Z. So -1 becomes 0 (+X), 2
// stays +Y and 9 becomes 5 (-Z). The attachment is made inside SetRenderTargets, so no draw is
// needed to see it.
TEST_F(RenderTargetGLESTest, CubeFacesAreClampedToTheSixFaces)
{
    RenderSurfaceBase* cube = Color(32, 32, 1, kTexDimCube);
    const struct
    {
        int face;
        GLenum target;
    } cases[] = {{-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {9, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
    for (const auto& c : cases)
    {
        fake.ClearCalls();
        device->SetRenderTargets(Setup({cube}, nullptr, c.face));
        const GLuint texture = device->GetNativeTextureID(TextureID(cube->textureID));
        EXPECT_LT(Index(Call("glFramebufferTexture2D", {GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, c.target, texture, 0})),
                  fake.calls.size())
            << "face " << c.face;
    }
}

TEST_F(RenderTargetGLESTest, MultisampledTexturesAttachWithTheMultisampleCallWhenOffered)
{
    for (bool offered : {true, false})
    {
        GetGraphicsCaps().gles.hasRenderToMultisampledTexture = offered;
        // A new surface in each round forces a new framebuffer; a cached one would keep the
        // attachment made under the previous capability value.
        RenderSurfaceBase* color = Color(16, 16, 4);
        fake.ClearCalls();
        device->SetRenderTargets(Setup({color}, nullptr));
        EXPECT_EQ(offered ? 1u : 0u, fake.Count("glFramebufferTexture2DMultisampleEXT"));
        // Count matches prefixes, so the open parenthesis keeps the longer
        // glFramebufferTexture2DMultisampleEXT from being counted here.
        EXPECT_EQ(offered ? 0u : 1u, fake.Count("glFramebufferTexture2D("));
    }
}

// The clear has to cover all channels even though the draw that triggers it writes only red, and
// the draw must then still get its own mask.
TEST_F(RenderTargetGLESTest, ClearOnLoadBeforeTheFirstDrawKeepsTheDrawsState)
{
    GetGraphicsCaps().gles.clearOnLoad = true;
    GfxBlendState redOnly;
    redOnly.renderTargetWriteMask = kColorWriteR;
    device->SetBlendState(device->CreateBlendState(redOnly), 0);
    device->BeginFrame();
    fake.ClearCalls();
    Draw();
    const std::vector<std::string> clear = {Call("glClearColor", {0, 0, 0, 1}), Call("glClearDepthf", {1}),
                                            Call("glClearStencil", {0}),
                                            Call("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT})};
    const size_t first = Index(clear[0]);
    // Guards the iterator arithmetic below: if glClearColor was not recorded, `first` equals the
    // size and the test stops here.
    ASSERT_LT(first + 3, fake.calls.size());
    EXPECT_EQ(clear, std::vector<std::string>(fake.calls.begin() + first, fake.calls.begin() + first + 4));
    EXPECT_EQ(kColorWriteR, device->GetCurrentBlendState()->sourceState.renderTargetWriteMask);
    // The red-only mask must come after the clear, or the clear would leave green, blue and alpha
    // untouched. The next line proves that the mask was sent, which this comparison alone does
    // not.
    EXPECT_LT(first, Index(Call("glColorMask", {1, 0, 0, 0})));
    EXPECT_LT(Index(Call("glColorMask", {1, 0, 0, 0})), fake.calls.size());
    fake.ClearCalls();
    Draw();
    // The pending clear is used up by the first draw. This prefix also covers glClearColor,
    // glClearDepthf and glClearStencil, so none of them may appear either.
    EXPECT_EQ(0u, fake.Count("glClear"));
}

// The clear on load is tied to drawing, so a frame that draws nothing skips it, while the
// invalidation at the end of the frame still happens, here with two attachments.
TEST_F(RenderTargetGLESTest, AFrameWithoutDrawsIsNotClearedAtItsEnd)
{
    GetGraphicsCaps().gles.clearOnLoad = true;
    GetGraphicsCaps().gles.hasInvalidateFramebuffer = true;
    device->BeginFrame();
    fake.ClearCalls();
    device->EndFrame();
    EXPECT_EQ(0u, fake.Count("glClear"));
    EXPECT_EQ(1u, fake.Count("glInvalidateFramebuffer(36009, 2, 0)"));
}

// Either path ends in exactly one glClear. An explicit clear of colour and depth takes the place
// of the pending one and uses its own red, so the default clear colour (0, 0, 0, 1) shows up only
// when a draw triggers the clear.
TEST_F(RenderTargetGLESTest, AFullTargetClearReplacesTheClearOnLoad)
{
    GetGraphicsCaps().gles.clearOnLoad = true;
    RenderSurfaceBase* color = Color(64, 32);
    RenderSurfaceBase* depth = Depth(64, 32);
    const float red[4] = {1, 0, 0, 1};
    for (bool fullClear : {true, false})
    {
        RenderTargetSetup setup = Setup({color}, depth);
        setup.colorLoadAction[0] = kSurfaceLoadClear;
        setup.depthLoadAction = kSurfaceLoadClear;
        // The second round uses the same surfaces, so the target has to be left first; selecting
        // it again while active would be no switch and would arm no clear.
        device->SetRenderTargets(BackBuffer());
        device->SetRenderTargets(setup);
        fake.ClearCalls();
        if (fullClear)
            device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
        else
            Draw();
        EXPECT_EQ(1u, fake.Count("glClear(")) << fullClear;
        EXPECT_EQ(fullClear ? 0u : 1u, fake.Count("glClearColor(0, 0, 0, 1)")) << fullClear;
    }
}

// Mips are generated when the target is left, not per draw: the second draw to `other` adds none.
// The calls are not cleared in between, so the last count of 2 is the total of both departures.
TEST_F(RenderTargetGLESTest, LeavingAMipMappedTargetGeneratesItsMipsOncePerSwitch)
{
    RenderSurfaceBase* color = Color(64, 64, 1, kTexDim2D, kSurfaceMipMaps | kSurfaceAutoGenerateMips);
    RenderSurfaceBase* other = Color(64, 64);
    device->SetRenderTargets(Setup({color}, nullptr));
    Draw();
    fake.ClearCalls();
    device->SetRenderTargets(Setup({other}, nullptr));
    Draw();
    Draw();
    EXPECT_EQ(1u, fake.Count("glGenerateMipmap"));
    device->SetRenderTargets(Setup({color}, nullptr));
    Draw();
    device->SetRenderTargets(Setup({other}, nullptr));
    Draw();
    EXPECT_EQ(2u, fake.Count("glGenerateMipmap"));
}

TEST_F(RenderTargetGLESTest, DestroyingTheActiveTargetFallsBackToTheBackBuffer)
{
    RenderSurfaceBase* color = Color(64, 32);
    device->SetRenderTargets(Setup({color}, nullptr));
    Draw();
    fake.ClearCalls();
    LogCapture log;
    // Passes the list entry and not `color`, because the call nulls the variable it receives.
    // `color` dangles from here on, while TearDown finds null in the list.
    device->DestroyRenderSurface(surfaces[0]);
    EXPECT_EQ(nullptr, surfaces[0]);
    EXPECT_TRUE(Logged(log, "RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(1u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(1u, fake.Count("glDeleteTextures"));
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    // The framebuffer built for the surface goes with it, so no cache entry still refers to the
    // deleted texture.
    EXPECT_EQ(0u, device->GetFramebufferCache().GetCount());
}

// A depth source, a destination without storage and a null destination are each refused with a
// message and no blit. The valid pair at the end shows that the same multisampled source does
// resolve, in one blit of the full 16x16 area.
TEST_F(RenderTargetGLESTest, ResolveRefusesNonColourAndMissingSurfaces)
{
    RenderSurfaceBase* multisampled = Color(16, 16, 4, kTexDim2D, 0, false);
    RenderSurfaceBase* resolved = Color(16, 16);
    RenderSurfaceBase* depth = Depth(16, 16);
    const struct
    {
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
        const char* message;
    } cases[] = {{depth, resolved, "RenderTexture: Resolving non-color surfaces."},
                 {multisampled, Color(16, 16, 1, kTexDim2D, kSurfaceNoStorage), "RenderTexture: Resolving NULL buffers."},
                 {multisampled, nullptr, "RenderTexture: Resolving NULL buffers."}};
    for (const auto& c : cases)
    {
        // A new capture for each case matters because the last two expect the same text, and the
        // earlier message would otherwise satisfy the later check.
        LogCapture log;
        fake.ClearCalls();
        device->ResolveColorSurface(c.source, c.destination);
        EXPECT_TRUE(Logged(log, c.message)) << c.message;
        EXPECT_EQ(0u, fake.Count("glBlitFramebuffer"));
    }
    fake.ClearCalls();
    device->ResolveColorSurface(multisampled, resolved);
    EXPECT_EQ(1u, fake.Count("glBlitFramebuffer(0, 0, 16, 16, 0, 0, 16, 16, 16384, 9728)"));
}

// GLES does not allow a blit from a multisampled framebuffer to change the rectangle. The 512x512
// source is therefore first resolved at equal size into framebuffer 7 with nearest filtering, and
// that result is then scaled to 256x256 with linear filtering.
TEST_F(RenderTargetGLESTest, ScaledMultisampledBlitGoesThroughTheIntermediate)
{
    ApiGLES& api = device->GetApi();
    // Makes the source framebuffer report four samples when queried.
    fake.integers[GL_SAMPLES] = 4;
    fake.ClearCalls();
    api.BlitFramebuffer(5, 6, 7, 0, 0, 512, 512, 0, 0, 256, 256, 0);
    std::vector<std::string> blits;
    std::copy_if(fake.calls.begin(), fake.calls.end(), std::back_inserter(blits),
                 [](const std::string& call) { return call.rfind("glBlitFramebuffer", 0) == 0; });
    EXPECT_EQ((std::vector<std::string>{Call("glBlitFramebuffer", {0, 0, 512, 512, 0, 0, 512, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST}),
                                        Call("glBlitFramebuffer", {0, 0, 512, 512, 0, 0, 256, 256, GL_COLOR_BUFFER_BIT, GL_LINEAR})}),
              blits);
    EXPECT_LT(Index(Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7})), Index(blits[0]));

    fake.ClearCalls();
    // Equal rectangles need no intermediate, so one blit is enough. The last argument is now 1,
    // which selects the depth buffer and not colour.
    api.BlitFramebuffer(5, 6, 7, 0, 0, 512, 512, 0, 0, 512, 512, 1);
    EXPECT_EQ(1u, fake.Count("glBlitFramebuffer"));
    EXPECT_EQ(1u, fake.Count(Call("glBlitFramebuffer", {0, 0, 512, 512, 0, 0, 512, 512, GL_DEPTH_BUFFER_BIT, GL_NEAREST})));
    // The blit must finish by binding the draw framebuffer that the API object tracks, or its
    // cached binding would disagree with GL.
    EXPECT_EQ(Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, GLint(api.GetFramebufferBinding(kFramebufferDraw))}),
              fake.calls.back());
}

// DiscardContents only marks the surface; the invalidation is sent when the target is left, while
// its framebuffer can still be addressed. Leaving also resets the mark to keep, so a later use of
// the surface is not discarded by accident.
TEST_F(RenderTargetGLESTest, DiscardedTargetsAreInvalidatedWhenLeft)
{
    GetGraphicsCaps().gles.hasInvalidateFramebuffer = true;
    RenderSurfaceBase* color = Color(64, 32);
    RenderSurfaceBase* depth = Depth(64, 32);
    device->SetRenderTargets(Setup({color}, depth));
    Draw();
    device->DiscardContents(color);
    device->DiscardContents(depth);
    EXPECT_EQ(kSurfaceStoreDiscard, color->storeAction);
    fake.ClearCalls();
    device->SetRenderTargets(BackBuffer());
    EXPECT_EQ(1u, fake.Count("glInvalidateFramebuffer(36009, 3, 0)"));
    EXPECT_EQ(kSurfaceStoreKeep, color->storeAction);
    EXPECT_EQ(kSurfaceStoreKeep, depth->storeAction);

    // A surface that is not being rendered to has nothing to discard.
    device->DiscardContents(color);
    EXPECT_EQ(kSurfaceStoreKeep, color->storeAction);
}

// The target is 64x32 and the image 128x64. Starting at x -10 with width 100 leaves 0 to 90, cut
// to 64; y -4 with height 100 is cut to 0..32; destination column 100 leaves room for 128 - 100 =
// 28 pixels.
TEST_F(RenderTargetGLESTest, ReadbackRectanglesAreClippedToTheTargetAndTheImage)
{
    ScopedTextureServices services;
    fake.integers[GL_IMPLEMENTATION_COLOR_READ_FORMAT] = GL_RGBA;
    fake.integers[GL_IMPLEMENTATION_COLOR_READ_TYPE] = GL_UNSIGNED_BYTE;
    RenderSurfaceBase* color = Color(64, 32);
    device->SetRenderTargets(Setup({color}, nullptr));
    std::vector<uint8_t> pixels(128 * 64 * 4);
    const ReadbackImageDesc image{pixels.data(), 128, 64, 128 * 4, 4};
    const struct
    {
        int x, y, width, height, destinationX;
        std::string read;
    } cases[] = {
        {-10, 0, 100, 8, 0, Call("glReadPixels", {0, 0, 64, 8, GL_RGBA, GL_UNSIGNED_BYTE, 0})},
        {0, -4, 16, 100, 0, Call("glReadPixels", {0, 0, 16, 32, GL_RGBA, GL_UNSIGNED_BYTE, 0})},
        {0, 0, 64, 8, 100, Call("glReadPixels", {0, 0, 28, 8, GL_RGBA, GL_UNSIGNED_BYTE, 0})},
    };
    for (const auto& c : cases)
    {
        fake.ClearCalls();
        EXPECT_TRUE(device->ReadbackImage(image, c.x, c.y, c.width, c.height, c.destinationX, 0));
        EXPECT_EQ(1u, fake.Count(c.read)) << c.read;
    }
    fake.ClearCalls();
    // A negative destination is an error, but a source rectangle entirely outside the target (x 70
    // of 64) succeeds with nothing to read. Neither may reach glReadPixels.
    EXPECT_FALSE(device->ReadbackImage(image, 0, 0, 8, 8, -1, 0));
    EXPECT_TRUE(device->ReadbackImage(image, 70, 0, 8, 8, 0, 0));
    EXPECT_EQ(0u, fake.Count("glReadPixels"));
    const ReadbackImageDesc unsupported{pixels.data(), 128, 64, 128 * 4, 9};
    EXPECT_FALSE(device->ReadbackImage(unsupported, 0, 0, 8, 8, 0, 0));
}

TEST_F(RenderTargetGLESTest, SurfaceStorageFollowsTheFormatTables)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Depth format 2 takes the best storage the capabilities offer: packed 24-bit with stencil,
    // plain 24-bit, then nonlinear 16-bit. Format 1 stays 16-bit even when more is available, and
    // format 0 has no storage.
    const struct
    {
        bool stencil, depth24, nonlinear;
        int depthFormat;
        GLenum expected;
    } depthCases[] = {{true, true, false, 2, GL_DEPTH24_STENCIL8},
                      {false, true, false, 2, GL_DEPTH_COMPONENT24},
                      {false, false, true, 2, GL_DEPTH_COMPONENT16_NONLINEAR_NV},
                      {true, true, false, 1, GL_DEPTH_COMPONENT16},
                      {true, true, false, 0, 0}};
    for (const auto& c : depthCases)
    {
        caps.hasStencil = c.stencil;
        caps.gles.hasDepth24 = c.depth24;
        caps.gles.hasDepthNonlinearNV = c.nonlinear;
        EXPECT_EQ(c.expected, DepthFormatGLES(c.depthFormat));
    }
    EXPECT_EQ(GLenum(GL_RGBA8), RenderTextureFormatToGLES(0));
    EXPECT_EQ(GLenum(GL_R11F_G11F_B10F), RenderTextureFormatToGLES(9));
    EXPECT_EQ(0u, RenderTextureFormatToGLES(7));
    EXPECT_EQ(0u, RenderTextureFormatToGLES(22));
    // Each listed format must survive the round trip, so no two of them may map to the same GL
    // format.
    for (int format : {2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        EXPECT_EQ(format, RenderTextureFormatFromGLES(RenderTextureFormatToGLES(format)));

    // Without a texture the storage is a renderbuffer of the requested samples.
    caps.hasMultiSample = true;
    fake.ClearCalls();
    RenderSurfaceBase* multisampled = Color(16, 8, 4, kTexDim2D, 0, false);
    EXPECT_EQ(4, multisampled->samples);
    EXPECT_EQ(1u, fake.Count(Call("glRenderbufferStorageMultisample", {GL_RENDERBUFFER, 4, GL_RGBA8, 16, 8})));
    // A surface without storage ignores the requested four samples, reports one and owns no
    // renderbuffer.
    RenderSurfaceBase* dummy = Color(16, 8, 4, kTexDim2D, kSurfaceNoStorage);
    EXPECT_EQ(1, dummy->samples);
    EXPECT_EQ(0u, static_cast<RenderSurfaceGLES*>(dummy)->renderbuffer);
}

// A pending clear belongs to the surface, not to the framebuffer. Once the pair has been cleared
// or drawn, selecting the second surface alone uses a different framebuffer but must not clear
// again, or the contents just written would be lost.
TEST_F(RenderTargetGLESTest, BindingAMultipleTargetSetupConsumesEveryAttachmentsPendingClear)
{
    GetGraphicsCaps().gles.clearOnLoad = true;
    RenderSurfaceBase* first = Color(64, 32);
    RenderSurfaceBase* second = Color(64, 32);
    RenderSurfaceBase* depth = Depth(64, 32);
    const float black[4] = {0, 0, 0, 0};
    for (bool fullClear : {true, false})
    {
        RenderTargetSetup both = Setup({first, second}, depth);
        both.colorLoadAction[0] = both.colorLoadAction[1] = kSurfaceLoadClear;
        both.depthLoadAction = kSurfaceLoadClear;
        device->SetRenderTargets(BackBuffer());
        device->SetRenderTargets(both);
        if (fullClear)
            device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        else
            Draw();
        // The second attachment alone afterwards keeps what was drawn into it.
        device->SetRenderTargets(Setup({second}, depth));
        fake.ClearCalls();
        Draw();
        EXPECT_EQ(0u, fake.Count("glClear(")) << fullClear;
    }
}
