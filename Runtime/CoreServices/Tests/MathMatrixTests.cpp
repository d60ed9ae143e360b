/*
 * Pins down the conventions of the matrix types: storage layout, multiplication order, inversion,
 * projections, scale classification and the transform setters. Expected values are mostly small
 * numbers worked out by hand, so many comparisons are exact, while round trips through rotations
 * use a tolerance. The inversion tests also fix the failure contract, which is a false result
 * together with an all-zero output. Two helpers let matrices be written in reading order and
 * compared element by element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"

namespace
{
// Takes the values in reading order, while storage is column-major: the eighth value (i = 7) goes
// to row 1, column 3, which is m_Data[13]. The list must hold 16 values, since a seventeenth would
// address row 4.
Matrix4x4f FromRows(std::initializer_list<float> rows)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rows)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// A tolerance of 0 asks for equal values. The element number in the message is the storage index,
// so element 13 means row 1, column 3.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const char* name)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << name << " element " << i;
}
} // namespace

TEST(MathMatrix, LayoutIsColumnMajorWithTranslationIn12To14)
{
    // The second vector has to follow the first directly, with no padding after its 12 bytes.
    static_assert(offsetof(AABB, m_Extent) == 12);
    static_assert(offsetof(MinMaxAABB, m_Max) == 12);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5, 6, 7));
    EXPECT_EQ(m.m_Data[12], 5.0f);
    EXPECT_EQ(m.m_Data[13], 6.0f);
    EXPECT_EQ(m.m_Data[14], 7.0f);
    EXPECT_EQ(&m.Get(1, 0), &m.m_Data[1]);
    EXPECT_EQ(&m.Get(0, 1), &m.m_Data[4]);
    // The first component goes to the lowest byte of the word and the fourth to the highest.
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).AsWord(), 0x04030201u);
}

TEST(MathMatrix, ProductAppliesRightOperandFirst)
{
    const Matrix4x4f a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4x4f b = FromRows({2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1});
    // Each entry is a row of a times a column of b. The last one in the first row is 1*1 + 2*2 +
    // 3*3 + 4*1 = 18. All values are small integers, so the float result is exact.
    const Matrix4x4f expected = FromRows({2, 6, 12, 18, 10, 18, 28, 46, 18, 30, 44, 74, 26, 42, 60, 102});
    Matrix4x4f product = a;
    product *= b;
    ExpectMatrixNear(product, expected, 0.0f, "a*=b");

    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f ts = t;
    ts *= s;
    // With the operands swapped the point would be translated first and come out as (4, 6, 8).
    const Vector3f p = ts.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(p, Vector3f(3, 4, 5)); // scaled, then translated

    // Both inputs have the bottom row 0, 0, 0, 1, the case in which the shorter product must agree
    // with the full one.
    Matrix4x4f affine;
    MultiplyMatrices3x4(t, s, affine);
    ExpectMatrixNear(affine, ts, 0.0f, "3x4");
}

TEST(MathMatrix, InvertFullTable)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        bool invertible;
    };
    // The permutation has a zero in its first diagonal place, so elimination without row exchange
    // would divide by zero. In the last case the second row is twice the first, which makes the
    // matrix singular even though no row or column is zero.
    const Case cases[] = {
        {"general", FromRows({2, 0, 1, 3, 1, 3, 0, 1, 0, 1, 4, 2, 1, 0, 0, 1}), true},
        {"permutation", FromRows({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}), true},
        {"perspective", Matrix4x4f().SetPerspective(60, 1.5f, 0.3f, 1000), true},
        {"zero column", FromRows({1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 2, 1}), false},
        {"rank 2", FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 0, 0, 1, 1}), false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f inverse;
        EXPECT_EQ(Matrix4x4f::Invert_Full(c.m, inverse), c.invertible) << c.name;
        if (!c.invertible)
        {
            // A refused inversion still writes its output, filling it with zeros, so callers must
            // look at the return value and not at the matrix.
            for (float v : inverse.m_Data)
                EXPECT_EQ(v, 0.0f) << c.name;
            continue;
        }
        Matrix4x4f product = c.m;
        product *= inverse;
        EXPECT_TRUE(product.IsIdentity(1e-4f)) << c.name;

        // Source and destination are the same object. The result must equal the separate one
        // exactly, which needs the input to be read before it is overwritten.
        Matrix4x4f inPlace = c.m;
        EXPECT_TRUE(Matrix4x4f::Invert_Full(inPlace, inPlace)) << c.name;
        ExpectMatrixNear(inPlace, inverse, 0.0f, c.name);
    }
}

TEST(MathMatrix, InvertAffineIgnoresBottomRowAndRefusesSingular)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)), Vector3f(2, 3, 0.5f));
    m.Get(3, 0) = 7.0f; // not affine: ignored
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, inverse));
    // The bottom row of the result is written as 0, 0, 0, 1 whatever the input held there.
    EXPECT_EQ(inverse.Get(3, 0), 0.0f);
    EXPECT_EQ(inverse.Get(3, 3), 1.0f);
    // The round trip works despite the 7 in the bottom row because MultiplyPoint3 does not divide
    // by w.
    const Vector3f p(0.5f, 4, -1);
    const Vector3f back = inverse.MultiplyPoint3(m.MultiplyPoint3(p));
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);

    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    // inverse still holds the earlier result, so the zeros below show that the refused call
    // cleared it.
    EXPECT_FALSE(Matrix4x4f::InvertAffine(flat, inverse));
    for (float v : inverse.m_Data)
        EXPECT_EQ(v, 0.0f);
}

TEST(MathMatrix, Matrix3x3InvertAndInvertTranspose)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(2, 4, 8));
    // The upper left block is now 2, 1 over 0, 4. Its inverse has -1 / (2 * 4) = -0.125 at (0,1),
    // and the transposed inverse has the same value at (1,0).
    m.Get(0, 1) = 1.0f;
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_FLOAT_EQ(inverse.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(inverse.Get(0, 1), -0.125f);
    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    EXPECT_FLOAT_EQ(it.Get(1, 0), -0.125f);

    Matrix3x3f singular;
    singular.SetScale(Vector3f(1, 0, 1));
    // Inversion is in place, so on failure the original matrix is lost and replaced by zeros.
    EXPECT_FALSE(singular.Invert());
    for (float v : singular.m_Data)
        EXPECT_EQ(v, 0.0f);
}

TEST(MathMatrix, ProjectionsTable)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        int row, column;
        float expected;
    };
    Matrix4x4f perspective;
    perspective.SetPerspective(60, 1, 0.3f, 1000);
    Matrix4x4f wide;
    // A 90 degree field of view has cotangent 1, divided by aspect 2 gives m00 = 0.5. The depth
    // offset is -2 * 101 * 1 / (101 - 1) = -2.02.
    wide.SetPerspective(90, 2, 1, 101);
    Matrix4x4f frustum;
    // The vertical pair is given top first, 2 then -2, which is why m11 is expected to be
    // positive. The horizontal range -1 to 3 is off centre, so m02 = (3 - 1) / 4 = 0.5.
    frustum.SetFrustum(-1, 3, 2, -2, 1, 11);
    Matrix4x4f ortho;
    // Here the vertical pair is bottom then top, the reverse of SetFrustum: m13 = -(3 - 1) / (3 +
    // 1) = -0.5.
    ortho.SetOrtho(-2, 2, -1, 3, 0.5f, 10.5f);
    const Case cases[] = {
        {"perspective m11", perspective, 1, 1, 1.7320508f},
        {"perspective m00", perspective, 0, 0, 1.7320508f},
        {"perspective m32", perspective, 3, 2, -1.0f},
        {"perspective m33", perspective, 3, 3, 0.0f},
        {"perspective m22", perspective, 2, 2, -1000.3f / 999.7f},
        {"wide m00", wide, 0, 0, 0.5f},
        {"wide m23", wide, 2, 3, -2.02f},
        {"frustum m00", frustum, 0, 0, 0.5f},
        {"frustum m02", frustum, 0, 2, 0.5f},
        {"frustum m11", frustum, 1, 1, 0.5f},
        {"frustum m12", frustum, 1, 2, 0.0f},
        {"frustum m22", frustum, 2, 2, -1.2f},
        {"frustum m23", frustum, 2, 3, -2.2f},
        {"frustum m32", frustum, 3, 2, -1.0f},
        {"ortho m00", ortho, 0, 0, 0.5f},
        {"ortho m13", ortho, 1, 3, -0.5f},
        {"ortho m22", ortho, 2, 2, -0.2f},
        {"ortho m23", ortho, 2, 3, -1.1f},
        {"ortho m33", ortho, 3, 3, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.m.Get(c.row, c.column), c.expected, 1e-5f) << c.name;

    // Near and far planes land on clip z -1 and +1.
    for (float depth : {0.3f, 1000.0f})
    {
        // The view looks down negative z, so a depth becomes z = -depth. For 0.3, clipZ is about
        // -0.3 and clipW is 0.3.
        const Vector3f p(0, 0, -depth);
        const float clipZ = perspective.Get(2, 2) * p.z + perspective.Get(2, 3);
        const float clipW = perspective.Get(3, 2) * p.z;
        EXPECT_NEAR(clipZ / clipW, depth < 1 ? -1.0f : 1.0f, 1e-4f);
    }
}

TEST(MathMatrix, ClassifyScaleTable)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    // The classes are 0 for no scale, 1 for uniform and 2 for non-uniform. A deviation of 0.00001
    // is within the tolerance and counts as none, and one collapsed axis counts as non-uniform.
    const Case cases[] = {{Vector3f(1, 1, 1.00001f), 0}, {Vector3f(2, 2, 2), 1}, {Vector3f(1, 2, 1), 2}, {Vector3f(1, 0, 1), 2}, {Vector3f(0.5f, 0.5f, 0.5f), 1}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads the scale over off-diagonal elements, so looking at the diagonal
        // alone would give wrong classes.
        m.SetTRS(Vector3f(3, 4, 5), Normalize(Quaternionf(0.3f, 0.1f, 0.2f, 0.9f)), c.scale);
        EXPECT_EQ(m.ClassifyScale(0.0001f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(MathMatrix, TransformSetters)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, -0.7f, 0.2f, 0.6f));
    const Vector3f position(1, 2, 3);
    Matrix4x4f tr, inverse;
    tr.SetTR(position, q);
    // Takes the same position and rotation as SetTR, not already inverted ones.
    inverse.SetTRInverse(position, q);
    Matrix4x4f product = tr;
    product *= inverse;
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    // The quaternion's matrix rotates like q·v·q⁻¹.
    const Vector3f v(0.3f, -1, 2);
    const Vector3f byMatrix = tr.MultiplyVector3(v);
    const Vector3f byQuaternion = RotateVectorByQuat(q, v);
    EXPECT_NEAR(byMatrix.x, byQuaternion.x, 1e-5f);
    EXPECT_NEAR(byMatrix.y, byQuaternion.y, 1e-5f);
    EXPECT_NEAR(byMatrix.z, byQuaternion.z, 1e-5f);

    Matrix4x4f translated;
    // Translate multiplies on the right, so the offset (1, 1, 1) is itself scaled and the position
    // becomes (2, 3, 4).
    translated.SetScale(Vector3f(2, 3, 4)).Translate(Vector3f(1, 1, 1));
    EXPECT_EQ(translated.GetPosition(), Vector3f(2, 3, 4));
    translated.Scale(Vector3f(0.5f, 1, 1));
    EXPECT_EQ(translated.Get(0, 0), 1.0f);

    Matrix4x4f basis;
    // The three vectors become rows, so the second component of the first one is at (0,1).
    // Transposing turns them into columns.
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.Get(0, 1), 2.0f);
    EXPECT_EQ(basis.Get(1, 0), 4.0f);
    basis.Transpose();
    EXPECT_EQ(basis.Get(1, 0), 2.0f);

    Matrix4x4f near = tr;
    near.m_Data[5] += 1e-4f;
    EXPECT_TRUE(near.Equals(tr, 2e-4f));
    EXPECT_FALSE(near.Equals(tr, 1e-5f));
    Matrix4x4f withNaN;
    withNaN.SetIdentity();
    // Comparisons with a NaN are false, so the check has to be phrased so that a false comparison
    // means not identity. The wide tolerance of 1 must not let it through.
    withNaN.m_Data[3] = std::nanf("");
    EXPECT_FALSE(withNaN.IsIdentity(1.0f));
}

TEST(MathMatrix, ArrayTransformsAndDeterminant)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    const Vector3f in[2] = {Vector3f(1, 2, 3), Vector3f(-1, 0, 1)};
    Vector3f out[2];
    Matrix4x4f::MultiplyVector3Array(m, in, out, 2);
    EXPECT_EQ(out[1], Vector3f(-2, 0, 2));

    struct Strided
    {
        Vector3f v;
        float pad;
    };
    Strided src[2] = {{in[0], 9}, {in[1], 9}};
    // Starts at zero while the source padding is 9, so a transform that copied whole 16-byte
    // elements would show up in pad.
    Strided dst[2] = {};
    Matrix4x4f::MultiplyPoint3Array(m, src, sizeof(Strided), dst, sizeof(Strided), 2);
    // Points take the translation: (1, 2, 3) * 2 + (10, 0, 0) = (12, 4, 6). The vector version
    // below gives (2, 4, 6).
    EXPECT_EQ(dst[0].v, Vector3f(12, 4, 6));
    EXPECT_EQ(dst[1].pad, 0.0f);
    Matrix4x4f::MultiplyVector3ArrayStrided(m, src, sizeof(Strided), dst, sizeof(Strided), 2);
    EXPECT_EQ(dst[0].v, Vector3f(2, 4, 6));

    EXPECT_DOUBLE_EQ(Determinant4x4(m), 8.0);
    // Expanding along the last row leaves two terms, -31 and 25, which add up to -6.
    EXPECT_DOUBLE_EQ(Determinant4x4(FromRows({2, 0, 1, 3, 1, 3, 0, 1, 0, 1, 4, 2, 1, 0, 0, 1})), -6.0);
}
