/*
 * Builds the lookup tables for half and float conversion and handles the float values that need
 * rounding care or fall outside the normal half range. The tables are filled once, when the shared
 * instance is first requested. Rebiasing uses 112, the difference between the exponent biases 127
 * and 15.
 */
#include "Runtime/Textures/Blitter/HalfConversion.h"

namespace
{
// Raises the overflow condition the way a hardware conversion would; volatile keeps the
// compiler from dropping the multiplications.
void RaiseFloatOverflow()
{
    // The second squaring already exceeds the float range: 1e10, 1e20, then infinity.
    volatile float value = 1e10f;
    for (int i = 0; i < 10; ++i)
        value = value * value;
}
}

const HalfConversion& HalfConversion::Get()
{
    static const HalfConversion conversion;
    return conversion;
}

HalfConversion::HalfConversion()
{
    InitTables();
}

void HalfConversion::InitTables()
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t sign = (h >> 15) << 31;
        const uint32_t exponent = (h >> 10) & 0x1F;
        uint32_t mantissa = h & 0x3FF;
        if (exponent == 31)
            m_HalfToFloat[h] = sign | 0x7F800000 | mantissa << 13;
        else if (exponent != 0)
            m_HalfToFloat[h] = sign | (exponent + 112) << 23 | mantissa << 13;
        else if (mantissa == 0)
            m_HalfToFloat[h] = sign;
        else
        {
            // Normalises a subnormal: mantissa 1 takes nine shifts to reach 0x200, giving exponent
            // 103, which is 2^-24.
            uint32_t shifts = 0;
            while ((mantissa & 0x200) == 0)
            {
                mantissa <<= 1;
                ++shifts;
            }
            m_HalfToFloat[h] = sign | (112 - shifts) << 23 | ((mantissa << 1) & 0x3FF) << 13;
        }
    }
    for (uint32_t i = 0; i < 512; ++i)
    {
        const uint32_t sign = i >> 8;
        const uint32_t exponent = i & 0xFF;
        // Half exponent 30 is left at 0 as well, because rounding there can carry into infinity. A
        // filled entry is never 0, as its exponent is at least 1.
        m_Exponent[i] = exponent >= 113 && exponent <= 141 ? uint16_t(sign << 15 | (exponent - 112) << 10) : 0;
    }
}

uint16_t HalfConversion::ConvertSlow(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000;
    int32_t exponent = int32_t((bits >> 23) & 0xFF) - 112;
    uint32_t mantissa = bits & 0x7FFFFF;

    if (exponent <= 0)
    {
        if (exponent < -10)
            return 0;
        // Restores the implicit leading bit before shifting. A rounding carry out of the mantissa
        // correctly becomes exponent 1.
        mantissa = (mantissa | 0x800000) >> (1 - exponent);
        if (mantissa & 0x1000)
            mantissa += 0x2000;
        return uint16_t(sign | (mantissa >> 13));
    }
    if (exponent == 143)
    {
        if (mantissa == 0)
            return uint16_t(sign | 0x7C00);
        // A NaN whose payload lies only in the 13 dropped bits becomes infinity.
        return uint16_t(sign | 0x7C00 | (mantissa >> 13));
    }
    if (mantissa & 0x1000)
    {
        // Bit 12 is the highest dropped bit, so ties round away from zero. For 65520 the mantissa
        // 0x7FF000 carries over, the exponent goes from 30 to 31, and the result is infinity.
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            exponent += 1;
        }
    }
    if (exponent > 30)
    {
        RaiseFloatOverflow();
        return uint16_t(sign | 0x7C00);
    }
    return uint16_t(sign | uint32_t(exponent) << 10 | (mantissa >> 13));
}
