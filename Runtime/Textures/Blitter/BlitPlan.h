#pragma once

#include "Runtime/Textures/Blitter/BlitterTypes.h"

// The per-blit plan of packed-to-packed work: every shift and mask is computed once here, so the
// row functions only shift, mask and OR.

enum BlitOperation : uint32_t
{
    kBlitOpCopy = 0, // same layout, same size: row copies
    kBlitOpPointCopy = 1, // same layout, point resampling
    kBlitOpConvert = 2, // different layouts, same size
    kBlitOpConvertPoint = 3, // different layouts, point resampling
    kBlitOpBilinear = 5, // same layout, bilinear resampling
    kBlitOpResampleBit = 1,
    kBlitOpConvertBit = 2
};

// One channel's part of a conversion: value = ((pixel >> rightShift) << leftShift) & sourceMask,
// widened by value | (value >> replicateShift) within destinationMask where the rule asks.
struct BlitChannelEntry
{
    uint32_t leftShift;
    uint32_t rightShift;
    uint32_t replicateShift;
    uint32_t sourceMask;
    uint32_t destinationMask;
};

enum BlitPlanEntry
{
    kBlitEntryRed = 0,
    kBlitEntryGreen = 1,
    kBlitEntryBlue = 2,
    kBlitEntryAlpha = 3,
    kBlitEntryGrey = 4, // grey destinations: where the luminance goes
    kBlitEntryCount = 5
};

struct BlitPlan;
using BlitRowFunction = void (*)(const BlitPlan& plan, const BlitSpan& span);

struct BlitPlan
{
    BlitChannelEntry entries[kBlitEntryCount];
    uint32_t alphaFill; // OR-ed into every destination pixel
    BlitPixelFormat destination;
    BlitPixelFormat source;
    uint32_t operation;
    BlitRowFunction rowFunction; // null when no plan could be built
};

// The packed layouts with dedicated row functions, searched in this order.
enum DedicatedBlitFormat
{
    kDedicatedL8,
    kDedicatedRGB332,
    kDedicatedRGB565,
    kDedicatedBGR24,
    kDedicatedARGB1555,
    kDedicatedARGB4444,
    kDedicatedBGRA32,
    kDedicatedRGB24,
    kDedicatedRGBA32,
    kDedicatedRGBA4444,
    kDedicatedBlitFormatCount,
    kDedicatedNone = -1
};

const BlitPixelFormat& GetDedicatedBlitFormat(int index);
// The index of the first equal dedicated layout, or kDedicatedNone.
int FindDedicatedBlitFormat(const BlitPixelFormat& format);

// Fills the plan for operation 1, 2, 3 or 5 between two packed layouts; any other operation, or a
// layout wider than 32 bits, leaves the row function null.
void BuildBlitPlan(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source, uint32_t operation);

// The generic rule alone for operation 2 or 3, never a dedicated converter: the reference the
// dedicated converters agree with.
void BuildGenericBlitPlan(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source, uint32_t operation);
