#pragma once

#include "Runtime/Textures/Blitter/BlitPlan.h"

// Bilinear resampling between bitmaps of one layout. RGB565, BGR24, ARGB4444 and BGRA32 have
// dedicated kernels with reduced weight precision (5, 8, 4 and 8 bits), which is part of their
// results; every other packed layout uses the generic kernel with 16-bit weights.

// Fills the channel entries and the kernel of an operation-5 plan; dedicatedFormat is the layout's
// index in the dedicated list or kDedicatedNone.
void BuildBilinearBlitPlan(BlitPlan& plan, int dedicatedFormat);

// The kernel every packed layout would get without a dedicated one: the reference for tests.
void BuildGenericBilinearBlitPlan(BlitPlan& plan);

// Resamples between two bitmaps of the same four-float layout. Different layouts or any other
// layout are logged as errors and leave the destination untouched.
void BilinearBlitFloat(const BitmapView& destination, const BitmapView& source);

// Half layouts are never resampled: always logs the refusal and writes nothing.
void BilinearBlitHalf(const BitmapView& destination, const BitmapView& source);

extern const char* const kBilinearFloatOnlyRGBAMessage;
extern const char* const kBilinearFloatDifferentFormatsMessage;
