// A frame of 10,000 draws (world matrix, programs, texture, DrawBuffers) on the GLES device on
// Mesa llvmpipe (headless EGL), directly and through the threaded client, in the same run. The
// CPU time is the main thread's: through the client it only records, while the render thread
// replays. "Finished" rows wait for FinishRendering, so their real time is the frame's end to end.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/Tests/TexturedScene.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
using namespace textured_scene;

const int kDraws = 10000;

void RunFrames(benchmark::State& state, bool threaded, bool finish)
{
    HeadlessGLESContext context;
    if (!context.Create(3) || !context.MakeCurrent())
    {
        state.SkipWithError("no headless GLES context");
        return;
    }
    InstallContextHandOver(&context);
    InstallTextureFormatServices();
    GfxDevice* device = threaded ? CreateClientGfxDevice(kGfxRendererOpenGLES3x, kClientDeviceThreaded)
                                 : CreateGfxDeviceGLES(kGfxLevelESLast);
    if (device == nullptr)
    {
        state.SkipWithError("no GLES device");
        InstallContextHandOver(nullptr);
        return;
    }
    SetGfxDevice(device);
    std::vector<Matrix4x4f> worlds;
    for (int i = 0; i < kDraws; ++i)
        worlds.push_back(Translation(float(i % 100) / 50.0f - 1.0f, float(i / 100) / 50.0f - 1.0f));
    TexturedScene scene;
    if (scene.Create(*device, 256))
    {
        for (auto _ : state)
        {
            for (const Matrix4x4f& world : worlds)
                scene.Draw(*device, world);
            if (finish)
                device->FinishRendering();
        }
        state.counters["draws"] = kDraws;
        scene.Destroy(*device);
    }
    else
        state.SkipWithError("the textured program did not build");
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(device, kMemGfxDevice);
    SetGfxThreadingMode(0);
    InstallContextHandOver(nullptr);
    context.Destroy();
}

void BM_DirectDevice10000Draws(benchmark::State& state)
{
    RunFrames(state, false, false);
}
void BM_ThreadedClient10000Draws(benchmark::State& state)
{
    RunFrames(state, true, false);
}
void BM_DirectDevice10000DrawsFinished(benchmark::State& state)
{
    RunFrames(state, false, true);
}
void BM_ThreadedClient10000DrawsFinished(benchmark::State& state)
{
    RunFrames(state, true, true);
}
}

BENCHMARK(BM_DirectDevice10000Draws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadedClient10000Draws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectDevice10000DrawsFinished)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadedClient10000DrawsFinished)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
