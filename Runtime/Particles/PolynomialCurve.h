#pragma once

#include <utility>

#include "Runtime/CoreServices/Math/AnimationCurve.h"

// Real roots of a·x³ + b·x² + c·x + d = 0 into roots; returns how many (0 to 3). Near-zero leading
// coefficients fall back to the quadratic and linear equations.
int CubicPolynomialRoots(float a, float b, float c, float d, float roots[3]);

// (lowest, highest) value of an animation curve over its keys, extrema between keys included;
// (+infinity, -infinity) without keys.
std::pair<float, float> AnimationCurveMinMax(const AnimationCurve& curve);

// A curve of at most three keys spanning [0, 1] as two cubic segments, evaluated without key
// search: segment 0 up to timeValue, segment 1 after it. Coefficients are a, b, c, d of
// ((a·x + b)·x + c)·x + d.
struct PolynomialCurve
{
    float segments[2][4];
    float timeValue;
    // The first integral of segment 0 over [0, timeValue], set by DoubleIntegrate.
    float integralTimeValue;

    PolynomialCurve();

    // Fails (and leaves the curve unusable) when the curve has more than three keys or, with two or
    // three, does not start within 0.0001 of 0 and end within 0.0001 of 1.
    bool BuildCurve(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const;

    // Turn the curve into its first or second integral from 0; evaluate those with the matching call.
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

    // (min, max) over [0, 1] of the integrated forms, 0 included.
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;
};

// A curve as up to eight cubic segments covering [0, 1], for integrating curves in closed form.
// Segment k covers [segmentEnd[k - 1], segmentEnd[k]) (segment 0 starts at 0) and is evaluated at
// the time minus its start; the last segment ends at 1.01 so that 1 falls inside it.
struct SegmentedPolynomialCurve
{
    enum
    {
        kMaxSegments = 8
    };

    float segments[kMaxSegments][4];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float segmentEnd[kMaxSegments];
    int segmentCount;

    SegmentedPolynomialCurve();

    static bool CanBuild(const AnimationCurve& curve);
    // Fails when the curve needs more than eight segments, leaving the curve at 0.
    bool BuildCurve(const AnimationCurve& curve, float scale);

    // Turn the curve into its first or second integral from 0; evaluate those with the matching
    // call. A time beyond the last segment gives 1.
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

private:
    int FindSegment(float t) const;
    float SegmentStart(int k) const { return k == 0 ? 0.0f : segmentEnd[k - 1]; }
};
