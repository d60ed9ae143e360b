/*
 * Checks that ClearBitmap converts a BGRA32 colour to the bitmap's format and touches just the
 * channels its flags select. A table of cases fills a 3 × 2 bitmap with one value, clears it and
 * compares the six pixels; a second test expects float bitmaps to be left alone with an error
 * logged.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Textures/Blitter/ClearBitmap.h"
#include "Runtime/Textures/Tests/BlitterTestSupport.h"

using namespace TestFormats;

namespace
{
struct ClearCase
{
    const char* name;
    BlitPixelFormat format;
    uint32_t color; // BGRA32 word
    uint32_t flags;
    uint32_t before;
    uint32_t after;
};

TEST(ClearBitmap, WritesOnlyTheSelectedChannels)
{
    const ClearCase cases[] = {
        {"RGB565 to orange", RGB565(), 0xFFFF8000, kBlitClearColor | kBlitClearAlpha, 0x1234, 0xFC00},
        {"RGBA32 alpha only", RGBA32(), 0x40FFFFFF, kBlitClearAlpha, 0x11223344, 0x40223344},
        {"RGBA32 colour only", RGBA32(), 0x40102030, kBlitClearColor, 0x11223344, 0x11302010},
        {"RGB24 has no alpha", RGB24(), 0x40FFFFFF, kBlitClearAlpha, 0x112233, 0x112233},
        {"alpha-only layout, alpha", Alpha8(), 0xC0FFFFFF, kBlitClearAlpha, 0x12, 0xC0},
        {"alpha-only layout, colour", Alpha8(), 0xC0FFFFFF, kBlitClearColor, 0x12, 0x12},
        {"ARGB4444 keeps top bits", ARGB4444(), 0x78123456, kBlitClearColor | kBlitClearAlpha, 0x0000, 0x7135},
        {"L8 receives luminance", L8(), 0xFFFFFFFF, kBlitClearColor, 0x00, 254},
        {"no flags rewrites unchanged", BGRA32(), 0xFFFFFFFF, 0, 0x12345678, 0x12345678},
    };
    for (const ClearCase& c : cases)
    {
        TestBitmap bitmap(3, 2, c.format);
        for (uint64_t i = 0; i < 6; ++i)
            bitmap.Set(i % 3, i / 3, c.before);
        ClearBitmap(bitmap.view, c.color, c.flags);
        for (uint64_t i = 0; i < 6; ++i)
            EXPECT_EQ(c.after, bitmap.Get(i % 3, i / 3)) << c.name;
    }
}

TEST(ClearBitmap, FloatBitmapsAreRefused)
{
    TestBitmap bitmap(2, 2, RGBAFloat(), 0xAB);
    LogCapture capture;
    ClearBitmap(bitmap.view, 0xFFFFFFFF, kBlitClearColor | kBlitClearAlpha);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Clearing float images not supported in player"));
    // Looks at the raw bytes, including those after the last row.
    for (uint8_t byte : bitmap.Bytes())
        ASSERT_EQ(0xAB, byte);
}
}
