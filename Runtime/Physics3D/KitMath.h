#pragma once

// Conversions between the engine's math types and the physics kit's.

#include <cmath>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Math/Vector3.h"

inline PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

inline PhysicsKit::Quat ToKit(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

inline PhysicsKit::Transform ToKit(const Vector3f& position, const Quaternionf& rotation)
{
    return {ToKit(rotation), ToKit(position)};
}

// The rotation and translation of a matrix without scale.
inline PhysicsKit::Transform ToKit(const Matrix4x4f& matrix)
{
    Quaternionf rotation;
    MatrixToQuaternion(matrix, rotation);
    return ToKit(matrix.GetPosition(), rotation);
}

inline Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf FromKit(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// A query's maximum distance for the kit: infinity becomes the largest float.
inline float ToKitDistance(float maxDistance)
{
    return std::isinf(maxDistance) ? 3.4028235e38f : maxDistance;
}
