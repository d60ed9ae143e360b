// CPU cost of a frame of 10,000 small quads drawn through dynamic batching on the GLES
// device (Mesa llvmpipe, headless EGL): the CPU transform of every quad into the dynamic
// vertex buffer, the index rebasing and the one draw call. "Finished" also waits for the
// GPU, so its real time is the frame time a software rasteriser gives.
#include <benchmark/benchmark.h>

#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"

namespace
{
using namespace batching_scene;

void RunFrames(benchmark::State& state, bool finish)
{
    BatchingScene scene;
    if (scene.Create())
        RunSceneFrames(state, scene, [&scene] { scene.DrawFrame(); }, finish);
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
}

BENCHMARK(BM_DynamicBatching10000Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicBatching10000QuadsFinished)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
