/*
 * Places a child transform under a parent with plain scalar arithmetic: the translation is scaled,
 * rotated and offset, the rotations are multiplied, and the scales are multiplied lane by lane.
 */
#include "Runtime/Animation/Torvane/MathTypes.h"

#include <cmath>

namespace torvane
{
namespace
{
struct Vector3
{
    float x, y, z;
};

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

xform Compose(const xform& parent, const xform& child)
{
    // The parent rotation must be of unit length, since this computes v + w·u + axis × u with u =
    // 2(axis × v). For q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), u is (0, 1.414, 0), turn is
    // (-1, 0, 0), and the sum is (0, 1, 0).
    const Vector3 v = {parent.s.x * child.t.x, parent.s.y * child.t.y, parent.s.z * child.t.z};
    const Vector3 axis = {parent.q.x, parent.q.y, parent.q.z};
    const Vector3 twice = Cross(axis, v);
    const Vector3 u = {2.0f * twice.x, 2.0f * twice.y, 2.0f * twice.z};
    const Vector3 turn = Cross(axis, u);
    xform result;
    result.t = float4(parent.t.x + v.x + parent.q.w * u.x + turn.x, parent.t.y + v.y + parent.q.w * u.y + turn.y,
                      parent.t.z + v.z + parent.q.w * u.z + turn.z, parent.t.w + parent.s.w * child.t.w);
    const float4& a = parent.q;
    const float4& b = child.q;
    const float4 product(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    // Rescaling to unit length stops rounding error from building up along a deep chain of
    // parents.
    const float scale = 1.0f / std::sqrt(product.x * product.x + product.y * product.y + product.z * product.z + product.w * product.w);
    result.q = float4(product.x * scale, product.y * scale, product.z * scale, product.w * scale);
    result.s = float4(parent.s.x * child.s.x, parent.s.y * child.s.y, parent.s.z * child.s.z, parent.s.w * child.s.w);
    return result;
}
} // namespace torvane
