#include "Runtime/CoreServices/Math/AABB.h"

const AABB kZeroAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void AABB::GetVertices(Vector3f outVertices[8]) const
{
    const Vector3f lo = GetMin();
    const Vector3f hi = GetMax();
    for (int k = 0; k < 8; ++k)
        outVertices[k] = Vector3f(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
}

bool AABB::IsInside(const Vector3f& p) const
{
    const Vector3f lo = GetMin();
    const Vector3f hi = GetMax();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool AABB::ContainsAABB(const AABB& other) const
{
    const Vector3f lo = GetMin(), hi = GetMax();
    const Vector3f otherLo = other.GetMin(), otherHi = other.GetMax();
    return lo.x >= otherLo.x && lo.y >= otherLo.y && lo.z >= otherLo.z && hi.x <= otherHi.x && hi.y <= otherHi.y && hi.z <= otherHi.z;
}

void MinMaxAABB::GetVertices(Vector3f out[8]) const
{
    const Vector3f& lo = m_Min;
    const Vector3f& hi = m_Max;
    out[0] = Vector3f(lo.x, lo.y, lo.z);
    out[1] = Vector3f(hi.x, lo.y, lo.z);
    out[2] = Vector3f(hi.x, hi.y, lo.z);
    out[3] = Vector3f(lo.x, hi.y, lo.z);
    out[4] = Vector3f(lo.x, lo.y, hi.z);
    out[5] = Vector3f(hi.x, lo.y, hi.z);
    out[6] = Vector3f(hi.x, hi.y, hi.z);
    out[7] = Vector3f(lo.x, hi.y, hi.z);
}
