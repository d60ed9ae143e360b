/*
 * Checks how Texture2D reads, writes, samples and resizes its CPU-side texels, and how large the
 * storage behind them is. Most tests build a small texture, often with MakeGradient, whose texel
 * values reveal their own index, and then compare bytes or colours after one call. Refused calls
 * are recognised by their logged message, read through LogCapture, and where it matters by
 * unchanged texels. Reads and writes need the CPU copy, which Apply can give up for good, so the
 * readability checks come after the resizing ones. The final test builds SharedTextureData
 * directly to check its allocated size.
 */
#include <climits>

#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Fills texel i, counted along the rows, with (i * 10, i, 0, 255) and returns the texture it was
// given, so the call can wrap Make. Red wraps from index 26 on; the tests here stay at 16 texels
// or fewer.
Texture2D* MakeGradient(Texture2D* texture, int width, int height)
{
    // EXPECT is needed here because gtest's ASSERT macros return without a value, which a function
    // returning a pointer doesn't allow.
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
    uint8_t* texels = texture->GetTextureData()->GetData();
    for (int i = 0; i < width * height; ++i)
    {
        texels[i * 4 + 0] = uint8_t(i * 10);
        texels[i * 4 + 1] = uint8_t(i);
        texels[i * 4 + 2] = 0;
        texels[i * 4 + 3] = 255;
    }
    return texture;
}

TEST_F(TextureTest, SetPixelsRefusesFormatsItCannotWrite)
{
    const ColorRGBA colors[4] = {};
    // One uncompressed and one block-compressed format. The rectangle and the array size are
    // valid, which leaves the format as the reason for refusal.
    for (int format : {kTexFormatBGRA32, kTexFormatETC2_RGB})
    {
        auto* texture = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(texture->InitTexture(4, 4, format, 0, 1));
        LogCapture capture;
        texture->SetPixels(0, 0, 2, 2, 4, colors, 0, 0);
        EXPECT_NE(std::string::npos,
                  LogCapture::Text().find("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"))
            << format;
    }
}

TEST_F(TextureTest, SetPixelsChecksTheRequestWithoutOverflow)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    const std::vector<uint8_t> before(texture->GetTextureData()->GetData(), texture->GetTextureData()->GetData() + 64);
    std::vector<ColorRGBA> colors(16, ColorRGBA(1, 0, 0, 1));
    // INT_MAX + 2 would turn negative in 32 bits and pass a plain comparison with the width, so
    // the bounds test must not wrap. The second case passes an array size that covers its area,
    // leaving the bounds as the only thing to reject. The colour buffer really holds 16 entries,
    // so these requests must be refused before any colour is read.
    const struct
    {
        int x, y, width, height;
        int64_t arraySize;
        int mip, image;
        const char* message;
    } cases[] = {
        {INT_MAX, 0, 2, 1, 16, 0, 0, "Texture rectangle is out of bounds"},
        {0, 2, 1, INT_MAX, int64_t(INT_MAX) * 2, 0, 0, "Texture rectangle is out of bounds"},
        {-1, 0, 2, 2, 16, 0, 0, "Texture rectangle is out of bounds"},
        {0, 0, 4, 4, 15, 0, 0, "Array size must be at least width*height"},
        {0, 0, -1, 2, 16, 0, 0, "Width and height must be positive"},
        {0, 0, 2, 2, 16, 1, 0, "Invalid mip level"},
        {0, 0, 2, 2, 16, 0, 1, "SetPixels called on an undefined image (valid values are 0 - 0"},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        texture->SetPixels(c.x, c.y, c.width, c.height, c.arraySize, colors.data(), c.mip, c.image);
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << c.message;
    }
    // None of the refused calls may have written even part of its rectangle.
    EXPECT_EQ(0, memcmp(before.data(), texture->GetTextureData()->GetData(), 64));
}

TEST_F(TextureTest, SetPixelsWritesEachFormat)
{
    // Alpha lies above 1 on purpose: the 8-bit formats must clamp it to 255, while the half format
    // stores 2.0 as it is. The 8-bit channels round, so 0.5 becomes 128 and 0.3 becomes 77.
    const ColorRGBA color(1.0f, 0.5f, 0.3f, 2.0f);
    const struct
    {
        int format;
        std::vector<uint8_t> expected;
    } cases[] = {
        {kTexFormatAlpha8, {255}},
        {kTexFormatRGB24, {255, 128, 77}},
        {kTexFormatRGBA32, {255, 128, 77, 255}},
        {kTexFormatARGB32, {255, 255, 128, 77}},
        // R 31, G 32 (0.5 * 63 + 0.5), B 9 (0.3 * 31 + 0.5).
        {kTexFormatRGB565, {uint8_t((32 << 5 | 9) & 0xFF), uint8_t((31 << 11 | 32 << 5) >> 8)}},
        // The halves truncate: 0.3 is 0x34CC (rounding would give 0x34CD); 2 is 0x4000.
        {kTexFormatRGBAHalf, {0x00, 0x3C, 0x00, 0x38, 0xCC, 0x34, 0x00, 0x40}},
    };
    for (const auto& c : cases)
    {
        auto* texture = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(texture->InitTexture(2, 2, c.format, 0, 1));
        texture->SetPixels(1, 1, 1, 1, 1, &color, 0, 0);
        const int bytes = GetBytesFromTextureFormat(c.format);
        // Texel (1, 1) of a 2 x 2 level has index 3, the last one.
        const uint8_t* texel = texture->GetTextureData()->GetData() + 3 * bytes;
        EXPECT_EQ(c.expected, std::vector<uint8_t>(texel, texel + bytes)) << "format " << c.format;
    }
}

TEST_F(TextureTest, GetPixelsReportsTheLastFailingBound)
{
    auto* texture = MakeGradient(Make<Texture2D>(kTexture2DClassID), 4, 4);
    std::vector<ColorRGBA32> out(64);
    // When several bounds fail, one message is logged: for x = -2 and y = -3 it names -3. In the
    // last case the sum would wrap to -2 in 32 bits and seem to fit, so it has to be formed in a
    // wider type, while the message still prints both operands.
    const struct
    {
        int x, y, width, height;
        const char* message;
    } cases[] = {
        {-2, -3, 2, 2, "Texture rectangle is out of bounds (-3 < 0)"},
        {-2, 0, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {3, 3, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {INT_MAX, 0, INT_MAX, 1, "Texture rectangle is out of bounds (2147483647 + 2147483647 > 4)"},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(texture->GetPixels(c.x, c.y, c.width, c.height, 0, out.data(), 0));
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
    }
    // The rectangle covers texels 9, 10, 13 and 14 of the level, and the output is packed to its 2
    // x 2 size, so out[0] is texel 9 and out[3] is texel 14.
    ASSERT_TRUE(texture->GetPixels(1, 2, 2, 2, 0, out.data(), 0));
    EXPECT_EQ(ColorRGBA32(90, 9, 0, 255), out[0]);
    EXPECT_EQ(ColorRGBA32(140, 14, 0, 255), out[3]);
}

TEST_F(TextureTest, BilinearSamplesWithoutHalfTexelOffset)
{
    auto* texture = MakeGradient(Make<Texture2D>(kTexture2DClassID), 2, 2);
    // The coordinate is scaled by the size alone: 0.5 * 2 = 1 lands exactly on texel (1, 1).
    // Subtracting half a texel would blend all four texels into 15 instead of 30.
    const ColorRGBA centre = texture->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(30.0f / 255.0f, centre.r); // texel (1, 1) is texel 3

    auto* wide = MakeGradient(Make<Texture2D>(kTexture2DClassID), 4, 1);
    wide->GetSettings().m_WrapMode = 0;
    // -0.125 * 4 = -0.5 lies midway between texels -1 and 0, and repeating turns -1 into 3.
    const ColorRGBA repeated = wide->GetPixelBilinear(0, -0.125f, 0.0f);
    EXPECT_FLOAT_EQ((30.0f + 0.0f) / 2.0f / 255.0f, repeated.r); // texels 3 and 0, half each
    wide->GetSettings().m_WrapMode = 1;
    // Here the wrap mode clamps, so texel -1 becomes texel 0 and both halves of the blend are
    // zero.
    EXPECT_FLOAT_EQ(0.0f, wide->GetPixelBilinear(0, -0.125f, 0.0f).r);

    LogCapture capture;
    // An image index out of range logs an error and returns opaque white.
    const ColorRGBA missing = texture->GetPixelBilinear(3, 0.5f, 0.5f);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), missing);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("GetPixelBilinear called on an undefined image (valid values are 0 - 0"));
}

TEST_F(TextureTest, CompressedLevelsDecodeThroughPixelReads)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(6, 6, kTexFormatETC2_RGB, 0, 1));
    // Individual-mode blocks of one base colour (0x88 per channel) with zero modifiers.
    uint8_t* blocks = texture->GetTextureData()->GetData();
    // Writes 2 x 2 blocks, 32 bytes in all. The level counts only 18 bytes for 6 x 6 texels, so
    // this relies on the spare room that SharedTextureData adds for block formats.
    for (int b = 0; b < 4; ++b)
    {
        const uint8_t block[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
        memcpy(blocks + b * 8, block, 8);
    }
    std::vector<ColorRGBA32> out(64, ColorRGBA32(1, 2, 3, 4));
    LogCapture capture;
    // A compressed level decodes to whole blocks, so 6 x 6 needs room for 8 x 8 = 64 colours and
    // 63 are refused.
    EXPECT_FALSE(texture->GetPixels32(0, out.data(), 63));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("GetPixels32 failed: insufficent pixel buffer size (63), must be at least 8 x 8"));
    ASSERT_TRUE(texture->GetPixels32(0, out.data(), 64));
    ColorRGBA32 first = out[0];
    EXPECT_EQ(255, first.a);
    // At 8 texels per row, index 35 is column 3 of row 4, which belongs to the second row of
    // blocks.
    EXPECT_EQ(first, out[35]);
    ColorRGBA32 rectangle[4];
    // Rows 3 and 4 lie in different blocks, and x = 3 crosses a block edge sideways too. The
    // checked texel (x + 1, 4) therefore comes from another block than the rectangle's first row.
    for (int x : {0, 3, 4})
    {
        ASSERT_TRUE(texture->GetPixels(x, 3, 2, 2, 0, rectangle, 0));
        EXPECT_EQ(first, rectangle[3]) << x;
    }
    EXPECT_FLOAT_EQ(first.r / 255.0f, texture->GetPixelBilinear(0, 0.5f, 0.5f).r);

    // A format without a decoder reads as defined zeros.
    auto* astc = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(astc->InitTexture(4, 4, kTexFormatASTC_RGB_4x4, 0, 1));
    // The rectangle still holds colours from the reads above, so zeros here show that the call
    // wrote them.
    ASSERT_TRUE(astc->GetPixels(0, 0, 1, 1, 0, rectangle, 0));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), rectangle[0]);
}

TEST_F(TextureTest, WholeLevelsCopyAsBytes)
{
    auto* texture = MakeGradient(Make<Texture2D>(kTexture2DClassID), 4, 2);
    std::vector<ColorRGBA32> out(8);
    ASSERT_TRUE(texture->GetPixels32(0, out.data(), 8));
    EXPECT_EQ(ColorRGBA32(70, 7, 0, 255), out[7]);
    LogCapture capture;
    EXPECT_FALSE(texture->GetPixels32(0, out.data(), 7));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("must be at least 4 x 2"));

    std::vector<ColorRGBA32> colors(8, ColorRGBA32(1, 2, 3, 4));
    texture->SetPixels32(0, colors.data(), 7); // a count other than the level's is ignored
    // Byte 28 is the red of texel 7, still 70 from the gradient. Reading asks for at least the
    // level's texel count, whereas writing demands exactly that count.
    EXPECT_EQ(70, texture->GetTextureData()->GetData()[28]);
    texture->SetPixels32(0, colors.data(), 8);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), reinterpret_cast<const ColorRGBA32*>(texture->GetTextureData()->GetData())[7]);
}

TEST_F(TextureTest, ApplyResizeAndReadability)
{
    auto* texture = MakeGradient(Make<Texture2D>(kTexture2DClassID), 4, 4);
    LogCapture capture;
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT5, false));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Can't resize to a compressed texture format"));
    ASSERT_TRUE(texture->Resize(8, 2, kTexFormatRGB24, true));
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_TRUE(texture->HasMipMap());

    // Updates the mips and gives up the CPU copy. This is the first upload of the texture; neither
    // creating nor resizing it sent anything.
    texture->Apply(true, true);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(nullptr, texture->GetTextureData());
    EXPECT_TRUE(texture->IsKeptOnDevice());
    // Drops the resize error, so that the searches below see only messages logged from here on.
    LogCapture::Clear();
    EXPECT_FALSE(texture->CheckReadable());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("is not readable, the texture memory can not be accessed from scripts."));
    EXPECT_FALSE(texture->Resize(4, 4, kTexFormatRGB24, false));
    // The full stop sets this text apart from the CheckReadable message, which goes on with a
    // comma, so the log needn't be cleared in between.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Texture is not readable."));
}
} // namespace

namespace
{
TEST(SharedTextureDataSpareTest, BlockFormatsKeepRoomForWholeBlocks)
{
    // A 6 x 6 ETC2_RGB image counts 36 texels at half a byte, 18 bytes, but a decoder reads four
    // whole blocks, 32 bytes. With two RGBA8 images the last one starts at 36 and needs 64 bytes,
    // so 100 are allocated. An 8 x 8 level fills its blocks and needs no spare, while the
    // uncompressed format gets 4 extra bytes.
    const struct
    {
        int width, height, format, imageCount;
        size_t expected;
    } cases[] = {
        {6, 6, kTexFormatETC2_RGB, 1, 18 + 14}, // 2 x 2 blocks of 8 bytes read from 18 stored
        {6, 6, kTexFormatETC2_RGBA8, 2, 72 + 28}, // 16-byte blocks; the spare follows the last image
        {8, 8, kTexFormatETC2_RGB, 1, 32},
        {4, 4, kTexFormatRGBA32, 1, 64 + 4},
    };
    for (const auto& c : cases)
    {
        SharedTextureData* data = ZOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, c.width, c.height, c.format,
                                                                            CalculateImageSize(c.width, c.height, c.format), c.imageCount,
                                                                            false, true);
        // EXPECT lets a failing case continue to Release; an ASSERT would leave the function and
        // leak the data.
        EXPECT_EQ(c.expected, data->GetDataSize()) << c.width << "x" << c.height << " format " << c.format;
        data->Release();
    }
}
} // namespace
