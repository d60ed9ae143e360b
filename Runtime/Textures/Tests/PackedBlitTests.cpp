/*
 * Checks the blitter's packed-pixel conversion, resampling, clipping and flipping on small
 * bitmaps. Pixels go in and come out as packed integers through TestBitmap, so an expected value
 * spells out the channel layout of its format. Most tests go through BlitBitmap, which picks a
 * path from the sizes, formats and mode; the converter comparison instead builds plans and calls
 * their row functions directly through RunPlan, with input from PixelsFor. Where a test must show
 * that pixels were left alone, the destination is first filled with 0xAB.
 */
#include <climits>
#include <gtest/gtest.h>
#include <random>

#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/Tests/BlitterTestSupport.h"

using namespace TestFormats;

namespace
{
// One source pixel and the two results expected for it. The values differ when a narrow channel is
// widened, because the exact path fills the low bits and the point path mostly leaves them zero.
struct ConversionCase
{
    const char* name;
    BlitPixelFormat source;
    uint32_t pixel;
    BlitPixelFormat destination;
    uint32_t converted; // exact mode, same size
    uint32_t pointSampled; // point mode into a wider bitmap
};

// One pixel through the exact path (1x1 into 1x1) and the point path (1x1 into 2x1).
TEST(PackedBlit, ConvertsSinglePixelsByTheChannelRules)
{
    // The exact path moves a channel to the top of its byte and ORs in one copy shifted right by
    // the channel's width. Five-bit 16 becomes 0x80 | 0x04 = 0x84, three-bit 7 becomes 0xE0 | 0x1C
    // = 0xFC, and a single alpha bit becomes 0x80 | 0x40 = 0xC0, not 0xFF. A source without alpha
    // reads as opaque, and an alpha-only source has zero colour. In the L8 rows, the results for
    // red, green and blue, 76, 149 and 29, add up to the 254 expected for white.
    const ConversionCase cases[] = {
        {"RGB565 red to BGRA32", RGB565(), 0xF800, BGRA32(), 0xFFFF0000, 0xFFF80000},
        {"RGB565 red 16 to BGRA32", RGB565(), 0x8000, BGRA32(), 0xFF840000, 0xFF800000},
        {"RGB565 white to RGB24 (generic op 3)", RGB565(), 0xFFFF, RGB24(), 0xFFFFFF, 0xF8FCF8},
        {"ARGB4444 to RGBA32", ARGB4444(), 0x8421, RGBA32(), 0x88112244, 0x80102040},
        {"ARGB4444 to BGRA32 replicates alpha when point sampled", ARGB4444(), 0xF00F, BGRA32(), 0xFF0000FF, 0xFF0000F0},
        {"ARGB4444 white to BGRA32", ARGB4444(), 0xFFFF, BGRA32(), 0xFFFFFFFF, 0xFFF0F0F0},
        {"BGRA32 to RGB565 truncates", BGRA32(), 0xFFFF8007, RGB565(), 0xFC00, 0xFC00},
        {"ARGB1555 alpha bit to BGRA32", ARGB1555(), 0x8000, BGRA32(), 0xC0000000, 0x80000000},
        {"RGB332 red 7 to BGRA32", RGB332(), 0xE0, BGRA32(), 0xFFFC0000, 0xFFE00000},
        {"RGB24 to RGBA32 is opaque", RGB24(), 0x123456, RGBA32(), 0xFF123456, 0xFF123456},
        {"RGBA32 to RGB24 drops alpha", RGBA32(), 0x80123456, RGB24(), 0x123456, 0x123456},
        {"white to L8", BGRA32(), 0xFFFFFFFF, L8(), 254, 254},
        {"red to L8", BGRA32(), 0xFFFF0000, L8(), 76, 76},
        {"green to L8", BGRA32(), 0xFF00FF00, L8(), 149, 149},
        {"blue to L8", BGRA32(), 0xFF0000FF, L8(), 29, 29},
        {"L8 to BGRA32 repeats grey", L8(), 0x5A, BGRA32(), 0xFF5A5A5A, 0xFF5A5A5A},
        {"alpha-only to RGBA32", Alpha8(), 0x80, RGBA32(), 0x80000000, 0x80000000},
        {"RGBA32 to alpha-only", RGBA32(), 0x80FFFFFF, Alpha8(), 0x80, 0x80},
        {"RGBA4444 to RGBA32", RGBA4444(), 0x1234, RGBA32(), 0x44332211, 0x40302010},
    };
    for (const ConversionCase& c : cases)
    {
        TestBitmap source(1, 1, c.source);
        source.Set(0, 0, c.pixel);
        TestBitmap exact(1, 1, c.destination);
        BlitBitmap(exact.view, source.view, kBlitModeExact);
        EXPECT_EQ(c.converted, exact.Get(0, 0)) << c.name;

        // The differing width is what leads to the point path; at equal sizes a blit copies
        // exactly whatever its mode. Both destination pixels can only sample the single source
        // pixel, so they share one expected value.
        TestBitmap wider(2, 1, c.destination);
        BlitBitmap(wider.view, source.view, kBlitModePoint);
        EXPECT_EQ(c.pointSampled, wider.Get(0, 0)) << c.name;
        EXPECT_EQ(c.pointSampled, wider.Get(1, 0)) << c.name;
    }
}

// Runs one plan over a row of pixels; positions step by whole pixels.
std::vector<uint32_t> RunPlan(const BlitPlan& plan, const std::vector<uint32_t>& pixels)
{
    TestBitmap source(pixels.size(), 1, plan.source);
    for (size_t i = 0; i < pixels.size(); ++i)
        source.Set(i, 0, pixels[i]);
    TestBitmap destination(pixels.size(), 1, plan.destination);
    // Starts at position 0 and advances by 0x10000, which is one pixel with 16 fraction bits.
    // Pixel i of the output therefore comes from pixel i of the input. The single source row is
    // passed for both source pointers.
    BlitSpan span{destination.view.pixels, source.view.pixels, source.view.pixels, pixels.size(), 0, 0x10000, 0};
    // Calling the row function directly keeps BlitBitmap's own choice of path out of the result.
    plan.rowFunction(plan, span);
    std::vector<uint32_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = destination.Get(i, 0);
    return out;
}

// Gives test input for a layout: every possible value when a pixel takes one or two bytes, which
// is at most 65536 values, and a random sample for wider pixels.
std::vector<uint32_t> PixelsFor(const BlitPixelFormat& format)
{
    std::vector<uint32_t> pixels;
    if (format.BytesPerPixel() <= 2)
    {
        for (uint32_t v = 0; v < (1u << format.BitsPerPixel()); ++v)
            pixels.push_back(v);
        return pixels;
    }
    // The constant seed makes the sequence the same in each run, so a failing pixel can be
    // reproduced. It also means that repeated calls for one format return equal input.
    std::mt19937 random(1234);
    // Shifting a 32-bit value by 32 is undefined, so the full mask is written out for that width.
    // For 24 bits the expression gives 0xFFFFFF.
    const uint32_t mask = format.BitsPerPixel() == 32 ? 0xFFFFFFFF : (1u << format.BitsPerPixel()) - 1;
    for (int i = 0; i < 20000; ++i)
        pixels.push_back(random() & mask);
    return pixels;
}

// Every pair of listed layouts, both conversion operations: the chosen row function (dedicated or
// not) matches the generic rule, except the one pair whose point converter replicates alpha.
TEST(PackedBlit, DedicatedConvertersMatchTheGenericRule)
{
    for (int s = 0; s < kDedicatedBlitFormatCount; ++s)
    {
        for (int d = 0; d < kDedicatedBlitFormatCount; ++d)
        {
            if (s == d)
                continue;
            for (uint32_t operation : {uint32_t(kBlitOpConvert), uint32_t(kBlitOpConvertPoint)})
            {
                // Both plans describe the same conversion. The first may select a dedicated row
                // function, while the second is the reference.
                BlitPlan chosen, generic;
                BuildBlitPlan(chosen, GetDedicatedBlitFormat(d), GetDedicatedBlitFormat(s), operation);
                BuildGenericBlitPlan(generic, GetDedicatedBlitFormat(d), GetDedicatedBlitFormat(s), operation);
                ASSERT_NE(nullptr, chosen.rowFunction);
                ASSERT_NE(nullptr, generic.rowFunction);
                const std::vector<uint32_t> pixels = PixelsFor(GetDedicatedBlitFormat(s));
                const std::vector<uint32_t> expected = RunPlan(generic, pixels);
                const std::vector<uint32_t> actual = RunPlan(chosen, pixels);
                // This pair copies the alpha nibble into the low half of the byte even in the
                // point operation, where the generic rule leaves zeros.
                const bool replicatesAlpha = s == kDedicatedARGB4444 && d == kDedicatedBGRA32 && operation == kBlitOpConvertPoint;
                for (size_t i = 0; i < pixels.size(); ++i)
                {
                    uint32_t want = expected[i];
                    // For pixel 0xF00F the generic result is 0xF00000F0. ORing in 0xF << 24 gives
                    // 0xFF0000F0, the same value the single-pixel table expects.
                    if (replicatesAlpha)
                        want |= (pixels[i] >> 12) << 24;
                    ASSERT_EQ(want, actual[i]) << "source " << s << " destination " << d << " operation " << operation << " pixel 0x" << std::hex
                                               << pixels[i];
                }
            }
        }
    }
}

struct ResampleCase
{
    uint64_t sourceWidth;
    uint64_t destinationWidth;
    std::vector<uint32_t> sampled; // source column of each destination pixel
};

TEST(PackedBlit, PointResamplingSamplesPixelCentres)
{
    // A destination pixel samples at its centre, (i + 0.5) * source / destination, rounded down.
    // From 5 to 2 the step is 2.5, so the positions are 1.25 and 3.75 and give columns 1 and 3.
    // From 2 to 4 they are 0.25, 0.75, 1.25 and 1.75, giving 0, 0, 1, 1.
    const ResampleCase cases[] = {
        {4, 2, {1, 3}},
        {2, 4, {0, 0, 1, 1}},
        {3, 3, {0, 1, 2}},
        {5, 2, {1, 3}},
    };
    // RGBA32 matches the source layout and BGRA32 needs a conversion, so resampling is checked
    // both with and without one.
    for (const BlitPixelFormat& destinationFormat : {RGBA32(), BGRA32()})
    {
        for (const ResampleCase& c : cases)
        {
            // The column index is stored in the red channel in both axes: x in row 0 of a
            // one-column bitmap behaves like y.
            TestBitmap source(c.sourceWidth, c.sourceWidth, RGBA32());
            // x goes into the low byte, which is red, and y into the next one, green. One read
            // thus shows which column and which row were sampled.
            for (uint64_t y = 0; y < c.sourceWidth; ++y)
                for (uint64_t x = 0; x < c.sourceWidth; ++x)
                    source.Set(x, y, 0xFF000000 | uint32_t(y) << 8 | uint32_t(x));
            TestBitmap destination(c.destinationWidth, c.destinationWidth, destinationFormat);
            BlitBitmap(destination.view, source.view, kBlitModePoint);
            // Converting back at equal size lets both destination formats share one expected
            // value. It loses nothing, as both layouts have four 8-bit channels.
            TestBitmap back(c.destinationWidth, c.destinationWidth, RGBA32());
            BlitBitmap(back.view, destination.view, kBlitModeExact);
            for (uint64_t y = 0; y < c.destinationWidth; ++y)
                for (uint64_t x = 0; x < c.destinationWidth; ++x)
                    EXPECT_EQ(0xFF000000 | c.sampled[y] << 8 | c.sampled[x], back.Get(x, y))
                        << c.sourceWidth << " to " << c.destinationWidth << " at " << x << "," << y;
        }
    }
}

// Positions are 64-bit: a source wider than 65535 pixels still samples the right pixels.
TEST(PackedBlit, PointResamplingOfVeryWideRowsDoesNotWrap)
{
    // With 16 fraction bits the row's width is 70000 * 65536 = 4587520000, which exceeds 32 bits.
    // Two destination pixels give a step of 35000 and centres at 17500 and 52500.
    const uint64_t width = 70000;
    TestBitmap source(width, 1, RGBA32());
    for (uint64_t x = 0; x < width; ++x)
        source.Set(x, 0, uint32_t(x));
    TestBitmap destination(2, 1, RGBA32());
    BlitBitmap(destination.view, source.view, kBlitModePoint);
    EXPECT_EQ(17500u, destination.Get(0, 0));
    EXPECT_EQ(52500u, destination.Get(1, 0));
}

TEST(PackedBlit, ResamplingModesWithEqualSizesCopyExactly)
{
    TestBitmap source(3, 2, RGB565());
    // The largest value is 0x1234 * 6 = 0x6D38, so each of the six distinct pixels fits in 16
    // bits.
    for (uint64_t i = 0; i < 6; ++i)
        source.Set(i % 3, i / 3, uint32_t(0x1234 * (i + 1)));
    for (int mode : {0, 1, 2, 7})
    {
        TestBitmap same(3, 2, RGB565());
        BlitBitmap(same.view, source.view, mode);
        TestBitmap converted(3, 2, BGRA32());
        TestBitmap reference(3, 2, BGRA32());
        BlitBitmap(converted.view, source.view, mode);
        // When the sizes match, the mode must not change the channel expansion either: five-bit 16
        // has to become 0x84 as in the exact path, not 0x80.
        BlitBitmap(reference.view, source.view, kBlitModeExact);
        for (uint64_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(source.Get(i % 3, i / 3), same.Get(i % 3, i / 3)) << "mode " << mode;
            EXPECT_EQ(reference.Get(i % 3, i / 3), converted.Get(i % 3, i / 3)) << "mode " << mode;
        }
    }
}

TEST(PackedBlit, ExactModeWithDifferentSizesTouchesOnlyTheCommonRegion)
{
    // The source is 2 wide and 3 high and the destination 3 wide and 2 high, so they share a 2 x 2
    // corner. Each source pixel repeats one byte from 0x11 to 0x66, which can't be mistaken for
    // the 0xAB fill in either channel order.
    TestBitmap source(2, 3, RGBA32());
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 2; ++x)
            source.Set(x, y, uint32_t(0x11111111 * (y * 2 + x + 1)));
    for (const BlitPixelFormat& format : {RGBA32(), BGRA32()})
    {
        TestBitmap destination(3, 2, format, 0xAB);
        BlitBitmap(destination.view, source.view, kBlitModeExact);
        for (uint64_t y = 0; y < 2; ++y)
        {
            EXPECT_NE(0xABABABABu, destination.Get(0, y));
            EXPECT_NE(0xABABABABu, destination.Get(1, y));
            EXPECT_EQ(0xABABABABu, destination.Get(2, y));
        }
    }
}

TEST(PackedBlit, BilinearBetweenDifferentLayoutsSamplesByPoint)
{
    // Red holds 0x00, 0x40, 0x80 and 0xC0. Halving the width samples columns 1 and 3, so the first
    // result is exactly 0x40, which BGRA32 keeps in bits 16 to 23.
    TestBitmap source(4, 1, RGBA32());
    for (uint64_t x = 0; x < 4; ++x)
        source.Set(x, 0, 0xFF000000 | uint32_t(x * 0x40));
    TestBitmap bilinear(2, 1, BGRA32());
    TestBitmap point(2, 1, BGRA32());
    BlitBitmap(bilinear.view, source.view, kBlitModeBilinear);
    BlitBitmap(point.view, source.view, kBlitModePoint);
    EXPECT_EQ(point.Get(0, 0), bilinear.Get(0, 0));
    EXPECT_EQ(point.Get(1, 0), bilinear.Get(1, 0));
    EXPECT_EQ(0xFF400000u, bilinear.Get(0, 0));
}

TEST(PackedBlit, MissingPixelsOrSidesDoNothing)
{
    TestBitmap source(2, 2, RGBA32(), 0x11);
    TestBitmap destination(2, 2, BGRA32(), 0xAB);
    // The views are copies with one field changed, so source keeps its pointer and size and each
    // blit has just one reason to do nothing.
    BitmapView noPixels = source.view;
    noPixels.pixels = nullptr;
    BitmapView noWidth = source.view;
    noWidth.width = 0;
    BlitBitmap(destination.view, noPixels, kBlitModeExact);
    BlitBitmap(destination.view, noWidth, kBlitModeBilinear);
    EXPECT_EQ(0xABABABABu, destination.Get(0, 0));
    EXPECT_EQ(0xABABABABu, destination.Get(1, 1));
}

TEST(PackedBlit, RectBlitClipsToBothBitmaps)
{
    TestBitmap source(4, 4, RGBA32());
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            source.Set(x, y, uint32_t(y << 8 | x));

    TestBitmap small(2, 2, RGBA32(), 0xAB);
    // An offset of -1, -1 cuts off the first source row and column, so destination (0, 0) receives
    // source (1, 1), which is 0x101. Clipping shifts the picture and doesn't scale it.
    BlitBitmapRect(small.view, -1, -1, source.view);
    EXPECT_EQ(0x101u, small.Get(0, 0));
    EXPECT_EQ(0x102u, small.Get(1, 0));
    EXPECT_EQ(0x201u, small.Get(0, 1));
    EXPECT_EQ(0x202u, small.Get(1, 1));

    TestBitmap outside(4, 4, RGBA32(), 0xAB);
    // The first blit starts beyond the right edge. The second ends exactly at row 0, because -4
    // plus a height of 4 is 0, and must count as empty.
    BlitBitmapRect(outside.view, 5, 0, source.view);
    BlitBitmapRect(outside.view, 0, -4, source.view);
    for (uint8_t byte : outside.Bytes())
        EXPECT_EQ(0xAB, byte);

    // Only two source pixels fit, (0, 0) and (1, 0), and they land at (2, 3) and (3, 3). The
    // differing layout moves the x value from the low byte to bits 16 to 23.
    TestBitmap shifted(4, 4, BGRA32(), 0xAB);
    BlitBitmapRect(shifted.view, 2, 3, source.view);
    EXPECT_EQ(0x00000000u, shifted.Get(2, 3));
    EXPECT_EQ(0x00010000u, shifted.Get(3, 3));
    EXPECT_EQ(0xABABABABu, shifted.Get(1, 3));
    EXPECT_EQ(0xABABABABu, shifted.Get(2, 2));
}

// Two rectangles given as x, y, width and height. The expected rectangle is compared only when
// they overlap.
struct IntersectCase
{
    IntRect a;
    IntRect b;
    bool overlaps;
    IntRect expected;
};

TEST(PackedBlit, IntersectIntRects)
{
    // Ends are exclusive, so rectangles that merely touch at x = 4 don't overlap, and neither does
    // one of zero width. In the fifth case the first end would be INT32_MAX + 9; computed without
    // wrapping, it leaves the one column between INT32_MAX - 1 and INT32_MAX.
    const IntersectCase cases[] = {
        {{0, 0, 4, 4}, {-1, -1, 4, 4}, true, {0, 0, 3, 3}},
        {{0, 0, 4, 4}, {4, 0, 4, 4}, false, {}},
        {{0, 0, 4, 4}, {1, 1, 2, 2}, true, {1, 1, 2, 2}},
        {{0, 0, 4, 4}, {0, 0, 0, 4}, false, {}},
        // Ends past the 32-bit range must not wrap into an empty or negative rectangle.
        {{INT32_MAX - 1, 0, 10, 10}, {0, 0, INT32_MAX, 10}, true, {INT32_MAX - 1, 0, 1, 10}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-5, -5, 3, 3}, true, {-5, -5, 3, 3}},
    };
    for (const IntersectCase& c : cases)
    {
        IntRect out{};
        ASSERT_EQ(c.overlaps, IntersectIntRects(out, c.a, c.b)) << c.a.x << "," << c.a.y << " and " << c.b.x << "," << c.b.y;
        if (!c.overlaps)
            continue;
        EXPECT_EQ(c.expected.x, out.x);
        EXPECT_EQ(c.expected.y, out.y);
        EXPECT_EQ(c.expected.width, out.width);
        EXPECT_EQ(c.expected.height, out.height);
    }
}

TEST(PackedBlit, FlipMirrorsRowsAndKeepsTheMiddleRow)
{
    // The formats take 3, 8, 16 and 1 bytes per pixel, so the flip is checked over rows of 6, 16,
    // 32 and 2 bytes.
    for (const BlitPixelFormat& format : {BGR24(), RGBAHalf(), RGBAFloat(), L8()})
    {
        const uint64_t bytes = format.BytesPerPixel();
        TestBitmap bitmap(2, 3, format);
        for (size_t i = 0; i < bitmap.Bytes().size() - 16; ++i)
            bitmap.view.pixels[i] = uint8_t(i);
        FlipBitmapY(bitmap.view);
        const uint64_t row = 2 * bytes;
        for (uint64_t i = 0; i < row; ++i)
        {
            // Rows 0 and 2 trade places and row 1 stays, while the bytes inside a row keep their
            // order. For L8 a row is 2 bytes, so byte 0 must now hold 4. The offsets assume
            // tightly packed rows.
            EXPECT_EQ(uint8_t(2 * row + i), bitmap.view.pixels[i]) << bytes;
            EXPECT_EQ(uint8_t(row + i), bitmap.view.pixels[row + i]) << bytes;
            EXPECT_EQ(uint8_t(i), bitmap.view.pixels[2 * row + i]) << bytes;
        }
    }
}
}
