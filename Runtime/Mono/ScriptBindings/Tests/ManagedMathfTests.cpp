/*
 * Compares the managed maths and vector code with tables of exact results and with the same
 * formulas written in C++. Most tests fill locals, pass their addresses to a managed test method
 * and compare the returned value, NaN and the sign of zero included. The functions in Reference
 * repeat the managed formulas with the same grouping, because a different order of float
 * operations can change the last bit. The short SmoothDamp forms also need a TimeManager in its
 * global slot, as they read the frame time from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"

using namespace BindingsTest;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// The arguments are taken by value so that there are locals whose addresses can be passed on.
float Mathf(const char* method, float a)
{
    return Value<float>("MathfCalls", method, {&a});
}

float Mathf(const char* method, float a, float b)
{
    return Value<float>("MathfCalls", method, {&a, &b});
}

float Mathf(const char* method, float a, float b, float c)
{
    return Value<float>("MathfCalls", method, {&a, &b, &c});
}

// Gives exact access to the smallest floats: FromBits(1) is the smallest positive denormal, and
// FromBits(8) is eight times that.
float FromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// The managed formulas in C++ float, operation for operation.
namespace Reference
{
// Rounding down, not towards zero, makes negative values wrap: -1 over 360 gives floor(-1 / 360) =
// -1, so -1 + 360 = 359.
float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

// The result lies above -180 and up to 180. From 10 to 350 the difference 340 becomes -20; exactly
// 180 stays positive because the comparison is strict.
float DeltaAngle(float current, float target)
{
    float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

// Approximates e to the power of -x for x from 0 up. The brackets are part of the formula: x * (x
// * 0.48f) can round differently from (x * x) * 0.48f.
float Decay(float x)
{
    return 1.0f / (((1.0f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
}

// Moves current towards target like a critically damped spring and updates the velocity in place.
// The distance is limited first, so the spring pulls towards current - change, which may lie short
// of the real target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps the division below away from zero. A NaN smoothTime fails the comparison and passes
    // through.
    smoothTime = 0.0001f > smoothTime ? 0.0001f : smoothTime;
    const float omega = 2.0f / smoothTime;
    const float exp = Decay(omega * deltaTime);
    const float maxChange = maxSpeed * smoothTime;
    float change = current - target;
    change = change < -maxChange ? -maxChange : (change > maxChange ? maxChange : change);
    const float temp = (velocity + omega * change) * deltaTime;
    const float output = (current - change) + exp * (change + temp);
    // True when the step reaches past the real target from either side. With current equal to
    // target both comparisons are false unless the step goes upwards, so standing still lands here
    // too.
    if ((target - current > 0.0f) == (output > target))
    {
        // Zero for an ordinary deltaTime, but NaN for a deltaTime of 0; a plain 0 would hide that.
        velocity = (target - target) / deltaTime;
        return target;
    }
    velocity = exp * (velocity - omega * temp);
    return output;
}

float SquaredLength(const Vector3f& v)
{
    return (v.x * v.x + v.y * v.y) + v.z * v.z;
}

Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(SquaredLength(v));
    // A length of exactly 1e-5 still gives the zero vector, and so does a NaN length, as it fails
    // the comparison.
    return length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f SmoothDamp(const Vector3f& current, const Vector3f& target, Vector3f& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = 0.0001f > smoothTime ? 0.0001f : smoothTime;
    const float omega = 2.0f / smoothTime;
    const float exp = Decay(omega * deltaTime);
    Vector3f change = current - target;
    const float maxLength = maxSpeed * smoothTime;
    // Squares are compared, which saves a root when nothing is clamped. An infinite maxSpeed gives
    // an infinite limit, so no finite change is shortened.
    if (SquaredLength(change) > maxLength * maxLength)
        change = Normalized(change) * maxLength;
    const Vector3f shifted = current - change;
    const Vector3f temp = (velocity + change * omega) * deltaTime;
    // temp was computed from the old velocity, so this has to come after it.
    velocity = (velocity - temp * omega) * exp;
    const Vector3f output = shifted + (change + temp) * exp;
    const Vector3f toTarget = target - current, past = output - target;
    // The dot product is positive when the step went beyond the target in the direction of travel.
    // Unlike in the scalar form, a start at the target gives 0 and does not stop here.
    if ((toTarget.x * past.x + toTarget.y * past.y) + toTarget.z * past.z > 0.0f)
    {
        velocity = (target - target) / deltaTime;
        return target;
    }
    return output;
}
}
}

TEST(ManagedMathf, RoundingHalvesAwayFromZeroAndSaturates)
{
    struct Row
    {
        float value;
        float round;
        int roundToInt, ceilToInt, floorToInt;
    };
    // 0.49999997 catches rounding by adding 0.5 in float, where the sum would become 1. 2147483520
    // is the largest float that fits an int; from 2147483648 on the result is held at the limit.
    // NaN converts to 0.
    const Row rows[] = {
        {0.5f, 1.0f, 1, 1, 0},
        {-0.5f, -1.0f, -1, 0, -1},
        {2.5f, 3.0f, 3, 3, 2},
        {-2.5f, -3.0f, -3, -2, -3},
        {0.49999997f, 0.0f, 0, 1, 0},
        {1.5f, 2.0f, 2, 2, 1},
        {3e9f, 3e9f, INT32_MAX, INT32_MAX, INT32_MAX},
        {-3e9f, -3e9f, INT32_MIN, INT32_MIN, INT32_MIN},
        {2147483520.0f, 2147483520.0f, 2147483520, 2147483520, 2147483520},
        {2147483648.0f, 2147483648.0f, INT32_MAX, INT32_MAX, INT32_MAX},
        {-2147483648.0f, -2147483648.0f, INT32_MIN, INT32_MIN, INT32_MIN},
        {kInf, kInf, INT32_MAX, INT32_MAX, INT32_MAX},
        {-kInf, -kInf, INT32_MIN, INT32_MIN, INT32_MIN},
        {kNaN, kNaN, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        // Same accepts NaN against NaN, which the last row needs and == would refuse.
        EXPECT_TRUE(Same(Mathf("Round", row.value), row.round));
        float value = row.value;
        EXPECT_EQ(Value<int>("MathfCalls", "RoundToInt", {&value}), row.roundToInt);
        EXPECT_EQ(Value<int>("MathfCalls", "CeilToInt", {&value}), row.ceilToInt);
        EXPECT_EQ(Value<int>("MathfCalls", "FloorToInt", {&value}), row.floorToInt);
    }
}

TEST(ManagedMathf, AnglesRangesAndApproximately)
{
    struct Row
    {
        const char* method;
        float a, b, c;
        float expected;
    };
    // LerpAngle adds a part of the shortest turn and does not wrap the sum: 350 to 10 at 0.5 is
    // 350 + 10 = 360. Its factor is clamped, so 2 counts as 1 and gives 10 - 20 = -10. InverseLerp
    // also takes reversed ends: (2.5 - 10) / (0 - 10) = 0.75.
    const Row rows[] = {
        {"Repeat", -1.0f, 360.0f, 0.0f, 359.0f},
        {"Repeat", 725.0f, 360.0f, 0.0f, 5.0f},
        {"Repeat", 360.0f, 360.0f, 0.0f, 0.0f},
        {"DeltaAngle", 10.0f, 350.0f, 0.0f, -20.0f},
        {"DeltaAngle", 350.0f, 10.0f, 0.0f, 20.0f},
        {"DeltaAngle", 0.0f, 180.0f, 0.0f, 180.0f},
        {"DeltaAngle", 0.0f, 181.0f, 0.0f, -179.0f},
        {"DeltaAngle", 0.0f, -180.0f, 0.0f, 180.0f},
        {"LerpAngle", 350.0f, 10.0f, 0.5f, 360.0f},
        {"LerpAngle", 10.0f, 350.0f, 2.0f, -10.0f},
        {"LerpAngle", 10.0f, 350.0f, -1.0f, 10.0f},
        {"InverseLerp", 10.0f, 0.0f, 2.5f, 0.75f},
        {"InverseLerp", 0.0f, 10.0f, 2.5f, 0.25f},
        {"InverseLerp", 0.0f, 10.0f, -1.0f, 0.0f},
        {"InverseLerp", 0.0f, 10.0f, 11.0f, 1.0f},
        {"InverseLerp", 10.0f, 0.0f, -1.0f, 1.0f},
        {"InverseLerp", 10.0f, 0.0f, 11.0f, 0.0f},
        {"InverseLerp", 5.0f, 5.0f, 5.0f, 0.0f},
        {"InverseLerp", kNaN, 5.0f, 5.0f, 0.0f},
        {"Lerp", 1.0f, 3.0f, 2.0f, 3.0f},
        {"Lerp", 1.0f, 3.0f, -2.0f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.method << "(" << row.a << ", " << row.b << ", " << row.c << ")");
        // Repeat and DeltaAngle take two arguments; their c in the table is a filler.
        const bool threeArguments = strcmp(row.method, "Repeat") != 0 && strcmp(row.method, "DeltaAngle") != 0;
        const float result = threeArguments ? Mathf(row.method, row.a, row.b, row.c) : Mathf(row.method, row.a, row.b);
        EXPECT_TRUE(Same(result, row.expected)) << result;
    }

    // The relative bound is 1e-6 of the larger magnitude; the absolute one is 8 denormal steps.
    struct Near
    {
        float a, b;
        bool expected;
    };
    // Both bounds are strict: 7 denormal steps are near, 8 are not. Around 1e6 the bound is about
    // 1, so 0.875 is near and 1.125 is not. Infinity minus infinity is NaN, so even equal
    // infinities are not near.
    const Near near[] = {
        {0.0f, 1e-45f, true},
        {0.0f, FromBits(7), true},
        {0.0f, FromBits(8), false},
        {1.0f, 1.0000005f, true},
        {1.0f, 1.000002f, false},
        {1e6f, 1e6f + 0.875f, true},
        {1e6f, 1e6f + 1.125f, false},
        {-1.0f, -1.0000005f, true},
        {kNaN, kNaN, false},
        {kInf, kInf, false},
    };
    for (const Near& row : near)
    {
        float a = row.a, b = row.b;
        EXPECT_EQ(Value<uint8_t>("MathfCalls", "Approximately", {&a, &b}) != 0, row.expected) << row.a << " ~ " << row.b;
    }
    EXPECT_TRUE(Same(Value<float>("MathfCalls", "Epsilon", {}), FromBits(1)));
    EXPECT_TRUE(Same(Mathf("Sign", 0.0f), 1.0f));
    // Negative zero counts as not negative and gives 1, while NaN fails the comparison and gives
    // -1.
    EXPECT_TRUE(Same(Mathf("Sign", -0.0f), 1.0f));
    EXPECT_TRUE(Same(Mathf("Sign", kNaN), -1.0f));
    EXPECT_TRUE(std::isnan(Mathf("Clamp01", kNaN)));
    EXPECT_TRUE(Same(Mathf("Log", 1.0f, 10.0f), 0.0f));
    // The logarithm of 1 divided by the negative logarithm of 0.5 is -0, which must not reach the
    // script.
    EXPECT_TRUE(Same(Mathf("Log", 1.0f, 0.5f), 0.0f)) << "-0 reads as +0";
}

TEST(ManagedMathf, MinOverAnArray)
{
    ScriptingClass* single = ScriptingClassFromName(ScriptingGetCoreLibraryImage(), "System", "Single");
    struct Row
    {
        std::vector<float> values;
        float expected;
    };
    // The first element is the start value and a later one replaces it when smaller. A leading NaN
    // therefore stays, as nothing compares smaller than it, while a NaN further on is passed over.
    // An empty array gives 0.
    const Row rows[] = {
        {{}, 0.0f},
        {{3.0f, -1.0f, 2.0f}, -1.0f},
        {{kNaN, -1.0f}, kNaN},
        {{2.0f, kNaN, 1.0f}, 1.0f},
    };
    for (const Row& row : rows)
    {
        ScriptingArray* array = ScriptingArrayNew(single, 4, int(row.values.size()));
        for (size_t i = 0; i < row.values.size(); ++i)
            *static_cast<float*>(ScriptingArrayElementAddress(array, int(i), 4)) = row.values[i];
        EXPECT_TRUE(Same(Value<float>("MathfCalls", "MinOf", {array}), row.expected)) << row.values.size();
    }
    ScriptingException* exception = nullptr;
    // A null array raises, unlike an empty one.
    Call("MathfCalls", "MinOf", {nullptr}, &exception);
    EXPECT_EQ(Describe(exception).rfind("System.NullReferenceException", 0), 0u);
}

TEST(ManagedMathf, SmoothDampStopsAtTheTargetAndClampsItsSpeed)
{
    struct Row
    {
        float current, target, velocity, smoothTime, maxSpeed, deltaTime;
        float expected, expectedVelocity;
        float tolerance;
    };
    // Third row: omega = 2 / 0.3 = 6.667 and the decay for 0.1333 is 0.8753. The change of -10
    // gives temp = -1.333, so the result is 10 - 0.8753 × 11.333 = 0.0796 and the velocity 0.8753
    // × 6.667 × 1.333 = 7.78. The landing rows have a tolerance of 0 and must match exactly.
    const Row rows[] = {
        // The step would pass the target: it lands there and stops.
        {0.0f, 10.0f, 1000.0f, 0.3f, kInf, 0.02f, 10.0f, 0.0f, 0.0f},
        {10.0f, 0.0f, -1000.0f, 0.3f, kInf, 0.02f, 0.0f, 0.0f, 0.0f},
        {0.0f, 10.0f, 0.0f, 0.3f, kInf, 0.02f, 0.0796f, 7.7807f, 1e-4f},
        // A change of 10 clamped to 5 × 0.3.
        {0.0f, 10.0f, 0.0f, 0.3f, 5.0f, 0.02f, 0.0119f, 1.1671f, 1e-4f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.current << " -> " << row.target << " v " << row.velocity << " max " << row.maxSpeed);
        float current = row.current, target = row.target, velocity = row.velocity, smoothTime = row.smoothTime, maxSpeed = row.maxSpeed,
              deltaTime = row.deltaTime;
        const float result = Value<float>("MathfCalls", "SmoothDamp", {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime});
        EXPECT_NEAR(result, row.expected, row.tolerance);
        // The velocity is passed by reference: the managed method has written the new value into
        // the local.
        EXPECT_NEAR(velocity, row.expectedVelocity, row.tolerance);

        // The same motion along x alone must give the scalar form's numbers.
        Vector3f from(row.current, 0.0f, 0.0f), to(row.target, 0.0f, 0.0f), vectorVelocity(row.velocity, 0.0f, 0.0f);
        const Vector3f moved = Value<Vector3f>("MathfCalls", "SmoothDampVector", {&from, &to, &vectorVelocity, &smoothTime, &maxSpeed, &deltaTime});
        EXPECT_NEAR(moved.x, row.expected, row.tolerance);
        EXPECT_NEAR(vectorVelocity.x, row.expectedVelocity, row.tolerance);
    }

    // The vector form clamps the length of the change, not each axis.
    Vector3f from(0.0f, 0.0f, 0.0f), to(3.0f, 4.0f, 0.0f), velocity(0.0f, 0.0f, 0.0f);
    float smoothTime = 1.0f, maxSpeed = 1.0f, deltaTime = 0.5f;
    const Vector3f moved = Value<Vector3f>("MathfCalls", "SmoothDampVector", {&from, &to, &velocity, &smoothTime, &maxSpeed, &deltaTime});
    // The change of length 5 is cut to length 1, that is (0.6, 0.8), which keeps the 4 to 3
    // direction. Clamping each axis to 1 would move both equally.
    EXPECT_NEAR(moved.y / moved.x, 4.0f / 3.0f, 1e-5f);
    EXPECT_LT(std::sqrt(moved.x * moved.x + moved.y * moved.y), 1.0f);
}

TEST(ManagedMathf, SmoothDampShortFormsReadTheFrameTime)
{
    static double s_Now = 0.0;
    TimeManager::SetRealtimeClock([]() { return s_Now; });
    auto* time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotTimeManager, time);
    time->ResetTime(true);
    s_Now = 0.05;
    time->Update();
    // Read back from the manager, so that the full form below gets the very float the short form
    // uses.
    float deltaTime = time->GetDeltaTime();
    ASSERT_GT(deltaTime, 0.0f);

    // The short forms leave out the last two arguments, which stand for no speed limit and the
    // current frame's delta time.
    float current = 2.0f, target = 9.0f, smoothTime = 0.4f, maxSpeed = kInf;
    // Each call changes its velocity, so the two forms need one each, starting equal.
    float shortVelocity = 1.0f, fullVelocity = 1.0f;
    EXPECT_TRUE(Same(Value<float>("MathfCalls", "SmoothDampShort", {&current, &target, &shortVelocity, &smoothTime}),
                     Value<float>("MathfCalls", "SmoothDamp", {&current, &target, &fullVelocity, &smoothTime, &maxSpeed, &deltaTime})));
    EXPECT_TRUE(Same(shortVelocity, fullVelocity));

    float angle = 350.0f, toAngle = 20.0f;
    shortVelocity = fullVelocity = 0.0f;
    const float turned = Value<float>("MathfCalls", "SmoothDampAngleShort", {&angle, &toAngle, &shortVelocity, &smoothTime});
    EXPECT_TRUE(Same(turned, Value<float>("MathfCalls", "SmoothDampAngle", {&angle, &toAngle, &fullVelocity, &smoothTime, &maxSpeed, &deltaTime})));
    EXPECT_GT(turned, 350.0f) << "turns the short way, through 360";

    Vector3f from(1.0f, 2.0f, 3.0f), to(-4.0f, 0.0f, 8.0f), shortVector(0.5f, 0.0f, 0.0f), fullVector(0.5f, 0.0f, 0.0f);
    EXPECT_TRUE(SameFloats(Value<Vector3f>("MathfCalls", "SmoothDampVectorShort", {&from, &to, &shortVector, &smoothTime}),
                           Value<Vector3f>("MathfCalls", "SmoothDampVector", {&from, &to, &fullVector, &smoothTime, &maxSpeed, &deltaTime})));
    EXPECT_TRUE(SameFloats(shortVector, fullVector));

    // The slot is cleared before the manager is destroyed, and the clock is reset for the tests
    // that follow.
    SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
    DestroySingleObject(time);
    TimeManager::SetRealtimeClock(nullptr);
}

TEST(ManagedVectors, EqualityToleranceNaNAndSignedZero)
{
    // 9e-12 is below the squared tolerance (1e-10 as a float), 1e-10 itself is not.
    struct Row
    {
        float a, b;
        int expected; // 1 ==, 2 !=, 4 Equals, 8 equal hashes
    };
    // A difference of 3e-6 passes ==, but Equals compares exactly and fails. For two NaNs both ==
    // and != are false while Equals holds, so != is not simply the opposite of ==. Zero and
    // negative zero are equal in both ways, yet their hashes differ because their bits do.
    const Row rows[] = {
        {0.0f, 0.0f, 1 | 4 | 8},
        {0.0f, 3e-6f, 1},
        {0.0f, 1e-5f, 2},
        {0.0f, 9.9999e-6f, 1},
        {kNaN, kNaN, 4 | 8},
        {kNaN, 0.0f, 0},
        {0.0f, -0.0f, 1 | 4},
        {1.0f, 2.0f, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.a << " vs " << row.b);
        // The pair goes into the last component, or x for Vector2; the other components are equal
        // and add nothing to the distance.
        Vector2f a2(row.a, 5.0f), b2(row.b, 5.0f);
        EXPECT_EQ(Value<int>("ComparisonCalls", "Vector2s", {&a2, &b2}), row.expected) << "Vector2";
        Vector3f a3(5.0f, 5.0f, row.a), b3(5.0f, 5.0f, row.b);
        EXPECT_EQ(Value<int>("ComparisonCalls", "Vector3s", {&a3, &b3}), row.expected) << "Vector3";
        Vector4f a4(5.0f, 5.0f, 5.0f, row.a), b4(5.0f, 5.0f, 5.0f, row.b);
        EXPECT_EQ(Value<int>("ComparisonCalls", "Vector4s", {&a4, &b4}), row.expected) << "Vector4";
    }
    // The tolerance is on the whole squared distance: two axes each just inside add up to outside.
    Vector3f a(0.0f, 0.0f, 0.0f), b(8e-6f, 8e-6f, 0.0f);
    // Each axis adds 6.4e-11, together 1.28e-10, which is above 1e-10.
    EXPECT_EQ(Value<int>("ComparisonCalls", "Vector3s", {&a, &b}), 2);
    EXPECT_EQ(Unbox<uint8_t>(CallOk("ComparisonCalls", "OtherTypes", {})), 0) << "boxes of other types are never equal";

    // Hashes read the bits: h(x) ^ h(y) << 2 ^ h(z) >> 2 ^ h(w) >> 1.
    Vector4f v(1.0f, -2.0f, 0.5f, -0.0f);
    // Signed on purpose: shifting right copies the sign bit, so w >> 1 is 0xC0000000 here. An
    // unsigned shift would give 0x40000000.
    const int32_t x = 0x3F800000, y = int32_t(0xC0000000), z = 0x3F000000, w = int32_t(0x80000000);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Hash4", {&v}), x ^ (y << 2) ^ (z >> 2) ^ (w >> 1));
    Vector3f v3(1.0f, -2.0f, 0.5f);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Hash3", {&v3}), x ^ (y << 2) ^ (z >> 2));
    Vector2f v2(1.0f, -2.0f);
    EXPECT_EQ(Value<int>("ComparisonCalls", "Hash2", {&v2}), x ^ (y << 2));
}

TEST(ManagedVectors, NormalisingBelowAndAboveTheThreshold)
{
    struct Row
    {
        Vector3f value;
        Vector3f expected;
    };
    const Row rows[] = {
        {Vector3f(1e-6f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(1e-5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(2e-5f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {Vector3f(3.0f, 4.0f, 0.0f), Vector3f(0.6f, 0.8f, 0.0f)},
        {Vector3f(kNaN, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(kInf, 0.0f, 0.0f), Vector3f(kNaN, 0.0f, 0.0f)}, // inf / inf
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.value.x << "," << row.value.y);
        Vector3f value = row.value;
        EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "Normalize3", {&value}), row.expected));
        EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "Normalize3InPlace", {&value}), row.expected));
        // Every row has z = 0, so dropping it leaves the length and the expected result unchanged.
        Vector2f flat(row.value.x, row.value.y), expected(row.expected.x, row.expected.y);
        EXPECT_TRUE(SameFloats(Value<Vector2f>("VectorCalls", "Normalized2", {&flat}), expected));
        EXPECT_TRUE(SameFloats(Value<Vector2f>("VectorCalls", "Normalize2InPlace", {&flat}), expected));
    }
    Vector3f longer(0.0f, 6.0f, 8.0f), shorter(0.0f, 0.3f, 0.4f);
    float limit = 5.0f;
    // The length is 10 and the limit 5, so the vector is halved; the shorter one, of length 0.5,
    // must come back unchanged.
    EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "ClampMagnitude", {&longer, &limit}), Vector3f(0.0f, 3.0f, 4.0f)));
    EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "ClampMagnitude", {&shorter, &limit}), shorter));
    Vector2f flat(1.0f, 2.0f);
    EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "FromVector2", {&flat}), Vector3f(1.0f, 2.0f, 0.0f)));
    Vector3f deep(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(SameFloats(Value<Vector2f>("VectorCalls", "ToVector2", {&deep}), flat));
}

TEST(ManagedVectors, IndexersAndTexts)
{
    struct Row
    {
        int index;
        const char* expected;
    };
    // The script writes 9 at the index and reads it back for Vector2, Vector3, Vector4 and the
    // matrix in turn, then prints the vectors. An index out of range gives the message in place of
    // the 9 and leaves that vector as it was: index 2 fails for Vector2 alone.
    const Row rows[] = {
        {1, "9 9 9 9 (1.0, 9.0)(1.0, 9.0, 3.0)(1.0, 9.0, 3.0, 4.0)"},
        {2, "Vector2 index must be 0 or 1|9 9 9 (1.0, 2.0)(1.0, 2.0, 9.0)(1.0, 2.0, 9.0, 4.0)"},
        {3, "Vector2 index must be 0 or 1|Vector3 index must be 0, 1 or 2|9 9 (1.0, 2.0)(1.0, 2.0, 3.0)(1.0, 2.0, 3.0, 9.0)"},
        {-1, "Vector2 index must be 0 or 1|Vector3 index must be 0, 1 or 2|Vector4 index must be 0, 1, 2 or 3|Matrix4x4 index must be 0 to 15 "
             "(1.0, 2.0)(1.0, 2.0, 3.0)(1.0, 2.0, 3.0, 4.0)"},
    };
    for (const Row& row : rows)
    {
        int index = row.index;
        EXPECT_EQ(ToString(CallOk("VectorCalls", "Index", {&index})), row.expected) << row.index;
    }
    // Invariant formatting whatever the machine's locale (the test process runs under a decimal comma).
    EXPECT_EQ(ToString(CallOk("VectorCalls", "Texts", {})),
              "(1.3, -2.0) (1.0, 2.5, -3.0) (1.000, 2.500, -3.000) (1.0, 2.0, 3.0, 4.0) (0.0, 0.0, 0.0, 1.0) RGBA(1.000, 0.500, 0.000, 1.000) "
              "RGBA(1, 2, 3, 255) (x:1.00, y:2.00, width:3.00, height:4.00) Center: (1.0, 1.0, 1.0), Extents: (0.5, 0.5, 0.5) "
              "Center: (1.00, 1.00, 1.00), Extents: (0.50, 0.50, 0.50) Origin: (0.0, 0.0, 0.0), Dir: (0.0, 1.0, 0.0)\n"
              "1.00000 0.00000 0.00000 0.00000\n0.00000 1.00000 0.00000 0.00000\n0.00000 0.00000 1.00000 0.00000\n0.00000 0.00000 0.00000 1.00000\n"
              "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
}

// Mono runs float arithmetic in 32 bits: every managed result equals the same formula in C++ float.
TEST(ManagedMathf, ResultsEqualCppFloatBitForBit)
{
    // Includes negative zero and 1e-38, which is a denormal float, as both are easily lost in a
    // conversion.
    const float inputs[] = {0.0f, 1.0f, -1.0f, 0.1f, 1e-3f, 3.14159274f, -271.5f, 1e7f, 123.456f, 1e-38f, -0.0f};
    for (float a : inputs)
    {
        for (float b : {0.3f, -7.25f, 1e4f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            // The function is evaluated in double and rounded to float once at the end, as the
            // managed side must do to match.
            EXPECT_TRUE(Same(Mathf("Sin", a), float(std::sin(double(a)))));
            EXPECT_TRUE(Same(Mathf("Cos", a), float(std::cos(double(a)))));
            // Divided by the largest input, so that the argument stays within -1 to 1.
            EXPECT_TRUE(Same(Mathf("Asin", a / 1e7f), float(std::asin(double(a / 1e7f)))));
            EXPECT_TRUE(Same(Mathf("Atan2", a, b), float(std::atan2(double(a), double(b)))));
            EXPECT_TRUE(Same(Mathf("Sqrt", a), std::sqrt(a)));
            EXPECT_TRUE(Same(Mathf("Pow", a, b), float(std::pow(double(a), double(b)))));
            // The new base comes second in the call, hence b over a. A negative b gives NaN, which
            // fails the comparison with zero and is expected as it is.
            const float log = float(std::log(double(b)) / std::log(double(a)));
            EXPECT_TRUE(Same(Mathf("Log", b, a), log == 0.0f ? 0.0f : log));
            EXPECT_TRUE(Same(Mathf("Repeat", a, b), Reference::Repeat(a, b)));
            EXPECT_TRUE(Same(Mathf("DeltaAngle", a, b), Reference::DeltaAngle(a, b)));
            EXPECT_TRUE(Same(Mathf("Lerp", a, b, 0.3f), a + (b - a) * 0.3f));

            for (float deltaTime : {0.016666668f, 0.1f})
            {
                float current = a, target = b, velocity = a * 0.5f, smoothTime = 0.25f, maxSpeed = 40.0f, dt = deltaTime;
                // A second copy, because the reference and the managed call each overwrite their
                // velocity.
                float expectedVelocity = velocity;
                const float expected = Reference::SmoothDamp(a, b, expectedVelocity, smoothTime, maxSpeed, deltaTime);
                EXPECT_TRUE(Same(Value<float>("MathfCalls", "SmoothDamp", {&current, &target, &velocity, &smoothTime, &maxSpeed, &dt}), expected));
                EXPECT_TRUE(Same(velocity, expectedVelocity));

                // Mixes a and b over the axes, so that the components differ in sign and size
                // within one step.
                Vector3f from(a, b, 0.5f), to(b, -a, 3.0f), vectorVelocity(0.1f, a, -b);
                Vector3f expectedVector = vectorVelocity;
                const Vector3f reference = Reference::SmoothDamp(from, to, expectedVector, smoothTime, maxSpeed, deltaTime);
                EXPECT_TRUE(SameFloats(Value<Vector3f>("MathfCalls", "SmoothDampVector", {&from, &to, &vectorVelocity, &smoothTime, &maxSpeed, &dt}), reference));
                EXPECT_TRUE(SameFloats(vectorVelocity, expectedVector));
            }

            Vector3f u(a, b, 0.75f), v(b, 0.2f, a);
            EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "Normalize3", {&u}), Reference::Normalized(u)));
            const Vector3f d = u - v;
            EXPECT_TRUE(Same(Value<float>("VectorCalls", "Distance3", {&u, &v}), std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z)));
            float t = 0.7f;
            EXPECT_TRUE(SameFloats(Value<Vector3f>("VectorCalls", "Lerp3", {&u, &v, &t}),
                                   Vector3f(u.x + (v.x - u.x) * t, u.y + (v.y - u.y) * t, u.z + (v.z - u.z) * t)));
            Vector4f p(a, b, 0.3f, -a), q(b, a, 7.0f, 0.1f);
            // The sum runs from left to right; adding the products in pairs could differ in the
            // last bit.
            EXPECT_TRUE(Same(Value<float>("VectorCalls", "Dot4", {&p, &q}), ((p.x * q.x + p.y * q.y) + p.z * q.z) + p.w * q.w));
        }
    }
}
