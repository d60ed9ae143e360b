/*
 * Copies, converts and resamples whole bitmaps or clipped rectangles, and flips bitmaps in place.
 * BlitBitmap turns layout and size differences into an operation, then takes one of three paths:
 * plain row copies, the float blitter when a layout is not packed, or a BlitPlan run row by row.
 * BlitBitmapRect only narrows both views to their overlap and passes them to BlitBitmap.
 */
#include "Runtime/Textures/Blitter/Blitter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Textures/Blitter/BlitPlan.h"
#include "Runtime/Textures/Blitter/FloatBlit.h"

namespace
{
// Needs equal layouts, since bytes are copied unchanged and one pixel size serves both sides. With
// different sizes only the common top-left area is written, and padding at the row ends is left
// alone.
void CopyRows(const BitmapView& destination, const BitmapView& source)
{
    const uint64_t rows = std::min(source.height, destination.height);
    const uint64_t bytes = std::min(source.width, destination.width) * destination.format.BytesPerPixel();
    for (uint64_t y = 0; y < rows; ++y)
        std::memcpy(destination.Row(y), source.Row(y), bytes);
}

// Handles conversion without resampling: pixels pair up one to one, and destination pixels beyond
// the source size keep their content.
void RunPlanPerRow(const BlitPlan& plan, const BitmapView& destination, const BitmapView& source)
{
    BlitSpan span{};
    span.count = std::min(source.width, destination.width);
    span.xStep = 0x10000;
    const uint64_t rows = std::min(source.height, destination.height);
    for (uint64_t y = 0; y < rows; ++y)
    {
        span.destination = destination.Row(y);
        span.source = source.Row(y);
        plan.rowFunction(plan, span);
    }
}

void RunPlanResampled(const BlitPlan& plan, const BitmapView& destination, const BitmapView& source)
{
    BlitSpan span{};
    uint64_t rowPosition, rowStep;
    // Steps must come from the same rule as the row function, so bilinear and point plans each use
    // their own.
    if (plan.operation == kBlitOpBilinear)
    {
        ComputeBilinearSteps(source.width, destination.width, span.xStart, span.xStep);
        ComputeBilinearSteps(source.height, destination.height, rowPosition, rowStep);
    }
    else
    {
        ComputePointSteps(source.width, destination.width, span.xStart, span.xStep);
        ComputePointSteps(source.height, destination.height, rowPosition, rowStep);
    }
    // Resampling covers the whole destination, unlike the common area used for copies.
    span.count = destination.width;
    for (uint64_t i = 0; i < destination.height; ++i, rowPosition += rowStep)
    {
        const uint64_t y = rowPosition >> 16;
        span.source = source.Row(y);
        // The last source row has none below it, so it is paired with itself, which avoids reading
        // past the bitmap.
        span.sourceBelow = y + 1 < source.height ? span.source + source.rowBytes : span.source;
        // A row position of 0x28000 means row 2 with a fraction of 0x8000, halfway to row 3.
        span.yFraction = uint32_t(rowPosition & 0xFFFF);
        span.destination = destination.Row(i);
        plan.rowFunction(plan, span);
    }
}
}

void BlitBitmap(const BitmapView& destination, const BitmapView& source, int mode)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;

    const bool same = PixelFormatsEqual(source.format, destination.format);
    const bool sizeDiffers = source.width != destination.width || source.height != destination.height;
    // The operation is built from bits: different layouts under bilinear resampling give 2 | 5 =
    // 7, which is reduced to 3 further down. With equal sizes no resampling bit is set, whatever
    // the mode.
    uint32_t operation = same ? uint32_t(kBlitOpCopy) : uint32_t(kBlitOpConvertBit);
    if (mode == kBlitModePoint && sizeDiffers)
        operation |= kBlitOpResampleBit;
    else if (mode == kBlitModeBilinear && sizeDiffers)
        operation |= kBlitOpBilinear;

    // Tested before the packed check, so float and half bitmaps of equal layout are also copied as
    // plain bytes.
    if (operation == kBlitOpCopy)
    {
        CopyRows(destination, source);
        return;
    }
    if (!source.format.IsPacked() || !destination.format.IsPacked())
    {
        BlitBitmapFloat(destination, source, mode);
        return;
    }

    // Bilinear kernels need one layout; between two layouts convert with point sampling.
    if (operation == (kBlitOpBilinear | kBlitOpConvertBit))
        operation = kBlitOpConvertPoint;
    BlitPlan plan;
    BuildBlitPlan(plan, destination.format, source.format, operation);
    if (plan.rowFunction == nullptr)
        return;
    // Operations 1, 3 and 5 all contain the resample bit; only plain conversion, 2, goes row by
    // row.
    if ((operation & kBlitOpResampleBit) == 0)
        RunPlanPerRow(plan, destination, source);
    else
        RunPlanResampled(plan, destination, source);
}

// Edges are inclusive and computed in 64 bits, so a position plus a size cannot overflow. A
// 100x100 area at the origin and a 20x20 one at (90, -5) meet in x 90 to 99 and y 0 to 14, giving
// 10x15. An empty rectangle ends before it starts and returns false, with out untouched.
bool IntersectIntRects(IntRect& out, const IntRect& a, const IntRect& b)
{
    const int64_t x = std::max(a.x, b.x);
    const int64_t y = std::max(a.y, b.y);
    const int64_t right = std::min(int64_t(a.x) + a.width - 1, int64_t(b.x) + b.width - 1);
    const int64_t bottom = std::min(int64_t(a.y) + a.height - 1, int64_t(b.y) + b.height - 1);
    if (right < x || bottom < y)
        return false;
    out.x = int32_t(x);
    out.y = int32_t(y);
    out.width = int32_t(right - x + 1);
    out.height = int32_t(bottom - y + 1);
    return true;
}

void BlitBitmapRect(const BitmapView& destination, int32_t x, int32_t y, const BitmapView& source)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    // Sides beyond the 32-bit range are clipped to it; no bitmap reaches that far anyway.
    const auto side = [](uint64_t size) { return int32_t(std::min<uint64_t>(size, INT32_MAX)); };
    IntRect clipped;
    if (!IntersectIntRects(clipped, IntRect{0, 0, side(destination.width), side(destination.height)},
                           IntRect{x, y, side(source.width), side(source.height)}))
        return;

    // Copying the view keeps rowBytes, so the narrowed view still steps by full rows of the
    // original bitmap.
    BitmapView destinationPart = destination;
    destinationPart.width = uint64_t(clipped.width);
    destinationPart.height = uint64_t(clipped.height);
    destinationPart.pixels = destination.Row(uint64_t(clipped.y)) + uint64_t(clipped.x) * destination.format.BytesPerPixel();

    BitmapView sourcePart = source;
    sourcePart.width = uint64_t(clipped.width);
    sourcePart.height = uint64_t(clipped.height);
    // Subtracting the requested position turns destination coordinates into source ones: with x =
    // -3 the overlap starts at 0 and the source at column 3. The 64-bit subtraction holds even for
    // the lowest 32-bit position.
    sourcePart.pixels = source.Row(uint64_t(int64_t(clipped.y) - y)) + uint64_t(int64_t(clipped.x) - x) * source.format.BytesPerPixel();

    // Both parts now have the same size, so nothing is resampled, though different layouts are
    // still converted.
    BlitBitmap(destinationPart, sourcePart, kBlitModeExact);
}

namespace
{
// The two rows must not overlap, because memcpy does not allow it.
template<int Bytes>
void SwapRows(uint8_t* top, uint8_t* bottom, uint64_t elements)
{
    uint8_t swap[Bytes];
    for (uint64_t i = 0; i < elements; ++i, top += Bytes, bottom += Bytes)
    {
        std::memcpy(swap, top, Bytes);
        std::memcpy(top, bottom, Bytes);
        std::memcpy(bottom, swap, Bytes);
    }
}
}

void FlipBitmapY(const BitmapView& view)
{
    if (view.IsEmpty())
        return;
    const uint64_t bytesPerPixel = view.format.BytesPerPixel();
    void (*swapRows)(uint8_t*, uint8_t*, uint64_t) = nullptr;
    uint64_t elements = 0;
    if (view.format.IsHalf())
    {
        swapRows = &SwapRows<2>;
        // Pixels are split into 2-byte parts: ten pixels of 8 bytes make 40 elements. The split
        // only sets the unit of swapping, not the result.
        elements = view.width * bytesPerPixel / 2;
    }
    else if (view.format.IsFloat())
    {
        swapRows = &SwapRows<4>;
        elements = view.width * bytesPerPixel / 4;
    }
    else if (view.format.IsPacked())
    {
        elements = view.width;
        switch (bytesPerPixel)
        {
            case 1:
                swapRows = &SwapRows<1>;
                break;
            case 2:
                swapRows = &SwapRows<2>;
                break;
            case 3:
                swapRows = &SwapRows<3>;
                break;
            case 4:
                swapRows = &SwapRows<4>;
                break;
            default:
                break;
        }
    }
    if (swapRows == nullptr)
        return;

    uint8_t* top = view.pixels;
    uint8_t* bottom = view.Row(view.height - 1);
    // Stops when the pointers meet or cross, so the middle row of an odd height stays put: with
    // five rows, 0 and 4 are swapped, then 1 and 3.
    while (top < bottom)
    {
        swapRows(top, bottom, elements);
        top += view.rowBytes;
        bottom -= view.rowBytes;
    }
}
