/*
 * Gives the blitter tests named pixel formats and a small bitmap that owns its memory. A test
 * constructs a TestBitmap with one of the formats, passes its view to the blitter and reads
 * results through the accessors, which address pixels through that same view. Formats with a
 * dedicated index come from GetDedicatedBlitFormat, the rest are assembled here.
 */
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/Textures/Blitter/BlitPlan.h"
#include "Runtime/Textures/Blitter/BlitterTypes.h"

// Pixel layouts the blitter tests use by name.
namespace TestFormats
{
inline const BlitPixelFormat& RGB332() { return GetDedicatedBlitFormat(kDedicatedRGB332); }
inline const BlitPixelFormat& RGB565() { return GetDedicatedBlitFormat(kDedicatedRGB565); }
inline const BlitPixelFormat& BGR24() { return GetDedicatedBlitFormat(kDedicatedBGR24); }
inline const BlitPixelFormat& ARGB1555() { return GetDedicatedBlitFormat(kDedicatedARGB1555); }
inline const BlitPixelFormat& ARGB4444() { return GetDedicatedBlitFormat(kDedicatedARGB4444); }
inline const BlitPixelFormat& BGRA32() { return GetDedicatedBlitFormat(kDedicatedBGRA32); }
inline const BlitPixelFormat& RGB24() { return GetDedicatedBlitFormat(kDedicatedRGB24); }
inline const BlitPixelFormat& RGBA32() { return GetDedicatedBlitFormat(kDedicatedRGBA32); }
inline const BlitPixelFormat& RGBA4444() { return GetDedicatedBlitFormat(kDedicatedRGBA4444); }
inline const BlitPixelFormat& L8() { return GetDedicatedBlitFormat(kDedicatedL8); }
inline BlitPixelFormat Alpha8() { return BlitPixelFormat::MakeGrey8(0, 0xFF); }
// Masks are given in the order red, green, blue, alpha; here alpha takes the lowest byte of the
// packed value and red the next.
inline BlitPixelFormat ARGB32() { return BlitPixelFormat::Make(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, kBlitPackedChannels); }
// For float and half layouts the masks are bits that pick a component by position: 1 is the first,
// 2 the second, 4 the third, 8 the fourth, and 0 marks an absent channel. ARGBFloat therefore has
// alpha at 1 and red at 2.
inline BlitPixelFormat RGBAFloat() { return BlitPixelFormat::Make(128, 1, 2, 4, 8, kBlitFloatComponents); }
inline BlitPixelFormat ARGBFloat() { return BlitPixelFormat::Make(128, 2, 4, 8, 1, kBlitFloatComponents); }
inline BlitPixelFormat RFloat() { return BlitPixelFormat::Make(32, 1, 0, 0, 0, kBlitFloatComponents); }
inline BlitPixelFormat RGBAHalf() { return BlitPixelFormat::Make(64, 1, 2, 4, 8, kBlitHalfComponents); }
inline BlitPixelFormat RHalf() { return BlitPixelFormat::Make(16, 1, 0, 0, 0, kBlitHalfComponents); }
}

// A bitmap over a vector, pre-filled with one byte so untouched pixels show.
class TestBitmap
{
public:
    TestBitmap(uint64_t width, uint64_t height, const BlitPixelFormat& format, uint8_t fill = 0xCD)
        : m_Bytes(width * height * format.BytesPerPixel() + 16, fill)
    {
        view.width = width;
        view.height = height;
        // Rows are packed without padding: three 24-bit pixels take 9 bytes.
        view.rowBytes = int64_t(width * format.BytesPerPixel());
        view.format = format;
        view.pixels = m_Bytes.data();
    }

    uint8_t* At(uint64_t x, uint64_t y) { return view.Row(y) + x * view.format.BytesPerPixel(); }
    // Holds up to 32 bits, so wider float and half pixels go through the component accessors
    // below.
    uint32_t Get(uint64_t x, uint64_t y) { return ReadPackedPixel(At(x, y), view.format.BytesPerPixel()); }
    void Set(uint64_t x, uint64_t y, uint32_t value) { WritePackedPixel(At(x, y), view.format.BytesPerPixel(), value); }
    float GetFloat(uint64_t x, uint64_t y, int component)
    {
        float value;
        // Copied bytewise because the storage is a byte array, which must not be read through a
        // float pointer.
        std::memcpy(&value, At(x, y) + component * 4, sizeof(value));
        return value;
    }
    // Writes as many floats as are passed, so a longer list than the format has components runs
    // into the next pixel.
    void SetFloats(uint64_t x, uint64_t y, std::vector<float> values) { std::memcpy(At(x, y), values.data(), values.size() * sizeof(float)); }
    uint16_t GetHalf(uint64_t x, uint64_t y, int component)
    {
        uint16_t value;
        std::memcpy(&value, At(x, y) + component * 2, sizeof(value));
        return value;
    }
    void SetHalf(uint64_t x, uint64_t y, int component, uint16_t value) { std::memcpy(At(x, y) + component * 2, &value, sizeof(value)); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

    // Its pixels point into m_Bytes of this object, so a copied TestBitmap would still address the
    // original's memory.
    BitmapView view;

private:
    std::vector<uint8_t> m_Bytes;
};
