/*
 * Tests image views, images that own their pixels, and the helpers for compressed blocks, edge
 * padding and mip chains. An ImageReference describes memory held elsewhere and drops its pointer
 * for shapes the blitter cannot handle; an Image allocates its own block by the same kind of
 * check. A null data pointer therefore serves as the sign of an unusable image throughout. Many
 * buffers carry 0xAB guard bytes behind the expected output to catch writes past the end.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/Textures/Image.h"

namespace
{
// Reads one pixel as an integer; memcpy avoids any alignment demand on the row. The x * 4 step
// fits only 32-bit formats, and neither coordinate is checked. On a little-endian machine the
// first byte in memory is the lowest one of the value.
uint32_t ReadPixel32(const ImageReference& image, int32_t x, int32_t y)
{
    uint32_t value;
    std::memcpy(&value, image.GetRowPtr(y) + x * 4, 4);
    return value;
}

void WritePixel32(const ImageReference& image, int32_t x, int32_t y, uint32_t value)
{
    std::memcpy(image.GetRowPtr(y) + x * 4, &value, 4);
}

TEST(ImageReference, KeepsDataOnlyForBlittableShapes)
{
    std::vector<uint8_t> bytes(256, 0x11);
    for (int32_t format : {9, 10, 22, 23, 30, 0, -1})
        EXPECT_EQ(nullptr, ImageReference(4, 4, 16, format, bytes.data()).GetImageData()) << format;
    // 1000 keeps its data, so a large format number is not a reason for refusal by itself.
    for (int32_t format : {1, 4, 8, 13, 21, 1000})
        EXPECT_EQ(bytes.data(), ImageReference(4, 4, 16, format, bytes.data()).GetImageData()) << format;
    EXPECT_EQ(nullptr, ImageReference(0, 4, 16, kTexFormatRGBA32, bytes.data()).GetImageData());
    const ImageReference dropped(4, 5, 16, kTexFormatDXT1, bytes.data());
    // Only the pointer is dropped; the size and row bytes still report what was passed in.
    EXPECT_EQ(4, dropped.GetWidth());
    EXPECT_EQ(5, dropped.GetHeight());
    EXPECT_EQ(16, dropped.GetRowBytes());

    // Blits into or from such a view do nothing.
    Image image(4, 4, kTexFormatRGBA32);
    std::memset(image.GetImageData(), 0xAB, 64);
    // Formats 9 and 10 are in the refused list above, so these views have no data and both
    // directions of the blit must be no-ops.
    image.BlitImage(ImageReference(4, 4, 16, 9, bytes.data()));
    ImageReference(4, 4, 16, 10, bytes.data()).BlitImage(image);
    EXPECT_EQ(0xABABABABu, ReadPixel32(image, 3, 3));
    EXPECT_EQ(0x11, bytes[0]);
}

struct ClipCase
{
    int32_t x, y, width, height;
    int32_t expectedX, expectedY, expectedWidth, expectedHeight;
};

// The origin is clamped first, then the size to what remains from there. A negative x does not
// shorten the width: x = -5 with width 10 becomes x = 0, and the width is min(10, 8 - 0) = 8, not
// 5. With INT32_MAX at x = 1 the result is 8 - 1 = 7, which a sum of x and width would miss by
// overflowing.
TEST(ImageReference, ClipImageClampsToTheImage)
{
    Image image(8, 8, kTexFormatRGBA32);
    const ClipCase cases[] = {
        {-5, 2, 10, 10, 0, 2, 8, 6},
        {6, 6, 5, 5, 6, 6, 2, 2},
        {2, 3, 2, 1, 2, 3, 2, 1},
        {9, 0, 4, 4, 8, 0, 0, 4},
        {0, 0, -3, 4, 0, 0, 0, 4},
        {1, 1, INT32_MAX, INT32_MAX, 1, 1, 7, 7},
    };
    for (const ClipCase& c : cases)
    {
        const ImageReference clip = image.ClipImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(c.expectedWidth, clip.GetWidth()) << c.x << "," << c.y;
        EXPECT_EQ(c.expectedHeight, clip.GetHeight()) << c.x << "," << c.y;
        // A clip shares the parent's memory, so stepping to the next row still takes the parent's
        // row bytes.
        EXPECT_EQ(image.GetRowBytes(), clip.GetRowBytes());
        // The pointer moves by whole rows plus 4 bytes per pixel; a clip with no area gets null
        // instead of an address at the image's edge.
        if (c.expectedWidth > 0 && c.expectedHeight > 0)
            EXPECT_EQ(image.GetRowPtr(c.expectedY) + c.expectedX * 4, clip.GetImageData()) << c.x << "," << c.y;
        else
            EXPECT_EQ(nullptr, clip.GetImageData());
    }
    // Clipping a view without pixels gives an empty one with zero row bytes, but the format
    // carries over.
    const ImageReference empty = ImageReference(4, 4, 16, kTexFormatDXT5, nullptr).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(0, empty.GetRowBytes());
    EXPECT_EQ(kTexFormatDXT5, empty.GetFormat());
}

TEST(ImageReference, ClearImageTakesBytesRGBA)
{
    Image image(2, 2, kTexFormatRGB565);
    image.ClearImage(ColorRGBA32(255, 128, 0, 255), 3);
    uint16_t pixel;
    std::memcpy(&pixel, image.GetImageData(), 2);
    // Red 255 gives 31 << 11 = 0xF800 and green 128 gives 32 << 5 = 0x0400, together 0xFC00.
    EXPECT_EQ(0xFC00, pixel);

    Image rgba(1, 1, kTexFormatRGBA32);
    WritePixel32(rgba, 0, 0, 0x11223344);
    rgba.ClearImage(ColorRGBA32(1, 2, 3, 0x40), 2);
    // Mode 2 replaces just the alpha, the top byte: 0x11 becomes 0x40 and the colour bytes stay.
    EXPECT_EQ(0x40223344u, ReadPixel32(rgba, 0, 0));
}

TEST(ImageReference, FlipAndRectBlitThroughTheBlitter)
{
    Image image(1, 3, kTexFormatRGBA32);
    for (int32_t y = 0; y < 3; ++y)
        WritePixel32(image, 0, y, uint32_t(y));
    image.FlipImageY();
    EXPECT_EQ(2u, ReadPixel32(image, 0, 0));
    EXPECT_EQ(1u, ReadPixel32(image, 0, 1));
    EXPECT_EQ(0u, ReadPixel32(image, 0, 2));

    Image target(2, 2, kTexFormatRGBA32);
    std::memset(target.GetImageData(), 0, 16);
    // After the flip the rows hold 2, 1, 0. At y = -1 the first falls outside the target, so the
    // row holding 1 lands in row 0; x = 1 leaves column 0 untouched.
    target.BlitImageRect(1, -1, image);
    EXPECT_EQ(1u, ReadPixel32(target, 1, 0));
    EXPECT_EQ(0u, ReadPixel32(target, 1, 1));
    EXPECT_EQ(0u, ReadPixel32(target, 0, 0));
}

TEST(Image, OwnsAnAlignedPaddedBlockForValidShapes)
{
    Image image(5, 3, kTexFormatRGB24);
    ASSERT_NE(nullptr, image.GetImageData());
    // Rows are packed at 5 * 3 bytes; only the start of the block is aligned to 16.
    EXPECT_EQ(15, image.GetRowBytes());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetImageData()) % 16);
    // The padding belongs to the block, so writing through it must be allowed.
    std::memset(image.GetImageData(), 0, size_t(15 * 3 + GetImageDataPadding()));

    EXPECT_EQ(nullptr, Image(4, 4, kTexFormatDXT1).GetImageData());
    EXPECT_EQ(nullptr, Image(0, 4, kTexFormatRGBA32).GetImageData());
    // INT32_MAX * 4 row bytes do not fit in 32 bits; such a shape has to end without pixels, not
    // with a block that is too small.
    EXPECT_EQ(nullptr, Image(INT32_MAX, 1, kTexFormatRGBA32).GetImageData());
}

TEST(Image, SetImageReusesBlocksThatAreLargeEnough)
{
    Image image(8, 8, kTexFormatRGBA32);
    uint8_t* block = image.GetImageData();
    image.SetImage(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(block, image.GetImageData());
    EXPECT_EQ(16, image.GetRowBytes());
    // The size the fields describe decides, so growing back takes a new block.
    image.SetImage(8, 8, kTexFormatRGBA32, false);
    // Fetched again because the earlier pointer may belong to a block that has been released.
    block = image.GetImageData();
    ASSERT_NE(nullptr, block);

    // With the last argument true an equal size still keeps the block. For the smaller size below,
    // only the presence of pixels is required, not which block holds them.
    image.SetImage(8, 8, kTexFormatRGBA32, true);
    EXPECT_EQ(block, image.GetImageData());
    image.SetImage(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(nullptr, image.GetImageData());
    EXPECT_EQ(4, image.GetWidth());

    image.SetImage(64, 64, kTexFormatRGBA32, false);
    ASSERT_NE(nullptr, image.GetImageData());
    // Touches all 16384 bytes to show that the block really grew.
    std::memset(image.GetImageData(), 0, 64 * 64 * 4);

    // Changing to a compressed format gives up the pixels the image had.
    image.SetImage(4, 4, kTexFormatDXT1, false);
    EXPECT_EQ(nullptr, image.GetImageData());
}

TEST(Image, CopyAndReformatConvertThroughTheBlitter)
{
    Image source(2, 1, kTexFormatRGBA32);
    WritePixel32(source, 0, 0, 0xFF0000FF); // red
    WritePixel32(source, 1, 0, 0xFF00FF00); // green

    Image copy;
    copy.CopyFromImage(source, false);
    EXPECT_EQ(kTexFormatRGBA32, copy.GetFormat());
    EXPECT_EQ(0xFF00FF00u, ReadPixel32(copy, 1, 0));
    // Copying an image onto itself must not lose the pixels on the way.
    copy.CopyFromImage(copy, true);
    EXPECT_EQ(0xFF00FF00u, ReadPixel32(copy, 1, 0));

    copy.ReformatImage(2, 1, kTexFormatBGRA32, 0);
    EXPECT_EQ(kTexFormatBGRA32, copy.GetFormat());
    // Red in BGRA32 is the bytes 00 00 FF FF, which read as 0xFFFF0000.
    EXPECT_EQ(0xFFFF0000u, ReadPixel32(copy, 0, 0));
    copy.ReformatImage(4, 1, kTexFormatRGBA32, 1);
    EXPECT_EQ(4, copy.GetWidth());
    // Widening from 2 to 4 stretches the row: pixel 1 still comes from the red source pixel and
    // pixel 2 from the green one, with no mixing at the seam.
    EXPECT_EQ(0xFF0000FFu, ReadPixel32(copy, 1, 0));
    EXPECT_EQ(0xFF00FF00u, ReadPixel32(copy, 2, 0));
}

TEST(ImageBlocks, CopyCompressedBlocksPaddedStaysInsideTheDestination)
{
    // An 8 x 8 DXT1 source: 2 x 2 blocks of 8 bytes.
    std::vector<uint8_t> source(32);
    // Values 1 to 32 differ from both the zero fill and the 0xAB guard.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);

    // 16 x 12 destination: rows of 4 blocks, 3 block rows, then a guard.
    std::vector<uint8_t> larger(96 + 8, 0xAB);
    CopyCompressedBlocksPadded(kTexFormatDXT1, source.data(), 8, 8, larger.data(), 16, 12, true);
    // Source rows are 16 bytes and destination rows 32, so larger[32] must be source[16]. The
    // right half of the first two rows and the whole third row are zero.
    for (size_t row = 0; row < 3; ++row)
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(row < 2 && i < 16 ? source[row * 16 + i] : 0, larger[row * 32 + i]) << row << " " << i;
    EXPECT_EQ(0xAB, larger[96]);

    // A smaller destination takes only its own block rows and columns.
    std::vector<uint8_t> smaller(8 + 8, 0xAB);
    CopyCompressedBlocksPadded(kTexFormatDXT1, source.data(), 8, 8, smaller.data(), 4, 4, true);
    EXPECT_EQ(0, std::memcmp(smaller.data(), source.data(), 8));
    EXPECT_EQ(0xAB, smaller[8]);

    // 16-byte blocks for DXT5; without zero fill the padding stays as it was.
    std::vector<uint8_t> dxt5(64, 0xAB);
    CopyCompressedBlocksPadded(kTexFormatDXT5, source.data(), 4, 8, dxt5.data(), 8, 8, false);
    EXPECT_EQ(0, std::memcmp(dxt5.data(), source.data(), 16));
    // The source is one block wide and the destination two, so bytes 16 to 31 are padding and the
    // second block row starts at 32.
    EXPECT_EQ(0xAB, dxt5[16]);
    EXPECT_EQ(0, std::memcmp(dxt5.data() + 32, source.data() + 16, 16));
}

TEST(ImageBlocks, ExpandToAlphaBlocksPutsAnOpaqueHalfInFront)
{
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(32 + 8, 0xAB);
    // Each 8-byte block becomes 16 bytes: eight 0xFF bytes, then the original. The result points
    // behind the source that was consumed.
    const uint8_t* end = ExpandToAlphaBlocks(source.data(), 8, 4, destination.data(), 8, 4);
    EXPECT_EQ(source.data() + 16, end);
    for (size_t block = 0; block < 2; ++block)
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(i < 8 ? 0xFF : source[block * 8 + i - 8], destination[block * 16 + i]);
    EXPECT_EQ(0xAB, destination[32]);

    std::vector<uint8_t> narrow(16 + 8, 0xAB);
    // Only one block fits the narrower destination, yet the returned pointer is past both source
    // blocks, so a caller can carry on with whatever follows them.
    EXPECT_EQ(source.data() + 16, ExpandToAlphaBlocks(source.data(), 8, 4, narrow.data(), 4, 4));
    EXPECT_EQ(1, narrow[8]);
    EXPECT_EQ(0xAB, narrow[16]);
}

TEST(ImageBlocks, PadImageByRepeatingEdges)
{
    Image image(4, 3, kTexFormatRGBA32);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            WritePixel32(image, x, y, x < 2 && y < 2 ? uint32_t(y * 10 + x) : 0xEEEEEEEE);
    PadImageByRepeatingEdges(image, 2, 2);
    // The last content column spreads to the right and the last content row downwards, corner
    // included: pixel (3, 2) gets 11 from (1, 1).
    const uint32_t expected[3][4] = {{0, 1, 1, 1}, {10, 11, 11, 11}, {10, 11, 11, 11}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(expected[y][x], ReadPixel32(image, x, y)) << x << "," << y;

    // Empty content, or content larger than the view, changes nothing.
    WritePixel32(image, 3, 2, 0x12345678);
    // The view is 4 x 3, so a width of 5 and a height of 4 are each one too many.
    for (auto [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{5, 2}, std::pair{2, 4}})
    {
        PadImageByRepeatingEdges(image, w, h);
        EXPECT_EQ(0x12345678u, ReadPixel32(image, 3, 2)) << w << "x" << h;
    }
}

TEST(ImageBlocks, CreateMipMapHalvesA2DChain)
{
    // The levels lie back to back: 16 bytes for 4 x 4, then 4 at offset 16 and 1 at offset 20. The
    // extra 16 bytes are slack behind the chain.
    std::vector<uint8_t> chain(size_t(CalculateFullMipChainSize(4, 4, kTexFormatAlpha8)) + 16, 0);
    for (int i = 0; i < 16; ++i)
        chain[i] = uint8_t(i * 16);
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatAlpha8);
    // Level 1: each pixel averages a 2 x 2 block (truncated per step); level 2 averages level 1.
    const uint8_t level1[4] = {40, 72, 168, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level1[i], chain[16 + i]) << i;
    EXPECT_EQ(120, chain[20]);
}

TEST(ImageBlocks, CreateMipMapAveragesSlicePairsOf3DChains)
{
    // 2 x 2 x 2 RGBA32, then 1 x 1 x 1.
    std::vector<uint8_t> chain(32 + 4 + 16, 0);
    // One value per pixel, repeated in its four channels, so each channel of the result must be
    // the same.
    const uint8_t slices[2][4] = {{0, 20, 40, 60}, {100, 100, 100, 104}};
    for (int slice = 0; slice < 2; ++slice)
        for (int pixel = 0; pixel < 4; ++pixel)
            std::memset(chain.data() + slice * 16 + pixel * 4, slices[slice][pixel], 4);
    CreateMipMap(chain.data(), 2, 2, 2, kTexFormatRGBA32);
    // Slice 0 halves to 30, slice 1 to 101; their byte average is 65.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(65, chain[32 + c]);
}

TEST(ImageBlocks, CreateMipMapLeavesCompressedChainsAlone)
{
    // An 8 x 8 DXT1 chain takes 32 + 8 + 8 + 8 = 56 bytes, so the buffer covers each level a write
    // could reach.
    std::vector<uint8_t> chain(64, 0xAB);
    CreateMipMap(chain.data(), 8, 8, 1, kTexFormatDXT1);
    for (uint8_t byte : chain)
        EXPECT_EQ(0xAB, byte);
}
}
