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
};

static_assert(offsetof(Gradient, m_ColorTimes) == 32 && offsetof(Gradient, m_AlphaTimes) == 48 &&
              offsetof(Gradient, m_NumColorKeys) == 64 && offsetof(Gradient, m_NumAlphaKeys) == 65);
