// Building the strips of 1,000 trails of 100 points each (a frame's worth), against copying the
// same vertex bytes in the same run. The goal is a build within 3x of the copy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Meshes/Renderers/LineBuilder.h"

namespace
{
// Both rows use these counts for their buffers, loops and item totals, so a change here scales the
// build and the copy alike.
const size_t kTrails = 1000;
const size_t kPoints = 100;

// A wavy trail per index, in front of the camera.
std::vector<Vector3f> TrailPoints(size_t trail)
{
    // The trail index shifts the sine by one point per trail and picks one of seven depths from 5
    // to 11; trail 8, for example, lies at depth 6.
    std::vector<Vector3f> points(kPoints);
    for (size_t i = 0; i < kPoints; ++i)
        points[i] = Vector3f(float(i) * 0.1f, std::sin(float(i + trail) * 0.3f), 5.0f + float(trail % 7));
    return points;
}

void BuildTrailStrips(benchmark::State& state)
{
    std::vector<std::vector<Vector3f>> trails(kTrails);
    for (size_t t = 0; t < kTrails; ++t)
        trails[t] = TrailPoints(t);
    // Room for one strip at two vertices per point, 200 in all. Each trail overwrites the one
    // before it, so the output stays small.
    std::vector<LineStripVertex> vertices(kPoints * 2);
    const ColorRGBA32 table[5] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 200, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                  ColorRGBA32(80, 0, 0, 255), ColorRGBA32(0, 0, 0, 0)};
    LineParameters parameters;
    // The parameters hold plain pointers to the table, the vertices and the bounds, so all three
    // must outlive the loop.
    parameters.colorTable = table;
    parameters.startWidth = 0.5f;
    parameters.endWidth = 0.0f;
    parameters.vertexOutput = vertices.data();
    MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    parameters.boundsOutput = &bounds;
    for (auto _ : state)
    {
        for (const std::vector<Vector3f>& trail : trails)
            BuildLineStrip(parameters, trail.data(), trail.size());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    // An item is one trail point, 100,000 per iteration, counted the same way in the copy so that
    // the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrails * kPoints));
}

void CopyTrailStripBytes(benchmark::State& state)
{
    // The source holds every trail's strip, so trail 3 is read from vertex 600, while the
    // destination is reused as in the build.
    std::vector<LineStripVertex> source(kTrails * kPoints * 2);
    std::vector<LineStripVertex> vertices(kPoints * 2);
    for (auto _ : state)
    {
        for (size_t t = 0; t < kTrails; ++t)
            std::memcpy(vertices.data(), source.data() + t * kPoints * 2, vertices.size() * sizeof(LineStripVertex));
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrails * kPoints));
}
} // namespace

BENCHMARK(BuildTrailStrips)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyTrailStripBytes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
