/*
 * Checks bilinear scaling against values worked out by hand or by a plain reference loop. Most
 * tests fill a small TestBitmap, scale it through BlitBitmap and read pixels back; one calls the
 * row functions of two plans directly and one uses the float entry point. The expectations fix two
 * conventions: when enlarging, the first and last pixels of source and destination coincide, and
 * integer channels are truncated, not rounded. Random sources use fixed seeds, so a failure
 * repeats.
 */
#include <gtest/gtest.h>
#include <random>

#include "Runtime/Textures/Blitter/BilinearBlit.h"
#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/Tests/BlitterTestSupport.h"

using namespace TestFormats;

namespace
{
TEST(BilinearBlit, EnlargingTwoPixelsToThreeBlendsTheMiddle)
{
    // BGRA32 has its dedicated 8-bit-weight kernel, RGBA32 the generic 16-bit one.
    for (const BlitPixelFormat& format : {BGRA32(), RGBA32()})
    {
        TestBitmap source(2, 1, format);
        source.Set(0, 0, 0x00000000);
        source.Set(1, 0, 0xFFFFFFFF);
        TestBitmap destination(3, 1, format);
        BlitBitmap(destination.view, source.view, kBlitModeBilinear);
        EXPECT_EQ(0x00000000u, destination.Get(0, 0));
        // The step is (2 - 1) / (3 - 1) = 0.5, so the middle pixel lies halfway: 255 / 2 = 127.5,
        // truncated to 127 = 0x7F in all four channels.
        EXPECT_EQ(0x7F7F7F7Fu, destination.Get(1, 0));
        EXPECT_EQ(0xFFFFFFFFu, destination.Get(2, 0));
    }
}

TEST(BilinearBlit, RGB565InterpolatesInFiveBitSteps)
{
    TestBitmap source(2, 1, RGB565());
    source.Set(0, 0, 0x0000);
    source.Set(1, 0, 0xFFFF);
    TestBitmap destination(3, 1, RGB565());
    BlitBitmap(destination.view, source.view, kBlitModeBilinear);
    EXPECT_EQ(0x0000u, destination.Get(0, 0));
    // Blending happens at the channels' own depth: 31 / 2 gives 15 for red and blue, 63 / 2 gives
    // 31 for green. Widening to 8 bits first could give other results.
    EXPECT_EQ(15u << 11 | 31u << 5 | 15u, destination.Get(1, 0));
    EXPECT_EQ(0xFFFFu, destination.Get(2, 0));
}

TEST(BilinearBlit, ARGB4444InterpolatesInFourBitSteps)
{
    TestBitmap source(2, 1, ARGB4444());
    source.Set(0, 0, 0x0000);
    source.Set(1, 0, 0xFFFF);
    TestBitmap destination(3, 1, ARGB4444());
    BlitBitmap(destination.view, source.view, kBlitModeBilinear);
    // Halfway between 0 and 15 is 7.5, truncated to 7 in the four channels.
    EXPECT_EQ(0x7777u, destination.Get(1, 0));
}

// Reducing 4x4 to 2x2 samples at 0.5 and 2.5: each output averages a 2x2 block, truncating
// after the horizontal and after the vertical step.
TEST(BilinearBlit, HalvingAveragesBlocks)
{
    std::mt19937 random(99);
    for (const BlitPixelFormat& format : {BGRA32(), RGBA32(), BGR24(), RGB24(), L8()})
    {
        const uint32_t bytes = format.BytesPerPixel();
        TestBitmap source(4, 4, format);
        // Four-byte formats get their own mask because shifting a 32-bit one by 32 is undefined.
        for (uint64_t y = 0; y < 4; ++y)
            for (uint64_t x = 0; x < 4; ++x)
                source.Set(x, y, random() & (bytes == 4 ? 0xFFFFFFFF : (1u << (bytes * 8)) - 1));
        TestBitmap destination(2, 2, format);
        BlitBitmap(destination.view, source.view, kBlitModeBilinear);
        for (uint64_t y = 0; y < 2; ++y)
        {
            for (uint64_t x = 0; x < 2; ++x)
            {
                uint32_t expected = 0;
                for (uint32_t b = 0; b < bytes; ++b)
                {
                    const auto byte = [&](uint64_t px, uint64_t py) { return (source.Get(px, py) >> (8 * b)) & 0xFF; };
                    // Averaging in two truncating steps differs from one division by four. A block
                    // with 0, 1 on one row and 1, 2 on the other gives 0 and 1, then 0, while (0 +
                    // 1 + 1 + 2) / 4 is 1.
                    const uint32_t top = (byte(2 * x, 2 * y) + byte(2 * x + 1, 2 * y)) >> 1;
                    const uint32_t bottom = (byte(2 * x, 2 * y + 1) + byte(2 * x + 1, 2 * y + 1)) >> 1;
                    expected |= ((top + bottom) >> 1) << (8 * b);
                }
                EXPECT_EQ(expected, destination.Get(x, y)) << "bytes " << bytes << " at " << x << "," << y;
            }
        }
    }
}

// With weights that are whole multiples of 1/256 the 8-bit dedicated kernels agree with the
// generic 16-bit kernel.
TEST(BilinearBlit, DedicatedEightBitKernelsMatchTheGenericKernelOnWholeWeights)
{
    std::mt19937 random(5);
    for (int formatIndex : {kDedicatedBGRA32, kDedicatedBGR24})
    {
        const BlitPixelFormat& format = GetDedicatedBlitFormat(formatIndex);
        // Five source pixels for four outputs: the last output blends pixels 3 and 4, so the row
        // function reads one pixel beyond its count.
        TestBitmap source(5, 2, format);
        for (uint64_t y = 0; y < 2; ++y)
            for (uint64_t x = 0; x < 5; ++x)
                source.Set(x, y, random() & (format.BytesPerPixel() == 4 ? 0xFFFFFFFF : 0xFFFFFF));
        BlitPlan dedicated{}, generic{};
        dedicated.source = dedicated.destination = format;
        generic.source = generic.destination = format;
        BuildBilinearBlitPlan(dedicated, formatIndex);
        BuildGenericBilinearBlitPlan(generic);
        // Fractions are in units of 1/65536. These have a zero low byte, so cutting them to 8 bits
        // loses nothing: 0x4000 is 64/256 and 0xFF00 is 255/256. Other fractions could make the
        // two kernels differ.
        for (uint32_t fraction : {0u, 0x4000u, 0x8000u, 0xC000u, 0xFF00u})
        {
            TestBitmap a(4, 1, format), b(4, 1, format);
            // Moves one whole source pixel (0x10000) per output, so the weight stays the same
            // along the row; the same fraction serves both directions.
            BlitSpan span{a.view.pixels, source.view.pixels, source.view.Row(1), 4, fraction, 0x10000, fraction};
            dedicated.rowFunction(dedicated, span);
            span.destination = b.view.pixels;
            generic.rowFunction(generic, span);
            for (uint64_t x = 0; x < 4; ++x)
                EXPECT_EQ(b.Get(x, 0), a.Get(x, 0)) << "format " << formatIndex << " fraction " << fraction;
        }
    }
}

TEST(BilinearBlit, EnlargementHitsTheLastSourcePixelExactly)
{
    TestBitmap source(3, 3, RGBA32());
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 3; ++x)
            source.Set(x, y, uint32_t(0x01010101 * (y * 3 + x) * 20));
    TestBitmap destination(5, 5, RGBA32());
    BlitBitmap(destination.view, source.view, kBlitModeBilinear);
    EXPECT_EQ(source.Get(0, 0), destination.Get(0, 0));
    EXPECT_EQ(source.Get(2, 0), destination.Get(4, 0));
    EXPECT_EQ(source.Get(0, 2), destination.Get(0, 4));
    EXPECT_EQ(source.Get(2, 2), destination.Get(4, 4));
    // The step is (3 - 1) / (5 - 1) = 0.5, so even destination coordinates fall exactly on source
    // pixels and must be copied unblended: 4 maps to 2, and 2 maps to 1.
    EXPECT_EQ(source.Get(1, 1), destination.Get(2, 2));
}

TEST(BilinearBlit, FloatKernelBlendsInSinglePrecision)
{
    TestBitmap source(2, 1, RGBAFloat());
    source.SetFloats(0, 0, {0.0f, 1.0f, -2.0f, 0.25f});
    source.SetFloats(1, 0, {1.0f, 3.0f, 2.0f, 0.75f});
    TestBitmap destination(3, 1, RGBAFloat());
    BilinearBlitFloat(destination.view, source.view);
    // The midpoints, such as (1 + 3) / 2 = 2 and (-2 + 2) / 2 = 0, are exact in binary, which
    // allows comparison without a tolerance. Values below 0 and above 1 also show that nothing is
    // clamped.
    const float middle[4] = {0.5f, 2.0f, 0.0f, 0.5f};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(source.GetFloat(0, 0, c), destination.GetFloat(0, 0, c));
        EXPECT_EQ(middle[c], destination.GetFloat(1, 0, c));
        EXPECT_EQ(source.GetFloat(1, 0, c), destination.GetFloat(2, 0, c));
    }
}
}
