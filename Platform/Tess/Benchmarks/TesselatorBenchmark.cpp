// Tessellating one outline into convex pieces of at most 8 points, by point count: a sawtooth
// strip, the outline of a long jagged collider. The time should grow about linearly with the
// points (the merge of GLU's triangles dominated before, growing with their square). GLU's own
// sweep grows faster on outlines with many edges open at once (a star around its centre).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/Tess/Tesselator.h"

namespace
{
void TessellateSawtooth(benchmark::State& state)
{
    const int teeth = int(state.range(0)) / 2 - 1;
    std::vector<float> outline = {0.0f, 0.0f, float(teeth), 0.0f};
    for (int k = teeth; k > 0; --k)
    {
        outline.push_back(float(k));
        outline.push_back(2.0f);
        outline.push_back(float(k) - 0.5f);
        outline.push_back(1.0f);
    }
    const int points = int(outline.size() / 2);
    for (auto _ : state)
    {
        TESStesselator* tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, outline.data(), 2 * sizeof(float), points);
        benchmark::DoNotOptimize(tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
        benchmark::DoNotOptimize(tessGetElementCount(tess));
        tessDeleteTess(tess);
    }
    state.SetComplexityN(points);
}
} // namespace

BENCHMARK(TessellateSawtooth)->RangeMultiplier(2)->Range(500, 8000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
