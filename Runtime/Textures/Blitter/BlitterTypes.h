#pragma once

#include <cstddef>
#include <cstdint>

// Shared vocabulary of the pixel blitter: the pixel-layout record, the bitmap view, the row
// argument and the luminance table.

enum BlitFormatFlags : uint32_t
{
    kBlitBitsPerPixelMask = 0x0000FFFF,
    kBlitGreyLayout = 0x08000000,
    kBlitColorLayout = 0x10000000,
    kBlitFloatComponents = 0x20000000,
    kBlitHalfComponents = 0x40000000,
    kBlitPackedChannels = 0x80000000
};

// Index of a channel in the width and top-bit arrays.
enum BlitChannel
{
    kBlitBlue = 0,
    kBlitGreen = 1,
    kBlitRed = 2,
    kBlitAlpha = 3
};

enum : uint8_t
{
    kBlitNoTopBit = 0xFF
};

// One pixel layout. Packed layouts select each channel's bits of a little-endian integer of 1 to 4
// bytes; float and half layouts hold a one-hot component selector in each mask. A grey layout
// keeps its grey channel in the blue slot. A zero mask means the layout lacks the channel.
struct BlitPixelFormat
{
    uint32_t flags;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint8_t widths[4]; // blue, green, red, alpha
    uint8_t tops[4]; // blue, green, red, alpha; kBlitNoTopBit for an empty mask

    // flags = bits | kind | colour bit; kind is one of the component flags above.
    static constexpr BlitPixelFormat Make(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t kind)
    {
        BlitPixelFormat format{};
        format.Init(bits, red, green, blue, alpha, kind);
        return format;
    }
    // An 8-bit packed grey layout: flags 0x88000008 exactly, no colour bit.
    static constexpr BlitPixelFormat MakeGrey8(uint32_t grey, uint32_t alpha)
    {
        BlitPixelFormat format = Make(8, 0, 0, grey, alpha, kBlitPackedChannels);
        format.flags = 8 | kBlitPackedChannels | kBlitGreyLayout;
        return format;
    }

    constexpr void Init(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t kind)
    {
        flags = bits | kind | kBlitColorLayout;
        redMask = red;
        greenMask = green;
        blueMask = blue;
        alphaMask = alpha;
        GetChannelMaskWidthAndTop(blue, widths[kBlitBlue], tops[kBlitBlue]);
        GetChannelMaskWidthAndTop(green, widths[kBlitGreen], tops[kBlitGreen]);
        GetChannelMaskWidthAndTop(red, widths[kBlitRed], tops[kBlitRed]);
        GetChannelMaskWidthAndTop(alpha, widths[kBlitAlpha], tops[kBlitAlpha]);
    }

    static constexpr void GetChannelMaskWidthAndTop(uint32_t mask, uint8_t& width, uint8_t& top)
    {
        if (mask == 0)
        {
            width = 0;
            top = kBlitNoTopBit;
            return;
        }
        int high = 31;
        while ((mask & (1u << high)) == 0)
            --high;
        int low = 0;
        while ((mask & (1u << low)) == 0)
            ++low;
        width = uint8_t(high - low + 1);
        top = uint8_t(high);
    }

    constexpr uint32_t BitsPerPixel() const { return flags & kBlitBitsPerPixelMask; }
    constexpr uint32_t BytesPerPixel() const { return BitsPerPixel() / 8; }
    constexpr bool IsPacked() const { return (flags & kBlitPackedChannels) != 0; }
    constexpr bool IsFloat() const { return (flags & kBlitFloatComponents) != 0; }
    constexpr bool IsHalf() const { return (flags & kBlitHalfComponents) != 0; }
    constexpr bool IsGrey() const { return (flags & kBlitGreyLayout) != 0; }
    // The mask of a channel by its index (blue, green, red, alpha).
    constexpr uint32_t Mask(int channel) const
    {
        return channel == kBlitBlue ? blueMask : channel == kBlitGreen ? greenMask
                                             : channel == kBlitRed     ? redMask
                                                                       : alphaMask;
    }
};

// Widths and top bits are derived, so they take no part in the comparison.
constexpr bool PixelFormatsEqual(const BlitPixelFormat& a, const BlitPixelFormat& b)
{
    return a.flags == b.flags && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

// The blitter's 32-bit working layout: bytes blue, green, red, alpha in memory.
inline constexpr BlitPixelFormat kBlitFormatBGRA32 =
    BlitPixelFormat::Make(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kBlitPackedChannels);
// The blitter's own 8-bit grey layout; no texture format produces it.
inline constexpr BlitPixelFormat kBlitFormatL8 = BlitPixelFormat::MakeGrey8(0xFF, 0);

// A view of pixels; it does not own them. Row r starts r * rowBytes after pixels.
struct BitmapView
{
    uint64_t width = 0;
    uint64_t height = 0;
    int64_t rowBytes = 0;
    BlitPixelFormat format{};
    uint8_t* pixels = nullptr;

    uint8_t* Row(uint64_t row) const { return pixels + int64_t(row) * rowBytes; }
    bool IsEmpty() const { return width == 0 || height == 0 || pixels == nullptr; }
};

// A bitmap that owns its block (from operator new[]): rows of width * bytes-per-pixel bytes and
// one spare pixel at the end. Its contents start undefined.
class ScratchBitmap : public BitmapView
{
public:
    ScratchBitmap(uint64_t width, uint64_t height, const BlitPixelFormat& format);
    ~ScratchBitmap();
    ScratchBitmap(const ScratchBitmap&) = delete;
    ScratchBitmap& operator=(const ScratchBitmap&) = delete;
};

// The argument of a row function. Positions and steps are 16.16 fixed point in source pixels,
// kept in 64 bits so that sources wider than 65535 pixels do not wrap.
struct BlitSpan
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* sourceBelow; // bilinear only
    uint64_t count;
    uint64_t xStart;
    uint64_t xStep;
    uint32_t yFraction; // bilinear only: low 16 bits of the row position
};

// 16.16 sampling positions along one axis (rows use heights in place of widths). Point samples
// sit at pixel centres.
inline void ComputePointSteps(uint64_t sourceSize, uint64_t destinationSize, uint64_t& start, uint64_t& step)
{
    step = (sourceSize << 16) / destinationSize;
    start = step / 2;
}

// A reduction samples between source pixels; an enlargement puts the first and last destination
// pixels exactly on the first and last source pixels. A sample at the last column or row only
// occurs with weight 0.
inline void ComputeBilinearSteps(uint64_t sourceSize, uint64_t destinationSize, uint64_t& start, uint64_t& step)
{
    if (destinationSize < sourceSize)
    {
        step = (sourceSize << 16) / destinationSize;
        start = step / 2 - 0x8000;
    }
    else
    {
        start = 0;
        step = ((sourceSize << 16) - 0x10000) / (destinationSize > 1 ? destinationSize - 1 : 1);
    }
}

// Per 8-bit value i: byte 0 = trunc(i * 0.114), byte 1 = trunc(i * 0.587), byte 2 = trunc(i * 0.299),
// byte 3 = 0, in single precision. The luminance of white is 254.
struct LuminanceTable
{
    uint8_t entries[256][4];
};

// Filled on first use; read-only afterwards and safe from any thread.
const LuminanceTable& GetLuminanceTable();

inline uint32_t Luminance8(const LuminanceTable& table, uint32_t red, uint32_t green, uint32_t blue)
{
    return uint32_t(table.entries[red][2]) + table.entries[green][1] + table.entries[blue][0];
}

// Little-endian pixel access for packed pixels of 1 to 4 bytes.
template<int Bytes>
inline uint32_t ReadPackedPixel(const uint8_t* p)
{
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    else if constexpr (Bytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template<int Bytes>
inline void WritePackedPixel(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    if constexpr (Bytes >= 2)
        p[1] = uint8_t(value >> 8);
    if constexpr (Bytes >= 3)
        p[2] = uint8_t(value >> 16);
    if constexpr (Bytes >= 4)
        p[3] = uint8_t(value >> 24);
}

uint32_t ReadPackedPixel(const uint8_t* p, uint32_t bytes);
void WritePackedPixel(uint8_t* p, uint32_t bytes, uint32_t value);
