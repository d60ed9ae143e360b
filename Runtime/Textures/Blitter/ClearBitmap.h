#pragma once

#include "Runtime/Textures/Blitter/BlitterTypes.h"

enum BlitClearFlags
{
    kBlitClearColor = 1, // red, green and blue, or the grey channel of a grey layout
    kBlitClearAlpha = 2
};

// Fills every pixel of a packed bitmap with colour (a BGRA32 word: alpha << 24 | red << 16 |
// green << 8 | blue), touching only the channels the flags select. Narrower channels keep the
// colour's top bits; a grey layout receives the colour's luminance. Float and half bitmaps are
// logged as errors and left unchanged.
void ClearBitmap(const BitmapView& view, uint32_t color, uint32_t clearFlags);
