/*
 * Scales bitmaps by blending four neighbouring source pixels for each destination pixel. Positions
 * are 16.16 fixed point: the high part picks the pixel, the low 16 bits weigh its right and lower
 * neighbours. For packed formats a builder reads plan.source, fills the channel entries and picks
 * a row kernel, which then works on one span with its two source rows. The float path needs no
 * plan and walks the rows itself. Pixels are written in the source's format, so both sides must
 * share it.
 */
#include "Runtime/Textures/Blitter/BilinearBlit.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

const char* const kBilinearFloatOnlyRGBAMessage = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char* const kBilinearFloatDifferentFormatsMessage = "Bilinear floating-point blitter is not supported for different pixel formats";

namespace
{
// The column to the right of x's pixel. At the last column the weight of that neighbour is 0, so
// the pixel itself stands in and nothing past the row is read.
inline uint64_t NextColumn(uint64_t index, uint32_t fraction)
{
    return fraction != 0 ? index + 1 : index;
}

// Moves a channel so that its top bit lands on bit 7. Green of RGB565 (mask 0x7E0) is shifted
// right by 3 and masked with 0xFC, so full green reads as 252.
inline uint32_t ChannelByte(const BlitChannelEntry& entry, uint32_t pixel)
{
    return ((pixel >> entry.rightShift) << entry.leftShift) & entry.sourceMask;
}

// The inverse of ChannelByte; the mask cuts the low bits that the channel cannot hold. For RGB565
// green, 125 << 3 is 0x3E8, masked to 0x3E0, which is 31 in the 6-bit field.
inline uint32_t ChannelBack(const BlitChannelEntry& entry, uint32_t value)
{
    return ((value >> entry.leftShift) << entry.rightShift) & entry.destinationMask;
}

// Handles any channel layout of 1 to 4 bytes through the plan's entries, with full 16-bit weights.
template<int Bytes>
void GenericBilinearRow(const BlitPlan& plan, const BlitSpan& span)
{
    const uint32_t fy = span.yFraction;
    uint8_t* destination = span.destination;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += Bytes, x += span.xStep)
    {
        // An x of 0x28000 means column 2 with fraction 0x8000, halfway to column 3.
        const uint64_t index = x >> 16;
        const uint32_t fx = uint32_t(x & 0xFFFF);
        const uint64_t next = NextColumn(index, fx);
        const uint32_t p00 = ReadPackedPixel<Bytes>(span.source + index * Bytes);
        const uint32_t p01 = ReadPackedPixel<Bytes>(span.source + next * Bytes);
        const uint32_t p10 = ReadPackedPixel<Bytes>(span.sourceBelow + index * Bytes);
        const uint32_t p11 = ReadPackedPixel<Bytes>(span.sourceBelow + next * Bytes);
        uint32_t result = 0;
        for (int c = 0; c < 4; ++c)
        {
            const BlitChannelEntry& entry = plan.entries[c];
            // The format lacks this channel; its bits stay 0 in the result.
            if (entry.destinationMask == 0)
                continue;
            // The two weights add up to 65536, so the sum is at most 255 * 65536 and fits 32 bits.
            // Values 100 and 200 with fx 16384 give (100 * 49152 + 200 * 16384) >> 16 = 125;
            // fractions are cut, not rounded.
            const uint32_t top = (ChannelByte(entry, p00) * (65536 - fx) + ChannelByte(entry, p01) * fx) >> 16;
            const uint32_t bottom = (ChannelByte(entry, p10) * (65536 - fx) + ChannelByte(entry, p11) * fx) >> 16;
            const uint32_t out = (top * (65536 - fy) + bottom * fy) >> 16;
            result |= ChannelBack(entry, out);
        }
        WritePackedPixel<Bytes>(destination, result);
    }
}

// Blue with red and green with alpha each share one integer in 16-bit lanes; the 8-bit weights
// keep every lane below 65536.
void BilinearBGRA32Row(const BlitPlan&, const BlitSpan& span)
{
    // Only the top 8 bits of the fraction count: 0x8000 gives 128 of 256, and anything below 0x100
    // gives 0.
    const uint32_t wy = span.yFraction >> 8;
    uint8_t* destination = span.destination;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += 4, x += span.xStep)
    {
        const uint64_t index = x >> 16;
        const uint32_t fx = uint32_t(x & 0xFFFF);
        const uint32_t wx = fx >> 8;
        const uint64_t next = NextColumn(index, fx);
        const uint32_t p00 = ReadPackedPixel<4>(span.source + index * 4);
        const uint32_t p01 = ReadPackedPixel<4>(span.source + next * 4);
        const uint32_t p10 = ReadPackedPixel<4>(span.sourceBelow + index * 4);
        const uint32_t p11 = ReadPackedPixel<4>(span.sourceBelow + next * 4);
        // The shift pushes the low byte of the red lane into the upper half of the blue lane; the
        // mask removes it before the lanes are used again.
        const uint32_t topRB = (((p00 & 0x00FF00FF) * (256 - wx) + (p01 & 0x00FF00FF) * wx) >> 8) & 0x00FF00FF;
        const uint32_t topGA = ((((p00 >> 8) & 0x00FF00FF) * (256 - wx) + ((p01 >> 8) & 0x00FF00FF) * wx) >> 8) & 0x00FF00FF;
        const uint32_t bottomRB = (((p10 & 0x00FF00FF) * (256 - wx) + (p11 & 0x00FF00FF) * wx) >> 8) & 0x00FF00FF;
        const uint32_t bottomGA = ((((p10 >> 8) & 0x00FF00FF) * (256 - wx) + ((p11 >> 8) & 0x00FF00FF) * wx) >> 8) & 0x00FF00FF;
        const uint32_t rb = ((topRB * (256 - wy) + bottomRB * wy) >> 8) & 0x00FF00FF;
        const uint32_t ga = ((topGA * (256 - wy) + bottomGA * wy) >> 8) & 0x00FF00FF;
        // Green and alpha were moved down by 8 to fit the lanes; moved back, they fill the two
        // bytes that rb leaves 0.
        WritePackedPixel<4>(destination, rb | ga << 8);
    }
}

// One channel of a packed pixel. The mask applies after the shift, so 6-bit green is {5, 0x3F} and
// not 0x7E0.
struct PackedField
{
    uint32_t shift;
    uint32_t mask;
};

// Interpolates each field in its own width with N-bit weights.
template<int Bytes, int N, int FieldCount>
void BilinearFieldsRow(const BlitSpan& span, const PackedField (&fields)[FieldCount])
{
    const uint32_t one = 1u << N;
    // Keeps the top N bits of the fraction. With N = 5, 0xC000 becomes 24 of 32, and steps finer
    // than 1/32 are lost.
    const uint32_t wy = span.yFraction >> (16 - N);
    uint8_t* destination = span.destination;
    uint64_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, destination += Bytes, x += span.xStep)
    {
        const uint64_t index = x >> 16;
        const uint32_t fx = uint32_t(x & 0xFFFF);
        const uint32_t wx = fx >> (16 - N);
        const uint64_t next = NextColumn(index, fx);
        const uint32_t p00 = ReadPackedPixel<Bytes>(span.source + index * Bytes);
        const uint32_t p01 = ReadPackedPixel<Bytes>(span.source + next * Bytes);
        const uint32_t p10 = ReadPackedPixel<Bytes>(span.sourceBelow + index * Bytes);
        const uint32_t p11 = ReadPackedPixel<Bytes>(span.sourceBelow + next * Bytes);
        uint32_t result = 0;
        for (const PackedField& field : fields)
        {
            // The weights add up to one, so the result never exceeds the field's mask and cannot
            // spill into its neighbour. Fields 31 and 0 at wx 16 of 32 give 496 >> 5 = 15.
            const uint32_t top = (((p00 >> field.shift) & field.mask) * (one - wx) + ((p01 >> field.shift) & field.mask) * wx) >> N;
            const uint32_t bottom = (((p10 >> field.shift) & field.mask) * (one - wx) + ((p11 >> field.shift) & field.mask) * wx) >> N;
            result |= ((top * (one - wy) + bottom * wy) >> N) << field.shift;
        }
        WritePackedPixel<Bytes>(destination, result);
    }
}

// The fields are blended in place and independently, so their order in these tables has no effect
// on the result.
constexpr PackedField kBGR24Fields[] = {{0, 0xFF}, {8, 0xFF}, {16, 0xFF}};
constexpr PackedField kRGB565Fields[] = {{0, 0x1F}, {5, 0x3F}, {11, 0x1F}};
constexpr PackedField kARGB4444Fields[] = {{0, 0xF}, {4, 0xF}, {8, 0xF}, {12, 0xF}};

void BilinearBGR24Row(const BlitPlan&, const BlitSpan& span)
{
    BilinearFieldsRow<3, 8>(span, kBGR24Fields);
}

void BilinearRGB565Row(const BlitPlan&, const BlitSpan& span)
{
    BilinearFieldsRow<2, 5>(span, kRGB565Fields);
}

void BilinearARGB4444Row(const BlitPlan&, const BlitSpan& span)
{
    BilinearFieldsRow<2, 4>(span, kARGB4444Fields);
}

// Derives from plan.source the shifts and masks that ChannelByte and ChannelBack use. Source and
// destination share the format, so one entry serves both directions.
void FillBilinearEntries(BlitPlan& plan)
{
    const BlitPixelFormat& format = plan.source;
    const int channels[4] = {kBlitRed, kBlitGreen, kBlitBlue, kBlitAlpha};
    for (int i = 0; i < 4; ++i)
    {
        BlitChannelEntry& entry = plan.entries[i];
        // Clears what an earlier plan may have left; an absent channel keeps the zero
        // destinationMask that the generic row tests.
        entry = BlitChannelEntry{};
        const uint32_t mask = format.Mask(channels[i]);
        if (mask == 0)
            continue;
        // Positive when the channel's top bit lies below bit 7. Blue of RGB565 has its top at bit
        // 4, so it moves left by 3; red, at bit 15, moves right by 8.
        const int shift = 7 - int(format.tops[channels[i]]);
        entry.leftShift = shift > 0 ? uint32_t(shift) : 0;
        entry.rightShift = shift < 0 ? uint32_t(-shift) : 0;
        // Only the channel's own bits enter the kernel, so a narrower channel has zero low bits.
        entry.sourceMask = 0xFF & (shift >= 0 ? mask << shift : mask >> -shift);
        // Limits the result to the 8 bits that were interpolated. For a 10-bit channel at bits 20
        // to 29 the shift is -22 and the mask 0x3FC00000, so its lowest two bits are written as 0.
        entry.destinationMask = mask & (shift >= 0 ? 0xFFu >> shift : 0xFFu << -shift);
    }
}

BlitRowFunction SelectGenericBilinearRow(uint32_t bytes)
{
    switch (bytes)
    {
        case 1:
            return &GenericBilinearRow<1>;
        case 2:
            return &GenericBilinearRow<2>;
        case 3:
            return &GenericBilinearRow<3>;
        case 4:
            return &GenericBilinearRow<4>;
        default:
            // Pixels of other sizes have no packed row; whoever runs the plan must test for null.
            return nullptr;
    }
}

inline void ReadFloat4(const uint8_t* p, float (&out)[4])
{
    // Copies bytes because the row pointer need not be aligned for float.
    std::memcpy(out, p, sizeof(out));
}

// Every product and sum is rounded on its own (the library is built without contraction).
void BilinearFloatRow(uint8_t* destination, const uint8_t* row, const uint8_t* below, uint64_t count, uint64_t sourceWidth,
                      uint64_t xStart, uint64_t xStep, uint32_t yFraction)
{
    // Exact: a 16-bit fraction fits a float's mantissa, and the factor is a power of two. The
    // result lies in 0 up to, but not including, 1.
    const float fy = float(yFraction) * (1.0f / 65536.0f);
    uint64_t x = xStart;
    for (uint64_t i = 0; i < count; ++i, destination += 16, x += xStep)
    {
        const uint64_t index = x >> 16;
        // Bounded by the width here, not by the fraction as in NextColumn: in the last column both
        // weights fall on the same pixel.
        const uint64_t next = index + 1 < sourceWidth ? index + 1 : index;
        const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        float p00[4], p01[4], p10[4], p11[4], out[4];
        ReadFloat4(row + index * 16, p00);
        ReadFloat4(row + next * 16, p01);
        ReadFloat4(below + index * 16, p10);
        ReadFloat4(below + next * 16, p11);
        for (int c = 0; c < 4; ++c)
        {
            const float top = p00[c] * (1.0f - fx) + p01[c] * fx;
            const float bottom = p10[c] * (1.0f - fx) + p11[c] * fx;
            out[c] = (1.0f - fy) * top + fy * bottom;
        }
        std::memcpy(destination, out, sizeof(out));
    }
}
}

// Takes the generic row even for formats that have a dedicated one. plan.source must be set before
// the call.
void BuildGenericBilinearBlitPlan(BlitPlan& plan)
{
    FillBilinearEntries(plan);
    plan.rowFunction = SelectGenericBilinearRow(plan.source.BytesPerPixel());
}

void BuildBilinearBlitPlan(BlitPlan& plan, int dedicatedFormat)
{
    // The dedicated rows ignore the entries; they are filled for every format, so the plan's
    // contents do not depend on the kernel chosen.
    FillBilinearEntries(plan);
    switch (dedicatedFormat)
    {
        case kDedicatedRGB565:
            plan.rowFunction = &BilinearRGB565Row;
            break;
        case kDedicatedBGR24:
            plan.rowFunction = &BilinearBGR24Row;
            break;
        case kDedicatedARGB4444:
            plan.rowFunction = &BilinearARGB4444Row;
            break;
        case kDedicatedBGRA32:
            plan.rowFunction = &BilinearBGRA32Row;
            break;
        default:
            plan.rowFunction = SelectGenericBilinearRow(plan.source.BytesPerPixel());
            break;
    }
}

void BilinearBlitFloat(const BitmapView& destination, const BitmapView& source)
{
    // Tested before the pixel size, so two different formats get this message even when neither
    // has 128 bits.
    if (!PixelFormatsEqual(destination.format, source.format))
    {
        ErrorString(kBilinearFloatDifferentFormatsMessage);
        return;
    }
    if (source.format.BitsPerPixel() != 128)
    {
        ErrorString(kBilinearFloatOnlyRGBAMessage);
        return;
    }
    // Comes after the format tests: an empty bitmap of an unsupported format still logs its error,
    // and one of the right format returns silently before any step is computed from a zero size.
    if (destination.IsEmpty() || source.IsEmpty())
        return;

    uint64_t xStart, xStep, rowPosition, rowStep;
    ComputeBilinearSteps(source.width, destination.width, xStart, xStep);
    ComputeBilinearSteps(source.height, destination.height, rowPosition, rowStep);
    for (uint64_t i = 0; i < destination.height; ++i, rowPosition += rowStep)
    {
        const uint64_t y = rowPosition >> 16;
        const uint8_t* row = source.Row(y);
        // The last row stands in for the one below it, so nothing past the bitmap is read.
        const uint8_t* below = y + 1 < source.height ? row + source.rowBytes : row;
        BilinearFloatRow(destination.Row(i), row, below, destination.width, source.width, xStart, xStep, uint32_t(rowPosition & 0xFFFF));
    }
}

// Only reports: half-float pixels are not interpolated and the destination stays untouched. Equal
// formats get the message about RGBA float, differing ones the message about the mismatch.
void BilinearBlitHalf(const BitmapView& destination, const BitmapView& source)
{
    if (PixelFormatsEqual(destination.format, source.format))
        ErrorString(kBilinearFloatOnlyRGBAMessage);
    else
        ErrorString(kBilinearFloatDifferentFormatsMessage);
}
