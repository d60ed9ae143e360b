#pragma once

#include <cstdint>
#include <cstring>

// Table-driven float-to-half conversion: the mantissa is truncated, not rounded.
struct HalfFloatTables
{
    uint16_t base[256];
    uint8_t shift[256];
    bool initialized;

    static void Initialize(HalfFloatTables& tables);
};

// The process-wide tables, built on first use (thread-safe).
const HalfFloatTables& GetHalfFloatTables();

inline uint16_t FloatToHalf(const HalfFloatTables& tables, float value)
{
    uint32_t b;
    std::memcpy(&b, &value, sizeof(b));
    const uint32_t exponent = (b >> 23) & 0xFF;
    uint32_t half = tables.base[exponent] | ((b >> 16) & 0x8000) | ((b & 0x7FFFFF) >> tables.shift[exponent]);
    // A NaN whose kept mantissa bits are all zero would read as infinity; keep it a NaN.
    if (exponent == 0xFF && (b & 0x7FFFFF) != 0 && (half & 0x3FF) == 0)
        half |= 0x200;
    return uint16_t(half);
}

inline uint16_t FloatToHalf(float value)
{
    return FloatToHalf(GetHalfFloatTables(), value);
}
