/*
 * Tests the conversions between Euler angles, matrices and quaternions, and the functions that
 * build or blend rotations. Most tests run a table through a function and check a property such as
 * a round trip, a rotated vector or unit length. Quaternions are compared without regard to sign
 * where q and -q are equally good answers, and component by component where the sign is part of
 * the contract. Degenerate input such as poles, zero vectors and opposite directions has its own
 * rows, because there the functions must choose a fallback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rotations.h"

namespace
{
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* name)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << name;
    EXPECT_NEAR(a.y, b.y, tolerance) << name;
    EXPECT_NEAR(a.z, b.z, tolerance) << name;
}

// The same rotation either way round.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance, const char* name)
{
    // q and -q describe the same rotation, so the dot product may be 1 or -1; both inputs must
    // have unit length. The test is coarse near 1: a tolerance of 1e-5 still admits about 0.009
    // radians.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << name;
}
} // namespace

TEST(MathRotation, EulerRoundTripTable)
{
    // The x angles stay below pi/2 or above 3*pi/2, and y and z lie between 0 and 2*pi. Other
    // triples can come back as a different triple for the same rotation.
    const Vector3f cases[] = {Vector3f(0, 0, 0), Vector3f(0.5f, 1.0f, 2.0f), Vector3f(1.2f, 0.1f, 6.0f),
                              Vector3f(5.0f, 3.0f, 0.7f), Vector3f(0.01f, 4.0f, 0.0f), Vector3f(6.2f, 0.0f, 3.1f)};
    for (const Vector3f& euler : cases)
    {
        const Quaternionf q = EulerToQuaternion(euler);
        ExpectVectorNear(QuaternionToEuler(q), euler, 2e-4f, "round trip");

        // R = Ry·Rx·Rz.
        auto axis = [](float angle, int i) {
            // Builds the quaternion for a turn about one coordinate axis from the half angle. In
            // the product below the rightmost factor acts first, so the order is z, then x, then
            // y.
            Vector3f a(0, 0, 0);
            a[i] = std::sin(angle * 0.5f);
            return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
        };
        ExpectSameRotation(q, axis(euler.y, 1) * axis(euler.x, 0) * axis(euler.z, 2), 1e-5f, "order");
    }
    // Outside the canonical range comes back as the equivalent triple.
    const Quaternionf q = EulerToQuaternion(Vector3f(kPI, 0, 0));
    // Half a turn about x equals half a turn about both y and z, which is why x comes back as 0.
    const Vector3f equivalent = QuaternionToEuler(q);
    ExpectSameRotation(EulerToQuaternion(equivalent), q, 1e-5f, "equivalent");
    EXPECT_NEAR(equivalent.x, 0.0f, 1e-4f);
}

TEST(MathRotation, MatrixToEulerPolesAndWrapping)
{
    Matrix3x3f m;
    m.SetIdentity();
    Vector3f euler;
    EXPECT_TRUE(MatrixToEuler(m, euler));
    EXPECT_EQ(euler, Vector3f(0, 0, 0));

    Matrix3x3f pitchDown;
    QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(kPI / 2, 0.3f, 0)), pitchDown);
    // Element (1,2) is minus the sine of the x angle. Rounding could leave it just short of -1, so
    // it is set exactly to reach the pole case.
    pitchDown.Get(1, 2) = -1.0f;
    // False reports that y and z cannot be told apart at the pole. The angles are still written,
    // with z set to 0.
    EXPECT_FALSE(MatrixToEuler(pitchDown, euler));
    EXPECT_NEAR(euler.x, kPI / 2, 1e-6f);
    EXPECT_EQ(euler.z, 0.0f);

    Matrix3x3f pitchUp;
    pitchUp.SetIdentity();
    pitchUp.Get(1, 2) = 1.0f;
    EXPECT_FALSE(MatrixToEuler(pitchUp, euler));
    // This is 3*pi/2, the non-negative form of -pi/2.
    EXPECT_FLOAT_EQ(euler.x, 4.712389f);

    struct Case
    {
        float angle;
        float expected;
    };
    // Negative angles wrap by 2*pi, so -0.01 becomes 6.2731853. A tiny negative angle stays as it
    // is, so noise around zero does not jump to a full turn.
    const Case wraps[] = {{-0.00005f, -0.00005f}, {-0.01f, 6.2731853f}, {0.5f, 0.5f}};
    for (const Case& c : wraps)
    {
        Matrix3x3f yaw;
        QuaternionToMatrix3x3(Quaternionf(0, std::sin(c.angle / 2), 0, std::cos(c.angle / 2)), yaw);
        ASSERT_TRUE(MatrixToEuler(yaw, euler));
        EXPECT_NEAR(euler.y, c.expected, 1e-5f) << c.angle;
    }
}

TEST(MathRotation, MatrixToQuaternionEveryBranch)
{
    // The largest component is w, x, y, z and w again in turn, so each component gets to be the
    // dominant one.
    const Quaternionf cases[] = {Quaternionf(0, 0, 0, 1), Normalize(Quaternionf(0.9f, 0.1f, 0.1f, 0.1f)),
                                 Normalize(Quaternionf(0.1f, 0.9f, 0.2f, 0.05f)),
                                 Normalize(Quaternionf(0.1f, 0.2f, 0.95f, 0.1f)), Normalize(Quaternionf(0.3f, -0.2f, 0.1f, 0.9f))};
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, q, 1e-5f, "branch");
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }
}

TEST(MathRotation, LookRotationTable)
{
    struct Case
    {
        const char* name;
        Vector3f forward, up;
        bool ok;
        Vector3f expectedX;
    };
    // The x axis is up cross forward. For looking right, (0, 1, 0) cross (1, 0, 0) gives (0, 0,
    // -1). With a zero forward, or one parallel to up, that product vanishes and no axis can be
    // derived.
    const Case cases[] = {
        {"identity", Vector3f(0, 0, 1), Vector3f(0, 1, 0), true, Vector3f(1, 0, 0)},
        {"look right", Vector3f(5, 0, 0), Vector3f(0, 1, 0), true, Vector3f(0, 0, -1)},
        {"zero forward", Vector3f(0, 0, 0), Vector3f(0, 1, 0), false, Vector3f(1, 0, 0)},
        {"up parallel", Vector3f(0, 2, 0), Vector3f(0, 1, 0), false, Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // Starts from an obviously wrong matrix, so on failure the first column (1, 0, 0) shows
        // that the function overwrote it and did not leave 7 there.
        m.SetScale(Vector3f(7, 7, 7));
        EXPECT_EQ(LookRotationToMatrix(c.forward, c.up, m), c.ok) << c.name;
        ExpectVectorNear(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), c.expectedX, 1e-6f, c.name);

        // The quaternion version has a different failure rule: it leaves its output untouched, so
        // the previous value must survive exactly.
        const Quaternionf previous(0.5f, 0.5f, 0.5f, 0.5f);
        Quaternionf q = previous;
        EXPECT_EQ(LookRotationToQuaternion(c.forward, c.up, q), c.ok) << c.name;
        if (!c.ok)
            EXPECT_EQ(q, previous) << c.name;
        else
            ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Normalize(c.forward), 1e-6f, c.name);
    }
}

TEST(MathRotation, FromToRotationTable)
{
    struct Case
    {
        const char* name;
        Vector3f from, to;
    };
    // The inputs are unit vectors. Opposite directions have no unique rotation axis, because their
    // cross product is zero, so the function has to pick a perpendicular one.
    const Case cases[] = {
        {"same", Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
        {"quarter", Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {"general", Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 0.5f, 1))},
        {"opposite y", Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {"opposite x", Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetFromToRotation(c.from, c.to);
        ExpectVectorNear(m.MultiplyVector3(c.from), c.to, 1e-5f, c.name);
        Matrix4x4f m4(m);
        // Class 0 means the axes kept unit length, so the result carries no scale.
        EXPECT_EQ(m4.ClassifyScale(1e-4f), 0) << c.name;
    }
    Matrix3x3f half;
    half.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    // Fixes which axis is picked for opposite x directions: a half turn about y, which flips x and
    // z and keeps y.
    const float expected[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(half.m_Data[i], expected[i], 1e-6f) << i;
}

TEST(MathRotation, SlerpTable)
{
    const Quaternionf a = Quaternionf::identity();
    // Quaternions hold half the angle, so pi/4 here is a quarter turn. Half way along is pi/8,
    // which gives s and c below.
    const Quaternionf quarter(0, std::sin(kPI / 4), 0, std::cos(kPI / 4));
    struct Case
    {
        const char* name;
        Quaternionf q1, q2;
        float t;
        Quaternionf expected;
    };
    const float s = std::sin(kPI / 8), c = std::cos(kPI / 8);
    // For the short way the second input is negated, which makes the dot product negative, and the
    // result must still follow the short arc with the sign of the first input. In the nearly equal
    // case a normalized linear blend is accurate enough to match.
    const Case cases[] = {
        {"start", a, quarter, 0.0f, a},
        {"end", a, quarter, 1.0f, quarter},
        {"half way", a, quarter, 0.5f, Quaternionf(0, s, 0, c)},
        {"short way", a, -quarter, 0.5f, Quaternionf(0, s, 0, c)},
        {"opposite sign", quarter, -quarter, 0.3f, quarter},
        {"near: lerp", a, Normalize(Quaternionf(0, 0.05f, 0, 1)), 0.5f, Normalize(Quaternionf(0, 0.025f, 0, 1.0006f))},
    };
    for (const Case& k : cases)
    {
        const Quaternionf r = Slerp(k.q1, k.q2, k.t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], k.expected[i], 1e-4f) << k.name << " component " << i;
    }
    EXPECT_NEAR(AngularDistance(a, quarter), kPI / 2, 1e-5f);
    // An arccosine is steep near 1: a dot product just 6e-8 short of 1 already gives about 7e-4
    // radians, hence the wider tolerance.
    EXPECT_NEAR(AngularDistance(quarter, -quarter), 0.0f, 1e-3f);
}

TEST(MathRotation, OrthoNormalizeAndNormalizeRobust)
{
    Vector3f u(0, 0, 3), v(1, 0, 1);
    // u is normalized first, then v loses its part along u: (1, 0, 1) - (0, 0, 1) = (1, 0, 0).
    OrthoNormalize(u, v);
    EXPECT_EQ(u, Vector3f(0, 0, 1));
    EXPECT_EQ(v, Vector3f(1, 0, 0));

    Vector3f zero(0, 0, 0), parallel(2, 0, 0);
    // The zero vector is replaced by the x axis. The second vector is parallel to that, so nothing
    // remains after projection and a perpendicular one must be chosen.
    OrthoNormalize(zero, parallel);
    EXPECT_EQ(zero, Vector3f(1, 0, 0));
    EXPECT_NEAR(Dot(parallel, zero), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(parallel), 1.0f, 1e-6f);

    for (const Vector3f& n : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Normalize(Vector3f(1, 2, 3))})
    {
        const Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
    }

    struct Case
    {
        Vector3f v;
        Vector3f expected;
        float invLength;
    };
    // Squaring 1e-30 underflows in float, so that vector is treated like zero and gives the y axis
    // with inverse length 0. Squaring 4e30 overflows, yet the length 5e30 must still give 2e-31.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-30f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, 0, 4), Vector3f(0.6f, 0, 0.8f), 0.2f},
        {Vector3f(-2, 2, 0), Vector3f(-0.70710677f, 0.70710677f, 0), 0.35355339f},
        {Vector3f(0, -4e30f, 3e30f), Vector3f(0, -0.8f, 0.6f), 2e-31f},
    };
    for (const Case& c : cases)
    {
        // Starts at -1, so a call that failed to write the inverse length would be noticed even
        // when 0 is expected.
        float invLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.v, invLength);
        ExpectVectorNear(r, c.expected, 1e-6f, "normalize robust");
        // The tolerance is relative because the expected values range from 0.35 down to 2e-31. The
        // small constant keeps it above zero when 0 is expected.
        EXPECT_NEAR(invLength, c.invLength, std::fabs(c.invLength) * 1e-5f + 1e-37f);
    }
}
