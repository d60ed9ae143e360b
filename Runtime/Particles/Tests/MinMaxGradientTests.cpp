/*
 * Pins the exact integer arithmetic of gradient evaluation: a time becomes a 16-bit number, keys
 * are blended with a weight out of 256, and a random byte then mixes the minimum and maximum
 * results. The cases compute the same steps independently and compare whole colours without
 * tolerance, so a change in rounding shows up. Further cases check that the evaluator fixed at one
 * time agrees with the gradient, how keys are merged, and which fields are stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Black to white in colour, opaque to clear in alpha, over the whole range.
Gradient Ramp()
{
    // The key counts are left as constructed; the tests rely on two colour keys and two alpha
    // keys.
    Gradient g;
    g.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.m_Keys[1] = ColorRGBA32(255, 200, 100, 0);
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    return g;
}

// One channel blended as the gradient's packed arithmetic does it.
uint8_t Blend(int from, int to, uint32_t w)
{
    // The shift rounds down for negative differences too, so rising and falling channels differ:
    // at w 128, 0 to 255 gives 127, while 255 to 0 gives 255 - 128 = 127 and not 128.
    return uint8_t(from + (((to - from) * int(w)) >> 8));
}
} // namespace

TEST(MinMaxGradient, NormalizedTimeAsSixteenBits)
{
    // Conversion rounds to nearest: 0.5 * 65535 is 32767.5 and becomes 32768, and 16383.75 becomes
    // 16384. Times outside 0 to 1 are clamped.
    const std::pair<float, uint32_t> cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 32768}, {1.0f, 65535}, {1.5f, 65535}, {0.25f, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(MinMaxGradient::NormalizedTimeToFixed(c.first), c.second) << c.first;
    // A time that is not a number reads as the start rather than an undefined conversion.
    EXPECT_EQ(MinMaxGradient::NormalizedTimeToFixed(std::nanf("")), 0u);
}

TEST(MinMaxGradient, GradientsBlendInFixedPoint)
{
    MinMaxGradient color;
    color.minMaxState = kMinMaxGradientGradient;
    color.maxGradient = Ramp();
    for (uint32_t t : {0u, 1000u, 32768u, 40000u, 65535u})
    {
        SCOPED_TRACE(t);
        // w runs from 0 to 256 inclusive. At t 65535 the division gives 65536 and w is 256, so the
        // last key is reached exactly; at 32768 w is 128. The shift by 16 still fits 32 bits for
        // the largest t.
        const uint32_t w = ((t << 16) / 65535u) >> 8;
        EXPECT_EQ(color.EvaluateFixed(t, 0), ColorRGBA32(Blend(0, 255, w), Blend(0, 200, w), Blend(0, 100, w), Blend(255, 0, w)));
    }
    EXPECT_EQ(color.Evaluate(1.0f, 0), ColorRGBA32(255, 200, 100, 0));

    // Times outside the keys take the end keys.
    color.maxGradient.m_ColorTimes[0] = 10000;
    color.maxGradient.m_ColorTimes[1] = 20000;
    EXPECT_EQ(color.EvaluateFixed(5000, 0).r, 0);
    EXPECT_EQ(color.EvaluateFixed(30000, 0).r, 255);

    // Built in memory with fewer than two colour keys: white.
    Gradient one;
    one.m_Keys[0] = ColorRGBA32(10, 20, 30, 255);
    one.m_NumColorKeys = 1;
    color.maxGradient = one;
    // The single key's own colour (10, 20, 30) is not used.
    EXPECT_EQ(color.EvaluateFixed(30000, 0), ColorRGBA32(255, 255, 255, 255));
}

TEST(MinMaxGradient, RandomPicksUseThePackedByteBlend)
{
    MinMaxGradient color;
    color.minColor = ColorRGBA32(10, 20, 30, 40);
    color.maxColor = ColorRGBA32(210, 120, 230, 240);
    // In the state a new object starts with, the maximum colour is returned whatever the time and
    // byte.
    EXPECT_EQ(color.EvaluateFixed(100, 77), color.maxColor);

    color.minMaxState = kMinMaxGradientTwoColors;
    EXPECT_EQ(color.EvaluateFixed(100, 0), color.minColor);
    for (uint32_t k : {1u, 128u, 255u})
    {
        SCOPED_TRACE(k);
        // The byte is divided by 256, not 255, so even 255 stops short of the maximum: red is 10 +
        // 199 = 209, not 210.
        EXPECT_EQ(color.EvaluateFixed(100, k), ColorRGBA32(uint8_t(10 + (200 * k) / 256), uint8_t(20 + (100 * k) / 256),
                                                           uint8_t(30 + (200 * k) / 256), uint8_t(40 + (200 * k) / 256)));
    }

    color.minMaxState = kMinMaxGradientTwoGradients;
    color.maxGradient = Ramp();
    Gradient flat;
    // An all-zero minimum leaves just the maximum's share, so byte 128 must halve each channel of
    // top.
    flat.m_Keys[0] = flat.m_Keys[1] = ColorRGBA32(0, 0, 0, 0);
    color.minGradient = flat;
    const ColorRGBA32 top = color.maxGradient.Evaluate(65535);
    EXPECT_EQ(color.EvaluateFixed(65535, 0), ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(color.EvaluateFixed(65535, 128), ColorRGBA32(top.r / 2, top.g / 2, top.b / 2, top.a / 2));
}

TEST(MinMaxGradient, AtOneTimeGivesTheGradientsColourForEveryPick)
{
    MinMaxGradient gradient;
    gradient.maxGradient = Ramp();
    gradient.minGradient = Ramp();
    // The gradients differ at their first key only, so the blend matters for times before the end.
    gradient.minGradient.m_Keys[0] = ColorRGBA32(30, 60, 90, 120);
    gradient.minColor = ColorRGBA32(10, 200, 30, 255);
    gradient.maxColor = ColorRGBA32(250, 20, 130, 100);
    for (int16_t state : {kMinMaxGradientColor, kMinMaxGradientGradient, kMinMaxGradientTwoColors, kMinMaxGradientTwoGradients})
    {
        gradient.minMaxState = state;
        for (float t : {-0.5f, 0.0f, 0.31f, 0.5f, 1.0f, 2.0f})
        {
            const MinMaxGradientAtTime atTime(gradient, t);
            for (uint32_t byte : {0u, 1u, 77u, 128u, 255u})
                EXPECT_EQ(gradient.Evaluate(t, byte).AsWord(), atTime.Evaluate(byte).AsWord())
                    << "state " << state << " t " << t << " byte " << byte;
        }
    }
}

TEST(MinMaxGradient, MergedKeysOfTheMinimumOnlyForTwoGradients)
{
    MinMaxGradient color;
    color.maxGradient = Ramp();
    // Moving this colour key off the alpha key's time makes the merged list three keys long
    // instead of two.
    color.minGradient.m_ColorTimes[1] = 30000;
    OptimizedGradient max{}, min{};
    color.minMaxState = kMinMaxGradientGradient;
    color.GetMergedKeys(max, min);
    EXPECT_EQ(max.count, 2u);
    // min started zeroed, so a count of 0 means this state put no keys into it.
    EXPECT_EQ(min.count, 0u);
    color.minMaxState = kMinMaxGradientTwoGradients;
    color.GetMergedKeys(max, min);
    EXPECT_EQ(min.count, 3u);
}

TEST(MinMaxGradient, StoredFields)
{
    MinMaxGradient color;
    color.minMaxState = kMinMaxGradientTwoColors;
    color.minColor = ColorRGBA32(1, 2, 3, 4);
    StoredValue<MinMaxGradient> stored(color);
    EXPECT_EQ(stored.FieldNames(), (std::vector<std::string>{"maxGradient:GradientNEW", "minGradient:GradientNEW",
                                                             "minColor:ColorRGBA", "maxColor:ColorRGBA", "minMaxState:SInt16"}));
    MinMaxGradient back;
    stored.ReadChecked(back);
    EXPECT_EQ(back.minColor, color.minColor);
    EXPECT_EQ(back.minMaxState, kMinMaxGradientTwoColors);
}
