/*
 * Builds, combines and inverts column-major 4x4 matrices whose columns 0 to 2 hold the axes and
 * column 3 the translation. The Set methods overwrite the whole matrix and return it for chaining,
 * while Scale and Translate apply their change on the right, so it acts on a point before the
 * existing transform does. Inversion has a general form with pivoting and a cheaper affine form;
 * both report failure with false and an all-zero result. Rotations come from quaternions, which
 * are expected to have unit length.
 */
#include "Runtime/CoreServices/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        // Clears the bottom row and the translation, so no earlier contents survive the
        // assignment.
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, kIdentity, sizeof(m_Data));
    return *this;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    for (int i = 0; i < 16; ++i)
    {
        // Written so that a NaN element fails.
        if (!(std::fabs(m_Data[i] - kIdentity[i]) <= tolerance))
            return false;
    }
    return true;
}

bool Matrix4x4f::Equals(const Matrix4x4f& other, float tolerance) const
{
    for (int i = 0; i < 16; ++i)
    {
        // A NaN counts as unequal, and so do two equal infinities, whose difference is NaN.
        if (!(std::fabs(m_Data[i] - other.m_Data[i]) <= tolerance))
            return false;
    }
    return true;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(*this, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(*this, m, *this);
    return *this;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Built in a local, so out may be a or b. The bottom rows of both inputs are taken as 0, 0, 0,
    // 1 and not read.
    Matrix4x4f result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        result.Get(r, 3) = a.Get(r, 3) + a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3);
    }
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndAxes(Vector3f::zero(), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f rows[3] = {x, y, z};
    SetIdentity();
    // The axes become rows; for perpendicular unit axes this is the inverse of SetBasis.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rows[r][c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                           const Vector3f& z)
{
    const Vector3f columns[4] = {x, y, z, position};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = columns[c][r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Multiplying column c by scale[c] equals a product with a scale matrix on the right; row 3
    // takes part, so this also holds for projections.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Adds the offset carried through the existing axes: with an x axis of (2, 0, 0), t = (3, 0,
    // 0) moves the position by 6.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // Has to come first, because it writes all sixteen elements and zeroes the translation.
    QuaternionToMatrix4x4(rotation, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    // The translation is still zero here, so the result subtracts position from a point and then
    // rotates it back, undoing SetTR.
    return Translate(-position);
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Right and left, top and bottom, far and near must each differ, since their differences are
    // divisors. With near 1 and far 3 the depth terms are -2 and -3, so z = -1 gives -1 / 1 and z
    // = -3 gives 3 / 3: depth runs from -1 to 1.
    Get(0, 0) = 2.0f * nearPlane / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * nearPlane / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(nearPlane + farPlane) / (farPlane - nearPlane);
    Get(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float nearPlane, float farPlane)
{
    // Half the vertical angle in radians; 90 degrees gives a cotangent of 1.
    float f = fovYDegrees * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(f) / std::sin(f);
    SetPerspectiveCotan(cotangent, nearPlane, farPlane);
    // Replaces the horizontal scale SetPerspectiveCotan has just set, so it must follow that call;
    // aspect 2 halves it.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (nearPlane + farPlane) / (nearPlane - farPlane);
    Get(2, 3) = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    // With w fixed at 1, z = -nearPlane maps to -1 and z = -farPlane to 1.
    Get(2, 2) = -2.0f / (farPlane - nearPlane);
    Get(2, 3) = -(nearPlane + farPlane) / (farPlane - nearPlane);
    Get(3, 3) = 1.0f;
    return *this;
}

// Compares the lengths of the three axes: 0 means they are 1 within tolerance, 1 that they match
// each other, 2 that they differ or one is zero. At a small tolerance lengths 2, 2, 2 give 1 and
// lengths 1, 1, 2 give 2.
int Matrix4x4f::ClassifyScale(float tolerance) const
{
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = Magnitude(Vector3f(Get(0, c), Get(1, c), Get(2, c)));
    float lo = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    float hi = std::max(lengths[0], std::max(lengths[1], lengths[2]));
    if (double(lo) >= 1.0 - double(tolerance) && double(hi) <= 1.0 + double(tolerance))
        return 0;
    if (lo == 0.0f)
        return 2;
    return hi / lo < 1.0f + tolerance ? 1 : 2;
}

// Gaussian elimination on the matrix joined with an identity: the left half becomes upper
// triangular, then back-substitution turns the right half into the inverse. Working in block lets
// in and out be the same matrix.
bool Matrix4x4f::Invert_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    float block[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            block[r][c] = in.Get(r, c);
            block[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    float* r0 = block[0];
    float* r1 = block[1];
    float* r2 = block[2];
    float* r3 = block[3];

    auto fail = [&out]() {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    };
    // Subtracts multiplier·pivot from row in the columns after the pivot's; the right half is
    // touched only where the pivot row is non-zero.
    auto eliminate = [](float* row, const float* pivot, int column) {
        // The eliminated element is not set to zero, because nothing reads it again.
        float multiplier = row[column] / pivot[column];
        for (int c = column + 1; c < 4; ++c)
            row[c] -= multiplier * pivot[c];
        for (int c = 4; c < 8; ++c)
            if (pivot[c] != 0.0f)
                row[c] -= multiplier * pivot[c];
    };
    auto subtractScaled = [](float* row, float factor, const float* other) {
        for (int c = 4; c < 8; ++c)
            row[c] -= factor * other[c];
    };
    auto scale = [](float* row, float factor) {
        for (int c = 4; c < 8; ++c)
            row[c] *= factor;
    };

    // Three neighbour swaps carry the largest first element up to r0, which keeps the multipliers
    // at 1 or less in size and limits rounding error. Only the pointers move.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    // If the largest candidate is zero, the column has no pivot and the matrix is singular.
    if (r0[0] == 0.0f)
        return fail();
    eliminate(r1, r0, 0);
    eliminate(r2, r0, 0);
    eliminate(r3, r0, 0);

    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    eliminate(r2, r1, 1);
    eliminate(r3, r1, 1);

    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    eliminate(r3, r2, 2);
    if (r3[3] == 0.0f)
        return fail();

    // Solves from the last row up. Each row first loses its multiples of the finished rows below
    // it and is then divided by its pivot; the left half is only read for factors.
    scale(r3, 1.0f / r3[3]);
    subtractScaled(r2, r2[3], r3);
    scale(r2, 1.0f / r2[2]);
    subtractScaled(r1, r1[3], r3);
    subtractScaled(r0, r0[3], r3);
    subtractScaled(r1, r1[2], r2);
    scale(r1, 1.0f / r1[1]);
    subtractScaled(r0, r0[2], r2);
    subtractScaled(r0, r0[1], r1);
    scale(r0, 1.0f / r0[0]);

    // The pointers hold the rows in pivoted order, which is the row order of the inverse.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[r][c + 4];
    return true;
}

// Divides the cofactors of the 3x3 part by its determinant. The bottom row is taken as 0, 0, 0, 1
// without being read, so a projection needs Invert_Full.
bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative products summed apart, then added.
    float positive = m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21;
    float negative = -m00 * m12 * m21 - m01 * m10 * m22 - m02 * m11 * m20;
    float det = positive + negative;
    float det2 = det * det;
    // Squaring makes the limit independent of the sign. A uniform scale of 0.0001 gives about
    // 1e-24 and passes; 0.00005 gives about 1.6e-26 and fails.
    if (double(det2) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }
    const float invDet = 1.0f / det;
    const Vector3f t = in.GetPosition();

    Matrix4x4f result;
    result.Get(0, 0) = (m11 * m22 - m12 * m21) * invDet;
    result.Get(0, 1) = (m02 * m21 - m01 * m22) * invDet;
    result.Get(0, 2) = (m01 * m12 - m02 * m11) * invDet;
    result.Get(1, 0) = (m12 * m20 - m10 * m22) * invDet;
    result.Get(1, 1) = (m00 * m22 - m02 * m20) * invDet;
    result.Get(1, 2) = (m02 * m10 - m00 * m12) * invDet;
    result.Get(2, 0) = (m10 * m21 - m11 * m20) * invDet;
    result.Get(2, 1) = (m01 * m20 - m00 * m21) * invDet;
    result.Get(2, 2) = (m00 * m11 - m01 * m10) * invDet;
    // The old translation is taken through the inverted 3x3 and negated, so those nine elements
    // must be filled first.
    for (int r = 0; r < 3; ++r)
        result.Get(r, 3) = -(result.Get(r, 0) * t.x + result.Get(r, 1) * t.y + result.Get(r, 2) * t.z);
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

void Matrix4x4f::MultiplyVector3Array(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = matrix.MultiplyVector3(in[i]);
}

void Matrix4x4f::MultiplyVector3ArrayStrided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                             size_t outStride, size_t count)
{
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        // Copying through a local removes any alignment need on the strides, and reading v whole
        // before writing lets both pointers name one buffer when the strides are equal.
        std::memcpy(&v, src, sizeof(v));
        v = matrix.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void Matrix4x4f::MultiplyPoint3Array(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                     size_t outStride, size_t count)
{
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = matrix.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

double Determinant4x4(const Matrix4x4f& matrix)
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = matrix.Get(r, c);
    // Expansion along the first row over 2x2 minors of the lower rows.
    double s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    // s0 to s5 take the column pairs (2,3), (1,3), (1,2), (0,3), (0,2) and (0,1) of rows 2 and 3;
    // each serves two of the 3x3 cofactors.
    double s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    double s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    double s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    double s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    double s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    return m[0][0] * (m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2) - m[0][1] * (m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4) + m[0][2] * (m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5) - m[0][3] * (m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    // Nothing is normalised here, so other lengths can distort the axes. A quarter turn about z
    // has z = w = 0.7071, which makes (1, 0) 1 and (0, 1) -1 and takes x to y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    out.Get(1, 0) = 2.0f * (x * y + w * z);
    out.Get(2, 0) = 2.0f * (x * z - w * y);
    out.Get(0, 1) = 2.0f * (x * y - w * z);
    out.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    out.Get(2, 1) = 2.0f * (y * z + w * x);
    out.Get(0, 2) = 2.0f * (x * z + w * y);
    out.Get(1, 2) = 2.0f * (y * z - w * x);
    out.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    // The assignment fills in the fourth row and column as in an identity matrix.
    out = rotation;
}
