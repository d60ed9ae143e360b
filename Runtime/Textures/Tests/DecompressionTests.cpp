/*
 * Decodes small PVRTC, ETC2 and DXT images on the CPU and compares the pixels with values worked
 * out by hand or with a property that must hold for any input. DecompressPVRTC serves both the
 * PVRTC and the ETC2 formats, DecompressDXT the DXT ones; both take the image size, the source,
 * the destination size and the destination. PutBlock and OpaqueColors build PVRTC blocks, and
 * Expand5 gives the byte expected for a 5-bit channel. Destinations are often filled with a marker
 * byte first, so that a write outside the image shows up.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Stores one 8-byte PVRTC block, modulation in bytes 0 to 3 and colours in bytes 4 to 7, low byte
// first. The index counts blocks, and the vector must already be long enough. A colour word of
// 0xFFFF8001 is stored as 01 80 FF FF.
void PutBlock(std::vector<uint8_t>& bytes, size_t index, uint32_t modulation, uint32_t color)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[index * 8 + i] = uint8_t(modulation >> (8 * i));
        bytes[index * 8 + 4 + i] = uint8_t(color >> (8 * i));
    }
}

// Opaque colour A (5:5:4 bits) and B (5:5:5) of a PVRTC colour word; modeBit is bit 0.
uint32_t OpaqueColors(uint32_t redA, uint32_t greenA, uint32_t blue4A, uint32_t redB, uint32_t greenB, uint32_t blueB, uint32_t modeBit)
{
    // The arguments are not masked, so blue4A must stay below 16 and the other channels below 32,
    // or they spill into their neighbours. 0x8000 marks the colour as opaque. With (20, 10, 6, 20,
    // 10, 12, 0) both halves come to 0xD14C.
    const uint32_t a = 0x8000 | redA << 10 | greenA << 5 | blue4A << 1 | modeBit;
    const uint32_t b = 0x8000 | redB << 10 | greenB << 5 | blueB;
    return b << 16 | a;
}

uint8_t Expand5(uint32_t v)
{
    // Repeats the top three bits at the bottom so that the range ends map to 0 and 255: 20 gives
    // 160 | 5 = 165 and 31 gives 248 | 7 = 255.
    return uint8_t(v << 3 | v >> 2);
}

TEST(PVRTCDecompression, SmallFourBitImageReadsTwoByTwoBlocks)
{
    // Exactly 32 bytes: the decoder must read nothing past them.
    std::vector<uint8_t> source(32);
    // The 4-bit blue 6 of colour A widens to 6 << 1 | 6 >> 3 = 12, which is the 5-bit blue of
    // colour B, so the two colours are equal.
    const uint32_t color = OpaqueColors(20, 10, 6, 20, 10, 12, 0);
    for (size_t i = 0; i < 4; ++i)
        PutBlock(source, i, 0x1B1B1B1B * uint32_t(i + 1), color);
    // The image covers only one 4 x 4 block, but PVRTC needs at least 2 x 2 blocks: 4 * 8 bytes =
    // 32.
    EXPECT_EQ(32, CalculateImageSize(4, 4, kTexFormatPVRTC_RGB4));

    // Rows of 4 pixels, then a guard row.
    std::vector<uint8_t> destination(5 * 4 * 4, 0xAB);
    // The destination is one row taller than the image. That is accepted, and bytes 64 to 79, the
    // extra row, must keep their marker.
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 4, 4, source.data(), 4, 5, destination.data()));
    for (size_t i = 0; i < 64; i += 4)
    {
        // Colours A and B agree, so every modulation weight gives the same colour.
        EXPECT_EQ(Expand5(20), destination[i]) << i;
        EXPECT_EQ(Expand5(10), destination[i + 1]) << i;
        EXPECT_EQ(Expand5(12), destination[i + 2]) << i;
        EXPECT_EQ(255, destination[i + 3]) << i;
    }
    for (size_t i = 64; i < destination.size(); ++i)
        EXPECT_EQ(0xAB, destination[i]);
}

TEST(PVRTCDecompression, UniformImagesDecodeToTheirColour)
{
    for (int32_t format : {kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4})
    {
        const int32_t width = 32, height = 16;
        std::vector<uint8_t> source(size_t(CalculateImageSize(width, height, format)));
        // Seeding with the format keeps the modulation bits the same from run to run.
        std::mt19937 random{uint32_t(format)};
        // The modulation is random, but blue 15 in four bits widens to 31, so A and B are one
        // colour and no blend of them can show. Both being opaque, alpha is 255 in the RGBA
        // formats as well.
        for (size_t i = 0; i < source.size() / 8; ++i)
            PutBlock(source, i, random(), OpaqueColors(7, 31, 15, 7, 31, 31, 0));
        std::vector<uint8_t> destination(size_t(width * height * 4));
        ASSERT_TRUE(DecompressPVRTC(format, width, height, source.data(), width, height, destination.data()));
        for (size_t i = 0; i < destination.size(); i += 4)
        {
            ASSERT_EQ(Expand5(7), destination[i]) << format << " at " << i / 4;
            ASSERT_EQ(255, destination[i + 1]);
            ASSERT_EQ(255, destination[i + 2]);
            ASSERT_EQ(255, destination[i + 3]);
        }
    }
}

// Block centres sit at (2, 2) of each 4 x 4 block; blocks are stored in Morton order with the y bit
// lowest, so block (1, 0) is the third.
TEST(PVRTCDecompression, BlockCentresShowTheirBlocksAndNeighboursBlend)
{
    std::vector<uint8_t> source(32);
    const uint32_t reds[4] = {0, 8, 16, 31}; // blocks (0,0), (0,1), (1,0), (1,1) in storage order
    // Modulation 0 selects colour A alone, so the red channel shows nothing but the interpolation
    // of A between blocks.
    for (size_t i = 0; i < 4; ++i)
        PutBlock(source, i, 0, OpaqueColors(reds[i], 0, 0, 0, 0, 0, 0));
    std::vector<uint8_t> destination(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 8, 8, source.data(), 8, 8, destination.data()));
    const auto red = [&](int x, int y) { return destination[size_t(y * 8 + x) * 4]; };
    // At a block's centre the neighbours have no weight. A decoder that mixed up the storage order
    // would swap the values at (6, 2) and (2, 6).
    EXPECT_EQ(Expand5(0), red(2, 2));
    EXPECT_EQ(Expand5(16), red(6, 2));
    EXPECT_EQ(Expand5(8), red(2, 6));
    EXPECT_EQ(Expand5(31), red(6, 6));
    // Halfway between blocks (0,0) and (1,0): (0 * 4 + 2 * (16 - 0)) * 4 = 128, >> 1 = 64, + (64 >> 5) = 66.
    EXPECT_EQ(66, red(4, 2));
}

TEST(PVRTCDecompression, PunchThroughValueTwoIsTransparent)
{
    std::vector<uint8_t> source(32);
    // Indices 0 and 1 are the left column in storage order. 0xAA is binary 10 repeated and 0x55 is
    // 01 repeated, so every pixel of a block holds the value 2 or 1, and the last argument sets
    // the mode bit that gives value 2 its transparent meaning.
    for (size_t i = 0; i < 4; ++i)
        PutBlock(source, i, i < 2 ? 0xAAAAAAAA : 0x55555555, OpaqueColors(31, 0, 0, 0, 0, 31, 1));
    std::vector<uint8_t> destination(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, source.data(), 8, 8, destination.data()));
    // Blocks 0 and 1 are column 0 (value 2: weight 4, alpha 0); column 1 has value 1 (weight 4, opaque).
    const uint8_t* left = &destination[size_t(2 * 8 + 2) * 4];
    const uint8_t* right = &destination[size_t(2 * 8 + 6) * 4];
    // Half of 255 is 255 * 4 >> 3 = 127. The colour is still blended where alpha is 0; it is not
    // cleared to black.
    EXPECT_EQ(127, left[0]);
    EXPECT_EQ(127, left[2]);
    EXPECT_EQ(0, left[3]);
    EXPECT_EQ(127, right[0]);
    EXPECT_EQ(255, right[3]);
}

// Stored values of even rows weigh 8, of odd rows 0; unstored pixels average their neighbours as
// the block's mode says.
TEST(PVRTCDecompression, TwoBitInterpolatedModesAverageStoredNeighbours)
{
    // The last two fields are the expected weights, in eighths of colour B, of the pixels that
    // have no stored value.
    struct ModeCase
    {
        const char* name;
        uint32_t modulation;
        int evenRowUnstored;
        int oddRowUnstored;
    };
    // The words differ only in bits 0 and 20, which select the mode: bit 0 is clear for four
    // neighbours, bit 20 for horizontal, and both are set for vertical. On an even row the left
    // and right neighbours weigh 8 and those above and below 0, so the results are (8 + 8 + 0 + 0)
    // / 4 = 4, 8 and 0; odd rows mirror this.
    const ModeCase cases[] = {
        {"four neighbours", 0x00FF00FE, 4, 4},
        {"horizontal", 0x00EF00FF, 8, 0},
        {"vertical", 0x00FF00FF, 0, 8},
    };
    for (const ModeCase& c : cases)
    {
        std::vector<uint8_t> source(32);
        for (size_t i = 0; i < 4; ++i)
            PutBlock(source, i, c.modulation, 0xFFFF8001); // A opaque black, B opaque white, mode bit set
        std::vector<uint8_t> destination(16 * 8 * 4);
        ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB2, 16, 8, source.data(), 16, 8, destination.data()));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // Stored pixels form a checkerboard. All four blocks hold the same word, so the
                // pattern also continues across block borders.
                const bool stored = ((x + y) & 1) == 0;
                const int weight = stored ? (y % 2 == 0 ? 8 : 0) : (y % 2 == 0 ? c.evenRowUnstored : c.oddRowUnstored);
                // Weights 0, 4 and 8 give 0, 127 and 255, since A is black and B white.
                ASSERT_EQ((255 * weight) >> 3, destination[size_t(y * 16 + x) * 4]) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(PVRTCDecompression, RefusesShapesItCannotAddress)
{
    std::vector<uint8_t> source(256, 0x11);
    // Large enough for the biggest image asked for here, so a shape accepted by mistake would show
    // as changed bytes.
    std::vector<uint8_t> destination(16 * 16 * 4, 0xAB);
    // In order: a width that is no power of two, a destination that is too narrow, one that is too
    // short, and two formats this decoder does not take. PVRTC refuses a smaller destination where
    // the DXT decoder clips.
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 12, 8, source.data(), 16, 16, destination.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 16, 16, source.data(), 8, 16, destination.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB2, 16, 16, source.data(), 16, 8, destination.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatDXT1, 4, 4, source.data(), 4, 4, destination.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatETC_RGB4, 4, 4, source.data(), 4, 4, destination.data()));
    for (uint8_t byte : destination)
        ASSERT_EQ(0xAB, byte);
}

TEST(ETC2Decompression, PartialBlocksAreClippedToTheDestination)
{
    std::mt19937 random(21);
    // Four blocks of 16 bytes, enough for 8 x 8 pixels in ETC2_RGBA8; the formats with 8-byte
    // blocks use the first 32 bytes.
    std::vector<uint8_t> source(4 * 16);
    for (uint8_t& byte : source)
        byte = uint8_t(random());
    for (int32_t format : {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
    {
        std::vector<uint8_t> full(8 * 8 * 4);
        ASSERT_TRUE(DecompressPVRTC(format, 8, 8, source.data(), 8, 8, full.data()));
        std::vector<uint8_t> clipped(6 * 6 * 4 + 64, 0xAB);
        // 6 x 6 pixels still take 2 x 2 blocks, so the same source decodes to the same pixels,
        // with the right and bottom two cut off.
        ASSERT_TRUE(DecompressPVRTC(format, 6, 6, source.data(), 6, 6, clipped.data()));
        // Rows are packed to each destination's own width: row y starts at byte 32 * y in the full
        // image and 24 * y in the clipped one, and 24 bytes are its six pixels.
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(0, std::memcmp(&full[size_t(y * 8) * 4], &clipped[size_t(y * 6) * 4], 24)) << format << " row " << y;
        for (size_t i = 6 * 6 * 4; i < clipped.size(); ++i)
            ASSERT_EQ(0xAB, clipped[i]) << format;
    }
}

TEST(ETC2Decompression, AlphaOfTheRGBFormats)
{
    std::mt19937 random(77);
    std::vector<uint8_t> source(64 * 8);
    for (uint8_t& byte : source)
        byte = uint8_t(random());
    std::vector<uint8_t> destination(32 * 32 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatETC2_RGB, 32, 32, source.data(), 32, 32, destination.data()));
    for (size_t i = 3; i < destination.size(); i += 4)
        ASSERT_EQ(255, destination[i]);
    // The same bytes are decoded again, now with one-bit alpha.
    ASSERT_TRUE(DecompressPVRTC(kTexFormatETC2_RGBA1, 32, 32, source.data(), 32, 32, destination.data()));
    size_t transparent = 0;
    for (size_t i = 0; i < destination.size(); i += 4)
    {
        ASSERT_TRUE(destination[i + 3] == 0 || destination[i + 3] == 255);
        if (destination[i + 3] == 0)
        {
            ++transparent;
            // Here a transparent pixel must be black as well, unlike in the PVRTC case above.
            EXPECT_EQ(0, destination[i] | destination[i + 1] | destination[i + 2]);
        }
    }
    // Without at least one transparent pixel the check for black would never have run.
    EXPECT_GT(transparent, 0u);
}

// Hand-built blocks: an individual-mode block and an EAC alpha block.
TEST(ETC2Decompression, HandBuiltBlocks)
{
    // Individual mode, flip 0: left base 0x88 grey, right base 0x22 grey, tables 0 and 7, all
    // pixel indices 1 (large positive modifier).
    const uint64_t color = uint64_t(0x8) << 60 | uint64_t(0x2) << 56 | uint64_t(0x8) << 52 | uint64_t(0x2) << 48 | uint64_t(0x8) << 44 |
                           uint64_t(0x2) << 40 | uint64_t(0) << 37 | uint64_t(7) << 34 | 0x0000FFFF;
    // EAC: base 100, multiplier 2, table 13 ({-1, -2, -3, -10, 0, 1, 2, 9}); pixel (0, 0) index 7, the rest 4.
    uint64_t alpha = uint64_t(100) << 56 | uint64_t(2) << 52 | uint64_t(13) << 48;
    // The sixteen 3-bit indices run down from bit 45 to bit 0. Index 4 has modifier 0 and leaves
    // the base 100; index 7 gives 100 + 9 * 2 = 118.
    for (int i = 0; i < 16; ++i)
        alpha |= uint64_t(i == 0 ? 7 : 4) << (45 - 3 * i);
    std::vector<uint8_t> source(16);
    // ETC2 words are stored high byte first, the opposite of PutBlock, and the alpha half precedes
    // the colour half.
    for (int i = 0; i < 8; ++i)
    {
        source[i] = uint8_t(alpha >> (56 - 8 * i));
        source[8 + i] = uint8_t(color >> (56 - 8 * i));
    }
    std::vector<uint8_t> destination(4 * 4 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatETC2_RGBA8, 4, 4, source.data(), 4, 4, destination.data()));
    // With flip 0 the block splits into a left and a right half. Pixel (0, 0) gets the large
    // modifier 8 of table 0, pixel (3, 0) the 183 of table 7. The last check reads the green of
    // pixel (1, 3), still in the left half.
    EXPECT_EQ(0x88 + 8, destination[0]);
    EXPECT_EQ(118, destination[3]);
    EXPECT_EQ(0x22 + 183, destination[3 * 4]);
    EXPECT_EQ(100, destination[3 * 4 + 3]);
    EXPECT_EQ(0x88 + 8, destination[(3 * 4 + 1) * 4 + 1]);
}
}

TEST(DXTDecompression, BlocksDecodeTheirPalettesAndAlpha)
{
    struct Case
    {
        const char* name;
        int format;
        std::vector<uint8_t> block;
        // RGBA of pixels 0 to 3 (the first row).
        uint8_t expected[4][4];
    };
    // Colour end points: red 0xF800 and blue 0x001F; indices 0, 1, 2, 3 along the first row.
    const std::vector<uint8_t> redBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // Index 0 everywhere keeps the colour red, so the DXT3 and DXT5 rows differ in alpha only.
    const std::vector<uint8_t> allRed = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // Takes the 8 alpha bytes by value and appends the colour half, giving the 16-byte block order
    // of DXT3 and DXT5.
    auto withAlpha = [&](std::vector<uint8_t> alpha) {
        alpha.insert(alpha.end(), allRed.begin(), allRed.end());
        return alpha;
    };
    // 0xE4 is 11 10 01 00, read from the low end as 0, 1, 2, 3. Swapping the end points selects
    // the palette with transparent black. DXT3 widens the nibble 8 to 8 * 17 = 136. In DXT5, 0x88
    // begins with the indices 0, 1, 2, and index 2 is (6 * 200 + 100) / 7 = 185; 0xBE begins with
    // 6, 7, 2, which are 0, 255 and (4 * 0 + 255) / 5 = 51.
    const Case cases[] = {
        {"DXT1, four colours", kTexFormatDXT1, redBlue, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1, three colours and transparent black", kTexFormatDXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT3, explicit alpha", kTexFormatDXT3, withAlpha({0xF0, 0x08, 0, 0, 0, 0, 0, 0}), {{255, 0, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 136}, {255, 0, 0, 0}}},
        {"DXT5, eight alpha values", kTexFormatDXT5, withAlpha({200, 100, 0x88, 0, 0, 0, 0, 0}), {{255, 0, 0, 200}, {255, 0, 0, 100}, {255, 0, 0, 185}, {255, 0, 0, 200}}},
        {"DXT5, six alpha values with 0 and 255", kTexFormatDXT5, withAlpha({0, 255, 0xBE, 0, 0, 0, 0, 0}), {{255, 0, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 51}, {255, 0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
        ASSERT_TRUE(DecompressDXT(c.format, 4, 4, c.block.data(), 4, 4, pixels.data())) << c.name;
        for (int pixel = 0; pixel < 4; ++pixel)
            EXPECT_EQ(0, memcmp(c.expected[pixel], &pixels[size_t(pixel) * 4], 4)) << c.name << ", pixel " << pixel;
    }
    // Pixels outside the destination are not written; other formats are refused.
    std::vector<uint8_t> small(2 * 2 * 4, 0x5A);
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT1, 4, 4, redBlue.data(), 2, 2, small.data()));
    // Pixel (1, 0) must still be the blue end point: clipping drops columns and rows but does not
    // shift the rest.
    EXPECT_EQ(0, memcmp(&small[4], cases[0].expected[1], 4));
    EXPECT_FALSE(DecompressDXT(kTexFormatETC2_RGB, 4, 4, redBlue.data(), 4, 4, small.data()));
}
