#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

// Sixteen floats, column-major: element (r, c) is float r + 4c, translation in floats 12-14.
// Points are column vectors: col0·x + col1·y + col2·z + col3, without a divide by w.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const Matrix3x3f& m) { *this = m; }
    Matrix4x4f& operator=(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }

    // Stored row by row ("e" row column), element by element, while memory is column-major.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                      "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kElementNames[row * 4 + column]);
    }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    Matrix4x4f& SetIdentity();
    bool IsIdentity(float tolerance) const;
    bool Equals(const Matrix4x4f& other, float tolerance) const;
    Matrix4x4f& Transpose();
    // this = this·m
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& scale);
    // this = this·diag(scale, 1)
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // this = this·T(translation)
    Matrix4x4f& Translate(const Vector3f& translation);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Inverse of SetTR for a unit quaternion.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    // Projections for a view space looking down -z; near and far map to clip z -1 and +1.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    // 0 no scale, 1 uniform scale, 2 non-uniform scale, judged on the lengths of the first three columns.
    int ClassifyScale(float tolerance) const;

    // Gauss-Jordan with partial pivoting. False for a singular matrix, out then all zero. in may be out.
    static bool Invert_Full(const Matrix4x4f& in, Matrix4x4f& out);
    // Treats the bottom row as (0, 0, 0, 1). False (out all zero) when the 3x3 is near singular.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    static void MultiplyVector3Array(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count);
    // Strides in bytes; the first three floats at each position are the vector.
    static void MultiplyVector3ArrayStrided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                            size_t outStride, size_t count);
    static void MultiplyPoint3Array(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                    size_t outStride, size_t count);
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is serialized and passed to scripts by layout");

// Affine product: the bottom row of out is forced to (0, 0, 0, 1). out may alias a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Full 24-term expansion in double precision.
double Determinant4x4(const Matrix4x4f& m);

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
