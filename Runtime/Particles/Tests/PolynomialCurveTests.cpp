/*
 * Checks the polynomial forms of an animation curve against the curve itself: plain values against
 * its Evaluate, single and double integrals against a numeric integration, and value ranges
 * against dense samples. A form is first built from a curve and a scale, then turned in place by
 * Integrate or DoubleIntegrate, and from then on read through the evaluator that belongs to that
 * state. That is why the tests copy a built form before integrating it two ways. The cubic root
 * finder and the curve's own minimum and maximum are tested on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Particles/PolynomialCurve.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
AnimationCurve MakeCurve(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    SetKeys(curve, keys);
    return curve;
}

// Simpson's rule over [0, t] with many panels.
double NumericIntegral(const std::function<double(double)>& f, double t)
{
    // Simpson's rule needs an even number of panels, so that the inner weights run 4, 2, 4 and so
    // on and end on 4. With t = 0 the step is 0 and so is the result.
    const int n = 2000;
    const double h = t / n;
    double sum = f(0.0) + f(t);
    for (int i = 1; i < n; ++i)
        sum += f(i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// The curve clamped to its end keys, as the particle forms treat time outside the keys.
std::function<double(double)> CurveFunction(AnimationCurve& curve, float scale)
{
    // The lambda holds the curve by reference, so the curve must outlive the returned function.
    return [&curve, scale](double t) { return double(curve.Evaluate(float(t))) * scale; };
}

// The second integral from 0 as one integral (Cauchy's formula): the integral of (t - s)·f(s).
double NumericDoubleIntegral(const std::function<double(double)>& f, double t)
{
    // For f = 1 and t = 1 this gives 0.5, the distance covered from rest at unit acceleration.
    return NumericIntegral([&](double s) { return (t - s) * f(s); }, t);
}

// A wavy three-key curve over [0, 1] and a five-key one that needs the segmented form.
std::vector<Keyframe> ThreeKeys()
{
    return {Key(0.0f, 1.0f, 0.0f, -3.0f), Key(0.4f, -0.5f, 1.0f, 2.0f), Key(1.0f, 2.0f, 4.0f, 0.0f)};
}
std::vector<Keyframe> FiveKeysInside()
{
    // No key sits at 0 or 1, so the form needs a constant piece before 0.1 and one after 0.9
    // besides the four cubics between the keys.
    return {Key(0.1f, 0.5f, 0.0f, 2.0f), Key(0.3f, -1.0f), Key(0.5f, 1.5f, -1.0f, 3.0f), Key(0.7f, 0.0f), Key(0.9f, 1.0f)};
}
} // namespace

TEST(PolynomialCurve, QualifiesOnlyShortCurvesSpanningTheUnitRange)
{
    struct Case
    {
        const char* name;
        std::vector<Keyframe> keys;
        bool builds;
        // The time at which the first polynomial gives way to the second: the middle key's time
        // with three keys, otherwise 1. It is compared exactly, so an end key at 0.99995 has to
        // give 1 and not its own time. Rows that don't build leave it unchecked.
        float timeValue;
    };
    const Case cases[] = {
        {"none", {}, true, 1.0f},
        {"one key", {Key(0.3f, 2.0f)}, true, 1.0f},
        {"two keys", {Key(0.0f, 0.0f), Key(1.0f, 1.0f)}, true, 1.0f},
        {"three keys split at the middle", {Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(1.0f, 0.0f)}, true, 0.5f},
        {"end within tolerance", {Key(0.0f, 0.0f), Key(0.99995f, 1.0f)}, true, 1.0f},
        {"start within tolerance", {Key(0.00005f, 0.0f), Key(1.0f, 1.0f)}, true, 1.0f},
        {"late start", {Key(0.1f, 0.0f), Key(1.0f, 1.0f)}, false, 0.0f},
        {"early end", {Key(0.0f, 0.0f), Key(0.9f, 1.0f)}, false, 0.0f},
        {"four keys", {Key(0.0f, 0.0f), Key(0.3f, 1.0f), Key(0.6f, 0.0f), Key(1.0f, 1.0f)}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve curve = MakeCurve(c.keys);
        PolynomialCurve poly;
        EXPECT_EQ(poly.BuildCurve(curve, 1.0f), c.builds);
        if (c.builds)
        {
            EXPECT_EQ(poly.timeValue, c.timeValue);
        }
    }
}

TEST(PolynomialCurve, EvaluatesAsTheAnimationCurveTimesTheScale)
{
    for (const std::vector<Keyframe>& keys : {std::vector<Keyframe>{Key(0.0f, 1.0f, 0.0f, 2.0f), Key(1.0f, -1.0f, -3.0f, 0.0f)},
                                              ThreeKeys(), std::vector<Keyframe>{Key(0.5f, 3.0f)}, std::vector<Keyframe>{}})
    {
        SCOPED_TRACE(keys.size());
        AnimationCurve curve = MakeCurve(keys);
        PolynomialCurve poly;
        ASSERT_TRUE(poly.BuildCurve(curve, 2.5f));
        // The samples include both ends and t = 0.4, the middle key of the three-key curve, where
        // the two polynomials meet.
        for (int i = 0; i <= 100; ++i)
        {
            const float t = float(i) / 100.0f;
            ASSERT_NEAR(poly.Evaluate(t), curve.Evaluate(t) * 2.5f, 1e-4f) << t;
        }
    }
}

TEST(PolynomialCurve, IntegralsMatchNumericIntegration)
{
    AnimationCurve curve = MakeCurve(ThreeKeys());
    PolynomialCurve once, twice;
    ASSERT_TRUE(once.BuildCurve(curve, 1.5f));
    // Copied before either call, because both integrations overwrite the coefficients they start
    // from.
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    const auto f = CurveFunction(curve, 1.5f);
    for (float t : {0.0f, 0.1f, 0.4f, 0.55f, 0.8f, 1.0f})
    {
        SCOPED_TRACE(t);
        EXPECT_NEAR(once.EvaluateIntegrated(t), NumericIntegral(f, t), 1e-4);
        EXPECT_NEAR(twice.EvaluateDoubleIntegrated(t), NumericDoubleIntegral(f, t), 1e-4);
    }
}

TEST(SegmentedPolynomialCurve, QualifiesUpToEightSegments)
{
    std::vector<Keyframe> keys;
    // Eight keys strictly inside (0, 1): seven cubics plus the two constant ends make nine.
    for (int i = 0; i < 8; ++i)
        keys.push_back(Key(0.1f + 0.1f * float(i), float(i % 3)));
    AnimationCurve nine = MakeCurve(keys);
    EXPECT_FALSE(SegmentedPolynomialCurve::CanBuild(nine));
    SegmentedPolynomialCurve segmented;
    EXPECT_FALSE(segmented.BuildCurve(nine, 1.0f));

    // With the last key at 1 the constant piece behind it is no longer needed, which leaves the
    // constant before 0.1 and seven cubics: eight segments, just within the limit.
    keys.back().time = 1.0f;
    AnimationCurve eight = MakeCurve(keys);
    EXPECT_TRUE(SegmentedPolynomialCurve::CanBuild(eight));
    ASSERT_TRUE(segmented.BuildCurve(eight, 1.0f));
    EXPECT_EQ(segmented.segmentCount, 8);
    EXPECT_EQ(segmented.segmentEnd[0], 0.1f);
    // The last segment ends a little past 1, so t = 1 still falls inside it.
    EXPECT_EQ(segmented.segmentEnd[7], 1.01f);

    AnimationCurve spanning = MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 2.0f)});
    ASSERT_TRUE(segmented.BuildCurve(spanning, 1.0f));
    EXPECT_EQ(segmented.segmentCount, 1);
    EXPECT_EQ(segmented.segmentEnd[0], 1.01f);
}

TEST(SegmentedPolynomialCurve, IntegralsMatchNumericIntegration)
{
    AnimationCurve curve = MakeCurve(FiveKeysInside());
    SegmentedPolynomialCurve once, twice;
    ASSERT_TRUE(once.BuildCurve(curve, 2.0f));
    // Four cubics between the five keys and a constant at each end.
    EXPECT_EQ(once.segmentCount, 6);
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    const auto f = CurveFunction(curve, 2.0f);
    // Besides 0 and 1 there is one time inside each of the six segments, so a wrong integral
    // carried over from an earlier segment shows up in the later ones.
    for (float t : {0.0f, 0.05f, 0.2f, 0.45f, 0.6f, 0.85f, 0.95f, 1.0f})
    {
        SCOPED_TRACE(t);
        EXPECT_NEAR(once.EvaluateIntegrated(t), NumericIntegral(f, t), 2e-4);
        EXPECT_NEAR(twice.EvaluateDoubleIntegrated(t), NumericDoubleIntegral(f, t), 2e-4);
    }
    // 1.5 lies past the last segment end of 1.01, so no polynomial applies and the result is a
    // plain 1, whatever the curve.
    EXPECT_EQ(once.EvaluateIntegrated(1.5f), 1.0f);
}

TEST(CubicPolynomialRoots, OneTwoAndThreeRealRoots)
{
    struct Case
    {
        const char* name;
        float a, b, c, d;
        std::vector<float> roots;
    };
    // The coefficients run from the cubic term down: 1, -6, 11, -6 is (x - 1)(x - 2)(x - 3). The
    // row with 0.00001 must count as a quadratic; solved as a cubic it would have a third root
    // near -100000. A constant has no roots to report.
    const Case cases[] = {
        {"three distinct", 1.0f, -6.0f, 11.0f, -6.0f, {1.0f, 2.0f, 3.0f}},
        {"three, scaled and negative", -2.0f, 0.0f, 2.0f, 0.0f, {-1.0f, 0.0f, 1.0f}},
        {"one real, two complex", 1.0f, 0.0f, 1.0f, 1.0f, {-0.6823278f}},
        {"one real, shifted", 2.0f, -4.0f, 4.0f, -2.0f, {1.0f}},
        {"quadratic, two", 0.00001f, 1.0f, -3.0f, 2.0f, {1.0f, 2.0f}},
        {"quadratic, none", 0.0f, 1.0f, 0.0f, 1.0f, {}},
        {"linear", 0.0f, 0.0f, 2.0f, -1.0f, {0.5f}},
        {"constant", 0.0f, 0.0f, 0.0f, 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float roots[3];
        const int count = CubicPolynomialRoots(c.a, c.b, c.c, c.d, roots);
        // The count has to match before the loop indexes the expected roots. Only the first count
        // entries of the array are read, and they are sorted because the finder's order is not
        // part of the test.
        ASSERT_EQ(count, int(c.roots.size()));
        std::vector<float> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[i], c.roots[i], 1e-4f);
    }
}

TEST(AnimationCurveMinMax, FindsInteriorExtrema)
{
    // Rises out of 0 and falls back into 0: peaks inside the segment, not at the keys.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, 4.0f, 0.0f), Key(2.0f, 0.5f)});
    const std::pair<float, float> range = AnimationCurveMinMax(curve);
    float lowest = 1e9f, highest = -1e9f;
    // The curve runs to its last key at 2, so the samples go from 0 to 2 and not just over the
    // unit range.
    for (int i = 0; i <= 20000; ++i)
    {
        const float v = curve.Evaluate(float(i) / 10000.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_NEAR(range.first, lowest, 1e-4f);
    EXPECT_NEAR(range.second, highest, 1e-4f);
    // The trough of the first segment, worked by hand; the top is the last key.
    EXPECT_NEAR(range.first, -0.3849f, 1e-3f);
    EXPECT_EQ(range.second, 0.5f);

    AnimationCurve none;
    const std::pair<float, float> empty = AnimationCurveMinMax(none);
    // A curve without keys gives an inverted range, lowest above highest, which is how a caller
    // can tell that it is empty.
    EXPECT_GT(empty.first, empty.second);
}

TEST(PolynomialCurve, IntegratedRangesCoverSampledIntegrals)
{
    // -1 + 3t: its integral falls to -1/6 at t = 1/3, inside the segment, then rises to 0.5.
    AnimationCurve curve = MakeCurve({Key(0.0f, -1.0f, 0.0f, 3.0f), Key(1.0f, 2.0f, 3.0f, 0.0f)});
    PolynomialCurve once, twice;
    ASSERT_TRUE(once.BuildCurve(curve, 1.0f));
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    // Both start at 0 because an integral from 0 is 0 at t = 0, so 0 always belongs to the range.
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float v = once.EvaluateIntegrated(float(i) / 1000.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    const std::pair<float, float> range = once.FindMinMaxIntegrated();
    EXPECT_NEAR(range.first, lowest, 1e-4f);
    EXPECT_NEAR(range.second, highest, 1e-4f);
    EXPECT_NEAR(range.first, -1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(range.second, 0.5f, 1e-5f);

    const std::pair<float, float> doubled = twice.FindMinMaxDoubleIntegrated();
    float sampledLow = 0.0f, sampledHigh = 0.0f;
    for (int i = 1; i <= 20; ++i)
    {
        const float v = twice.EvaluateDoubleIntegrated(0.05f * float(i));
        sampledLow = std::min(sampledLow, v);
        sampledHigh = std::max(sampledHigh, v);
    }
    // Compared exactly, since this range comes from the same 20 samples and is not solved for. The
    // true trough is -2/27, about -0.0741 at t = 2/3, while the lowest sample is about -0.0739 at
    // 0.65. Changing the step or the way t is computed on one side only would break the equality.
    EXPECT_EQ(doubled.first, sampledLow);
    EXPECT_EQ(doubled.second, sampledHigh);
}
