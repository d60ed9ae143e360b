/*
 * Checks how floats, integers and quaternions are packed into a bit array, and how a rotation
 * curve is compressed with the same containers. A typical test packs a small array, compares item
 * count, bit size and sometimes the raw bytes with values worked out by hand, then unpacks and
 * compares with the input. Floats are stored as steps over m_Range above m_Start, so those two
 * fields are needed along with the bytes to read anything back. Some later tests write the public
 * fields directly to give the readers inconsistent or damaged data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

namespace
{
// Copies the data into a standard vector so that it can be compared with a literal byte list.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}
} // namespace

TEST(PackedBitVectorTest, FloatsQuantiseOverTheirRangeAndRoundToNearest)
{
    // With 2 bits there are 3 steps over the range. 0.5 falls at step 1.5, which rounds up to 2
    // and so reads back as 2/3 and not as 0.5.
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedBitVectorFloat vector;
    // The arguments after the values are items per chunk, byte stride between chunks, chunk count,
    // bit size, and whether that size is adjusted to the range.
    vector.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(3u, vector.m_NumItems);
    EXPECT_EQ(2, vector.m_BitSize);
    EXPECT_EQ(1.0f, vector.m_Range);
    EXPECT_EQ(0.0f, vector.m_Start);
    // Items 0, 2, 3 at bits 0, 2, 4.
    EXPECT_EQ(std::vector<uint8_t>({0x38}), Bytes(vector.m_Data));
    float out[3];
    // Here the last two arguments are the first item to read and the number of chunks; -1 reads to
    // the end.
    vector.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(float(2.0 / 3.0), out[1]);
    EXPECT_EQ(1.0f, out[2]);
}

TEST(PackedBitVectorTest, IdenticalFloatsStoreNothingAndReadAsTheStart)
{
    const float values[] = {2.5f, 2.5f, 2.5f, 2.5f};
    PackedBitVectorFloat vector;
    // The range of equal values is 0, so the adjustment takes the requested 16 bits down to 0 and
    // m_Start alone carries the value.
    vector.PackFloats(values, 2, 8, 2, 16, true);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    // Starts at zero, so the check below shows that all four floats are written although there are
    // no bytes to read.
    float out[4] = {};
    vector.UnpackFloats(out, 2, 8, 0, -1);
    for (float value : out)
        EXPECT_EQ(2.5f, value);
}

// Vertex data read from a file may hold anything: NaN items take no part in the range and pack as
// its start, and an infinite range packs in 32 bits.
TEST(PackedBitVectorTest, NaNAndInfiniteFloatsPackWithinTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN stands both first and last, so neither the starting value of the range search nor its
    // end may depend on it.
    const float values[] = {nan, 0.0f, 1.0f, nan};
    PackedBitVectorFloat vector;
    vector.PackFloats(values, 1, 4, 4, 2, false);
    EXPECT_EQ(0.0f, vector.m_Start);
    EXPECT_EQ(1.0f, vector.m_Range);
    float out[4];
    vector.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(std::vector<float>({0.0f, 0.0f, 1.0f, 0.0f}), std::vector<float>(out, out + 4));

    const float infinite[] = {0.0f, std::numeric_limits<float>::infinity(), 1.0f};
    PackedBitVectorFloat wide;
    wide.PackFloats(infinite, 1, 4, 3, 8, true);
    EXPECT_EQ(32, wide.m_BitSize);
    EXPECT_EQ(0.0f, wide.m_Start);
    // Three items of 32 bits take 12 bytes. Each is stored as step 0, the infinite item included.
    EXPECT_EQ(std::vector<uint8_t>(12, 0), Bytes(wide.m_Data));
}

TEST(PackedBitVectorTest, AdjustedBitSizeFollowsTheRangeAndStaysWithin0To32)
{
    // bits is the size asked for and expected is the size after adjustment. For a high of 3.5,
    // log2 is about 1.8, rounded up to 2, and 16 + 2 gives 18.
    struct Case
    {
        float high;
        int bits;
        int expected;
    };
    // [0, 3.5]: log2 rounds up to 2; a tiny range would go below 0 bits, a huge one past 32.
    const Case cases[] = {{3.5f, 16, 18}, {1e-9f, 8, 0}, {1e20f, 16, 32}};
    for (const Case& c : cases)
    {
        const float values[] = {0.0f, c.high};
        PackedBitVectorFloat vector;
        vector.PackFloats(values, 2, 8, 1, c.bits, true);
        EXPECT_EQ(c.expected, vector.m_BitSize) << c.high;
        // The byte count must still match the adjusted size at both limits, 0 and 32 bits.
        EXPECT_TRUE(PackedBitVectorHoldsItems(vector.m_NumItems, vector.m_BitSize, vector.m_Data.size()));
    }
}

TEST(PackedBitVectorTest, StridedChunksPackTheirLeadingItemsAndUnpackFromAnItem)
{
    // Chunks of three floats; the third of each is skipped.
    const float values[] = {0, 1, 99, 2, 3, 99, 4, 5, 99};
    PackedBitVectorFloat vector;
    // The stride of 12 bytes spans three floats but only two are taken per chunk. A range of 5 and
    // not 99 shows that the skipped floats do not widen it.
    vector.PackFloats(values, 2, 12, 3, 10, false);
    ASSERT_EQ(6u, vector.m_NumItems);
    EXPECT_EQ(5.0f, vector.m_Range);
    float out[4] = {};
    // Reading starts at item 2, which is the first float of the second chunk, and writes two
    // chunks of two floats without a gap.
    vector.UnpackFloats(out, 2, 8, 2, 2);
    // 10 bits give 1023 steps over a range of 5, so rounding to the nearest step is off by at most
    // half a step, about 0.0024.
    EXPECT_NEAR(2.0f, out[0], 5.0f / 1023 / 2);
    EXPECT_NEAR(3.0f, out[1], 5.0f / 1023 / 2);
    EXPECT_NEAR(4.0f, out[2], 5.0f / 1023 / 2);
    EXPECT_NEAR(5.0f, out[3], 5.0f / 1023 / 2);
}

TEST(PackedBitVectorTest, IntegersTakeTheBitLengthOfTheLargest)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
        std::vector<uint8_t> bytes;
    };
    // Items are laid down from the lowest bit up. For {5, 1} the largest needs 3 bits, so the byte
    // is 5 | 1 << 3 = 0x0D. In the last row the ones at items 0, 2, 3 and 7 give 0x8D, and the
    // ninth item spills into a second byte.
    const Case cases[] = {
        {{0, 0}, 0, {}},
        {{5, 1}, 3, {0x0D}},
        {{0xFFFFFFFFu, 1}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}},
        {{1, 0, 1, 1, 0, 0, 0, 1, 1}, 1, {0x8D, 0x01}},
    };
    for (const Case& c : cases)
    {
        PackedBitVector vector;
        vector.PackInts(c.values.data(), int(c.values.size()));
        EXPECT_EQ(c.values.size(), vector.m_NumItems);
        EXPECT_EQ(c.bits, vector.m_BitSize);
        EXPECT_EQ(c.bytes, Bytes(vector.m_Data));
        // The filler 7 shows that a vector of 0 bits still writes its zeros on unpacking.
        std::vector<uint32_t> out(c.values.size(), 7);
        vector.UnpackInts(out.data());
        EXPECT_EQ(c.values, out);
    }
}

TEST(PackedBitVectorTest, SixteenBitIntegersRoundTrip)
{
    const std::vector<uint16_t> values = {0, 65535, 300, 7};
    PackedBitVector vector;
    vector.PackInts16(values.data(), int(values.size()));
    EXPECT_EQ(16, vector.m_BitSize);
    std::vector<uint16_t> out(values.size());
    vector.UnpackInts16(out.data());
    EXPECT_EQ(values, out);

    // With a count of 0 the values must not influence the bit size, although the pointer leads to
    // real data.
    PackedBitVector empty;
    empty.PackInts16(values.data(), 0);
    EXPECT_EQ(0u, empty.m_NumItems);
    EXPECT_EQ(0, empty.m_BitSize);
}

TEST(PackedBitVectorTest, QuaternionsDropTheLargestComponentAndKeepItsSign)
{
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1)};
    PackedBitVectorQuaternion vector;
    vector.Pack(values, 2);
    ASSERT_EQ(8u, vector.m_Data.size());
    // Each quaternion takes 4 bytes. The low three bits hold the index of the dropped component, 3
    // for w, plus 4 when it was negative, so the two values give 3 and 7.
    EXPECT_EQ(3u, vector.m_Data[0] & 7u);
    EXPECT_EQ(7u, vector.m_Data[4] & 7u);
    Quaternionf out[2];
    vector.Unpack(out);
    // Zero lies halfway between two steps and cannot be stored exactly. Here x has a half scale of
    // 255.5 and y and z have 511.5, so the steps 255 and 511 read back slightly below zero.
    EXPECT_EQ(float(255.0 / 255.5 - 1.0), out[1].x);
    EXPECT_EQ(float(511.0 / 511.5 - 1.0), out[1].y);
    EXPECT_EQ(float(511.0 / 511.5 - 1.0), out[1].z);
    // w is not stored but rebuilt as the root of 1 minus the other squares, so their small errors
    // pull it just under 1 in size; the sign comes from the code.
    EXPECT_NEAR(-0.999997f, out[1].w, 1e-6f);
    EXPECT_GT(out[0].w, 0.99999f);
}

TEST(PackedBitVectorTest, QuaternionsReadBackWithinTheirQuantisation)
{
    // The first value has four components of equal size, so any may be dropped. The other two drop
    // a negative x and a negative z.
    const Quaternionf values[] = {Quaternionf(0.5f, -0.5f, 0.5f, -0.5f), Quaternionf(-0.8f, 0.36f, 0.48f, 0.0f),
                                  Quaternionf(0.0f, 0.6f, -0.8f, 0.0f)};
    PackedBitVectorQuaternion vector;
    vector.Pack(values, 3);
    Quaternionf out[3];
    vector.Unpack(out);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(values[i].x, out[i].x, 0.01f) << i;
        EXPECT_NEAR(values[i].y, out[i].y, 0.01f) << i;
        EXPECT_NEAR(values[i].z, out[i].z, 0.01f) << i;
        EXPECT_NEAR(values[i].w, out[i].w, 0.01f) << i;
    }
}

TEST(PackedBitVectorTest, HeldItemsNeedEnoughBytesAndAtMost32Bits)
{
    // Three items of 3 bits are 9 bits, one more than a single byte holds.
    EXPECT_TRUE(PackedBitVectorHoldsItems(3, 3, 2));
    EXPECT_FALSE(PackedBitVectorHoldsItems(3, 3, 1));
    // Items of 0 bits need no bytes, whatever their count.
    EXPECT_TRUE(PackedBitVectorHoldsItems(100, 0, 0));
    EXPECT_FALSE(PackedBitVectorHoldsItems(1, 33, 100));
}

TEST(CompressedAnimationCurveTest, RotationKeysReadBackWithinTheirQuantisation)
{
    for (bool sameSlopes : {true, false})
    {
        AnimationCurveQuat curve;
        KeyframeTpl<Quaternionf> first(0.5f, Quaternionf(0, 0, 0, 1));
        // The first key has equal slopes in both runs, so the second key alone decides whether out
        // slopes have to be stored.
        first.inSlope = first.outSlope = Quaternionf(0.25f, 0, 0, -0.25f);
        KeyframeTpl<Quaternionf> second(1.25f, Quaternionf(0, 0.6f, 0, 0.8f));
        second.inSlope = Quaternionf(0, 1, 0, 0);
        second.outSlope = sameSlopes ? second.inSlope : Quaternionf(0, -1, 0, 0);
        curve.AddKey(first);
        curve.AddKey(second);
        curve.SetPreInfinity(2);
        curve.SetPostInfinity(1);

        CompressedAnimationCurve compressed;
        compressed.CompressQuaternionCurve("Root/Arm", curve);
        // Two keys of four components make 8 floats when in and out slopes agree. A single
        // differing key doubles that to 16 for the whole curve.
        EXPECT_EQ(sameSlopes ? 8u : 16u, compressed.m_Slopes.m_NumItems);
        std::vector<uint32_t> times(2);
        compressed.m_Times.UnpackInts(times.data());
        // Times are stored in hundredths as differences from the key before: 0.5 gives 50, and
        // 1.25 gives 125 - 50 = 75.
        EXPECT_EQ(std::vector<uint32_t>({50, 75}), times);

        AnimationCurveQuat read;
        std::string path;
        compressed.DecompressQuaternionCurve(path, read);
        EXPECT_EQ("Root/Arm", path);
        ASSERT_EQ(2, read.GetKeyCount());
        EXPECT_EQ(2, read.GetPreInfinity());
        EXPECT_EQ(1, read.GetPostInfinity());
        for (int i = 0; i < 2; ++i)
        {
            const KeyframeTpl<Quaternionf>& in = curve.GetKey(i);
            const KeyframeTpl<Quaternionf>& out = read.GetKey(i);
            EXPECT_FLOAT_EQ(in.time, out.time);
            EXPECT_NEAR(in.value.y, out.value.y, 0.005f);
            EXPECT_NEAR(in.value.w, out.value.w, 0.005f);
            // 6 bits over [-1, 1].
            EXPECT_NEAR(in.inSlope.x, out.inSlope.x, 2.0f / 63 / 2);
            EXPECT_NEAR(in.outSlope.y, out.outSlope.y, 2.0f / 63 / 2);
        }
    }
}

TEST(PackedBitVectorTest, DamagedQuaternionsRebuildTheDroppedComponentAsZeroNotNaN)
{
    // Every bit set: code 7 and three components of 1, whose squares exceed 1.
    PackedBitVectorQuaternion vector;
    vector.m_NumItems = 1;
    vector.m_Data.resize(4, 0xFF);
    Quaternionf out;
    // The sum 1 - (1 + 1 + 1) is negative, so a plain square root would make w NaN.
    vector.Unpack(&out);
    EXPECT_EQ(1.0f, out.x);
    EXPECT_EQ(0.0f, out.w);
    EXPECT_FALSE(std::isnan(out.w));
}

TEST(CompressedAnimationCurveTest, VectorsOfUnequalLengthsReadOnlyWhatTheyHold)
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1)));
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve("Root", curve);
    // A third value and no slopes beside two key times.
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1), Quaternionf(1, 0, 0, 0)};
    // The key times still describe two keys, so the third value has no time to go with.
    compressed.m_Values.Pack(values, 3);
    compressed.m_Slopes = PackedBitVectorFloat();
    AnimationCurveQuat read;
    std::string path;
    compressed.DecompressQuaternionCurve(path, read);
    // The key count follows the times. The extra value is ignored and the absent slopes read as
    // zero.
    ASSERT_EQ(2, read.GetKeyCount());
    EXPECT_FLOAT_EQ(1.0f, read.GetKey(1).time);
    EXPECT_EQ(0.0f, read.GetKey(1).inSlope.x);
}
