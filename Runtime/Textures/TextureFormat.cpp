/*
 * Answers questions about pixel formats by value: bytes per pixel, class of format, storage size
 * and the channel layout the blitter needs. The size functions meet in ImageSize64, which works in
 * 64 bits and knows the block rules; the public wrappers check the sides before it and narrow the
 * result after it. Uncompressed formats fall through to the byte table there, so a new format
 * needs its table entry or its own case. Apart from constant tables there is no state, so calls
 * may come in any order.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <climits>

namespace
{
// Indexed by format value 0-59; value 23 is no valid format but keeps its 12.
constexpr int32_t kBytesPerPixel[60] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8, // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 50-59
};

bool InRange(int32_t value, int32_t first, int32_t last)
{
    return value >= first && value <= last;
}

// Rounds up, so a partly covered block counts whole: a side of 5 with 4-pixel blocks gives (5 + 3)
// / 4 = 2, and a side of 0 gives 0.
int64_t Blocks(int64_t size, int64_t blockSize)
{
    return (size + blockSize - 1) / blockSize;
}

int32_t FitSize(int64_t size)
{
    return size < 0 || size > INT32_MAX ? 0 : int32_t(size);
}

int64_t ImageSize64(int64_t width, int64_t height, int32_t format)
{
    switch (format)
    {
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatATC_RGBA8:
            return Blocks(width, 4) * Blocks(height, 4) * 16;
        case kTexFormatDXT1:
        case kTexFormatATC_RGB4:
            return Blocks(width, 4) * Blocks(height, 4) * 8;
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            // Small images are stored as if they had the minimum sides: 4 x 4 at 2 bits per pixel
            // counts as 16 x 8, which is 32 bytes.
            return (std::max<int64_t>(width, 16) * std::max<int64_t>(height, 8) * 2 + 7) / 8;
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            return (std::max<int64_t>(width, 8) * std::max<int64_t>(height, 8) * 4 + 7) / 8;
        case kTexFormatRG16:
            return width * height * 2;
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
            // Sides are raised to 4 but not rounded up to whole blocks, so 6 x 6 at 4 bits per
            // pixel gives 18 bytes although its four blocks span 32. DecompressImage allows for
            // the difference.
            return (std::max<int64_t>(width, 4) * std::max<int64_t>(height, 4) * 4 + 7) / 8;
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8:
            return (std::max<int64_t>(width, 4) * std::max<int64_t>(height, 4) * 8 + 7) / 8;
        default:
            break;
    }
    if (InRange(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12))
    {
        static const int64_t kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
        // The RGB and RGBA runs list the same six block sizes in the same order, so the remainder
        // serves both: format 57 gives (57 - 48) % 6 = 3, an 8 x 8 block. The enum order must stay
        // in step with this array.
        const int64_t block = kAstcBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
        return Blocks(width, block) * Blocks(height, block) * 16;
    }
    // Formats with a zero table entry end here and get size 0.
    return height * width * GetBytesFromTextureFormat(format);
}
}

int32_t GetBytesFromTextureFormat(int32_t format)
{
    // The range test must come before the lookup, since stored formats can hold any 32-bit value.
    return InRange(format, 0, 59) ? kBytesPerPixel[format] : 0;
}

int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format)
{
    return FitSize(int64_t(width) * GetBytesFromTextureFormat(format));
}

int32_t GetUncompressedBytesPerPixel(int32_t format)
{
    return IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int32_t format)
{
    return InRange(format, 1, 22) || InRange(format, 30, 36) || InRange(format, 41, 59);
}

bool IsAnyCompressedTextureFormat(int32_t format)
{
    // These are the ranges of IsValidTextureFormat without the uncompressed values 1-9 and 13-22;
    // a new compressed format has to be added to both.
    return InRange(format, 10, 12) || InRange(format, 30, 36) || InRange(format, 41, 59);
}

bool HasAlphaTextureFormat(int32_t format)
{
    switch (format)
    {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17:
        case 20:
        case 31:
        case 33:
        case 36:
        case 46:
        case 47:
            return true;
        default:
            // 54-59 are the ASTC RGBA formats; their RGB twins, 48-53, report no alpha.
            return InRange(format, 54, 59);
    }
}

bool IsFloatTextureFormat(int32_t format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat || format == kTexFormatRGBAFloat;
}

int32_t GetCompressedBlockDimension(int32_t format)
{
    // PVRTC and ASTC lie outside these ranges and report 1, as uncompressed formats do.
    // GetMinimumTextureSizeForFormat therefore handles PVRTC before it falls back to this value.
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4 : 1;
}

int32_t GetMinimumTextureSizeForFormat(int32_t format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetCompressedBlockDimension(format);
}

bool IsDepthRTFormat(int32_t rtFormat)
{
    return rtFormat == 1 || rtFormat == 3;
}

bool RTFormatNeedsHalfFloatFiltering(int32_t rtFormat)
{
    return rtFormat == 1 || rtFormat == 2 || rtFormat == 3 || rtFormat == 13 || rtFormat == 15;
}

int32_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    // Tested before multiplying, because two negative sides would give a positive product that
    // FitSize could not tell from a real size.
    if (width < 0 || height < 0)
        return 0;
    return FitSize(ImageSize64(width, height, format));
}

int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth)
{
    // Highest set bit of each 4-bit value.
    static const int8_t kHighestBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    // The added 0 turns all-negative input into 0, which skips the loop and returns 0 levels.
    uint32_t largest = uint32_t(std::max({width, height, depth, 0}));
    int32_t bit = -1;
    // Walks the value four bits at a time from the low end, so the last non-zero group decides.
    // For 300 (0x12C) bit becomes 3, then 4 + 1 = 5, then 8 + 0 = 8, and the result is 9 levels.
    for (int32_t shift = 0; largest != 0; shift += 4, largest >>= 4)
    {
        if (kHighestBit[largest & 0xF] >= 0)
            bit = shift + kHighestBit[largest & 0xF];
    }
    return bit + 1;
}

int32_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t levelCount)
{
    if (width <= 0 || height <= 0 || levelCount < 1)
        return 0;
    int64_t total = 0;
    for (int32_t level = 0; level < levelCount; ++level)
    {
        // A side never drops below 1, so 8 x 2 has 2 x 1 at level 2. The level test keeps the
        // shift below the width of the type, where shifting would be undefined.
        const int64_t levelWidth = std::max<int64_t>(level < 31 ? width >> level : 0, 1);
        const int64_t levelHeight = std::max<int64_t>(level < 31 ? height >> level : 0, 1);
        total += ImageSize64(levelWidth, levelHeight, format);
        // Stopping at the first excess keeps the sum from growing on through a large levelCount.
        if (total > INT32_MAX)
            return 0;
    }
    return int32_t(total);
}

int32_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format)
{
    // For a 4 x 4 RGBA32 image this sums three levels: 64 + 16 + 4 = 84 bytes.
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

BlitPixelFormat GetBlitPixelFormat(int32_t format)
{
    // Make takes the bits per pixel, then red, green, blue and alpha. Packed formats give each
    // channel's bit mask within the pixel read as a little-endian integer; half and float formats
    // give one bit for the component's position, so ARGBFloat with alpha first passes 2, 4, 8, 1.
    constexpr uint32_t packed = kBlitPackedChannels;
    constexpr uint32_t half = kBlitHalfComponents;
    constexpr uint32_t single = kBlitFloatComponents;
    switch (format)
    {
        case kTexFormatAlpha8:
            return BlitPixelFormat::MakeGrey8(0, 0xFF);
        case kTexFormatARGB4444:
            return BlitPixelFormat::Make(16, 0x0F00, 0x00F0, 0x000F, 0xF000, packed);
        case kTexFormatRGB24:
            return BlitPixelFormat::Make(24, 0xFF, 0xFF00, 0xFF0000, 0, packed);
        case kTexFormatRGBA32:
            return BlitPixelFormat::Make(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, packed);
        case kTexFormatARGB32:
            return BlitPixelFormat::Make(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, packed);
        case kTexFormatARGBFloat:
            return BlitPixelFormat::Make(128, 2, 4, 8, 1, single);
        case kTexFormatRGB565:
            return BlitPixelFormat::Make(16, 0xF800, 0x07E0, 0x001F, 0, packed);
        case kTexFormatBGR24:
            return BlitPixelFormat::Make(24, 0xFF0000, 0xFF00, 0xFF, 0, packed);
        case kTexFormatRGBA4444:
            return BlitPixelFormat::Make(16, 0xF000, 0x0F00, 0x00F0, 0x000F, packed);
        case kTexFormatBGRA32:
            return BlitPixelFormat::Make(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, packed);
        case kTexFormatRHalf:
            return BlitPixelFormat::Make(16, 1, 0, 0, 0, half);
        case kTexFormatRGHalf:
            return BlitPixelFormat::Make(32, 1, 2, 0, 0, half);
        case kTexFormatRGBAHalf:
            return BlitPixelFormat::Make(64, 1, 2, 4, 8, half);
        case kTexFormatRFloat:
            return BlitPixelFormat::Make(32, 1, 0, 0, 0, single);
        case kTexFormatRGFloat:
            return BlitPixelFormat::Make(64, 1, 2, 0, 0, single);
        case kTexFormatRGBAFloat:
            return BlitPixelFormat::Make(128, 1, 2, 4, 8, single);
        case kTexFormatRG16:
            return BlitPixelFormat::Make(16, 0xFF00, 0x00FF, 0, 0, packed);
        case kTexFormatABGR32:
            return BlitPixelFormat::Make(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, packed);
        default:
            // The zero flags are what ConvertImage tests to refuse a format.
            return BlitPixelFormat{};
    }
}
