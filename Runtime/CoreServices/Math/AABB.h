#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

// Centre and half size on each axis.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center),
                                                                     m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner k has x at the maximum when bit 0 of k is set, y for bit 1, z for bit 2.
    void GetVertices(Vector3f outVertices[8]) const;
    // Faces count as inside.
    bool IsInside(const Vector3f& point) const;
    // True when this box lies entirely inside other; shared faces count as inside.
    bool ContainsAABB(const AABB& other) const;

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min),
                                                                     m_Max(max) {}

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    // A ring per face: (-,-,-), (+,-,-), (+,+,-), (-,+,-), then the same at +z.
    void GetVertices(Vector3f outVertices[8]) const;
};

// The centre-and-extent form of a min/max box.
inline AABB ToAABB(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

static_assert(sizeof(AABB) == 24, "AABB is serialized and passed to scripts by layout");
static_assert(sizeof(MinMaxAABB) == 24);

// Centre and extent zero.
extern const AABB kZeroAABB;
