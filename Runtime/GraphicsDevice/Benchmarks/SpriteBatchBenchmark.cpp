// The CPU transform of a frame of sprite vertices into dynamic-batch layout, against copying the
// same output bytes in the same run: the copy is the floor any vertex writer pays. The goal is a
// transform within 3x of the copy for 40,000 vertices (10,000 quads).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/DynamicBatching.h"

namespace
{
const uint32_t kVertices = 40000;

struct Frame
{
    Frame(bool normal, bool tangent)
        : withNormal(normal),
          withTangent(tangent),
          stride(GetSpriteBatchStride(normal, tangent)),
          source(kVertices),
          output(size_t(kVertices) * stride),
          copySource(output.size(), 0x5A)
    {
        for (uint32_t i = 0; i < kVertices; ++i)
            source[i] = BatchSpriteVertex{{float(i % 200), float(i / 200), 0.5f}, {float(i & 1), float(i >> 1 & 1)}};
        world.SetPositionAndAxes(Vector3f(3, 4, 5), Vector3f(0.8f, 0.6f, 0), Vector3f(-0.6f, 0.8f, 0), Vector3f(0, 0, 1));
    }

    bool withNormal;
    bool withTangent;
    uint32_t stride;
    std::vector<BatchSpriteVertex> source;
    std::vector<uint8_t> output;
    std::vector<uint8_t> copySource;
    Matrix4x4f world;
};

void TransformSprites(benchmark::State& state)
{
    Frame frame(state.range(0) != 0, state.range(1) != 0);
    const ColorRGBA32 color(255, 128, 64, 255);
    for (auto _ : state)
    {
        TransformSpriteBatchVertices(frame.output.data(), frame.world, kVertices * uint32_t(sizeof(BatchSpriteVertex)),
                                     frame.source.data(), color, frame.withNormal, frame.withTangent);
        benchmark::DoNotOptimize(frame.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.output.size()));
}

void CopyOutputBytes(benchmark::State& state)
{
    Frame frame(state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state)
    {
        memcpy(frame.output.data(), frame.copySource.data(), frame.output.size());
        benchmark::DoNotOptimize(frame.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.output.size()));
}
}

// Arguments: with normal, with tangent (24, 36 and 52 output bytes per vertex).
BENCHMARK(TransformSprites)->Args({0, 0})->Args({1, 0})->Args({1, 1});
BENCHMARK(CopyOutputBytes)->Args({0, 0})->Args({1, 0})->Args({1, 1});

BENCHMARK_MAIN();
