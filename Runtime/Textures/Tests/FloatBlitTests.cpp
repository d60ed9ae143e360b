/*
 * Runs BlitBitmap on small bitmaps where the source, the destination or both hold float or half
 * components, and compares exact values. Exact mode converts the region both bitmaps share without
 * scaling; point and bilinear requests resample, which works for only some format pairs. The
 * refused pairs must log a message and write nothing. TestBitmap supplies the pixels, either as
 * packed integers or as components in storage order, so the expected values depend on each
 * layout's channel order.
 */
#include <bit>
#include <cmath>
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Textures/Blitter/BilinearBlit.h"
#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/Blitter/FloatBlit.h"
#include "Runtime/Textures/Tests/BlitterTestSupport.h"

using namespace TestFormats;

namespace
{
TEST(FloatBlit, BytesConvertToFloatsByTheNearestReciprocal)
{
    TestBitmap source(1, 1, RGBA32());
    // The low byte is red, so the pixel is red 255, green 128, blue 0 and alpha 255.
    source.Set(0, 0, 0xFF0080FF);
    TestBitmap destination(1, 1, RGBAFloat());
    BlitBitmap(destination.view, source.view, kBlitModeExact);
    EXPECT_EQ(1.0f, destination.GetFloat(0, 0, 0));
    EXPECT_EQ(std::bit_cast<float>(0x3F008081u), destination.GetFloat(0, 0, 1)); // 128 * 1/255 = 0.50196081
    EXPECT_EQ(0.0f, destination.GetFloat(0, 0, 2));
    EXPECT_EQ(1.0f, destination.GetFloat(0, 0, 3));
}

// A single pixel converted in exact mode. The components follow the source layout's storage order,
// and expected is the packed destination pixel.
struct ToBytesCase
{
    const char* name;
    BlitPixelFormat source;
    std::vector<float> components;
    BlitPixelFormat destination;
    uint32_t expected;
};

TEST(FloatBlit, FloatsConvertToBytesClampedAndRoundedHalfUp)
{
    const float nan = std::nanf("");
    // 0.5 * 255 = 127.5 rounds up to 128, or 0x80; 1.5 is held at 255 and -0.25 at 0; 0.2 * 255 is
    // 51, or 0x33. Channels absent from a one-float source become 255. For RGB565, green 128 keeps
    // its top six bits, 32 << 5 = 0x400, which with full red 0xF800 makes 0xFC00.
    const ToBytesCase cases[] = {
        {"RGBAFloat to RGBA32", RGBAFloat(), {1.5f, -0.25f, 0.5f, 0.0f}, RGBA32(), 0x0080'00FF},
        {"NaN gives 0", RGBAFloat(), {nan, 1.0f, 1.0f, 1.0f}, RGBA32(), 0xFFFFFF00},
        {"RGBAFloat to RGB24 drops alpha", RGBAFloat(), {0.0f, 1.0f, 0.2f, 0.0f}, RGB24(), 0x33FF00},
        {"one-float red to RGBA32", RFloat(), {0.2f}, RGBA32(), 0xFFFFFF33},
        {"RGBAFloat to BGRA32", RGBAFloat(), {1.0f, 0.0f, 0.0f, 0.5f}, BGRA32(), 0x80FF0000},
        {"ARGBFloat to ARGB32", ARGBFloat(), {0.5f, 1.0f, 0.0f, 0.0f}, ARGB32(), 0x0000FF80},
        {"RGBAFloat to RGB565 through BGRA32", RGBAFloat(), {1.0f, 0.5f, 0.0f, 1.0f}, RGB565(), 0xFC00},
        {"white RGBAFloat to L8", RGBAFloat(), {1.0f, 1.0f, 1.0f, 1.0f}, L8(), 255},
        {"red RGBAFloat to L8", RGBAFloat(), {1.0f, 0.0f, 0.0f, 1.0f}, L8(), 76},
    };
    for (const ToBytesCase& c : cases)
    {
        TestBitmap source(1, 1, c.source);
        source.SetFloats(0, 0, c.components);
        TestBitmap destination(1, 1, c.destination);
        BlitBitmap(destination.view, source.view, kBlitModeExact);
        EXPECT_EQ(c.expected, destination.Get(0, 0)) << c.name;
    }
}

struct ToFloatsCase
{
    const char* name;
    BlitPixelFormat source;
    uint32_t pixel;
    std::vector<float> expected; // RGBAFloat components
};

TEST(FloatBlit, PackedSourcesFillMissingChannelsWithOne)
{
    // The float nearest to 1/255. The expected values are products with it, as in the conversion,
    // so they can be compared exactly.
    const float r = std::bit_cast<float>(0x3B808081u);
    // Missing alpha becomes 1, but the alpha-only source gives black, not white, for its missing
    // colour.
    const ToFloatsCase cases[] = {
        {"RGB24 is opaque", RGB24(), 0x00FF00, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"L8 repeats its grey", L8(), 51, {51 * r, 51 * r, 51 * r, 1.0f}},
        {"alpha-only through BGRA32", Alpha8(), 0x80, {0.0f, 0.0f, 0.0f, 128 * r}},
        {"RGB565 through BGRA32", RGB565(), 0xF800, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const ToFloatsCase& c : cases)
    {
        TestBitmap source(1, 1, c.source);
        source.Set(0, 0, c.pixel);
        TestBitmap destination(1, 1, RGBAFloat());
        BlitBitmap(destination.view, source.view, kBlitModeExact);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], destination.GetFloat(0, 0, i)) << c.name << " component " << i;
    }
}

// RGBA32 is no byte layout, so it passes through a BGRA32 scratch bitmap; the values are those of
// a direct conversion.
TEST(FloatBlit, ScratchPathGivesTheDirectValues)
{
    TestBitmap rgba(4, 1, RGBA32());
    TestBitmap bgra(4, 1, BGRA32());
    for (uint64_t x = 0; x < 4; ++x)
    {
        // For x up to 3 every channel stays between 0 and 255, so the shifts below can't run into
        // one another. The two bitmaps hold the same colours with red and blue swapped in the
        // packing.
        const uint32_t r = 60 * x + 3, g = 255 - 50 * x, b = 17 * x, a = 200 - x;
        rgba.Set(x, 0, a << 24 | b << 16 | g << 8 | r);
        bgra.Set(x, 0, a << 24 | r << 16 | g << 8 | b);
    }
    TestBitmap fromScratch(4, 1, RGBAFloat()), direct(4, 1, RGBAFloat());
    BlitBitmap(fromScratch.view, rgba.view, kBlitModeExact);
    BlitBitmap(direct.view, bgra.view, kBlitModeExact);
    EXPECT_EQ(direct.Bytes(), fromScratch.Bytes());
}

TEST(FloatBlit, HalfThroughFloatAndBackKeepsEveryPatternButNegativeZero)
{
    // One pixel for each possible 16-bit pattern, held in all four channels.
    const uint64_t count = 65536;
    TestBitmap halves(count, 1, RGBAHalf());
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            halves.SetHalf(i, 0, c, uint16_t(i));
    TestBitmap floats(count, 1, RGBAFloat());
    TestBitmap back(count, 1, RGBAHalf());
    BlitBitmap(floats.view, halves.view, kBlitModeExact);
    BlitBitmap(back.view, floats.view, kBlitModeExact);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Negative zero comes back as plain zero. Every other pattern, including subnormals,
        // infinities and NaNs, must return bit for bit.
        const uint16_t expected = i == 0x8000 ? 0 : uint16_t(i);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(expected, back.GetHalf(i, 0, c)) << std::hex << i;
    }
}

TEST(FloatBlit, ComponentLayoutsMapChannelByChannel)
{
    TestBitmap rgba(1, 1, RGBAFloat());
    rgba.SetFloats(0, 0, {0.5f, 0.25f, 2.0f, 0.75f});
    TestBitmap redHalf(1, 1, RHalf(), 0);
    BlitBitmap(redHalf.view, rgba.view, kBlitModeExact);
    // 0x3800 is 0.5 as a half: the one-channel target takes red and drops the rest.
    EXPECT_EQ(0x3800, redHalf.GetHalf(0, 0, 0));

    TestBitmap wide(1, 1, RGBAFloat());
    BlitBitmap(wide.view, redHalf.view, kBlitModeExact);
    // Channels the source lacks are filled with 1, colour included.
    const float expected[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(expected[c], wide.GetFloat(0, 0, c)) << c;

    // Half to half keeps the bits, negative zero included.
    TestBitmap halfSource(1, 1, RGBAHalf());
    for (int c = 0; c < 4; ++c)
        halfSource.SetHalf(0, 0, c, 0x8000);
    // Filled with 0 so that the sign bit found below must have been copied. A detour through float
    // would have lost it, as the test above shows.
    TestBitmap halfTarget(1, 1, RHalf(), 0);
    BlitBitmap(halfTarget.view, halfSource.view, kBlitModeExact);
    EXPECT_EQ(0x8000, halfTarget.GetHalf(0, 0, 0));

    // ARGB float order against RGBA float order.
    TestBitmap argb(1, 1, ARGBFloat());
    BlitBitmap(argb.view, rgba.view, kBlitModeExact);
    // Component 0 is alpha in this layout, and red, green and blue each move up one place.
    EXPECT_EQ(0.75f, argb.GetFloat(0, 0, 0));
    EXPECT_EQ(0.5f, argb.GetFloat(0, 0, 1));
    EXPECT_EQ(0.25f, argb.GetFloat(0, 0, 2));
    EXPECT_EQ(2.0f, argb.GetFloat(0, 0, 3));
}

TEST(FloatBlit, PointRequestsIntoFloatAreResampledBilinearly)
{
    TestBitmap source(4, 4, RGBA32());
    // The multiplier runs from 1 to 16 and the product still fits in 32 bits, so the sixteen
    // pixels all differ.
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            source.Set(x, y, uint32_t(0x0F1F2F3F * (x + 4 * y + 1)));
    TestBitmap destination(8, 8, RGBAFloat());
    BlitBitmap(destination.view, source.view, kBlitModePoint);

    // Builds the expected result in two steps, first bytes to float at the same size, then
    // bilinear scaling. The point request must match it byte for byte.
    TestBitmap converted(4, 4, RGBAFloat());
    BlitBitmap(converted.view, source.view, kBlitModeExact);
    TestBitmap expected(8, 8, RGBAFloat());
    BilinearBlitFloat(expected.view, converted.view);
    EXPECT_EQ(expected.Bytes(), destination.Bytes());
    // Doubling by point sampling would copy source pixel 0 to both places, so a difference shows
    // that filtering took place.
    EXPECT_NE(destination.GetFloat(1, 0, 0), destination.GetFloat(0, 0, 0));
}

TEST(FloatBlit, ReducingFloatIntoBytesResamplesThenConverts)
{
    TestBitmap source(4, 1, RGBAFloat());
    // Red rises in steps of 0.25 from 0 to 0.75, while green and alpha stay at 1.
    for (uint64_t x = 0; x < 4; ++x)
        source.SetFloats(x, 0, {0.25f * float(x), 1.0f, 0.0f, 1.0f});
    TestBitmap destination(2, 1, RGBA32());
    BlitBitmap(destination.view, source.view, kBlitModeBilinear);
    // Samples at 0.5 and 2.5: 0.125 and 0.625 of red.
    EXPECT_EQ(0xFF00FF00u | 32u, destination.Get(0, 0));
    // 0.125 * 255 = 31.875 rounds to 32 and 0.625 * 255 = 159.375 to 159.
    EXPECT_EQ(0xFF00FF00u | 159u, destination.Get(1, 0));
}

TEST(FloatBlit, ExactModeIntoALargerPackedBitmapConvertsOnlyTheCommonRegion)
{
    TestBitmap source(2, 2, RGBAFloat());
    for (uint64_t i = 0; i < 4; ++i)
        source.SetFloats(i % 2, i / 2, {1.0f, 0.0f, 0.0f, 1.0f});
    TestBitmap destination(4, 4, RGBA32(), 0xAB);
    BlitBitmap(destination.view, source.view, kBlitModeExact);
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 && y < 2 ? 0xFF0000FFu : 0xABABABABu, destination.Get(x, y)) << x << "," << y;
}

// A resampling request that must fail, with the message that explains it.
struct RefusalCase
{
    const char* name;
    BlitPixelFormat source;
    BlitPixelFormat destination;
    int mode;
    const char* message;
};

TEST(FloatBlit, RefusedResamplingLogsAndLeavesTheDestinationUntouched)
{
    // If both sides have float or half components in different layouts, the message about
    // different formats is due. If the layouts are equal but not RGBA float, or one side holds
    // bytes, it is the RGBA-only message. Half into float is refused here although exact mode
    // converts it, as the tests above show.
    const RefusalCase cases[] = {
        {"half into bytes", RGBAHalf(), RGBA32(), kBlitModeBilinear, kBilinearFloatOnlyRGBAMessage},
        {"half into half", RGBAHalf(), RGBAHalf(), kBlitModeBilinear, kBilinearFloatOnlyRGBAMessage},
        {"one float into itself", RFloat(), RFloat(), kBlitModePoint, kBilinearFloatOnlyRGBAMessage},
        {"bytes into half", RGBA32(), RGBAHalf(), kBlitModeBilinear, kBilinearFloatOnlyRGBAMessage},
        {"RGBA float into ARGB float", RGBAFloat(), ARGBFloat(), kBlitModeBilinear, kBilinearFloatDifferentFormatsMessage},
        {"half into float", RGBAHalf(), RGBAFloat(), kBlitModeBilinear, kBilinearFloatDifferentFormatsMessage},
        {"half into one half", RGBAHalf(), RHalf(), kBlitModeBilinear, kBilinearFloatDifferentFormatsMessage},
    };
    for (const RefusalCase& c : cases)
    {
        TestBitmap source(4, 4, c.source, 0x11);
        // The sizes differ so that a resample is really needed. The fill byte then shows whether a
        // refused blit wrote part of its result.
        TestBitmap destination(8, 8, c.destination, 0xAB);
        LogCapture capture;
        BlitBitmap(destination.view, source.view, c.mode);
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << c.name << ": " << LogCapture::Text();
        for (uint8_t byte : destination.Bytes())
            ASSERT_EQ(0xAB, byte) << c.name;
    }
}
}
