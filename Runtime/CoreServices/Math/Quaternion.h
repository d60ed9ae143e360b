/*
 * Stores a rotation as four floats and supplies the arithmetic to compose, normalise and apply it.
 * Component-wise sums and scaling can leave unit length, so the linear blend in Slerp rescales its
 * result. The vector rotation relies on unit length, which no constructor enforces.
 */
#pragma once

#include <cmath>

#include "Runtime/CoreServices/Math/ValueTransfer.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// (x, y, z) is the vector part and w the scalar part. The product q1 * q2 rotates by q2 first.
struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX),
                                                                        y(inY),
                                                                        z(inZ),
                                                                        w(inW) {}

    // Index 0-3 selects x, y, z, w, so the four floats must stay adjacent and in this order;
    // MatrixToQuaternion writes through it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf operator+(const Quaternionf& q) const { return Quaternionf(x + q.x, y + q.y, z + q.z, w + q.w); }
    Quaternionf operator-(const Quaternionf& q) const { return Quaternionf(x - q.x, y - q.y, z - q.z, w - q.w); }
    Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    // Exact comparison: q and -q are unequal here although they describe the same rotation.
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AddValueMetaFlag(transfer, kVectorValueMetaFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is serialized and passed to scripts by layout");

// Not commutative: for a = (1, 0, 0, 0) and b = (0, 1, 0, 0), a * b is (0, 0, 1, 0) but b * a is
// (0, 0, -1, 0).
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// q must have non-zero length, since it is scaled by 1 / length.
inline Quaternionf Normalize(const Quaternionf& q) { return q * (1.0f / Magnitude(q)); }
// Equals the inverse only at unit length.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// q * v * q^-1 for a unit quaternion.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // For q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), t is (0, 1.4142, 0) and the sum is (0, 1,
    // 0), a quarter turn about z.
    Vector3f u(q.x, q.y, q.z);
    Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}
