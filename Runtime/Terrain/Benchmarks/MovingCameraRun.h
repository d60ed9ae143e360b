#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

// Times one pass of a scene per iteration while its camera moves a step each time, and reports
// what the pass handled per iteration under the counter's name.
template<class Scene, class Pass>
void RunWhileTheCameraMoves(benchmark::State& state, const char* counter, Pass pass)
{
    Scene scene;
    int step = 0;
    size_t handled = 0;
    for (auto _ : state)
    {
        scene.MoveCamera(step++);
        handled += (scene.*pass)();
    }
    state.counters[counter] = benchmark::Counter(double(handled), benchmark::Counter::kAvgIterations);
}
