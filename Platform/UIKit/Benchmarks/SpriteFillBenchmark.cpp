// The sprites anchor's fill: N bunnies moved as the anchors' protocol moves them and drawn with no
// engine in between, so the frame rate is what the driver (Mesa's llvmpipe under Xvfb here) gives
// for the fill and the present alone. One row per way (see BunnyWay) and N. frames/s is the rate;
// cpu_ms is the process's CPU time a frame, every thread of the driver included, which varies less
// than the rate on a loaded machine. Needs an X display (xvfb-run).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>

#include "Platform/UIKit/Benchmarks/BunnyFill.h"

namespace
{
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void DrawBunnies(benchmark::State& state, BunnyWay way)
{
    BunnyFill fill;
    if (!fill.Open(way, int(state.range(0))))
    {
        state.SkipWithError(fill.Error().c_str());
        return;
    }
    auto frame = [&] {
        fill.Move();
        fill.Draw();
        fill.Swap();
    };
    // A second of frames first, as the anchors' warm-up does.
    const uint32_t warmupEnd = SDL_GetTicks() + 1000;
    while (SDL_GetTicks() < warmupEnd)
        frame();
    const double before = CpuSeconds();
    for (auto _ : state)
        frame();
    const double cpu = CpuSeconds() - before;
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = 1000.0 * cpu / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void AsThePeers(benchmark::State& state)
{
    DrawBunnies(state, BunnyWay::kAsThePeers);
}

void AsTheEngine(benchmark::State& state)
{
    DrawBunnies(state, BunnyWay::kAsTheEngine);
}

void Floor(benchmark::State& state)
{
    DrawBunnies(state, BunnyWay::kFloor);
}
} // namespace

BENCHMARK(AsThePeers)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(AsTheEngine)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Floor)->Arg(2000)->Arg(4000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
