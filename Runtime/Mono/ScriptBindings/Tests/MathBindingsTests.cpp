/*
 * Calls the managed math methods and compares them with the native functions run on the same
 * input, so most expected values are computed on the spot and not written down. The inputs include
 * NaN, values near the float limit, zero-length vectors and singular matrices, where two
 * implementations are most likely to differ. The last two tests call native conversions directly
 * and use fixed expected values. The tests share only the constants below, so their order doesn't
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/HalfFloat.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"

using namespace BindingsTest;

namespace
{
// Close to the largest float, about 3.4e38, so doubling or squaring it overflows to infinity.
const float kHuge = 3e38f;

const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(MathBindings, AngleAxis)
{
    struct Case
    {
        float angle;
        Vector3f axis;
        Quaternionf expected;
    };
    // The axis is normalized first: (0, 0, 2) at 90 degrees gives sin 45 = cos 45 = 0.7071,
    // whatever its length. An axis of length 1e-7 is not zero but still too short, so it gives the
    // identity. At 180 degrees w is the float cosine of 90 degrees, a tiny negative number and not
    // exactly 0.
    const Case cases[] = {
        {90.0f, Vector3f(0.0f, 0.0f, 2.0f), Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f)},
        {90.0f, Vector3f(0.0f, 0.0f, 0.0f), kIdentity},
        {90.0f, Vector3f(1e-7f, 0.0f, 0.0f), kIdentity},
        {180.0f, Vector3f(0.0f, 3.0f, 0.0f), Quaternionf(0.0f, 1.0f, 0.0f, -4.371139e-08f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.angle << " about " << c.axis.x << "," << c.axis.y << "," << c.axis.z);
        float angle = c.angle;
        Vector3f axis = c.axis;
        const Quaternionf q = Unbox<Quaternionf>(CallOk("MathCalls", "AngleAxis", {&angle, &axis}));
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
    // A NaN axis is not "at most 1e-6": the NaN goes through, as the native formula gives.
    float angle = 90.0f;
    Vector3f axis(kNaN, 0.0f, 0.0f);
    EXPECT_TRUE(std::isnan(Unbox<Quaternionf>(CallOk("MathCalls", "AngleAxis", {&angle, &axis})).x));
}

TEST(MathBindings, SlerpClampsInverseConjugates)
{
    Quaternionf a = kIdentity, b(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // Both factors lie outside 0 to 1; the script call must give what the native Slerp gives for 1
    // and for 0.
    float over = 1.5f, under = -1.0f;
    EXPECT_TRUE(SameFloats(Unbox<Quaternionf>(CallOk("MathCalls", "Slerp", {&a, &b, &over})), Slerp(a, b, 1.0f)));
    EXPECT_TRUE(SameFloats(Unbox<Quaternionf>(CallOk("MathCalls", "Slerp", {&a, &b, &under})), Slerp(a, b, 0.0f)));

    // The inverse only negates x, y and z and does not divide by the squared length: w stays 2,
    // where a true inverse would have 0.5. The zeros become -0, which == cannot tell from 0, hence
    // signbit.
    Quaternionf scaled(0.0f, 0.0f, 0.0f, 2.0f);
    const Quaternionf inverse = Unbox<Quaternionf>(CallOk("MathCalls", "Inverse", {&scaled}));
    EXPECT_TRUE(std::signbit(inverse.x) && std::signbit(inverse.y) && std::signbit(inverse.z));
    EXPECT_EQ(inverse.w, 2.0f);
}

TEST(MathBindings, LookRotation)
{
    // A zero forward logs once per call and gives the identity.
    for (int call = 0; call < 2; ++call)
    {
        // A new recorder for each call shows that the second call logs again and that the message
        // isn't limited to the first time.
        BindingsLogRecorder recorder;
        Vector3f forward(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        EXPECT_TRUE(SameFloats(Unbox<Quaternionf>(CallOk("MathCalls", "LookRotation", {&forward, &up})), kIdentity));
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(recorder.entries[0].text.substr(0, 36), "Look rotation viewing vector is zero");
        EXPECT_EQ(recorder.entries[0].mode, 4);
    }
    // Along the up vector: the rotation that turns (0, 0, 1) onto it, silently.
    BindingsLogRecorder recorder;
    // With forward equal to up their cross product is zero, so the two vectors don't determine the
    // roll. The test therefore checks where the rotation takes (0, 0, 1) and not the quaternion's
    // components.
    Vector3f forward(0.0f, 1.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    const Quaternionf q = Unbox<Quaternionf>(CallOk("MathCalls", "LookRotation", {&forward, &up}));
    const Vector3f turned = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST(MathBindings, EulerConversionsAgreeWithTheNativeMath)
{
    const Quaternionf cases[] = {
        kIdentity,
        Quaternionf(0.1f, 0.2f, 0.3f, 0.9273618f),
        Quaternionf(0.0f, 0.0f, 0.0f, 0.0f),
        Quaternionf(0.0f, 0.0f, 0.0f, 4.0f),
        Quaternionf(kNaN, 0.0f, 0.0f, 1.0f),
        Quaternionf(kHuge, kHuge, 0.0f, 0.0f),
    };
    for (const Quaternionf& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << "," << c.w);
        Quaternionf q = c;
        const float length = Magnitude(c);
        // The expected value is normalized first: w = 4 is scaled by 0.25 to the identity, and the
        // all-zero quaternion is replaced by the identity because its length is below 1e-5. A NaN
        // length fails that comparison, so the NaN case is multiplied through.
        const Quaternionf normalized = length < 1e-5f ? kIdentity : c * (1.0f / length);
        const Vector3f degrees = QuaternionToEuler(normalized) * 57.29578f;
        EXPECT_TRUE(SameFloats(Unbox<Vector3f>(CallOk("MathCalls", "EulerAngles", {&q})), degrees));
    }
    // 400 degrees is more than a full turn and goes in unreduced.
    Vector3f degrees(30.0f, -45.0f, 400.0f);
    EXPECT_TRUE(SameFloats(Unbox<Quaternionf>(CallOk("MathCalls", "Euler", {&degrees})), EulerToQuaternion(degrees * 0.0174532924f)));
}

TEST(MathBindings, MatricesAgreeWithTheNativeMath)
{
    // Besides the identity and a general matrix, the cases cover all zeros, a NaN, and a diagonal
    // whose products overflow. In the last one the second group of four is twice the first, so it
    // is singular without being zero.
    const Matrix4x4f cases[] = {
        MatrixFrom({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
        MatrixFrom({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        MatrixFrom({2, 1, 0, 0, 0, 3, 1, 0, 4, 0, 5, 0, 7, 8, 9, 1}),
        MatrixFrom({kNaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
        MatrixFrom({kHuge, 0, 0, 0, 0, kHuge, 0, 0, 0, 0, kHuge, 0, 0, 0, 0, 1}),
        MatrixFrom({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5}),
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        Matrix4x4f m = cases[i];
        Matrix4x4f expected;
        const bool invertible = Matrix4x4f::Invert_Full(m, expected);
        // The result is compared even when the inversion fails, so the output for a singular
        // matrix is part of the contract.
        EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "InverseMatrix", {&m})), expected));

        Matrix4x4f inverted;
        // Filling the output with a nonzero pattern first makes a call that never writes it fail
        // the comparison below.
        memset(&inverted, 0x7f, sizeof(inverted));
        EXPECT_EQ(Unbox<uint8_t>(CallOk("MathCalls", "Invert", {&m, &inverted})) != 0, invertible);
        EXPECT_TRUE(SameFloats(inverted, expected));

        // Transpose works in place, so it runs on a copy; m is still needed for the identity
        // check.
        Matrix4x4f transposed = m;
        transposed.Transpose();
        EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "Transpose", {&m})), transposed));
        EXPECT_EQ(Unbox<uint8_t>(CallOk("MathCalls", "IsIdentity", {&m})) != 0, m.IsIdentity(1e-5f));
    }
    // A singular matrix inverts to all zeros.
    Matrix4x4f zero = cases[1];
    EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "InverseMatrix", {&zero})), cases[1]));

    // The huge and NaN scale components must come through the script call just as the native
    // SetTRS produces them.
    Vector3f position(1, 2, 3), scale(2, kHuge, kNaN);
    Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "TRS", {&position, &rotation, &scale})), trs));

    float l = -2, r = 2, b = -1, t = 1, n = 0.3f, f = 1000;
    Matrix4x4f ortho;
    ortho.SetOrtho(l, r, b, t, n, f);
    EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "Ortho", {&l, &r, &b, &t, &n, &f})), ortho));
    float fov = 60, aspect = 0.5625f;
    Matrix4x4f perspective;
    perspective.SetPerspective(fov, aspect, n, f);
    EXPECT_TRUE(SameFloats(Unbox<Matrix4x4f>(CallOk("MathCalls", "Perspective", {&fov, &aspect, &n, &f})), perspective));
}

TEST(MathBindings, BoundsAgreeWithTheNativeMath)
{
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    const Vector3f points[] = {Vector3f(1, 1, 1), Vector3f(2, 3, 4), Vector3f(5, -5, 0), Vector3f(kNaN, 0, 0), Vector3f(kHuge, kHuge, 0)};
    for (const Vector3f& point : points)
    {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y << "," << point.z);
        Vector3f p = point;
        // The native functions decide the expected answers, including those for the NaN and huge
        // points.
        EXPECT_EQ(Unbox<uint8_t>(CallOk("MathCalls", "Contains", {&bounds, &p})) != 0, bounds.IsInside(point));
        EXPECT_TRUE(Same(Unbox<float>(CallOk("MathCalls", "SqrDistance", {&bounds, &p})), CalculateSqrDistance(point, bounds)));
        Vector3f closest;
        // The native function also returns a second value here, which this comparison doesn't
        // need.
        float ignored;
        CalculateClosestPoint(point, bounds, closest, ignored);
        EXPECT_TRUE(SameFloats(Unbox<Vector3f>(CallOk("MathCalls", "ClosestPoint", {&bounds, &p})), closest));
    }
    Ray hit(Vector3f(1, 1, -10), Vector3f(0, 0, 1)), miss(Vector3f(10, 10, -10), Vector3f(0, 0, 1));
    float entry = 0;
    // The native hit has to succeed first, or entry would not be a meaningful expected value.
    ASSERT_TRUE(IntersectRayAABB(hit, bounds, entry));
    EXPECT_TRUE(Same(Unbox<float>(CallOk("MathCalls", "IntersectRay", {&bounds, &hit})), entry));
    // A miss is reported as -1 in place of a distance.
    EXPECT_EQ(Unbox<float>(CallOk("MathCalls", "IntersectRay", {&bounds, &miss})), -1.0f);
}

TEST(MathBindings, SphericalHarmonicsAgreeWithTheNativeMath)
{
    ColorRGBA color(0.5f, 0.25f, 1.0f, 1.0f);
    Vector3f direction(0.0f, -1.0f, 0.0f);
    SphericalHarmonicsL2 ambient, directional;
    // The Add calls accumulate into the coefficients, so each set has to be zeroed first.
    ambient.SetZero();
    ambient.AddAmbient(color);
    directional.SetZero();
    directional.AddDirectionalLight(direction, color);
    EXPECT_TRUE(SameFloats(Unbox<SphericalHarmonicsL2>(CallOk("MathCalls", "Ambient", {&color})), ambient));
    // Intensity 0.5 leaves the colour as it is (x 2 x 0.5); 2 makes it four times as bright.
    float half = 0.5f, two = 2.0f;
    EXPECT_TRUE(SameFloats(Unbox<SphericalHarmonicsL2>(CallOk("HarmonicsCalls", "Directional", {&direction, &color, &half})), directional));
    SphericalHarmonicsL2 bright;
    bright.SetZero();
    // The factor is 2 x intensity, so intensity 2 gives 2 x 2 = 4, applied to alpha as well.
    bright.AddDirectionalLight(direction, ColorRGBA(color.r * 4.0f, color.g * 4.0f, color.b * 4.0f, color.a * 4.0f));
    EXPECT_TRUE(SameFloats(Unbox<SphericalHarmonicsL2>(CallOk("HarmonicsCalls", "Directional", {&direction, &color, &two})), bright));
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    EXPECT_TRUE(SameFloats(Unbox<SphericalHarmonicsL2>(CallOk("MathCalls", "Cleared", {&color})), zero));
}

TEST(MathBindings, HalfFloatTruncates)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    // 65520 lies halfway between 65504, the largest finite half (0x7BFF), and 65536; rounding to
    // nearest would give infinity, truncating keeps 0x7BFF. 1e-8 is below the smallest half, about
    // 6e-8, and becomes 0. 1e6 is far out of range and becomes infinity, 0x7C00.
    const Case cases[] = {{1.0f, 0x3C00}, {65520.0f, 0x7BFF}, {1e-8f, 0x0000}, {-2.0f, 0xC000}, {1e6f, 0x7C00}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(MathBindings, FloatColourToBytes)
{
    struct Case
    {
        ColorRGBA source;
        ColorRGBA32 expected;
    };
    // Channels are clamped to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.002
    // gives 0.51 and so 1, 0.998 gives 254.49 and so 254. NaN becomes 0.
    const Case cases[] = {
        {ColorRGBA(-0.5f, 0.5f, 1.0f, 2.0f), ColorRGBA32(0, 128, 255, 255)},
        {ColorRGBA(kNaN, 0.0f, 0.002f, 0.998f), ColorRGBA32(0, 0, 1, 254)},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 bytes;
        ColorRGBA32::FromFloat(bytes, c.source);
        // Comparing the packed words checks all four channels at once.
        EXPECT_EQ(bytes.AsWord(), c.expected.AsWord()) << c.source.r << "," << c.source.g << "," << c.source.b << "," << c.source.a;
    }
}
