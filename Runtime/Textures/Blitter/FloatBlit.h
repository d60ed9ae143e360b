#pragma once

#include "Runtime/Textures/Blitter/BlitterTypes.h"

// Blits where float (32-bit) or half (16-bit) components take part. A source channel the layout
// lacks reads as 255 from a packed source and 1.0 from a float or half one. Conversions cover the
// common top-left region (min widths x min heights). A grey (L8) source fills red, green and blue
// of a float colour destination with its grey; a float colour source stores its
// 0.299/0.587/0.114 luminance into a grey destination.

// Dispatches a blit with at least one non-packed side. Resampling (point requests included, both
// done bilinearly) exists only for four-float layouts; other requests are logged as errors and
// leave the destination untouched.
void BlitBitmapFloat(const BitmapView& destination, const BitmapView& source, int mode);

// Float or half destination from a packed source.
void ConvertBitmapToFloat(const BitmapView& destination, const BitmapView& source);
// Packed destination from a float or half source: each value is clamped to 0..1 and rounded half
// up to a byte; NaN gives 0.
void ConvertBitmapFromFloat(const BitmapView& destination, const BitmapView& source);
// Float or half destination from a float or half source, channel by channel.
void ConvertFloatBitmap(const BitmapView& destination, const BitmapView& source);
