/*
 * Checks the Metal graphics device by rendering small frames and reading the pixels back, along
 * with its caches, statistics and constant ring. The first fixture plays the shell: it supplies
 * the Metal device, queue and display surfaces, which its callbacks reach through a static
 * pointer. A typical frame runs BeginFrameMetal(), BeginFrame(), clears and draws, EndFrame(),
 * PresentFrame(), then FinishFrame(), which commits and waits so that rendered textures can be
 * read. The second fixture adds two programs, a quad filling the target and helpers that wrap this
 * sequence.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/GraphicsDevice/ShaderPropertyBlockEntry.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"
#include "Runtime/GraphicsDevice/Metal/FinalBlitStateMetal.h"
#include "Runtime/GraphicsDevice/Metal/FixedFunctionMetal.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"

namespace
{
using MetalBytes = std::vector<uint8_t>;

// The shell's side: its Metal device, the main display's queue and surfaces.
struct MetalShellForTests
{
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> queue;
    // The callbacks give out the addresses of these two surfaces, so the struct must stay in place
    // while the device is in use.
    RenderSurfaceMetal color;
    RenderSurfaceMetal depth;
    int frameStarts = 0;
    // Pass numbers the clear shader was asked for; it stays empty while clears are folded into
    // load actions.
    std::vector<int> clearShaderPasses;
};
// Set from SetUp() to TearDown(). The callbacks capture nothing and dereference it without a
// check.
MetalShellForTests* s_MetalShell = nullptr;

// The Metal device over Mesa, driven as the shell drives it.
class GfxDeviceMetalTest : public testing::Test
{
protected:
    // The order matters: the default device is forced before one is asked for, s_MetalShell is set
    // before the callbacks that use it are installed, and the shell table and texture map are in
    // place before the graphics device is made.
    void SetUp() override
    {
        MTLForceSystemDefaultDevice(true);
        shell.device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(nullptr, shell.device);
        shell.queue = shell.device->newCommandQueue();
        s_MetalShell = &shell;
        GfxShellInterface table = GetGfxShellInterface();
        table.getMetalDevice = [] { return s_MetalShell->device; };
        table.getMainDisplayCommandQueueMetal = [] { return s_MetalShell->queue.get(); };
        table.getMainDisplayColorSurfaceMetal = []() -> RenderSurfaceBase* { return &s_MetalShell->color; };
        table.getMainDisplayDepthSurfaceMetal = []() -> RenderSurfaceBase* { return &s_MetalShell->depth; };
        table.startFrameRenderingMetal = [] { ++s_MetalShell->frameStarts; };
        // The same 8 x 8 as the surfaces from MakeDisplay().
        table.getScreenSizeMetal = [](int* width, int* height) { *width = *height = 8; };
        SetGfxShellInterface(&table);
        // Takes the clear shader's place: it notes the pass and returns no channel assignments.
        SetClearShaderPassApplier([](int pass, const void*) -> const ChannelAssigns* {
            s_MetalShell->clearShaderPasses.push_back(pass);
            return nullptr;
        });
        CreateTextureIdMap();
        device = GfxDeviceMetal::CreateGfxDeviceMetal();
        ASSERT_NE(nullptr, device);
        // From here on this is the global device, which DestroyRealGfxDevice() ends; the fixture's
        // pointer does not own it.
        SetGfxDevice(device);
        MakeDisplay(shell.color, shell.depth, 1);
    }
    // Starts with the device, so that it is destroyed while the texture map and the callbacks
    // still work. The presenter is cleared too, since a test may have installed one that refers to
    // its own locals.
    void TearDown() override
    {
        DestroyRealGfxDevice();
        DestroyTextureIdMap();
        SetClearShaderPassApplier(nullptr);
        SetGfxShellInterface(nullptr);
        s_MetalShell = nullptr;
        MTLSetPresenter(nullptr);
        MTLForceSystemDefaultDevice(false);
    }

    // Display surfaces over a BGRA texture (and its resolve texture when multisampled).
    void MakeDisplay(RenderSurfaceMetal& color, RenderSurfaceMetal& depth, int samples)
    {
        MTLTextureDescriptor d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 8, 8, false);
        // Starting from a fresh surface drops what an earlier call left, so a display can be
        // rebuilt with another sample count.
        color = RenderSurfaceMetal();
        color.width = color.height = 8;
        color.samples = samples;
        color.colorSurface = color.backBuffer = true;
        // The resolve texture has to be made before the descriptor is switched to multisampling,
        // because the same descriptor then makes the main texture.
        if (samples > 1)
        {
            color.secondaryTexture = shell.device->newTextureWithDescriptor(d);
            d.textureType = MTLTextureType2DMultisample;
            d.sampleCount = uint32_t(samples);
        }
        color.texture = shell.device->newTextureWithDescriptor(d);
        depth = RenderSurfaceMetal();
        depth.width = depth.height = 8;
        depth.samples = samples;
        depth.backBuffer = true;
        // Reusing the descriptor gives the depth texture the size, type and sample count of the
        // colour texture, as attachments of one pass need.
        d.pixelFormat = MTLPixelFormatDepth32Float;
        depth.texture = shell.device->newTextureWithDescriptor(d);
    }

    // Copies level 0 of one slice, four bytes a texel without row padding, in the texture's own
    // channel order, so the display reads as BGRA. The slice picks a cube face. Rendering to the
    // texture must have completed.
    static MetalBytes ReadTexture(const MTLTexture& texture, uint32_t slice = 0)
    {
        MetalBytes bytes(size_t(texture.width()) * texture.height() * 4);
        texture.getBytes(bytes.data(), texture.width() * 4, 0, MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0, slice);
        return bytes;
    }

    // Repeats one texel, to compare with a whole texture of a single colour: 64 times for the 8 x
    // 8 display.
    static MetalBytes Texels(const MetalBytes& texel, size_t count)
    {
        MetalBytes bytes;
        for (size_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), texel.begin(), texel.end());
        return bytes;
    }

    // Ends the displayed frame: its command buffer committed and completed.
    void FinishFrame()
    {
        // EndFrameMetal() hands over the command buffer uncommitted. Without the commit and the
        // wait, a test could read its textures before the pixels were written.
        std::shared_ptr<MTLCommandBuffer> buffer = GfxDeviceMetal::EndFrameMetal();
        ASSERT_NE(nullptr, buffer);
        buffer->commit();
        buffer->waitUntilCompleted();
    }

    MetalShellForTests shell;
    GfxDeviceMetal* device = nullptr;
    // As a member it is constructed before SetUp() runs and lasts until TearDown() has finished.
    ScopedTextureServices services;
};

TEST_F(GfxDeviceMetalTest, CapabilitiesAreMetals)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The renderer string is the Metal device's own name; the values after it are compared with
    // constants.
    EXPECT_EQ(shell.device->name(), caps.rendererString);
    EXPECT_EQ("Apple", caps.vendorString);
    EXPECT_EQ("Metal", caps.versionString);
    EXPECT_EQ(30, caps.shaderLevel);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(4096, caps.maxTextureSize);
    EXPECT_EQ(4, caps.maxColorAttachments);
    // Formats are looked up by number, and textures and render textures have separate tables.
    EXPECT_TRUE(caps.supportsTextureFormat[32]);
    EXPECT_FALSE(caps.supportsTextureFormat[9]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[19]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    EXPECT_FALSE(device->UsesOpenGLConventions());
}

TEST_F(GfxDeviceMetalTest, AFrameClearedOffScreenIsBlittedToTheDisplayAndPresented)
{
    MetalBytes presented;
    // Keeps just the size, as width x height x 4 bytes, which shows that the presenter ran and saw
    // 8 x 8.
    MTLSetPresenter([&](uint32_t, uint32_t width, uint32_t height) { presented.assign(size_t(width) * height * 4, 1); });
    const TextureID offscreenID = device->CreateTextureID();
    RenderSurfaceBase* offscreen = device->CreateRenderColorSurface(offscreenID, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceBase* offscreenDepth = device->CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0);

    GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
    device->BeginFrame();
    // A repeated BeginFrame() must not fetch the display's surfaces again.
    device->BeginFrame();
    EXPECT_EQ(1, shell.frameStarts) << "the display's surfaces are fetched once a frame";
    SetRenderTargets(*device, 1, &offscreen, offscreenDepth, 0, -1, 0);
    const float red[4] = {1, 0, 0, 1};
    // The clear comes before any draw to the new target, so colour and depth can both be cleared
    // by the pass's load actions.
    device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    EXPECT_TRUE(shell.clearShaderPasses.empty()) << "folded into the load actions";
    device->EndFrame();
    device->PresentFrame();

    // The blit draws the off-screen texture, named by its ID, into the display surface.
    // FinalBlitMetal() fills the state first, because FinalBlitDrawMetal() needs its pipeline.
    FinalBlitStateMetal blit;
    RenderSurfaceBase* display = device->GetBackBufferColorSurface();
    SetRenderTargets(*device, 1, &display, device->GetBackBufferDepthSurface(), 0, -1, 0);
    ASSERT_TRUE(GfxDeviceMetal::FinalBlitMetal(blit, shell.device, static_cast<RenderSurfaceMetal*>(display)));
    ASSERT_NE(nullptr, blit.pipelineState);
    GfxDeviceMetal::FinalBlitDrawMetal(blit, shell.device, offscreenID);
    auto drawable = std::make_shared<CAMetalDrawable>(shell.color.texture);
    // The present is recorded on the current command buffer, so it must come before FinishFrame()
    // commits that buffer.
    GfxDeviceMetal::GetCurrentCommandBufferMetal()->presentDrawable(drawable);
    FinishFrame();

    EXPECT_EQ(Texels({0, 0, 255, 255}, 64), ReadTexture(*shell.color.texture)) << "BGRA red";
    EXPECT_EQ(shell.color.texture, MTLLastPresentedTexture());
    EXPECT_EQ(size_t(8 * 8 * 4), presented.size());
    // FinishFrame() has waited, so the newest frame already counts as completed.
    EXPECT_EQ(GfxDeviceMetal::FrameCounterMetal(), GfxDeviceMetal::LastCompletedFrameMetal());
    device->DestroyRenderSurface(offscreen);
    device->DestroyRenderSurface(offscreenDepth);
    // DestroyRenderSurface() takes the pointer by reference and nulls it.
    EXPECT_EQ(nullptr, offscreen);
}

TEST_F(GfxDeviceMetalTest, AMultisampledBackBufferResolves)
{
    // Rebuilds the surfaces in place with 4 samples, before BeginFrameMetal() hands them to the
    // device.
    MakeDisplay(shell.color, shell.depth, 4);
    GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
    device->BeginFrame();
    // Even when asked not to store, a multisampled surface resolves.
    RenderSurfaceBase* color = device->GetBackBufferColorSurface();
    color->storeAction = kSurfaceStoreDiscard;
    const float green[4] = {0, 1, 0, 1};
    device->Clear(kGfxClearColor, green, 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    FinishFrame();
    // The resolved result has one texel for each pixel, so it is the secondary texture that is
    // compared.
    EXPECT_EQ(Texels({0, 255, 0, 255}, 64), ReadTexture(*shell.color.secondaryTexture));
}

// Both reads happen in the middle of the frame, so the device has to carry out the pending clears
// before it copies any pixels.
TEST_F(GfxDeviceMetalTest, ScreenshotsAndReadBackReturnTheClearedColours)
{
    GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
    device->BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    // A second clear in the pass is drawn with the clear shader, not folded.
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    EXPECT_EQ(std::vector<int>{kGfxClearColor}, shell.clearShaderPasses);
    MetalBytes screenshot(8 * 8 * 4, 0);
    // The display texture is BGRA, so red and blue are swapped on the way to the screenshot.
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 8, 8, screenshot.data()));
    EXPECT_EQ(Texels({0, 0, 255, 255}, 64), screenshot) << "RGBA";

    MetalBytes image(4 * 4 * 4, 0);
    // A 4 x 4 image with rows of 16 bytes. The 2 x 2 block read from (2, 2) lands at (1, 1), so
    // the rim of the image must stay zero.
    ReadbackImageDesc desc = {image.data(), 4, 4, 16, 4};
    ASSERT_TRUE(device->ReadbackImage(desc, 2, 2, 2, 2, 1, 1));
    MetalBytes expected(4 * 4 * 4, 0);
    // For x = 1 and y = 1 the texel starts at byte (1 x 4 + 1) x 4 = 20.
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            std::copy_n(MetalBytes{0, 0, 255, 255}.begin(), 4, expected.begin() + (y * 4 + x) * 4);
    EXPECT_EQ(expected, image);
    device->EndFrame();
    device->PresentFrame();
    FinishFrame();
}

// The texture is filled from the top row down, while ReadbackImage() counts y from the bottom, so
// y = 0 must give the row written last, 30. With three different rows a wrong row can be told from
// its value.
TEST_F(GfxDeviceMetalTest, ReadBackCountsRowsFromTheBottom)
{
    const TextureID id = device->CreateTextureID();
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(id, 2, 3, 1, 1, 2, 7, 0);
    std::shared_ptr<MTLTexture> texture = GfxDeviceMetal::GetTextureMetal(id);
    ASSERT_NE(nullptr, texture);
    // Top row 10, middle 20, bottom 30 (RGBA).
    MetalBytes rows;
    for (uint8_t value : {10, 20, 30})
        for (int x = 0; x < 2; ++x)
            rows.insert(rows.end(), {value, value, value, 255});
    // A row is 2 texels of 4 bytes, hence the stride of 8.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 3), 0, rows.data(), 8);
    GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
    SetRenderTargets(*device, 1, &surface, nullptr, 0, -1, 0);
    uint8_t pixel[4] = {};
    ReadbackImageDesc desc = {pixel, 1, 1, 4, 4};
    ASSERT_TRUE(device->ReadbackImage(desc, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(30, pixel[0]);
    FinishFrame();
    device->DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceMetalTest, EqualSetupsChangeNothingAndCubeFacesClamp)
{
    RenderSurfaceBase* cube = device->CreateRenderColorSurface(0, 4, 4, 1, 1, 4, 7, 0);
    GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
    // Compared relatively, since starting the frame may already have changed targets.
    const int before = device->GetFrameStats().renderTargetChanges;
    SetRenderTargets(*device, 1, &cube, nullptr, 0, 7, 0);
    // The surface, level and face stay equal and only the load action differs, so the second call
    // is not counted as a change.
    cube->loadAction = kSurfaceLoadClear;
    SetRenderTargets(*device, 1, &cube, nullptr, 0, 7, 0);
    EXPECT_EQ(before + 1, device->GetFrameStats().renderTargetChanges) << "load actions alone change nothing";
    const float white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearColor, white, 1.0f, 0);
    // Another face is a different setup, so the white clear of face 5 must be kept apart from the
    // black one of face 0.
    SetRenderTargets(*device, 1, &cube, nullptr, 0, -1, 0);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    device->PresentFrame();
    FinishFrame();
    const std::shared_ptr<MTLTexture>& texture = static_cast<RenderSurfaceMetal*>(cube)->texture;
    EXPECT_EQ(Texels({255, 255, 255, 255}, 16), ReadTexture(*texture, 5)) << "face 7 renders to face 5";
    EXPECT_EQ(Texels({0, 0, 0, 255}, 16), ReadTexture(*texture, 0)) << "no face renders to face 0";
    device->DestroyRenderSurface(cube);

    // Back-buffer surfaces are the shell's.
    RenderSurfaceBase* backBuffer = device->GetBackBufferColorSurface();
    // The pointer is passed by reference and is nulled when a surface is destroyed. It still being
    // equal afterwards shows that the device left a back-buffer surface alone.
    device->DestroyRenderSurface(backBuffer);
    EXPECT_EQ(device->GetBackBufferColorSurface(), backBuffer);
}

TEST_F(GfxDeviceMetalTest, DisablingTheScissorOnAMipLevelTakesLevelZerosSize)
{
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, 2, 0, kSurfaceMipMaps);
    // Level 1 of an 8 x 8 surface is 4 x 4, and that becomes the scissor in force.
    SetRenderTargets(*device, 1, &surface, nullptr, 1, -1, 0);
    int rect[4];
    GfxDeviceMetal::GetCurrentScissorMetal(rect);
    EXPECT_EQ((std::vector<int>{0, 0, 4, 4}), std::vector<int>(rect, rect + 4)) << "a switch takes the level's size";
    const int small[4] = {1, 1, 2, 2};
    device->SetScissorRect(small);
    // Disabling falls back to 8 x 8 although level 1 is bound. GetCurrentScissorMetal() gives the
    // rectangle in force and GetScissorRect() the one last set by the caller, so the two differ
    // from here on.
    device->DisableScissor();
    GfxDeviceMetal::GetCurrentScissorMetal(rect);
    EXPECT_EQ((std::vector<int>{0, 0, 8, 8}), std::vector<int>(rect, rect + 4));
    device->GetScissorRect(rect);
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2}), std::vector<int>(rect, rect + 4)) << "the stored rectangle stays";
    device->DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceMetalTest, UploadsConvertCountLevelsAndRefuseWhatMetalLacks)
{
    const TextureID rgb = device->CreateTextureID();
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // Metal has no 24-bit RGB format, so the two texels are widened to RGBA with an alpha of 255.
    device->UploadTexture2D(rgb, 2, pixels, sizeof(pixels), 2, 1, kTexFormatRGB24, 1, 0, 0, 0);
    std::shared_ptr<MTLTexture> texture = GfxDeviceMetal::GetTextureMetal(rgb);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(uint32_t(MTLPixelFormatRGBA8Unorm), texture->pixelFormat());
    MetalBytes read(8);
    texture->getBytes(read.data(), 8, MTLRegionMake2D(0, 0, 2, 1), 0);
    EXPECT_EQ(MetalBytes({1, 2, 3, 255, 4, 5, 6, 255}), read);

    // Too short for its levels: refused, nothing made.
    const TextureID shortData = device->CreateTextureID();
    // Two RGB24 texels need 6 bytes and 5 are given.
    device->UploadTexture2D(shortData, 2, pixels, 5, 2, 1, kTexFormatRGB24, 1, 0, 0, 0);
    EXPECT_EQ(nullptr, GfxDeviceMetal::GetTextureMetal(shortData));

    // PVRTC keeps the levels down to 8 x 8; DXT has no Metal format.
    MTLSetPVRTCDecoder([](uint32_t, uint32_t, uint32_t, const void*, uint8_t*) { return true; });
    // More than enough data: at 4 bits a texel, level 0 takes 32768 of these 65536 bytes, so the
    // upload is not refused for its length.
    std::vector<uint8_t> pvrtc(256 * 256, 0);
    const TextureID compressed = device->CreateTextureID();
    device->UploadTexture2D(compressed, 2, pvrtc.data(), int(pvrtc.size()), 256, 256, kTexFormatPVRTC_RGB4, 9, 0, 0, 0);
    MTLSetPVRTCDecoder(nullptr);
    ASSERT_NE(nullptr, GfxDeviceMetal::GetTextureMetal(compressed));
    // Nine levels are offered; 256, 128, 64, 32, 16 and 8 are kept.
    EXPECT_EQ(6u, GfxDeviceMetal::GetTextureMetal(compressed)->mipmapLevelCount());
    const TextureID dxt = device->CreateTextureID();
    device->UploadTexture2D(dxt, 2, pvrtc.data(), int(pvrtc.size()), 16, 16, kTexFormatDXT1, 1, 0, 0, 0);
    EXPECT_EQ(nullptr, GfxDeviceMetal::GetTextureMetal(dxt));

    // Trilinear filtering with repeat, and out-of-table settings clamped.
    device->SetTextureParams(rgb, 2, 2, 0, 0, true, 0);
    // The key is packed byte by byte: byte 4 is the filter and byte 5 the wrap mode, as the labels
    // show, and byte 7 follows the true or false passed to SetTextureParams().
    uint64_t key = 0;
    uint8_t bytes[8] = {0, 0, 0, 0, 2, 0, 0, 1};
    memcpy(&key, bytes, 8);
    std::shared_ptr<MTLSamplerState> sampler = device->GetSamplerStateMetal(key);
    ASSERT_NE(nullptr, sampler);
    EXPECT_EQ("Sampler_flt2_wrap0", sampler->label());
    // Filter 7 is clamped to 2 and wrap 5 to 1, so the sampler is looked up with those values.
    device->SetTextureParams(rgb, 2, 7, 5, 0, false, 0);
    bytes[4] = 2;
    bytes[5] = 1;
    bytes[7] = 0;
    memcpy(&key, bytes, 8);
    EXPECT_EQ("Sampler_flt2_wrap1", device->GetSamplerStateMetal(key)->label());
    device->DeleteTexture(rgb);
    EXPECT_EQ(nullptr, GfxDeviceMetal::GetTextureMetal(rgb));
}
TEST_F(GfxDeviceMetalTest, TheConstantRingCopiesEachBoundBlockForward)
{
    // A ring of its own, so nothing the fixture's device writes moves these offsets.
    ConstantBufferRingMetal ring(shell.device);
    ring.NextFrame(1, 0);
    ASSERT_NE(nullptr, ring.CurrentBuffer());
    EXPECT_EQ("ConstBuffer_1", ring.CurrentBuffer()->label);
    ring.ResetLayout();
    // Stages lie one after another in a block: stage 1 takes bytes 0 to 99 and stage 2 starts at
    // 100.
    ring.AddStage(1, 100);
    ring.AddStage(2, 20);
    ASSERT_TRUE(ring.BeginBlock(1, 0));
    // A marker for the copy: Commit() moves on to a new block and carries the bound one's bytes
    // along, so the 42 must turn up at the new address.
    ring.StageArea(2)[0] = 42;
    const size_t first = ring.CurrentOffset();
    ring.Commit(1, 0);
    // Two draws with nothing changed still use two blocks; the second starts as a copy.
    EXPECT_EQ(first + 128, ring.CurrentOffset()) << "120 bytes round to 128";
    EXPECT_EQ(42, ring.StageArea(2)[0]);
    EXPECT_EQ(ring.CurrentBuffer()->contents() + ring.CurrentOffset() + 100, ring.StageArea(2));

    // A frame whose blocks outgrow the buffer goes on in the next one; no block is split.
    const std::shared_ptr<MTLBuffer> before = ring.CurrentBuffer();
    ring.ResetLayout();
    ring.AddStage(1, 0x30000);
    ASSERT_TRUE(ring.BeginBlock(1, 0));
    // Two blocks of 128 bytes are used up by now, so the new layout starts behind them.
    EXPECT_EQ(256u, ring.CurrentOffset());
    // The copy goes to 256 + 196608 = 196864 and ends at 393472, which still fits the buffer. One
    // more copy would end at 590080, which does not.
    ring.Commit(1, 0);
    EXPECT_EQ(before, ring.CurrentBuffer());
    EXPECT_EQ(256u + 0x30000u, ring.CurrentOffset());
    // The next copy would pass the end: it starts the next buffer.
    ring.Commit(1, 0);
    EXPECT_NE(before, ring.CurrentBuffer());
    EXPECT_EQ(0u, ring.CurrentOffset());

    // A block larger than a buffer is refused, its draw skipped.
    ring.ResetLayout();
    // One byte over the size would not fit even an empty buffer, so moving on to the next one
    // cannot help and BeginBlock() returns false.
    ring.AddStage(1, ConstantBufferRingMetal::kBufferSize + 1);
    EXPECT_FALSE(ring.BeginBlock(1, 0));
}

TEST_F(GfxDeviceMetalTest, DisabledLightsGoDarkAndShininessBecomesTheExponent)
{
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // Light 1 is made white first, to show that DisableLights(2) touches nothing below index 2.
    values.vectors[kShaderVecLightColor0 + 1] = Vector4f(1, 1, 1, 1);
    device->DisableLights(2);
    EXPECT_EQ(1.0f, values.vectors[kShaderVecLightColor0 + 1].x) << "lights below the start stay";
    // Lights 2 to 7 get a black colour and a position with z = 1 and w = 0, the usual form of a
    // directional light.
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(0.0f, values.vectors[kShaderVecLightColor0 + i].x);
        EXPECT_EQ(1.0f, values.vectors[kShaderVecLightPosition0 + i].z);
        EXPECT_EQ(0.0f, values.vectors[kShaderVecLightPosition0 + i].w);
    }
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1};
    // The shininess is clamped to 1 and multiplied by 128, so 2 gives 128 and 0.25 gives 32. One
    // check reads x and the other w, so both components must carry the value.
    device->SetMaterial(colour, colour, colour, colour, 2.0f);
    EXPECT_EQ(128.0f, values.vectors[kShaderVecFFMatShininess].x);
    device->SetMaterial(colour, colour, colour, colour, 0.25f);
    EXPECT_EQ(32.0f, values.vectors[kShaderVecFFMatShininess].w);
}
TEST_F(GfxDeviceMetalTest, ProgramsTakeTheirStageFromTheTag)
{
    // The body is a vertex program whatever the tag, so a stage of 2 for metal_fs shows that the
    // tag decides and not the text.
    const std::string body = "\nstruct P { float4 p [[position]]; };\n"
                             "vertex P xlatMtlMain() { P o; o.p = float4(0.0); return o; }\n";
    struct Row
    {
        const char* tag;
        int stage;
    };
    for (const Row& row : {Row{"metal_vs", 1}, Row{"metal_fs", 2}, Row{"metal_xx", 2}})
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = device->CreateGpuProgram(row.tag + body, output);
        if (std::string(row.tag) == "metal_xx")
        {
            EXPECT_EQ(nullptr, program) << "not a Metal program";
            continue;
        }
        ASSERT_NE(nullptr, program) << row.tag;
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(row.stage, static_cast<GpuProgramMetal*>(program)->GetStage());
        EXPECT_EQ("xlatMtlMain", static_cast<GpuProgramMetal*>(program)->GetFunction()->name());
        device->DestroyGpuProgram(program);
    }
    // Text that does not compile still makes a program, unsupported and without a function.
    CreateGpuProgramOutput output;
    // The compile error is expected, so its message is kept out of the test output.
    testing::internal::CaptureStderr();
    GpuProgram* broken = device->CreateGpuProgram("metal_fs\nkernel void k() {}\n", output);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, broken);
    // Null is returned for an unknown tag, but not for text that fails to compile, so a caller has
    // to ask IsSupported() as well as test the pointer.
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(nullptr, static_cast<GpuProgramMetal*>(broken)->GetFunction());
    device->DestroyGpuProgram(broken);
}
// A vertex program placing float4 positions with the per-object matrix, passing input 1 (colour)
// times input 2 on; a fragment program multiplying by its "_Tint".
const char* const kDrawVertex = R"(metal_vs
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; float4 extra [[attribute(2)]]; };
struct Out { float4 pos [[position]]; float4 color; };
struct U { float4x4 mvp; };
vertex Out xlatMtlMain(In i [[stage_in]], constant U& u [[buffer(0)]])
{
    Out o;
    o.pos = u.mvp * i.pos;
    o.color = i.color * i.extra;
    return o;
}
)";
// Its input is linked to the vertex output by the name color. The tint takes 16 bytes at offset 0,
// which the _Tint parameter declared in SetUp() must match.
const char* const kDrawFragment = R"(metal_fs
#include <metal_stdlib>
using namespace metal;
struct In { float4 color; };
struct U { float4 tint; };
fragment float4 xlatMtlMain(In i [[stage_in]], constant U& u [[buffer(0)]]) { return i.color * u.tint; }
)";

// Programs, a full-target quad (positions, and blue in texture coordinate 0) and the draw calls.
class GfxDeviceMetalDrawTest : public GfxDeviceMetalTest
{
protected:
    // Runs the base first, as its device makes the objects here. Programs and parameter tables
    // share one index: 1 is the vertex stage, 2 the fragment stage, and the other slots stay null.
    void SetUp() override
    {
        GfxDeviceMetalTest::SetUp();
        CreateGpuProgramOutput output;
        programs[1] = device->CreateGpuProgram(kDrawVertex, output);
        programs[2] = device->CreateGpuProgram(kDrawFragment, output);
        ASSERT_TRUE(programs[1] && programs[1]->IsSupported());
        ASSERT_TRUE(programs[2] && programs[2]->IsSupported());
        // Sizes and offsets must match the structs in the shader texts: a float4x4 is 64 bytes and
        // a float4 is 16. MakeReady() is called once the last parameter has been added.
        vertexParams.AddConstantBuffer("$Globals", 64, -1);
        vertexParams.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, 0, nullptr);
        fragmentParams.AddConstantBuffer("$Globals", 16, -1);
        fragmentParams.AddVectorParam(0, 0, 4, "_Tint", 0, nullptr);
        vertexParams.MakeReady();
        fragmentParams.MakeReady();
        params[1] = &vertexParams;
        params[2] = &fragmentParams;

        // Four vertices of 32 bytes: a float4 position and a float4 blue.
        const float vertices[32] = {-1, -1, 0, 1, 0, 0, 1, 1, 1, -1, 0, 1, 0, 0, 1, 1,
                                    1, 1, 0, 1, 0, 0, 1, 1, -1, 1, 0, 1, 0, 0, 1, 1};
        // Two triangles use six indices; with the last two, the quad test can draw eight.
        const uint16_t indices[8] = {0, 1, 2, 0, 2, 3, 0, 0};
        vertexBuffer = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertexBuffer, 0, 0, sizeof(vertices), vertices);
        indexBuffer = device->CreateIndexBuffer();
        device->UpdateIndexBuffer(indexBuffer, 0, 0, sizeof(indices), indices);
        // Both channels are in stream 0, at bytes 0 and 16, which gives the 32-byte stride used by
        // Draw().
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 4};
        layout.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 4};
        declaration = device->GetVertexDeclaration(layout);
        // Position, the colour the layout lacks (the default stream's white) and texture coordinate 0 on
        // input 3: the program's attributes 0, 1 and 2.
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord);
        // With identity matrices the corners at -1 and 1 are those of clip space, so the quad
        // covers all 64 pixels.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
    }
    // Deletes the fixture's objects through the device before the base destroys it.
    void TearDown() override
    {
        device->DeleteVertexBuffer(vertexBuffer);
        device->DeleteIndexBuffer(indexBuffer);
        device->DestroyGpuProgram(programs[1]);
        device->DestroyGpuProgram(programs[2]);
        GfxDeviceMetalTest::TearDown();
    }

    // Depth is cleared to 1, so the quad at z = 0 passes a less-than test.
    void BeginCleared(const float color[4])
    {
        GfxDeviceMetal::BeginFrameMetal(&shell.color, &shell.depth);
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }
    // Binds both programs as well as the tint, so a test needs it, or a SetShaders() call of its
    // own, before Draw(). The vertex slot has no values: its one parameter, the matrix, comes from
    // the transforms set on the device.
    void SetTint(float r, float g, float b, float a)
    {
        const float tint[4] = {r, g, b, a};
        memcpy(fragmentValues, tint, sizeof(tint));
        const uint8_t* values[6] = {nullptr, nullptr, fragmentValues};
        const size_t sizes[6] = {0, 0, sizeof(fragmentValues)};
        device->SetShaders(programs, params, values, sizes);
    }
    // Draws one range from one stream. It passes the fixture's channels as they are at the time of
    // the call, so a test can rebind them between draws.
    void Draw(uint32_t topology = kPrimitiveTriangles, uint32_t indexCount = 6)
    {
        DrawBuffersRange range;
        range.topology = topology;
        range.indexCount = indexCount;
        range.vertexCount = 4;
        const VertexStreamSource stream{vertexBuffer, 32};
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, channels);
    }
    // Closes the frame in the order the device needs and waits, so the pixels are final when they
    // are read.
    MetalBytes EndAndRead()
    {
        device->EndFrame();
        device->PresentFrame();
        FinishFrame();
        return ReadTexture(*shell.color.texture);
    }

    // Indexed by stage, like the value arrays in SetTint(); SetUp() fills slots 1 and 2.
    GpuProgram* programs[6] = {};
    GpuProgramParameters* params[6] = {};
    GpuProgramParameters vertexParams, fragmentParams;
    uint8_t fragmentValues[16] = {};
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
};

TEST_F(GfxDeviceMetalDrawTest, ProgramsDrawWithTheirConstantsLegacyInputsAndTheDefaultStream)
{
    const float red[4] = {1, 0, 0, 1};
    BeginCleared(red);
    SetTint(0, 1, 1, 1);
    EXPECT_TRUE(device->IsShaderActive(1));
    // The block holds 64 bytes for the vertex stage and 16 for the fragment stage; the total of 80
    // is rounded up to 128.
    const size_t before = device->GetConstantRing().CurrentOffset();
    device->ResetFrameStats();
    Draw();
    EXPECT_EQ(before + 128, device->GetConstantRing().CurrentOffset()) << "the bound block is copied forward";
    EXPECT_EQ(1, device->GetFrameStats().drawCalls);
    // Six indices make two triangles.
    EXPECT_EQ(2, device->GetFrameStats().primitives1);
    // White (the default stream) times blue (texture coordinate 0 on input 3) times the tint.
    EXPECT_EQ(Texels({255, 0, 0, 255}, 64), EndAndRead()) << "BGRA blue";
}

TEST_F(GfxDeviceMetalDrawTest, APartialWriteMaskBlendsAndDepthWritesSplitPipelines)
{
    const float red[4] = {1, 0, 0, 1};
    BeginCleared(red);
    SetTint(0, 1, 0, 1);
    // Inputs 1 and 3 read the default stream's white: the tint's green alone.
    channels.Unbind(kVertexCompTexCoord);
    channels.Bind(kShaderChannelNormal, kVertexCompTexCoord);
    GfxBlendState mask;
    // Red and blue stay as cleared. Green written as 1 over (1, 0, 0) gives (1, 1, 0), which is
    // {0, 255, 255, 255} in BGRA.
    mask.renderTargetWriteMask = kColorWriteG | kColorWriteA;
    device->SetBlendState(device->CreateBlendState(mask), 0.0f);
    GfxDepthState depth;
    // Always passing lets the second draw through, although it has the same depth as the first.
    depth.depthFunc = kFuncAlways;
    device->SetDepthState(device->CreateDepthState(depth));
    // Taken after the blend state is set. The mask is the same for both draws, so the two new
    // entries differ just in depth writing.
    const size_t pipelines = device->GetPipelineCacheSize();
    Draw();
    depth.depthWrite = false;
    device->SetDepthState(device->CreateDepthState(depth));
    Draw();
    EXPECT_EQ(pipelines + 2, device->GetPipelineCacheSize()) << "depth write is part of the pipeline";
    EXPECT_EQ(Texels({0, 255, 255, 255}, 64), EndAndRead()) << "red kept, green written: yellow";
}

TEST_F(GfxDeviceMetalDrawTest, QuadsCountTwoTrianglesAndOutOfRangeTopologiesNothing)
{
    const float red[4] = {1, 0, 0, 1};
    BeginCleared(red);
    SetTint(1, 1, 1, 1);
    device->ResetFrameStats();
    // Eight indices are two quads, each counted as two triangles.
    Draw(kPrimitiveQuads, 8);
    EXPECT_EQ(4, device->GetFrameStats().primitives1);
    // Topology 6 is out of range, so the draw is skipped before it is counted: neither the
    // primitives nor the ranges go up.
    Draw(6, 6);
    EXPECT_EQ(4, device->GetFrameStats().primitives1);
    EXPECT_EQ(1, device->GetFrameStats().drawRanges);
    EndAndRead();
}

TEST_F(GfxDeviceMetalDrawTest, ARefusedPipelineIsCachedAsNullAndDrawsNothing)
{
    const float red[4] = {1, 0, 0, 1};
    BeginCleared(red);
    // A fragment input the vertex program never writes: the stages do not link.
    CreateGpuProgramOutput output;
    GpuProgram* unmatched = device->CreateGpuProgram("metal_fs\n#include <metal_stdlib>\nusing namespace metal;\n"
                                                     "struct In { float4 missing; };\n"
                                                     "fragment float4 xlatMtlMain(In i [[stage_in]]) { return i.missing; }\n",
                                                     output);
    // The program compiles by itself; the mismatch shows only when a draw links it with the vertex
    // program into a pipeline.
    ASSERT_TRUE(unmatched && unmatched->IsSupported());
    GpuProgram* pair[6] = {nullptr, programs[1], unmatched};
    const uint8_t* values[6] = {};
    const size_t sizes[6] = {};
    device->SetShaders(pair, params, values, sizes);
    const size_t pipelines = device->GetPipelineCacheSize();
    // The error is logged to stdout, so both draws are captured to count how often it appears.
    testing::internal::CaptureStdout();
    Draw();
    Draw();
    const std::string log = testing::internal::GetCapturedStdout();
    // The failure is stored under its key as null. The second draw finds it there and gives up
    // without trying again, so two draws leave one new entry.
    EXPECT_EQ(pipelines + 1, device->GetPipelineCacheSize());
    size_t count = 0;
    for (size_t at = log.find("Metal: Error creating pipeline state"); at != std::string::npos;
         at = log.find("Metal: Error creating pipeline state", at + 1))
        ++count;
    EXPECT_EQ(1u, count) << "the key never retries";
    EXPECT_EQ(Texels({0, 0, 255, 255}, 64), EndAndRead()) << "still the clear's red";
    device->DestroyGpuProgram(unmatched);
}

TEST_F(GfxDeviceMetalDrawTest, AnOS80DeviceSwapsStencilFacesUnderAnInvertedProjection)
{
    GfxStencilState stencil;
    // The two faces get different functions, so that a swap is visible. The last member of the key
    // below is invertProjection.
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilFuncBack = kFuncAlways;
    const DepthStencilKeyMetal key = {device->CreateDepthState(GfxDepthState()), device->CreateStencilState(stencil), 1};
    GfxDeviceMetal::SetOSVersionAtLeast81Metal(false);
    std::shared_ptr<MTLDepthStencilState> swapped = device->GetDepthStencilStateMetal(key);
    // The version setting is static and so outlives this test; it is put back right after the
    // lookup that needs it.
    GfxDeviceMetal::SetOSVersionAtLeast81Metal(true);
    ASSERT_NE(nullptr, swapped);
    ASSERT_NE(nullptr, swapped->descriptor().backFaceStencil);
    EXPECT_EQ(uint32_t(MTLCompareFunctionEqual), swapped->descriptor().backFaceStencil->stencilCompareFunction);
    EXPECT_EQ(uint32_t(MTLCompareFunctionAlways), swapped->descriptor().frontFaceStencil->stencilCompareFunction);
    EXPECT_EQ("DepthState_#0", swapped->label());
    // The key differs in its flag alone, so it must find an entry of its own and not the swapped
    // one.
    DepthStencilKeyMetal upright = key;
    upright.invertProjection = 0;
    std::shared_ptr<MTLDepthStencilState> kept = device->GetDepthStencilStateMetal(upright);
    EXPECT_EQ(uint32_t(MTLCompareFunctionEqual), kept->descriptor().frontFaceStencil->stencilCompareFunction);
    EXPECT_EQ(kept, device->GetDepthStencilStateMetal(upright)) << "cached";
}

TEST_F(GfxDeviceMetalDrawTest, BuffersAreReusedOnlyAtTheSameSizeAndAnUpdatingUsage)
{
    VertexBuffer* buffer = device->CreateVertexBuffer();
    // Fetches the buffer anew on each call, as an update may have replaced it.
    auto metal = [&] { return static_cast<VertexBufferMetal*>(buffer)->buffer; };
    const uint8_t bytes[64] = {7};
    EXPECT_EQ(nullptr, device->BeginVertexBufferWrite(buffer, 0, 4)) << "no storage before an update";
    // Comes after the refused write above, which therefore does not show in the counts below.
    device->ResetFrameStats();
    device->UpdateVertexBuffer(buffer, 1, 0, 64, bytes);
    // Holding the old buffer keeps its address in use, so a new buffer cannot compare equal to it
    // by chance.
    const std::shared_ptr<MTLBuffer> first = metal();
    device->UpdateVertexBuffer(buffer, 1, 0, 64, bytes);
    EXPECT_EQ(first, metal()) << "usage 1 at the same size";
    device->UpdateVertexBuffer(buffer, 2, 0, 64, bytes);
    EXPECT_NE(first, metal()) << "another usage";
    const std::shared_ptr<MTLBuffer> second = metal();
    device->UpdateVertexBuffer(buffer, 2, 0, 64, bytes);
    EXPECT_EQ(second, metal());
    // Null data still gives storage of the new size, with nothing uploaded into it.
    device->UpdateVertexBuffer(buffer, 2, 0, 32, nullptr);
    EXPECT_NE(second, metal()) << "another size";
    EXPECT_EQ(32u, metal()->length());
    // Four of the five updates so far carried bytes.
    EXPECT_EQ(4, device->GetFrameStats().vertexBufferUpdates) << "no upload counted without data";
    device->UpdateVertexBuffer(buffer, 0, 0, 32, bytes);
    const std::shared_ptr<MTLBuffer> fixed = metal();
    device->UpdateVertexBuffer(buffer, 0, 0, 32, bytes);
    EXPECT_NE(fixed, metal()) << "usage 0 always makes a new buffer";
    ASSERT_NE(nullptr, device->BeginVertexBufferWrite(buffer, 0, 32));
    // From 16, 32 bytes would end at 48 in a buffer of 32, so the write is refused. It is counted
    // all the same: 2 writes and 32 + 32 = 64 bytes.
    EXPECT_EQ(nullptr, device->BeginVertexBufferWrite(buffer, 16, 32)) << "past the end";
    EXPECT_EQ(2, device->GetFrameStats().bufferWrites) << "counted though nothing was written";
    EXPECT_EQ(64, device->GetFrameStats().bufferWriteBytes);
    device->DeleteVertexBuffer(buffer);
}

TEST_F(GfxDeviceMetalDrawTest, PropertyBlockVectorsAndCombinerStages)
{
    // Uses a name's length as its ID, which works while no two names are equally long: _Short is 6
    // and _Full is 5. It is installed before the parameters are declared, so both sides get the
    // same IDs.
    SetShaderPropertyNameInterner([](const char* name) { return int32_t(strlen(name)); });
    GpuProgramParameters block;
    block.AddConstantBuffer("$Globals", 32, -1);
    // _Short takes three floats at offset 0 and _Full four at 16, so the float at offset 12
    // belongs to neither.
    block.AddVectorParam(0, 0, 3, "_Short", 0, nullptr);
    block.AddVectorParam(16, 0, 4, "_Full", 0, nullptr);
    block.MakeReady();
    params[2] = &block;
    const float none[4] = {};
    BeginCleared(none);
    const uint8_t* values[6] = {};
    const size_t sizes[6] = {};
    device->SetShaders(programs, params, values, sizes);
    // Fetched after SetShaders(), which has to lay out the block for these parameters first.
    float* area = reinterpret_cast<float*>(device->GetConstantRing().StageArea(2));
    ASSERT_NE(nullptr, area);
    // A marker in the unused float: writing four components for _Short would overwrite it.
    area[3] = 9.0f;
    const float data[5] = {5, 1, 2, 3, 4};
    uint32_t words[5];
    memcpy(words, data, sizeof(words));
    // The last field is where the entry's data starts, in words: _Short takes the single word at
    // 0, _Full the four from 1.
    const ShaderPropertyBlockEntry entries[2] = {{InternShaderPropertyName("_Short"), 1, 1, 0, 0, 1, 0},
                                                 {InternShaderPropertyName("_Full"), 1, 4, 0, 0, 1, 1}};
    device->SetShaderPropertyBlock(entries, 2, words, 5);
    EXPECT_EQ((std::vector<float>{5, 0, 0, 9}), std::vector<float>(area, area + 4)) << "(x, 0, 0, 0) cut to three";
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), std::vector<float>(area + 4, area + 8));

    // Six stages are passed in, and the device keeps records for four of them.
    const TextureStageDescription stages[6];
    TextureCombiners* combiners = device->CreateTextureCombiners(6, stages);
    const TextureCombinerBinding textures[6];
    const Vector4f vectors[6] = {};
    device->SetTextureCombinersThreadable(combiners, textures, vectors, vectors);
    EXPECT_EQ(4, device->GetTextureStageCount()) << "four stage records";
    device->DeleteTextureCombiners(combiners);
    EXPECT_EQ(nullptr, combiners);
    EndAndRead();
    // Removed again, so that later tests do not get IDs made from lengths.
    SetShaderPropertyNameInterner(nullptr);
}
TEST_F(GfxDeviceMetalDrawTest, PassesWithoutProgramsDrawTheGeneratedOnes)
{
    const float red[4] = {1, 0, 0, 1};
    BeginCleared(red);
    // With null in all six slots the device has to generate a vertex and a fragment program from
    // its current state.
    GpuProgram* none[6] = {};
    GpuProgramParameters* noParams[6] = {};
    const uint8_t* values[6] = {};
    const size_t sizes[6] = {};
    device->SetShaders(none, noParams, values, sizes);
    // One stage of the constant colour alone: green, whatever the vertices carry.
    TextureStageDescription stage;
    stage.colorCombiner = stage.alphaCombiner = 0x01020000;
    TextureCombiners* combiners = device->CreateTextureCombiners(1, &stage);
    // Cleared after creation, so the check below passes only if the combiners hold their own copy.
    stage.colorCombiner = stage.alphaCombiner = 0;
    const TextureCombinerBinding texture;
    const Vector4f scaleOffset(1, 1, 0, 0), green(0, 1, 0, 1);
    device->SetTextureCombinersThreadable(combiners, &texture, &scaleOffset, &green);
    EXPECT_EQ(0x01020000u, device->GetTextureStage(0).colorCombiner) << "the descriptions are copied";
    channels = ChannelAssigns();
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    Draw();
    // Index 1 counts the vertex programs and index 2 the fragment programs; the first draw
    // generates one of each.
    EXPECT_EQ(1u, FixedFunctionCacheSizeMetal(1));
    EXPECT_EQ(1u, FixedFunctionCacheSizeMetal(2));
    // An alpha test is outside the vertex cache's order: the vertex program is shared.
    GfxBlendState alphaTested;
    alphaTested.alphaTest = kFuncGreater;
    // With a reference of 0 the green's alpha of 1 passes the greater test.
    device->SetBlendState(device->CreateBlendState(alphaTested), 0.0f);
    Draw();
    EXPECT_EQ(1u, FixedFunctionCacheSizeMetal(1));
    EXPECT_EQ(2u, FixedFunctionCacheSizeMetal(2));
    // Exponential squared fog: its density scaled for exp2 of the squared distance.
    GfxFogParams fog;
    fog.mode = 3;
    fog.density = 0.5f;
    fog.start = fog.end = 0.0f;
    std::fill(fog.color, fog.color + 4, 0.0f);
    device->EnableFog(fog);
    Draw();
    // 0.5 x 1.2011224 = 0.6005612 and, on the next line, 0.5 x 1.442695 = 0.7213475. The second
    // factor is the square of the first.
    EXPECT_FLOAT_EQ(0.5f * 1.2011224f, device->GetBuiltinParamValues().vectors[kShaderVecFFFogParams].x);
    EXPECT_FLOAT_EQ(0.5f * 1.442695f, device->GetBuiltinParamValues().vectors[kShaderVecFFFogParams].y);
    device->DisableFog();
    // Without fog the draw finds the first vertex program again, so the count stays at the 2
    // reached by the draw with fog.
    Draw();
    EXPECT_EQ(2u, FixedFunctionCacheSizeMetal(1)) << "fog is part of both orders";
    device->DeleteTextureCombiners(combiners);
    EXPECT_EQ(Texels({0, 255, 0, 255}, 64), EndAndRead()) << "BGRA green";
}
} // namespace
