#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"

class Matrix4x4f;
struct MinMaxAABB;

// A module's three per-axis curves (x, y, z), each evaluated by its own mode with its own draw.
// Not owned: the module keeps the curves.
struct AxisCurves
{
    MinMaxCurve* axes[3];

    AxisCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z) : axes{&x, &y, &z} {}

    bool AllScalar() const
    {
        return axes[0]->minMaxState == kMinMaxCurveScalar && axes[1]->minMaxState == kMinMaxCurveScalar &&
               axes[2]->minMaxState == kMinMaxCurveScalar;
    }
    bool AllPolynomial() const { return axes[0]->isOptimized && axes[1]->isOptimized && axes[2]->isOptimized; }
    bool CanBuildSegmented() const
    {
        return axes[0]->CanBuildSegmented() && axes[1]->CanBuildSegmented() && axes[2]->CanBuildSegmented();
    }
    Vector3f Scalars() const { return Vector3f(axes[0]->scalar, axes[1]->scalar, axes[2]->scalar); }
    Vector3f Evaluate(float t, const float r[3]) const
    {
        return Vector3f(axes[0]->Evaluate(t, r[0]), axes[1]->Evaluate(t, r[1]), axes[2]->Evaluate(t, r[2]));
    }
    // The displacement box of the curves' first (or with twice, second) integral over [0, 1], times
    // scale; carried into the system's frame by the inverse of matrix's rotation when inWorldSpace.
    // Empty (the origin) for axes that fit no polynomial form.
    MinMaxAABB IntegralBounds(bool twice, float scale, bool inWorldSpace, const Matrix4x4f& matrix) const;
};

// The first, second and third draw of one particle's stream for a module: its seed plus the
// module's offset seed a fresh generator.
inline void DrawAxes(uint32_t seed, uint32_t offset, float r[3])
{
    XorShiftRandom random(seed + offset);
    r[0] = random.GetFloat();
    r[1] = random.GetFloat();
    r[2] = random.GetFloat();
}

// The first or second integral of three per-axis curves: the two-segment polynomial forms when all
// three have them, else each curve's segmented forms.
class AxisCurveIntegrals
{
public:
    // False when an axis fits no form.
    bool Build(const AxisCurves& curves, bool twice);
    Vector3f Evaluate(float t, const float r[3]) const;

private:
    MinMaxCurveIntegral m_Axes[3];
};
