/*
 * Converts rectangles and single texels of an image level between stored formats and colours.
 * Uncompressed reads go through GetImagePixel, while compressed reads first decode a region to
 * RGBA32 with DecompressImageRegion and pick texels from it. ReadRectangle holds the flow shared
 * by both rectangle reads, which differ only in the two conversion functions they pass. The
 * wrapped and bilinear samplers build on these reads, and writing takes uncompressed formats only.
 */
#include "Runtime/Textures/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Textures/Blitter/HalfConversion.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
const char* const kSetUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kGetUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
    "compressed formats.";

// Narrower than what GetImagePixel decodes: ARGB4444, BGR24 and RGBA4444 can be read there as
// single texels but are refused for rectangles. Compressed formats are handled before this test is
// reached.
bool IsGetPixelsFormat(int format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatBGRA32:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat:
            return true;
        default:
            return false;
    }
}

bool IsPVRTC(int format)
{
    // Relies on the PVRTC formats having neighbouring enum values, with no other format between
    // these two.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// The checks shared by both reads; the last failing bound is the one reported.
bool CheckReadRectangle(int imageWidth, int imageHeight, int x, int y, int width, int height)
{
    if (width < 1 || height < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    char message[256];
    bool outside = false;
    if (x < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        outside = true;
    }
    if (y < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        outside = true;
    }
    // Widened before the addition: x = 2147483647 with width 1 compares as 2147483648 and fails,
    // where a 32-bit sum would overflow.
    if (int64_t(x) + width > imageWidth)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, width, imageWidth);
        outside = true;
    }
    if (int64_t(y) + height > imageHeight)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, height, imageHeight);
        outside = true;
    }
    if (outside)
        ErrorString(message);
    return !outside;
}

int WrapCoordinate(int value, int size, bool clamp)
{
    if (clamp)
        return value < 0 ? 0 : (value >= size ? size - 1 : value);
    // The remainder keeps the sign of the value, so with size 4 a value of -1 stays -1 and is
    // moved to 3, while 5 gives 1.
    value %= size;
    return value < 0 ? value + size : value;
}

float Nibble(uint16_t word, int shift)
{
    // Multiplying by 17 spreads 0..15 evenly over 0..255: 0xF becomes 255, and 0x8 becomes 136, or
    // about 0.533.
    return float(((word >> shift) & 0xF) * 17) / 255.0f;
}

// fromBytes converts a decoded RGBA32 texel and fromColor a ColorRGBA, so byte colours from
// compressed data need no detour through floats. When the result is false, colors has not been
// touched; GetImagePixelWrapped relies on that.
template<class Color, class FromBytes, class FromColor>
bool ReadRectangle(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height, Color* colors,
                   FromBytes fromBytes, FromColor fromColor)
{
    if (!CheckReadRectangle(imageWidth, imageHeight, x, y, width, height))
        return false;
    if (IsAnyCompressedTextureFormat(format))
    {
        DecompressedRegion region;
        DecompressImageRegion(data, imageWidth, imageHeight, format, x, y, width, height, region);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                // The region can start before the request, at a block corner or at 0 for PVRTC, so
                // its origin is subtracted. For x = 5 and blocks of 4, originX is 4 and the first
                // texel comes from column 1.
                const uint8_t* texel =
                    region.pixels.data() + (int64_t(y + j - region.originY) * region.width + (x + i - region.originX)) * 4;
                colors[int64_t(j) * width + i] = fromBytes(texel);
            }
        return true;
    }
    if (!IsGetPixelsFormat(format))
    {
        ErrorString(kGetUnsupported);
        return false;
    }
    // The view only accepts a mutable pointer, hence the cast; nothing is written through it here.
    const ImageReference view(imageWidth, imageHeight, GetRowBytesFromWidthAndFormat(imageWidth, format), format, const_cast<uint8_t*>(data));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            colors[int64_t(j) * width + i] = fromColor(GetImagePixel(view, x + i, y + j));
    return true;
}
}

void FloatToHalfArray(const HalfFloatTables& tables, int count, const float* floats, uint16_t* halves)
{
    for (int i = 0; i < count; ++i)
        halves[i] = FloatToHalf(tables, floats[i]);
}

bool SetImagePixels(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height, int64_t arraySize,
                    const ColorRGBA* colors)
{
    // Block formats have no address for a single texel, so they are refused before any per-pixel
    // offset is computed.
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorString(kSetUnsupported);
        return false;
    }
    if (width < 1 || height < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits: 65536 x 65536 would come out as 0 in 32 bits and let a
    // short array pass.
    if (arraySize < int64_t(width) * height)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + width > imageWidth || int64_t(y) + height > imageHeight)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(imageWidth, format);
    const HalfFloatTables& halves = GetHalfFloatTables();
    for (int j = 0; j < height; ++j)
    {
        uint8_t* row = data + (int64_t(y) + j) * rowBytes + int64_t(x) * bytesPerPixel;
        for (int i = 0; i < width; ++i)
        {
            const ColorRGBA& c = colors[int64_t(j) * width + i];
            uint8_t* texel = row + int64_t(i) * bytesPerPixel;
            const auto byte = ColorRGBA32::ChannelFromFloat;
            // The format is examined for each texel, so an unsupported one is reported at the
            // first texel, before any byte has been written.
            switch (format)
            {
                case kTexFormatAlpha8:
                    texel[0] = byte(c.a);
                    break;
                case kTexFormatRGB24:
                    texel[0] = byte(c.r), texel[1] = byte(c.g), texel[2] = byte(c.b);
                    break;
                case kTexFormatRGBA32:
                    texel[0] = byte(c.r), texel[1] = byte(c.g), texel[2] = byte(c.b), texel[3] = byte(c.a);
                    break;
                case kTexFormatARGB32:
                    texel[0] = byte(c.a), texel[1] = byte(c.r), texel[2] = byte(c.g), texel[3] = byte(c.b);
                    break;
                case kTexFormatRGB565:
                {
                    // Clamps, then rounds to the nearest step: 0.5 with top 31 gives 15.5 + 0.5 =
                    // 16.
                    auto scaled = [](float v, float top) { return uint16_t(std::min(std::max(v, 0.0f), 1.0f) * top + 0.5f); };
                    // Red takes the top five bits, green the middle six and blue the low five, so
                    // pure red is 0xF800. The word is then copied as bytes, which puts no
                    // alignment demand on texel.
                    const uint16_t word = uint16_t(scaled(c.r, 31.0f) << 11 | scaled(c.g, 63.0f) << 5 | scaled(c.b, 31.0f));
                    memcpy(texel, &word, 2);
                    break;
                }
                case kTexFormatRHalf:
                case kTexFormatRGHalf:
                case kTexFormatRGBAHalf:
                {
                    uint16_t words[4];
                    const int count = format == kTexFormatRHalf ? 1 : (format == kTexFormatRGHalf ? 2 : 4);
                    // Reads the channels as consecutive floats from c.r on, so a count of 2 takes
                    // r and g. The float cases below depend on the same r, g, b, a layout.
                    FloatToHalfArray(halves, count, &c.r, words);
                    memcpy(texel, words, size_t(count) * 2);
                    break;
                }
                case kTexFormatRFloat:
                    memcpy(texel, &c.r, 4);
                    break;
                case kTexFormatRGFloat:
                    memcpy(texel, &c.r, 8);
                    break;
                case kTexFormatRGBAFloat:
                    memcpy(texel, &c.r, 16);
                    break;
                default:
                    ErrorString(kSetUnsupported);
                    return false;
            }
        }
    }
    return true;
}

ColorRGBA GetImagePixel(const ImageReference& view, int x, int y)
{
    // A view without data gets a null texel and is switched on as format 0, so it ends in the
    // default branch with white and an error, just like an unreadable format.
    const uint8_t* texel = view.GetImageData() != nullptr
                               ? view.GetRowPtr(y) + int64_t(x) * GetBytesFromTextureFormat(view.GetFormat())
                               : nullptr;
    auto unit = [](uint8_t byte) { return float(byte) / 255.0f; };
    uint16_t word = 0;
    // The minimum keeps Alpha8, which has one byte per texel, from reading past its texel. The
    // word is used only by the 16-bit formats below.
    if (texel != nullptr)
        memcpy(&word, texel, std::min(2, GetBytesFromTextureFormat(view.GetFormat())));
    switch (texel != nullptr ? view.GetFormat() : 0)
    {
        case kTexFormatAlpha8:
            return ColorRGBA(1, 1, 1, unit(texel[0]));
        // Alpha sits in the top nibble here, so 0xF800 reads as alpha 1, red 8/15 and no green or
        // blue. RGBA4444 below keeps alpha in the lowest nibble instead.
        case kTexFormatARGB4444:
            return ColorRGBA(Nibble(word, 8), Nibble(word, 4), Nibble(word, 0), Nibble(word, 12));
        case kTexFormatRGB24:
            return ColorRGBA(unit(texel[0]), unit(texel[1]), unit(texel[2]), 1);
        case kTexFormatRGBA32:
            return ColorRGBA(unit(texel[0]), unit(texel[1]), unit(texel[2]), unit(texel[3]));
        case kTexFormatARGB32:
            return ColorRGBA(unit(texel[1]), unit(texel[2]), unit(texel[3]), unit(texel[0]));
        case kTexFormatRGB565:
        {
            // The top bits are repeated in the empty low bits so that full scale reaches 255: r =
            // 31 gives 248 | 7 = 255, and g = 32 gives 128 | 2 = 130.
            const int r = word >> 11, g = (word >> 5) & 0x3F, b = word & 0x1F;
            return ColorRGBA(unit(uint8_t(r << 3 | r >> 2)), unit(uint8_t(g << 2 | g >> 4)), unit(uint8_t(b << 3 | b >> 2)), 1);
        }
        case kTexFormatBGR24:
            return ColorRGBA(unit(texel[2]), unit(texel[1]), unit(texel[0]), 1);
        case kTexFormatRGBA4444:
            return ColorRGBA(Nibble(word, 12), Nibble(word, 8), Nibble(word, 4), Nibble(word, 0));
        case kTexFormatBGRA32:
            return ColorRGBA(unit(texel[2]), unit(texel[1]), unit(texel[0]), unit(texel[3]));
        case kTexFormatRGBAHalf:
        {
            uint16_t halves[4];
            memcpy(halves, texel, 8);
            const HalfConversion& conversion = HalfConversion::Get();
            return ColorRGBA(conversion.HalfToFloat(halves[0]), conversion.HalfToFloat(halves[1]), conversion.HalfToFloat(halves[2]),
                             conversion.HalfToFloat(halves[3]));
        }
        case kTexFormatRGBAFloat:
        {
            ColorRGBA color;
            memcpy(&color, texel, 16);
            return color;
        }
        default:
            ErrorString(kGetUnsupported);
            return ColorRGBA(1, 1, 1, 1);
    }
}

bool GetImagePixels(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height, ColorRGBA* colors)
{
    return ReadRectangle(
        data, imageWidth, imageHeight, format, x, y, width, height, colors,
        [](const uint8_t* t) { return ColorRGBA(t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f); },
        [](const ColorRGBA& c) { return c; });
}

bool GetImagePixels32(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                      ColorRGBA32* colors)
{
    return ReadRectangle(
        data, imageWidth, imageHeight, format, x, y, width, height, colors,
        [](const uint8_t* t) { return ColorRGBA32(t[0], t[1], t[2], t[3]); },
        [](const ColorRGBA& c) {
            ColorRGBA32 bytes;
            ColorRGBA32::FromFloat(bytes, c);
            return bytes;
        });
}

ColorRGBA GetImagePixelWrapped(const uint8_t* data, int imageWidth, int imageHeight, int format, bool clamp, int x, int y)
{
    // From here on both coordinates lie inside the image, provided its sides are at least 1;
    // wrapping divides by the side.
    x = WrapCoordinate(x, imageWidth, clamp);
    y = WrapCoordinate(y, imageHeight, clamp);
    if (IsAnyCompressedTextureFormat(format))
    {
        // Starts as white, which is what the caller receives when the read below fails.
        ColorRGBA color(1, 1, 1, 1);
        GetImagePixels(data, imageWidth, imageHeight, format, x, y, 1, 1, &color);
        return color;
    }
    const ImageReference view(imageWidth, imageHeight, GetRowBytesFromWidthAndFormat(imageWidth, format), format, const_cast<uint8_t*>(data));
    return GetImagePixel(view, x, y);
}

ColorRGBA GetImagePixelBilinear(const uint8_t* data, int imageWidth, int imageHeight, int format, bool clamp, float u, float v)
{
    // No half-texel shift is applied: with width 4, u = 0.375 gives fx = 1.5, so texels 1 and 2
    // weigh half each. At u = 1, fx is 4, which wraps to texel 0 or clamps to texel 3.
    const float fx = u * float(imageWidth), fy = v * float(imageHeight);
    // A plain cast would round toward zero. With floor, fx = -0.25 gives x0 = -1 and tx = 0.75, so
    // the weights stay within 0..1 for negative coordinates too.
    const float floorX = std::floor(fx), floorY = std::floor(fy);
    const int x0 = int(floorX), y0 = int(floorY);
    const float tx = fx - floorX, ty = fy - floorY;
    ColorRGBA c[4];
    // When all four texels lie inside a compressed image, one 2 x 2 read decodes their blocks once
    // instead of once per texel. At the edges each texel has to be wrapped or clamped by itself.
    if (IsAnyCompressedTextureFormat(format) && x0 >= 0 && y0 >= 0 && int64_t(x0) + 2 <= imageWidth && int64_t(y0) + 2 <= imageHeight)
    {
        GetImagePixels(data, imageWidth, imageHeight, format, x0, y0, 2, 2, c);
    }
    else
    {
        // Bit 0 of i steps one column and bit 1 one row, which gives the same order as the 2 x 2
        // read above; the blend below depends on it.
        for (int i = 0; i < 4; ++i)
            c[i] = GetImagePixelWrapped(data, imageWidth, imageHeight, format, clamp, x0 + (i & 1), y0 + (i >> 1));
    }
    ColorRGBA result;
    for (int k = 0; k < 4; ++k)
        result[k] = (c[0][k] * (1 - tx) + c[1][k] * tx) * (1 - ty) + (c[2][k] * (1 - tx) + c[3][k] * tx) * ty;
    return result;
}

void DecompressImageLevel(const uint8_t* data, int width, int height, int format, uint8_t* destination)
{
    // Undecodable formats still give defined pixels.
    memset(destination, 0, size_t(width) * size_t(height) * 4);
    DecompressPVRTC(format, width, height, data, width, height, destination);
}

void DecompressImageRegion(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                           DecompressedRegion& out)
{
    // A PVRTC texel is blended from neighbouring blocks, so a block cannot be decoded alone. The
    // whole level is decoded and the origin stays at 0.
    if (IsPVRTC(format))
    {
        out.width = imageWidth;
        out.originX = out.originY = 0;
        out.pixels.resize(size_t(imageWidth) * size_t(imageHeight) * 4);
        DecompressImageLevel(data, imageWidth, imageHeight, format, out.pixels.data());
        return;
    }
    const int block = GetCompressedBlockDimension(format);
    // The start is rounded down and the end up to block edges. With blocks of 4, x = 5 and width 6
    // give originX 4 and width (5 + 6 - 4 + 3) / 4 * 4 = 8, which covers columns 4 to 11.
    out.originX = x / block * block;
    out.originY = y / block * block;
    out.width = (x + width - out.originX + block - 1) / block * block;
    const int areaHeight = (y + height - out.originY + block - 1) / block * block;
    out.pixels.resize(size_t(out.width) * size_t(areaHeight) * 4);
    memset(out.pixels.data(), 0, out.pixels.size());
    // Whole blocks, as the decoder reads them (the pixel block keeps spare bytes for that).
    const int64_t blockBytes = CalculateImageSize(block, block, format);
    // A partly used block still takes its full size in the data, so an image 10 pixels wide with
    // blocks of 4 has 3 blocks in each row.
    const int64_t blockRowBytes = int64_t((imageWidth + block - 1) / block) * blockBytes;
    const int64_t leftBytes = int64_t(out.originX / block) * blockBytes;
    // Decodes one block row per call, because the source advances by the full image's block row
    // while the output advances by the region's width, which may be smaller.
    for (int row = 0; row < areaHeight / block; ++row)
    {
        const uint8_t* source = data + (int64_t(out.originY / block) + row) * blockRowBytes + leftBytes;
        DecompressETC2(format, out.width, block, source, out.width, block, out.pixels.data() + int64_t(row) * block * out.width * 4);
    }
}
