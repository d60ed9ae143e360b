/*
 * Checks the colour maths against tables and closed-form values: merging of gradient keys,
 * byte-wise colour blending, float to half conversion and second-order spherical harmonics. Packed
 * colours and halves are compared as exact bit patterns, while most harmonics results get a small
 * tolerance. The expected harmonics are worked out in double precision from the basis constants,
 * so they do not lean on the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/Gradient.h"
#include "Runtime/CoreServices/Math/HalfFloat.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"

TEST(ColorGradient, DefaultGradientMergedKeys)
{
    Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_Keys[2].AsWord(), 0u);
    OptimizedGradient table;
    gradient.GetMergedKeys(table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 65535u);
    EXPECT_EQ(table.colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(table.colors[1], 0xFFFFFFFFu);
    // 0x1000000 / 65535 is 256 in integer division, and one is added. Entry 0 has no key before
    // it, so no delta is checked there.
    EXPECT_EQ(table.inverseDeltas[1], 257u);
}

TEST(ColorGradient, MergedKeysTable)
{
    struct Case
    {
        const char* name;
        int colorKeys;
        uint16_t colorTimes[3];
        // One slot serves two keys: its low three bytes are the colour of colour key i, its top
        // byte the alpha of alpha key i, and each has its own time.
        uint32_t keys[3];
        int alphaKeys;
        uint16_t alphaTimes[3];
        uint32_t expectedCount;
        uint32_t expectedTimes[5];
        uint32_t expectedColors[5];
    };
    // In the first case the key at 32768 takes its colour 00FF00 from slot 1, while its alpha lies
    // halfway between FF at time 0 and 80 at 65535: 191.5, truncated to BF. In the last case both
    // colour keys sit at 100 and the first one's colour is expected right up to 65535.
    const Case cases[] = {
        {"colour and alpha keys share times",
         3,
         {0, 32768, 65535},
         {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u},
         2,
         {0, 65535},
         3,
         {0, 32768, 65535},
         {0xFF0000FFu, 0xBF00FF00u, 0x80FF0000u}},
        {"alpha key between colour keys",
         2,
         {0, 65535},
         {0xFF000000u, 0x00FFFFFFu, 0x80000000u},
         3,
         {0, 16384, 65535},
         3,
         {0, 16384, 65535},
         {0xFF000000u, 0x003F3F3Fu, 0x80FFFFFFu}},
        {"one colour key stays white",
         1,
         {0, 0, 0},
         {0x10203040u, 0, 0},
         2,
         {0, 65535},
         2,
         {0, 65535},
         {0x10FFFFFFu, 0x00FFFFFFu}},
        {"duplicate times merge",
         2,
         {100, 100},
         {0xFF0000FFu, 0xFF00FF00u},
         2,
         {100, 65535},
         2,
         {100, 65535},
         {0xFF0000FFu, 0xFF0000FFu}},
    };
    for (const Case& c : cases)
    {
        Gradient gradient;
        gradient.m_NumColorKeys = uint8_t(c.colorKeys);
        gradient.m_NumAlphaKeys = uint8_t(c.alphaKeys);
        // All three slots are filled whatever the counts say; the merge has to ignore those beyond
        // each count.
        for (int i = 0; i < 3; ++i)
        {
            gradient.m_Keys[i] = ColorRGBA32::FromWord(c.keys[i]);
            gradient.m_ColorTimes[i] = c.colorTimes[i];
            gradient.m_AlphaTimes[i] = c.alphaTimes[i];
        }
        OptimizedGradient table;
        gradient.GetMergedKeys(table);
        ASSERT_EQ(table.count, c.expectedCount) << c.name;
        for (uint32_t m = 0; m < table.count; ++m)
        {
            EXPECT_EQ(table.times[m], c.expectedTimes[m]) << c.name << " time " << m;
            EXPECT_EQ(table.colors[m], c.expectedColors[m]) << c.name << " colour " << std::hex << table.colors[m];
            if (m > 0)
            {
                // Merged times rise strictly, so the delta is never zero. From 0 to 32768 the
                // entry is 16777216 / 32768 + 1 = 513.
                const uint32_t delta = c.expectedTimes[m] - c.expectedTimes[m - 1];
                EXPECT_EQ(table.inverseDeltas[m], 0x1000000u / delta + 1) << c.name;
            }
        }
    }
}

TEST(ColorGradient, KeyCountsBeyondTheSlotsAreNotTrusted)
{
    // Both counts exceed the eight slots filled below, so they must be limited before they index
    // the arrays. Colour and alpha times are equal in each slot and merge in pairs, leaving eight
    // entries from 0 to 56000.
    Gradient gradient;
    gradient.m_NumColorKeys = 200;
    gradient.m_NumAlphaKeys = 255;
    for (int i = 0; i < 8; ++i)
        gradient.m_ColorTimes[i] = gradient.m_AlphaTimes[i] = uint16_t(i * 8000);
    OptimizedGradient table;
    gradient.GetMergedKeys(table);
    EXPECT_EQ(table.count, 8u);
}

TEST(ColorGradient, Lerp32Fractions)
{
    // The fraction runs from 0 to 256, not 255, so that 256 gives the second colour exactly. At
    // 128 each byte is 255 × 128 / 256 = 127.5, truncated to 7F. The last case mixes rising and
    // falling bytes, which must not carry or borrow into their neighbours.
    EXPECT_EQ(Lerp32(0x00000000u, 0xFFFFFFFFu, 0), 0x00000000u);
    EXPECT_EQ(Lerp32(0x00000000u, 0xFFFFFFFFu, 256), 0xFFFFFFFFu);
    EXPECT_EQ(Lerp32(0x00000000u, 0xFFFFFFFFu, 128), 0x7F7F7F7Fu);
    EXPECT_EQ(Lerp32(0xFF804020u, 0x10204080u, 256), 0x10204080u);
}

TEST(ColorHalf, ConversionTable)
{
    struct Case
    {
        float value;
        // Compared as bits, so that 0x8000 for minus zero and 0x0000 for zero count as different;
        // as floats they would be equal.
        uint16_t expected;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF}, // truncated, not rounded up to infinity
        {65536.0f, 0x7C00},
        {1e10f, 0x7C00},
        {1.0009765625f, 0x3C01},
        {1.00146484375f, 0x3C01}, // halfway: truncation keeps the lower half
        {6.103515625e-05f, 0x0400}, // smallest normal half
        {3.0517578125e-05f, 0x0200}, // half denormal
        {5.9604644775390625e-08f, 0x0001}, // 2^-24
        {2.98023223876953125e-08f, 0x0000}, // 2^-25
        {-0.0f, 0x8000},
        {0.0f, 0x0000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
    };
    const HalfFloatTables& tables = GetHalfFloatTables();
    EXPECT_TRUE(tables.initialized);
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.expected) << c.value;

    // A NaN stays a NaN, even when its kept mantissa bits are zero.
    for (uint32_t bits : {0x7FC00000u, 0x7F800001u, 0xFF800100u})
    {
        float nan;
        std::memcpy(&nan, &bits, 4);
        // A half keeps only the top 10 of the 23 mantissa bits. The set bits of 0x7F800001 and
        // 0xFF800100 are all among the 13 dropped, so plain truncation would give a zero mantissa,
        // which means infinity.
        const uint16_t half = FloatToHalf(nan);
        EXPECT_EQ(half & 0x7C00, 0x7C00) << std::hex << bits;
        EXPECT_NE(half & 0x03FF, 0) << std::hex << bits;
    }
    HalfFloatTables rebuilt;
    HalfFloatTables::Initialize(rebuilt);
    EXPECT_EQ(std::memcmp(rebuilt.base, tables.base, sizeof(rebuilt.base)), 0);
}

namespace
{
// One factor for each of a channel's nine coefficients, applied when a raw basis coefficient is
// turned into its stored form. The directional light test writes the same numbers out by hand.
const float kK[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f,
                     -0.27313709f, 0.07884789f, -0.27313709f, 0.13656855f};
}

TEST(ColorSphericalHarmonics, AmbientDirectionalAndL1)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbient(ColorRGBA(1, 0, 0, 1));
    // Three channels of nine coefficients each. Ambient light is stored as the colour itself, in
    // the channel's first coefficient.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.sh[i], i == 0 ? 1.0f : 0.0f) << i;

    SphericalHarmonicsL2 light;
    light.SetZero();
    light.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBA(1, 1, 1, 1));
    for (int ch = 0; ch < 3; ++ch)
    {
        // For the direction (0, 1, 0) every basis function with a factor x or z vanishes. What is
        // left is the constant, y, z² − 1/3 = −1/3 in coefficient 6 and x² − y² = −1 in
        // coefficient 8.
        EXPECT_NEAR(light.Get(ch, 0), 2.956793f * 0.282094806f * 0.28209478f, 1e-6f);
        EXPECT_NEAR(light.Get(ch, 1), 2.956793f * -0.48860252f * -0.32573497f, 1e-6f);
        for (int i : {2, 3, 4, 5, 7})
            EXPECT_EQ(light.Get(ch, i), 0.0f) << i;
        EXPECT_NEAR(light.Get(ch, 6), 2.956793f * 0.94617468f * -0.33333334f * 0.07884789f, 1e-6f);
        EXPECT_NEAR(light.Get(ch, 8), 2.956793f * 0.54627424f * -1.0f * 0.13656855f, 1e-6f);
    }

    // Each vector holds one channel, but its components do not map to the coefficients in order:
    // they go to 0, 3, 1 and 2. Channel 1 thus puts 5, 6, 7, 8 into coefficients 0, 3, 1, 2, and
    // those from 4 up are zero.
    const Vector4f l1[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    SphericalHarmonicsL2 fromL1 = SphericalHarmonicsL2::FromL1(l1);
    EXPECT_EQ(fromL1.Get(1, 0), 5.0f);
    EXPECT_EQ(fromL1.Get(1, 3), 6.0f);
    EXPECT_EQ(fromL1.Get(1, 1), 7.0f);
    EXPECT_EQ(fromL1.Get(1, 2), 8.0f);
    EXPECT_EQ(fromL1.Get(2, 4), 0.0f);

    // Coefficient 2 of channel 2 comes from the last component, 12: half of it gives 6, and adding
    // the unweighted set makes 18.
    SphericalHarmonicsL2 sum = sh;
    sum.AddWeightedL1(l1, 0.5f);
    EXPECT_EQ(sum.Get(0, 0), 1.5f);
    EXPECT_EQ(sum.Get(2, 2), 6.0f);
    sum += fromL1;
    EXPECT_EQ(sum.Get(2, 2), 18.0f);
}

TEST(ColorSphericalHarmonics, LinearToGammaTable)
{
    // Zero stays zero.
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    zero.ConvertLinearToGamma();
    for (float v : zero.sh)
        EXPECT_EQ(v, 0.0f);

    // A constant function is mapped through the cubic pointwise: v = a·Y0.
    const double y0 = 0.28209479;
    // There is no constant term, so zero maps to zero. For ambient 1 the function value is 0.2821,
    // the cubic gives about 0.5023, and dividing by y0 again makes the stored value about 1.780.
    auto cubic = [](double v) { return 2.3 * v - 2.05455 * v * v + 0.754545 * v * v * v; };
    for (float ambient : {0.25f, 1.0f, 3.0f})
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.AddAmbient(ColorRGBA(ambient, ambient * 0.5f, 0, 1));
        sh.ConvertLinearToGamma();
        EXPECT_NEAR(sh.Get(0, 0), cubic(ambient * y0) / y0, 1e-4) << ambient;
        EXPECT_NEAR(sh.Get(1, 0), cubic(ambient * 0.5 * y0) / y0, 1e-4) << ambient;
        EXPECT_EQ(sh.Get(2, 0), 0.0f);
        EXPECT_NEAR(sh.Get(0, 4), 0.0f, 1e-6f);
    }

    // A linear function in y: F⊗F reaches the constants 0.28209479, -0.12615663 and -0.21850969.
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    const float stored = 0.4f;
    sh.Get(0, 1) = stored;
    sh.ConvertLinearToGamma();
    // Undoes the storage scaling: 0.33820426 is the reciprocal of t below, so 0.4 becomes about
    // −0.4153.
    const double f1 = stored * 0.33820426 / kK[1];
    // Squaring a function of y alone leaves only coefficients 0, 6 and 8; multiplying by the
    // function once more brings the cube back to coefficient 1.
    const double g0 = 0.28209479 * f1 * f1, g6 = -0.12615663 * f1 * f1, g8 = -0.21850969 * f1 * f1;
    const double h1 = f1 * (0.28209479 * g0 + -0.12615663 * g6 + -0.21850969 * g8);
    const double t = 2.956793;
    // Even coefficients come from the squared term only, odd ones from the linear and cubic terms.
    // Coefficient 0 has its own scale, which cancels kK[0], in line with ambient light being
    // stored unscaled.
    EXPECT_NEAR(sh.Get(0, 0), -2.05455 * g0 * kK[0] * 3.5449078, 1e-5);
    EXPECT_NEAR(sh.Get(0, 1), (0.754545 * h1 + 2.3 * f1) * kK[1] * t, 1e-5);
    EXPECT_NEAR(sh.Get(0, 6), -2.05455 * g6 * kK[6] * t, 1e-5);
    EXPECT_NEAR(sh.Get(0, 8), -2.05455 * g8 * kK[8] * t, 1e-5);
    for (int i : {2, 3, 4, 5, 7})
        EXPECT_NEAR(sh.Get(0, i), 0.0f, 1e-6f) << i;
    // Each channel is converted on its own, so one that was zero stays exactly zero.
    EXPECT_EQ(sh.Get(1, 1), 0.0f);
}
