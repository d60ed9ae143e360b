#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/HalfFloat.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Textures/Image.h"

// Reading and writing rectangles of one image level as colours, in any uncompressed format the
// tables name; compressed levels are decoded on the fly. Colour arrays are tightly packed, bottom
// row first. Every rectangle check is done in 64 bits, so no request can overflow into range.
// Failures log an error without a context object and return false.

// Writes width x height colours at (x, y); arraySize is the number of colours available. Channels
// are clamped to 0..1 for byte formats; half and float formats take the values as they are.
bool SetImagePixels(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height, int64_t arraySize,
                    const ColorRGBA* colors);
bool GetImagePixels(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height, ColorRGBA* colors);
bool GetImagePixels32(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                      ColorRGBA32* colors);
// One texel of an uncompressed view; (1, 1, 1, 1) and an error for formats it cannot read.
ColorRGBA GetImagePixel(const ImageReference& view, int x, int y);
// One texel at a coordinate clamped (clamp) or wrapped into the image.
ColorRGBA GetImagePixelWrapped(const uint8_t* data, int imageWidth, int imageHeight, int format, bool clamp, int x, int y);
// Bilinear sample at (u, v) in 0..1 over the whole image; u = 0 is the corner of texel 0.
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int imageWidth, int imageHeight, int format, bool clamp, float u, float v);

// A compressed region decoded to RGBA32: pixel (x, y) of the request is at (x - originX, y - originY)
// in rows of width pixels. Formats the engine cannot decode give zeros.
struct DecompressedRegion
{
    dynamic_array<uint8_t> pixels{kMemTempAlloc};
    int width = 0;
    int originX = 0;
    int originY = 0;
};
void DecompressImageRegion(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                           DecompressedRegion& out);

// Decodes a whole compressed level of width x height (powers of the block size as stored) into
// RGBA32 rows of width pixels; zeros for formats the engine cannot decode.
void DecompressImageLevel(const uint8_t* data, int width, int height, int format, uint8_t* destination);

// Truncating float-to-half conversion of count values.
void FloatToHalfArray(const HalfFloatTables& tables, int count, const float* floats, uint16_t* halves);
