#pragma once

// What the value-array blends (ValueArrayBlending.cpp) and the curve-slot blend
// (CurveSlotBlending.cpp) both read a value array through: its typed arrays as spans, resolved
// once, and the four lanes the blends sum in.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/CoreServices/Math/FloatLanes.h"

namespace torvane
{
namespace animation
{
namespace blending
{
// One typed array resolved once: every pass runs over plain pointers. An array without storage
// counts as empty.
template<class T>
struct Span
{
    T* data = nullptr;
    uint32_t count = 0;

    T& operator[](uint32_t i) const { return data[i]; }
};

template<class T>
Span<T> Write(const OffsetPtr<T>& pointer, uint32_t count)
{
    if (count == 0 || pointer.IsNull())
        return {};
    return {pointer.Get(), count};
}

template<class T>
Span<const T> Read(const OffsetPtr<T>& pointer, uint32_t count)
{
    if (count == 0 || pointer.IsNull())
        return {};
    return {pointer.Get(), count};
}

inline bool IsSet(const Span<bool>& mask, uint32_t i)
{
    return i < mask.count && mask.data[i];
}

inline bool IsSet(const Span<const bool>& mask, uint32_t i)
{
    return i < mask.count && mask.data[i];
}

// The vector arrays; a pass over them runs once per kind.
enum VectorKind
{
    kPositions,
    kQuaternions,
    kScales
};
constexpr VectorKind kVectorKinds[] = {kPositions, kQuaternions, kScales};

inline Span<float4> Vectors(ValueArray& values, VectorKind kind)
{
    switch (kind)
    {
        case kPositions:
            return Write(values.m_PositionValues, values.m_PositionCount);
        case kQuaternions:
            return Write(values.m_QuaternionValues, values.m_QuaternionCount);
        default:
            return Write(values.m_ScaleValues, values.m_ScaleCount);
    }
}

inline Span<const float4> Vectors(const ValueArray& values, VectorKind kind)
{
    switch (kind)
    {
        case kPositions:
            return Read(values.m_PositionValues, values.m_PositionCount);
        case kQuaternions:
            return Read(values.m_QuaternionValues, values.m_QuaternionCount);
        default:
            return Read(values.m_ScaleValues, values.m_ScaleCount);
    }
}

// Passes resolve a kind's other arrays only when the array they write has values of it.
inline uint32_t VectorCount(const ValueArray& values, VectorKind kind)
{
    return kind == kPositions ? values.m_PositionCount : kind == kQuaternions ? values.m_QuaternionCount
                                                                              : values.m_ScaleCount;
}

inline Span<bool> VectorMask(ValueArrayMask& mask, VectorKind kind)
{
    switch (kind)
    {
        case kPositions:
            return Write(mask.m_PositionValues, mask.m_PositionCount);
        case kQuaternions:
            return Write(mask.m_QuaternionValues, mask.m_QuaternionCount);
        default:
            return Write(mask.m_ScaleValues, mask.m_ScaleCount);
    }
}

inline Span<const bool> VectorMask(const ValueArrayMask& mask, VectorKind kind)
{
    switch (kind)
    {
        case kPositions:
            return Read(mask.m_PositionValues, mask.m_PositionCount);
        case kQuaternions:
            return Read(mask.m_QuaternionValues, mask.m_QuaternionCount);
        default:
            return Read(mask.m_ScaleValues, mask.m_ScaleCount);
    }
}

// The object a curve's value names in the clip's reference table, in strides of the given bytes;
// a value outside the table names no object (0).
inline int32_t ReferencedObjectID(float value, const AnimationSetClip& clip, uint32_t stride)
{
    const auto* references = reinterpret_cast<const uint8_t*>(clip.m_ObjectReferences);
    const uint32_t referenceCount = references != nullptr ? clip.m_ObjectReferenceCount : 0;
    const uint64_t offset = value >= 0.0f && value < float(referenceCount) ? uint64_t(uint32_t(value)) * stride : UINT64_MAX;
    int32_t id = 0;
    if (references != nullptr && offset != UINT64_MAX && offset + sizeof(id) <= uint64_t(referenceCount) * sizeof(PPtr<Object>))
        std::memcpy(&id, references + offset, sizeof(id));
    return id;
}

// Four lanes for the curve blend's sums: each lane's product and sum is the one the scalar
// float4 arithmetic computes, and dot products still add their lanes in x, y, z, w order.
using Lanes = FloatLanes;

inline Lanes LanesOf(const float4& v)
{
    Lanes lanes;
    std::memcpy(&lanes, &v, sizeof(lanes));
    return lanes;
}

inline float4 Float4Of(Lanes lanes)
{
    float4 v;
    std::memcpy(&v, &lanes, sizeof(v));
    return v;
}

inline float LaneDot(Lanes a, Lanes b)
{
    const Lanes products = a * b;
    return products[0] + products[1] + products[2] + products[3];
}

inline void StoreLanes(float4& to, Lanes lanes)
{
    std::memcpy(&to, &lanes, sizeof(to));
}

// v with its fourth lane replaced by fourth, masked rather than shuffled in.
inline Lanes WithFourth(Lanes v, float fourth)
{
    using Bits = uint32_t __attribute__((vector_size(16)));
    uint32_t fourthBits;
    std::memcpy(&fourthBits, &fourth, sizeof(fourthBits));
    return Lanes((Bits(v) & Bits{~0u, ~0u, ~0u, 0u}) | Bits{0u, 0u, 0u, fourthBits});
}

// QuatNormalize in lanes, with the same squares summed in the same order.
inline Lanes NormalizedLanes(Lanes q)
{
    const float lengthSquared = LaneDot(q, q);
    if (lengthSquared == 0.0f)
        return Lanes{0.0f, 0.0f, 0.0f, 1.0f};
    return q * (1.0f / std::sqrt(lengthSquared));
}

// Where the layer mask lets a value through: past a mask array's end every value passes.
inline bool Passes(Span<const bool> layerMask, uint32_t i)
{
    return i >= layerMask.count || layerMask.data[i];
}
} // namespace blending
} // namespace animation
} // namespace torvane
