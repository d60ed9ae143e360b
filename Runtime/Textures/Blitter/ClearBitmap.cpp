/*
 * Fills a packed bitmap in one solid colour by building a single pixel value and a write mask,
 * then merging both into every pixel. The colour arrives in the BGRA32 layout, and its channels
 * are shifted so that their top bits meet those of the bitmap's layout. The flags affect the mask
 * alone; the value is built for all channels the layout has.
 */
#include "Runtime/Textures/Blitter/ClearBitmap.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
uint32_t ShiftBy(uint32_t value, int shift)
{
    return shift >= 0 ? value << shift : value >> -shift;
}

// The colour's channel aligned on the bitmap's channel by top bits.
uint32_t PlaceChannel(uint32_t color, uint32_t workingMask, uint8_t workingTop, uint32_t mask, uint8_t top)
{
    // An absent channel must leave before the shift is computed: its top is 0xFF, which would give
    // a shift count beyond 31.
    if (mask == 0)
        return 0;
    const int shift = int(top) - int(workingTop);
    // For red mask 0xF800 (top 15) the shift is 15 - 23 = -8, so red 0xFF becomes 0xFF00 and is
    // cut to 0xF800. The shifted working mask keeps neighbouring colour channels out when the
    // target channel is wider than 8 bits.
    return ShiftBy(color, shift) & (mask & ShiftBy(workingMask, shift));
}

template<int Bytes>
void FillPixels(const BitmapView& view, uint32_t value, uint32_t writeMask)
{
    for (uint64_t y = 0; y < view.height; ++y)
    {
        uint8_t* pixel = view.Row(y);
        for (uint64_t x = 0; x < view.width; ++x, pixel += Bytes)
            WritePackedPixel<Bytes>(pixel, (value & writeMask) | (ReadPackedPixel<Bytes>(pixel) & ~writeMask));
    }
}
}

void ClearBitmap(const BitmapView& view, uint32_t color, uint32_t clearFlags)
{
    const BlitPixelFormat& format = view.format;
    // This test precedes the empty check, so an empty float view still logs the error.
    if (!format.IsPacked())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (view.IsEmpty())
        return;

    uint32_t writeMask = 0;
    if (clearFlags & kBlitClearColor)
        writeMask |= format.IsGrey() ? format.blueMask : format.redMask | format.greenMask | format.blueMask;
    if (clearFlags & kBlitClearAlpha)
        writeMask |= format.alphaMask;

    const BlitPixelFormat& working = kBlitFormatBGRA32;
    uint32_t value = 0;
    if (format.IsGrey())
    {
        if (format.blueMask != 0)
        {
            const uint32_t luminance = Luminance8(GetLuminanceTable(), (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
            // Luminance is a plain 8-bit number with its top bit at 7, so a grey channel topping
            // out at bit 7 needs no shift.
            const int shift = int(format.tops[kBlitBlue]) + 1 - 8;
            value |= ShiftBy(luminance, shift) & (format.blueMask & ShiftBy(0xFF, shift));
        }
    }
    else
    {
        value |= PlaceChannel(color, working.redMask, working.tops[kBlitRed], format.redMask, format.tops[kBlitRed]);
        value |= PlaceChannel(color, working.greenMask, working.tops[kBlitGreen], format.greenMask, format.tops[kBlitGreen]);
        value |= PlaceChannel(color, working.blueMask, working.tops[kBlitBlue], format.blueMask, format.tops[kBlitBlue]);
    }
    if (format.alphaMask != 0)
    {
        // Alpha already ends at bit 31, so it only ever moves right. With mask 0xF000 the length
        // is 16, and alpha 0xFF lands as 0xFF00 before the mask cuts it to 0xF000.
        const int length = format.tops[kBlitAlpha] + 1;
        value |= (color >> (32 - length)) & (format.alphaMask & (0xFF000000u >> (32 - length)));
    }

    switch (format.BytesPerPixel())
    {
        case 1:
            FillPixels<1>(view, value, writeMask);
            break;
        case 2:
            FillPixels<2>(view, value, writeMask);
            break;
        case 3:
            FillPixels<3>(view, value, writeMask);
            break;
        case 4:
            FillPixels<4>(view, value, writeMask);
            break;
        default:
            break;
    }
}
