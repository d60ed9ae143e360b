/*
 * Builds lookup tables indexed by a float's exponent byte, pairing the half's exponent bits with
 * the shift that trims the mantissa.
 */
#include "Runtime/CoreServices/Math/HalfFloat.h"

void HalfFloatTables::Initialize(HalfFloatTables& tables)
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        if (e < -24)
        {
            // A shift of 24 clears the whole 23-bit mantissa.
            tables.base[i] = 0x0000;
            tables.shift[i] = 24;
        }
        else if (e < -14)
        {
            // Subnormal half: the base holds the implicit leading one, so e = -15 gives 0x0200 and
            // shift 14.
            tables.base[i] = uint16_t(0x0400 >> (-e - 14));
            tables.shift[i] = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            tables.base[i] = uint16_t((e + 15) << 10);
            tables.shift[i] = 13;
        }
        else if (e < 128)
        {
            tables.base[i] = 0x7C00;
            tables.shift[i] = 24;
        }
        else
        {
            // Infinity and NaN keep their top ten mantissa bits.
            tables.base[i] = 0x7C00;
            tables.shift[i] = 13;
        }
    }
    tables.initialized = true;
}

const HalfFloatTables& GetHalfFloatTables()
{
    static const HalfFloatTables s_Tables = [] {
        HalfFloatTables tables;
        HalfFloatTables::Initialize(tables);
        return tables;
    }();
    return s_Tables;
}
