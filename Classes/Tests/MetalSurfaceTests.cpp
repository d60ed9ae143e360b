/*
 * The shell runs with Metal on top of a recording engine that keeps a note of each surface, frame,
 * copy and teardown step. The shell makes the textures and hands them to the engine, which wraps
 * them in surface records and returns the record's address as an opaque handle. A frame opens a
 * command buffer, renders into the drawable or an off-screen target, copies the target onto the
 * drawable where there is one, and commits. The tests compare the recorded textures with those of
 * the display surface. Others cover teardown order, texture caches, camera frames and video
 * samples.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>

#include "Classes/Display/CMVideoSampling.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"

namespace
{
// What a surface record of the recording Metal device wraps. Textures are watched, not held,
// so a test sees when the shell lets them go.
struct RecordedSurfaceMTL
{
    bool colour = true;
    // Set for a dummy surface, which has a description but no textures.
    bool storageless = false;
    std::weak_ptr<MTLTexture> texture;
    // The resolve texture of a colour surface, the stencil texture of a depth one.
    std::weak_ptr<MTLTexture> second;
    RenderSurfaceDesc desc{};
};

RecordedSurfaceMTL* Recorded(void* surface)
{
    // The handle must come from the recording engine, as nothing checks its type. A null handle
    // gives a null record.
    return static_cast<RecordedSurfaceMTL*>(surface);
}

// Releases print their name, so the order survives to the end of the process.
template<class T>
std::shared_ptr<T> LoggedRelease(T* object, const char* name)
{
    // The pointer takes over the object. The name is kept as a bare pointer, so it must outlive
    // the object; the callers pass string literals. The line goes to stderr because that is where
    // a death test looks for its expected text.
    return std::shared_ptr<T>(object, [name](T* released) {
        fprintf(stderr, "released %s\n", name);
        delete released;
    });
}

// The same for an object the Metal layer made: its last reference goes with the log line.
template<class T>
std::shared_ptr<T> LoggedRelease(std::shared_ptr<T> object, const char* name)
{
    T* raw = object.get();
    // The new pointer owns nothing directly: its deleter carries the original shared pointer and
    // ignores its argument. The lambda is mutable because it resets that captured copy, after the
    // line is printed.
    return std::shared_ptr<T>(raw, [name, object](T*) mutable {
        fprintf(stderr, "released %s\n", name);
        object.reset();
    });
}

// The Metal graphics device as the shell reaches it: surface records over the shell's textures,
// one command buffer per frame from the main display's queue, and the final copy recorded with
// the textures it reads and writes.
class MetalRecordingEngine : public RecordingEngine
{
public:
    struct Frame
    {
        // These pointers serve to tell textures apart by address. They do not keep the textures
        // alive.
        MTLTexture* color;
        MTLTexture* resolve;
    };
    struct Copy
    {
        MTLTexture* source;
        MTLTexture* destination;
        FinalBlitStateMetal* state;
        MTLDevice* device;
    };
    // The records are allocated one by one because the shell holds their addresses as handles;
    // growing a vector of plain records would move them.
    std::vector<std::unique_ptr<RecordedSurfaceMTL>> surfaces;
    std::vector<Frame> frames;
    std::vector<Copy> copies;
    std::vector<std::pair<void*, void*>> resets;
    std::vector<std::pair<void*, void*>> readSurfaces;
    bool screenshotPending = false;
    // Keeping the buffers also keeps the drawables they presented, so a test can still read those
    // textures after the frame. Clearing the list starts a fresh count.
    std::vector<std::shared_ptr<MTLCommandBuffer>> committed;
    std::shared_ptr<MTLCommandBuffer> frameBuffer;
    // Counts the calls that re-point an existing surface as well as those that make a new one.
    int colorSurfaceCreations = 0;
    int antiAliasing = 0;
    bool linear = false;
    // Called with every surface about to be destroyed.
    std::function<void(void*)> onDestroy;
    // Called in every frame before it renders, as the engine's scripts run.
    std::function<void()> duringFrame;

    MetalRecordingEngine()
    {
        candidates[0] = apiMetal;
    }
    int QualityAntiAliasing(int) override { return antiAliasing; }
    bool IsLinearColorSpace() override { return linear; }
    void StartFrameOnSurfaces(void*, void*) override
    {
        // As the device's frame opening: a new command buffer, then the displays' frame start.
        MTLCommandQueue* queue = ZolvaGetMainDisplayCommandQueue();
        // Without a queue the frame has no command buffer, and EndFrameMetal then commits nothing.
        frameBuffer = queue ? queue->commandBuffer() : nullptr;
        ZolvaStartFrameRendering();
    }
    void RunPlayerLoop() override
    {
        // The callback goes first, so surfaces it changes are recorded below in their new state.
        if (duringFrame)
            duringFrame();
        const RecordedSurfaceMTL* color = Recorded(ZolvaGetMainDisplayColorSurface());
        frames.push_back({color ? color->texture.lock().get() : nullptr, color ? color->second.lock().get() : nullptr});
        RecordingEngine::RunPlayerLoop();
    }
    std::shared_ptr<MTLCommandBuffer> EndFrameMetal() override
    {
        if (frameBuffer)
            committed.push_back(frameBuffer);
        // The move empties the member, so no command buffer is current until the next frame
        // starts. The committed list has its own reference by then.
        return std::move(frameBuffer);
    }
    MTLCommandBuffer* CurrentCommandBufferMetal() override { return frameBuffer.get(); }
    void* CreateExternalColorSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& texture,
                                        const std::shared_ptr<MTLTexture>& resolve, const RenderSurfaceDesc& desc) override
    {
        ++colorSurfaceCreations;
        return Fill(surface, true, false, texture, resolve, desc);
    }
    void* CreateExternalDepthSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& depth,
                                        const std::shared_ptr<MTLTexture>& stencil, const RenderSurfaceDesc& desc) override
    {
        return Fill(surface, false, false, depth, stencil, desc);
    }
    void* CreateDummySurfaceMTL(void* surface, bool colour, const RenderSurfaceDesc& desc) override
    {
        return Fill(surface, colour, true, nullptr, nullptr, desc);
    }
    void DestroyExternalSurfaceMTL(void* surface) override
    {
        if (!surface)
            return;
        // The callback runs before the record is erased, so it can still look at the surface it is
        // given.
        if (onDestroy)
            onDestroy(surface);
        calls.push_back("DestroySurface");
        for (auto it = surfaces.begin(); it != surfaces.end(); ++it)
        {
            if (it->get() == surface)
            {
                surfaces.erase(it);
                return;
            }
        }
        ADD_FAILURE() << "a surface the device never made was destroyed";
    }
    void ResetCamerasTargeting(void* color, void* depth) override { resets.emplace_back(color, depth); }
    bool ScreenshotPending() override { return screenshotPending; }
    void SetReadSurfacesMTL(void* color, void* depth) override { readSurfaces.emplace_back(color, depth); }
    void CaptureScreenshot() override
    {
        calls.push_back("CaptureScreenshot");
        // Clearing the request here limits a screenshot to a single frame.
        screenshotPending = false;
    }
    bool FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device, void* source, void* destination) override
    {
        const RecordedSurfaceMTL* from = Recorded(source);
        // A multisampled source is read from the texture it was resolved into.
        MTLTexture* read = from->second.lock() ? from->second.lock().get() : from->texture.lock().get();
        copies.push_back({read, Recorded(destination)->texture.lock().get(), &state, device.get()});
        // The functions, buffers and descriptor are made at the first copy and reused by later
        // ones. The pipeline state has a check of its own, so it can be rebuilt without them.
        if (!state.vertexFunction)
        {
            state.vertexFunction = LoggedRelease(new MTLFunction("vprog"), "vertex function");
            state.fragmentFunction = LoggedRelease(new MTLFunction("fshader"), "fragment function");
            state.vertexBuffer = LoggedRelease(device->newBufferWithLength(64, 0), "vertex buffer");
            state.indexBuffer = LoggedRelease(device->newBufferWithLength(12, 0), "index buffer");
            state.vertexDescriptor = LoggedRelease(new MTLVertexDescriptor(), "vertex descriptor");
        }
        if (!state.pipelineState)
        {
            // A real pipeline, of the smallest text: the record only holds it.
            std::shared_ptr<MTLError> error;
            std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(
                "struct P { float4 p [[position]]; };\nvertex P v() { P o; o.p = float4(0.0); return o; }\n", nullptr, &error);
            MTLRenderPipelineDescriptor descriptor;
            descriptor.vertexFunction = library->newFunctionWithName("v");
            descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
            state.pipelineState = LoggedRelease(device->newRenderPipelineStateWithDescriptor(descriptor, &error), "pipeline state");
        }
        // The destination is stored as the surface handle, not the texture, because the drawable's
        // texture changes from frame to frame while the handle stays.
        state.lastDestination = destination;
        return true;
    }

private:
    void* Fill(void* surface, bool colour, bool storageless, const std::shared_ptr<MTLTexture>& texture,
               const std::shared_ptr<MTLTexture>& second, const RenderSurfaceDesc& desc)
    {
        // A null handle makes a new record. Any other is overwritten in place, so the shell's
        // handle stays valid when a surface is pointed at the next drawable. The shared pointers
        // become weak ones here, which leaves ownership with the shell.
        RecordedSurfaceMTL* record = Recorded(surface);
        if (!record)
        {
            surfaces.push_back(std::make_unique<RecordedSurfaceMTL>());
            record = surfaces.back().get();
        }
        *record = RecordedSurfaceMTL{colour, storageless, texture, second, desc};
        return record;
    }
};

// A shell launched with Metal forced through the GPU-interface stand-in.
class MetalShellTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Both settings must be in place before a test launches the shell, because the API is
        // chosen and the surfaces are made during the launch.
        MTLForceSystemDefaultDevice(true);
        SetShellEngine(&metal);
    }
    void TearDown() override
    {
        // This applies to a test that left its second screen connected; one that disconnects it
        // itself sets the pointer to null.
        if (second)
            UIScreen::DisconnectScreen(second);
        // The connections go while the recording device that made their surfaces is installed.
        UIApplication::shared().Terminate();
        DisplayManager::Destroy();
        MTLForceSystemDefaultDevice(false);
        ShellTest::TearDown();
    }
    // Refreshes until that many more frames ran (the display link fires every other refresh).
    void RunFrames(uint64_t count)
    {
        // With a frame on every other refresh, two frames need about four refreshes. The limit of
        // four refreshes per frame, eight in that case, leaves room for an uneven start and still
        // ends the loop if frames stop coming.
        const uint64_t target = ZolvaFrameCount() + count;
        for (uint64_t i = 0; i < 4 * count && ZolvaFrameCount() < target; ++i)
            UIApplication::shared().RunOneRefresh();
        ASSERT_EQ(target, ZolvaFrameCount());
    }
    ZolvaDisplaySurfaceMTL* MainSurface() const { return controller->mainDisplay()->surfaceMTL(); }
    // The textures the frame's command buffer presented, in order.
    std::vector<MTLTexture*> Presented() const
    {
        // The pointers stay valid as long as the committed buffers are kept, so a test must not
        // use them after clearing that list.
        std::vector<MTLTexture*> textures;
        for (const auto& buffer : metal.committed)
            for (const auto& drawable : buffer->presentedDrawables())
                textures.push_back(drawable->texture().get());
        return textures;
    }

    MetalRecordingEngine metal;
    UIScreen* second = nullptr;
};

struct MetalSurfaceCase
{
    const char* name;
    int renderWidth; // 0: the system size
    int renderHeight;
    // Above 1 it is the sample count of the multisampled textures; 0 means that none are made.
    int antiAliasing;
    bool linear;
};

std::ostream& operator<<(std::ostream& stream, const MetalSurfaceCase& c)
{
    // GoogleTest prints a parameter through this operator, so a failure shows the case's name.
    return stream << c.name;
}

class MetalSurfaceSizes : public MetalShellTest, public testing::WithParamInterface<MetalSurfaceCase>
{
};
} // namespace

TEST_F(MetalShellTest, ForcedMetalIsSelectedAndTheRecordTakesTheLayerDeviceAndAQueue)
{
    LaunchAndStart();
    EXPECT_EQ(apiMetal, ZolvaSelectedRenderingAPI());
    ZolvaDisplaySurfaceMTL* s = MainSurface();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(apiMetal, s->api);
    EXPECT_EQ(ZolvaGetMetalDevice(), s->device);
    ASSERT_NE(nullptr, s->commandQueue);
    EXPECT_EQ(s->commandQueue.get(), ZolvaGetMainDisplayCommandQueue());
    EXPECT_EQ(controller->zolvaView()->metalLayer(), s->layer);
    EXPECT_TRUE(IsMultisampleSupported());
    // The main display is the source of screenshots; a second display has 0 here.
    EXPECT_EQ(1, s->screenshotSource);

    // The layer as the surfaces need it.
    const CAMetalLayer& layer = *s->layer;
    EXPECT_EQ(s->device, layer.device);
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), layer.pixelFormat);
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), s->colorFormat);
    EXPECT_FALSE(layer.framebufferOnly);
    EXPECT_FALSE(layer.presentsWithTransaction);
    EXPECT_TRUE(layer.drawsAsynchronously);
    EXPECT_THAT(std::vector<float>(layer.backgroundColor, layer.backgroundColor + 4), testing::ElementsAre(0, 0, 0, 1));

    // Depth and stencil are always made, whatever the project says of them.
    RenderingSurfaceParams params{};
    params.noDepthStencil = 1;
    // The request for no depth and stencil is made on purpose, to show that both textures exist
    // all the same.
    EXPECT_TRUE(controller->mainDisplay()->recreateSurface(params));
    ASSERT_NE(nullptr, s->depthTexture);
    ASSERT_NE(nullptr, s->stencilTexture);
    EXPECT_EQ(252u, s->depthTexture->pixelFormat());
    EXPECT_EQ(253u, s->stencilTexture->pixelFormat());
    EXPECT_EQ(1u, s->depthTexture->mipmapLevelCount());
    // One depth surface carries both: the depth texture in the first place and the stencil texture
    // in the second.
    EXPECT_EQ(s->depthTexture.get(), Recorded(s->renderDepthSurface)->texture.lock().get());
    EXPECT_EQ(s->stencilTexture.get(), Recorded(s->renderDepthSurface)->second.lock().get());
}

TEST_P(MetalSurfaceSizes, FramesRenderIntoTheDrawableOrCopyOntoIt)
{
    const MetalSurfaceCase& c = GetParam();
    // The settings come before the launch because the first surfaces are made from them.
    metal.antiAliasing = c.antiAliasing;
    metal.linear = c.linear;
    if (c.renderWidth > 0)
        metal.SetRequestedRenderingSize(c.renderWidth, c.renderHeight);
    LaunchAndStart();
    ZolvaDisplaySurfaceMTL* s = MainSurface();
    ASSERT_NE(nullptr, s);
    // Two yes-or-no choices give four paths. At the system size the frame renders into the
    // drawable, or into a multisampled texture resolved into it. At another size an off-screen
    // target takes the drawable's place and is copied afterwards. For 512 by 384 with 4 samples,
    // targetAAColorRT is resolved into targetColorRT, and that is copied onto the drawable.
    const bool offScreen = c.renderWidth > 0;
    const bool multisampled = c.antiAliasing > 1;
    const uint32_t format = c.linear ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    EXPECT_EQ(format, s->layer->pixelFormat);
    EXPECT_EQ(format, s->colorFormat);
    // A width of 0 in the case stands for the system size, which is 1024 wide here.
    EXPECT_EQ(uint32_t(c.renderWidth > 0 ? c.renderWidth : 1024), s->renderWidth);

    ASSERT_EQ(offScreen, s->targetColorRT != nullptr);
    if (offScreen)
    {
        EXPECT_EQ(2u, s->targetColorRT->textureType());
        EXPECT_EQ(format, s->targetColorRT->pixelFormat());
        EXPECT_EQ(uint32_t(c.renderWidth), s->targetColorRT->width());
        EXPECT_EQ(uint32_t(c.renderHeight), s->targetColorRT->height());
        EXPECT_EQ(1u, s->targetColorRT->sampleCount());
        EXPECT_EQ(1u, s->targetColorRT->mipmapLevelCount());
        EXPECT_EQ("targetColorRT", s->targetColorRT->label);
    }
    ASSERT_EQ(multisampled, s->targetAAColorRT != nullptr);
    if (multisampled)
    {
        // Multisampled textures have type 4 and single-sampled ones type 2. Depth and stencil must
        // have the same sample count as the colour texture they are used with.
        EXPECT_EQ(4u, s->targetAAColorRT->textureType());
        EXPECT_EQ(format, s->targetAAColorRT->pixelFormat());
        EXPECT_EQ(uint32_t(c.antiAliasing), s->targetAAColorRT->sampleCount());
        EXPECT_EQ(s->renderWidth, s->targetAAColorRT->width());
        EXPECT_EQ("targetAAColorRT", s->targetAAColorRT->label);
        EXPECT_EQ(4u, s->depthTexture->textureType());
        EXPECT_EQ(uint32_t(c.antiAliasing), s->stencilTexture->sampleCount());
    }
    // The system wrappers exist only beside an off-screen target.
    EXPECT_EQ(offScreen, s->systemColorBuffer != nullptr);
    EXPECT_EQ(offScreen, s->systemDepthBuffer != nullptr);

    // Starting the shell has already run frames, so the logs are emptied to make index 0 the first
    // of the two frames below.
    metal.frames.clear();
    metal.copies.clear();
    metal.committed.clear();
    RunFrames(2);
    ASSERT_EQ(2u, metal.frames.size());
    const std::vector<MTLTexture*> presented = Presented();
    ASSERT_EQ(2u, presented.size());
    EXPECT_NE(presented[0], presented[1]) << "each frame has a drawable of its own";
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(metal.committed[i]->committed());
        EXPECT_EQ(format, presented[i]->pixelFormat());
        const MetalRecordingEngine::Frame& frame = metal.frames[i];
        if (!offScreen && !multisampled)
        {
            EXPECT_EQ(presented[i], frame.color);
            EXPECT_EQ(nullptr, frame.resolve);
        }
        else if (!offScreen)
        {
            // The multisampled texture is the same in both frames; only the resolve target moves
            // on to the new drawable.
            EXPECT_EQ(s->targetAAColorRT.get(), frame.color);
            EXPECT_EQ(presented[i], frame.resolve);
        }
        else
        {
            EXPECT_EQ(multisampled ? s->targetAAColorRT.get() : s->targetColorRT.get(), frame.color);
            EXPECT_EQ(multisampled ? s->targetColorRT.get() : nullptr, frame.resolve);
        }
    }
    if (!offScreen)
    {
        // At the system size the picture is already in the drawable, so no copy may be recorded
        // and the checks on copies do not apply.
        EXPECT_TRUE(metal.copies.empty());
        return;
    }
    ASSERT_EQ(2u, metal.copies.size());
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->targetColorRT.get(), metal.copies[i].source);
        EXPECT_EQ(presented[i], metal.copies[i].destination);
        EXPECT_EQ(&FinalBlitStateMetalInstance(), metal.copies[i].state);
        EXPECT_EQ(ZolvaGetMetalDevice().get(), metal.copies[i].device);
    }
    // The destination is the wrapper of the drawable, one handle that both copies share although
    // their drawables differ.
    EXPECT_EQ(s->systemColorBuffer, FinalBlitStateMetalInstance().lastDestination);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Metal, MetalSurfaceSizes,
                         testing::Values(MetalSurfaceCase{"SystemSize", 0, 0, 0, false},
                                         MetalSurfaceCase{"SystemSizeMultisampled", 0, 0, 4, false},
                                         MetalSurfaceCase{"LowerResolution", 512, 384, 0, false},
                                         MetalSurfaceCase{"LowerResolutionMultisampled", 512, 384, 2, false},
                                         MetalSurfaceCase{"LowerResolutionMultisampledSRGB", 512, 384, 4, true},
                                         MetalSurfaceCase{"SystemSizeSRGB", 0, 0, 0, true}),
                         [](const testing::TestParamInfo<MetalSurfaceCase>& info) { return std::string(info.param.name); });

TEST_F(MetalShellTest, ATextureCacheTargetIsThePixelBuffersMemory)
{
    LaunchAndStart();
    ZolvaDisplaySurfaceMTL* s = MainSurface();
    RenderingSurfaceParams params{};
    // A cache texture cannot be the drawable, so this setting forces an off-screen target and a
    // final copy even when the rendering size equals the system size.
    params.useCVTextureCache = 1;
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(params));
    ASSERT_NE(nullptr, s->cvTextureCache);
    ASSERT_NE(nullptr, s->cvTextureCacheTexture);
    auto* pixelBuffer = static_cast<PixelBuffer*>(s->cvPixelBuffer);
    ASSERT_NE(nullptr, pixelBuffer);
    EXPECT_EQ(1024, pixelBuffer->width);
    EXPECT_EQ(768, pixelBuffer->height);
    EXPECT_TRUE(pixelBuffer->attributes.metalCompatible);
    EXPECT_FALSE(pixelBuffer->attributes.openGLESCompatible);
    EXPECT_TRUE(pixelBuffer->attributes.surfaceBacked);
    // The target is the cache texture's, over the buffer's own bytes, even at the system size.
    ASSERT_NE(nullptr, s->targetColorRT);
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(static_cast<CacheTexture*>(s->cvTextureCacheTexture)), s->targetColorRT);
    // Equal addresses show that the texture shares the pixel buffer's memory, so what is rendered
    // can be read from the buffer without a copy.
    EXPECT_EQ(pixelBuffer->pixels, s->targetColorRT->contents());
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), s->targetColorRT->pixelFormat());
    EXPECT_EQ("targetColorRT", s->targetColorRT->label);
    ASSERT_NE(nullptr, s->systemColorBuffer);

    metal.copies.clear();
    metal.committed.clear();
    RunFrames(1);
    ASSERT_EQ(1u, metal.copies.size());
    EXPECT_EQ(s->targetColorRT.get(), metal.copies[0].source);
    EXPECT_EQ(Presented().at(0), metal.copies[0].destination);
    // A pending resolution change keeps the cache.
    controller->mainDisplay()->requestRenderingResolution(256, 192);
    // The request takes effect with this frame: the pixel buffer is made again at 256 wide while
    // the texture cache setting stays on.
    RunFrames(1);
    EXPECT_NE(nullptr, s->cvTextureCache);
    EXPECT_EQ(256, static_cast<PixelBuffer*>(s->cvPixelBuffer)->width);

    // Without the cache the target goes with its texture and buffer.
    const std::weak_ptr<MTLTexture> cacheTarget = s->targetColorRT;
    params.useCVTextureCache = 0;
    ASSERT_TRUE(controller->mainDisplay()->recreateSurface(params));
    EXPECT_EQ(nullptr, s->cvTextureCache);
    EXPECT_EQ(nullptr, s->cvTextureCacheTexture);
    EXPECT_EQ(nullptr, s->cvPixelBuffer);
    EXPECT_EQ(nullptr, s->targetColorRT);
    EXPECT_EQ(nullptr, s->systemColorBuffer);
    EXPECT_TRUE(cacheTarget.expired());
}

TEST_F(MetalShellTest, WithoutADrawableTheDisplayIsSkippedAndWithoutItsTextureItsCamerasReset)
{
    metal.SetRequestedRenderingSize(512, 384);
    LaunchAndStart();
    ZolvaDisplaySurfaceMTL* s = MainSurface();
    // The handles are kept to show that the later frames go on using the same surface records.
    void* const renderColor = s->renderColorSurface;
    void* const systemColor = s->systemColorBuffer;
    RunFrames(1);
    MTLTexture* const lastDrawable = Recorded(systemColor)->texture.lock().get();

    s->layer->SetDrawablesAvailable(false);
    metal.copies.clear();
    metal.committed.clear();
    // The count is taken before the frame without a drawable, and both failure cases are compared
    // with it.
    const int creations = metal.colorSurfaceCreations;
    RunFrames(1);
    EXPECT_EQ(creations, metal.colorSurfaceCreations) << "nothing is re-pointed";
    EXPECT_EQ(renderColor, s->renderColorSurface);
    EXPECT_EQ(lastDrawable, Recorded(systemColor)->texture.lock().get());
    EXPECT_TRUE(metal.copies.empty()) << "nothing is copied into the last frame's drawable";
    // The frame still commits its command buffer, but there is nothing in it to present.
    ASSERT_EQ(1u, metal.committed.size());
    EXPECT_TRUE(Presented().empty());
    EXPECT_TRUE(metal.resets.empty());

    s->layer->SetDrawablesAvailable(true);
    // Now a drawable is handed out but has no texture. Unlike the case before, the cameras that
    // target the display are reset, once and with its colour and depth surfaces.
    s->layer->SetDrawableTexturesAvailable(false);
    RunFrames(1);
    ASSERT_EQ(1u, metal.resets.size());
    EXPECT_EQ(s->renderColorSurface, metal.resets[0].first);
    EXPECT_EQ(s->renderDepthSurface, metal.resets[0].second);
    EXPECT_EQ(creations, metal.colorSurfaceCreations);
    EXPECT_TRUE(metal.copies.empty());

    // Drawables come back: the frame goes on as before.
    s->layer->SetDrawableTexturesAvailable(true);
    // The log is emptied so that it holds the recovered frame alone, with one presented drawable
    // and one copy onto it.
    metal.committed.clear();
    RunFrames(1);
    ASSERT_EQ(1u, Presented().size());
    ASSERT_EQ(1u, metal.copies.size());
    EXPECT_EQ(Presented()[0], metal.copies[0].destination);
}

TEST_F(MetalShellTest, ASecondDisplayGetsItsOwnDrawableAndTearsDownInOrder)
{
    LaunchAndStart();
    second = UIScreen::ConnectScreen({640, 360}, 2.0);
    // The engine asks for the display in the middle of a frame: the display takes a drawable of
    // its own at once, and the main display keeps the one it is being rendered into.
    void* color = nullptr;
    // Holding the drawables themselves keeps their textures alive for the comparisons after the
    // frame.
    std::shared_ptr<CAMetalDrawable> mainBefore, mainAfter, secondDrawable;
    metal.duringFrame = [&] {
        mainBefore = MainSurface()->drawable;
        ZolvaDisplayRenderingSurfaces(second, &color, nullptr);
        mainAfter = MainSurface()->drawable;
        secondDrawable = DisplayManager::Instance().display(second)->surfaceMTL()->drawable;
    };
    metal.committed.clear();
    RunFrames(1);
    // The callback refers to local variables of this test, so it is removed as soon as its frame
    // is over.
    metal.duringFrame = nullptr;
    ASSERT_NE(nullptr, mainBefore);
    EXPECT_EQ(mainBefore, mainAfter);
    ASSERT_NE(nullptr, secondDrawable);
    // The screen is 640 points wide at scale 2, which makes 1280 pixels.
    EXPECT_EQ(1280u, secondDrawable->texture()->width());
    // Both drawables must be presented in the same frame, but their order does not matter.
    EXPECT_THAT(Presented(), testing::UnorderedElementsAre(mainBefore->texture().get(), secondDrawable->texture().get()));
    DisplayConnection* display = DisplayManager::Instance().display(second);
    ZolvaDisplaySurfaceMTL* s = display->surfaceMTL();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(color, s->renderColorSurface);
    // At its own system size the second display renders straight into its drawable, just as the
    // main one does.
    EXPECT_EQ(secondDrawable->texture().get(), Recorded(s->renderColorSurface)->texture.lock().get());
    EXPECT_EQ(1280u, s->systemWidth);
    EXPECT_EQ(0, s->screenshotSource);
    EXPECT_NE(MainSurface()->commandQueue, s->commandQueue);

    // Rendered at another size, it gets the whole set of surfaces, and both drawables are presented.
    ZolvaSetDisplayRenderingResolution(second, 320, 180);
    // The new size is applied during this frame. The presented drawables are counted in the next
    // one, when the full set of surfaces is in use.
    RunFrames(1);
    ASSERT_NE(nullptr, s->targetColorRT);
    ASSERT_NE(nullptr, s->systemDepthBuffer);
    metal.committed.clear();
    RunFrames(1);
    EXPECT_EQ(2u, Presented().size());

    // Teardown: the cameras on it are reset, then its textures go, then the engine's surfaces
    // (colour pair first), then the layer.
    const std::vector<void*> expectedOrder = {s->renderColorSurface, s->systemColorBuffer, s->renderDepthSurface,
                                              s->systemDepthBuffer};
    const std::pair<void*, void*> targets{s->renderColorSurface, s->renderDepthSurface};
    // Weak pointers let the test see the layer and the target go without delaying it.
    const std::weak_ptr<CAMetalLayer> layer = s->layer;
    const std::weak_ptr<MTLTexture> target = s->targetColorRT;
    std::vector<void*> order;
    bool texturesGoneFirst = true;
    bool layerHeldMeanwhile = true;
    metal.resets.clear();
    metal.onDestroy = [&](void* surface) {
        // This runs in the middle of the teardown, once per destroyed surface. The display's
        // textures must already be released by then, while the layer must still be held. Both
        // flags start true and stay false after a single breach.
        order.push_back(surface);
        texturesGoneFirst = texturesGoneFirst && !s->drawable && !s->systemColorTexture && !s->targetColorRT &&
                            !s->targetAAColorRT && !s->depthTexture && !s->stencilTexture && !s->cvTextureCache;
        layerHeldMeanwhile = layerHeldMeanwhile && s->layer != nullptr;
    };
    UIScreen::DisconnectScreen(second);
    // The screen is gone, so TearDown must not disconnect it a second time.
    second = nullptr;
    // TearDown destroys the main display's surfaces too, and the callback would then use local
    // variables that no longer exist.
    metal.onDestroy = nullptr;
    ASSERT_EQ(1u, metal.resets.size());
    EXPECT_EQ(targets, metal.resets[0]);
    EXPECT_EQ(expectedOrder, order);
    EXPECT_TRUE(texturesGoneFirst);
    EXPECT_TRUE(layerHeldMeanwhile);
    EXPECT_TRUE(layer.expired());
    EXPECT_TRUE(target.expired());
    EXPECT_EQ(1, ZolvaDisplayCount());
}

TEST_F(MetalShellTest, AScreenshotIsReadFromTheRenderingSurfacesOfTheMainDisplayOnly)
{
    metal.SetRequestedRenderingSize(512, 384);
    LaunchAndStart();
    second = UIScreen::ConnectScreen({640, 360}, 1.0);
    // The display is connected and its surfaces are made, but neither handle is wanted, so both
    // outputs are null.
    ZolvaDisplayRenderingSurfaces(second, nullptr, nullptr);
    RunFrames(1);
    EXPECT_TRUE(metal.readSurfaces.empty());
    EXPECT_EQ(0, metal.Count("CaptureScreenshot"));

    // Two displays are rendered in this frame, yet one read is expected, from the main display's
    // surfaces.
    metal.screenshotPending = true;
    metal.copies.clear();
    RunFrames(1);
    const ZolvaDisplaySurfaceMTL* s = MainSurface();
    ASSERT_EQ(1u, metal.readSurfaces.size());
    EXPECT_EQ(std::make_pair(s->renderColorSurface, s->renderDepthSurface), metal.readSurfaces[0]);
    EXPECT_EQ(1, metal.Count("CaptureScreenshot"));
    // The copy onto the drawable runs as in any other frame.
    EXPECT_EQ(1u, metal.copies.size());
}

TEST_F(MetalShellTest, TheFinalBlitRecordReleasesItsObjectsInReverseAtExit)
{
    // A size other than the system's is needed for the final copy to run and fill the record.
    metal.SetRequestedRenderingSize(512, 384);
    LaunchAndStart();
    RunFrames(1);
    const FinalBlitStateMetal& state = FinalBlitStateMetalInstance();
    ASSERT_NE(nullptr, state.vertexFunction);
    ASSERT_NE(nullptr, state.vertexDescriptor);
    // The child starts afresh rather than forked from a process that holds a GL context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs the test again from its start and so has a filled record of its own.
    // std::exit runs the destructors of static objects, which release the members in reverse of
    // their declaration. The pipeline state was created last, yet it goes after the vertex
    // descriptor, so the order of creation does not matter.
    EXPECT_EXIT(
        {
            // The application goes first, as at a normal quit.
            UIApplication::shared().Terminate();
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "released vertex descriptor\nreleased pipeline state\nreleased index buffer\nreleased vertex buffer\n"
        "released fragment function\nreleased vertex function\n");
}

TEST_F(MetalShellTest, AccessorsOfTheOtherAPIStopTheProcess)
{
    LaunchAndStart();
    DisplayConnection* display = controller->mainDisplay();
    // The accessor checks the API before it converts the surface, since a Metal surface read as an
    // OpenGL ES one would give meaningless fields.
    EXPECT_DEATH(display->surfaceGLES(), "_surface->api != apiMetal");
    TextureCache* cache = MakeCVTextureCache();
    PixelBuffer* buffer = nullptr;
    // The call makes two objects, the texture it returns and the pixel buffer in the last
    // argument. The test releases both, and then the cache.
    CacheTexture* texture = MakeCVTextureWithNewPixelBuffer(cache, 4, 4, &buffer);
    ASSERT_NE(nullptr, texture);
    EXPECT_DEATH(GetGLTextureFromCVTextureCache(texture), "ZolvaSelectedRenderingAPI\\(\\) != apiMetal");
    VideoBufferRelease(texture);
    VideoBufferRelease(buffer);
    VideoBufferRelease(cache);
}

TEST_F(ShellTest, TheMetalRecordOfAnOpenGLESDisplayStopsTheProcess)
{
    // This test uses the plain shell fixture, which does not install the Metal engine, so the
    // display runs on OpenGL ES.
    LaunchAndStart();
    EXPECT_DEATH(controller->mainDisplay()->surfaceMTL(), "_surface->api == apiMetal");
}

namespace
{
std::vector<uint64_t> s_MetalCameraHandles;
// The bytes are copied while the handler runs, because the texture behind a handle need not live
// longer than the call.
std::vector<std::vector<uint8_t>> s_MetalCameraBytes;

void KeepMetalCameraFrame(void* nativeTexture, void*)
{
    s_MetalCameraHandles.push_back(reinterpret_cast<uintptr_t>(nativeTexture));
    auto* texture = static_cast<MTLTexture*>(nativeTexture);
    // A null texture adds an empty entry, so both lists keep one entry per frame and their indexes
    // match.
    s_MetalCameraBytes.emplace_back(texture ? std::vector<uint8_t>(texture->contents(), texture->contents() + texture->length())
                                            : std::vector<uint8_t>());
}
} // namespace

TEST_F(MetalShellTest, CameraFramesBecomeMetalTexturesOfTheirBytes)
{
    LaunchAndStart();
    s_MetalCameraHandles.clear();
    s_MetalCameraBytes.clear();
    ZolvaCameraCaptureSetFrameHandler(&KeepMetalCameraFrame);
    CameraKitScript::Reset();
    CameraKitScript::AddDevice("Back Camera", false);
    void* capture = ZolvaCameraCaptureInit(0, 3, 2, 30, nullptr);
    ASSERT_NE(nullptr, capture);
    ZolvaCameraCaptureStart(capture);

    // BGRA, top row first; the second frame is empty, so no texture can be made of it.
    std::vector<uint8_t> first(3 * 2 * 4), third(3 * 2 * 4);
    for (size_t i = 0; i < first.size(); ++i)
    {
        // The two patterns differ and do not wrap: the first rises from 1 to 162 and the third
        // falls from 255 to 186. A mixed-up or shifted frame would therefore show.
        first[i] = uint8_t(7 * i + 1);
        third[i] = uint8_t(255 - 3 * i);
    }
    CameraKitScript::PostFrame(capture, 3, 2, first, false);
    CameraKitScript::PostFrame(capture, 0, 0, {}, false);
    CameraKitScript::PostFrame(capture, 3, 2, third, false);
    // The posted frames reach the handler when the main queue runs, so the results are checked
    // after this call.
    CameraKitScript::RunMainQueue();

    ASSERT_EQ(3u, s_MetalCameraHandles.size());
    EXPECT_NE(0u, s_MetalCameraHandles[0]);
    EXPECT_EQ(first, s_MetalCameraBytes[0]) << "the texture is the frame's own memory";
    // The empty frame still reaches the handler, with a null texture, and does not stop the frame
    // after it.
    EXPECT_EQ(0u, s_MetalCameraHandles[1]);
    EXPECT_NE(0u, s_MetalCameraHandles[2]);
    EXPECT_EQ(third, s_MetalCameraBytes[2]);
    EXPECT_NE(std::string::npos, ConsoleText().find("Error at CVOpenGLESTextureCacheCreateTextureFromImage"));
    ZolvaCameraCaptureStop(capture);
    // The handler is removed so that later captures do not write into this test's lists.
    ZolvaCameraCaptureSetFrameHandler(nullptr);
    CameraKitScript::Reset();
}

TEST_F(MetalShellTest, VideoSamplingUnderMetalAnswersMetalTextureAddresses)
{
    LaunchAndStart();
    CMVideoSampling sampling;
    InitVideoSampling(&sampling);
    ASSERT_NE(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(ZolvaGetMetalDevice(), sampling.cvTextureCache->device);
    // Before the first sample there is no texture, and 0 stands for that.
    EXPECT_EQ(0u, CurrentVideoSampleTexture(&sampling));

    PixelBuffer* image = MakeCVPixelBuffer(2, 2);
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(image->attributes.metalCompatible);
    // Two by two pixels of four bytes make 16 bytes.
    for (int i = 0; i < 16; ++i)
        image->pixels[i] = uint8_t(i * 3);
    SampleBuffer* sample = SampleBufferCreateForImageBuffer(image);
    int width = 0, height = 0;
    const uint64_t handle = SampleVideoBuffer(&sampling, sample, &width, &height);
    // The test gives up its own references before it looks at the texture. The sampling record has
    // to hold the image by itself for the checks below to work.
    VideoBufferRelease(sample);
    VideoBufferRelease(image);
    ASSERT_NE(0u, handle);
    EXPECT_EQ(2, width);
    EXPECT_EQ(handle, CurrentVideoSampleTexture(&sampling));
    auto* texture = reinterpret_cast<MTLTexture*>(static_cast<uintptr_t>(handle));
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(sampling.cvTextureCacheTexture).get(), texture);
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), texture->pixelFormat());
    EXPECT_EQ(sampling.cvImageBuffer->pixels, texture->contents());
    EXPECT_FALSE(IsCVTextureFlipped(sampling.cvTextureCacheTexture));

    // A failed sample answers 0 and flushes the cache; the next one works.
    SampleBuffer* empty = SampleBufferCreateForImageBuffer(nullptr);
    EXPECT_EQ(0u, SampleVideoBuffer(&sampling, empty, &width, &height));
    VideoBufferRelease(empty);
    EXPECT_EQ(1u, sampling.cvTextureCache->flushCount);
    // The failure also drops the earlier sample, so its texture address is no longer given out.
    EXPECT_EQ(0u, CurrentVideoSampleTexture(&sampling));
    // The new image has another shape, 4 by 1, so a width of 4 proves that the answer comes from
    // this sample and not from the first.
    image = MakeCVPixelBuffer(4, 1);
    sample = SampleBufferCreateForImageBuffer(image);
    EXPECT_NE(0u, SampleVideoBuffer(&sampling, sample, &width, &height));
    EXPECT_EQ(4, width);
    VideoBufferRelease(sample);
    VideoBufferRelease(image);
    FreeVideoSampling(&sampling);
    EXPECT_EQ(nullptr, sampling.cvTextureCache);
}
