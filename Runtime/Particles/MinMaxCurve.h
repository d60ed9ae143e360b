#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Particles/PolynomialCurve.h"

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveScalar = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoScalars = 3
};

// A particle value over normalised time: a constant, a curve, or a random pick between two curves
// or two constants. Besides the two animation curves it keeps their polynomial forms (scalar
// folded in) for evaluation without key search; they are rebuilt after every read and after a
// change through BuildCurves. Evaluation writes the animation curves' caches, so one curve is
// evaluated by one thread at a time.
class MinMaxCurve
{
public:
    MinMaxCurve();

    // t in [0, 1], r the random pick in [0, 1].
    float Evaluate(float t, float r);

    // Rebuilds both polynomial forms and stores whether both fit in isOptimized.
    bool BuildCurves();
    // (scalar × lowest, scalar × highest, highest) over the curve (and the min curve in states 2 and 3).
    Vector3f FindMinMax() const;
    // Ranges of the first and second time integral over [0, 1], both forms covered. False when the
    // curves fit neither polynomial form.
    bool FindMinMaxIntegrated(std::pair<float, float>& range) const;
    bool FindMinMaxDoubleIntegrated(std::pair<float, float>& range) const;

    // Both segmented forms (max, and min or max again) scaled by scalar; false when one does not fit.
    bool CanBuildSegmented() const;
    bool BuildSegmented(SegmentedPolynomialCurve& max, SegmentedPolynomialCurve& min) const;

    bool UsesMinCurve() const { return minMaxState == kMinMaxCurveTwoCurves || minMaxState == kMinMaxCurveTwoScalars; }

    PolynomialCurve polyMax;
    PolynomialCurve polyMin;
    float scalar;
    int16_t minMaxState;
    bool isOptimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            BuildCurves();
    }

private:
    template<class Range>
    bool FindMinMaxOfIntegral(std::pair<float, float>& range, Range ofIntegral, bool twice) const;
};

// A curve at one normalised time, for the particles of an emission batch that all start at that
// time: what does not depend on the random pick is evaluated once. Evaluate(r) gives exactly
// curve.Evaluate(t, r).
class MinMaxCurveAtTime
{
public:
    MinMaxCurveAtTime(MinMaxCurve& curve, float t);

    float Evaluate(float r) const
    {
        switch (m_Form)
        {
            case kConstant:
                return m_Max;
            case kTwoScalars:
                return (1.0f - r) * m_Min * m_Scalar + r * m_Max * m_Scalar;
            case kBlend:
                return (1.0f - r) * m_Min + r * m_Max;
            default:
                return r * m_Max * m_Scalar + (1.0f - r) * m_Min * m_Scalar;
        }
    }

private:
    // kBlend: the polynomial forms' values; the others as MinMaxCurve::Evaluate combines them.
    enum Form
    {
        kConstant,
        kTwoScalars,
        kBlend,
        kTwoCurves
    };
    Form m_Form;
    float m_Min = 0.0f;
    float m_Max = 0.0f;
    float m_Scalar = 1.0f;
};

// The first or second time integral of a curve's max and min forms, blended by a particle's draw,
// for closed-form motion: the two-segment polynomial forms when asked and the curve has them,
// else the segmented forms.
class MinMaxCurveIntegral
{
public:
    // False when the forms asked for cannot be built (the integral then reads 0).
    bool Build(const MinMaxCurve& curve, bool twice, bool polynomial);
    // r × the max integral at t + (1 − r) × the min integral at t.
    float Evaluate(float t, float r) const;

private:
    PolynomialCurve m_PolyMax, m_PolyMin;
    SegmentedPolynomialCurve m_SegmentedMax, m_SegmentedMin;
    bool m_Polynomial = false;
    bool m_Twice = false;
    bool m_Built = false;
};

// (scale, offset, 1) such that value × scale + offset maps range.first to 0 and range.second to 1.
Vector3f CalculateInverseLerpOffsetScale(const std::pair<float, float>& range);
