#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/ParticleRandom.h"

TEST(XorShiftRandom, SeedingMatchesTheClosedForms)
{
    for (uint32_t seed : {0u, 1u, 4920u, 0x89abcdefu, 0xffffffffu})
    {
        SCOPED_TRACE(seed);
        XorShiftRandom random(seed);
        EXPECT_EQ(random.x, seed);
        EXPECT_EQ(random.y, seed * 1812433253u + 1u);
        EXPECT_EQ(random.z, seed * 88293849u + 1812433254u);
        EXPECT_EQ(random.w, seed * 1790253981u + 1900727103u);
    }
}

TEST(XorShiftRandom, DefaultIsTheSeedZeroState)
{
    XorShiftRandom random;
    EXPECT_EQ(random.x, 0u);
    EXPECT_EQ(random.y, 1u);
    EXPECT_EQ(random.z, 1812433254u);
    EXPECT_EQ(random.w, 1900727103u);

    // The first draw from that state, worked by hand: t = 0, w ^= w >> 19.
    EXPECT_EQ(random.Get(), 1900727103u ^ (1900727103u >> 19));
    EXPECT_EQ(random.x, 1u);
}

TEST(XorShiftRandom, FloatCoversBothEndsOfTheUnitRange)
{
    EXPECT_EQ(XorShiftRandom::FloatScale(), 1.1920930e-07f);
    EXPECT_GT(XorShiftRandom::FloatScale(), std::ldexp(1.0f, -23));
    EXPECT_EQ(XorShiftRandom::GetFloatFromWord(0x7fffffu), 1.0f);
    EXPECT_EQ(XorShiftRandom::GetFloatFromWord(0xff7fffffu), 1.0f);
    EXPECT_EQ(XorShiftRandom::GetFloatFromWord(0x00800000u), 0.0f);

    XorShiftRandom random(12345u);
    for (int i = 0; i < 10000; ++i)
    {
        const float f = random.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(XorShiftRandom, ColorByteIsTheFloatTimes256Floored)
{
    // Every masked value, with bits above the mask set too. The byte is bits 15 to 22; it equals
    // the float times 256 floored except where the float's rounding reaches the next 1/256 from
    // just below it (the 15 low bits all set), where it is one less.
    int roundedUp = 0;
    for (uint32_t m = 0; m <= 0x7fffffu; ++m)
    {
        const uint32_t word = m | 0xff800000u;
        const uint32_t floored = uint32_t(std::floor(XorShiftRandom::GetFloatFromWord(word) * 256.0f));
        ASSERT_EQ(RandomColorByte(word), m >> 15) << m;
        if (floored != m >> 15)
        {
            ASSERT_EQ(floored, (m >> 15) + 1) << m;
            ASSERT_EQ(m & 0x7fffu, 0x7fffu) << m;
            ++roundedUp;
        }
    }
    EXPECT_LT(roundedUp, 256);
    XorShiftRandom random(777u);
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t word = random.Get();
        if ((word & 0x7fffu) != 0x7fffu)
        {
            ASSERT_EQ(RandomColorByte(word), uint32_t(std::floor(XorShiftRandom::GetFloatFromWord(word) * 256.0f)));
        }
    }
}

TEST(ParticleRandom01, RepeatablePerSeedAndOffset)
{
    // Seed 0 with offset 0 is the first draw of the default state.
    XorShiftRandom fresh;
    EXPECT_EQ(ParticleRandom01(0u, 0u), fresh.GetFloat());

    const float a = ParticleRandom01(1234u, kParticleRandomOffsetStartSpeed);
    EXPECT_EQ(ParticleRandom01(1234u, kParticleRandomOffsetStartSpeed), a);
    // The sum wraps modulo 2^32.
    XorShiftRandom wrapped(1234u + uint32_t(-1767223837));
    EXPECT_EQ(a, wrapped.GetFloat());
    EXPECT_NE(ParticleRandom01(1235u, kParticleRandomOffsetStartSpeed), a);
    EXPECT_NE(ParticleRandom01(1234u, 1u), a);
}

TEST(ParticleRandom01, SeedCounterCountsUp)
{
    const uint32_t first = NextParticleSeed();
    EXPECT_GE(first, 4920u);
    EXPECT_EQ(NextParticleSeed(), first + 1);
}
