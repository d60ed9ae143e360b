/*
 * Checks the blending of animation value arrays, which keep integers, floats, positions,
 * rotations, scales and booleans apart, under masks that name the values an operation may write.
 * The earlier tests use ValueFixture, with one value of each kind, and compare against numbers
 * worked by hand. The curve blend tests use BlendCase, with several values of a kind, and send the
 * same input down separate routes whose results must agree bit for bit, NaNs aside. Each route
 * starts from the same stale contents, so a value that one route writes and another leaves alone
 * shows up as a difference. Both fixtures own the arrays and masks they hand out until the test
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/ValueArrayBlending.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::animation;
using torvanetest::ExpectNear;
using torvanetest::RefusingAllocator;

namespace
{
// Values of one of each kind: an integer, a float, a position, a rotation and a scale (and a bool).
struct ValueFixture
{
    // The constant is pointed at this array in the constructor, so the two have to live together
    // for as long as arrays are made from them.
    ValueConstant records[6];
    ValueArrayConstant constant;
    RefusingAllocator allocator;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;

    ValueFixture()
    {
        // The position in this list is the value's index in the constant: the float is value 1,
        // for example, which the parameter test's curve map relies on. Within its own kind each
        // value has index 0.
        const uint32_t types[6] = {kInt32Type, kFloatType, kPositionType, kQuaternionType, kScaleType, kBoolType};
        for (uint32_t i = 0; i < 6; ++i)
            records[i] = ValueConstant{100 + i, 0, types[i], 0};
        constant.m_Count = 6;
        constant.m_ValueArray.Set(records);
    }
    // The destructor's body runs before the members are destroyed, so the allocator that made the
    // arrays and masks is still alive to take them back.
    ~ValueFixture()
    {
        for (ValueArray* values : arrays)
            DestroyValueArray(values, allocator);
        for (ValueArrayMask* mask : masks)
            DestroyValueArrayMask(mask, allocator);
    }

    // The reference stays good while more arrays are made, since the vector stores pointers and
    // its growth does not move the arrays. The boolean is not set here; a test that cares about it
    // writes it itself.
    ValueArray& Values(int32_t integer, float number, const float4& position, const float4& rotation, const float4& scale)
    {
        ValueArray* values = CreateValueArray(constant, allocator);
        arrays.push_back(values);
        values->m_IntValues.Get()[0] = integer;
        values->m_FloatValues.Get()[0] = number;
        values->m_PositionValues.Get()[0] = position;
        values->m_QuaternionValues.Get()[0] = rotation;
        values->m_ScaleValues.Get()[0] = scale;
        return *values;
    }
    // Gives a mask with the same answer for each value; tests that need a mixed mask clear single
    // bytes afterwards.
    ValueArrayMask& Mask(bool value)
    {
        ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
        masks.push_back(mask);
        MaskFill(*mask, value);
        return *mask;
    }
};

// The y and w components are both about 0.7071. Negating all four components gives the same turn,
// which the tests use to check sign alignment.
const float4 kQuarter = QuatAboutY(90.0f);

// Scales w as well, so a factor of -1 flips a quaternion's sign without changing its turn.
float4 Times(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}

float4 Plus(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

// For unit quaternions an absolute value of 1 means the same turn, whichever sign each was written
// with.
float Dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
} // namespace

TEST(ValueArrayBlendingTests, SlotsBlendWithTheDefaultsRemainderAndIntegersFromTheHeaviest)
{
    struct Case
    {
        const char* name;
        float weights[2];
        bool withDefaults;
        // Integers are not mixed: the whole value comes from the slot with the greatest weight,
        // and the first one wins a tie.
        int32_t integer;
        // For weights 0.25 and 0.5 the defaults take the remaining 0.25, so the float is 0.25 +
        // 1.5 + 2.5 = 4.25. Without defaults the sum stays at 1.75 and is not scaled up to a full
        // weight.
        float number;
    };
    const Case cases[] = {
        {"a tie takes the first slot", {0.5f, 0.5f}, true, 1, 2.0f},
        {"the heavier slot", {0.25f, 0.5f}, true, 2, 0.25f * 1 + 0.5f * 3 + 0.25f * 10},
        {"an additive layer has no defaults", {0.25f, 0.5f}, false, 2, 0.25f * 1 + 0.5f * 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueFixture fixture;
        const ValueArray& a = fixture.Values(1, 1.0f, float4(1, 0, 0, 0), kQuarter, float4(1, 1, 1, 1));
        // The same turn written the other way round: the sum aligns its sign.
        const ValueArray& b = fixture.Values(2, 3.0f, float4(3, 0, 0, 0), Times(kQuarter, -1.0f), float4(3, 3, 3, 1));
        const ValueArray& defaults = fixture.Values(7, 10.0f, float4(0, 4, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
        ValueArray& out = fixture.Values(0, 0.0f, float4(), float4(), float4());
        const ValueArray* slots[] = {&a, &b};
        ValueArrayBlend(out, slots, c.weights, 2, c.withDefaults ? &defaults : nullptr, fixture.Mask(true));
        EXPECT_EQ(c.integer, out.m_IntValues.Get()[0]);
        EXPECT_FLOAT_EQ(c.number, out.m_FloatValues.Get()[0]);
        // The share of the defaults: 1 - 0.25 - 0.5 = 0.25, which brings in a position y of 4 *
        // 0.25 = 1. It is 0 for the tie, whose weights already fill the whole.
        const float rest = c.withDefaults ? 1.0f - c.weights[0] - c.weights[1] : 0.0f;
        ExpectNear(float4(c.weights[0] + 3 * c.weights[1], 4 * rest, 0, 0), out.m_PositionValues.Get()[0]);
        const float4 rotation = out.m_QuaternionValues.Get()[0];
        // With the signs aligned both slots add up to one quarter turn of their joint weight, and
        // the identity default takes the rest. Unaligned, the tie would cancel to zero: 0.5q -
        // 0.5q. The absolute dot product accepts either sign of the result.
        EXPECT_NEAR(1.0f, std::fabs(Dot4(rotation, QuatNormalize(Plus(Times(kQuarter, c.weights[0] + c.weights[1]), float4(0, 0, 0, rest))))),
                    1e-5f);
    }
}

TEST(ValueArrayBlendingTests, ManySlotsSumInOrderWithEachTurnAlignedToTheRunningSum)
{
    // More slots than one pass sums at a time; every other turn is written the other way round.
    constexpr uint32_t kSlots = 19;
    ValueFixture fixture;
    const ValueArray* slots[kSlots];
    float weights[kSlots];
    float4 position, rotation;
    for (uint32_t j = 0; j < kSlots; ++j)
    {
        // The turns run from 0 to 18 degrees, close enough together that the sign of a dot product
        // tells only how a turn was written.
        const float4 turn = QuatAboutY(float(j));
        const float4 written = j % 2 == 0 ? turn : Times(turn, -1.0f);
        slots[j] = &fixture.Values(int32_t(j), float(j), float4(float(j), 1, 0, 0), written, float4(1, 1, 1, 1));
        weights[j] = 0.05f;
        position = Plus(position, Times(slots[j]->m_PositionValues.Get()[0], weights[j]));
        // The sign is judged against the sum so far, not against the first slot. Slot 0 meets a
        // zero sum, whose dot product is not negative, and goes in as written; slot 1 is written
        // negated, gives a negative dot product and is flipped back.
        rotation = Plus(rotation, Times(written, Dot4(rotation, written) < 0.0f ? -weights[j] : weights[j]));
    }
    const ValueArray& defaults = fixture.Values(0, 0.0f, float4(0, 0, 8, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    // 19 * 0.05 = 0.95, so the defaults weigh about 0.05 and bring a position z of 8 * 0.05 = 0.4.
    const float rest = 1.0f - kSlots * 0.05f;
    position = Plus(position, Times(defaults.m_PositionValues.Get()[0], rest));
    // The default needs no sign check here, as the sum of such small turns has a positive w.
    // Normalizing comes last, after the default has been added.
    rotation = QuatNormalize(Plus(rotation, Times(float4(0, 0, 0, 1), rest)));
    ValueArray& out = fixture.Values(0, 0.0f, float4(), float4(), float4());
    ValueArrayBlend(out, slots, weights, kSlots, &defaults, fixture.Mask(true));
    ExpectNear(position, out.m_PositionValues.Get()[0]);
    ExpectNear(rotation, out.m_QuaternionValues.Get()[0]);
}

TEST(ValueArrayBlendingTests, ASelectTakesTheFirstSourceWhereMaskedAndTheSecondElsewhere)
{
    for (bool masked : {true, false})
    {
        SCOPED_TRACE(masked);
        ValueFixture fixture;
        const ValueArray& set = fixture.Values(1, 1.0f, float4(1, 0, 0, 0), kQuarter, float4(2, 2, 2, 1));
        const ValueArray& clear = fixture.Values(2, 2.0f, float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(3, 3, 3, 1));
        ValueArray& out = fixture.Values(0, 0.0f, float4(), float4(), float4());
        // Set beforehand so that a select which wrote booleans from either source could be
        // noticed.
        out.m_BoolValues.Get()[0] = true;
        ValueArraySelect(set, clear, out, fixture.Mask(masked));
        const ValueArray& from = masked ? set : clear;
        EXPECT_EQ(from.m_IntValues.Get()[0], out.m_IntValues.Get()[0]);
        EXPECT_EQ(from.m_FloatValues.Get()[0], out.m_FloatValues.Get()[0]);
        ExpectNear(from.m_PositionValues.Get()[0], out.m_PositionValues.Get()[0]);
        ExpectNear(from.m_QuaternionValues.Get()[0], out.m_QuaternionValues.Get()[0]);
        ExpectNear(from.m_ScaleValues.Get()[0], out.m_ScaleValues.Get()[0]);
        // Booleans have no mask byte and are left alone.
        EXPECT_TRUE(out.m_BoolValues.Get()[0]);
    }
}

TEST(ValueArrayBlendingTests, LayersOverrideOrAddBelowAtAndAboveWeightOne)
{
    struct Case
    {
        const char* name;
        bool additive;
        float weight;
        // An override moves from the base towards the layer: 2 + 0.25 * (4 - 2) = 2.5, and a
        // weight of 1.5 acts as 1. An additive layer adds its weighted value, 2 + 0.5 * 4 = 4, and
        // its weight is not capped: 2 + 1.5 * 4 = 8.
        float number;
        float positionX;
        // An integer changes only when the weight is above one half, so 0.5 keeps 5 and 0.51 gives
        // 9. An additive layer replaces it too rather than adding to it: the result is 9, not a
        // sum with 5.
        int32_t integer;
    };
    // Base: float 2, position x 2, integer 5; the layer: float 4, position x 4, integer 9.
    const Case cases[] = {
        {"override at a quarter", false, 0.25f, 2.5f, 2.5f, 5},
        {"override on the integers' line", false, 0.5f, 3.0f, 3.0f, 5},
        {"override just past it", false, 0.51f, 2.0f + 0.51f * 2.0f, 2.0f + 0.51f * 2.0f, 9},
        {"override at one", false, 1.0f, 4.0f, 4.0f, 9},
        {"override above one", false, 1.5f, 4.0f, 4.0f, 9},
        {"additive at a half", true, 0.5f, 4.0f, 4.0f, 5},
        {"additive above one", true, 1.5f, 8.0f, 8.0f, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueFixture fixture;
        ValueArray& output = fixture.Values(5, 2.0f, float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
        const ValueArray& layer = fixture.Values(9, 4.0f, float4(4, 0, 0, 0), Times(kQuarter, -1.0f), float4(4, 4, 4, 1));
        const ValueArray& defaults = fixture.Values(0, 0.0f, float4(), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
        // Nothing counts as untouched, so the layer blends over the values already in the output
        // and the defaults play no part.
        ValueArrayMask& untouched = fixture.Mask(false);
        ValueArrayLayerBlend(output, layer, defaults, fixture.Mask(true), c.additive, untouched, c.weight);
        EXPECT_FLOAT_EQ(c.number, output.m_FloatValues.Get()[0]);
        EXPECT_FLOAT_EQ(c.positionX, output.m_PositionValues.Get()[0].x);
        EXPECT_EQ(c.integer, output.m_IntValues.Get()[0]);
        // The layer's rotation is the quarter turn however its sign was written.
        const float4 rotation = output.m_QuaternionValues.Get()[0];
        // Below weight one the expected turn comes from a straight blend of the components, not
        // from an even split of the angle. At 0.25, y is 0.177 and w is 0.927, which is about 21.6
        // degrees rather than 22.5. The ratio inside atan2 makes normalizing the expected value
        // unnecessary.
        if (!c.additive && c.weight >= 1.0f)
            EXPECT_NEAR(1.0f, std::fabs(Dot4(rotation, kQuarter)), 1e-5f);
        else if (!c.additive)
            EXPECT_NEAR(2.0f * std::atan2(std::fabs(rotation.y), rotation.w),
                        2.0f * std::atan2(c.weight * kQuarter.y, 1.0f + c.weight * (kQuarter.w - 1.0f)), 1e-5f);
    }
}

TEST(ValueArrayBlendingTests, UntouchedValuesBlendOverTheDefaultsAndBecomeTouched)
{
    ValueFixture fixture;
    ValueArray& output = fixture.Values(5, 2.0f, float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
    const ValueArray& layer = fixture.Values(9, 4.0f, float4(4, 0, 0, 0), kQuarter, float4(4, 4, 4, 1));
    const ValueArray& defaults = fixture.Values(1, 10.0f, float4(), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    // All values start untouched, so what the output holds is to be ignored wherever the layer
    // writes.
    ValueArrayMask& untouched = fixture.Mask(true);
    // The layer mask drops the position.
    ValueArrayMask& layerMask = fixture.Mask(true);
    ValueArrayMask& dropped = fixture.Mask(true);
    dropped.m_PositionValues.Get()[0] = false;
    // The result goes into the first mask, which now names everything but the position.
    MaskAnd(layerMask, dropped);
    ValueArrayLayerBlend(output, layer, defaults, layerMask, false, untouched, 0.5f);
    // The blend starts from the default 10 and not from the output's 2: 10 + 0.5 * (4 - 10) = 7.
    // Starting from the output would give 3.
    EXPECT_FLOAT_EQ(7.0f, output.m_FloatValues.Get()[0]);
    EXPECT_EQ(2.0f, output.m_PositionValues.Get()[0].x);
    EXPECT_FALSE(untouched.m_FloatValues.Get()[0]);
    // A value the layer mask drops keeps both its number and its untouched state, so a later layer
    // would still start it from the defaults.
    EXPECT_TRUE(untouched.m_PositionValues.Get()[0]);
    // Masks: or, copy, invert.
    ValueArrayMask& some = fixture.Mask(false);
    // Or into an empty mask gives the layer mask itself: the position is clear and the others are
    // set. The inversion below then leaves just the position.
    MaskOr(some, layerMask);
    EXPECT_TRUE(some.m_FloatValues.Get()[0]);
    MaskInvert(some);
    EXPECT_TRUE(some.m_PositionValues.Get()[0]);
    EXPECT_FALSE(some.m_ScaleValues.Get()[0]);
    MaskCopy(some, untouched);
    EXPECT_TRUE(some.m_PositionValues.Get()[0]);
    EXPECT_FALSE(some.m_IntValues.Get()[0]);
    EXPECT_EQ(0u, some.m_BoolCount);
    // Masked copies move what the mask names, or the rest; never booleans.
    ValueArray& copy = fixture.Values(0, 0.0f, float4(), float4(), float4());
    output.m_BoolValues.Get()[0] = true;
    // Only the position is still untouched, so this call moves the 2 and leaves the float at 0;
    // the unmasked copy then brings the 7.
    ValueArrayCopyMasked(output, copy, untouched);
    EXPECT_EQ(2.0f, copy.m_PositionValues.Get()[0].x);
    EXPECT_EQ(0.0f, copy.m_FloatValues.Get()[0]);
    ValueArrayCopyUnmasked(output, copy, untouched);
    EXPECT_FLOAT_EQ(7.0f, copy.m_FloatValues.Get()[0]);
    EXPECT_FALSE(copy.m_BoolValues.Get()[0]);
}

TEST(ValueArrayBlendingTests, StartValuesMakeAdditiveDifferencesAndLoopBlendsMeetTheStart)
{
    ValueFixture fixture;
    // Each entry holds a curve's value at the clip's start and then at its stop. Entries not set
    // below are zero.
    ValueDelta deltas[11] = {};
    // Curves: integer 0; float 1; position 2..4; rotation 5..8; scale 9..11 (11 past the deltas).
    deltas[1] = {1.0f, 3.0f};
    deltas[2] = {0.5f, 1.5f};
    // The rotation goes from a quarter turn at the start to the identity at the stop; its x and z
    // curves stay zero.
    deltas[5] = {0.0f, 0.0f};
    deltas[6] = {kQuarter.y, 0.0f};
    deltas[8] = {kQuarter.w, 1.0f};
    deltas[9] = {2.0f, 2.0f};
    ClipMuscleConstant clip;
    clip.m_ValueArrayDelta.Set(deltas);
    clip.m_ValueArrayDeltaCount = 11;
    // A map gives the first curve of a value, and a vector goes on into the curves after it: the
    // position reads 2, 3 and 4, the rotation 5 to 8.
    int16_t positionMap[] = {2}, rotationMap[] = {5}, scaleMap[] = {9}, floatMap[] = {1}, intMap[] = {0};
    AnimationSetClip entry;
    entry.m_PositionCurveMap = positionMap;
    entry.m_RotationCurveMap = rotationMap;
    entry.m_ScaleCurveMap = scaleMap;
    entry.m_FloatCurveMap = floatMap;
    entry.m_IntCurveMap = intMap;
    ValueArray& start = fixture.Values(0, 0.0f, float4(), float4(), float4());
    ValueArray& stop = fixture.Values(0, 0.0f, float4(), float4(), float4());
    ReadStartStopValues(clip, entry, fixture.Mask(true), start, stop);
    EXPECT_EQ(1.0f, start.m_FloatValues.Get()[0]);
    EXPECT_EQ(3.0f, stop.m_FloatValues.Get()[0]);
    ExpectNear(float4(0.5f, 0, 0, 0), start.m_PositionValues.Get()[0]);
    ExpectNear(kQuarter, start.m_QuaternionValues.Get()[0]);
    ExpectNear(float4(0, 0, 0, 1), stop.m_QuaternionValues.Get()[0]);
    // The w of a scale has no curve and is filled with 1, while a position's w is 0.
    EXPECT_EQ(1.0f, start.m_ScaleValues.Get()[0].w);

    // Additive: the difference against the start.
    ValueArray& values = fixture.Values(4, 5.0f, float4(2.5f, 1, 0, 0), kQuarter, float4(2, 2, 2, 1));
    // The difference replaces the values in place: the float is 5 - 1 = 4, the position x is 2.5 -
    // 0.5 = 2, and a quarter turn taken from itself leaves the identity.
    ValueArraySubtract(values, start, fixture.Mask(true));
    EXPECT_EQ(4.0f, values.m_FloatValues.Get()[0]);
    ExpectNear(float4(2, 1, 0, 0), values.m_PositionValues.Get()[0]);
    ExpectNear(float4(0, 0, 0, 1), values.m_QuaternionValues.Get()[0]);
    EXPECT_EQ(4, values.m_IntValues.Get()[0]);

    // Loop blend at the stop (u = 1): the stop meets the start.
    ValueArray& atStop = fixture.Values(0, 3.0f, float4(1.5f, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    // The whole gap between stop and start is added at u = 1: the float becomes 3 + (1 - 3) = 1
    // and the position x becomes 1.5 + (0.5 - 1.5) = 0.5. This is what closes the seam of a loop.
    ValueArrayLoopBlend(atStop, start, stop, fixture.Mask(true), 1.0f);
    EXPECT_FLOAT_EQ(1.0f, atStop.m_FloatValues.Get()[0]);
    ExpectNear(float4(0.5f, 0, 0, 0), atStop.m_PositionValues.Get()[0]);
    EXPECT_NEAR(1.0f, std::fabs(Dot4(atStop.m_QuaternionValues.Get()[0], kQuarter)), 1e-5f);
    ValueArray& atStart = fixture.Values(0, 1.0f, float4(), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    // At u = 0 none of the gap is added, so the first pose keeps its values.
    ValueArrayLoopBlend(atStart, start, stop, fixture.Mask(true), 0.0f);
    EXPECT_EQ(1.0f, atStart.m_FloatValues.Get()[0]);
}

TEST(ValueArrayBlendingTests, CurvesBindThroughTheMapsAndObjectReferencesStayInTheirTable)
{
    // By index: 1 to 3 hold the position, 4 to 7 the rotation, 8 to 10 the scale, and 11 to 13 the
    // three reference indices 1, 7 and -1.
    const float curves[] = {0.5f, 1, 2, 3, 0, 0, 0, 1, 4, 5, 6, 1.0f, 7.0f, -1.0f};
    int16_t positionMap[] = {1}, rotationMap[] = {4}, scaleMap[] = {8}, floatMap[] = {-1}, intMap[] = {11};
    const PPtr<Object> references[] = {PPtr<Object>(InstanceID(42)), PPtr<Object>(InstanceID(43))};
    AnimationSetClip entry;
    entry.m_PositionCurveMap = positionMap;
    entry.m_RotationCurveMap = rotationMap;
    entry.m_ScaleCurveMap = scaleMap;
    entry.m_FloatCurveMap = floatMap;
    entry.m_IntCurveMap = intMap;
    entry.m_ObjectReferences = references;
    entry.m_ObjectReferenceCount = 2;
    struct Case
    {
        const char* name;
        // The integer's curve holds an index into the reference table and the value becomes the
        // instance ID found there: curve 11 holds 1, which leads to 43. Indices 7 and -1 lie
        // outside the two entries and give 0.
        int16_t integerCurve;
        bool writeDefaults;
        int32_t integer;
    };
    const Case cases[] = {
        {"a reference in the table", 11, true, 43},
        {"past the table", 12, true, 0},
        {"negative", 13, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The entry points at this map, so changing the element is enough to rebind the integer
        // for the next case.
        intMap[0] = c.integerCurve;
        ValueFixture fixture;
        const ValueArray& defaults = fixture.Values(0, 9.0f, float4(), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
        // The integer starts at -5 so that the expected 0 has to be written and cannot be a
        // leftover.
        ValueArray& values = fixture.Values(-5, 0.0f, float4(), float4(), float4());
        ValueArrayMask& mask = fixture.Mask(false);
        BindCurveValues(curves, entry, 4, defaults, !c.writeDefaults, values, mask);
        EXPECT_EQ(c.integer, values.m_IntValues.Get()[0]);
        ExpectNear(float4(1, 2, 3, 0), values.m_PositionValues.Get()[0]);
        ExpectNear(float4(0, 0, 0, 1), values.m_QuaternionValues.Get()[0]);
        ExpectNear(float4(4, 5, 6, 1), values.m_ScaleValues.Get()[0]);
        // An unbound float takes its default; its mask byte says whether the state writes defaults.
        EXPECT_EQ(9.0f, values.m_FloatValues.Get()[0]);
        EXPECT_EQ(!c.writeDefaults, mask.m_FloatValues.Get()[0]);
        // The mask started all clear, so a bound value sets its byte whether or not the state
        // writes defaults.
        EXPECT_TRUE(mask.m_PositionValues.Get()[0]);
    }
}

TEST(ValueArrayBlendingTests, CurveDrivenParametersAreWrittenBackByType)
{
    ValueFixture fixture;
    // Parameters: a float driven by the animated float, a bool driven by a float (types differ),
    // an integer without a curve.
    ValueConstant parameterRecords[3] = {{1, 0, kFloatType, 0}, {2, 0, kBoolType, 0}, {3, 0, kInt32Type, 0}};
    ValueArrayConstant parameters;
    parameters.m_Count = 3;
    parameters.m_ValueArray.Set(parameterRecords);
    // For each parameter, the index of the animated value that drives it, or -1 for none. Value 1
    // of the fixture is the float.
    int32_t curveMap[3] = {1, 1, -1};
    AnimationSet set;
    set.m_ParameterCount = 3;
    set.m_AdditionalIndexArray = curveMap;
    // An integer of 8 here and 3 in the parameters makes it visible if the parameter without a
    // curve were overwritten.
    const ValueArray& output = fixture.Values(8, 0.75f, float4(), float4(), float4());
    ValueArray* parameterValues = CreateValueArray(parameters, fixture.allocator);
    // Its layout differs from the fixture's other arrays, but it came from the same allocator, so
    // the fixture can destroy it with the rest.
    fixture.arrays.push_back(parameterValues);
    parameterValues->m_IntValues.Get()[0] = 3;
    WriteCurveDrivenParameters(set, parameters, fixture.constant, output, *parameterValues);
    EXPECT_EQ(0.75f, parameterValues->m_FloatValues.Get()[0]);
    // The float 0.75 is not converted to true: a parameter is written only when its type is that
    // of the value driving it.
    EXPECT_FALSE(parameterValues->m_BoolValues.Get()[0]);
    EXPECT_EQ(3, parameterValues->m_IntValues.Get()[0]);
}

namespace
{
// Values of every kind, several of each, for comparing the curve blend with the slot blend.
struct BlendCase
{
    static constexpr uint32_t kMostSlots = 12;
    // The length of one frame's row. A vector's map entry must leave room for its last component
    // below this.
    static constexpr uint32_t kCurveCount = 40;
    // Exactly the default counts, 3 + 4 + 5 + 5 + 3 + 1 = 21. Other counts may add up to less, but
    // more would write past the array.
    ValueConstant records[21];
    ValueArrayConstant constant;
    RefusingAllocator allocator;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;

    // The integers', floats', positions', rotations', scales' and booleans' counts.
    explicit BlendCase(std::array<uint32_t, 6> counts = {3, 4, 5, 5, 3, 1})
    {
        const uint32_t types[6] = {kInt32Type, kFloatType, kPositionType, kQuaternionType, kScaleType, kBoolType};
        uint32_t n = 0;
        // The number n runs on over all the kinds while i starts again with each one. With the
        // default counts, record 3 is float 0 and record 7 is position 0.
        for (uint32_t kind = 0; kind < 6; ++kind)
            for (uint32_t i = 0; i < counts[kind]; ++i, ++n)
                records[n] = ValueConstant{200 + n, 0, types[kind], i};
        constant.m_Count = n;
        constant.m_ValueArray.Set(records);
    }
    ~BlendCase()
    {
        for (ValueArray* values : arrays)
            DestroyValueArray(values, allocator);
        for (ValueArrayMask* mask : masks)
            DestroyValueArrayMask(mask, allocator);
    }
    ValueArray& Values()
    {
        arrays.push_back(CreateValueArray(constant, allocator));
        return *arrays.back();
    }
    // The bytes are not filled here, unlike in ValueFixture, so a test has to set what it reads.
    ValueArrayMask& Mask()
    {
        masks.push_back(CreateValueArrayMask(constant, allocator));
        return *masks.back();
    }
};

// Ordinary values mixed with the ones that tell arithmetic paths apart: signed zeros, NaN,
// infinities, tiny and huge values.
float AnyFloat(std::mt19937& random)
{
    // The value 1e-40f is denormal, so a path that flushes such values to zero gives different
    // bytes. Two of the -3e38f together overflow to minus infinity.
    const float special[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 1e-40f, -3e38f, 1.0f, -1.0f, 0.5f};
    if (random() % 6 == 0)
        return special[random() % 10];
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

// Whole weights, nearly whole ones on both sides of the tolerance, zeros and fractions.
float AnyWeight(std::mt19937& random)
{
    // With the test's tolerance of 1e-6, 1 - 1e-7 and 1 + 5e-7 count as whole weights and 1 - 3e-6
    // does not.
    const float special[] = {1.0f, 0.0f, 0.5f, 0.25f, 1.0f - 1e-7f, 1.0f + 5e-7f, 1.0f - 3e-6f, -0.0f};
    if (random() % 3 == 0)
        return special[random() % 8];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// Fills the fourth component of positions and scales as well, so a path that handles whole vectors
// is held to the same w as one that goes value by value.
void Scramble(ValueArray& values, std::mt19937& random)
{
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        values.m_BoolValues.Get()[i] = random() % 2 != 0;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        values.m_IntValues.Get()[i] = int32_t(random() % 100) - 50;
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        values.m_FloatValues.Get()[i] = AnyFloat(random);
    for (auto [vectors, count] : {std::pair{&values.m_PositionValues, values.m_PositionCount},
                                  std::pair{&values.m_QuaternionValues, values.m_QuaternionCount},
                                  std::pair{&values.m_ScaleValues, values.m_ScaleCount}})
        for (uint32_t i = 0; i < count; ++i)
            vectors->Get()[i] = float4(AnyFloat(random), AnyFloat(random), AnyFloat(random), AnyFloat(random));
}

// Sets about two bytes in three, so written and dropped values stand side by side.
void Scramble(ValueArrayMask& mask, std::mt19937& random)
{
    for (auto [bytes, count] : {std::pair{&mask.m_BoolValues, mask.m_BoolCount}, std::pair{&mask.m_IntValues, mask.m_IntCount},
                                std::pair{&mask.m_FloatValues, mask.m_FloatCount}, std::pair{&mask.m_PositionValues, mask.m_PositionCount},
                                std::pair{&mask.m_QuaternionValues, mask.m_QuaternionCount}, std::pair{&mask.m_ScaleValues, mask.m_ScaleCount}})
        for (uint32_t i = 0; i < count; ++i)
            bytes->Get()[i] = random() % 3 != 0;
}

void CopyMaskBytes(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // The boolean bytes are copied by hand after this, so masks prepared from one source agree in
    // them however MaskCopy treats booleans.
    MaskCopy(destination, source);
    std::copy_n(source.m_BoolValues.Get(), source.m_BoolCount, destination.m_BoolValues.Get());
}

bool SameBytes(const void* a, const void* b, size_t bytes)
{
    // An empty array is equal without a call to memcmp, which must not be given a null pointer
    // even for zero bytes.
    return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}

// Floats byte for byte, but a NaN matches any NaN: which operand's NaN an operation passes on is
// the compiler's choice of operand order, not the arithmetic's.
bool SameFloats(const float* a, const float* b, size_t count)
{
    // Comparing bytes tells 0.0 from -0.0, which the == operator would not.
    for (size_t i = 0; i < count; ++i)
        if (!(std::isnan(a[i]) && std::isnan(b[i])) && !SameBytes(&a[i], &b[i], sizeof(float)))
            return false;
    return true;
}

bool SameBytes(const ValueArray& a, const ValueArray& b)
{
    // Takes the counts from the first array, so both must come from the same constant. Vectors are
    // compared as one run of floats, four to each vector, w included.
    return SameBytes(a.m_BoolValues.Get(), b.m_BoolValues.Get(), a.m_BoolCount) &&
           SameBytes(a.m_IntValues.Get(), b.m_IntValues.Get(), a.m_IntCount * sizeof(int32_t)) &&
           SameFloats(a.m_FloatValues.Get(), b.m_FloatValues.Get(), a.m_FloatCount) &&
           SameFloats(&a.m_PositionValues.Get()->x, &b.m_PositionValues.Get()->x, a.m_PositionCount * 4) &&
           SameFloats(&a.m_QuaternionValues.Get()->x, &b.m_QuaternionValues.Get()->x, a.m_QuaternionCount * 4) &&
           SameFloats(&a.m_ScaleValues.Get()->x, &b.m_ScaleValues.Get()->x, a.m_ScaleCount * 4);
}

bool SameBytes(const ValueArrayMask& a, const ValueArrayMask& b)
{
    return SameBytes(a.m_BoolValues.Get(), b.m_BoolValues.Get(), a.m_BoolCount) &&
           SameBytes(a.m_IntValues.Get(), b.m_IntValues.Get(), a.m_IntCount) &&
           SameBytes(a.m_FloatValues.Get(), b.m_FloatValues.Get(), a.m_FloatCount) &&
           SameBytes(a.m_PositionValues.Get(), b.m_PositionValues.Get(), a.m_PositionCount) &&
           SameBytes(a.m_QuaternionValues.Get(), b.m_QuaternionValues.Get(), a.m_QuaternionCount) &&
           SameBytes(a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), a.m_ScaleCount);
}
} // namespace

// The curve blend against the slot-by-slot path it stands for: each clip bound into a slot (slot 0
// the output itself), the slots blended over the defaults or the single whole slot taken as it is,
// the kept state selected, the layer mask applied and the output selected over the defaults. The
// clips are dense, sampled at times before, inside and past their frames; the blend of slots read
// straight from their rows or from their sampled curves must match too, with the untouched mask
// and without it.
TEST(ValueArrayBlendingTests, CurvesBlendedAsSampledMatchTheSlotsByteForByte)
{
    // Shared by the slot path's test for a single whole weight and by the plan of the curve blend.
    // The two must use the same limit or they would choose different routes for a weight near one.
    constexpr float kTolerance = 1e-6f;
    BlendCase fixture;
    ValueArray& defaults = fixture.Values();
    ValueArray& keptBefore = fixture.Values();
    // Copied into the destinations before each route runs. A value that no route writes then still
    // matches, and one that only some of them write stands out.
    ValueArray& stale = fixture.Values();
    ValueArrayMask& staleMask = fixture.Mask();
    ValueArrayMask& layerMask = fixture.Mask();
    ValueArray& output = fixture.Values();
    ValueArray& kept = fixture.Values();
    ValueArray& result = fixture.Values();
    ValueArrayMask& written = fixture.Mask();
    ValueArrayMask& untouched = fixture.Mask();
    ValueArrayMask& clipMask = fixture.Mask();
    ValueArray& curveOutput = fixture.Values();
    ValueArray& curveKept = fixture.Values();
    ValueArray& curveResult = fixture.Values();
    ValueArrayMask& curveWritten = fixture.Mask();
    ValueArrayMask& curveUntouched = fixture.Mask();
    // The slot path has no kept mask of its own, so this holds the expected one.
    ValueArrayMask& keptMask = fixture.Mask();
    ValueArray& rowsOutput = fixture.Values();
    ValueArray& rowsKept = fixture.Values();
    ValueArrayMask& rowsKeptMask = fixture.Mask();
    ValueArrayMask& rowsUntouched = fixture.Mask();
    ValueArray& unmaskedOutput = fixture.Values();
    ValueArray& unmaskedKept = fixture.Values();
    ValueArrayMask& unmaskedKeptMask = fixture.Mask();
    ValueArray* slots[BlendCase::kMostSlots];
    for (ValueArray*& slot : slots)
        slot = &fixture.Values();
    // Slot 0 shares the output's storage. A single whole slot is therefore already in place once
    // bound, and needs only its unwritten values replaced.
    slots[0] = &output;

    const PPtr<Object> references[] = {PPtr<Object>(InstanceID(42)), PPtr<Object>(InstanceID(43)), PPtr<Object>(InstanceID(44))};
    constexpr int32_t kMostFrames = 4;
    // Frame after frame, with kCurveCount samples in each: curve c of frame f is at f * 40 + c.
    float samples[BlendCase::kMostSlots][kMostFrames * BlendCase::kCurveCount];
    Clip denseClips[BlendCase::kMostSlots];
    ClipMemory clipMemory;
    CurveSlot rows[BlendCase::kMostSlots];
    float curves[BlendCase::kMostSlots][BlendCase::kCurveCount];
    // By slot, then kind, then value. Each kind has room for five entries, of which the integers
    // use three, the floats four and the scales three.
    int16_t maps[BlendCase::kMostSlots][5][5];
    AnimationSetClip clips[BlendCase::kMostSlots];
    // The order of the kinds here is also that of the maps and of the widths below: integer,
    // float, position, rotation, scale.
    int16_t* AnimationSetClip::*const kMaps[5] = {&AnimationSetClip::m_IntCurveMap, &AnimationSetClip::m_FloatCurveMap,
                                                  &AnimationSetClip::m_PositionCurveMap, &AnimationSetClip::m_RotationCurveMap,
                                                  &AnimationSetClip::m_ScaleCurveMap};
    for (uint32_t k = 0; k < BlendCase::kMostSlots; ++k)
    {
        for (int m = 0; m < 5; ++m)
            clips[k].*kMaps[m] = maps[k][m];
        clips[k].m_ObjectReferences = references;
        clips[k].m_ObjectReferenceCount = 3;
    }

    // The positions', rotations' and scales' counts of the case.
    const uint32_t kVectorCounts[3] = {5, 5, 3};
    // The seed is fixed, so a trial number in a failure message leads to the same input again with
    // the same build.
    std::mt19937 random(198);
    int mismatches = 0;
    // Ends after five mismatching trials, so that one fault does not flood the log with thousands
    // of messages.
    for (int trial = 0; trial < 20000 && mismatches < 5; ++trial)
    {
        // One trial in four draws from 0 to 12 slots and the others from 0 to 3, which keeps the
        // empty, single and paired cases frequent.
        const uint32_t count = random() % 4 == 0 ? random() % (BlendCase::kMostSlots + 1) : random() % 4;
        float weights[BlendCase::kMostSlots];
        bool unboundWritten[BlendCase::kMostSlots];
        bool fallsBackToKept[BlendCase::kMostSlots];
        for (uint32_t k = 0; k < count; ++k)
        {
            weights[k] = AnyWeight(random);
            unboundWritten[k] = random() % 2 != 0;
            // A slot can fall back to the kept state only when its unbound values count as
            // written; otherwise it falls back to the defaults.
            fallsBackToKept[k] = unboundWritten[k] && random() % 2 != 0;
            DenseClip& dense = denseClips[k].m_DenseClip;
            dense.m_FrameCount = 1 + int32_t(random() % kMostFrames);
            dense.m_CurveCount = BlendCase::kCurveCount;
            dense.m_SampleRate = 30.0f;
            dense.m_SampleArraySize = uint32_t(dense.m_FrameCount) * BlendCase::kCurveCount;
            dense.m_SampleArray.Set(samples[k]);
            for (uint32_t i = 0; i < dense.m_SampleArraySize; ++i)
                samples[k][i] = AnyFloat(random);
            // Integer curves hold reference indices, some outside the table, the same in every frame.
            const float indices[] = {0.0f, 1.0f, 2.0f, 3.0f, -1.0f, 1.5f, NAN};
            // Integer maps point only at these first eight curves. Equal samples in all frames
            // keep an index from turning into something between two indices when the time falls
            // between frames.
            for (int c = 0; c < 8; ++c)
            {
                const float index = indices[random() % 7];
                for (int32_t frame = 0; frame < dense.m_FrameCount; ++frame)
                    samples[k][frame * BlendCase::kCurveCount + c] = index;
            }
            // Before the first frame, on a frame, between frames and past the last.
            const float length = float(dense.m_FrameCount) / dense.m_SampleRate;
            const float times[] = {-0.5f, 0.0f, 1.0f / 30.0f, length, 2.0f * length};
            const float time = random() % 2 == 0 ? times[random() % 5] : std::uniform_real_distribution<float>(-0.1f, length + 0.1f)(random);
            ClipSampleAll(denseClips[k], time, clipMemory, curves[k]);
            // Gives the two rows around the time and the fraction between them, so a slot can be
            // read without sampling the whole clip first.
            const DenseFrames frames = DenseClipFrames(dense, time);
            // A slot reads either the rows or the curves sampled from them.
            const bool fromRows = random() % 3 != 0;
            rows[k].clip = &clips[k];
            rows[k].row0 = fromRows ? samples[k] + frames.row0 * BlendCase::kCurveCount : curves[k];
            // A null second row marks the first as already sampled. The fraction is still set for
            // such a slot and must not change its result.
            rows[k].row1 = fromRows ? samples[k] + frames.row1 * BlendCase::kCurveCount : nullptr;
            rows[k].curveCount = BlendCase::kCurveCount;
            rows[k].fraction = frames.fraction;
            rows[k].weight = weights[k];
            rows[k].unboundWritten = unboundWritten[k];
            // Up to the last curves of a clip, which have no neighbours after them. Some clips bind
            // every value.
            const uint32_t widths[5] = {1, 1, 3, 4, 3};
            const bool bindsAll = random() % 3 == 0;
            // The limit depends on the width: a rotation starts at 36 at most and then covers
            // curves 36 to 39, the end of the row. About one entry in three is unbound unless the
            // clip binds everything.
            for (int m = 0; m < 5; ++m)
                for (int16_t& index : maps[k][m])
                    index = !bindsAll && random() % 3 == 0 ? int16_t(-1) : int16_t(random() % (BlendCase::kCurveCount - widths[m] + 1));
            // Replaces the integer entries drawn above, which could point at ordinary samples.
            // Even a clip that binds everything else may leave an integer unbound.
            for (int16_t& index : maps[k][0])
                index = random() % 3 == 0 ? int16_t(-1) : int16_t(random() % 8);
            // Now and then a clip binds no value of a kind at all.
            if (random() % 8 == 0)
                clips[k].*kMaps[random() % 5] = nullptr;
            // Derived from the maps, so it has to follow their last change, including a map set to
            // null just above. The offset of 2 skips the integer and float maps.
            for (int kind = 0; kind < 3; ++kind)
                clips[k].m_WholeVectorLanesEnd[kind] = WholeVectorLanesEnd(clips[k].*kMaps[2 + kind], kVectorCounts[kind]);
        }
        Scramble(defaults, random);
        Scramble(keptBefore, random);
        Scramble(stale, random);
        Scramble(staleMask, random);
        Scramble(layerMask, random);
        const bool masked = random() % 2 != 0;

        // The slot-by-slot path.
        for (ValueArray* values : {&output, &kept, &result})
            CopyValueArray(values == &kept ? keptBefore : stale, *values);
        // Slot 0 is left out because it is the output, which the loop above has already filled.
        for (uint32_t k = 1; k < BlendCase::kMostSlots; ++k)
            CopyValueArray(stale, *slots[k]);
        CopyMaskBytes(staleMask, written);
        CopyMaskBytes(staleMask, untouched);
        // The mask gathers what each clip wrote by or, so it must start empty.
        MaskFill(written, false);
        for (uint32_t k = 0; k < count; ++k)
        {
            // The kept state is read here as a fallback and written only by the select further
            // down, so all slots see it as it was before the trial.
            BindCurveValues(curves[k], clips[k], 4, fallsBackToKept[k] ? kept : defaults, unboundWritten[k], *slots[k], clipMask);
            MaskOr(written, clipMask);
        }
        // For example, a lone weight of 1 + 5e-7 takes the slot as it is, while 1 - 3e-6 is
        // blended with a small share of the defaults.
        const bool direct = count == 1 && std::fabs(weights[0] - 1.0f) <= kTolerance;
        // Without slots the written mask is empty, so this copies nothing and the result stays
        // stale. The selects below then take the defaults for every masked kind.
        if (count == 0)
            ValueArrayCopyMasked(defaults, result, written);
        else if (!direct)
            ValueArrayBlend(result, slots, weights, count, &defaults, written);
        // Comes before the layer mask is applied: the kept state records what the clips wrote even
        // where the layer may not show it.
        ValueArraySelect(direct ? output : result, defaults, kept, written);
        if (masked)
            MaskAnd(written, layerMask);
        if (direct)
        {
            // The output already holds slot 0, so just the values outside the written mask are
            // replaced by the defaults.
            MaskCopy(untouched, written);
            MaskInvert(untouched);
            ValueArrayCopyMasked(defaults, output, untouched);
        }
        else
        {
            // A blended result is in its own array and has to be brought over, with the defaults
            // where nothing was written. As in the direct case, untouched ends as the inverse of
            // written.
            ValueArraySelect(result, defaults, output, written);
            MaskCopy(untouched, written);
            MaskInvert(untouched);
        }

        // The curve blend.
        for (ValueArray* values : {&curveOutput, &curveKept, &curveResult})
            CopyValueArray(values == &curveKept ? keptBefore : stale, *values);
        CopyMaskBytes(staleMask, curveWritten);
        CopyMaskBytes(staleMask, curveUntouched);
        // Made once from all the weights, since each slot's share and the defaults' rest depend on
        // the whole set. The later routes reuse the same plan.
        const CurveBlend plan = PlanCurveBlend(weights, count, kTolerance);
        // Slots go in by rising index, as float sums depend on their order. Finishing has to wait
        // for the last slot because it writes the kept state that slots may fall back to.
        for (uint32_t k = 0; k < count; ++k)
            AccumulateCurveValues(plan, k, weights[k], curves[k], clips[k], 4, fallsBackToKept[k] ? curveKept : defaults, unboundWritten[k],
                                  defaults, curveResult, curveWritten);
        FinishCurveBlend(plan, defaults, masked ? &layerMask : nullptr, curveResult, curveOutput, curveKept, curveWritten, curveUntouched);

        // Read from the slots, with the untouched mask and without it; the kept state's mask is set
        // whole, as the slot path fills it.
        CopyMaskBytes(staleMask, keptMask);
        MaskFill(keptMask, true);
        CopyValueArray(stale, rowsOutput);
        CopyValueArray(keptBefore, rowsKept);
        CopyMaskBytes(staleMask, rowsKeptMask);
        CopyMaskBytes(staleMask, rowsUntouched);
        // Each route has its own kept array, so the fallbacks are set again before each run;
        // otherwise a slot would read the state another route had already changed.
        for (uint32_t k = 0; k < count; ++k)
            rows[k].fallback = fallsBackToKept[k] ? &rowsKept : &defaults;
        BlendCurveSlots(plan, rows, 4, defaults, masked ? &layerMask : nullptr, rowsOutput, rowsKept, rowsKeptMask, &rowsUntouched);
        CopyValueArray(stale, unmaskedOutput);
        CopyValueArray(keptBefore, unmaskedKept);
        CopyMaskBytes(staleMask, unmaskedKeptMask);
        for (uint32_t k = 0; k < count; ++k)
            rows[k].fallback = fallsBackToKept[k] ? &unmaskedKept : &defaults;
        // The same blend with no untouched mask to fill; leaving it out must not change the
        // output, the kept state or the kept mask.
        BlendCurveSlots(plan, rows, 4, defaults, masked ? &layerMask : nullptr, unmaskedOutput, unmaskedKept, unmaskedKeptMask, nullptr);

        // Everything is held against the slot path, so a mismatch in one route is not hidden by
        // two others agreeing with each other.
        const bool same = SameBytes(output, curveOutput) && SameBytes(kept, curveKept) && SameBytes(written, curveWritten) &&
                          SameBytes(untouched, curveUntouched) && SameBytes(output, rowsOutput) && SameBytes(kept, rowsKept) &&
                          SameBytes(keptMask, rowsKeptMask) && SameBytes(untouched, rowsUntouched) && SameBytes(output, unmaskedOutput) &&
                          SameBytes(kept, unmaskedKept) && SameBytes(keptMask, unmaskedKeptMask);
        if (!same)
            ++mismatches;
        EXPECT_TRUE(same) << "trial " << trial << ", " << count << " slots";
        // Puts back the map pointers that a trial may have set to null.
        for (uint32_t k = 0; k < BlendCase::kMostSlots; ++k)
            for (int m = 0; m < 5; ++m)
                clips[k].*kMaps[m] = maps[k][m];
    }
}

// Two clips read from their rows and binding every float and vector value of a set without
// integers, blended without the defaults and without a layer mask, against the same blend under a
// mask that lets everything through and the blend of their sampled curves: quaternions in opposite
// hemispheres, a pair that sums to zero (the identity) and more values than a group of four.
TEST(ValueArrayBlendingTests, TwoWholeClipsMatchTheValueByValueBlendByteForByte)
{
    constexpr float kFraction = 0.3f;
    BlendCase fixture({0, 4, 5, 5, 3, 1});
    ValueArray& defaults = fixture.Values();
    ValueArrayMask& passAll = fixture.Mask();
    MaskFill(passAll, true);
    // The booleans are set apart from MaskFill so that every byte of the mask is true, which is
    // what passing everything asks for.
    std::fill_n(passAll.m_BoolValues.Get(), passAll.m_BoolCount, true);
    std::mt19937 random(7);
    Scramble(defaults, random);
    // By clip, then frame row, then curve.
    float rows[2][2][BlendCase::kCurveCount];
    float curves[2][BlendCase::kCurveCount];
    for (int k = 0; k < 2; ++k)
        for (uint32_t c = 0; c < BlendCase::kCurveCount; ++c)
        {
            rows[k][0][c] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
            rows[k][1][c] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
        }
    // The second clip's first rotation turns away from the first clip's; its third is zero in both.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Rotation 0 uses curves 20 to 23 and is the exact negative of the first clip's in
            // both rows, so the blend has to flip it. Rotation 2 uses 28 to 31, where both clips
            // are zero.
            rows[1][r][20 + c] = -rows[0][r][20 + c];
            rows[0][r][28 + c] = rows[1][r][28 + c] = 0.0f;
        }
    // The samples must be interpolated as a + f * (b - a) to agree bit for bit with the blend that
    // reads the rows; (1 - f) * a + f * b can round differently.
    for (int k = 0; k < 2; ++k)
        for (uint32_t c = 0; c < BlendCase::kCurveCount; ++c)
            curves[k][c] = rows[k][0][c] + kFraction * (rows[k][1][c] - rows[k][0][c]);
    int16_t floats[4] = {36, 19, 37, 38};
    int16_t positions[5], rotations[5], scales[3];
    for (int16_t i = 0; i < 5; ++i)
    {
        // Positions start at 0, 3, 6, 9 and 12, and rotations at 20, 24, 28, 32 and 36. The scales
        // below run backwards from 16 to 14 and overlap, so a map need not rise or keep its values
        // apart.
        positions[i] = int16_t(3 * i);
        rotations[i] = int16_t(20 + 4 * i);
    }
    for (int16_t i = 0; i < 3; ++i)
        scales[i] = int16_t(16 - i);
    AnimationSetClip clips[2];
    for (AnimationSetClip& clip : clips)
    {
        clip.m_PositionCurveMap = positions;
        clip.m_RotationCurveMap = rotations;
        clip.m_ScaleCurveMap = scales;
        clip.m_WholeVectorLanesEnd[0] = WholeVectorLanesEnd(positions, 5);
        clip.m_WholeVectorLanesEnd[1] = WholeVectorLanesEnd(rotations, 5);
        clip.m_WholeVectorLanesEnd[2] = WholeVectorLanesEnd(scales, 3);
        clip.m_FloatCurveMap = floats;
        // Computed after all the maps are in place, for no integers and four floats. The last
        // rotation covers curves 36 to 39, so the end is 40, just within a row.
        clip.m_EveryValueCurveEnd = EveryValueCurveEnd(clip, 0, 4);
        ASSERT_EQ(40u, clip.m_EveryValueCurveEnd);
    }
    // None of the pairs leaves a share for the defaults: three add up to 1, and 0.75 + 0.5 = 1.25
    // goes past it, where the rest must be 0 and not negative.
    const float weightPairs[][2] = {{0.5f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.5f}, {1.0f, 0.0f}};
    for (const auto& weights : weightPairs)
    {
        CurveSlot slots[2];
        for (int k = 0; k < 2; ++k)
            slots[k] = {&clips[k], rows[k][0], rows[k][1], BlendCase::kCurveCount, kFraction, weights[k], &defaults, false};
        const CurveBlend plan = PlanCurveBlend(weights, 2, 1e-6f);
        ASSERT_EQ(0.0f, plan.rest);
        // Index 0 is the blend from rows without a layer mask, 1 the same under the mask that
        // passes everything, and 2 the blend of the sampled curves.
        ValueArray* outputs[3] = {&fixture.Values(), &fixture.Values(), &fixture.Values()};
        ValueArray* kepts[3] = {&fixture.Values(), &fixture.Values(), &fixture.Values()};
        ValueArrayMask* keptMasks[3] = {&fixture.Mask(), &fixture.Mask(), &fixture.Mask()};
        ValueArrayMask* untouched[3] = {&fixture.Mask(), &fixture.Mask(), &fixture.Mask()};
        ValueArray& stale = fixture.Values();
        ValueArrayMask& staleMask = fixture.Mask();
        Scramble(stale, random);
        Scramble(staleMask, random);
        // All three routes begin with the same stale bytes, so a difference afterwards comes from
        // the blend itself.
        for (int path = 0; path < 3; ++path)
        {
            CopyValueArray(stale, *outputs[path]);
            CopyValueArray(stale, *kepts[path]);
            CopyMaskBytes(staleMask, *keptMasks[path]);
            CopyMaskBytes(staleMask, *untouched[path]);
        }
        BlendCurveSlots(plan, slots, 4, defaults, nullptr, *outputs[0], *kepts[0], *keptMasks[0], untouched[0]);
        BlendCurveSlots(plan, slots, 4, defaults, &passAll, *outputs[1], *kepts[1], *keptMasks[1], untouched[1]);
        ValueArray& result = fixture.Values();
        ValueArrayMask& written = fixture.Mask();
        for (uint32_t k = 0; k < 2; ++k)
            AccumulateCurveValues(plan, k, weights[k], curves[k], clips[k], 4, defaults, false, defaults, result, written);
        FinishCurveBlend(plan, defaults, nullptr, result, *outputs[2], *kepts[2], written, *untouched[2]);
        // The route through the sampled curves has no kept mask to fill, so the expected full mask
        // is set by hand on top of the same stale bytes.
        MaskFill(*keptMasks[2], true);
        for (int path = 1; path < 3; ++path)
        {
            EXPECT_TRUE(SameBytes(*outputs[0], *outputs[path])) << weights[0] << ", " << weights[1] << ", path " << path;
            EXPECT_TRUE(SameBytes(*kepts[0], *kepts[path])) << weights[0] << ", " << weights[1] << ", path " << path;
            EXPECT_TRUE(SameBytes(*keptMasks[0], *keptMasks[path])) << weights[0] << ", " << weights[1] << ", path " << path;
            EXPECT_TRUE(SameBytes(*untouched[0], *untouched[path])) << weights[0] << ", " << weights[1] << ", path " << path;
        }
        // Rotation 2 sums to zero, which cannot be normalized, and the defaults have no weight to
        // help. It has to come out as exactly the identity, not as NaN.
        const float4 identity = outputs[0]->m_QuaternionValues[2];
        EXPECT_TRUE(identity.x == 0.0f && identity.y == 0.0f && identity.z == 0.0f && identity.w == 1.0f);
    }
}

TEST(ValueArrayBlendingTests, OnlyAMaskOfEveryByteSetPassesAll)
{
    BlendCase fixture;
    ValueArrayMask& mask = fixture.Mask();
    MaskFill(mask, true);
    std::fill_n(mask.m_BoolValues.Get(), mask.m_BoolCount, true);
    EXPECT_TRUE(MaskPassesAll(mask));
    // The last scale and the first integer are cleared in turn, so a check that stopped short at
    // either place would be caught. The scale is set again first, which leaves one clear byte to
    // explain each refusal.
    mask.m_ScaleValues[2] = false;
    EXPECT_FALSE(MaskPassesAll(mask));
    mask.m_ScaleValues[2] = true;
    mask.m_IntValues[0] = false;
    EXPECT_FALSE(MaskPassesAll(mask));
}
