/*
 * Converts rotations between matrices, quaternions and Euler angles, and builds them from
 * directions. The matrix is the hub: QuaternionToEuler goes through one, and
 * LookRotationToQuaternion builds its axes as a matrix before extracting the quaternion. Most of
 * the branching keeps a divisor away from zero or an inverse trigonometric argument within range.
 * The functions share no mutable state.
 */
#include "Runtime/CoreServices/Math/Rotations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

// Expects a pure rotation. The component found by square root becomes the divisor for the others,
// so the branches pick one that is not close to zero. The identity has trace 3, giving s = 2 and w
// = 1.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With trace 0 or less, w may be near zero, so the largest diagonal element selects x, y
        // or z instead. A half turn about x, diag(1, -1, -1), gives i = 0, s = 2 and q = (1, 0, 0,
        // 0). j and k follow i cyclically, which keeps the signs right.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the length error left by rounding or a slightly non-orthonormal matrix.
    q = q * (1.0f / Magnitude(q));
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Quaternionf EulerToQuaternion(const Vector3f& e)
{
    float sx = std::sin(e.x * 0.5f), cx = std::cos(e.x * 0.5f);
    float sy = std::sin(e.y * 0.5f), cy = std::cos(e.y * 0.5f);
    float sz = std::sin(e.z * 0.5f), cz = std::cos(e.z * 0.5f);
    // This is qy * qx; the return multiplies it by qz on the right, so Z acts first. Terms that
    // are zero for single-axis quaternions are dropped.
    Quaternionf q1(sx * cy, cx * sy, -sx * sy, cx * cy);
    return Quaternionf(q1.x * cz + q1.y * sz, q1.y * cz - q1.x * sz, q1.w * sz + q1.z * cz, q1.w * cz - q1.z * sz);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    // The result flag is ignored because the pole branches also fill in usable angles, with z
    // folded into y.
    MatrixToEuler(m, euler);
    return euler;
}

namespace
{
float WrapAngle(float angle)
{
    if (angle < -0.0001f)
        return angle + kTwoPI;
    if (angle > 6.2830853f)
        return angle - kTwoPI;
    return angle;
}
} // namespace

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    const float m12 = m.Get(1, 2);
    // Near a pole, x and z turn about the same axis line as y, so only their combination can be
    // recovered; it goes to y and z becomes 0. The negated test also sends NaN here.
    if (!(m12 < 0.999f))
    {
        v = Vector3f(4.712389f, WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0))), 0.0f);
        return false;
    }
    if (m12 <= -0.999f)
    {
        v = Vector3f(kPI * 0.5f, WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0))), 0.0f);
        return false;
    }
    // m12 is -sin(x): 0.5 gives asin(-0.5) = -0.5236, wrapped to 5.7596.
    v = Vector3f(WrapAngle(std::asin(-m12)), WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2))),
                 WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1))));
    return true;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m)
{
    float length = Magnitude(forward);
    if (length < 0.00001f)
    {
        m.SetIdentity();
        return false;
    }
    Vector3f z = forward / length;
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    // up need not be unit length, but a nearly zero up ends here just like a parallel one.
    if (xLength < 0.00001f)
    {
        m.SetIdentity();
        return false;
    }
    x = x / xLength;
    Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;
    const Vector3f columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = columns[c][r];
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and -q are the same rotation, so flipping the sign selects the shorter arc.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // The sine weights divide by sin(angle), which vanishes as d nears 1; closer pairs use a
    // renormalised linear blend instead. Both inputs must be unit length, and t is not clamped.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) * (1.0f / std::sin(angle));
    }
    Quaternionf r = q1 + (q2 - q1) * t;
    return r * (1.0f / Magnitude(r));
}

float AngularDistance(const Quaternionf& q1, const Quaternionf& q2)
{
    // The absolute value treats q and -q as equal, and the clamp stops rounding from pushing acos
    // outside its domain. The result is in radians, 0 to π.
    return 2.0f * std::acos(std::min(std::fabs(Dot(q1, q2)), 1.0f));
}

void FromToRotation(const float from[3], const float to[3], float out[3][3])
{
    const Vector3f f(from[0], from[1], from[2]);
    const Vector3f t(to[0], to[1], to[2]);
    const float e = Dot(f, t);
    // Parallel vectors make the cross product below zero, and h would become 0 / 0.
    if (double(e) > 0.999999)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = i == j ? 1.0f : 0.0f;
        return;
    }
    if (double(e) < -0.999999)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, f.z, -f.y);
        // from lies almost along x, so the first candidate is too short to normalise.
        if (double(left.y * left.y + left.z * left.z) < 0.000001)
            left = Vector3f(-f.z, 0.0f, f.x);
        left = left * (1.0f / Magnitude(left));
        Vector3f up = Cross(left, f);
        // left, up and f are orthonormal, so this equals 2·up·upᵀ - I, the half turn about up. For
        // from = (1, 0, 0) it is diag(-1, 1, -1).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = up[i] * up[j] - f[i] * f[j] - left[i] * left[j];
        return;
    }
    const Vector3f v = Cross(f, t);
    // For unit inputs this equals 1 / (1 + e). From x to y: e = 0, v = (0, 0, 1), h = 1, and the
    // first column becomes (0, 1, 0).
    const float h = (1.0f - e) / Dot(v, v);
    out[0][0] = e + h * v.x * v.x;
    out[0][1] = h * v.x * v.y - v.z;
    out[0][2] = h * v.x * v.z + v.y;
    out[1][0] = h * v.x * v.y + v.z;
    out[1][1] = e + h * v.y * v.y;
    out[1][2] = h * v.y * v.z - v.x;
    out[2][0] = h * v.x * v.z - v.y;
    out[2][1] = h * v.y * v.z + v.x;
    out[2][2] = e + h * v.z * v.z;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float rows[3][3];
    FromToRotation(&from.x, &to.x, rows);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rows[r][c];
    return *this;
}

void OrthoNormalize(Vector3f& u, Vector3f& v)
{
    float length = Magnitude(u);
    u = length > 0.00001f ? u / length : Vector3f(1.0f, 0.0f, 0.0f);
    // u must already be unit length for this to remove all of v's part along it: u = (2, 0, 0), v
    // = (1, 1, 0) end as (1, 0, 0) and (0, 1, 0).
    v = v - u * Dot(u, v);
    length = Magnitude(v);
    v = length >= 0.00001f ? v / length : OrthoNormalVectorFast(u);
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // For unit n, either branch has a squared divisor of about 0.5 or more, so the root never
    // nears zero.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& input, float& invLength)
{
    Vector3f v = input;
    // Components this small become exactly 0, so they no longer affect the direction.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) <= 0.00001f)
            v[i] = 0.0f;

    int largest = 0;
    if (std::fabs(v.y) > std::fabs(v.x))
    {
        largest = 1;
        if (std::fabs(v.z) > std::fabs(v.y))
            largest = 2;
    }
    else if (std::fabs(v.z) > std::fabs(v.x))
    {
        largest = 2;
    }

    const float m = std::fabs(v[largest]);
    if (m == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    // Dividing by the largest magnitude keeps both ratios within ±1 and the sum between 1 and 3.
    // For (3, 0, 4): m = 4, ra = 0.75, k = 0.8, giving (0.6, 0, 0.8) and invLength 0.2.
    const int a = (largest + 1) % 3;
    const int b = (largest + 2) % 3;
    const float ra = v[a] / m;
    const float rb = v[b] / m;
    const float k = float(1.0 / std::sqrt(double(ra) * ra + double(rb) * rb + 1.0));
    Vector3f result;
    result[largest] = v[largest] < 0.0f ? -k : k;
    result[a] = ra * k;
    result[b] = rb * k;
    invLength = k / m;
    return result;
}
