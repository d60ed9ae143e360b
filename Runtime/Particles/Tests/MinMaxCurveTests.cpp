/*
 * Checks that a curve value comes out the same whichever way it is evaluated: from the polynomial
 * form BuildCurves makes when the keys allow it, or from the animation curves otherwise. Two
 * helpers supply keys that fit the form and keys that do not, and several cases run over both.
 * Expected values come from the plain curves, from a numeric integration or from a direct Evaluate
 * call. The built forms are separate data from the keys, so cases that change keys or state and
 * then rely on the forms call BuildCurves again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// A curve of four keys fits no two-segment form, so it evaluates through the animation curves.
std::vector<Keyframe> FourKeys(float base)
{
    // base shifts every key by the same amount, so two calls give one shape at two heights: base 2
    // gives 2, 3, 1, 2.5 and base -1 gives -1, 0, -2, -0.5.
    return {Key(0.0f, base), Key(0.3f, base + 1.0f, 2.0f, 2.0f), Key(0.6f, base - 1.0f), Key(1.0f, base + 0.5f)};
}

// Returns a built curve in the two-curve state with scalar 2. With optimized set, the maximum has
// one segment and the minimum two, which fit the polynomial form; otherwise both have three. The
// build has to follow the keys, and its result is checked so that a caller cannot end up testing
// the other evaluation path unnoticed.
MinMaxCurve TwoCurves(bool optimized)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveTwoCurves;
    curve.scalar = 2.0f;
    if (optimized)
    {
        SetKeys(curve.maxCurve, {Key(0.0f, 1.0f, 0.0f, 1.0f), Key(1.0f, 3.0f)});
        SetKeys(curve.minCurve, {Key(0.0f, -1.0f), Key(0.5f, 0.0f), Key(1.0f, -2.0f)});
    }
    else
    {
        SetKeys(curve.maxCurve, FourKeys(2.0f));
        SetKeys(curve.minCurve, FourKeys(-1.0f));
    }
    EXPECT_EQ(curve.BuildCurves(), optimized);
    return curve;
}
} // namespace

TEST(MinMaxCurve, Defaults)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.minMaxState, kMinMaxCurveScalar);
    EXPECT_FALSE(curve.isOptimized);
    // The key counts are asserted because the line after each one indexes key 1.
    ASSERT_EQ(curve.maxCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.maxCurve.GetKey(1).value, 1.0f);
    ASSERT_EQ(curve.minCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.minCurve.GetKey(1).value, 0.0f);
    EXPECT_EQ(curve.maxCurve.GetPreInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.minCurve.GetPostInfinity(), kCurveWrapClamp);
    // The forms are built from the defaults at once.
    EXPECT_EQ(curve.polyMax.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(curve.Evaluate(0.3f, 0.7f), 1.0f);
}

TEST(MinMaxCurve, EvaluatesEveryStateWithAndWithoutThePolynomialForm)
{
    for (bool optimized : {true, false})
    {
        SCOPED_TRACE(optimized);
        MinMaxCurve curve = TwoCurves(optimized);
        AnimationCurve max = curve.maxCurve, min = curve.minCurve;
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            for (float r : {0.0f, 0.3f, 1.0f})
            {
                SCOPED_TRACE(testing::Message() << "t " << t << " r " << r);
                curve.minMaxState = kMinMaxCurveTwoCurves;
                // r is the weight of the maximum curve. With the optimized keys at t 0 and r 0.3
                // this is 0.3 * 1 * 2 + 0.7 * -1 * 2 = -0.8.
                EXPECT_NEAR(curve.Evaluate(t, r), r * max.Evaluate(t) * 2.0f + (1.0f - r) * min.Evaluate(t) * 2.0f, 1e-4f);
                curve.minMaxState = kMinMaxCurveScalar;
                EXPECT_EQ(curve.Evaluate(t, r), 2.0f);
                curve.minMaxState = kMinMaxCurveTwoScalars;
                // Two scalars live in the first key of each curve, so the expected value does not
                // depend on t.
                EXPECT_FLOAT_EQ(curve.Evaluate(t, r), (1.0f - r) * min.GetKey(0).value * 2.0f + r * max.GetKey(0).value * 2.0f);
            }
        }
    }

    // One curve: r plays no part.
    MinMaxCurve single = TwoCurves(true);
    single.minMaxState = kMinMaxCurveCurve;
    // The helper built the forms for two curves, so they are built again for the one-curve state.
    ASSERT_TRUE(single.BuildCurves());
    for (float r : {0.0f, 0.5f, 1.0f})
        EXPECT_NEAR(single.Evaluate(0.7f, r), single.maxCurve.Evaluate(0.7f) * 2.0f, 1e-5f);
    MinMaxCurve slow = TwoCurves(false);
    slow.minMaxState = kMinMaxCurveCurve;
    EXPECT_FALSE(slow.BuildCurves());
    EXPECT_NEAR(slow.Evaluate(0.7f, 0.2f), slow.maxCurve.Evaluate(0.7f) * 2.0f, 1e-6f);
}

TEST(MinMaxCurve, AtOneTimeGivesTheCurvesValueBitForBitForEveryPick)
{
    for (bool optimized : {true, false})
    {
        for (int16_t state : {kMinMaxCurveScalar, kMinMaxCurveCurve, kMinMaxCurveTwoCurves, kMinMaxCurveTwoScalars})
        {
            MinMaxCurve curve = TwoCurves(optimized);
            curve.minMaxState = state;
            curve.scalar = 1.7f;
            // State and scalar changed after the helper's build, so the forms are refreshed before
            // both evaluators read them.
            curve.BuildCurves();
            for (float t : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
            {
                const MinMaxCurveAtTime atTime(curve, t);
                for (float r : {0.0f, 0.001f, 0.3f, 0.999f, 1.0f})
                {
                    const float expected = curve.Evaluate(t, r);
                    const float value = atTime.Evaluate(r);
                    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as
                    // floats but fail here.
                    EXPECT_EQ(0, std::memcmp(&expected, &value, sizeof(float)))
                        << "optimized " << optimized << " state " << state << " t " << t << " r " << r;
                }
            }
        }
    }
}

TEST(MinMaxCurve, TwoConstantsReadOnlyTheFirstKeys)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveTwoScalars;
    SetKeys(curve.maxCurve, FourKeys(4.0f));
    SetKeys(curve.minCurve, FourKeys(2.0f));
    // The time 0.9 must not matter: first keys 2 and 4 at r 0.25 give 1.5 + 1 = 2.5.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.9f, 0.25f), 0.75f * 2.0f + 0.25f * 4.0f);
    // A stored curve without keys counts as 0 rather than being read past its end.
    curve.minCurve.GetKeys().clear();
    // With the minimum counted as 0, only the maximum's share is left: 0.25 * 4 = 1.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.9f, 0.25f), 1.0f);
}

TEST(MinMaxCurve, FindMinMaxCoversBothCurvesInRandomStates)
{
    MinMaxCurve curve;
    curve.scalar = 3.0f;
    SetKeys(curve.maxCurve, {Key(0.0f, 0.5f), Key(1.0f, 2.0f)});
    SetKeys(curve.minCurve, {Key(0.0f, -1.0f), Key(1.0f, 0.0f)});
    curve.minMaxState = kMinMaxCurveCurve;
    // The first two components are the lowest and highest value after scaling: 0.5 * 3 and 2 * 3.
    // The minimum curve, which reaches -1, must not widen the range until the state uses it.
    EXPECT_EQ(curve.FindMinMax(), Vector3f(1.5f, 6.0f, 2.0f));
    curve.minMaxState = kMinMaxCurveTwoCurves;
    EXPECT_EQ(curve.FindMinMax(), Vector3f(-3.0f, 6.0f, 2.0f));
}

TEST(MinMaxCurve, IntegratedRangesCoverBothFormsEitherWay)
{
    for (bool optimized : {true, false})
    {
        SCOPED_TRACE(optimized);
        MinMaxCurve curve = TwoCurves(optimized);
        std::pair<float, float> once, twice;
        ASSERT_TRUE(curve.FindMinMaxIntegrated(once));
        ASSERT_TRUE(curve.FindMinMaxDoubleIntegrated(twice));

        // Reference: both curves integrated numerically, sampled finely (twice: at the 20 samples).
        float low = 0.0f, high = 0.0f, low2 = 0.0f, high2 = 0.0f;
        // low and high start at 0 and are shared by both curves, so each range includes the
        // starting point and is the union over the two curves.
        for (AnimationCurve* c : {&curve.maxCurve, &curve.minCurve})
        {
            double sum = 0.0, sum2 = 0.0;
            const int n = 20000;
            for (int i = 1; i <= n; ++i)
            {
                const double t = double(i) / n;
                const double f = c->Evaluate(float(t - 0.5 / n)) * 2.0;
                // sum2 has to be advanced before sum, because it needs the first integral at the
                // start of the step. The second term is what a constant f adds within the step, f
                // * h * h / 2 with h = 1 / n.
                sum2 += sum / n + f / (2.0 * n * n);
                sum += f / n;
                low = std::min(low, float(sum));
                high = std::max(high, float(sum));
                // The double integral is compared only at every 1000th of the 20000 steps, which
                // gives the 20 samples.
                if (i % (n / 20) == 0)
                {
                    low2 = std::min(low2, float(sum2));
                    high2 = std::max(high2, float(sum2));
                }
            }
        }
        EXPECT_NEAR(once.first, low, 1e-3f);
        EXPECT_NEAR(once.second, high, 1e-3f);
        EXPECT_NEAR(twice.first, low2, 1e-3f);
        EXPECT_NEAR(twice.second, high2, 1e-3f);
    }

    // Neither form fits a curve of nine segments.
    MinMaxCurve tooLong;
    tooLong.minMaxState = kMinMaxCurveCurve;
    std::vector<Keyframe> keys;
    // Eight keys from 0.1 to 0.8 make seven segments; the stretches before the first key and after
    // the last one bring the count to nine.
    for (int i = 0; i < 8; ++i)
        keys.push_back(Key(0.1f + 0.1f * float(i), float(i)));
    SetKeys(tooLong.maxCurve, keys);
    tooLong.BuildCurves();
    EXPECT_FALSE(tooLong.CanBuildSegmented());
    std::pair<float, float> range;
    EXPECT_FALSE(tooLong.FindMinMaxIntegrated(range));
}

TEST(MinMaxCurve, StoredFieldsAndReadsRebuildTheForms)
{
    MinMaxCurve curve = TwoCurves(true);
    // The flag is not among the stored fields, so finding it true after a read shows that reading
    // built the forms again.
    curve.isOptimized = false;
    StoredValue<MinMaxCurve> stored(curve);
    EXPECT_EQ(stored.FieldNames(), (std::vector<std::string>{"scalar:float", "maxCurve:AnimationCurve", "minCurve:AnimationCurve",
                                                             "minMaxState:SInt16"}));
    EXPECT_EQ(stored.Size() % 4, 0u);

    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        MinMaxCurve back;
        checked ? stored.ReadChecked(back) : stored.ReadNative(back);
        EXPECT_EQ(back.scalar, 2.0f);
        EXPECT_EQ(back.minMaxState, kMinMaxCurveTwoCurves);
        EXPECT_TRUE(back.isOptimized);
        EXPECT_EQ(back.minCurve.GetKeyCount(), 3);
        EXPECT_NEAR(back.Evaluate(0.75f, 0.5f), curve.Evaluate(0.75f, 0.5f), 1e-6f);
    }
}

TEST(MinMaxCurve, InverseLerpOffsetScaleMapsTheRangeOntoTheUnitRange)
{
    // For 2 to 6 the scale is 1 / 4 and the offset -0.5: 2 * 0.25 - 0.5 = 0 and 6 * 0.25 - 0.5 =
    // 1.
    const Vector3f v = CalculateInverseLerpOffsetScale({2.0f, 6.0f});
    EXPECT_FLOAT_EQ(2.0f * v.x + v.y, 0.0f);
    EXPECT_FLOAT_EQ(6.0f * v.x + v.y, 1.0f);
    EXPECT_EQ(v.z, 1.0f);
}
