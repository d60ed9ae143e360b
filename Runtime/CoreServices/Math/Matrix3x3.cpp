/*
 * Fills, inverts and transposes 3x3 matrices in place, borrowing the general 4x4 inversion instead
 * of having its own.
 */
#include "Runtime/CoreServices/Math/Matrix3x3.h"

#include <utility>

#include "Runtime/CoreServices/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f(1.0f, 1.0f, 1.0f));
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    for (float& element : m_Data)
        element = 0.0f;
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // Invert_Full copies its input before writing, so m can be both arguments. On failure it
    // zeroes m, and the copy back below carries the zeros into this matrix.
    bool inverted = Matrix4x4f::Invert_Full(m, m);
    *this = Matrix3x3f(m);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    bool inverted = Invert();
    Transpose();
    return inverted;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}
