/*
 * Checks managed value types against native expectations: the memory layout, indexing, equality,
 * hashing and arithmetic of spherical harmonics, bone weights and gradient keys, and that gizmo
 * drawing logs nothing. Arguments go to the managed methods as addresses of native values and
 * results are read back as native structs, so the record types here must match the managed layouts
 * field by field. The expected hashes and sums are recomputed natively and compared exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"

using namespace BindingsTest;

namespace
{
// The managed bone weight's layout: four weights, then four indices.
struct BoneWeightRecord
{
    float weight[4];
    int32_t index[4];
};
static_assert(sizeof(BoneWeightRecord) == 32);

// Four colour floats and a time, 16 + 4 = 20 bytes, the size the layout test expects of the
// managed key.
struct ColorKeyRecord
{
    ColorRGBA color;
    float time;
};

struct AlphaKeyRecord
{
    float alpha;
    float time;
};

bool Flag(const char* klass, const char* method, std::vector<void*> arguments)
{
    return Value<uint8_t>(klass, method, std::move(arguments)) != 0;
}

// Copies the bytes, because reading a float through an int pointer would be undefined behaviour.
// 0.0f gives 0, while -0.0f gives only the sign bit, the lowest int32_t.
int32_t Bits(float f)
{
    int32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

BoneWeightRecord Weight(float w0, float w1, float w2, float w3, int i0, int i1, int i2, int i3)
{
    return Value<BoneWeightRecord>("RecordCalls", "Weight", {&w0, &w1, &w2, &w3, &i0, &i1, &i2, &i3});
}

int ValueSize(const char* nameSpace, const char* name)
{
    // The class's instance size counts a boxed object, header included; taking off the offset of
    // the boxed value leaves the size of the value itself.
    return ScriptingClassGetInstanceSize(ScriptingClassFromName(EngineImage(), nameSpace, name)) - kScriptingBoxedValueOffset;
}

SphericalHarmonicsL2 Harmonics(int rgb, int coefficient, float value)
{
    return Value<SphericalHarmonicsL2>("HarmonicsCalls", "Set", {&rgb, &coefficient, &value});
}
}

// Any pair whose combined index rgb * 9 + coefficient lies in 0..26 is accepted.
TEST(ManagedHarmonics, IndexerChecksOnlyTheCombinedIndex)
{
    struct Case
    {
        int rgb, coefficient;
        int element; // -1: refused
    };
    // For (1, -1) the index is 1 * 9 - 1 = 8 and for (-1, 9) it is -9 + 9 = 0, so both pass
    // although one part is out of range. (3, 0) and (2, 9) both give 27, one past the end, and (0,
    // -1) gives -1.
    const Case cases[] = {
        {0, 0, 0},
        {0, 20, 20},
        {2, 8, 26},
        {1, -1, 8},
        {3, 0, -1},
        {0, -1, -1},
        {2, 9, -1},
        {-1, 9, 0},
    };
    for (const Case& c : cases)
    {
        // Arguments are passed as non-const addresses, so the const row is copied into locals
        // first.
        int rgb = c.rgb, coefficient = c.coefficient;
        float value = 7.5f;
        ScriptingException* exception = nullptr;
        ScriptingObject* result = Call("HarmonicsCalls", "Set", {&rgb, &coefficient, &value}, &exception);
        if (c.element < 0)
        {
            EXPECT_EQ(Describe(exception), "System.IndexOutOfRangeException: Invalid SH index!") << c.rgb << ", " << c.coefficient;
            continue;
        }
        ASSERT_EQ(exception, nullptr) << c.rgb << ", " << c.coefficient << ": " << Describe(exception);
        // Zero everywhere but in one element, so the comparison also shows that Set leaves the
        // other 26 coefficients at zero.
        SphericalHarmonicsL2 expected;
        expected.SetZero();
        expected.sh[c.element] = 7.5f;
        EXPECT_TRUE(SameFloats(Unbox<SphericalHarmonicsL2>(result), expected)) << c.rgb << ", " << c.coefficient;
        EXPECT_EQ(Value<float>("HarmonicsCalls", "Get", {&expected, &rgb, &coefficient}), 7.5f);
    }
}

TEST(ManagedHarmonics, NegativeZeroIsEqualButHashesApart)
{
    SphericalHarmonicsL2 positive = Harmonics(1, 4, 0.0f);
    // Zero and negative zero compare equal as floats but differ in the sign bit, and the hash
    // works on the bits.
    SphericalHarmonicsL2 negative = Harmonics(1, 4, -0.0f);
    EXPECT_TRUE(Flag("HarmonicsCalls", "Same", {&positive, &negative}));
    EXPECT_FALSE(Flag("HarmonicsCalls", "Different", {&positive, &negative}));
    EXPECT_TRUE(Flag("HarmonicsCalls", "BoxedEquals", {&positive, &negative}));
    EXPECT_FALSE(Flag("HarmonicsCalls", "EqualsOtherType", {&positive}));

    // h = 17, then h * 23 + bits for every float, wrapping at 32 bits.
    auto hash = [](const SphericalHarmonicsL2& sh) {
        // Unsigned arithmetic wraps by definition, where signed overflow would be undefined.
        uint32_t h = 17;
        for (float f : sh.sh)
            h = h * 23u + uint32_t(Bits(f));
        return int32_t(h);
    };
    EXPECT_EQ(Value<int32_t>("HarmonicsCalls", "Hash", {&positive}), hash(positive));
    EXPECT_EQ(Value<int32_t>("HarmonicsCalls", "Hash", {&negative}), hash(negative));
    // The two differ in element 1 * 9 + 4 = 13 by the top bit alone. Later multiplications by the
    // odd number 23 keep that difference in the top bit, so it cannot cancel out.
    EXPECT_NE(hash(positive), hash(negative));

    // Even 1e-7 in one coefficient makes the values unequal: this comparison has no tolerance.
    SphericalHarmonicsL2 other = Harmonics(2, 8, 1e-7f);
    EXPECT_FALSE(Flag("HarmonicsCalls", "Same", {&positive, &other}));
    EXPECT_TRUE(Flag("HarmonicsCalls", "Different", {&positive, &other}));
}

TEST(ManagedHarmonics, ScaleAndSumPerCoefficient)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < 27; ++i)
    {
        // The values differ from element to element, so a mixed-up index would show. For i = 3: a
        // is 1.5, b is -2, scaled is 4.5 and the sum is -0.5.
        a.sh[i] = float(i) * 0.5f;
        b.sh[i] = 1.0f - float(i);
    }
    float f = 3.0f;
    SphericalHarmonicsL2 scaled, sum;
    for (int i = 0; i < 27; ++i)
    {
        scaled.sh[i] = a.sh[i] * 3.0f;
        sum.sh[i] = a.sh[i] + b.sh[i];
    }
    EXPECT_TRUE(SameFloats(Value<SphericalHarmonicsL2>("HarmonicsCalls", "Scaled", {&a, &f}), scaled));
    EXPECT_TRUE(SameFloats(Value<SphericalHarmonicsL2>("HarmonicsCalls", "ScaledLeft", {&f, &a}), scaled));
    EXPECT_TRUE(SameFloats(Value<SphericalHarmonicsL2>("HarmonicsCalls", "Sum", {&a, &b}), sum));
}

TEST(ManagedBoneWeight, LayoutIsWeightsThenIndices)
{
    EXPECT_EQ(ValueSize("ZolvaEngine", "BoneWeight"), 32);
    const BoneWeightRecord b = Weight(0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4);
    EXPECT_EQ(b.weight[0], 0.1f);
    EXPECT_EQ(b.weight[3], 0.4f);
    EXPECT_EQ(b.index[0], 1);
    EXPECT_EQ(b.index[3], 4);
}

// == allows Vector4's tolerance on the weights; Equals compares them exactly.
TEST(ManagedBoneWeight, OperatorToleratesWhatEqualsRefuses)
{
    struct Case
    {
        BoneWeightRecord a, b;
        bool same, equal;
    };
    const BoneWeightRecord base = Weight(0.5f, 0.25f, 0.125f, 0.125f, 3, 1, 4, 1);
    BoneWeightRecord nearly = base;
    nearly.weight[1] += 1e-6f;
    BoneWeightRecord farther = base;
    farther.weight[2] += 1e-3f;
    BoneWeightRecord otherBone = base;
    otherBone.index[3] = 5;
    BoneWeightRecord nan = base;
    nan.weight[0] = kNaN;
    // A change of 1e-6 in a weight lies within the tolerance of == and 1e-3 lies outside it, while
    // a different bone index fails both comparisons. NaN turns the results round: == is false for
    // it, but the managed float Equals treats NaN as equal to NaN.
    const Case cases[] = {
        {base, base, true, true},
        {base, nearly, true, false},
        {base, farther, false, false},
        {base, otherBone, false, false},
        {nan, nan, false, true},
    };
    int row = 0;
    // Each row is taken by copy, because the calls need non-const addresses.
    for (Case c : cases)
    {
        EXPECT_EQ(Flag("RecordCalls", "WeightsSame", {&c.a, &c.b}), c.same) << "row " << row;
        // The != operator must be the exact opposite of ==, in the NaN row too.
        EXPECT_EQ(Flag("RecordCalls", "WeightsDifferent", {&c.a, &c.b}), !c.same) << "row " << row;
        EXPECT_EQ(Flag("RecordCalls", "WeightsEqual", {&c.a, &c.b}), c.equal) << "row " << row;
        ++row;
    }
    BoneWeightRecord b = base;
    EXPECT_FALSE(Flag("RecordCalls", "WeightEqualsOtherType", {&b}));
}

TEST(ManagedBoneWeight, HashMixesIndicesAndWeightBits)
{
    BoneWeightRecord b = Weight(0.5f, -0.0f, 0.25f, 1.0f, 7, -3, 12, -9);
    // Right shifts work on signed values and keep the sign: 12 >> 2 is 3 and -9 >> 1 is -5. The
    // bits of -0.0f shifted left by 4 lose the sign bit and add nothing.
    const int32_t expected = b.index[0] ^ (b.index[1] << 2) ^ (b.index[2] >> 2) ^ (b.index[3] >> 1) ^ (Bits(b.weight[0]) << 5) ^
                             (Bits(b.weight[1]) << 4) ^ (Bits(b.weight[2]) >> 4) ^ (Bits(b.weight[3]) >> 3);
    EXPECT_EQ(Value<int32_t>("RecordCalls", "WeightHash", {&b}), expected);
}

TEST(ManagedGradientKeys, LayoutsAreColourThenTimeAndAlphaThenTime)
{
    EXPECT_EQ(ValueSize("ZolvaEngine", "GradientColorKey"), 20);
    EXPECT_EQ(ValueSize("ZolvaEngine", "GradientAlphaKey"), 8);
    ColorRGBA color(0.1f, 0.2f, 0.3f, 0.4f);
    float time = 0.75f, alpha = 0.5f;
    const ColorKeyRecord colorKey = Value<ColorKeyRecord>("RecordCalls", "ColorKey", {&color, &time});
    EXPECT_EQ(colorKey.color, color);
    EXPECT_EQ(colorKey.time, 0.75f);
    const AlphaKeyRecord alphaKey = Value<AlphaKeyRecord>("RecordCalls", "AlphaKey", {&alpha, &time});
    EXPECT_EQ(alphaKey.alpha, 0.5f);
    EXPECT_EQ(alphaKey.time, 0.75f);
}

TEST(ManagedGizmos, DrawNothingAndLogNothing)
{
    // Created before the call so that it is already listening when DrawGizmos runs; a single
    // logged message would fail the test.
    BindingsLogRecorder recorder;
    CallOk("RecordCalls", "DrawGizmos", {});
    EXPECT_TRUE(recorder.entries.empty());
}
