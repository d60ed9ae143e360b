/*
 * Converts pixels between packed layouts and float or half components, and routes resampling
 * requests to the bilinear functions. The dispatcher first decides whether to resample, then picks
 * a path by which sides are packed. Packed layouts made of whole bytes convert directly; the
 * others pass through a BGRA32 scratch bitmap and the exact blit. The direct conversions share one
 * loop over the common region and differ only in the per-pixel function they hand it.
 */
#include "Runtime/Textures/Blitter/FloatBlit.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Textures/Blitter/BilinearBlit.h"
#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/Blitter/HalfConversion.h"

namespace
{
// The single-precision value nearest 1/255.
constexpr float kInverse255 = std::bit_cast<float>(0x3B808081u);
// Negative, so it can't collide with a real byte or component index.
constexpr int kNoChannel = -1;

// The packed layouts whose channels are whole bytes, read and written directly.
constexpr BlitPixelFormat kByteLayouts[] = {
    kBlitFormatBGRA32,
    BlitPixelFormat::Make(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, kBlitPackedChannels), // texture format 5
    BlitPixelFormat::Make(24, 0xFF0000, 0xFF00, 0xFF, 0, kBlitPackedChannels), // BGR24
    BlitPixelFormat::Make(24, 0xFF, 0xFF00, 0xFF0000, 0, kBlitPackedChannels), // RGB24
    kBlitFormatL8,
};

// Flags and masks must all match an entry. A 16-bit layout, for instance, matches none and takes
// the detour through the BGRA32 scratch.
bool IsByteLayout(const BlitPixelFormat& format)
{
    for (const BlitPixelFormat& byteLayout : kByteLayouts)
    {
        if (PixelFormatsEqual(byteLayout, format))
            return true;
    }
    return false;
}

bool HasComponents(const BlitPixelFormat& format)
{
    return format.IsFloat() || format.IsHalf();
}

// Where each channel (blue, green, red, alpha) sits in a pixel: a byte index for byte layouts,
// a component index for float and half layouts, kNoChannel when absent.
struct ChannelSlots
{
    int slot[4];
    bool grey;

    explicit ChannelSlots(const BlitPixelFormat& format, int bitsPerSlot) : grey(format.IsGrey())
    {
        // In BGRA32 red has top bit 23, and 23 / 8 gives byte 2; a component selector of 8 has top
        // bit 3, and 3 / 1 gives component 3. The mask is tested first because an absent channel's
        // top of 0xFF would divide into a bogus index.
        for (int c = 0; c < 4; ++c)
            slot[c] = format.Mask(c) == 0 ? kNoChannel : format.tops[c] / bitsPerSlot;
    }
};

// A channel value on its way between component layouts; a half read keeps its bits so that a
// half written back unchanged keeps them too (negative zero included).
struct Component
{
    float value;
    // The 16 original bits, or -1 when the value did not come from a half; a negative number means
    // value must be converted.
    int32_t halfBits;
};

// Reads and writes single components of a float or half layout, hiding component size and order
// from the conversion loops. Absent channels read as 1.0 and are skipped on writing, so callers
// can loop over all four channels without checking.
class ComponentAccess
{
public:
    explicit ComponentAccess(const BlitPixelFormat& format)
        // One-hot selectors: the top bit is the component index.
        : m_Slots(format, 1),
          m_Half(format.IsHalf()),
          m_Conversion(HalfConversion::Get())
    {
    }

    bool Has(int channel) const { return m_Slots.slot[channel] != kNoChannel; }
    bool IsGrey() const { return m_Slots.grey; }

    Component Read(const uint8_t* pixel, int channel) const
    {
        const int slot = m_Slots.slot[channel];
        if (slot == kNoChannel)
            return {1.0f, -1};
        if (m_Half)
        {
            uint16_t half;
            // The copy through memcpy avoids any alignment demand on the pixel pointer.
            std::memcpy(&half, pixel + slot * 2, sizeof(half));
            return {m_Conversion.HalfToFloat(half), half};
        }
        float value;
        std::memcpy(&value, pixel + slot * 4, sizeof(value));
        return {value, -1};
    }

    void Write(uint8_t* pixel, int channel, Component component) const
    {
        const int slot = m_Slots.slot[channel];
        if (slot == kNoChannel)
            return;
        if (m_Half)
        {
            // Bits kept from a half read are stored as they are. Only computed values, such as a
            // luminance, and values read from floats go through the rounding conversion.
            const uint16_t half = component.halfBits >= 0 ? uint16_t(component.halfBits) : m_Conversion.FloatToHalf(component.value);
            std::memcpy(pixel + slot * 2, &half, sizeof(half));
        }
        else
            std::memcpy(pixel + slot * 4, &component.value, sizeof(component.value));
    }

private:
    ChannelSlots m_Slots;
    bool m_Half;
    const HalfConversion& m_Conversion;
};

// The weights add up to 1, so equal inputs come back nearly unchanged. The grouping fixes the
// order of rounding; ConvertBytesToFloat writes out the same grouping.
inline float LuminanceOf(float red, float green, float blue)
{
    return red * 0.299f + (green * 0.587f + blue * 0.114f);
}

inline uint8_t FloatToByte(float value)
{
    // The negated comparison also catches NaN, for which every ordered comparison is false; a
    // plain value < 0 test would let it reach the cast.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which truncates to 255. The range checks
    // above keep the cast within a byte.
    return uint8_t(value * 255.0f + 0.5f);
}

uint64_t CommonWidth(const BitmapView& a, const BitmapView& b)
{
    return std::min(a.width, b.width);
}

uint64_t CommonHeight(const BitmapView& a, const BitmapView& b)
{
    return std::min(a.height, b.height);
}

// Calls convert(sourcePixel, destinationPixel) for each pixel of the region both bitmaps cover.
template<class Convert>
void ForEachCommonPixel(const BitmapView& destination, const BitmapView& source, Convert&& convert)
{
    const uint64_t sourceStep = source.format.BytesPerPixel();
    const uint64_t destinationStep = destination.format.BytesPerPixel();
    const uint64_t width = CommonWidth(destination, source);
    const uint64_t height = CommonHeight(destination, source);
    for (uint64_t y = 0; y < height; ++y)
    {
        // Each row is located through rowBytes, so padding at the end of rows is neither read nor
        // written.
        const uint8_t* in = source.Row(y);
        uint8_t* out = destination.Row(y);
        for (uint64_t x = 0; x < width; ++x, in += sourceStep, out += destinationStep)
            convert(in, out);
    }
}

// Direct conversion from a byte layout.
void ConvertBytesToFloat(const BitmapView& destination, const BitmapView& source)
{
    const ChannelSlots bytes(source.format, 8);
    const ComponentAccess out(destination.format);
    ForEachCommonPixel(destination, source, [&](const uint8_t* in, uint8_t* pixel) {
        uint32_t channel[4];
        // An absent channel becomes 255 and so scales to 1.0: an RGB24 source yields an alpha of
        // 1.0.
        for (int c = 0; c < 4; ++c)
            channel[c] = bytes.slot[c] == kNoChannel ? 255 : in[bytes.slot[c]];
        if (bytes.grey)
            channel[kBlitRed] = channel[kBlitGreen] = channel[kBlitBlue];
        if (out.IsGrey())
        {
            // Grey is stored in the blue slot. This branch divides by 255 while the colour branch
            // multiplies by the rounded inverse; the two can differ in the last bit, so merging
            // them may change results.
            const float grey = float(channel[kBlitRed]) / 255.0f * 0.299f +
                               (float(channel[kBlitGreen]) / 255.0f * 0.587f + float(channel[kBlitBlue]) / 255.0f * 0.114f);
            out.Write(pixel, kBlitBlue, {grey, -1});
            out.Write(pixel, kBlitAlpha, {float(channel[kBlitAlpha]) / 255.0f, -1});
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                out.Write(pixel, c, {float(channel[c]) * kInverse255, -1});
        }
    });
}

// Direct conversion into a byte layout.
void ConvertFloatToBytes(const BitmapView& destination, const BitmapView& source)
{
    const ComponentAccess in(source.format);
    const ChannelSlots bytes(destination.format, 8);
    ForEachCommonPixel(destination, source, [&](const uint8_t* pixel, uint8_t* out) {
        float channel[4];
        for (int c = 0; c < 4; ++c)
            channel[c] = in.Read(pixel, c).value;
        if (in.IsGrey())
            channel[kBlitRed] = channel[kBlitGreen] = channel[kBlitBlue];
        // This must follow the grey expansion, since the luminance needs all three colours, and it
        // overwrites blue, the slot a grey layout stores.
        if (bytes.grey)
            channel[kBlitBlue] = LuminanceOf(channel[kBlitRed], channel[kBlitGreen], channel[kBlitBlue]);
        for (int c = 0; c < 4; ++c)
        {
            if (bytes.slot[c] != kNoChannel)
                out[bytes.slot[c]] = FloatToByte(channel[c]);
        }
    });
}

void LogOnlyRGBAFloat()
{
    ErrorString(kBilinearFloatOnlyRGBAMessage);
}

void LogDifferentFormats()
{
    ErrorString(kBilinearFloatDifferentFormatsMessage);
}

// 128 bits stand for four 32-bit components; the order of the channels isn't checked.
bool IsFourFloatLayout(const BlitPixelFormat& format)
{
    return format.IsFloat() && format.BitsPerPixel() == 128;
}
}

void ConvertBitmapToFloat(const BitmapView& destination, const BitmapView& source)
{
    // A pair of the wrong kinds returns silently, without a log entry.
    if (!HasComponents(destination.format) || !source.format.IsPacked())
        return;
    if (IsByteLayout(source.format))
    {
        ConvertBytesToFloat(destination, source);
        return;
    }
    // The scratch has the source's size, so the exact blit fills all of it. Going through BGRA32
    // limits each channel to 8 bits, even where the source has more.
    ScratchBitmap scratch(source.width, source.height, kBlitFormatBGRA32);
    BlitBitmap(scratch, source, kBlitModeExact);
    ConvertBytesToFloat(destination, scratch);
}

void ConvertBitmapFromFloat(const BitmapView& destination, const BitmapView& source)
{
    if (!destination.format.IsPacked() || !HasComponents(source.format))
        return;
    if (IsByteLayout(destination.format))
    {
        ConvertFloatToBytes(destination, source);
        return;
    }
    // Only the common region is converted, so the scratch covers just that region: a scratch of
    // the destination's size would hand its undefined remainder on to the destination.
    ScratchBitmap scratch(CommonWidth(destination, source), CommonHeight(destination, source), kBlitFormatBGRA32);
    // Values are rounded to bytes here, and the exact blit then truncates them to narrower
    // channels, so a 5-bit channel is not rounded directly from the float.
    ConvertFloatToBytes(scratch, source);
    BlitBitmap(destination, scratch, kBlitModeExact);
}

void ConvertFloatBitmap(const BitmapView& destination, const BitmapView& source)
{
    if (!HasComponents(destination.format) || !HasComponents(source.format))
        return;
    const ComponentAccess in(source.format);
    const ComponentAccess out(destination.format);
    ForEachCommonPixel(destination, source, [&](const uint8_t* pixel, uint8_t* target) {
        Component channel[4];
        for (int c = 0; c < 4; ++c)
            channel[c] = in.Read(pixel, c);
        // Copying the whole component carries the half bits along, so a half grey spreads to red,
        // green and blue bit for bit. The luminance is a new value and gets -1, which forces a
        // conversion on writing. When both sides are grey or both are colour, the channels pass
        // unchanged.
        if (in.IsGrey() && !out.IsGrey())
            channel[kBlitRed] = channel[kBlitGreen] = channel[kBlitBlue];
        else if (!in.IsGrey() && out.IsGrey())
            channel[kBlitBlue] = {LuminanceOf(channel[kBlitRed].value, channel[kBlitGreen].value, channel[kBlitBlue].value), -1};
        for (int c = 0; c < 4; ++c)
            out.Write(target, c, channel[c]);
    });
}

void BlitBitmapFloat(const BitmapView& destination, const BitmapView& source, int mode)
{
    const bool sizeDiffers = source.width != destination.width || source.height != destination.height;
    // Equal sizes turn any mode into a plain conversion. With different sizes, a mode other than 1
    // or 2 converts just the common region.
    const bool resample = sizeDiffers && (mode == 1 || mode == 2);

    if (source.format.IsPacked() && HasComponents(destination.format))
    {
        if (!resample)
        {
            ConvertBitmapToFloat(destination, source);
            return;
        }
        // Convert at the source's size, then enlarge or reduce in the destination's layout.
        if (!IsFourFloatLayout(destination.format))
        {
            LogOnlyRGBAFloat();
            return;
        }
        // Sharing the destination's format lets the bilinear step work within a single layout.
        ScratchBitmap scratch(source.width, source.height, destination.format);
        ConvertBitmapToFloat(scratch, source);
        BilinearBlitFloat(destination, scratch);
    }
    else if (HasComponents(source.format) && destination.format.IsPacked())
    {
        if (!resample)
        {
            ConvertBitmapFromFloat(destination, source);
            return;
        }
        if (!IsFourFloatLayout(source.format))
        {
            LogOnlyRGBAFloat();
            return;
        }
        // Here resampling comes first, at the destination's size, so interpolation works on full
        // floats and rounding to bytes happens once, at the end.
        ScratchBitmap scratch(destination.width, destination.height, source.format);
        BilinearBlitFloat(scratch, source);
        ConvertBitmapFromFloat(destination, scratch);
    }
    else if (HasComponents(source.format) && HasComponents(destination.format))
    {
        // Resampling needs the same component type on both sides: a half and float pair is logged,
        // although the plain conversion accepts it.
        if (!resample)
            ConvertFloatBitmap(destination, source);
        else if (source.format.IsHalf() && destination.format.IsHalf())
            BilinearBlitHalf(destination, source);
        else if (source.format.IsHalf() || destination.format.IsHalf())
            LogDifferentFormats();
        else
            BilinearBlitFloat(destination, source);
    }
}
