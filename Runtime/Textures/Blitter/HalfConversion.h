#pragma once

#include <cstdint>
#include <cstring>

// The blitter's conversion between IEEE 754 half and single precision. Float to half rounds the
// dropped mantissa bits half up on the magnitude (the foundation's HalfFloatTables truncates and
// serves other callers; the two are never mixed). Zero and values below 2^-25 become +0.
class HalfConversion
{
public:
    // Filled once, on first use; read-only afterwards and safe from any thread.
    static const HalfConversion& Get();

    float HalfToFloat(uint16_t half) const
    {
        float value;
        std::memcpy(&value, &m_HalfToFloat[half], sizeof(value));
        return value;
    }

    uint16_t FloatToHalf(float value) const
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        if ((bits & 0x7FFFFFFF) == 0)
            return 0;
        const uint16_t base = m_Exponent[bits >> 23];
        if (base != 0)
            return uint16_t(base + (((bits & 0x7FFFFF) + 0x1000) >> 13));
        return ConvertSlow(bits);
    }

    // Zero, tiny, huge and non-finite values. An overflow to infinity raises the floating-point
    // overflow condition.
    static uint16_t ConvertSlow(uint32_t bits);

private:
    HalfConversion();
    void InitTables();

    uint32_t m_HalfToFloat[65536];
    // Indexed by sign and biased exponent: the half's sign and exponent fields for float exponents
    // 113 to 141, else 0.
    uint16_t m_Exponent[512];
};
