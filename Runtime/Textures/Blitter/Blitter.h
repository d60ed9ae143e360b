#pragma once

#include "Runtime/Textures/Blitter/BlitterTypes.h"

// The pixel blitter's entry points. Conversion is fixed-point and deterministic: channels align on
// their top bits, narrowing truncates, a source without alpha gives opaque alpha.

enum BlitMode
{
    kBlitModeExact = 0, // no resampling: the common top-left region is copied or converted
    kBlitModePoint = 1, // point resampling to the destination's size
    kBlitModeBilinear = 2 // bilinear resampling; between different packed layouts it samples by point
};

// Copies source into destination, converting layouts and resampling by mode (any other mode value
// acts as exact). Nothing happens when either side has no pixels or a zero side. Float and half
// refusals are logged; the destination then stays untouched.
void BlitBitmap(const BitmapView& destination, const BitmapView& source, int mode);

// Places source with its top-left corner at (x, y) of destination, clipped to both; exact mode.
void BlitBitmapRect(const BitmapView& destination, int32_t x, int32_t y, const BitmapView& source);

// Mirrors the rows in place; the middle row of an odd height stays.
void FlipBitmapY(const BitmapView& view);

struct IntRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The overlap of a and b; false (out unspecified) when they do not overlap. Rectangle ends are
// computed in 64 bits, so rectangles reaching past the 32-bit range do not wrap.
bool IntersectIntRects(IntRect& out, const IntRect& a, const IntRect& b);
