/*
 * Builds pixel blocks of known size and content and checks how they are laid out, addressed,
 * scaled, converted and copied. The tests create each block through a small scope type holding its
 * one reference, write bytes straight into the block and compare the outcome with sizes worked out
 * by hand or with the same job done by another route. The layout behind the offsets is image after
 * image, each holding its levels from largest to smallest. Tests share no state, so they can run
 * in any order.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
// Owns one reference; releases it at the end of the scope.
struct SharedData
{
    // The size handed over is that of one image, either its whole mip chain or its first level
    // alone; the block multiplies it by the image count itself.
    SharedData(MemLabelId label, int32_t width, int32_t height, int32_t format, bool mips, int32_t images = 1, bool fill = false)
        : data(ZOLVA_NEW(SharedTextureData, kMemTexture)(label, width, height, format,
                                                         mips ? CalculateFullMipChainSize(width, height, format) : CalculateImageSize(width, height, format),
                                                         images, mips, fill))
    {
    }
    // Drops the reference the block is born with, so a test that calls Retain must call Release as
    // often before the scope ends.
    ~SharedData() { data->Release(); }
    SharedTextureData* operator->() const { return data; }
    SharedTextureData* data;
};

uint32_t ReadPixel32(const uint8_t* row, int32_t x)
{
    uint32_t value;
    // Copying the bytes works at any alignment. The value has the machine's byte order, so on a
    // little-endian machine the pixel's first byte is the lowest one.
    std::memcpy(&value, row + x * 4, 4);
    return value;
}

TEST(SharedTextureData, HoldsEveryImageAndOneSparePixel)
{
    SharedData rgba(kMemTexture, 4, 4, kTexFormatRGBA32, false, 1, true);
    // 4 x 4 pixels of 4 bytes are 64, and the spare pixel adds 4. Byte 67 is the last of that
    // spare pixel, so the fill has to reach it too.
    EXPECT_EQ(68u, rgba->GetDataSize());
    EXPECT_EQ(0xCD, rgba->GetData()[67]);
    EXPECT_EQ(1, rgba->GetRefCount());
    EXPECT_EQ(kMemTexture, rgba->GetPixelsMemoryLabel());

    SharedData dxt1(kMemTextureCache, 4, 4, kTexFormatDXT1, false);
    // One 4 x 4 block of 8 bytes: a block format gets no spare pixel.
    EXPECT_EQ(8u, dxt1->GetDataSize());
    EXPECT_EQ(kMemTextureCache, dxt1->GetPixelsMemoryLabel());

    SharedData frames(kMemDefault, 4, 4, kTexFormatRGB565, true, 3);
    // The levels 4 x 4, 2 x 2 and 1 x 1 take 32, 8 and 2 bytes. The spare pixel comes once after
    // all three images, not once per image: 3 * 42 + 2 = 128.
    EXPECT_EQ(size_t(3 * (32 + 8 + 2) + 2), frames->GetDataSize());
    // The default label is replaced by the texture label, whereas the cache label above was kept.
    EXPECT_EQ(kMemTexture, frames->GetPixelsMemoryLabel());

    frames->Retain();
    EXPECT_EQ(2, frames->GetRefCount());
    frames->Release();
    EXPECT_EQ(1, frames->GetRefCount());
}

TEST(SharedTextureData, EveryLevelsWholeBlocksLieInsideTheBlock)
{
    struct Row
    {
        int32_t width, height, format;
    };
    // Sides whose first level is whole blocks but whose smaller levels are not, and the reverse.
    const Row rows[] = {
        {20, 20, kTexFormatETC2_RGB},
        {20, 20, kTexFormatETC2_RGBA8},
        {24, 12, kTexFormatETC_RGB4},
        {5, 5, kTexFormatETC2_RGB},
        {40, 8, kTexFormatDXT5},
        {1, 1, kTexFormatDXT1},
    };
    for (const Row& row : rows)
    {
        SharedData data(kMemTexture, row.width, row.height, row.format, true, 2);
        const int64_t block = CalculateImageSize(4, 4, row.format);
        for (int32_t level = 0; level < data->GetMipLevelCount(); ++level)
        {
            const int32_t width = std::max(row.width >> level, 1);
            const int32_t height = std::max(row.height >> level, 1);
            // Reads from the last of the two images, which has no image after it to absorb an
            // overrun. Level 1 of 20 x 20 is 10 x 10 pixels but is read as 3 x 3 whole blocks, 72
            // bytes at 8 a block, where counting pixels alone would give 50.
            const int64_t read = data->GetImageSize() + CalculateImageMipMapSize(row.width, row.height, row.format, level) +
                                 int64_t((width + 3) / 4) * ((height + 3) / 4) * block;
            EXPECT_LE(read, int64_t(data->GetDataSize())) << row.width << "x" << row.height << " format " << row.format << " level " << level;
        }
    }
}

TEST(SharedTextureData, ATextureWithASideOfZeroHoldsTheRowsItsLevelsAreReadAs)
{
    struct Row
    {
        int32_t width, height, format;
        bool mips;
    };
    // A plain product of the sides would be zero bytes for these. A 512 x 0 RGBA32 level is still
    // read as one row of 512 pixels, 2048 bytes.
    const Row rows[] = {
        {512, 0, kTexFormatRGBA32, true},
        {0, 300, kTexFormatRGBAFloat, false},
        {64, 0, kTexFormatDXT5, true},
        {0, 0, kTexFormatARGBFloat, true},
        {16384, 0, kTexFormatRGBAFloat, true},
    };
    for (const Row& row : rows)
    {
        SharedData data(kMemTexture, row.width, row.height, row.format, row.mips, 6);
        // With a block of 1 the rounding below changes nothing; with 4, a side of 2 is read as 4.
        const int32_t block = GetCompressedBlockDimension(row.format) == 4 ? 4 : 1;
        for (int32_t level = 0; level < data->GetMipLevelCount(); ++level)
        {
            // Pixel access reads a level at least one pixel (or one block) a side.
            const int32_t width = (std::max(row.width >> level, 1) + block - 1) / block * block;
            const int32_t height = (std::max(row.height >> level, 1) + block - 1) / block * block;
            // Five images lie in front of the sixth and last one. The sums are 64-bit so that
            // large sides cannot overflow the check itself.
            const int64_t read = 5 * int64_t(data->GetImageSize()) + CalculateImageMipMapSize(row.width, row.height, row.format, level) +
                                 CalculateImageSize(width, height, row.format);
            EXPECT_LE(read, int64_t(data->GetDataSize())) << row.width << "x" << row.height << " format " << row.format << " level " << level;
        }
    }
}

struct MipLevelCase
{
    int32_t sourceWidth, sourceHeight, targetWidth, targetHeight, level;
};

TEST(SharedTextureData, MipLevelForSize)
{
    // The side that shrinks more decides: 256 x 128 to 256 x 32 needs level 0 by width and 2 by
    // height, and gives 2. The level may be smaller than the target, as 100 gives 50 for 64, and a
    // larger target stays at level 0.
    const MipLevelCase cases[] = {
        {256, 256, 64, 64, 2},
        {256, 128, 64, 64, 2},
        {100, 100, 64, 64, 1},
        {64, 64, 256, 256, 0},
        {256, 128, 256, 32, 2},
        {1, 1, 1, 1, 0},
    };
    for (const MipLevelCase& c : cases)
        EXPECT_EQ(c.level, CalculateMipLevelForSize(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight))
            << c.sourceWidth << "x" << c.sourceHeight << " to " << c.targetWidth << "x" << c.targetHeight;
}

TEST(SharedTextureData, ImageReferencesAddressImagesAndLevels)
{
    SharedData data(kMemTexture, 4, 2, kTexFormatRGBA32, true, 2);
    const int32_t imageSize = data->GetImageSize();
    EXPECT_EQ(32 + 8 + 4, imageSize);
    ImageReference view;
    // The image index comes before the level. Image 1 starts one image size in, and its level 1
    // follows the 32 bytes of the 4 x 2 level.
    ASSERT_TRUE(data->GetImageReference(view, 1, 1));
    EXPECT_EQ(2, view.GetWidth());
    EXPECT_EQ(1, view.GetHeight());
    EXPECT_EQ(8, view.GetRowBytes());
    EXPECT_EQ(data->GetData() + imageSize + 32, view.GetImageData());
    // Both indices are one past the end: the images are 0 and 1, the levels 0 to 2.
    EXPECT_FALSE(data->GetImageReference(view, 2, 0));
    EXPECT_FALSE(data->GetImageReference(view, 0, 3));

    SharedData etc(kMemTexture, 4, 4, kTexFormatETC_RGB4, false);
    // Block-compressed data has no rows of single pixels for a view to address.
    EXPECT_FALSE(etc->GetImageReference(view, 0, 0));
}

TEST(SharedTextureData, ExtractImageWithoutBilinearRepeatsTheLastRowAndColumn)
{
    SharedData data(kMemTexture, 2, 2, kTexFormatRGBA32, false);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    std::memcpy(data->GetData(), pixels, sizeof(pixels));
    Image destination(4, 3, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(destination, false, 0));
    // The 2 x 2 pixels land unscaled in the first corner. Columns 2 and 3 repeat column 1, then
    // row 2 repeats row 1.
    const uint32_t expected[3][4] = {{1, 2, 2, 2}, {3, 4, 4, 4}, {3, 4, 4, 4}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(expected[y][x], ReadPixel32(destination.GetRowPtr(y), x)) << x << "," << y;
}

TEST(SharedTextureData, ExtractImageTakesTheBestLevelAndConverts)
{
    SharedData data(kMemTexture, 4, 4, kTexFormatRGBA32, true);
    for (int32_t i = 0; i < data->GetImageSize() / 4; ++i)
    {
        // Each pixel carries its own index in its lowest byte, so a result shows which source
        // pixel it came from. Level 1 begins after the 16 pixels of level 0.
        const uint32_t value = 0xFF000000 | uint32_t(i);
        std::memcpy(data->GetData() + i * 4, &value, 4);
    }
    // A 2 x 2 target reads level 1 (pixels 16 to 19) as it is.
    Image half(2, 2, kTexFormatBGRA32);
    ASSERT_TRUE(data->ExtractImage(half, false, 0));
    // RGBA to BGRA swaps the first and third bytes: pixel 16, 0xFF000010, becomes 0xFF100000.
    EXPECT_EQ(0xFF100000u, ReadPixel32(half.GetRowPtr(0), 0));
    EXPECT_EQ(0xFF130000u, ReadPixel32(half.GetRowPtr(1), 1));

    // A 3 x 2 target takes level 1 by the power-of-two rule (height 4 against 2); bilinear scales it.
    Image wide(3, 2, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(wide, true, 0));
    Image expected(3, 2, kTexFormatRGBA32);
    ImageReference level;
    ASSERT_TRUE(data->GetImageReference(level, 0, 1));
    // Scaling level 1 directly gives the reference. The comparison covers 3 * 2 pixels of 4 bytes.
    expected.BlitImage(level, 2);
    EXPECT_EQ(0, std::memcmp(expected.GetImageData(), wide.GetImageData(), 24));
}

TEST(SharedTextureData, ExtractImageDecodesETC2AndRefusesOtherCompression)
{
    // The fixed seed gives the same block bytes on every run, so a mismatch can be reproduced.
    std::mt19937 random(8);
    SharedData etc(kMemTexture, 8, 4, kTexFormatETC2_RGB, false);
    for (size_t i = 0; i < etc->GetDataSize(); ++i)
        etc->GetData()[i] = uint8_t(random());
    std::vector<uint8_t> decoded(8 * 4 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatETC2_RGB, 8, 4, etc->GetData(), 8, 4, decoded.data()));
    Image destination(8, 4, kTexFormatRGBA32);
    ASSERT_TRUE(etc->ExtractImage(destination, false, 0));
    EXPECT_EQ(0, std::memcmp(decoded.data(), destination.GetImageData(), decoded.size()));

    // A block format no decoder reads.
    SharedData atc(kMemTexture, 4, 4, kTexFormatATC_RGB4, false);
    Image untouched(4, 4, kTexFormatRGBA32);
    // The pattern would reveal a refusal that had already written to the destination.
    std::memset(untouched.GetImageData(), 0xAB, 64);
    EXPECT_FALSE(atc->ExtractImage(untouched, false, 0));
    EXPECT_EQ(0xABABABABu, ReadPixel32(untouched.GetRowPtr(3), 3));
}

TEST(SharedTextureData, CopyImageIntoCopiesBlocksOrConvertsPixels)
{
    SharedData source(kMemTexture, 8, 8, kTexFormatDXT1, true);
    for (size_t i = 0; i < source->GetDataSize(); ++i)
        source->GetData()[i] = uint8_t(i);
    // Level 1 of an 8 x 8 target is 4 x 4, so the source's level 1 (one block at offset 32) goes there.
    SharedData target(kMemTexture, 8, 8, kTexFormatDXT1, true, 1, true);
    source->CopyImageInto(*target.data, 0, 1, true, false);
    EXPECT_EQ(0, std::memcmp(target->GetData() + 32, source->GetData() + 32, 8));
    // Only the named level may be written, so level 0, whose four blocks fill the first 32 bytes,
    // keeps its fill value.
    EXPECT_EQ(0xCD, target->GetData()[0]);

    SharedData pixels(kMemTexture, 2, 2, kTexFormatRGBA32, false);
    const uint32_t values[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    std::memcpy(pixels->GetData(), values, sizeof(values));
    SharedData converted(kMemTexture, 2, 2, kTexFormatRGB565, false);
    pixels->CopyImageInto(*converted.data, 0, 0, true, false);
    uint16_t first;
    std::memcpy(&first, converted->GetData(), 2);
    // Full red sets the top five of the sixteen bits: 31 << 11 is 0xF800.
    EXPECT_EQ(0xF800, first);
}

TEST(SharedTextureData, CopyCompressedMipIntoPadsWithZeros)
{
    SharedData source(kMemTexture, 4, 4, kTexFormatETC2_RGBA8, false);
    std::memset(source->GetData(), 0x5A, source->GetDataSize());
    // 8 x 4 pixels take two 16-byte blocks; the four bytes after them catch a write past the end.
    std::vector<uint8_t> destination(32 + 4, 0xAB);
    source->CopyCompressedMipInto(destination.data(), 8, 4, 0);
    // The 4 x 4 source has one block, so the second block of the wider destination has to come out
    // as zeros.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(i < 16 ? 0x5A : 0, destination[i]) << i;
    EXPECT_EQ(0xAB, destination[32]);
}
}
