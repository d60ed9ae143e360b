/*
 * Checks the managed math value types against the native engine records by calling managed test
 * methods by class and method name and comparing what they return. Arguments travel as untyped
 * pointers to locals, which must have the exact type the managed method expects, and results are
 * read back through Value or Unbox. Expected values are worked numbers, native engine functions,
 * or the local float helpers that repeat the managed arithmetic in the same order. Comparison
 * calls return several answers packed as bits in one int, so one expected number fixes ==, !=,
 * Equals and hashing together. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"

using namespace BindingsTest;

namespace
{
// Reads the managed result as a single byte and takes a nonzero value as true, so callers never
// name the return type themselves.
bool Bool(const char* klass, const char* method, std::vector<void*> arguments)
{
    return Value<uint8_t>(klass, method, std::move(arguments)) != 0;
}

// The managed products in C++ float, operation for operation.
Quaternionf Product(const Quaternionf& l, const Quaternionf& r)
{
    // The parentheses are part of the check. Float addition is not associative, so regrouping
    // these terms can change the last bits and break the SameFloats comparisons against the
    // managed product.
    return Quaternionf(((l.w * r.x + l.x * r.w) + l.y * r.z) - l.z * r.y, ((l.w * r.y + l.y * r.w) + l.z * r.x) - l.x * r.z,
                       ((l.w * r.z + l.z * r.w) + l.x * r.y) - l.y * r.x, ((l.w * r.w - l.x * r.x) - l.y * r.y) - l.z * r.z);
}

// Expands the quaternion into a rotation matrix and multiplies, without dividing by its length.
// For q = (0, 0, 1.4142136, 1.4142136) and v = (1, 0, 0), zz and wz are both about 4, so the
// result is (1 - 4, 0 + 4, 0) = (-3, 4, 0), longer than the input.
Vector3f Rotated(const Quaternionf& q, const Vector3f& v)
{
    // The doubled components are formed first and then multiplied, so the rounding of each product
    // follows this order; writing 2 * (q.x * q.y) would be a different sequence of operations.
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f(((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y) + (xz + wy) * v.z,
                    ((xy + wz) * v.x + (1.0f - (xx + zz)) * v.y) + (yz - wx) * v.z,
                    ((xz - wy) * v.x + (yz + wx) * v.y) + (1.0f - (xx + yy)) * v.z);
}

Matrix4x4f Product(const Matrix4x4f& l, const Matrix4x4f& r)
{
    // Left without initial values here because the loops below write all sixteen elements.
    Matrix4x4f m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.Get(i, j) = ((l.Get(i, 0) * r.Get(0, j) + l.Get(i, 1) * r.Get(1, j)) + l.Get(i, 2) * r.Get(2, j)) + l.Get(i, 3) * r.Get(3, j);
    return m;
}

// One row of matrix times (v, w), summed left to right. The weight w scales the fourth column: 1
// brings in the whole translation, as for points, and 0.5 brings in half of it. Row 3 with weight
// 1 gives the divisor of a projective transform.
float Row(const Matrix4x4f& m, int i, const Vector3f& v, float w)
{
    return ((m.Get(i, 0) * v.x + m.Get(i, 1) * v.y) + m.Get(i, 2) * v.z) + m.Get(i, 3) * w;
}
}

TEST(ManagedValueTypes, LayoutsAreTheEngineRecords)
{
    // Inside this test the name Row means this struct and hides the helper function of the same
    // name.
    struct Row
    {
        const char* nameSpace;
        const char* name;
        size_t nativeSize;
        const char* fields;
    };
    // The field strings are in memory order, separated by single spaces. The matrix runs down its
    // columns, so m10 (row 1, column 0) is the second element, not m01.
    const Row rows[] = {
        {"ZolvaEngine", "Vector2", sizeof(Vector2f), "x y"},
        {"ZolvaEngine", "Vector3", sizeof(Vector3f), "x y z"},
        {"ZolvaEngine", "Vector4", sizeof(Vector4f), "x y z w"},
        {"ZolvaEngine", "Quaternion", sizeof(Quaternionf), "x y z w"},
        {"ZolvaEngine", "Matrix4x4", sizeof(Matrix4x4f), "m00 m10 m20 m30 m01 m11 m21 m31 m02 m12 m22 m32 m03 m13 m23 m33"},
        {"ZolvaEngine", "Color", sizeof(ColorRGBA), "r g b a"},
        {"ZolvaEngine", "Color32", sizeof(ColorRGBA32), "r g b a"},
        {"ZolvaEngine", "Rect", sizeof(Rectf), "m_XMin m_YMin m_Width m_Height"},
        {"ZolvaEngine", "Bounds", sizeof(AABB), "m_Center m_Extents"},
        {"ZolvaEngine", "Ray", sizeof(Ray), "m_Origin m_Direction"},
        {"ZolvaEngine", "Plane", sizeof(Plane), "m_Normal m_Distance"},
        // The collision builder writes 32-byte contacts: point, normal and two collider IDs.
        {"ZolvaEngine", "ContactPoint", 32, "m_Point m_Normal m_ThisColliderInstanceID m_OtherColliderInstanceID"},
    };
    for (const Row& row : rows)
    {
        ScriptingClass* klass = ScriptingClassFromName(EngineImage(), row.nameSpace, row.name);
        // An assertion rather than an expectation, because the size and field queries below need a
        // class to work on. A failure ends the test, so the remaining rows are not checked.
        ASSERT_NE(klass, nullptr) << row.name;
        // The instance size counts the header of the boxed object, while sizeof on the native side
        // does not, so the header is taken off before comparing.
        EXPECT_EQ(size_t(ScriptingClassGetInstanceSize(klass) - kScriptingBoxedValueOffset), row.nativeSize) << row.name;
        ScriptingFieldList fields;
        ScriptingClassGetFields(klass, fields);
        std::string names;
        // Offsets are measured from the start of the boxed object, so the first field can lie no
        // earlier than the end of the header.
        int offset = kScriptingBoxedValueOffset;
        for (ScriptingField* field : fields)
        {
            // Static fields take no room in an instance, so counting them would spoil both the
            // offset order and the list of names.
            if ((ScriptingFieldGetFlags(field) & 0x10) != 0) // static
                continue;
            EXPECT_GE(ScriptingFieldGetOffset(field), offset) << row.name << "." << ScriptingFieldGetName(field);
            offset = ScriptingFieldGetOffset(field);
            names += (names.empty() ? "" : " ") + std::string(ScriptingFieldGetName(field));
        }
        // Together with the rising offsets, this pins names and order: two swapped fields fail
        // even when the total size stays the same.
        EXPECT_EQ(names, row.fields) << row.name;
    }
}

// Each rotation is checked twice: against a worked result within a tolerance, which shows the
// formula is right, and against Rotated, which shows that managed code follows the same float
// steps.
TEST(ManagedQuaternion, ProductAndRotationWithoutNormalising)
{
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    struct Case
    {
        Quaternionf q;
        Vector3f v;
        Vector3f expected;
        float tolerance;
    };
    // The third case is a quarter turn about x, which takes y to z. Its components are rounded,
    // hence the small tolerance, while the cases with a zero vector part must come out exactly.
    const Case cases[] = {
        {identity, Vector3f(1.5f, -2.0f, 3.0f), Vector3f(1.5f, -2.0f, 3.0f), 0.0f},
        // A zero vector part leaves the vector alone however long w is.
        {Quaternionf(0.0f, 0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.0f},
        {Quaternionf(0.7071068f, 0.0f, 0.0f, 0.7071068f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1e-6f},
        // Twice the unit rotation's vector part: the matrix of the unnormalised quaternion.
        {Quaternionf(0.0f, 0.0f, 1.4142136f, 1.4142136f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-3.0f, 4.0f, 0.0f), 1e-5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z << "," << c.q.w);
        // The argument list holds void pointers, which cannot point at the const table entry, so
        // each case is copied into locals first.
        Quaternionf q = c.q;
        Vector3f v = c.v;
        const Vector3f turned = Value<Vector3f>("RotationCalls", "Rotate", {&q, &v});
        EXPECT_NEAR(turned.x, c.expected.x, c.tolerance);
        EXPECT_NEAR(turned.y, c.expected.y, c.tolerance);
        EXPECT_NEAR(turned.z, c.expected.z, c.tolerance);
        EXPECT_TRUE(SameFloats(turned, Rotated(c.q, c.v)));
    }
    const Quaternionf pairs[][2] = {
        {Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), Quaternionf(-0.5f, 0.25f, 2.0f, 3.0f)},
        {Quaternionf(1.0f, 0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 1.0f, 0.0f, 0.0f)},
        {Quaternionf(3e-3f, -7.0f, 1e5f, 0.5f), Quaternionf(0.7071068f, 0.0f, 0.7071068f, 0.0f)},
    };
    // These pairs are mostly far from unit length and mix small and large magnitudes, so a hidden
    // normalisation or a different order of additions is likely to show in the result.
    for (const auto& pair : pairs)
    {
        Quaternionf a = pair[0], b = pair[1];
        EXPECT_TRUE(SameFloats(Value<Quaternionf>("RotationCalls", "Multiply", {&a, &b}), Product(a, b)));
        Vector3f v(0.25f, -3.0f, 7.5f);
        EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "Rotate", {&a, &v}), Rotated(a, v)));
    }
    // i × j = k: the product applies the right-hand rotation first.
    Quaternionf i(1.0f, 0.0f, 0.0f, 0.0f), j(0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SameFloats(Value<Quaternionf>("RotationCalls", "Multiply", {&i, &j}), Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)));
}

TEST(ManagedQuaternion, InequalityByTheDotProduct)
{
    struct Case
    {
        Quaternionf a, b;
        // The bits are independent, so an answer can hold neither 1 nor 2. That is how a pair
        // shows that == and != are both false.
        int expected; // 1 ==, 2 !=, 4 Equals, 8 equal hashes
    };
    // The NaN pair expects 4 | 8: a NaN dot product fails both operator comparisons, yet Equals
    // and the hash treat the two as the same value. In the (0.5, 0, 0, 2) case the dot product is
    // 2, which passes the threshold because there is no upper limit.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1), 1 | 4 | 8},
        // The same rotation, yet different: the dot product is -1.
        {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), 2},
        // Dot 0.9999995 is above 0.999999; the unnormalised (0, 0, 0, 2) is "equal" to anything near w.
        {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0.9999995f), 1},
        {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0.999998f), 2},
        {Quaternionf(0, 0, 0, 1), Quaternionf(0.5f, 0, 0, 2), 1},
        {Quaternionf(kNaN, 0, 0, 1), Quaternionf(kNaN, 0, 0, 1), 4 | 8},
    };
    for (const Case& c : cases)
    {
        Quaternionf a = c.a, b = c.b;
        EXPECT_EQ(Value<int>("ComparisonCalls", "Quaternions", {&a, &b}), c.expected) << c.b.x << "," << c.b.w;
    }
}

// Euler angles are given in degrees. The first check compares a turn of 90 about y with the angle
// and axis form, reached through another managed class, so the two constructions confirm each
// other.
TEST(ManagedQuaternion, EulerConversions)
{
    float x = 0, y = 90, z = 0, angle = 90;
    Vector3f up(0, 1, 0);
    const Quaternionf euler = Value<Quaternionf>("RotationCalls", "Euler", {&x, &y, &z});
    const Quaternionf axis = Unbox<Quaternionf>(CallOk("MathCalls", "AngleAxis", {&angle, &up}));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(euler[k], axis[k], 1e-6f) << k;

    Quaternionf identity(0, 0, 0, 1);
    const Vector3f none = Value<Vector3f>("RotationCalls", "EulerAngles", {&identity});
    // Compared with == rather than SameFloats, so a negative zero in any of the angles is accepted
    // too.
    EXPECT_TRUE(none.x == 0.0f && none.y == 0.0f && none.z == 0.0f);

    // Z first, then x, then y, at the engine's factors; each angle comes back in [0, 360).
    x = 30, y = -45, z = 400;
    const Quaternionf q = Value<Quaternionf>("RotationCalls", "Euler", {&x, &y, &z});
    // The factor is applied in float before the native conversion. A match through SameFloats
    // depends on the managed side rounding the scaled angles in the same way.
    EXPECT_TRUE(SameFloats(q, EulerToQuaternion(Vector3f(x, y, z) * 0.0174532924f)));
    Quaternionf back = q;
    const Vector3f degrees = Value<Vector3f>("RotationCalls", "EulerAngles", {&back});
    // The angles come back as equivalents, not as the values passed in: -45 returns as -45 + 360 =
    // 315 and 400 returns as 400 - 360 = 40.
    EXPECT_NEAR(degrees.x, 30.0f, 1e-3f);
    EXPECT_NEAR(degrees.y, 315.0f, 1e-3f);
    EXPECT_NEAR(degrees.z, 40.0f, 1e-3f);
}

TEST(ManagedMatrix, StorageOrderAndIndexers)
{
    // The list holds mirrored pairs, such as (3, 0) at storage 3 and (0, 3) at storage 12, so an
    // indexer that swaps row and column cannot pass.
    const int positions[][2] = {{1, 2}, {0, 0}, {3, 0}, {0, 3}, {2, 1}, {3, 3}};
    for (const auto& position : positions)
    {
        int row = position[0], column = position[1];
        float value = 7.0f;
        // No matrix is passed in, so the element is set in one that starts as all zeros; the loop
        // checks that the other fifteen are still zero.
        const Matrix4x4f m = Value<Matrix4x4f>("RotationCalls", "SetElement", {&row, &column, &value});
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m.m_Data[k], k == row + column * 4 ? 7.0f : 0.0f) << row << "," << column << " storage " << k;
    }
    // Each element holds its own storage index, so a value read back names the place it came from.
    // Row 1 is 1, 5, 9, 13, in steps of four, and column 1 is the consecutive run 4 to 7.
    Matrix4x4f counting = MatrixFrom({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    int row = 1, column = 2;
    EXPECT_EQ(Value<float>("RotationCalls", "Element", {&counting, &row, &column}), 9.0f) << "this[1, 2] is storage 9";
    int one = 1;
    EXPECT_TRUE(SameFloats(Value<Vector4f>("RotationCalls", "GetRow", {&counting, &one}), Vector4f(1, 5, 9, 13)));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("RotationCalls", "GetColumn", {&counting, &one}), Vector4f(4, 5, 6, 7)));
    Vector4f rowValues(1, 2, 3, 4), columnValues(5, 6, 7, 8);
    // The row values land in row 1 and the column values in column 3, which meet at storage 13. It
    // holds 6 from the column, not 4 from the row, so the column has to be written after the row.
    EXPECT_TRUE(SameFloats(Value<Matrix4x4f>("RotationCalls", "SetRowAndColumn", {&rowValues, &columnValues}),
                           MatrixFrom({0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 5, 6, 7, 8})));
    EXPECT_TRUE(SameFloats(Value<Matrix4x4f>("RotationCalls", "Identity", {}), MatrixFrom({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})));
}

TEST(ManagedMatrix, TheThreeMultipliesAndTheProduct)
{
    Vector3f scale(2, 3, 4), ones(1, 1, 1);
    Matrix4x4f scaled = Value<Matrix4x4f>("RotationCalls", "Scale", {&scale});
    EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "MultiplyPoint", {&scaled, &ones}), Vector3f(2, 3, 4)));

    // A projective matrix with a translation: the point divides by w, the 3x4 form and the vector
    // form do not, and the vector form ignores the translation.
    const Matrix4x4f cases[] = {
        MatrixFrom({2, 0.5f, 0, 0.25f, -1, 3, 0.1f, 0, 0, 0.7f, 4, 0.5f, 10, 20, 30, 2}),
        MatrixFrom({1e3f, 1e-3f, 7, 0, 3, -3, 0.3f, 0, 0.3f, 0.2f, 0.1f, 0, -5, 6, -7, 1}),
    };
    for (const Matrix4x4f& c : cases)
    {
        Matrix4x4f m = c;
        Vector3f v(0.3f, -1.7f, 2.9f);
        // The reciprocal is taken once and multiplied in, because dividing each component directly
        // can round differently. For the first matrix the divisor is 0.25 * 0.3 + 0 * -1.7 + 0.5 *
        // 2.9 + 2 = 3.525; for the second it is 1.
        const float w = 1.0f / Row(c, 3, v, 1.0f);
        EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "MultiplyPoint", {&m, &v}),
                               Vector3f(Row(c, 0, v, 1.0f) * w, Row(c, 1, v, 1.0f) * w, Row(c, 2, v, 1.0f) * w)));
        EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "MultiplyPoint3x4", {&m, &v}),
                               Vector3f(Row(c, 0, v, 1.0f), Row(c, 1, v, 1.0f), Row(c, 2, v, 1.0f))));
        // Spelled out as three terms instead of calling Row with a weight of 0, since adding a
        // zero product is still a float operation and can turn a negative zero into a positive
        // one.
        EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "MultiplyVector", {&m, &v}),
                               Vector3f((c.Get(0, 0) * v.x + c.Get(0, 1) * v.y) + c.Get(0, 2) * v.z, (c.Get(1, 0) * v.x + c.Get(1, 1) * v.y) + c.Get(1, 2) * v.z,
                                        (c.Get(2, 0) * v.x + c.Get(2, 1) * v.y) + c.Get(2, 2) * v.z)));
        Vector4f p(0.3f, -1.7f, 2.9f, 0.5f);
        EXPECT_TRUE(SameFloats(Value<Vector4f>("RotationCalls", "MultiplyVector4", {&m, &p}),
                               Vector4f(Row(c, 0, v, 0.5f), Row(c, 1, v, 0.5f), Row(c, 2, v, 0.5f), Row(c, 3, v, 0.5f))));
        // On the second pass this is the same matrix as m, so that pass checks a matrix multiplied
        // by itself.
        Matrix4x4f other = cases[1];
        EXPECT_TRUE(SameFloats(Value<Matrix4x4f>("RotationCalls", "MultiplyMatrices", {&m, &other}), Product(c, other)));
    }
    // The product applies the right-hand side first: translate then scale moves by the scaled offset.
    Matrix4x4f translate = MatrixFrom({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
    // The origin first moves to (1, 1, 1) and is then scaled to (2, 3, 4). With the operands
    // swapped it would stay at (1, 1, 1), because scaling leaves the origin in place.
    Matrix4x4f both = Value<Matrix4x4f>("RotationCalls", "MultiplyMatrices", {&scaled, &translate});
    Vector3f origin(0, 0, 0);
    EXPECT_TRUE(SameFloats(Value<Vector3f>("RotationCalls", "MultiplyPoint", {&both, &origin}), Vector3f(2, 3, 4)));

    Vector3f position(1, 2, 3), size(2, 2, 2);
    Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    Matrix4x4f trs;
    // Here the expected value comes from the native SetTRS, so managed and native code must build
    // the same matrix from one position, rotation and scale.
    trs.SetTRS(position, rotation, size);
    EXPECT_TRUE(SameFloats(Value<Matrix4x4f>("RotationCalls", "SetTRS", {&position, &rotation, &size}), trs));
}

TEST(ManagedMatrix, IdentityToleranceInversionAndEquality)
{
    // Off the diagonal an offset of 1e-5 is exact; on it, 1 + 1e-5 rounds to just over.
    struct Case
    {
        int element;
        float offset;
        bool identity;
    };
    // Elements 0, 5 and 10 lie on the diagonal; 7 is row 3, column 1 and 12 is row 0, column 3.
    // Offsets of both signs are tried, so the test needs an absolute difference, and NaN must give
    // false although it fails every ordered comparison.
    const Case cases[] = {
        {0, 0.0f, true},
        {7, 1e-5f, true},
        {12, -1e-5f, true},
        {5, 9e-6f, true},
        {0, 2e-5f, false},
        {7, 2e-5f, false},
        {12, -2e-5f, false},
        {10, kNaN, false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m = MatrixFrom({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        m.m_Data[c.element] += c.offset;
        EXPECT_EQ(Bool("RotationCalls", "IsIdentity", {&m}), c.identity) << c.offset << " at " << c.element;
    }

    // The second column is twice the first, so the determinant is zero and no inverse exists.
    Matrix4x4f singular = MatrixFrom({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5}), result;
    // Fills the output with a nonzero pattern, so the zeros expected below can only come from the
    // failed call writing them.
    memset(&result, 0x7f, sizeof(result));
    EXPECT_FALSE(Bool("RotationCalls", "Invert", {&singular, &result}));
    EXPECT_TRUE(SameFloats(result, MatrixFrom({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    // The diagonal holds powers of two, whose reciprocals are exact in float, so the inverse can
    // be compared without a tolerance.
    Matrix4x4f scaled = MatrixFrom({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1});
    EXPECT_TRUE(Bool("RotationCalls", "Invert", {&scaled, &result}));
    EXPECT_TRUE(SameFloats(result, MatrixFrom({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1})));

    // == is the columns' vector tolerance; Equals exact with NaN equal to NaN.
    Matrix4x4f a = scaled, near = scaled, nan = scaled;
    // Element 13 was zero. A difference of 3e-6 is within the tolerance of ==, but Equals and the
    // hash must both tell the matrices apart, so only bit 1 is expected.
    near.m_Data[13] = 3e-6f;
    nan.m_Data[5] = kNaN;
    EXPECT_EQ(Value<int>("ComparisonCalls", "Matrices", {&a, &near}), 1);
    Matrix4x4f nanCopy = nan;
    // Unlike the quaternion case, a NaN here makes != true, so bit 2 appears next to Equals and
    // equal hashes.
    EXPECT_EQ(Value<int>("ComparisonCalls", "Matrices", {&nan, &nanCopy}), 2 | 4 | 8);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Matrices", {&a, &scaled}), 1 | 4 | 8);
}

TEST(ManagedColor, BytesFromFloatsAndBack)
{
    struct Case
    {
        ColorRGBA color;
        ColorRGBA32 bytes;
    };
    // Channels are clamped to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5
    // and so 127, 0.999 gives 254.7 and so 254, and 0.00392 gives just under 1 and so 0. NaN must
    // become 0.
    const Case cases[] = {
        {ColorRGBA(0.5f, 1.5f, -0.2f, 1.0f), ColorRGBA32(127, 255, 0, 255)},
        {ColorRGBA(kNaN, 0.999f, 1.0f, 0.0f), ColorRGBA32(0, 254, 255, 0)},
        {ColorRGBA(0.0039215689f, 0.00392f, -0.0f, 1.0000001f), ColorRGBA32(1, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        ColorRGBA color = c.color;
        // Comparing the packed word covers the four channels in one expectation.
        EXPECT_EQ(Value<ColorRGBA32>("ShapeCalls", "ToColor32", {&color}).AsWord(), c.bytes.AsWord()) << c.color.r << "," << c.color.g;
    }
    ColorRGBA32 bytes(127, 255, 0, 255);
    EXPECT_TRUE(SameFloats(Value<ColorRGBA>("ShapeCalls", "ToColor", {&bytes}), ColorRGBA(0.49803922f, 1.0f, 0.0f, 1.0f)));

    float r = 1, g = 0, b = 0, half = 0.5f, two = 2.0f;
    // No alpha is passed, and the result must have an alpha of 1.
    ColorRGBA red = Value<ColorRGBA>("ShapeCalls", "ThreeChannels", {&r, &g, &b});
    EXPECT_TRUE(SameFloats(red, ColorRGBA(1, 0, 0, 1)));
    EXPECT_TRUE(SameFloats(Value<ColorRGBA>("ShapeCalls", "Scaled", {&red, &half}), ColorRGBA(0.5f, 0, 0, 0.5f))) << "alpha included";
    ColorRGBA clear(0, 0, 1, 0);
    // The factor 2 must be clamped to 1, which gives the end colour exactly. Without the clamp,
    // the red channel would be 1 + 2 * (0 - 1) = -1.
    EXPECT_TRUE(SameFloats(Value<ColorRGBA>("ShapeCalls", "Lerp", {&red, &clear, &two}), clear));
    EXPECT_TRUE(SameFloats(Value<ColorRGBA>("ShapeCalls", "Yellow", {}), ColorRGBA(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f)));

    ColorRGBA zero(0, 0, 0, 0), negative(-0.0f, 0, 0, 0), nan(kNaN, 0, 0, 0);
    // Zero and negative zero are equal as numbers but differ in their sign bit, so Equals holds
    // while the hashes differ. The NaN pair must be Equals with the same hash.
    EXPECT_EQ(Value<int>("ComparisonCalls", "Colors", {&zero, &negative}), 4);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Colors", {&nan, &nan}), 4 | 8);
}

TEST(ManagedRect, ContainsEdgesAndMinMaxRect)
{
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so rectangles laid side
    // by side share no point. There is no tolerance: -1e-6 is already outside, and NaN is never
    // inside.
    const Case cases[] = {
        {Vector2f(0, 0), true},
        {Vector2f(10, 5), false},
        {Vector2f(5, 10), false},
        {Vector2f(9.999999f, 9.999999f), true},
        {Vector2f(-1e-6f, 5), false},
        {Vector2f(kNaN, 5), false},
    };
    for (const Case& c : cases)
    {
        Rectf rect(0, 0, 10, 10);
        Vector2f point = c.point;
        EXPECT_EQ(Bool("ShapeCalls", "RectContains", {&rect, &point}), c.inside) << c.point.x << "," << c.point.y;
        Vector3f deep(c.point.x, c.point.y, 1e9f);
        EXPECT_EQ(Bool("ShapeCalls", "RectContains3", {&rect, &deep}), c.inside) << "z is ignored";
    }
    float xmin = 2, ymin = 3, xmax = 5, ymax = 7;
    Rectf minMax = Value<Rectf>("ShapeCalls", "MinMaxRect", {&xmin, &ymin, &xmax, &ymax});
    // The arguments are edges but the record stores a size: 5 - 2 = 3 wide and 7 - 3 = 4 high. The
    // centre is then (2 + 1.5, 3 + 2) = (3.5, 5).
    EXPECT_TRUE(SameFloats(minMax, Rectf(2, 3, 3, 4)));
    EXPECT_TRUE(SameFloats(Value<Vector2f>("ShapeCalls", "RectCenter", {&minMax}), Vector2f(3.5f, 5)));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("ShapeCalls", "RectMaxima", {&minMax}), Vector4f(5, 7, 3, 3)));

    // == is exact, unlike the vectors'.
    Rectf a(0, 0, 1, 1), near(0, 0, 1, 1.0000002f), negative(-0.0f, 0, 1, 1), nan(kNaN, 0, 1, 1);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Rects", {&a, &near}), 2);
    // Negative zero passes both == and Equals but changes the hash, so bit 8 is missing.
    EXPECT_EQ(Value<int>("ComparisonCalls", "Rects", {&a, &negative}), 1 | 4);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Rects", {&nan, &nan}), 2 | 4 | 8);
    Rectf hashed(1, 2, 3, 4);
    // The constants are the float bits of x = 1, width = 3, y = 2 and height = 4, in that order,
    // with a different shift for each. Shifting the width left by 2 pushes a bit out of the 32, so
    // it is done unsigned; 0x40400000 becomes 0x01000000. The full result is 0x0EC00000.
    EXPECT_EQ(Value<int>("ComparisonCalls", "HashRect", {&hashed}), 0x3F800000 ^ int32_t(uint32_t(0x40400000) << 2) ^ (0x40000000 >> 2) ^ (0x40800000 >> 1));
}

TEST(ManagedBounds, CornersEncapsulateAndIntersects)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The managed calls return a changed copy and must leave this box as it is, since later
    // expectations in the test start again from the unit box.
    AABB b = unit;
    Vector3f corner(-3, 0.5f, -1);
    // The maximum stays at (1, 1, 1). On x the box then runs from -3 to 1, which gives centre -1
    // and extent 2.
    EXPECT_TRUE(SameFloats(Value<AABB>("ShapeCalls", "SetMin", {&b, &corner}), AABB(Vector3f(-1, 0.75f, 0), Vector3f(2, 0.25f, 1))));
    EXPECT_TRUE(SameFloats(Value<AABB>("ShapeCalls", "SetMax", {&b, &corner}), AABB(Vector3f(-2, -0.25f, -1), Vector3f(-1, 0.75f, 0))))
        << "the other corner is taken before the change; extents may turn negative";

    Vector3f point(3, 0, 0);
    EXPECT_TRUE(SameFloats(Value<AABB>("ShapeCalls", "EncapsulatePoint", {&b, &point}), AABB(Vector3f(1, 0, 0), Vector3f(2, 1, 1))));
    AABB other(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    // On y the two boxes cover -1 to 1 and 4 to 6. The union runs from -1 to 6, so the centre is
    // 2.5 and the extent 3.5, and the gap between them is included.
    EXPECT_TRUE(SameFloats(Value<AABB>("ShapeCalls", "EncapsulateBounds", {&b, &other}), AABB(Vector3f(0, 2.5f, 0), Vector3f(1, 3.5f, 1))));
    float amount = 1;
    // The amount is added to the full size, so each extent grows by half of it, from 1 to 1.5.
    EXPECT_TRUE(SameFloats(Value<AABB>("ShapeCalls", "Expand", {&b, &amount}), AABB(Vector3f(0, 0, 0), Vector3f(1.5f, 1.5f, 1.5f))));

    struct Case
    {
        Vector3f center;
        bool intersects;
    };
    const Case cases[] = {
        {Vector3f(2, 0, 0), true}, // faces touch
        {Vector3f(2, 2, 2), true}, // corners touch
        {Vector3f(2.0001f, 0, 0), false},
        {Vector3f(0, -2.5f, 0), false},
        {Vector3f(0.5f, 0.5f, 0.5f), true},
        {Vector3f(kNaN, 0, 0), false},
    };
    // Two boxes with extents of 1 meet while their centres are at most 2 apart on each axis.
    // Contact at exactly 2 counts, and a NaN centre must give false in both argument orders.
    for (const Case& c : cases)
    {
        AABB a = unit, o(c.center, Vector3f(1, 1, 1));
        EXPECT_EQ(Bool("ShapeCalls", "Intersects", {&a, &o}), c.intersects) << c.center.x << "," << c.center.y << "," << c.center.z;
        EXPECT_EQ(Bool("ShapeCalls", "Intersects", {&o, &a}), c.intersects) << "symmetric";
    }

    // Both rays run along z from in front of the box. The second stays at x = 3, outside the range
    // -1 to 1, so it never meets the box.
    Ray hit(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), miss(Vector3f(3, 0, -5), Vector3f(0, 0, 1));
    EXPECT_TRUE(Bool("ShapeCalls", "IntersectRay", {&b, &hit}));
    EXPECT_FALSE(Bool("ShapeCalls", "IntersectRay", {&b, &miss}));

    // A centre that is off by 3e-6 is == but neither Equals nor equal in hash, while an extent
    // that is off by 0.001 is already past the tolerance.
    AABB near(Vector3f(3e-6f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(Value<int>("ComparisonCalls", "BoundsPair", {&b, &near}), 1);
    AABB far(Vector3f(0, 0, 0), Vector3f(1, 1, 1.001f));
    EXPECT_EQ(Value<int>("ComparisonCalls", "BoundsPair", {&b, &far}), 2);
}

TEST(ManagedPlane, UnnormalisedNormalAndRaycast)
{
    // With the doubled normal, the stored normal is scaled to length 1 but the distance is -(2 *
    // 1) = -2. The unit normal through the same point gives -1.
    Vector3f doubled(0, 2, 0), unit(0, 1, 0), atOne(0, 1, 0), origin(0, 0, 0);
    EXPECT_TRUE(SameFloats(Value<Plane>("ShapeCalls", "MakePlane", {&doubled, &atOne}), Plane(Vector3f(0, 1, 0), -2.0f)))
        << "the distance uses the normal as passed";
    EXPECT_TRUE(SameFloats(Value<Plane>("ShapeCalls", "MakePlane", {&unit, &atOne}), Plane(Vector3f(0, 1, 0), -1.0f)));
    Plane ground = Value<Plane>("ShapeCalls", "MakePlane", {&unit, &origin});

    struct Case
    {
        Vector3f origin, direction;
        bool hit;
        float enter;
    };
    // The distance is the height above the plane divided by the speed towards it. In the last case
    // (0, -3, 4) becomes (0, -0.6, 0.8), so 3 / 0.6 = 5. A hit needs a distance above zero, so a
    // start on the plane is a miss.
    const Case cases[] = {
        {Vector3f(0, 5, 0), Vector3f(0, -1, 0), true, 5.0f},
        {Vector3f(0, 5, 0), Vector3f(0, 1, 0), false, -5.0f}, // the plane is behind
        {Vector3f(0, 5, 0), Vector3f(1, 0, 0), false, 0.0f}, // parallel
        {Vector3f(0, 5, 0), Vector3f(0, 0, 0), false, 0.0f}, // no direction
        {Vector3f(0, 0, 0), Vector3f(0, -1, 0), false, 0.0f}, // on the plane
        {Vector3f(0, 3, 0), Vector3f(0, -3, 4), true, 5.0f}, // the ray normalises its direction
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        Vector3f o = c.origin, d = c.direction;
        Ray ray = Value<Ray>("ShapeCalls", "MakeRay", {&o, &d});
        // An arbitrary start value that no case expects, so the call has to write the distance on
        // a miss as well: -5 when the plane is behind, 0 when there is no crossing.
        float enter = 123.0f;
        EXPECT_EQ(Bool("ShapeCalls", "Raycast", {&ground, &ray, &enter}), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
    }
    Vector3f o(1, 1, 1), d(0, 0, 2);
    Ray ray = Value<Ray>("ShapeCalls", "MakeRay", {&o, &d});
    float distance = 3;
    // The direction (0, 0, 2) is stored with length 1, so a distance of 3 moves z from 1 to 4;
    // without normalising it would reach 7.
    EXPECT_TRUE(SameFloats(Value<Vector3f>("ShapeCalls", "RayPoint", {&ray, &distance}), Vector3f(1, 1, 4)));
}
