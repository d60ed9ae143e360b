/*
 * Evaluates a value over time that is a constant, a curve, or a blend between a minimum and a
 * maximum chosen by r, where 0 gives the minimum and 1 the maximum. BuildCurves turns the key
 * curves into polynomials that already contain the scalar, and isOptimized tells the readers
 * whether to use them. Ranges and integrals work on integrated copies, falling back to segmented
 * curves when the polynomials are not in use. After a change to the scalar or keys, the curves
 * must be built again, or readers go on using the old polynomials.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>

namespace
{
// Gives a flat curve: the same value at 0 and 1, with clamping on both sides.
void SetTwoKeys(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    curve.AddKey(Keyframe(0.0f, value));
    curve.AddKey(Keyframe(1.0f, value));
    curve.SetPreInfinity(kCurveWrapClamp);
    curve.SetPostInfinity(kCurveWrapClamp);
}

// A curve stored without keys counts as 0, as the animation curve itself evaluates it.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void Merge(std::pair<float, float>& into, const std::pair<float, float>& range)
{
    into.first = std::min(into.first, range.first);
    into.second = std::max(into.second, range.second);
}
} // namespace

MinMaxCurve::MinMaxCurve() : scalar(1.0f),
                             minMaxState(kMinMaxCurveScalar),
                             isOptimized(false)
{
    SetTwoKeys(maxCurve, 1.0f);
    SetTwoKeys(minCurve, 0.0f);
    BuildCurves();
    // The built forms stand ready, but a new curve is not flagged optimized until it is read.
    isOptimized = false;
}

float MinMaxCurve::Evaluate(float t, float r)
{
    switch (minMaxState)
    {
        case kMinMaxCurveScalar:
            return scalar;
        case kMinMaxCurveTwoScalars:
            // Only the first key of each curve counts. With scalar 2, keys 0.5 and 1 and r = 0.25
            // this is 0.75 * 0.5 * 2 + 0.25 * 1 * 2 = 1.25.
            return (1.0f - r) * FirstKeyValue(minCurve) * scalar + r * FirstKeyValue(maxCurve) * scalar;
        default:
            break;
    }
    // No scalar here, since it was multiplied in when the polynomials were built. For a single
    // curve both come from maxCurve, so r makes no difference.
    if (isOptimized)
        return (1.0f - r) * polyMin.Evaluate(t) + r * polyMax.Evaluate(t);
    if (minMaxState == kMinMaxCurveCurve)
        return maxCurve.Evaluate(t) * scalar;
    return r * maxCurve.Evaluate(t) * scalar + (1.0f - r) * minCurve.Evaluate(t) * scalar;
}

// Does the work that depends on t once, following the same choice of cases as
// MinMaxCurve::Evaluate, and leaves r open.
MinMaxCurveAtTime::MinMaxCurveAtTime(MinMaxCurve& curve, float t) : m_Scalar(curve.scalar)
{
    switch (curve.minMaxState)
    {
        case kMinMaxCurveScalar:
            m_Form = kConstant;
            m_Max = curve.scalar;
            return;
        case kMinMaxCurveTwoScalars:
            m_Form = kTwoScalars;
            m_Min = FirstKeyValue(curve.minCurve);
            m_Max = FirstKeyValue(curve.maxCurve);
            return;
        default:
            break;
    }
    if (curve.isOptimized)
    {
        // These two values contain the scalar already, unlike those of kTwoCurves below, which are
        // stored without it. The form keeps the two cases apart.
        m_Form = kBlend;
        m_Min = curve.polyMin.Evaluate(t);
        m_Max = curve.polyMax.Evaluate(t);
    }
    else if (curve.minMaxState == kMinMaxCurveCurve)
    {
        m_Form = kConstant;
        m_Max = curve.maxCurve.Evaluate(t) * curve.scalar;
    }
    else
    {
        m_Form = kTwoCurves;
        m_Min = curve.minCurve.Evaluate(t);
        m_Max = curve.maxCurve.Evaluate(t);
    }
}

bool MinMaxCurve::BuildCurves()
{
    // Both builds run before the results are combined, so a failure of the first does not leave
    // the second polynomial stale.
    const bool max = polyMax.BuildCurve(maxCurve, scalar);
    const bool min = polyMin.BuildCurve(UsesMinCurve() ? minCurve : maxCurve, scalar);
    isOptimized = max && min;
    return isOptimized;
}

Vector3f MinMaxCurve::FindMinMax() const
{
    std::pair<float, float> range = AnimationCurveMinMax(maxCurve);
    if (UsesMinCurve())
        Merge(range, AnimationCurveMinMax(minCurve));
    // The third part is the maximum without the scalar: scalar 3 and a range of 0.2 to 0.5 give
    // (0.6, 1.5, 0.5).
    return Vector3f(scalar * range.first, scalar * range.second, range.second);
}

bool MinMaxCurve::CanBuildSegmented() const
{
    return SegmentedPolynomialCurve::CanBuild(maxCurve) && SegmentedPolynomialCurve::CanBuild(UsesMinCurve() ? minCurve : maxCurve);
}

bool MinMaxCurve::BuildSegmented(SegmentedPolynomialCurve& max, SegmentedPolynomialCurve& min) const
{
    // The scalar goes in here as well, so segmented and polynomial results are on the same scale.
    const bool builtMax = max.BuildCurve(maxCurve, scalar);
    const bool builtMin = min.BuildCurve(UsesMinCurve() ? minCurve : maxCurve, scalar);
    return builtMax && builtMin;
}

template<class Range>
bool MinMaxCurve::FindMinMaxOfIntegral(std::pair<float, float>& range, Range ofIntegral, bool twice) const
{
    // Integrates copies of both forms and covers both ranges.
    auto cover = [&](auto max, auto min) {
        // The lambda takes its curves by value, so the members stay unintegrated for Evaluate. The
        // flag must match ofIntegral, which reads either the single or the double integral.
        twice ? max.DoubleIntegrate() : max.Integrate();
        twice ? min.DoubleIntegrate() : min.Integrate();
        range = ofIntegral(max);
        Merge(range, ofIntegral(min));
    };
    if (isOptimized)
    {
        cover(polyMax, polyMin);
        return true;
    }
    SegmentedPolynomialCurve max, min;
    // On failure range is left untouched, so callers must check the result before using it.
    if (!BuildSegmented(max, min))
        return false;
    cover(max, min);
    return true;
}

bool MinMaxCurve::FindMinMaxIntegrated(std::pair<float, float>& range) const
{
    return FindMinMaxOfIntegral(
        range, [](const auto& curve) { return curve.FindMinMaxIntegrated(); }, false);
}

bool MinMaxCurve::FindMinMaxDoubleIntegrated(std::pair<float, float>& range) const
{
    return FindMinMaxOfIntegral(
        range, [](const auto& curve) { return curve.FindMinMaxDoubleIntegrated(); }, true);
}

Vector3f CalculateInverseLerpOffsetScale(const std::pair<float, float>& range)
{
    // Maps the range onto 0 to 1 as value * x + y: for 2 to 6 the scale is 0.25 and the offset
    // -0.5, so 2 gives 0 and 6 gives 1. The two ends must differ.
    const float scale = 1.0f / (range.second - range.first);
    return Vector3f(scale, -range.first * scale, 1.0f);
}

bool MinMaxCurveIntegral::Build(const MinMaxCurve& curve, bool twice, bool polynomial)
{
    m_Twice = twice;
    // Asking for polynomials is not enough: the curve must also be optimized, otherwise the
    // segmented form is tried.
    m_Polynomial = polynomial && curve.isOptimized;
    if (m_Polynomial)
    {
        // Copies are integrated, so the source curve stays as it is and later changes to it do not
        // show here until the next Build.
        m_PolyMax = curve.polyMax;
        m_PolyMin = curve.polyMin;
        twice ? m_PolyMax.DoubleIntegrate() : m_PolyMax.Integrate();
        twice ? m_PolyMin.DoubleIntegrate() : m_PolyMin.Integrate();
        m_Built = true;
        return true;
    }
    m_Built = curve.BuildSegmented(m_SegmentedMax, m_SegmentedMin);
    if (m_Built)
    {
        twice ? m_SegmentedMax.DoubleIntegrate() : m_SegmentedMax.Integrate();
        twice ? m_SegmentedMin.DoubleIntegrate() : m_SegmentedMin.Integrate();
    }
    return m_Built;
}

float MinMaxCurveIntegral::Evaluate(float t, float r) const
{
    // Covers both an object never built and one whose last Build failed.
    if (!m_Built)
        return 0.0f;
    // Generic, because the polynomial and segmented curves are different types. m_Twice picks the
    // evaluation that matches the integration done in Build.
    auto blend = [&](const auto& max, const auto& min) {
        if (m_Twice)
            return r * max.EvaluateDoubleIntegrated(t) + (1.0f - r) * min.EvaluateDoubleIntegrated(t);
        return r * max.EvaluateIntegrated(t) + (1.0f - r) * min.EvaluateIntegrated(t);
    };
    return m_Polynomial ? blend(m_PolyMax, m_PolyMin) : blend(m_SegmentedMax, m_SegmentedMin);
}
