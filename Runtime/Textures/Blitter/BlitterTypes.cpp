/*
 * Allocates and frees scratch pixels, builds the luminance table on first use and picks the
 * packed-pixel template for sizes known only at run time. The run-time forms share the templates'
 * byte order, so the two kinds of call can be mixed on one bitmap.
 */
#include "Runtime/Textures/Blitter/BlitterTypes.h"

ScratchBitmap::ScratchBitmap(uint64_t width, uint64_t height, const BlitPixelFormat& format)
{
    const uint64_t bytesPerPixel = format.BytesPerPixel();
    this->width = width;
    this->height = height;
    this->format = format;
    rowBytes = int64_t(width * bytesPerPixel);
    pixels = new uint8_t[bytesPerPixel + width * height * bytesPerPixel];
}

ScratchBitmap::~ScratchBitmap()
{
    delete[] pixels;
}

const LuminanceTable& GetLuminanceTable()
{
    static const LuminanceTable table = [] {
        LuminanceTable t{};
        for (int i = 0; i < 256; ++i)
        {
            const float value = float(i);
            // Each product is truncated on its own: 255 gives 29, 149 and 76, so a sum of three
            // entries peaks at 254 and fits a byte.
            t.entries[i][0] = uint8_t(value * 0.114f);
            t.entries[i][1] = uint8_t(value * 0.587f);
            t.entries[i][2] = uint8_t(value * 0.299f);
            t.entries[i][3] = 0;
        }
        return t;
    }();
    return table;
}

uint32_t ReadPackedPixel(const uint8_t* p, uint32_t bytes)
{
    switch (bytes)
    {
        case 1:
            return ReadPackedPixel<1>(p);
        case 2:
            return ReadPackedPixel<2>(p);
        case 3:
            return ReadPackedPixel<3>(p);
        // Zero and sizes above 3 land here too and touch four bytes.
        default:
            return ReadPackedPixel<4>(p);
    }
}

void WritePackedPixel(uint8_t* p, uint32_t bytes, uint32_t value)
{
    switch (bytes)
    {
        case 1:
            WritePackedPixel<1>(p, value);
            break;
        case 2:
            WritePackedPixel<2>(p, value);
            break;
        case 3:
            WritePackedPixel<3>(p, value);
            break;
        default:
            WritePackedPixel<4>(p, value);
            break;
    }
}
