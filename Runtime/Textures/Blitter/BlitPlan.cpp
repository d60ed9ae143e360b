/*
 * Builds the shift-and-mask plan for converting or resampling packed pixels and supplies the row
 * functions that run it. BuildBlitPlan clears the plan, then prefers a dedicated converter for a
 * listed pair of layouts and otherwise picks a generic row by pixel size and by whether the
 * destination is grey. Generic rows read the entries from the plan, while dedicated rows carry a
 * plan of their own computed at compile time by the same constexpr functions. Bilinear plans are
 * handed on to BuildBilinearBlitPlan. A null row function is the only sign of failure, so callers
 * test it before running the plan.
 */
#include "Runtime/Textures/Blitter/BlitPlan.h"

#include "Runtime/Textures/Blitter/BilinearBlit.h"

namespace
{
// The order must match the DedicatedBlitFormat enum, because its values index this array both at
// run time and as template arguments.
constexpr BlitPixelFormat kDedicatedFormats[kDedicatedBlitFormatCount] = {
    kBlitFormatL8,
    BlitPixelFormat::Make(8, 0xE0, 0x1C, 0x03, 0, kBlitPackedChannels), // RGB332
    BlitPixelFormat::Make(16, 0xF800, 0x07E0, 0x001F, 0, kBlitPackedChannels), // RGB565
    BlitPixelFormat::Make(24, 0xFF0000, 0xFF00, 0xFF, 0, kBlitPackedChannels), // BGR24
    BlitPixelFormat::Make(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kBlitPackedChannels), // ARGB1555
    BlitPixelFormat::Make(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kBlitPackedChannels), // ARGB4444
    kBlitFormatBGRA32,
    BlitPixelFormat::Make(24, 0xFF, 0xFF00, 0xFF0000, 0, kBlitPackedChannels), // RGB24
    BlitPixelFormat::Make(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, kBlitPackedChannels), // RGBA32
    BlitPixelFormat::Make(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kBlitPackedChannels), // RGBA4444
};

constexpr uint32_t ShiftBy(uint32_t value, int shift)
{
    // A negative count is undefined for either shift operator, so the sign selects the direction
    // here.
    return shift >= 0 ? value << shift : value >> -shift;
}

constexpr void SetShift(BlitChannelEntry& entry, int shift)
{
    // At most one of the two shifts is non-zero, which lets ExtractChannel apply both without a
    // branch.
    entry.leftShift = shift > 0 ? uint32_t(shift) : 0;
    entry.rightShift = shift < 0 ? uint32_t(-shift) : 0;
}

// Aligns a source channel on a destination channel by their top bits.
constexpr BlitChannelEntry AlignChannel(uint32_t source, uint8_t sourceTop, uint8_t sourceWidth, uint32_t destination, uint8_t destinationTop)
{
    BlitChannelEntry entry{};
    // A channel missing on either side keeps an all-zero entry. Its masks are then zero, so it
    // adds nothing to the pixel; a missing source alpha is covered by alphaFill instead.
    if (source == 0 || destination == 0)
        return entry;
    // Red of RGB565 (top bit 15) going to BGRA32 (top bit 23) gives a shift of 8 and a source mask
    // of 0xF80000. In the other direction the shift is -8.
    const int shift = int(destinationTop) - int(sourceTop);
    SetShift(entry, shift);
    // The mask is in destination position. When the destination is narrower this cuts off the
    // extra low bits, so values are truncated and not rounded: 0xFF0000 shifted down by 8 and
    // masked with 0xF800 leaves 0xF800.
    entry.sourceMask = destination & ShiftBy(source, shift);
    // A 32-bit wide channel never needs widening.
    entry.replicateShift = sourceWidth >= 32 ? 0 : sourceWidth;
    entry.destinationMask = destination;
    return entry;
}

// Moves a channel's top bit onto bit 7; its own bits only, so narrower channels keep zero low bits.
constexpr BlitChannelEntry ChannelToByte(uint32_t source, uint8_t sourceTop)
{
    BlitChannelEntry entry{};
    if (source == 0)
        return entry;
    // Full red in RGB565 becomes 0xF8 here, not 0xFF, as the three missing low bits are not filled
    // in.
    const int shift = 7 - int(sourceTop);
    SetShift(entry, shift);
    entry.sourceMask = 0xFF & ShiftBy(source, shift);
    entry.destinationMask = 0xFF;
    return entry;
}

// The generic channel entries of operations 2 and 3.
constexpr void FillConversionEntries(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source)
{
    // A grey source feeds red and green from its grey (blue-slot) channel.
    const bool greySource = source.IsGrey();
    // The three arrays must make the same grey choice, since a mask from one channel with the top
    // bit of another would give a wrong shift.
    const uint32_t sourceMasks[3] = {greySource ? source.blueMask : source.redMask, greySource ? source.blueMask : source.greenMask, source.blueMask};
    const uint8_t sourceTops[3] = {greySource ? source.tops[kBlitBlue] : source.tops[kBlitRed],
                                   greySource ? source.tops[kBlitBlue] : source.tops[kBlitGreen], source.tops[kBlitBlue]};
    const uint8_t sourceWidths[3] = {greySource ? source.widths[kBlitBlue] : source.widths[kBlitRed],
                                     greySource ? source.widths[kBlitBlue] : source.widths[kBlitGreen], source.widths[kBlitBlue]};
    const int destinationChannels[3] = {kBlitRed, kBlitGreen, kBlitBlue};

    for (int i = 0; i < 3; ++i)
    {
        // For a grey destination these entries do not describe destination bits. They bring red,
        // green and blue to byte range as input for the luminance table, so such a plan must be
        // run by a grey row function.
        if (destination.IsGrey())
            plan.entries[i] = ChannelToByte(sourceMasks[i], sourceTops[i]);
        else
            plan.entries[i] = AlignChannel(sourceMasks[i], sourceTops[i], sourceWidths[i], destination.Mask(destinationChannels[i]),
                                           destination.tops[destinationChannels[i]]);
    }
    // Alpha goes straight to its destination position for grey and colour destinations alike,
    // because it takes no part in the luminance.
    plan.entries[kBlitEntryAlpha] = AlignChannel(source.alphaMask, source.tops[kBlitAlpha], source.widths[kBlitAlpha], destination.alphaMask,
                                                 destination.tops[kBlitAlpha]);
    if (destination.IsGrey() && destination.blueMask != 0)
    {
        BlitChannelEntry& grey = plan.entries[kBlitEntryGrey];
        // Luminance is a byte with its top bit at 7, so that bit is moved onto the top bit of the
        // grey channel. For a grey mask of 0x0F the shift is -4, and a luminance of 0xAB is stored
        // as 0x0A.
        const int shift = int(destination.tops[kBlitBlue]) - 7;
        SetShift(grey, shift);
        grey.replicateShift = 8;
        grey.sourceMask = destination.blueMask & ShiftBy(0xFF, shift);
        grey.destinationMask = destination.blueMask;
    }
    // A source without alpha counts as opaque, so all destination alpha bits are set. If the
    // source has alpha the fill must be 0, or the OR would overwrite the converted value.
    plan.alphaFill = source.alphaMask == 0 ? destination.alphaMask : 0;
}

// Kept constexpr so that a dedicated row can hold its plan as a constant. Operation and row
// function stay zero, as ConvertRow reads neither.
constexpr BlitPlan MakeConversionPlan(const BlitPixelFormat& destination, const BlitPixelFormat& source)
{
    BlitPlan plan{};
    plan.destination = destination;
    plan.source = source;
    FillConversionEntries(plan, destination, source);
    return plan;
}

inline uint32_t ExtractChannel(const BlitChannelEntry& entry, uint32_t pixel)
{
    // The mask comes last because it is in destination position; before that, bits of neighbouring
    // channels are still present.
    return ((pixel >> entry.rightShift) << entry.leftShift) & entry.sourceMask;
}

// Replication fills the low bits of a widened channel with a copy of its top bits. Blue 0xF from
// ARGB4444 becomes 0xF0, then 0xF0 | 0x0F = 0xFF in BGRA32. Only one copy is made, so the two blue
// bits of RGB332 reach 0xC0 | 0x30 = 0xF0. When narrowing, the copy falls below the destination
// mask and vanishes.
template<bool Replicate>
inline uint32_t ConvertColorChannel(const BlitChannelEntry& entry, uint32_t pixel)
{
    const uint32_t value = ExtractChannel(entry, pixel);
    if constexpr (Replicate)
        return entry.destinationMask & (value | (value >> entry.replicateShift));
    else
        return value;
}

template<bool Replicate>
inline uint32_t ConvertColorPixel(const BlitPlan& plan, uint32_t pixel)
{
    // Each part is already confined to its destination mask, so OR is enough to join them.
    // Destination bits that belong to no channel are written as 0.
    return plan.alphaFill | ConvertColorChannel<Replicate>(plan.entries[kBlitEntryRed], pixel) |
           ConvertColorChannel<Replicate>(plan.entries[kBlitEntryGreen], pixel) |
           ConvertColorChannel<Replicate>(plan.entries[kBlitEntryBlue], pixel) |
           ConvertColorChannel<Replicate>(plan.entries[kBlitEntryAlpha], pixel);
}

// Runs in two stages: the colour entries yield three bytes for the table, then the grey entry
// places the resulting luminance. Alpha is moved without replication, even at equal size.
inline uint32_t ConvertGreyPixel(const BlitPlan& plan, const LuminanceTable& table, uint32_t pixel)
{
    const uint32_t luminance = Luminance8(table, ExtractChannel(plan.entries[kBlitEntryRed], pixel),
                                          ExtractChannel(plan.entries[kBlitEntryGreen], pixel),
                                          ExtractChannel(plan.entries[kBlitEntryBlue], pixel));
    return plan.alphaFill | ExtractChannel(plan.entries[kBlitEntryGrey], luminance) | ExtractChannel(plan.entries[kBlitEntryAlpha], pixel);
}

// The shared loop behind generic and dedicated rows. Pixel sizes, grey output and sampling are
// template arguments, so none of them is tested per pixel.
template<int SourceBytes, int DestinationBytes, bool Grey, bool Sample>
inline void ConvertRow(const BlitPlan& plan, const BlitSpan& span)
{
    uint8_t* destination = span.destination;
    const uint8_t* source = span.source;
    // Fetched once per row; the pointer stays null for colour rows, whose branch does not use it.
    const LuminanceTable* table = Grey ? &GetLuminanceTable() : nullptr;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += DestinationBytes)
    {
        const uint8_t* pixelAddress;
        if constexpr (Sample)
        {
            // The position is 16.16 fixed point and is truncated to a pixel index. From 0 with a
            // step of 0x18000 (1.5) the pixels read are 0, 1, 3 and 4.
            pixelAddress = source + (x >> 16) * SourceBytes;
            x += span.xStep;
        }
        else
            pixelAddress = source + i * SourceBytes;
        const uint32_t pixel = ReadPackedPixel<SourceBytes>(pixelAddress);
        uint32_t result;
        // Sampled colour rows leave the low bits of widened channels at zero, while same-size rows
        // replicate. Full RGB565 red thus becomes 0xFF in operation 2 but 0xF8 in operation 3.
        if constexpr (Grey)
            result = ConvertGreyPixel(plan, *table, pixel);
        else
            result = ConvertColorPixel<!Sample>(plan, pixel);
        WritePackedPixel<DestinationBytes>(destination, result);
    }
}

// Takes shifts and masks from the plan at run time, so one instantiation serves every pair of
// layouts with these pixel sizes.
template<int SourceBytes, int DestinationBytes, bool Grey, bool Sample>
void GenericConvertRow(const BlitPlan& plan, const BlitSpan& span)
{
    ConvertRow<SourceBytes, DestinationBytes, Grey, Sample>(plan, span);
}

// The dedicated converters run the generic rule on a plan fixed at compile time, so every shift
// and mask is a constant.
template<int SourceFormat, int DestinationFormat, bool Sample>
void DedicatedConvertRow(const BlitPlan&, const BlitSpan& span)
{
    // The template names the source first, but MakeConversionPlan takes the destination first. The
    // plan passed by the caller is ignored.
    static constexpr BlitPlan kPlan = MakeConversionPlan(kDedicatedFormats[DestinationFormat], kDedicatedFormats[SourceFormat]);
    // Grey is fixed to false, so a pair with a grey destination must not be added to the dedicated
    // table.
    ConvertRow<int(kDedicatedFormats[SourceFormat].BytesPerPixel()), int(kDedicatedFormats[DestinationFormat].BytesPerPixel()), false, Sample>(kPlan, span);
}

// Point-sampled ARGB4444 to BGRA32 widens alpha by replication (0xF -> 0xFF) and colour without.
void PointARGB4444ToBGRA32Row(const BlitPlan&, const BlitSpan& span)
{
    uint8_t* destination = span.destination;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += 4, x += span.xStep)
    {
        const uint32_t pixel = ReadPackedPixel<2>(span.source + (x >> 16) * 2);
        // Multiplying a 4-bit value by 0x11 repeats it in both halves of the byte, so 0x8 becomes
        // 0x88.
        const uint32_t alpha = (pixel >> 12) * 0x11;
        const uint32_t red = (pixel >> 8) & 0xF;
        const uint32_t green = (pixel >> 4) & 0xF;
        const uint32_t blue = pixel & 0xF;
        // Each colour lands in the upper half of its byte. The pixel 0x8F42 becomes 0x88F04020.
        WritePackedPixel<4>(destination, alpha << 24 | red << 20 | green << 12 | blue << 4);
    }
}

// Source and destination share one layout, so pixels are moved whole and keep every bit, including
// those outside any channel.
template<int Bytes>
void PointCopyRow(const BlitPlan&, const BlitSpan& span)
{
    uint8_t* destination = span.destination;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += Bytes, x += span.xStep)
        WritePackedPixel<Bytes>(destination, ReadPackedPixel<Bytes>(span.source + (x >> 16) * Bytes));
}

// A pair of layouts, given as DedicatedBlitFormat indices, with its row functions. A null
// convertPoint sends the sampled case to the generic row.
struct DedicatedConverter
{
    int source;
    int destination;
    BlitRowFunction convert; // operation 2
    BlitRowFunction convertPoint; // operation 3, or null
};

template<int S, int D>
constexpr DedicatedConverter Both()
{
    return {S, D, &DedicatedConvertRow<S, D, false>, &DedicatedConvertRow<S, D, true>};
}
template<int S, int D>
constexpr DedicatedConverter ConvertOnly()
{
    return {S, D, &DedicatedConvertRow<S, D, false>, nullptr};
}

// Pairs not listed here run through the generic rows. ARGB4444 to BGRA32 has its own point row
// because the generic sampled rule would turn alpha 0xF into 0xF0 and not 0xFF.
constexpr DedicatedConverter kDedicatedConverters[] = {
    Both<kDedicatedRGB565, kDedicatedBGR24>(),
    Both<kDedicatedRGB565, kDedicatedARGB4444>(),
    Both<kDedicatedRGB565, kDedicatedBGRA32>(),
    ConvertOnly<kDedicatedRGB565, kDedicatedRGB24>(),
    Both<kDedicatedBGR24, kDedicatedRGB565>(),
    Both<kDedicatedBGR24, kDedicatedARGB4444>(),
    Both<kDedicatedBGR24, kDedicatedBGRA32>(),
    Both<kDedicatedARGB4444, kDedicatedRGB565>(),
    Both<kDedicatedARGB4444, kDedicatedBGR24>(),
    {kDedicatedARGB4444, kDedicatedBGRA32, &DedicatedConvertRow<kDedicatedARGB4444, kDedicatedBGRA32, false>, &PointARGB4444ToBGRA32Row},
    ConvertOnly<kDedicatedARGB4444, kDedicatedRGBA32>(),
    Both<kDedicatedBGRA32, kDedicatedRGB565>(),
    Both<kDedicatedBGRA32, kDedicatedBGR24>(),
    Both<kDedicatedBGRA32, kDedicatedARGB4444>(),
    ConvertOnly<kDedicatedRGBA4444, kDedicatedBGRA32>(),
    ConvertOnly<kDedicatedRGBA4444, kDedicatedRGBA32>(),
};

BlitRowFunction FindDedicatedConverter(int source, int destination, bool sample)
{
    if (source == kDedicatedNone || destination == kDedicatedNone)
        return nullptr;
    for (const DedicatedConverter& converter : kDedicatedConverters)
    {
        // For a pair without a point row this returns null just as for an unknown pair, and the
        // caller falls back to the generic conversion in both cases.
        if (converter.source == source && converter.destination == destination)
            return sample ? converter.convertPoint : converter.convert;
    }
    return nullptr;
}

// Second half of the step from run-time pixel sizes to template arguments; SelectGenericRow has
// already fixed the source size. A size outside 1 to 4 gives null, which ends up as a plan without
// a row function.
template<bool Grey, bool Sample, int SourceBytes>
BlitRowFunction SelectGenericRowByDestination(uint32_t destinationBytes)
{
    switch (destinationBytes)
    {
        case 1:
            return &GenericConvertRow<SourceBytes, 1, Grey, Sample>;
        case 2:
            return &GenericConvertRow<SourceBytes, 2, Grey, Sample>;
        case 3:
            return &GenericConvertRow<SourceBytes, 3, Grey, Sample>;
        case 4:
            return &GenericConvertRow<SourceBytes, 4, Grey, Sample>;
        default:
            return nullptr;
    }
}

template<bool Grey, bool Sample>
BlitRowFunction SelectGenericRow(uint32_t sourceBytes, uint32_t destinationBytes)
{
    switch (sourceBytes)
    {
        case 1:
            return SelectGenericRowByDestination<Grey, Sample, 1>(destinationBytes);
        case 2:
            return SelectGenericRowByDestination<Grey, Sample, 2>(destinationBytes);
        case 3:
            return SelectGenericRowByDestination<Grey, Sample, 3>(destinationBytes);
        case 4:
            return SelectGenericRowByDestination<Grey, Sample, 4>(destinationBytes);
        default:
            return nullptr;
    }
}

// Clears the plan before the width check, so a refused layout leaves no row function from an
// earlier use. The layouts and the operation must be stored here first, as FillGenericConversion
// reads them back from the plan.
bool StartPlan(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source, uint32_t operation)
{
    plan = BlitPlan{};
    if (source.BitsPerPixel() > 32 || destination.BitsPerPixel() > 32)
        return false;
    plan.operation = operation;
    plan.destination = destination;
    plan.source = source;
    return true;
}

void FillGenericConversion(BlitPlan& plan)
{
    FillConversionEntries(plan, plan.destination, plan.source);
    const bool sample = plan.operation == kBlitOpConvertPoint;
    const uint32_t sourceBytes = plan.source.BytesPerPixel();
    const uint32_t destinationBytes = plan.destination.BytesPerPixel();
    // This test must agree with the one in FillConversionEntries, which lays out the entries
    // differently for grey destinations.
    if (plan.destination.IsGrey())
        plan.rowFunction = sample ? SelectGenericRow<true, true>(sourceBytes, destinationBytes) : SelectGenericRow<true, false>(sourceBytes, destinationBytes);
    else
        plan.rowFunction = sample ? SelectGenericRow<false, true>(sourceBytes, destinationBytes) : SelectGenericRow<false, false>(sourceBytes, destinationBytes);
}
}

// The index must be from 0 to kDedicatedBlitFormatCount - 1; it is not checked, so kDedicatedNone
// must be ruled out first.
const BlitPixelFormat& GetDedicatedBlitFormat(int index)
{
    return kDedicatedFormats[index];
}

int FindDedicatedBlitFormat(const BlitPixelFormat& format)
{
    for (int i = 0; i < kDedicatedBlitFormatCount; ++i)
    {
        if (PixelFormatsEqual(kDedicatedFormats[i], format))
            return i;
    }
    return kDedicatedNone;
}

void BuildGenericBlitPlan(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source, uint32_t operation)
{
    if (!StartPlan(plan, destination, source, operation))
        return;
    if (operation == kBlitOpConvert || operation == kBlitOpConvertPoint)
        FillGenericConversion(plan);
}

void BuildBlitPlan(BlitPlan& plan, const BlitPixelFormat& destination, const BlitPixelFormat& source, uint32_t operation)
{
    if (!StartPlan(plan, destination, source, operation))
        return;
    switch (operation)
    {
        // Operation 1 implies equal layouts, so the source pixel size stands for both sides.
        case kBlitOpPointCopy:
            switch (source.BytesPerPixel())
            {
                case 1:
                    plan.rowFunction = &PointCopyRow<1>;
                    break;
                case 2:
                    plan.rowFunction = &PointCopyRow<2>;
                    break;
                case 3:
                    plan.rowFunction = &PointCopyRow<3>;
                    break;
                case 4:
                    plan.rowFunction = &PointCopyRow<4>;
                    break;
                default:
                    break;
            }
            break;
        case kBlitOpConvert:
        case kBlitOpConvertPoint:
        {
            // Either lookup may give kDedicatedNone, which FindDedicatedConverter answers with
            // null.
            const BlitRowFunction dedicated = FindDedicatedConverter(FindDedicatedBlitFormat(source), FindDedicatedBlitFormat(destination),
                                                                     operation == kBlitOpConvertPoint);
            if (dedicated != nullptr)
            {
                // The dedicated rows carry their constants; the entries still describe the conversion.
                FillConversionEntries(plan, destination, source);
                plan.rowFunction = dedicated;
            }
            else
                FillGenericConversion(plan);
            break;
        }
        // Both layouts are equal here too, so looking up the source alone is enough. The plan
        // already holds the layouts and the operation at this point.
        case kBlitOpBilinear:
            BuildBilinearBlitPlan(plan, FindDedicatedBlitFormat(source));
            break;
        default:
            break;
    }
}
