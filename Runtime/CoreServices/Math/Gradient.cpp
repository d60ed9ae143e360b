/*
 * Evaluates a fixed-point colour ramp and flattens it into one table. Evaluate clamps the time to
 * the range of each kind of key, finds the enclosing segment and blends its two ends, colour first
 * and alpha over it. GetMergedKeys gathers the distinct times of both kinds, sorts them and calls
 * Evaluate at each, so one list of keys serves both.
 */
#include "Runtime/CoreServices/Math/Gradient.h"

#include <algorithm>
#include <cstring>

namespace
{
enum
{
    kMaxKeys = 8
};

// The 8-bit fraction (0..256) of time t on the segment of times that contains it, and that
// segment's right key; -1 when no segment ends at or after t.
int FindSegment(const uint16_t* times, int count, uint32_t t, uint32_t& fraction)
{
    for (int j = 1; j < count; ++j)
    {
        if (t <= times[j])
        {
            uint32_t d = uint32_t(times[j]) - times[j - 1];
            // Coinciding keys would divide by zero; t then equals the left time, so the fraction
            // is 0 and picks the left key.
            if (d == 0)
                d = 1;
            // For keys at 0 and 65535, t = 32768 gives 32768 after the division and 128 after the
            // shift, half of 256.
            fraction = (((t - times[j - 1]) << 16) / d) >> 8;
            return j;
        }
    }
    return -1;
}

uint32_t ClampTime(uint32_t t, const uint16_t* times, int count)
{
    return std::min<uint32_t>(times[count - 1], std::max<uint32_t>(times[0], t));
}
} // namespace

Gradient::Gradient()
{
    std::memset(m_Keys, 0, sizeof(m_Keys));
    std::memset(m_ColorTimes, 0, sizeof(m_ColorTimes));
    std::memset(m_AlphaTimes, 0, sizeof(m_AlphaTimes));
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
    m_NumColorKeys = m_NumAlphaKeys = 2;
}

ColorRGBA32 Gradient::Evaluate(uint32_t t) const
{
    // Stored counts above the eight slots are not trusted.
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);
    uint32_t color = 0xFFFFFFFFu;
    uint32_t fraction = 0;
    if (colorCount >= 2)
    {
        int j = FindSegment(m_ColorTimes, colorCount, ClampTime(t, m_ColorTimes, colorCount), fraction);
        if (j >= 0)
            color = Lerp32(m_Keys[j - 1].AsWord(), m_Keys[j].AsWord(), fraction);
    }
    if (alphaCount >= 2)
    {
        int j = FindSegment(m_AlphaTimes, alphaCount, ClampTime(t, m_AlphaTimes, alphaCount), fraction);
        if (j >= 0)
        {
            uint32_t a0 = m_Keys[j - 1].a;
            uint32_t a1 = m_Keys[j].a;
            // The unsigned difference may wrap and the mask undoes it: from 200 to 100 at fraction
            // 128 the sum is 2^24 + 150, which leaves 150.
            uint32_t alpha = (a0 + (((a1 - a0) * fraction) >> 8)) & 0xFFu;
            color = (color & 0x00FFFFFFu) | alpha << 24;
        }
    }
    return ColorRGBA32::FromWord(color);
}

void Gradient::GetMergedKeys(OptimizedGradient& out) const
{
    // Stored counts above the eight slots are not trusted.
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);

    uint32_t times[2 * kMaxKeys];
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = m_AlphaTimes[i];
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            // The last time fills the gap and j stays put, so the moved value is compared too.
            // This disturbs the order, hence the sort below.
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }
    std::sort(times, times + count);

    for (int m = 0; m < count; ++m)
    {
        float q = float(times[m]) / 65535.0f;
        if (q < 0.0f)
            q = 0.0f;
        const uint32_t t = q > 1.0f ? 65535u : uint32_t(q * 65535.0f + 0.5f);

        out.colors[m] = Evaluate(t).AsWord();
        out.times[m] = t;
    }
    for (int m = 1; m < count; ++m)
    {
        uint32_t d = out.times[m] - out.times[m - 1];
        // Adding 1 keeps the truncated quotient from falling short: a length of 65535 gives 257,
        // and 65535 * 257 is above 2^24.
        out.inverseDeltas[m] = 0x1000000u / (d == 0 ? 1u : d) + 1u;
    }
    out.count = uint32_t(count);
}
