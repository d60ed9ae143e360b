/*
 * Exercises the PNG and JPEG decoders and the PNG encoder on pictures built in memory, so no image
 * files are needed. WritePng and WriteJpeg produce the input with libpng and libjpeg themselves,
 * and Decode runs a decoder through its two steps: open, which yields the size, then decode into a
 * buffer of that size. Both steps report trouble through IsFailed, which Decode turns into an
 * empty vector. Decoded rows are bottom-up while the written pictures are top-down, so comparisons
 * have to flip rows or rely on the image's own bottom-up storage.
 */
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Textures/JpegDecoder.h"
#include "Runtime/Textures/PngDecoder.h"
#include "Runtime/Textures/PngEncoder.h"

namespace
{
// A PNG written by libpng itself. rows hold the picture top row first, packed as the colour type
// and bit depth say.
struct PngSpec
{
    int width;
    int height;
    int colorType;
    int bitDepth;
    bool interlaced;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    // Alpha per palette entry, in palette order. It may be shorter than the palette; the entries
    // beyond it stay opaque.
    std::vector<uint8_t> transparency;
};

// Write callback for libpng. It is called many times per picture, so it appends to the vector that
// WritePng registered as the I/O pointer.
void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

std::vector<uint8_t> WritePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendToVector, nullptr);
    // The header, palette and transparency have to be set before png_write_info, which writes out
    // the chunks that precede the image data.
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    png_write_info(png, info);
    // png_write_image wants an array of row pointers. These point into the spec's own vectors, and
    // the const_cast is there only because the libpng signature takes non-const rows. The call
    // also runs the seven Adam7 passes when the header asks for interlacing.
    std::vector<png_bytep> rows;
    for (const std::vector<uint8_t>& row : spec.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Decodes bottom-up; empty when the decoder failed.
std::vector<uint8_t> Decode(ImageDecoder& decoder, const std::vector<uint8_t>& bytes, int32_t format, int32_t bytesPerPixel)
{
    // Opening comes first because the buffer below is sized from the width and height it reads.
    // The bytes must outlive both calls, as they are passed by pointer.
    decoder.OpenMemory(bytes.data(), bytes.size());
    if (decoder.IsFailed())
        return {};
    const int32_t rowBytes = decoder.GetWidth() * bytesPerPixel;
    // The 0xAB fill makes a pixel the decoder skipped show up as a mismatch. bytesPerPixel has to
    // agree with format, since it alone sets the row size.
    std::vector<uint8_t> pixels(size_t(rowBytes * decoder.GetHeight()), 0xAB);
    decoder.Decode(pixels.data(), rowBytes, ImageDecoder::kDecodeRowsBottomUp, format);
    // Checked a second time because a picture with a good header can still fail in its image data.
    if (decoder.IsFailed())
        return {};
    return pixels;
}

struct PngCase
{
    const char* name;
    PngSpec spec;
    std::vector<uint8_t> argbTopRowFirst; // the expected ARGB32 bytes, picture top row first
};

TEST(PngDecoder, DecodesEveryKindOfPictureToARGB32BottomUp)
{
    // Samples below 8 bits are packed from the high bits down and scaled to the full range:
    // 0b11010000 starts with 3 and 1, giving 3 * 85 = 255 and 1 * 85 = 0x55. 16-bit samples keep
    // their high byte, so 0x1234 becomes 0x12. In the palette case index 2 has no tRNS entry and
    // comes out with alpha 255.
    const PngCase cases[] = {
        {"grey 8-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {{0x10, 0x20}, {0x30, 0x40}}, {}, {}}, {255, 0x10, 0x10, 0x10, 255, 0x20, 0x20, 0x20, 255, 0x30, 0x30, 0x30, 255, 0x40, 0x40, 0x40}},
        {"grey 2-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 2, false, {{0b11010000}}, {}, {}}, {255, 255, 255, 255, 255, 0x55, 0x55, 0x55}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0x80, 0x40}}, {}, {}}, {0x40, 0x80, 0x80, 0x80}},
        {"palette with tRNS",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 2}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0x00, 0x80}},
         {0x00, 255, 0, 0, 0x80, 0, 255, 0, 255, 0, 0, 255}},
        {"16-bit RGB", {1, 2, PNG_COLOR_TYPE_RGB, 16, false, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0xFF, 0xFF, 0, 0, 0x80, 0x01}}, {}, {}}, {255, 0x12, 0x56, 0x9A, 255, 0xFF, 0x00, 0x80}},
        {"interlaced RGBA", {3, 3, PNG_COLOR_TYPE_RGBA, 8, true, {}, {}, {}}, {}},
    };
    // Copied by value because the interlaced case gets its rows and expected bytes filled in here.
    for (PngCase c : cases)
    {
        if (c.spec.interlaced)
        {
            // Every pixel distinct, so a misplaced Adam7 pass shows.
            for (int y = 0; y < 3; ++y)
            {
                std::vector<uint8_t> row;
                for (int x = 0; x < 3; ++x)
                {
                    // v runs from 0 to 8, so the largest product is 8 * 25 = 200 and no channel
                    // wraps. For x = 2, y = 1, v is 5: the PNG gets RGBA 50, 100, 125, 250 and the
                    // expected ARGB is 250, 50, 100, 125.
                    const uint8_t v = uint8_t(y * 3 + x);
                    row.insert(row.end(), {uint8_t(v * 10), uint8_t(v * 20), uint8_t(v * 25), uint8_t(255 - v)});
                    c.argbTopRowFirst.insert(c.argbTopRowFirst.end(), {uint8_t(255 - v), uint8_t(v * 10), uint8_t(v * 20), uint8_t(v * 25)});
                }
                c.spec.rows.push_back(row);
            }
        }
        PngDecoder decoder;
        const std::vector<uint8_t> pixels = Decode(decoder, WritePng(c.spec), kTexFormatARGB32, 4);
        ASSERT_FALSE(pixels.empty()) << c.name;
        EXPECT_EQ(c.spec.width, decoder.GetWidth());
        const size_t rowBytes = size_t(c.spec.width * 4);
        for (int y = 0; y < c.spec.height; ++y)
        {
            const uint8_t* expected = c.argbTopRowFirst.data() + rowBytes * y;
            // Picture row y is stored at row height - 1 - y, so the top row is the last one in the
            // buffer.
            const uint8_t* actual = pixels.data() + rowBytes * (c.spec.height - 1 - y);
            EXPECT_EQ(0, std::memcmp(expected, actual, rowBytes)) << c.name << " row " << y;
        }
    }
}

TEST(PngDecoder, ByteOrdersOfTheTargetFormats)
{
    // Three different channel values make a swapped pair visible, and the source has no alpha, so
    // the 255 must come from the decoder.
    const std::vector<uint8_t> png = WritePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3}}, {}, {}});
    const struct
    {
        int32_t format;
        std::vector<uint8_t> expected;
    } cases[] = {
        {kTexFormatRGBA32, {1, 2, 3, 255}},
        {kTexFormatARGB32, {255, 1, 2, 3}},
        {kTexFormatBGRA32, {3, 2, 1, 255}},
    };
    for (const auto& c : cases)
    {
        PngDecoder decoder;
        EXPECT_EQ(c.expected, Decode(decoder, png, c.format, 4)) << c.format;
    }
    // RGB24 is refused by this decoder even though the picture itself is RGB; the JPEG decoder
    // accepts that format.
    PngDecoder unsupported;
    EXPECT_TRUE(Decode(unsupported, png, kTexFormatRGB24, 3).empty());
}

TEST(PngDecoder, DamagedOrShortInputFails)
{
    const std::vector<uint8_t> png = WritePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)), {}, {}});
    {
        PngDecoder decoder;
        // Four bytes do not even cover the 8-byte PNG signature.
        decoder.OpenMemory(png.data(), 4);
        EXPECT_TRUE(decoder.IsFailed());
        EXPECT_EQ(0, decoder.GetWidth());
    }
    {
        PngDecoder decoder;
        // A null pointer has to be rejected despite the non-zero length.
        decoder.OpenMemory(nullptr, 100);
        EXPECT_TRUE(decoder.IsFailed());
    }
    {
        // Cut inside the image data: the header reads, the decode does not.
        std::vector<uint8_t> cut(png.begin(), png.end() - 20);
        // The last 12 bytes of the file are the IEND chunk and the 4 before them the IDAT
        // checksum, so dropping 20 also loses 4 bytes of compressed data.
        PngDecoder decoder;
        EXPECT_TRUE(Decode(decoder, cut, kTexFormatRGBA32, 4).empty());
        // The size was known after opening; a failed decode resets it to zero.
        EXPECT_EQ(0, decoder.GetHeight());
    }
    {
        // A flipped bit in the compressed data breaks the IDAT chunk's CRC.
        std::vector<uint8_t> damaged = png;
        const size_t idat = std::string(damaged.begin(), damaged.end()).find("IDAT");
        ASSERT_NE(std::string::npos, idat);
        // idat is the offset of the chunk type and the data starts 4 bytes later, so + 6 is the
        // third data byte, just behind the two-byte zlib header.
        damaged[idat + 6] ^= 0x01;
        PngDecoder decoder;
        EXPECT_TRUE(Decode(decoder, damaged, kTexFormatRGBA32, 4).empty());
    }
}

// Rows are checked against the caller's row bytes before anything is written.
TEST(PngDecoder, RowsWiderThanTheDestinationFailWithoutWriting)
{
    const std::vector<uint8_t> png = WritePng({4, 2, PNG_COLOR_TYPE_RGB, 8, false, std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(12, 7)), {}, {}});
    PngDecoder decoder;
    decoder.OpenMemory(png.data(), png.size());
    ASSERT_FALSE(decoder.IsFailed());
    // Four RGBA32 pixels need 16 bytes per row, but the caller offers 12, as if the target were
    // RGB24. The 8 extra bytes stand guard behind the two rows.
    std::vector<uint8_t> pixels(2 * 12 + 8, 0xAB);
    // Flags of 0 leave out the bottom-up order, which makes no difference here because no row may
    // be written.
    decoder.Decode(pixels.data(), 12, 0, kTexFormatRGBA32);
    EXPECT_TRUE(decoder.IsFailed());
    for (uint8_t byte : pixels)
        ASSERT_EQ(0xAB, byte);
}

// Compresses a synthetic picture and returns the JPEG file. components is 3 for RGB; other values
// are treated as greyscale, so 1 is the only other count that fits.
std::vector<uint8_t> WriteJpeg(int width, int height, int components)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output with malloc and enlarges it as
    // needed. The caller owns the result, hence the free below.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = JDIMENSION(width);
    compress.image_height = JDIMENSION(height);
    compress.input_components = components;
    // jpeg_set_defaults derives its settings from the input colour space, so this has to be set
    // before that call.
    compress.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<uint8_t> row(size_t(width * components));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (compress.next_scanline < compress.image_height)
    {
        for (int x = 0; x < width * components; ++x)
            row[size_t(x)] = uint8_t((x * 7 + compress.next_scanline * 11) & 0xFF);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compress, &pointer, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    // buffer and size are final only after jpeg_finish_compress has flushed the output, so the
    // copy is made here.
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// JPEG is lossy, so the source samples cannot serve as expected values. The RGB24 decode is the
// reference, and the other layouts must hold the same channel values at their own byte positions.
TEST(JpegDecoder, DecodesIntoEveryTargetLayout)
{
    const std::vector<uint8_t> jpeg = WriteJpeg(16, 8, 3);
    JpegDecoder rgb;
    const std::vector<uint8_t> reference = Decode(rgb, jpeg, kTexFormatRGB24, 3);
    ASSERT_EQ(size_t(16 * 8 * 3), reference.size());
    EXPECT_EQ(16, rgb.GetWidth());
    EXPECT_EQ(8, rgb.GetHeight());

    const struct
    {
        int32_t format;
        int32_t bytes;
        int red, green, blue, alpha; // byte positions; -1 without
    } layouts[] = {
        {kTexFormatRGBA32, 4, 0, 1, 2, 3},
        {kTexFormatARGB32, 4, 1, 2, 3, 0},
        {kTexFormatBGR24, 3, 2, 1, 0, -1},
        {kTexFormatBGRA32, 4, 2, 1, 0, 3},
    };
    for (const auto& layout : layouts)
    {
        JpegDecoder decoder;
        const std::vector<uint8_t> pixels = Decode(decoder, jpeg, layout.format, layout.bytes);
        ASSERT_EQ(size_t(16 * 8 * layout.bytes), pixels.size()) << layout.format;
        for (size_t i = 0; i < 16 * 8; ++i)
        {
            // For BGR24 the red of pixel 1 sits at 1 * 3 + 2 = 5 and is compared with reference
            // byte 3.
            ASSERT_EQ(reference[i * 3], pixels[i * layout.bytes + layout.red]) << layout.format;
            ASSERT_EQ(reference[i * 3 + 1], pixels[i * layout.bytes + layout.green]);
            ASSERT_EQ(reference[i * 3 + 2], pixels[i * layout.bytes + layout.blue]);
            if (layout.alpha >= 0)
            {
                ASSERT_EQ(255, pixels[i * layout.bytes + layout.alpha]);
            }
        }
    }
    // The 16 bytes per pixel give the float format a buffer of the proper size, so the failure
    // comes from the format.
    JpegDecoder unsupported;
    EXPECT_TRUE(Decode(unsupported, jpeg, kTexFormatRGBAFloat, 16).empty());
}

// Unlike a cut PNG, a truncated JPEG is not a failure: the decode gives a buffer of full size, and
// the part before the cut matches the whole picture.
TEST(JpegDecoder, ACutPictureStillDecodes)
{
    const std::vector<uint8_t> jpeg = WriteJpeg(64, 64, 3);
    JpegDecoder full;
    const std::vector<uint8_t> reference = Decode(full, jpeg, kTexFormatRGB24, 3);
    ASSERT_FALSE(reference.empty());

    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    JpegDecoder decoder;
    const std::vector<uint8_t> pixels = Decode(decoder, cut, kTexFormatRGB24, 3);
    ASSERT_EQ(reference.size(), pixels.size());
    EXPECT_EQ(64, decoder.GetWidth());
    // The top of the picture (the last rows, bottom-up) decoded before the cut.
    const size_t rowBytes = 64 * 3;
    // Rows 56 to 63 of the buffer are picture rows 7 to 0. The rows below the cut are not
    // compared, as their content is not fixed.
    EXPECT_EQ(0, std::memcmp(reference.data() + rowBytes * 56, pixels.data() + rowBytes * 56, rowBytes * 8));
}

TEST(JpegDecoder, GarbageFails)
{
    // A JPEG starts with 0xFF 0xD8, so the second byte already rules this out.
    const std::vector<uint8_t> garbage = {0xFF, 0x12, 0x34, 0x56};
    JpegDecoder decoder;
    decoder.OpenMemory(garbage.data(), garbage.size());
    EXPECT_TRUE(decoder.IsFailed());
    EXPECT_EQ(0, decoder.GetWidth());
    EXPECT_EQ(0, decoder.GetHeight());
    std::vector<uint8_t> untouched(16, 0xAB);
    // Decoding after a failed open must leave the caller's buffer alone.
    decoder.Decode(untouched.data(), 4, 0, kTexFormatRGBA32);
    EXPECT_EQ(0xAB, untouched[0]);
}

TEST(ImageDecoder, MemoryReadCallbackDeliversWhatRemains)
{
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    // The source keeps the read position between calls: of 5 bytes the first call takes 3, the
    // second asks for 8 and gets the remaining 2, and the third gets 0, which marks the end.
    ImageDecoder::MemorySource source{data, 5};
    uint8_t out[8] = {};
    EXPECT_EQ(3u, MemoryReadCallback(&source, out, 3));
    EXPECT_EQ(2u, MemoryReadCallback(&source, out + 3, 8));
    EXPECT_EQ(0u, MemoryReadCallback(&source, out, 8));
    EXPECT_EQ(0, std::memcmp(data, out, 5));
}

TEST(ImageDecoder, PlaceholderIsARedQuestionMarkOnWhite)
{
    // The top row (stored last) and the dot of the question mark (stored first).
    const char* const top = "WWRRRRWW";
    const char* const bottom = "WWWRRWWW";
    for (int x = 0; x < 8; ++x)
    {
        // The placeholder is 8 x 8 with 3 bytes per pixel, stored bottom-up, so the top row begins
        // at 7 * 8 * 3 = 168.
        const uint8_t* topPixel = kLoadImagePlaceholder + (7 * 8 + x) * 3;
        const uint8_t* bottomPixel = kLoadImagePlaceholder + x * 3;
        // Red and white both have 255 in the red channel, so only green or blue can tell them
        // apart.
        EXPECT_EQ(top[x] == 'R' ? 0 : 255, topPixel[1]) << x;
        EXPECT_EQ(bottom[x] == 'R' ? 0 : 255, bottomPixel[2]) << x;
        EXPECT_EQ(255, topPixel[0]);
    }
}

// Reads the colour type of a PNG: the byte after the IHDR chunk's width, height and bit depth.
int PngColorType(const dynamic_array<uint8_t>& bytes)
{
    // 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of width, 4 of height and 1 of bit
    // depth put the colour type at offset 25. -1 matches no colour type, so a short buffer fails
    // the comparison.
    return bytes.size() > 25 ? bytes[25] : -1;
}

TEST(PngEncoder, EncodesRGBAndRGBAAndDecodesBackToTheSameBytes)
{
    Image rgb(3, 2, kTexFormatRGB24);
    // 3 x 2 pixels of 3 bytes make 18 bytes; the largest value is 17 * 13 = 221, so none repeats.
    for (int i = 0; i < 18; ++i)
        rgb.GetImageData()[i] = uint8_t(i * 13);
    dynamic_array<uint8_t> bytes(kMemDefault);
    ASSERT_TRUE(EncodeImageToPNGBuffer(rgb, bytes));
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, PngColorType(bytes));
    PngDecoder rgbDecoder;
    const std::vector<uint8_t> decodedRgb = Decode(rgbDecoder, std::vector<uint8_t>(bytes.begin(), bytes.end()), kTexFormatRGBA32, 4);
    ASSERT_EQ(24u, decodedRgb.size());
    for (int i = 0; i < 6; ++i)
    {
        // Image memory and the bottom-up decode line up without a flip, which shows that the
        // encoder writes the image's last row as the top of the picture. Indexing by i * 3 relies
        // on RGB24 rows having no padding.
        EXPECT_EQ(0, std::memcmp(rgb.GetImageData() + i * 3, decodedRgb.data() + i * 4, 3)) << i;
        EXPECT_EQ(255, decodedRgb[size_t(i * 4 + 3)]);
    }

    Image floats(2, 2, kTexFormatRGBAFloat);
    const float values[16] = {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0, 0.25f, 0.5f, 0.75f, 1};
    std::memcpy(floats.GetImageData(), values, sizeof(values));
    Image expected(2, 2, kTexFormatRGBA32);
    // The encoder has to convert floats to 8 bits, and the blitter's own conversion supplies the
    // expected bytes, so the test does not depend on how 0.5 rounds.
    expected.BlitImage(floats);
    dynamic_array<uint8_t> rgbaBytes(kMemDefault);
    ASSERT_TRUE(EncodeImageToPNGBuffer(floats, rgbaBytes));
    EXPECT_EQ(PNG_COLOR_TYPE_RGBA, PngColorType(rgbaBytes));
    PngDecoder rgbaDecoder;
    const std::vector<uint8_t> decodedRgba = Decode(rgbaDecoder, std::vector<uint8_t>(rgbaBytes.begin(), rgbaBytes.end()), kTexFormatRGBA32, 4);
    ASSERT_EQ(16u, decodedRgba.size());
    EXPECT_EQ(0, std::memcmp(expected.GetImageData(), decodedRgba.data(), 16));
}

TEST(PngEncoder, RefusesImagesWithoutPixels)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    EXPECT_FALSE(EncodeImageToPNGBuffer(Image(0, 4, kTexFormatRGBA32), bytes));
    // The shape and format are fine here; only the missing pixel pointer causes the refusal.
    EXPECT_FALSE(EncodeImageToPNGBuffer(ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr), bytes));
    EXPECT_FALSE(EncodeImageToPNGBuffer(ImageReference(4, 4, 16, kTexFormatDXT1, bytes.data()), bytes));
    // The refusals must not leave a partial file in the output.
    EXPECT_TRUE(bytes.empty());
}

TEST(PngEncoder, WritesTheFile)
{
    // Set up before the file calls below and torn down at the end of the test.
    CreateFileSystem();
    Image image(2, 2, kTexFormatRGBA32);
    std::memset(image.GetImageData(), 0x42, 16);
    // The process id keeps test runs in parallel from sharing a file.
    const std::string path = ScratchPath("zolva-png-encoder-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(EncodeImageToPNG(image, path.c_str()));
    // Encoding the same image twice gives identical bytes, so the in-memory result tells what the
    // file must contain.
    dynamic_array<uint8_t> expected(kMemDefault);
    ASSERT_TRUE(EncodeImageToPNGBuffer(image, expected));
    std::vector<uint8_t> written(expected.size());
    EXPECT_EQ(expected.size(), GetFileLength(path.c_str()));
    ASSERT_TRUE(ReadFromFile(path.c_str(), written.data(), 0, written.size()));
    EXPECT_EQ(0, std::memcmp(expected.data(), written.data(), written.size()));
    std::remove(path.c_str());
    // The folder does not exist, so the failed write has to be reported as false.
    EXPECT_FALSE(EncodeImageToPNG(image, "/nonexistent-folder/x.png"));
    DestroyFileSystem();
}
}
