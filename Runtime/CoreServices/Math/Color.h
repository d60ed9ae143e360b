#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Math/ValueTransfer.h"

struct ColorRGBA
{
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR),
                                                                             g(inG),
                                                                             b(inB),
                                                                             a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AddValueMetaFlag(transfer, kVectorValueMetaFlag);
        transfer.Transfer(r, "r", 1);
        transfer.Transfer(g, "g", 1);
        transfer.Transfer(b, "b", 1);
        transfer.Transfer(a, "a", 1);
    }
};

// r is the lowest-addressed byte: read as a little-endian word, r is bits 0-7 and a bits 24-31.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR),
                                                                                g(inG),
                                                                                b(inB),
                                                                                a(inA) {}
    static constexpr ColorRGBA32 FromWord(uint32_t word)
    {
        return ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }
    constexpr uint32_t AsWord() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    // Per channel: below 0 (or NaN) gives 0, above 1 gives 255, otherwise value * 255 + 0.5 truncated.
    static void FromFloat(ColorRGBA32& destination, const ColorRGBA& source)
    {
        destination = ColorRGBA32(ChannelFromFloat(source.r), ChannelFromFloat(source.g), ChannelFromFloat(source.b),
                                  ChannelFromFloat(source.a));
    }
    static uint8_t ChannelFromFloat(float value)
    {
        if (!(value >= 0.0f))
            return 0;
        if (value > 1.0f)
            return 255;
        return uint8_t(value * 255.0f + 0.5f);
    }
    bool operator==(const ColorRGBA32& c) const { return AsWord() == c.AsWord(); }

    // Stored as one 32-bit word holding the four bytes in memory order, under the float colour's
    // type name. A file of the other byte order also stores the bytes in memory order, so a read
    // that reversed the word as a number reverses it back.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Reversed on both sides of the read, so that a word the read leaves alone stays as it was.
        const bool reverse = transfer.IsReading() && (transfer.GetFlags() & kSwapEndianTransferFlag) != 0;
        uint32_t word;
        std::memcpy(&word, this, sizeof(word));
        if (reverse)
            word = __builtin_bswap32(word);
        transfer.Transfer(word, "rgba", 1);
        if (reverse)
            word = __builtin_bswap32(word);
        if (transfer.IsReading())
            std::memcpy(this, &word, sizeof(word));
    }
};

static_assert(sizeof(ColorRGBA) == 16, "ColorRGBA is serialized and passed to scripts by layout");
static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is serialized as one 32-bit word");

// Per-channel blend of two colour words by an 8-bit fraction f (0..256), two channels per operation.
inline uint32_t Lerp32(uint32_t c0, uint32_t c1, uint32_t f)
{
    uint32_t rb0 = c0 & 0x00FF00FFu;
    uint32_t d = ((c1 & 0x00FF00FFu) - rb0) * f;
    uint32_t red = (c0 + (d >> 8)) & 0xFFu;
    uint32_t blue = (rb0 + (d >> 8)) & 0x00FF0000u;
    uint32_t ga0 = c0 & 0xFF00FF00u;
    uint32_t e = ((c1 >> 8) & 0x00FF00FFu) - (ga0 >> 8);
    uint32_t ga = e * f + ga0;
    uint32_t green = ga & 0x0000FF00u;
    uint32_t alpha = ga >> 24;
    return red | green | blue | alpha << 24;
}
