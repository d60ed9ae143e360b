// CPU cost of a frame of 10,000 small quads drawn through dynamic batching on the GLES
// device (Mesa llvmpipe, headless EGL): the CPU transform of every quad into the dynamic
// vertex buffer, the index rebasing and the one draw call. "Finished" also waits for the
// GPU, so its real time is the frame time a software rasteriser gives. The Metal rows draw the
// same frame through the Metal device over its layer on the same Mesa device (goal: at most 1.5
// times the GLES device's CPU).
#include <benchmark/benchmark.h>

#include "Platform/Metal/Metal.h"
#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"

namespace
{
using namespace batching_scene;

void RunFrames(benchmark::State& state, bool finish)
{
    BatchingScene scene;
    if (scene.Create())
        RunSceneFrames(
            state, scene, [&scene] { scene.DrawFrame(); }, finish);
    else
        state.SkipWithError("no GLES device");
    state.counters["quads"] = kQuads;
    scene.Destroy();
}

void BM_DynamicBatching10000Quads(benchmark::State& state)
{
    RunFrames(state, false);
}
void BM_DynamicBatching10000QuadsFinished(benchmark::State& state)
{
    RunFrames(state, true);
}

// The Metal device on the layer's headless device, drawing the scene's quads into its display
// surfaces: a 640 x 960 BGRA texture, each frame committed as the shell commits it.
class MetalBatchingScene
{
public:
    bool Create()
    {
        MTLForceSystemDefaultDevice(true);
        s_Metal = MTLCreateSystemDefaultDevice();
        if (!s_Metal)
            return false;
        s_Queue = s_Metal->newCommandQueue();
        GfxShellInterface table = GetGfxShellInterface();
        table.getMetalDevice = [] { return s_Metal; };
        table.getMainDisplayCommandQueueMetal = [] { return s_Queue.get(); };
        table.getMainDisplayColorSurfaceMetal = []() -> RenderSurfaceBase* { return &s_Color; };
        table.getMainDisplayDepthSurfaceMetal = []() -> RenderSurfaceBase* { return &s_Depth; };
        table.startFrameRenderingMetal = [] {};
        table.getScreenSizeMetal = [](int* width, int* height) {
            *width = kWidth;
            *height = kHeight;
        };
        SetGfxShellInterface(&table);
        s_Color = RenderSurfaceMetal();
        s_Color.width = kWidth;
        s_Color.height = kHeight;
        s_Color.samples = 1;
        s_Color.colorSurface = s_Color.backBuffer = true;
        s_Color.texture = s_Metal->newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, kWidth, kHeight, false));
        s_Depth = RenderSurfaceMetal();
        s_Depth.samples = 1;
        s_Depth.backBuffer = true;
        CreateTextureIdMap();
        device = GfxDeviceMetal::CreateGfxDeviceMetal();
        if (!device)
            return false;
        SetGfxDevice(device);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        return true;
    }

    void Destroy()
    {
        if (device)
            DestroyRealGfxDevice();
        device = nullptr;
        DestroyTextureIdMap();
        SetGfxShellInterface(nullptr);
        s_Color = s_Depth = RenderSurfaceMetal();
        s_Queue.reset();
        s_Metal.reset();
        MTLForceSystemDefaultDevice(false);
    }

    void DrawFrame(const BatchingScene& scene, bool finish)
    {
        static const uint16_t kQuadIndices[4] = {0, 1, 2, 3};
        GfxDeviceMetal::BeginFrameMetal(&s_Color, &s_Depth);
        device->BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        device->BeginDynamicBatching(scene.channels, scene.channelMask, scene.stride, declaration, 4 * kQuads, 4 * kQuads,
                                     kPrimitiveQuads);
        for (const Matrix4x4f& world : scene.worlds)
            device->DynamicBatchMesh(world, scene.source, 0, 4, kQuadIndices, 4, 0);
        device->EndDynamicBatching(0);
        device->EndFrame();
        device->PresentFrame();
        if (std::shared_ptr<MTLCommandBuffer> buffer = GfxDeviceMetal::EndFrameMetal())
        {
            buffer->commit();
            if (finish)
                buffer->waitUntilCompleted();
        }
    }

    bool HasPixels() const
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        s_Color.texture->getBytes(pixels.data(), kWidth * 4, MTLRegionMake2D(0, 0, kWidth, kHeight), 0);
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i + 1] != 0)
                return true;
        return false;
    }

    GfxDeviceMetal* device = nullptr;
    VertexDeclaration* declaration = nullptr;

private:
    static inline std::shared_ptr<MTLDevice> s_Metal;
    static inline std::shared_ptr<MTLCommandQueue> s_Queue;
    static inline RenderSurfaceMetal s_Color;
    static inline RenderSurfaceMetal s_Depth;
};

void RunMetalFrames(benchmark::State& state, bool finish)
{
    // The quads, their layout and channels come from the GLES scene, whose device is not used.
    BatchingScene quads;
    MetalBatchingScene scene;
    const bool made = quads.Create();
    // Only its quads are used: its device and context go before the Metal device starts.
    quads.Destroy();
    if (!made || !scene.Create())
    {
        state.SkipWithError("no Metal device over the layer");
        scene.Destroy();
        return;
    }
    scene.declaration = scene.device->GetVertexDeclaration(BuildBatchChannelLayout(quads.source.layout, quads.channelMask));
    scene.DrawFrame(quads, true);
    if (!scene.HasPixels())
        state.SkipWithError("nothing reached the target");
    else
        for (auto _ : state)
            scene.DrawFrame(quads, finish);
    state.counters["quads"] = kQuads;
    scene.Destroy();
}

void BM_DynamicBatching10000QuadsMetal(benchmark::State& state)
{
    RunMetalFrames(state, false);
}
void BM_DynamicBatching10000QuadsMetalFinished(benchmark::State& state)
{
    RunMetalFrames(state, true);
}
}

BENCHMARK(BM_DynamicBatching10000Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicBatching10000QuadsFinished)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DynamicBatching10000QuadsMetal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicBatching10000QuadsMetalFinished)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
