/*
 * Checks how a mesh is packed into bit-limited arrays and unpacked again. Some tests compress a
 * small mesh with all its channels and compare the copy; others fill the packed arrays by hand to
 * reach cases that Compress would not give, such as missing texture info. The expected errors are
 * worked out from the value range and the bit size. Damaged input must be reported in the log and
 * leave the target mesh unchanged.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

namespace
{
// The position bit has no name here; the masks below write it as 1u.
const uint32_t kNormalBit = 1u << kShaderChannelNormal;
const uint32_t kColorBit = 1u << kShaderChannelColor;
const uint32_t kUV0Bit = 1u << kShaderChannelTexCoord0;
const uint32_t kUV1Bit = 1u << kShaderChannelTexCoord1;
const uint32_t kTangentBit = 1u << kShaderChannelTangent;

class CompressedMeshTest : public MeshTest
{
protected:
    // Four vertices with every channel (texture set 1 in three dimensions), two triangles and
    // a skin.
    Mesh* MakeFullMesh()
    {
        // The position components run from -4 to 3, a range of 7 that the round-trip test uses for
        // its tolerance.
        Mesh* mesh = MakeMesh({{-1, 0, 2}, {3, 0.5f, 2}, {0.25f, -4, 1}, {2, 2, -2}}, {0, 1, 2, 2, 1, 3});
        VertexChannelFormatAndDimension formats[kShaderChannelCount];
        // Starts from the default formats and changes just one entry, so that texture set 1 has
        // three components and set 0 keeps two.
        memcpy(formats, kDefaultVertexChannelFormats, sizeof(formats));
        formats[kShaderChannelTexCoord1].dimension = 3;
        const uint32_t all = 1u | kNormalBit | kColorBit | kUV0Bit | kUV1Bit | kTangentBit;
        mesh->ResizeVerticesWithFormats(4, all, kUV1Bit, formats);
        const float normals[4][3] = {{0, 0, 1}, {0.6f, 0, -0.8f}, {0, -1, 0}, {0.48f, 0.6f, 0.64f}};
        const float tangents[4][4] = {{1, 0, 0, 1}, {0, 0.8f, 0.6f, -1}, {0, 0, -1, 1}, {0.8f, 0, -0.6f, -1}};
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 128, 0, 64),
                                       ColorRGBA32(10, 20, 30, 40), ColorRGBA32(255, 255, 255, 0)};
        // The channel views are taken after the resize, since it lays out the vertex data they
        // point into.
        const StridedChannel<float> n = mesh->GetStridedChannel<float>(kShaderChannelNormal, kChannelFormatFloat, 3);
        const StridedChannel<float> t = mesh->GetStridedChannel<float>(kShaderChannelTangent, kChannelFormatFloat, 4);
        const StridedChannel<ColorRGBA32> c =
            mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
        const StridedChannel<float> uv0 = mesh->GetStridedChannel<float>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
        const StridedChannel<float> uv1 = mesh->GetStridedChannel<float>(kShaderChannelTexCoord1, kChannelFormatFloat, 3);
        for (uint32_t v = 0; v < 4; ++v)
        {
            memcpy(&n.At(v), normals[v], sizeof(normals[v]));
            memcpy(&t.At(v), tangents[v], sizeof(tangents[v]));
            c.At(v) = colors[v];
            (&uv0.At(v))[0] = 0.25f * float(v);
            (&uv0.At(v))[1] = 1.0f - 0.25f * float(v);
            // Gives values from 0 * 2 - 2 = -2 to 3 * 2 - 0 = 6. With set 0 lying inside 0 to 1,
            // this alone decides the range of all the texture coordinates.
            for (int k = 0; k < 3; ++k)
                (&uv1.At(v))[k] = float(v) * 2.0f - float(k);
        }
        // The vertices use one, three, four and two bones, so each possible length of a weight run
        // occurs once. The weights of each vertex add up to 1.
        const BoneInfluence4 skin[4] = {{{1, 0, 0, 0}, {3, 0, 0, 0}},
                                        {{0.5f, 0.3f, 0.2f, 0}, {1, 2, 3, 0}},
                                        {{0.4f, 0.3f, 0.2f, 0.1f}, {4, 5, 6, 7}},
                                        {{0.5f, 0.5f, 0, 0}, {0, 9, 0, 0}}};
        mesh->SetBoneWeights(skin, 4);
        return mesh;
    }

    // Every float component of channel in both meshes, within tolerance.
    static void ExpectChannelNear(const Mesh& a, const Mesh& b, int channel, int dimension, float tolerance)
    {
        // A failed ASSERT in here leaves only this helper; the calling test carries on with its
        // next check.
        const StridedChannel<const float> x = a.GetStridedChannelConst<float>(channel, kChannelFormatFloat, dimension);
        const StridedChannel<const float> y = b.GetStridedChannelConst<float>(channel, kChannelFormatFloat, dimension);
        ASSERT_NE(nullptr, x.data);
        ASSERT_NE(nullptr, y.data) << "channel " << channel;
        ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
        for (uint32_t v = 0; v < a.GetVertexCount(); ++v)
        {
            for (int k = 0; k < dimension; ++k)
                EXPECT_NEAR((&x.At(v))[k], (&y.At(v))[k], tolerance) << "channel " << channel << " vertex " << v;
        }
    }
};
} // namespace

TEST_F(CompressedMeshTest, EveryPresetReadsBackWithinItsQuantisation)
{
    Mesh* source = MakeFullMesh();
    for (int level = 1; level <= 3; ++level)
    {
        const CompressionBitSizes bits = GetCompressionBitSizes(level);
        CompressedMesh compressed;
        compressed.Compress(*source, bits);
        EXPECT_TRUE(compressed.IsValid());
        EXPECT_EQ(bits.positions, compressed.m_Vertices.m_BitSize);
        // Each texture set takes four bits: the dimension less one, plus 4 to mark it as present.
        // Set 0 with two components gives 1 | 4, and set 1 with three gives 2 | 4, shifted up by
        // four.
        EXPECT_EQ((1u | 4u) | (2u | 4u) << 4, compressed.m_UVInfo);

        Mesh* copy = Make<Mesh>(Mesh::kClassID);
        compressed.Decompress(*copy);
        ASSERT_EQ(4u, copy->GetVertexCount()) << level;
        EXPECT_EQ(source->GetChannelMask(), copy->GetChannelMask());
        // Rounding to the nearest of 2^b levels is off by at most half a step; the small term
        // covers float error. Level 1 stores positions in 20 bits, so the bound is 7 / 1048575 /
        // 2, about 0.0000033, plus that term.
        const auto step = [](float range, int b) { return range / float((1u << b) - 1) / 2 + 1e-6f; };
        ExpectChannelNear(*source, *copy, kShaderChannelVertex, 3, step(7.0f, bits.positions));
        // Texture coordinates share one range, [-2, 6], widened by log2 of it.
        const int uvBits = bits.uvs + 3;
        ExpectChannelNear(*source, *copy, kShaderChannelTexCoord0, 2, step(8.0f, uvBits));
        ExpectChannelNear(*source, *copy, kShaderChannelTexCoord1, 3, step(8.0f, uvBits));
        // A z rebuilt from quantised x and y loses more than x and y do near the equator.
        ExpectChannelNear(*source, *copy, kShaderChannelNormal, 3, 0.15f);
        ExpectChannelNear(*source, *copy, kShaderChannelTangent, 4, 0.15f);
        std::vector<ColorRGBA32> before(4), after(4);
        source->GetColors32(before.data());
        copy->GetColors32(after.data());
        for (int v = 0; v < 4; ++v)
        {
            // Half a step on the 0 to 255 scale, cut to an integer, plus one for rounding back to
            // bytes. With the 4 bits of level 3 that is 255 / 15 / 2 = 8.5, so 9.
            const int tolerance = int(255.0f / float((1u << bits.colors) - 1) / 2) + 1;
            EXPECT_NEAR(before[v].r, after[v].r, tolerance) << level;
            EXPECT_NEAR(before[v].g, after[v].g, tolerance) << level;
            EXPECT_NEAR(before[v].b, after[v].b, tolerance) << level;
            EXPECT_NEAR(before[v].a, after[v].a, tolerance) << level;
        }
        // Indices are not quantised and must come back byte for byte.
        const dynamic_array<uint8_t>& indices = copy->GetSharedMeshData().m_IndexBuffer;
        const dynamic_array<uint8_t>& sourceIndices = source->GetSharedMeshData().m_IndexBuffer;
        EXPECT_EQ(std::vector<uint8_t>(sourceIndices.begin(), sourceIndices.end()),
                  std::vector<uint8_t>(indices.begin(), indices.end()));
    }
}

TEST_F(CompressedMeshTest, BoneWeightsPackIn31stsWithTheRemainderOnTheLastStored)
{
    Mesh* source = MakeFullMesh();
    CompressedMesh compressed;
    compressed.Compress(*source, GetCompressionBitSizes(2));
    std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems);
    std::vector<uint32_t> bones(compressed.m_BoneIndices.m_NumItems);
    compressed.m_Weights.UnpackInts(weights.data());
    compressed.m_BoneIndices.UnpackInts(bones.data());
    // A vertex's weights end once they add up to 31, or after three, when the fourth is implied.
    // The second vertex has 15, 9 and 6 from rounding down, and the last takes the missing 1 to
    // become 7. The third stores 12, 9 and 6 and leaves 31 - 27 = 4 unstored. The fourth gives 15
    // and 31 - 15 = 16.
    EXPECT_EQ(std::vector<uint32_t>({31, 15, 9, 7, 12, 9, 6, 15, 16}), weights);
    // There is one bone index more than there are weights: the third vertex stores its fourth bone
    // although the weight is implied.
    EXPECT_EQ(std::vector<uint32_t>({3, 1, 2, 3, 4, 5, 6, 7, 0, 9}), bones);

    Mesh* copy = Make<Mesh>(Mesh::kClassID);
    compressed.Decompress(*copy);
    const dynamic_array<BoneInfluence4>& skin = copy->GetSharedMeshData().m_Skin;
    ASSERT_EQ(4u, skin.size());
    // The fractions are divided as doubles and then narrowed, because the results are compared
    // exactly.
    const BoneInfluence4 expected[4] = {
        {{1, 0, 0, 0}, {3, 0, 0, 0}},
        {{float(15 / 31.0), float(9 / 31.0), float(7 / 31.0), 0}, {1, 2, 3, 0}},
        {{float(12 / 31.0), float(9 / 31.0), float(6 / 31.0), float(4 / 31.0)}, {4, 5, 6, 7}},
        {{float(15 / 31.0), float(16 / 31.0), 0, 0}, {0, 9, 0, 0}}};
    for (int v = 0; v < 4; ++v)
    {
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(expected[v].weight[j], skin[v].weight[j]) << v << " " << j;
            EXPECT_EQ(expected[v].boneIndex[j], skin[v].boneIndex[j]) << v << " " << j;
        }
    }
}

TEST_F(CompressedMeshTest, NormalsTakeTheirSignAndNormaliseWhenOutsideTheUnitDisc)
{
    CompressedMesh compressed;
    // Positions are needed even in a test of normals, since the vertex count comes from them.
    const float positions[] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    // (0, 0) with sign 0 is (0, 0, -1); (1, 1) lies outside the unit disc.
    const float pairs[] = {0, 0, 1, 1};
    compressed.m_Normals.PackFloats(pairs, 2, 8, 2, 8, false);
    const uint32_t signs[] = {0, 1};
    compressed.m_NormalSigns.PackInts(signs, 2);
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    compressed.Decompress(*mesh);
    const StridedChannel<const float> n = mesh->GetStridedChannelConst<float>(kShaderChannelNormal, kChannelFormatFloat, 3);
    ASSERT_NE(nullptr, n.data);
    EXPECT_EQ(-1.0f, (&n.At(0))[2]);
    // x and y of (1, 1) have a squared length of 2, which leaves nothing for z. So z becomes 0 and
    // the pair is scaled to length 1, giving the square root of 0.5 for both.
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), (&n.At(1))[0]);
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), (&n.At(1))[1]);
    EXPECT_EQ(0.0f, (&n.At(1))[2]);
}

TEST_F(CompressedMeshTest, ColoursOutsideTheUnitRangeStayFloats)
{
    CompressedMesh compressed;
    const float positions[] = {0, 0, 0};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 1, 16, false);
    const float colors[] = {-0.5f, 0.0f, 1.0f, 2.0f};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 1, 8, false);
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    compressed.Decompress(*mesh);
    const StridedChannel<const float> c = mesh->GetStridedChannelConst<float>(kShaderChannelColor, kChannelFormatFloat, 4);
    ASSERT_NE(nullptr, c.data);
    // -0.5 and 2 are the ends of the packed range, which quantisation keeps, so 8 bits are enough
    // for a close comparison. A byte colour channel could hold neither value.
    EXPECT_FLOAT_EQ(-0.5f, (&c.At(0))[0]);
    EXPECT_FLOAT_EQ(2.0f, (&c.At(0))[3]);
}

TEST_F(CompressedMeshTest, OldFilesWithoutTextureInfoTakeOneOrTwoSets)
{
    CompressedMesh compressed;
    const float positions[] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    const float uvs[] = {0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0.25f, 0};
    // With two vertices of two components, 4 items make one texture set and 8 make two. The
    // texture info is not set, so the number of sets has to follow from the item count.
    for (int items : {4, 8})
    {
        compressed.m_UV.PackFloats(uvs, items, items * 4, 1, 16, false);
        Mesh* mesh = Make<Mesh>(Mesh::kClassID);
        compressed.Decompress(*mesh);
        const uint32_t expected = 1u | kUV0Bit | (items == 8 ? kUV1Bit : 0u);
        EXPECT_EQ(expected, mesh->GetChannelMask()) << items;
        float second[4];
        mesh->GetUVs(items == 8 ? 1 : 0, second, 2);
        // The sets are stored one after the other, so the last component of the last vertex is the
        // last item: uvs[3] for one set and uvs[7] for two.
        EXPECT_NEAR(uvs[items - 4 + 3], second[3], 1e-4f);
    }
}

TEST_F(CompressedMeshTest, CorruptRecordsLeaveTheMeshAsItWas)
{
    Mesh* source = MakeFullMesh();
    CompressedMesh good;
    good.Compress(*source, GetCompressionBitSizes(1));
    struct Case
    {
        const char* name;
        // Takes a captureless lambda, which converts to a plain function pointer.
        void (*damage)(CompressedMesh&);
    };
    const Case cases[] = {
        {"vertex items not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 10; }},
        {"missing normal signs", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
        {"tangent signs short", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems -= 1; }},
        {"colours short", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems -= 4; }},
        {"bytes too few", [](CompressedMesh& c) { c.m_Triangles.m_Data.resize(1, 0); }},
        {"bit size above 32", [](CompressedMesh& c) { c.m_UV.m_BitSize = 40; }},
        {"uv sets need more items", [](CompressedMesh& c) { c.m_UVInfo |= (1u | 4u) << 8; }},
        {"weights past the vertices",
         [](CompressedMesh& c) {
             // Cuts the mesh to two vertices while the weights still describe four. The other
             // channels are emptied so that the record passes IsValid, which shows that this
             // mismatch has to be caught later, while the weights are unpacked.
             c.m_Vertices.m_NumItems = 6;
             c.m_Normals.m_NumItems = c.m_Tangents.m_NumItems = c.m_FloatColors.m_NumItems = 0;
             ASSERT_TRUE(c.IsValid());
         }},
        {"weights past the bones", [](CompressedMesh& c) { c.m_BoneIndices.m_NumItems = 5; }},
        {"more weights than the vertices hold",
         [](CompressedMesh& c) {
             // Items of zero bits need no bytes, so a check of the data size cannot catch this
             // huge count.
             c.m_Weights.m_NumItems = 0xF0000000u;
             c.m_Weights.m_BitSize = 0;
         }},
        // Zero-bit members that claim more than a mesh may hold, bytes or not.
        {"zero-bit indices past the index limit",
         [](CompressedMesh& c) {
             c.m_Triangles.m_NumItems = CompressedMesh::kMaxIndices + 1;
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_Data.clear();
         }},
        {"zero-bit positions past the vertex limit",
         [](CompressedMesh& c) {
             // Starts from an empty record, so that the vertex count is the only thing that can be
             // refused.
             c = CompressedMesh();
             c.m_Vertices.m_NumItems = 3 * (CompressedMesh::kMaxVertices + 1);
         }},
    };
    for (const Case& c : cases)
    {
        // Each case damages its own copy, so faults do not add up from one case to the next.
        CompressedMesh damaged = good;
        c.damage(damaged);
        // One vertex and three indices differ from the four and six of the packed mesh, so even a
        // partial write to the target would show in the counts.
        Mesh* mesh = MakeMesh({{1, 2, 3}}, {0, 0, 0});
        LogCapture log;
        damaged.Decompress(*mesh);
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Corrupt compressed mesh")) << c.name;
        EXPECT_EQ(1u, mesh->GetVertexCount()) << c.name;
        EXPECT_EQ(3u, mesh->GetIndexCount()) << c.name;
        EXPECT_TRUE(mesh->GetSharedMeshData().m_Skin.empty()) << c.name;
    }
}

TEST_F(CompressedMeshTest, LevelsOutsideThePresetsHaveNoBitSizes)
{
    // Both sides of the valid levels 1 to 3 are tried, along with a negative and a large value.
    // The -1 tells a caller that there is no such preset.
    for (int level : {0, 4, 255, -1})
    {
        const CompressionBitSizes bits = GetCompressionBitSizes(level);
        EXPECT_EQ(-1, bits.positions) << level;
        EXPECT_EQ(-1, bits.colors) << level;
    }
    // Two fixed values pin the presets themselves, since the round-trip test takes its bit sizes
    // from the same function and would not notice a change.
    EXPECT_EQ(20, GetCompressionBitSizes(1).positions);
    EXPECT_EQ(4, GetCompressionBitSizes(3).colors);
}
