/*
 * Checks the texture format queries, size calculations and pixel descriptors against fixed
 * expected values. Two tables drive loops that stream the format number into each check, so a
 * failure names the format concerned. The remaining tests cover whole images, mip chains and mip
 * counts, with edge cases for zero, negative and overflowing input. Nothing here needs a graphics
 * device.
 */
#include <gtest/gtest.h>

#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct FormatRow
{
    int32_t format;
    int32_t bytes;
    bool valid;
    bool compressed;
    bool alpha;
    bool isFloat;
    int32_t blockDimension;
    int32_t minimumSize;
    // Five is no multiple of 4, so this column shows the rounding. Format 10 needs 2x2 blocks of 8
    // bytes, 32 in all; format 34 takes 25 pixels at half a byte, 12.5 rounded up to 13.
    int32_t size5x5; // CalculateImageSize(5, 5, format)
};

// Validity and byte size are independent: 23 is not valid yet has 12 bytes per pixel, so 25 pixels
// make 300, while 22 is valid and gives 0. Formats 48 to 59 report block dimension 1 although 5x5
// pixels take four 16-byte blocks for 48 and 54 and one block for the others.
const FormatRow kFormatRows[] = {
    {0, 0, false, false, false, false, 1, 1, 0},
    {1, 1, true, false, true, false, 1, 1, 25},
    {2, 2, true, false, true, false, 1, 1, 50},
    {3, 3, true, false, false, false, 1, 1, 75},
    {4, 4, true, false, true, false, 1, 1, 100},
    {5, 4, true, false, true, false, 1, 1, 100},
    {6, 16, true, false, true, true, 1, 1, 400},
    {7, 2, true, false, false, false, 1, 1, 50},
    {8, 3, true, false, false, false, 1, 1, 75},
    {9, 2, true, false, true, false, 1, 1, 50},
    {10, 0, true, true, false, false, 4, 4, 32},
    {11, 0, true, true, true, false, 4, 4, 64},
    {12, 0, true, true, true, false, 4, 4, 64},
    {13, 2, true, false, true, false, 1, 1, 50},
    {14, 4, true, false, true, false, 1, 1, 100},
    {15, 2, true, false, false, false, 1, 1, 50},
    {16, 4, true, false, false, false, 1, 1, 100},
    {17, 8, true, false, true, false, 1, 1, 200},
    {18, 4, true, false, false, true, 1, 1, 100},
    {19, 8, true, false, false, true, 1, 1, 200},
    {20, 16, true, false, true, true, 1, 1, 400},
    {21, 2, true, false, false, false, 1, 1, 50},
    {22, 0, true, false, false, false, 1, 1, 0},
    {23, 12, false, false, false, false, 1, 1, 300},
    {24, 0, false, false, false, false, 1, 1, 0},
    {25, 0, false, false, false, false, 1, 1, 0},
    {26, 0, false, false, false, false, 1, 1, 0},
    {27, 0, false, false, false, false, 1, 1, 0},
    {28, 0, false, false, false, false, 1, 1, 0},
    {29, 0, false, false, false, false, 1, 1, 0},
    {30, 0, true, true, false, false, 1, 16, 32},
    {31, 0, true, true, true, false, 1, 16, 32},
    {32, 0, true, true, false, false, 1, 8, 32},
    {33, 0, true, true, true, false, 1, 8, 32},
    {34, 0, true, true, false, false, 4, 4, 13},
    {35, 0, true, true, false, false, 4, 4, 32},
    {36, 0, true, true, true, false, 4, 4, 64},
    {37, 0, false, false, false, false, 1, 1, 0},
    {38, 0, false, false, false, false, 1, 1, 0},
    {39, 0, false, false, false, false, 1, 1, 0},
    {40, 0, false, false, false, false, 1, 1, 0},
    {41, 0, true, true, false, false, 4, 4, 13},
    {42, 0, true, true, false, false, 4, 4, 13},
    {43, 0, true, true, false, false, 4, 4, 25},
    {44, 0, true, true, false, false, 4, 4, 25},
    {45, 0, true, true, false, false, 4, 4, 13},
    {46, 0, true, true, true, false, 4, 4, 13},
    {47, 0, true, true, true, false, 4, 4, 25},
    {48, 0, true, true, false, false, 1, 1, 64},
    {49, 0, true, true, false, false, 1, 1, 16},
    {50, 0, true, true, false, false, 1, 1, 16},
    {51, 0, true, true, false, false, 1, 1, 16},
    {52, 0, true, true, false, false, 1, 1, 16},
    {53, 0, true, true, false, false, 1, 1, 16},
    {54, 0, true, true, true, false, 1, 1, 64},
    {55, 0, true, true, true, false, 1, 1, 16},
    {56, 0, true, true, true, false, 1, 1, 16},
    {57, 0, true, true, true, false, 1, 1, 16},
    {58, 0, true, true, true, false, 1, 1, 16},
    {59, 0, true, true, true, false, 1, 1, 16},
    {1000, 0, false, false, false, false, 1, 1, 0},
};

TEST(TextureFormat, PropertiesOfEveryValue)
{
    for (const FormatRow& row : kFormatRows)
    {
        const int32_t f = row.format;
        EXPECT_EQ(row.bytes, GetBytesFromTextureFormat(f)) << f;
        EXPECT_EQ(row.compressed ? 0 : row.bytes, GetUncompressedBytesPerPixel(f)) << f;
        // Rows carry no padding: seven pixels of a 3-byte format take 21 bytes, not 24.
        EXPECT_EQ(7 * row.bytes, GetRowBytesFromWidthAndFormat(7, f)) << f;
        EXPECT_EQ(row.valid, IsValidTextureFormat(f)) << f;
        EXPECT_EQ(row.compressed, IsAnyCompressedTextureFormat(f)) << f;
        EXPECT_EQ(row.alpha, HasAlphaTextureFormat(f)) << f;
        EXPECT_EQ(row.isFloat, IsFloatTextureFormat(f)) << f;
        EXPECT_EQ(row.blockDimension, GetCompressedBlockDimension(f)) << f;
        EXPECT_EQ(row.minimumSize, GetMinimumTextureSizeForFormat(f)) << f;
        EXPECT_EQ(row.size5x5, CalculateImageSize(5, 5, f)) << f;
    }
}

// In the packed rows a mask marks the channel's bits within the pixel taken as an integer. In the
// half and single rows it is one bit giving the channel's position, 1 for the first and 8 for the
// fourth.
struct DescriptorRow
{
    int32_t format;
    uint32_t flags;
    uint32_t red, green, blue, alpha;
};

TEST(TextureFormat, BlitterDescriptors)
{
    const uint32_t packed = 0x90000000; // packed integer channels, colour layout
    const uint32_t half = 0x50000000;
    const uint32_t single = 0x30000000;
    // The number ORed into flags is the bits per pixel, such as 24 for the 3-byte format 3. Row 6
    // has alpha mask 1 and red mask 2, so alpha comes first there, while row 20 starts with red.
    // Value 1000 has a descriptor although IsValidTextureFormat refuses it.
    const DescriptorRow rows[] = {
        {1, 0x88000008, 0, 0, 0, 0xFF},
        {2, packed | 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {3, packed | 24, 0xFF, 0xFF00, 0xFF0000, 0},
        {4, packed | 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        {5, packed | 32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF},
        {6, single | 128, 2, 4, 8, 1},
        {7, packed | 16, 0xF800, 0x07E0, 0x001F, 0},
        {8, packed | 24, 0xFF0000, 0xFF00, 0xFF, 0},
        {13, packed | 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
        {14, packed | 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {15, half | 16, 1, 0, 0, 0},
        {16, half | 32, 1, 2, 0, 0},
        {17, half | 64, 1, 2, 4, 8},
        {18, single | 32, 1, 0, 0, 0},
        {19, single | 64, 1, 2, 0, 0},
        {20, single | 128, 1, 2, 4, 8},
        {21, packed | 16, 0xFF00, 0x00FF, 0, 0},
        {1000, packed | 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const DescriptorRow& row : rows)
    {
        const BlitPixelFormat format = GetBlitPixelFormat(row.format);
        EXPECT_EQ(row.flags, format.flags) << row.format;
        EXPECT_EQ(row.red, format.redMask) << row.format;
        EXPECT_EQ(row.green, format.greenMask) << row.format;
        EXPECT_EQ(row.blue, format.blueMask) << row.format;
        EXPECT_EQ(row.alpha, format.alphaMask) << row.format;
    }
    // Flags of 0 mean that there is no descriptor, which holds for valid formats such as 9 and 12
    // as well as for unknown ones such as 999.
    for (int32_t f : {0, 9, 10, 12, 22, 23, 30, 47, 59, 999})
        EXPECT_EQ(0u, GetBlitPixelFormat(f).flags) << f;
    // Widths and top bits follow from the masks: red 0xF800 covers bits 11 to 15, so its width is
    // 5 and its top bit 15. Alpha has mask 0 and gets a marker instead of a bit number.
    const BlitPixelFormat rgb565 = GetBlitPixelFormat(7);
    EXPECT_EQ(5, rgb565.widths[kBlitRed]);
    EXPECT_EQ(15, rgb565.tops[kBlitRed]);
    EXPECT_EQ(6, rgb565.widths[kBlitGreen]);
    EXPECT_EQ(kBlitNoTopBit, rgb565.tops[kBlitAlpha]);
}

TEST(TextureFormat, ImageSizes)
{
    // 8x8 pixels at 2 bits would fill 16 bytes and 4x4 at 4 bits only 8, but both are raised to a
    // minimum of 32.
    EXPECT_EQ(32, CalculateImageSize(8, 8, kTexFormatPVRTC_RGB2));
    EXPECT_EQ(32, CalculateImageSize(4, 4, kTexFormatPVRTC_RGB4));
    // Three 5x5 blocks are needed to span 12 pixels, so 3 x 3 blocks of 16 bytes make 144.
    EXPECT_EQ(144, CalculateImageSize(12, 12, kTexFormatASTC_RGB_5x5));
    EXPECT_EQ(0, CalculateImageMipMapSize(0, 16, kTexFormatRGBA32, 5));
    EXPECT_EQ(0, CalculateImageMipMapSize(16, 16, kTexFormatRGBA32, 0));
    EXPECT_EQ(64 + 16 + 4, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(64 + 16 + 4, CalculateFullMipChainSize(4, 4, kTexFormatRGBA32));
    // Levels smaller than 4x4 still take one whole 8-byte block.
    EXPECT_EQ(32 + 8 + 8 + 8, CalculateFullMipChainSize(8, 8, kTexFormatDXT1));
    EXPECT_EQ(256 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1, CalculateFullMipChainSize(256, 1, kTexFormatAlpha8));
}

// Sizes beyond the signed 32-bit fields are refused with 0, never wrapped into a small size.
TEST(TextureFormat, SizesThatDoNotFitAreRefused)
{
    // 46341 squared is 2147488281, past INT32_MAX even before the 4 bytes per pixel are counted.
    EXPECT_EQ(0, CalculateImageSize(46341, 46341, kTexFormatRGBA32));
    EXPECT_EQ(0, CalculateImageSize(65536, 65536, kTexFormatRGBAFloat));
    EXPECT_EQ(0, CalculateImageSize(-4, 4, kTexFormatRGBA32));
    EXPECT_EQ(0, CalculateImageMipMapSize(16384, 16384, kTexFormatRGBAFloat, 2));
    EXPECT_EQ(0, CalculateFullMipChainSize(16384, 16384, kTexFormatRGBAFloat));
    EXPECT_EQ(0, GetRowBytesFromWidthAndFormat(INT32_MAX, kTexFormatRGBA32));
    // 2^28 pixels of 4 bytes make 2^30 bytes and fit; doubling the width gives 2^31, one more than
    // INT32_MAX.
    EXPECT_EQ(1 << 30, CalculateImageSize(16384, 16384, kTexFormatRGBA32));
    EXPECT_EQ(0, CalculateImageSize(32768, 16384, kTexFormatRGBA32));
}

struct MipCountCase
{
    int32_t width, height, depth, levels;
};

TEST(TextureFormat, MipMapCounts)
{
    // The largest dimension, depth included, is halved with rounding down until it is 1, and each
    // size counts as a level: 5, 2, 1 gives three. All zeros give no level.
    const MipCountCase cases[] = {
        {1, 1, 1, 1},
        {256, 256, 1, 9},
        {257, 100, 1, 9},
        {16384, 1, 1, 15},
        {3, 5, 1, 3},
        {0, 0, 0, 0},
        {1, 1, 64, 7},
        {INT32_MAX, 1, 1, 31},
    };
    for (const MipCountCase& c : cases)
        EXPECT_EQ(c.levels, CalculateMipMapCount3D(c.width, c.height, c.depth)) << c.width << "x" << c.height << "x" << c.depth;
}

TEST(TextureFormat, RenderTexturePredicates)
{
    for (int32_t f = 0; f <= 21; ++f)
    {
        EXPECT_EQ(f == 1 || f == 3, IsDepthRTFormat(f)) << f;
        EXPECT_EQ(f == 1 || f == 2 || f == 3 || f == 13 || f == 15, RTFormatNeedsHalfFloatFiltering(f)) << f;
    }
}
}
