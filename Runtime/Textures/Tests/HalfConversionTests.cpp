/*
 * Checks the conversion between 32-bit floats and 16-bit halves in both directions, mostly through
 * bit patterns. Fixed cases pin rounding, overflow, denormals and NaN, and a sweep over the 65536
 * halves ties the two directions together. The last test calls the static conversion directly,
 * because it watches the floating-point status flags left behind.
 */
#include <bit>
#include <cfenv>
#include <cmath>
#include <gtest/gtest.h>

#include "Runtime/Textures/Blitter/HalfConversion.h"

namespace
{
struct FloatToHalfCase
{
    // Held as bits, since a decimal literal could not name a particular NaN payload.
    uint32_t floatBits;
    uint16_t half;
};

TEST(HalfConversion, FloatsRoundHalfUpOnTheMagnitude)
{
    const FloatToHalfCase cases[] = {
        {0x3F800000, 0x3C00}, // 1.0
        {0x3DCCCCCD, 0x2E66}, // 0.1
        {0x477FE000, 0x7BFF}, // 65504
        {0x477FF000, 0x7C00}, // 65520 rounds up to infinity
        {0xC77FF000, 0xFC00},
        {0x80000000, 0x0000}, // -0.0 loses its sign
        {0x33000000, 0x0001}, // 2^-25
        {0xB3000000, 0x8001}, // -2^-25
        {0x32800000, 0x0000}, // 2^-26
        {0xB2800000, 0x0000}, // -2^-26
        {0x38800000, 0x0400}, // 2^-14, smallest normal
        {0x387FF000, 0x0400}, // rounds up from the denormal range into the smallest normal
        {0x3F801000, 0x3C01}, // exactly half an ulp above 1.0 rounds up
        {0x3F800FFF, 0x3C00},
        {0x7F800000, 0x7C00}, // infinity
        {0xFF800000, 0xFC00},
        {0x7FC00000, 0x7E00}, // quiet NaN
        {0x7F800001, 0x7C00}, // NaN with payload only in the dropped bits becomes infinity
        {0xFF800001, 0xFC00},
        {0x5F800000, 0x7C00}, // 2^64 overflows
    };
    const HalfConversion& conversion = HalfConversion::Get();
    for (const FloatToHalfCase& c : cases)
        EXPECT_EQ(c.half, conversion.FloatToHalf(std::bit_cast<float>(c.floatBits))) << std::hex << c.floatBits;
}

TEST(HalfConversion, HalvesReadExactly)
{
    const HalfConversion& conversion = HalfConversion::Get();
    EXPECT_EQ(std::ldexp(1.0f, -24), conversion.HalfToFloat(0x0001));
    // Compared as bits because -0.0f == 0.0f would hide a lost sign; the NaN below needs it too,
    // as NaN equals nothing.
    EXPECT_EQ(0x80000000u, std::bit_cast<uint32_t>(conversion.HalfToFloat(0x8000)));
    EXPECT_EQ(0x7FC00000u, std::bit_cast<uint32_t>(conversion.HalfToFloat(0x7E00)));
    EXPECT_EQ(65504.0f, conversion.HalfToFloat(0x7BFF));
    EXPECT_EQ(-2.0f, conversion.HalfToFloat(0xC000));
    EXPECT_EQ(std::ldexp(1023.0f, -24), conversion.HalfToFloat(0x03FF));
}

TEST(HalfConversion, EveryHalfSurvivesARoundTripExceptNegativeZero)
{
    const HalfConversion& conversion = HalfConversion::Get();
    // The counter is 32 bits wide because a uint16_t would wrap from 65535 to 0 and the loop would
    // not end.
    for (uint32_t h = 0; h < 65536; ++h)
        ASSERT_EQ(h == 0x8000 ? 0u : h, conversion.FloatToHalf(conversion.HalfToFloat(uint16_t(h)))) << std::hex << h;
}

TEST(HalfConversion, OverflowRaisesTheFloatingPointOverflowFlag)
{
    // The flags are sticky, so they are cleared before each conversion; otherwise the overflow
    // from 65520 would still be set when 65504, the largest finite half, is checked.
    std::feclearexcept(FE_OVERFLOW);
    EXPECT_EQ(0x7C00, HalfConversion::ConvertSlow(0x477FF000));
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_OVERFLOW);
    EXPECT_EQ(0x7BFF, HalfConversion::ConvertSlow(0x477FE000));
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
}
}
