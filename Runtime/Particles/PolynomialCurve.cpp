/*
 * Turns animation curves with few keys into plain cubic coefficients, so that values, integrals
 * and double integrals come from polynomials instead of stepping. BuildCurve copies and scales the
 * cubics; Integrate or DoubleIntegrate then rewrites the coefficients in place, and from there on
 * only the matching evaluate and min/max calls fit the stored data. A curve is therefore
 * integrated once, and built again before it is integrated another way. The powers of x that
 * integration adds are not stored: the evaluators multiply them back in.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Math/MathConstants.h"

namespace
{
float EvaluateCubic(const float s[4], float x)
{
    // Coefficients are stored highest power first; the other helpers rely on that order.
    return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
}

// The cubic the curve itself uses between keys lhs and rhs, in the time since key lhs.
void KeySegment(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    std::memcpy(out, cache.coeff, 4 * sizeof(float));
}

void SetConstant(float s[4], float value)
{
    s[0] = s[1] = s[2] = 0.0f;
    s[3] = value;
}

void ScaleSegments(float (*segments)[4], int count, float scale)
{
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 4; ++i)
            segments[k][i] *= scale;
}

// The first integral of one segment over [0, length], from its plain coefficients.
float SegmentIntegral(const float s[4], float length)
{
    // Expects plain coefficients, as it does the dividing itself. A constant 2 over a length of
    // 0.5 gives 0.5 * 2 = 1.
    return length * (((s[0] / 4.0f * length + s[1] / 3.0f) * length + s[2] / 2.0f) * length + s[3]);
}

// Integrating a·x³ gives a/4·x⁴; the coefficient a/4 is stored and one factor x is left out, so
// the integral is x * EvaluateCubic(s, x). d needs no change because its integral is d·x.
void IntegrateCoefficients(float s[4])
{
    s[0] /= 4.0f;
    s[1] /= 3.0f;
    s[2] /= 2.0f;
}

// Integrating twice turns x³ into x⁵/20, x² into x⁴/12, x into x³/6 and 1 into x²/2. The shared x²
// is left out, so callers multiply the evaluated cubic by x * x.
void DoubleIntegrateCoefficients(float s[4])
{
    s[0] /= 20.0f;
    s[1] /= 12.0f;
    s[2] /= 6.0f;
    s[3] /= 2.0f;
}

// The starting values matter: (infinity, -infinity) takes on the first value included, while (0,
// 0) keeps 0 inside the range, which suits integrals since they start at 0.
struct Range
{
    float lowest;
    float highest;
    void Include(float v)
    {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
};

// Range of a once-integrated curve over one segment [start, end): its stationary points are where
// the derivative 4a·x³ + 3b·x² + 2c·x + d of the integrated coefficients vanishes.
template<class Evaluate>
void IncludeIntegratedSegment(Range& range, const float s[4], float start, float end, Evaluate evaluate)
{
    float roots[3];
    // The factors 4, 3 and 2 undo IntegrateCoefficients, so these are the zeros of the original
    // curve, where its integral turns round.
    const int count = CubicPolynomialRoots(4.0f * s[0], 3.0f * s[1], 2.0f * s[2], s[3], roots);
    // Roots count from the segment's start. The start itself is not included here: it is the
    // previous segment's end, or time 0, whose value 0 the range already holds.
    for (int i = 0; i < count; ++i)
        if (roots[i] > 0.0f && start + roots[i] < end)
            range.Include(evaluate(start + roots[i]));
    range.Include(evaluate(end));
}

// Samples at 0.05, 0.10 and so on up to 1, with 0 included from the start. The result is an
// estimate, as values between samples are not looked at.
template<class Evaluate>
std::pair<float, float> SampledRange(Evaluate evaluate)
{
    Range range{0.0f, 0.0f};
    for (int i = 1; i <= 20; ++i)
        range.Include(evaluate(float(i) * 0.05f));
    return {range.lowest, range.highest};
}
} // namespace

int CubicPolynomialRoots(float a, float b, float c, float d, float roots[3])
{
    // Dividing by a tiny leading coefficient would blow up the terms below, so such a cubic is
    // solved as a quadratic, or as a linear equation when b is tiny too.
    if (std::fabs(a) < 0.0001f)
    {
        if (std::fabs(b) < 0.00001f)
        {
            if (std::fabs(c) > 0.00001f)
            {
                roots[0] = -d / c;
                return 1;
            }
            // A constant has no isolated roots, so even 0 = 0 reports none.
            return 0;
        }
        // The two roots come in no promised order, and a double root is returned twice.
        const float discriminant = c * c - 4.0f * b * d;
        if (discriminant < 0.0f)
            return 0;
        const float root = std::sqrt(discriminant);
        roots[0] = (root - c) / (2.0f * b);
        roots[1] = (-root - c) / (2.0f * b);
        return 2;
    }

    // Substituting x = y - f removes the square term and leaves y³ + 3g·y + 2q = 0. The sign of g³
    // + q² then tells which formula applies.
    const double f = double(b) / (3.0 * a);
    const double g = double(c) / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double q = double(d) / (2.0 * a) + f * f * f - double(c) * f / (2.0 * a);
    double first;
    if (h + q * q >= 0.0)
    {
        const double s = std::cbrt(std::sqrt(h + q * q) - q);
        first = s - f - g / s;
    }
    else
    {
        // Three real roots: h is negative here, so rho is the square root of -g and rho - g / rho
        // equals 2·rho. For x³ - x = 0, g = -1/3 and q = 0, so the first root is 2 * 0.577 *
        // cos(30°) = 1.
        const double rho = std::cbrt(std::sqrt(-h));
        first = (rho - g / rho) * std::cos(std::acos(-q / std::sqrt(-h)) / 3.0) - f;
    }
    roots[0] = float(first);

    // Deflate by the first root: the rest solve a·x² + B·x + C = 0.
    const float r = roots[0];
    // Synthetic division by (x - r). For x³ - x with r = 1 this gives B = 1 and C = 0, so the
    // remaining roots are 0 and -1.
    const float B = r * a + b;
    const float C = r * B + c;
    const float discriminant = B * B - 4.0f * a * C;
    // The other two roots are a complex pair, leaving only the first.
    if (discriminant < 0.0f)
        return 1;
    const float root = std::sqrt(discriminant);
    roots[1] = (-B + root) / (2.0f * a);
    roots[2] = (-B - root) / (2.0f * a);
    return 3;
}

std::pair<float, float> AnimationCurveMinMax(const AnimationCurve& curve)
{
    Range range{kInfinity, -kInfinity};
    const int count = curve.GetKeyCount();
    if (count == 0)
        return {range.lowest, range.highest};
    // Only the first key needs including here; the loop includes each segment's end, which covers
    // the later ones.
    range.Include(curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        float s[4];
        KeySegment(curve, i, i + 1, s);
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        // Stationary points: 3a·x² + 2b·x + c = 0.
        float roots[2];
        int rootCount = 0;
        // Without a cubic term the slope is linear and has at most one zero. For -4x² + 4x it lies
        // at -4 / -8 = 0.5, where the value is 1 although both ends of [0, 1] are 0.
        if (std::fabs(3.0f * s[0]) < 0.00001f)
        {
            if (std::fabs(2.0f * s[1]) > 0.00001f)
                roots[rootCount++] = -s[2] / (2.0f * s[1]);
        }
        else
        {
            const float discriminant = 4.0f * s[1] * s[1] - 12.0f * s[0] * s[2];
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[rootCount++] = (-2.0f * s[1] + root) / (6.0f * s[0]);
                roots[rootCount++] = (-2.0f * s[1] - root) / (6.0f * s[0]);
            }
        }
        // Stationary points outside the segment belong to the cubic's unused extension and must
        // not widen the range.
        for (int r = 0; r < rootCount; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < end)
                range.Include(EvaluateCubic(s, roots[r]));
        range.Include(EvaluateCubic(s, end - start));
    }
    return {range.lowest, range.highest};
}

PolynomialCurve::PolynomialCurve() : timeValue(1.0f),
                                     integralTimeValue(0.0f)
{
    std::memset(segments, 0, sizeof(segments));
}

bool PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    const int count = curve.GetKeyCount();
    // Refusals return before anything is written, so the members keep what they held before the
    // call.
    if (count > 3)
        return false;
    // A single key is exempt because it makes a constant, whatever its time.
    if (count >= 2 && (std::fabs(curve.GetKey(0).time) > 0.0001f || std::fabs(curve.GetKey(count - 1).time - 1.0f) > 0.0001f))
        return false;

    std::memset(segments, 0, sizeof(segments));
    timeValue = 1.0f;
    integralTimeValue = 0.0f;
    if (count == 0)
        return true;
    if (count == 1)
    {
        // Both segments get the constant, so a time past timeValue still reads the same value.
        SetConstant(segments[0], curve.GetKey(0).value * scale);
        SetConstant(segments[1], curve.GetKey(0).value * scale);
        return true;
    }

    // Segment 1 repeats segment 0 when there is no third key.
    KeySegment(curve, 0, 1, segments[0]);
    if (count == 3)
        KeySegment(curve, 1, 2, segments[1]);
    else
        std::memcpy(segments[1], segments[0], sizeof(segments[1]));
    // Splits at the middle key. With keys at 0, 0.25 and 1, time 0.75 is evaluated in segment 1 at
    // x = 0.5. With two keys the split is 1, so times in [0, 1] stay in segment 0.
    timeValue = count == 3 ? curve.GetKey(1).time : 1.0f;
    // Integration is linear, so scaling the coefficients once also scales both integrals.
    ScaleSegments(segments, 2, scale);
    return true;
}

float PolynomialCurve::Evaluate(float t) const
{
    if (t > timeValue)
        return EvaluateCubic(segments[1], t - timeValue);
    return EvaluateCubic(segments[0], t);
}

void PolynomialCurve::Integrate()
{
    IntegrateCoefficients(segments[0]);
    IntegrateCoefficients(segments[1]);
}

void PolynomialCurve::DoubleIntegrate()
{
    // Must come before the coefficients are divided below, since SegmentIntegral needs the plain
    // ones.
    integralTimeValue = SegmentIntegral(segments[0], timeValue);
    DoubleIntegrateCoefficients(segments[0]);
    DoubleIntegrateCoefficients(segments[1]);
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    // Splits t into the time spent in each segment; u is 0 up to the split, which drops the second
    // term. A constant 2 split at 0.5 gives 0.5 * 2 + 0.25 * 2 = 1.5 at t = 0.75.
    const float t0 = std::min(t, timeValue);
    const float u = std::max(t - timeValue, 0.0f);
    return t0 * EvaluateCubic(segments[0], t0) + u * EvaluateCubic(segments[1], u);
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float t0 = std::min(t, timeValue);
    const float u = std::max(t - timeValue, 0.0f);
    // Past the split, the first integral already reached keeps adding u * integralTimeValue. A
    // constant 2 split at 0.5 gives, at t = 1, 0.5 * 1 + 0.25 * 1 + 0.25 * 1 = 1, which is 2 * t²
    // / 2.
    return u * integralTimeValue + t0 * t0 * EvaluateCubic(segments[0], t0) + u * u * EvaluateCubic(segments[1], u);
}

std::pair<float, float> PolynomialCurve::FindMinMaxIntegrated() const
{
    Range range{0.0f, 0.0f};
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    const float split = std::min(timeValue, 1.0f);
    IncludeIntegratedSegment(range, segments[0], 0.0f, split, evaluate);
    // With the split at 1, segment 0 covers the whole range and the copy in segment 1 must not
    // count.
    if (split < 1.0f)
        IncludeIntegratedSegment(range, segments[1], split, 1.0f, evaluate);
    return {range.lowest, range.highest};
}

std::pair<float, float> PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegrated(t); });
}

SegmentedPolynomialCurve::SegmentedPolynomialCurve() : segmentCount(1)
{
    std::memset(segments, 0, sizeof(segments));
    std::memset(integrationCache, 0, sizeof(integrationCache));
    std::memset(doubleIntegrationCache, 0, sizeof(doubleIntegrationCache));
    std::memset(segmentEnd, 0, sizeof(segmentEnd));
    segmentEnd[0] = 1.01f;
}

bool SegmentedPolynomialCurve::CanBuild(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    // Counts one segment between each pair of keys, plus a flat one before a first key not at 0
    // and after a last key not at 1. Keys at 0.2 and 0.8 need 1 + 1 + 1 = 3.
    const int needed = (count - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(count - 1).time != 1.0f ? 1 : 0);
    return needed <= kMaxSegments;
}

bool SegmentedPolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    *this = SegmentedPolynomialCurve();
    if (!CanBuild(curve))
        return false;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        // Scaled here because this path returns before ScaleSegments; the flat pieces below are
        // stored unscaled and scaled with the rest.
        SetConstant(segments[0], curve.GetKey(0).value * scale);
        return true;
    }

    int k = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        SetConstant(segments[k], curve.GetKey(0).value);
        segmentEnd[k++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        KeySegment(curve, i, i + 1, segments[k]);
        segmentEnd[k++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(count - 1).time != 1.0f)
    {
        SetConstant(segments[k], curve.GetKey(count - 1).value);
        segmentEnd[k++] = 1.01f;
    }
    // Also stretches a last segment that ends on a key at time 1, so FindSegment finds it for
    // times slightly above 1.
    segmentEnd[k - 1] = 1.01f;
    segmentCount = k;
    ScaleSegments(segments, segmentCount, scale);
    return true;
}

int SegmentedPolynomialCurve::FindSegment(float t) const
{
    // A time equal to a segment's end falls in that segment, not the next one. Negative times land
    // in segment 0, and times beyond the last end give -1.
    for (int k = 0; k < segmentCount; ++k)
        if (segmentEnd[k] >= t)
            return k;
    return -1;
}

void SegmentedPolynomialCurve::Integrate()
{
    float sum = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        // The cache holds the integral up to the segment's start. The sum must be advanced before
        // the coefficients are divided, because SegmentIntegral needs the plain ones.
        integrationCache[k] = sum;
        sum += SegmentIntegral(segments[k], segmentEnd[k] - SegmentStart(k));
        IntegrateCoefficients(segments[k]);
    }
}

void SegmentedPolynomialCurve::DoubleIntegrate()
{
    float sum = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        integrationCache[k] = sum;
        sum += SegmentIntegral(segments[k], segmentEnd[k] - SegmentStart(k));
        DoubleIntegrateCoefficients(segments[k]);
    }
    // A second pass, since each step needs the first integral at the segment's start and
    // coefficients that are already doubly integrated.
    float doubleSum = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        doubleIntegrationCache[k] = doubleSum;
        const float length = std::max(segmentEnd[k] - SegmentStart(k), 0.0f);
        // The same three-part sum as in EvaluateDoubleIntegrated, taken at the segment's end to
        // give the next one's starting value.
        doubleSum += length * integrationCache[k] + length * length * EvaluateCubic(segments[k], length);
    }
}

float SegmentedPolynomialCurve::EvaluateIntegrated(float t) const
{
    const int k = FindSegment(t);
    if (k < 0)
        return 1.0f;
    const float u = t - SegmentStart(k);
    return integrationCache[k] + u * EvaluateCubic(segments[k], u);
}

float SegmentedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int k = FindSegment(t);
    if (k < 0)
        return 1.0f;
    const float u = t - SegmentStart(k);
    return doubleIntegrationCache[k] + u * integrationCache[k] + u * u * EvaluateCubic(segments[k], u);
}

std::pair<float, float> SegmentedPolynomialCurve::FindMinMaxIntegrated() const
{
    Range range{0.0f, 0.0f};
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    for (int k = 0; k < segmentCount; ++k)
        IncludeIntegratedSegment(range, segments[k], SegmentStart(k), std::min(segmentEnd[k], 1.0f), evaluate);
    return {range.lowest, range.highest};
}

std::pair<float, float> SegmentedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegrated(t); });
}
