/*
 * Checks the matrix and vertex kernels by running them on small hand-built inputs and comparing
 * the results with the one-at-a-time matrix methods or with written-out values. The products are
 * run with separate and with aliased outputs. The table-driven tests walk the function tables for
 * vertex transform and skinning by index, rebuild the expected packed vertex field by field, and
 * put marker values behind the output to catch overruns. Exact comparison is used where a kernel
 * must do the same arithmetic as its reference, and a tolerance where the order of operations may
 * differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"

namespace
{
// Normalizes q first, so callers can pass rough values: (0.1, 0.2, 0.3, 0.9) has squared length
// 0.95 and would otherwise not describe a pure rotation.
Matrix4x4f MakeTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(t, Normalize(q), s);
    return m;
}

// Copies the bytes instead of casting the pointer, which would break the aliasing rules. Comparing
// bits also gives a readable integer when a packed colour is wrong.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
} // namespace

TEST(MathKernels, MatrixProductAliasingAndArrays)
{
    const Matrix4x4f a = MakeTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), Vector3f(1, 2, 3));
    const Matrix4x4f b = MakeTRS(Vector3f(-4, 0, 1), Quaternionf(-0.5f, 0.1f, 0.0f, 0.7f), Vector3f(2, 2, 1));
    Matrix4x4f separate;
    MultiplyMatrices4x4(a, b, separate);
    // The output is also the left input here, and the right input below. A kernel that stored a
    // column before it had finished reading that operand would differ from the separate result, so
    // equality is exact.
    Matrix4x4f aliasA = a;
    MultiplyMatrices4x4(aliasA, b, aliasA);
    Matrix4x4f aliasB = b;
    MultiplyMatrices4x4(a, aliasB, aliasB);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(aliasA.m_Data[i], separate.m_Data[i]) << i;
        EXPECT_EQ(aliasB.m_Data[i], separate.m_Data[i]) << i;
    }

    Matrix4x4f copy;
    CopyMatrix4x4(a, copy);
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof(a)), 0);
    // Source and destination are the same matrix, so each mirrored pair has to be swapped, not
    // copied. The pair (0,3) and (3,0) holds the translation x of 1 and a 0, which makes a lost
    // value visible.
    Matrix4x4f transposed = a;
    TransposeMatrix4x4(transposed, transposed);
    EXPECT_EQ(transposed.Get(0, 3), a.Get(3, 0));
    EXPECT_EQ(transposed.Get(3, 0), a.Get(0, 3));

    const Matrix4x4f as[2] = {a, b};
    const Matrix4x4f bs[2] = {b, a};
    Matrix4x4f outs[2];
    MultiplyMatrixArray4x4(as, bs, outs, 2);
    EXPECT_TRUE(outs[0].Equals(separate, 0.0f));

    // In place with a as output, as the skinning set-up calls it.
    const Matrix4x4f base = MakeTRS(Vector3f(0, 5, 0), Quaternionf(0, 0, 0.4f, 0.9f), Vector3f(1, 1, 1));
    // inPlace starts as a copy of as and is overwritten by the call, so the expected value below
    // is built from the untouched as.
    Matrix4x4f inPlace[2] = {a, b};
    MultiplyMatrixArrayWithBase4x4(base, inPlace, bs, inPlace, 2);
    for (int i = 0; i < 2; ++i)
    {
        // Built as (base * as[i]) * bs[i]. Grouping the product differently changes the rounding,
        // hence the tolerance instead of exact equality.
        Matrix4x4f expected = base;
        expected *= as[i];
        expected *= bs[i];
        EXPECT_TRUE(inPlace[i].Equals(expected, 1e-4f)) << i;
    }
}

TEST(MathKernels, TransformVerticesEveryGroupAndExtraSize)
{
    const Matrix4x4f m = MakeTRS(Vector3f(1, -2, 3), Quaternionf(0.3f, -0.2f, 0.5f, 0.8f), Vector3f(2, 1, 3));
    constexpr int kVertices = 3;
    // 64 bytes are 16 floats: position in 0 to 2, normal in 3 to 5, extra data in 6 to 11 and
    // tangent in 12 to 15. The byte offsets 24 and 48 passed to the kernels follow from this.
    constexpr size_t kStride = 64;
    // Source vertex: position, normal, 24 bytes of extra data, tangent.
    std::vector<float> source(kVertices * kStride / 4);
    // Steps of 0.25 are exact in float and give each slot its own value, so reading from a wrong
    // offset cannot pass unnoticed.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i) * 0.25f - 3.0f;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());

    for (int group = 0; group < kTransformVerticesGroups; ++group)
    {
        for (int e = 0; e < kTransformVerticesExtraSizes; ++e)
        {
            const size_t extra = size_t(e) * 4;
            // Position takes 12 bytes, a normal 12 more and a tangent 16 more. Group 2 with e = 3
            // gives 40 + 12 = 52 bytes per vertex, packed without padding.
            const size_t outSize = (group == 0 ? 12 : group == 1 ? 24
                                                                 : 40) +
                                   extra;
            std::vector<uint8_t> out(kVertices * outSize + 16, 0xCD);
            kTransformVertices[group][e](src, src + kVertices * kStride, src + 24, m, out.data(), kStride, src + 48);
            for (int v = 0; v < kVertices; ++v)
            {
                const float* in = reinterpret_cast<const float*>(src + v * kStride);
                const uint8_t* o = out.data() + v * outSize;
                Vector3f point;
                std::memcpy(&point, o, 12);
                // Compared exactly, so a kernel must add and multiply in an order that rounds like
                // MultiplyPoint3.
                const Vector3f expectedPoint = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
                EXPECT_EQ(point, expectedPoint) << group << "/" << extra;
                size_t offset = 12;
                if (group >= 1)
                {
                    Vector3f normal;
                    std::memcpy(&normal, o + offset, 12);
                    // Normals go through the same matrix without translation. They are neither
                    // renormalized nor sent through an inverse transpose, although m has the
                    // uneven scale (2, 1, 3).
                    EXPECT_EQ(normal, m.MultiplyVector3(Vector3f(in[3], in[4], in[5]))) << group << "/" << extra;
                    offset += 12;
                }
                // Extra data is copied bytewise and sits between normal and tangent in the output.
                // For e = 0 the comparison covers zero bytes and passes.
                EXPECT_EQ(std::memcmp(o + offset, src + v * kStride + 24, extra), 0) << group << "/" << extra;
                offset += extra;
                if (group == 2)
                {
                    float tangent[4];
                    std::memcpy(tangent, o + offset, 16);
                    const Vector3f expected = m.MultiplyVector3(Vector3f(in[12], in[13], in[14]));
                    EXPECT_EQ(Vector3f(tangent[0], tangent[1], tangent[2]), expected);
                    // The fourth tangent component passes through unchanged; the matrix applies to
                    // the first three.
                    EXPECT_EQ(tangent[3], in[15]);
                }
            }
            // Nothing is written past the last vertex.
            for (size_t i = kVertices * outSize; i < out.size(); ++i)
                EXPECT_EQ(out[i], 0xCD) << group << "/" << extra;
        }
    }
}

TEST(MathKernels, SpriteVertexMembers)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const float source[5] = {1, 2, 3, 0.25f, 0.75f};
    // As a float this pattern is finite (exponent field 254), so the == that picks out the colour
    // slot below works. A pattern such as 0xFFFFFFFF is a NaN, which equals nothing, and its slot
    // would be compared as an ordinary float.
    const uint32_t color = 0xFF0000FFu;
    struct Case
    {
        TransformPoints3Func func;
        std::vector<float> expected; // colour slot holds its bit pattern
        size_t size;
    };
    float colorAsFloat;
    std::memcpy(&colorAsFloat, &color, 4);
    // Source is position plus two texture coordinates. The output order is position, normal,
    // colour, coordinates, tangent; the normal (0, 0, -1) and tangent (1, 0, 0, -1) are not in the
    // source but supplied by the kernel.
    const Case cases[] = {
        {TransformPoints3, {1, 2, 3, colorAsFloat, 0.25f, 0.75f}, 24},
        {TransformPoints3WithNormal, {1, 2, 3, 0, 0, -1, colorAsFloat, 0.25f, 0.75f}, 36},
        {TransformPoints3WithNormalTangent, {1, 2, 3, 0, 0, -1, colorAsFloat, 0.25f, 0.75f, 1, 0, 0, -1}, 52},
    };
    for (const Case& c : cases)
    {
        float out[16];
        std::memset(out, 0, sizeof(out));
        c.func(source, source + 5, identity, out, color);
        // Ties the byte size to the table row: 13 floats make 52 bytes. out holds 16 floats,
        // enough for the longest row.
        ASSERT_EQ(c.expected.size() * 4, c.size);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            if (c.expected[i] == colorAsFloat)
                EXPECT_EQ(FloatBits(out[i]), color) << c.size << " element " << i;
            else
                EXPECT_EQ(out[i], c.expected[i]) << c.size << " element " << i;
        }
    }
}

TEST(MathKernels, SkinningTable)
{
    Matrix4x4f bones[3];
    bones[0].SetTranslate(Vector3f(10, 0, 0));
    bones[1].SetScale(Vector3f(2, 2, 2));
    // A quarter turn about y plus one unit up: the second vertex (4, 5, 6) becomes (6, 5, -4) and
    // then (6, 6, -4).
    bones[2] = MakeTRS(Vector3f(0, 1, 0), Quaternionf(0, 0.7071f, 0, 0.7071f), Vector3f(1, 1, 1));
    // position, normal, tangent for two vertices
    const float vertices[20] = {1, 2, 3, 0, 1, 0, 1, 0, 0, -1, 4, 5, 6, 0, 0, 1, 0, 1, 0, 1};

    const int32_t one[2] = {0, 2};
    const BoneInfluence2 same[2] = {{{0.5f, 0.5f}, {1, 1}}, {{0.5f, 0.5f}, {1, 1}}};
    const BoneInfluence2 ignoreSecond[2] = {{{1, 0}, {0, 2}}, {{1, 0}, {0, 2}}};
    // Weights add up to 0.6 and must be used as they are. With the scale of 2 the first position
    // (1, 2, 3) becomes (1.2, 2.4, 3.6).
    const BoneInfluence2 shrink[2] = {{{0.3f, 0.3f}, {1, 1}}, {{0.3f, 0.3f}, {1, 1}}};
    // Repeated indices add up: the first vertex gets half of bone 0 and half of bone 1, so (1, 2,
    // 3) becomes the mean of (11, 2, 3) and (2, 4, 6), which is (6.5, 3, 4.5).
    const BoneInfluence4 four[2] = {{{0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 1, 1}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}};
    struct Case
    {
        const char* name;
        SkinBoneCount bones;
        // Untyped because the record depends on bones: plain int32_t indices for one bone,
        // BoneInfluence2 for two, BoneInfluence4 for four. A mismatched pair would be read with
        // the wrong layout.
        const void* influences;
        Matrix4x4f expected[2];
    };
    auto blend = [&](const Matrix4x4f& a, float wa, const Matrix4x4f& b, float wb) {
        Matrix4x4f r;
        for (int i = 0; i < 16; ++i)
            r.m_Data[i] = a.m_Data[i] * wa + b.m_Data[i] * wb;
        return r;
    };
    const Case cases[] = {
        {"one bone", kSkinOneBone, one, {bones[0], bones[2]}},
        {"same bone halves", kSkinTwoBones, same, {bones[1], bones[1]}},
        {"second weight zero", kSkinTwoBones, ignoreSecond, {bones[0], bones[0]}},
        {"weights not normalised", kSkinTwoBones, shrink, {blend(bones[1], 0.3f, bones[1], 0.3f), blend(bones[1], 0.3f, bones[1], 0.3f)}},
        {"four bones", kSkinFourBones, four, {blend(bones[0], 0.5f, bones[1], 0.5f), bones[2]}},
    };
    for (const Case& c : cases)
    {
        for (int channels = 0; channels < kSkinChannelKinds; ++channels)
        {
            const int floats = channels == kSkinPosition ? 3 : channels == kSkinPositionNormal ? 6
                                                                                               : 10;
            float src[20];
            // Repacks the 10-float vertices tightly for this channel set. With 6 floats, the
            // second vertex moves from vertices[10] to src[6].
            for (int v = 0; v < 2; ++v)
                std::memcpy(src + v * floats, vertices + v * 10, floats * 4);
            float out[21];
            // Marker just behind the two output vertices; with 10 floats each it lands in out[20],
            // the last element.
            out[2 * floats] = 123.0f;
            kSkinVertices[c.bones][channels](bones, src, src + 2 * floats, c.influences, out);
            for (int v = 0; v < 2; ++v)
            {
                const float* in = src + v * floats;
                const float* o = out + v * floats;
                const Vector3f p = c.expected[v].MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
                EXPECT_NEAR(o[0], p.x, 1e-4f) << c.name << " channels " << channels << " vertex " << v;
                EXPECT_NEAR(o[1], p.y, 1e-4f) << c.name;
                EXPECT_NEAR(o[2], p.z, 1e-4f) << c.name;
                if (channels >= kSkinPositionNormal)
                {
                    const Vector3f n = c.expected[v].MultiplyVector3(Vector3f(in[3], in[4], in[5]));
                    EXPECT_NEAR(o[3], n.x, 1e-4f) << c.name;
                    EXPECT_NEAR(o[5], n.z, 1e-4f) << c.name;
                }
                if (channels == kSkinPositionNormalTangent)
                {
                    const Vector3f t = c.expected[v].MultiplyVector3(Vector3f(in[6], in[7], in[8]));
                    EXPECT_NEAR(o[6], t.x, 1e-4f) << c.name;
                    EXPECT_NEAR(o[8], t.z, 1e-4f) << c.name;
                    EXPECT_EQ(o[9], in[9]) << c.name;
                }
            }
            EXPECT_EQ(out[2 * floats], 123.0f) << c.name << " wrote past the output";
        }
    }
}
