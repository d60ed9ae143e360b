/*
 * Turns three per-axis curves into integrated values: IntegralBounds boxes them, and
 * AxisCurveIntegrals evaluates them once Build has prepared each axis.
 */
#include "Runtime/Particles/AxisCurves.h"

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

MinMaxAABB AxisCurves::IntegralBounds(bool twice, float scale, bool inWorldSpace, const Matrix4x4f& matrix) const
{
    MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    for (int axis = 0; axis < 3; ++axis)
    {
        std::pair<float, float> range;
        const bool found = twice ? axes[axis]->FindMinMaxDoubleIntegrated(range) : axes[axis]->FindMinMaxIntegrated(range);
        if (!found)
            continue;
        box.m_Min[axis] = range.first * scale;
        box.m_Max[axis] = range.second * scale;
    }
    if (!inWorldSpace)
        return box;
    // World displacements carried into the system's frame: only the rotation applies.
    Matrix4x4f worldToSystem;
    Matrix4x4f::InvertAffine(matrix, worldToSystem);
    // Elements 12 to 14 are the translation; left in, the system's position would shift even a
    // zero displacement off the origin.
    worldToSystem[12] = worldToSystem[13] = worldToSystem[14] = 0.0f;
    MinMaxAABB carried;
    TransformAABBSlow(box, worldToSystem, carried);
    return carried;
}

bool AxisCurveIntegrals::Build(const AxisCurves& curves, bool twice)
{
    // One flag serves all axes: if only z is not optimized, x and y are built with false too.
    const bool polynomial = curves.AllPolynomial();
    bool built = true;
    // Build stands left of the && so a failure on x still lets y and z be built.
    for (int axis = 0; axis < 3; ++axis)
        built = m_Axes[axis].Build(*curves.axes[axis], twice, polynomial) && built;
    return built;
}

Vector3f AxisCurveIntegrals::Evaluate(float t, const float r[3]) const
{
    return Vector3f(m_Axes[0].Evaluate(t, r[0]), m_Axes[1].Evaluate(t, r[1]), m_Axes[2].Evaluate(t, r[2]));
}
