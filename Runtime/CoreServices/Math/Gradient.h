#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"

// The integer table per-particle colour evaluation reads: colours at the merged key times and
// reciprocal segment lengths scaled by 2^24 (entry m >= 1; entry 0 is not written).
struct OptimizedGradient
{
    uint32_t colors[16];
    uint32_t times[16];
    uint32_t inverseDeltas[16];
    uint32_t count;
};

static_assert(sizeof(OptimizedGradient) == 49 * 4);

// A colour ramp of up to eight colour keys (r, g, b of m_Keys) and eight alpha keys (a of the same
// words). Times are fixed point, 0 is 0.0 and 65535 is 1.0, expected in ascending order.
struct Gradient
{
    ColorRGBA32 m_Keys[8];
    uint16_t m_ColorTimes[8];
    uint16_t m_AlphaTimes[8];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Two white, opaque keys of each kind at 0 and 65535.
    Gradient();

    void GetMergedKeys(OptimizedGradient& out) const;
    // The colour at fixed-point time t (0 to 65535), blended in 8-bit steps: the colour keys give
    // r, g, b (and a), at least two alpha keys override a. Fewer than two colour keys give opaque
    // white.
    ColorRGBA32 Evaluate(uint32_t t) const;

    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                       "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3",
                                                       "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], 1);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 1);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 1);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 1);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 1);
        transfer.Align();
        if (transfer.IsReading())
            CompleteKeysAfterRead();
    }

private:
    // Fewer than two keys of a kind become a constant ramp of key 0 over the whole range.
    void CompleteKeysAfterRead()
    {
        if (m_NumColorKeys < 2)
        {
            m_NumColorKeys = 2;
            m_Keys[1] = ColorRGBA32(m_Keys[0].r, m_Keys[0].g, m_Keys[0].b, m_Keys[1].a);
            m_ColorTimes[0] = 0;
            m_ColorTimes[1] = 65535;
        }
        if (m_NumAlphaKeys < 2)
        {
            m_NumAlphaKeys = 2;
            m_Keys[1].a = m_Keys[0].a;
            m_AlphaTimes[0] = 0;
            m_AlphaTimes[1] = 65535;
        }
    }
};

static_assert(offsetof(Gradient, m_ColorTimes) == 32 && offsetof(Gradient, m_AlphaTimes) == 48 &&
              offsetof(Gradient, m_NumColorKeys) == 64 && offsetof(Gradient, m_NumAlphaKeys) == 65);
