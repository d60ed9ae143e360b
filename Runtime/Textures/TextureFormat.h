#pragma once

#include <cstdint>

#include "Runtime/Textures/Blitter/BlitterTypes.h"

// The pixel formats of textures, images and the graphics device, stored as a signed 32-bit
// integer wherever they are serialized. Valid texture formats are 1-22, 30-36 and 41-59;
// kTexFormatABGR32 (1000) exists only for image views and the blitter.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRG16 = 21,
    kTexFormatSizeless22 = 22,
    kTexFormatInvalid23 = 23,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatABGR32 = 1000
};

// Bytes per pixel from the 60-entry table; 0 for compressed and unused values and for values
// outside 0-59 (1000 included: callers of that format give row bytes themselves).
int32_t GetBytesFromTextureFormat(int32_t format);
int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format);
int32_t GetUncompressedBytesPerPixel(int32_t format);
bool IsValidTextureFormat(int32_t format);
bool IsAnyCompressedTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
// Only the 32-bit float formats 6, 18, 19 and 20.
bool IsFloatTextureFormat(int32_t format);
int32_t GetCompressedBlockDimension(int32_t format);
int32_t GetMinimumTextureSizeForFormat(int32_t format);

// Render-texture format predicates (RenderTextureFormat values).
bool IsDepthRTFormat(int32_t rtFormat);
bool RTFormatNeedsHalfFloatFiltering(int32_t rtFormat);

// Sizes are computed in 64 bits. A size that does not fit the engine's signed 32-bit size fields
// is refused with 0 instead of wrapping; so is any negative side.
int32_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth);
// Bytes of the first levelCount levels; 0 when a side is 0 or levelCount is below 1.
int32_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t levelCount);
int32_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format);

// Spare bytes after every owned image block.
inline int32_t GetImageDataPadding()
{
    return 16;
}

// The blitter's description of a format; all zero for formats the blitter cannot read.
BlitPixelFormat GetBlitPixelFormat(int32_t format);
