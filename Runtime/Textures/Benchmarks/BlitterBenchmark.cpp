// Pixel blitter throughput on 1024 x 1024 bitmaps: a dedicated and a generic packed conversion,
// the float conversion, and bilinear halving with the dedicated BGRA32 kernel and the generic one.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Textures/Blitter/BlitPlan.h"
#include "Runtime/Textures/Blitter/Blitter.h"

namespace
{
const uint64_t kSide = 1024;

// A bitmap with its own storage. The view points into bytes, so a copied Bitmap would still view
// the original's pixels.
struct Bitmap
{
    // Rows are packed without padding; the 16 extra bytes lie after the last row. At 1024 x 1024
    // and 4 bytes per pixel that makes 4194304 + 16 bytes.
    Bitmap(uint64_t width, uint64_t height, const BlitPixelFormat& format) : bytes(width * height * format.BytesPerPixel() + 16)
    {
        view.width = width;
        view.height = height;
        view.rowBytes = int64_t(width * format.BytesPerPixel());
        view.format = format;
        view.pixels = bytes.data();
        // The fixed seed gives every run the same pixels, which keeps timings comparable.
        std::mt19937 random(3);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
    }
    std::vector<uint8_t> bytes;
    BitmapView view;
};

void Blit(benchmark::State& state, const BlitPixelFormat& source, const BlitPixelFormat& destination, uint64_t destinationSide, int mode)
{
    Bitmap from(kSide, kSide, source);
    Bitmap to(destinationSide, destinationSide, destination);
    for (auto _ : state)
    {
        BlitBitmap(to.view, from.view, mode);
        // Makes the compiler treat the written pixels as read, so the blit cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    // Counts destination pixels: a halving run adds 512 x 512 = 262144 per iteration, a quarter of
    // an exact conversion.
    state.SetItemsProcessed(int64_t(state.iterations() * destinationSide * destinationSide));
}

// 128 bits are 16 bytes per pixel, so the 1024 x 1024 destination takes 16 MiB.
const BlitPixelFormat kRGBAFloat = BlitPixelFormat::Make(128, 1, 2, 4, 8, kBlitFloatComponents);

void ConvertRGB565ToBGRA32(benchmark::State& state)
{
    Blit(state, GetDedicatedBlitFormat(kDedicatedRGB565), kBlitFormatBGRA32, kSide, kBlitModeExact);
}
void ConvertRGBA32ToBGRA32(benchmark::State& state)
{
    Blit(state, GetDedicatedBlitFormat(kDedicatedRGBA32), kBlitFormatBGRA32, kSide, kBlitModeExact);
}
void ConvertRGBA32ToRGBAFloat(benchmark::State& state)
{
    Blit(state, GetDedicatedBlitFormat(kDedicatedRGBA32), kRGBAFloat, kSide, kBlitModeExact);
}
void BilinearHalveBGRA32(benchmark::State& state)
{
    Blit(state, kBlitFormatBGRA32, kBlitFormatBGRA32, kSide / 2, kBlitModeBilinear);
}
void BilinearHalveRGBA32(benchmark::State& state)
{
    // BuildBilinearBlitPlan has no case for RGBA32, which leads to the generic 4-byte row with the
    // same pixel count as the BGRA32 run.
    Blit(state, GetDedicatedBlitFormat(kDedicatedRGBA32), GetDedicatedBlitFormat(kDedicatedRGBA32), kSide / 2, kBlitModeBilinear);
}
}

BENCHMARK(ConvertRGB565ToBGRA32)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertRGBA32ToBGRA32)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertRGBA32ToRGBAFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BilinearHalveBGRA32)->Unit(benchmark::kMillisecond);
BENCHMARK(BilinearHalveRGBA32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
