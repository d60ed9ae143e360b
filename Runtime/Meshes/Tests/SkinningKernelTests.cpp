/*
 * Tests the CPU deformation of mesh vertices: skinning by one, two or four bones per vertex, blend
 * shapes, plain copies and the job that wraps them. Most cases describe byte vectors to a
 * SkinMeshInfo through SkinRecord, run DeformSkinnedMesh and read vectors back at known offsets.
 * Destinations are often filled with 0xCD beforehand, so that bytes the kernels must leave alone
 * can be told from bytes they wrote. The expected values are mostly chosen to be exact in binary
 * floating point and are compared for equality; only the comparison of the two kernels allows a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"

namespace
{
// A vertex layout: bytes per vertex and where the normal and tangent sit (negative: absent).
struct SkinLayout
{
    int32_t stride;
    int32_t normalOffset;
    int32_t tangentOffset;
};

// The packed layouts have no gaps: 12 bytes of position, 12 of normal, 16 of tangent. The strided
// ones do: kStrided20 leaves 8 bytes after the position, and kStrided48 leaves 4 after the
// position and 4 after the normal.
constexpr SkinLayout kPacked12{12, -1, -1};
constexpr SkinLayout kPacked24{24, 12, -1};
constexpr SkinLayout kPacked40{40, 12, 24};
constexpr SkinLayout kStrided20{20, -1, -1};
constexpr SkinLayout kStrided48{48, 16, 32};
constexpr SkinLayout kTangentOnly28{28, -1, 12};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// A record over caller-owned vertex bytes, released at the end of the test.
struct SkinRecord
{
    // The record keeps raw pointers into both vectors, so they must outlive it and must not be
    // resized meanwhile. Skin matrices, bone weights and blend-shape data are left for the test to
    // fill in.
    SkinRecord(int bones, int shapes, const SkinLayout& layout, int32_t vertexCount, const std::vector<uint8_t>& source,
               std::vector<uint8_t>& destination)
        : info(SkinMeshInfo::Allocate(bones, shapes))
    {
        info->boneCount = bones;
        info->blendShapeCount = shapes;
        info->source = source.data();
        info->destination = destination.data();
        info->inputStride = info->outputStride = layout.stride;
        info->hasNormals = layout.normalOffset >= 0;
        info->hasTangents = layout.tangentOffset >= 0;
        // An absent attribute is told by its flag alone; its offset becomes 0 rather than staying
        // negative.
        info->normalOffset = std::max(layout.normalOffset, 0);
        info->tangentOffset = std::max(layout.tangentOffset, 0);
        info->vertexCount = vertexCount;
    }
    ~SkinRecord() { SkinMeshInfo::Release(info); }
    SkinMeshInfo* info;
};

Vector3f ReadVector(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copied rather than cast, since the bytes hold no Vector3f object to point at.
    Vector3f v;
    std::memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}

void WriteFloats(std::vector<uint8_t>& bytes, size_t offset, std::initializer_list<float> values)
{
    std::memcpy(bytes.data() + offset, values.begin(), values.size() * sizeof(float));
}

// Deterministic values in [-1, 1).
float NextValue(uint32_t& state)
{
    // The unsigned arithmetic wraps, which is well defined. The top 24 bits fit a float exactly: 0
    // gives -1, 2^23 gives 0 and 2^24 - 1 gives a value just below 1.
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 23) - 1.0f;
}
} // namespace

TEST(SkinningKernels, TwoWeightedBonesBlendTheirTranslationsInEveryLayout)
{
    for (const SkinLayout& layout : {kPacked12, kPacked24, kPacked40, kStrided20, kStrided48})
    {
        std::vector<uint8_t> source(size_t(layout.stride), 0);
        std::vector<uint8_t> destination(source.size(), 0xCD);
        SkinRecord record(2, 0, layout, 1, source, destination);
        record.info->skinMatrices[0] = Translation(4, 0, 0);
        record.info->skinMatrices[1] = Translation(0, 4, 0);
        // The source vertex is at the origin, so the result is 0.25 * (4, 0, 0) + 0.75 * (0, 4, 0)
        // = (1, 3, 0), exact in floating point.
        const BoneInfluence2 influence{{0.25f, 0.75f}, {0, 1}};
        record.info->bonesPerVertex = 2;
        record.info->boneWeights = &influence;
        DeformSkinnedMesh(*record.info);
        EXPECT_EQ(Vector3f(1, 3, 0), ReadVector(destination, 0)) << "stride " << layout.stride;
        // A zero normal has to come out as zero in place of the 0xCD fill, which shows that the
        // normal was written and not skipped.
        if (layout.normalOffset >= 0)
            EXPECT_EQ(Vector3f(0, 0, 0), ReadVector(destination, size_t(layout.normalOffset))) << "stride " << layout.stride;
    }
}

TEST(SkinningKernels, TangentsWithoutNormalsSkinPositionsOnly)
{
    std::vector<uint8_t> source(28, 0);
    // Position (1, 2, 3) followed by the tangent (1, 0, 0, 1).
    WriteFloats(source, 0, {1, 2, 3, 1, 0, 0, 1});
    std::vector<uint8_t> destination(source.size(), 0xCD);
    SkinRecord record(1, 0, kTangentOnly28, 1, source, destination);
    record.info->skinMatrices[0] = Translation(10, 0, 0);
    const int32_t bone = 0;
    record.info->bonesPerVertex = 1;
    record.info->boneWeights = &bone;
    // The vector kernel declines this layout by returning false. DeformSkinnedMesh still has to
    // produce the position, and the 16 tangent bytes from offset 12 on keep their fill.
    EXPECT_FALSE(SkinVerticesVector(*record.info, source.data(), destination.data()));
    DeformSkinnedMesh(*record.info);
    EXPECT_EQ(Vector3f(11, 2, 3), ReadVector(destination, 0));
    EXPECT_EQ(std::vector<uint8_t>(16, 0xCD), std::vector<uint8_t>(destination.begin() + 12, destination.end()));
}

TEST(SkinningKernels, NeitherBonesNorShapesCopyTheSource)
{
    std::vector<uint8_t> source(2 * 24);
    // Multiplying by 7 modulo 256 gives each of the 48 bytes a different value, so a copy that is
    // shifted or takes the wrong stride cannot compare equal.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> destination(source.size(), 0);
    SkinRecord record(0, 0, kPacked24, 2, source, destination);
    // With no bones there is no matrix array, and the absence of both matrices and shapes is what
    // makes this a plain copy.
    EXPECT_EQ(nullptr, record.info->skinMatrices);
    DeformSkinnedMesh(*record.info);
    EXPECT_EQ(source, destination);
}

TEST(SkinningKernels, AScaleMatrixWithoutBonesScalesThePositionsOnly)
{
    std::vector<uint8_t> source(24, 0);
    WriteFloats(source, 0, {1, 2, 3, 0, 1, 0});
    std::vector<uint8_t> destination(source.size(), 0);
    SkinRecord record(0, 0, kPacked24, 1, source, destination);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    // The bone count stays 0, so this one matrix applies to the whole mesh. The position becomes
    // (1 * 2, 2 * 3, 3 * 4), while the normal (0, 1, 0) is passed through.
    record.info->skinMatrices = &scale;
    DeformSkinnedMesh(*record.info);
    EXPECT_EQ(Vector3f(2, 6, 12), ReadVector(destination, 0));
    EXPECT_EQ(Vector3f(0, 1, 0), ReadVector(destination, 12));
}

TEST(SkinningKernels, UnsupportedBonesPerVertexOrNoDestinationWriteNothing)
{
    std::vector<uint8_t> source(12, 0);
    std::vector<uint8_t> destination(12, 0xCD);
    SkinRecord record(1, 0, kPacked12, 1, source, destination);
    record.info->skinMatrices[0] = Translation(1, 0, 0);
    const BoneInfluence4 influence{{1, 0, 0, 0}, {0, 0, 0, 0}};
    // Matrix and influence are valid, so the count of 3 is the only thing that keeps the kernels
    // from writing.
    record.info->boneWeights = &influence;
    record.info->bonesPerVertex = 3;
    DeformSkinnedMesh(*record.info);
    EXPECT_EQ(std::vector<uint8_t>(12, 0xCD), destination);
    // Now the count is supported and the missing destination alone has to stop the work, without a
    // crash.
    record.info->bonesPerVertex = 4;
    record.info->destination = nullptr;
    DeformSkinnedMesh(*record.info);
    EXPECT_EQ(std::vector<uint8_t>(12, 0xCD), destination);
}

TEST(SkinningKernels, VectorAndScalarKernelsWriteTheSameVertices)
{
    // 37 is no multiple of 2, 4 or 8, so a kernel that takes vertices in groups of such a size
    // also has a remainder to handle.
    constexpr int32_t kVertices = 37;
    constexpr int kBones = 5;
    // One sequence feeds the sources, weights and matrices of all layouts in turn, so reordering
    // or adding draws changes the values that come after.
    uint32_t state = 12345;
    for (const SkinLayout& layout : {kPacked12, kPacked24, kPacked40})
    {
        std::vector<uint8_t> source(size_t(layout.stride) * kVertices);
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            const float value = NextValue(state);
            std::memcpy(source.data() + 4 * i, &value, 4);
        }
        std::vector<BoneInfluence4> four(kVertices);
        std::vector<BoneInfluence2> two(kVertices);
        std::vector<int32_t> one(kVertices);
        for (int32_t v = 0; v < kVertices; ++v)
        {
            for (int k = 0; k < 4; ++k)
            {
                // Each weight lies between 0.15 and 0.35 and the four need not add up to 1. The
                // test asks only that both kernels treat the same input alike.
                four[v].weight[k] = 0.25f + 0.1f * NextValue(state);
                // Four successive indices modulo 5 are four different bones: vertex 3 uses 3, 4, 0
                // and 1.
                four[v].boneIndex[k] = (v + k) % kBones;
            }
            two[v] = BoneInfluence2{{0.3f, 0.7f}, {v % kBones, (v + 2) % kBones}};
            one[v] = (v * 3) % kBones;
        }
        const struct
        {
            int bones;
            const void* weights;
        } kinds[] = {{1, one.data()}, {2, two.data()}, {4, four.data()}};
        for (const auto& kind : kinds)
        {
            std::vector<uint8_t> vectorOut(source.size(), 0);
            std::vector<uint8_t> scalarOut(source.size(), 0);
            SkinRecord record(kBones, 0, layout, kVertices, source, vectorOut);
            for (int b = 0; b < kBones; ++b)
            {
                Matrix4x4f& m = record.info->skinMatrices[b];
                for (float& e : m.m_Data)
                    e = NextValue(state);
                // Makes the matrix affine, with a last row of (0, 0, 0, 1); the other twelve
                // elements stay random.
                m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
                m.m_Data[15] = 1.0f;
            }
            record.info->bonesPerVertex = kind.bones;
            record.info->boneWeights = kind.weights;
            // The vector kernel must accept these layouts. If it declined, its output would still
            // be zeros and the comparison below would mean nothing, hence the ASSERT.
            ASSERT_TRUE(SkinVerticesVector(*record.info, source.data(), vectorOut.data()));
            SkinVerticesGeneric(*record.info, source.data(), scalarOut.data());
            for (size_t i = 0; i < source.size() / 4; ++i)
            {
                float a, b;
                std::memcpy(&a, vectorOut.data() + 4 * i, 4);
                std::memcpy(&b, scalarOut.data() + 4 * i, 4);
                // The kernels may add and multiply in a different order, so their results can
                // differ by rounding.
                ASSERT_NEAR(a, b, 1e-5f) << "stride " << layout.stride << ", " << kind.bones << " bones, float " << i;
            }
        }
    }
}

// Header, matrices and weights share one block. With 3 bones the matrices take 3 * 64 = 192 bytes,
// and the weights start right behind them. A record without bones gets a null matrix pointer but
// still has its weights.
TEST(SkinningKernels, RecordBlockHoldsMatricesThenWeights)
{
    SkinMeshInfo* info = SkinMeshInfo::Allocate(3, 2);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info->skinMatrices) % 64);
    EXPECT_GE(reinterpret_cast<uint8_t*>(info->skinMatrices), reinterpret_cast<uint8_t*>(info + 1));
    EXPECT_EQ(reinterpret_cast<float*>(info->skinMatrices + 3), info->blendShapeWeights);
    EXPECT_EQ(nullptr, info->mappedDestination);
    EXPECT_EQ(0, info->vertexCount);
    EXPECT_TRUE(info->poseFence.IsEmpty());
    SkinMeshInfo::Release(info);
    SkinMeshInfo* shapesOnly = SkinMeshInfo::Allocate(0, 1);
    EXPECT_EQ(nullptr, shapesOnly->skinMatrices);
    EXPECT_NE(nullptr, shapesOnly->blendShapeWeights);
    SkinMeshInfo::Release(shapesOnly);
}

// The job takes over the record and the reference to the shared mesh data it carries. The count of
// 2 is the mesh's own reference plus the acquired one, and it must be back to 1 afterwards.
TEST_F(MeshTest, SkinningJobWritesTheMappedDestinationAndReleasesTheRecord)
{
    Mesh* mesh = MakeMesh({Vector3f(1, 2, 3)});
    const VertexData& data = mesh->GetVertexData();
    std::vector<uint8_t> unused(12, 0xCD);
    std::vector<uint8_t> mapped(12, 0);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(1, 0);
    info->sharedMeshData = mesh->AcquireSharedMeshData();
    EXPECT_EQ(2, mesh->GetSharedMeshData().GetRefCount());
    info->source = data.GetDataPtr();
    // Both destinations are set so that the test can tell which one is used: the mapped one takes
    // precedence, and this one keeps its fill.
    info->destination = unused.data();
    info->mappedDestination = mapped.data();
    info->inputStride = info->outputStride = 12;
    info->vertexCount = 1;
    info->boneCount = 1;
    info->bonesPerVertex = 1;
    const int32_t bone = 0;
    info->boneWeights = &bone;
    info->skinMatrices[0] = Translation(0, 0, 1);
    // The record must not be touched after this call, and no Release follows here, because the job
    // has already released it.
    DeformSkinnedMeshJob(info);
    EXPECT_EQ(Vector3f(1, 2, 4), ReadVector(mapped, 0));
    EXPECT_EQ(std::vector<uint8_t>(12, 0xCD), unused);
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
}

namespace
{
// One vertex at the origin with a normal, channels of single- and two-frame shapes: channel 0
// moves the position by (1, 0, 0) at full weight 100; channel 1's frames move it by (0, 1, 0) at
// full weight 50 and by (0, 0, 1) at full weight 100.
class BlendShapeDeformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each frame covers one vertex, and only the first frame carries normals, with an offset
        // of (0, 2, 0).
        m_Data.vertices.push_back(BlendShapeVertex{Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 0), 0});
        m_Data.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
        m_Data.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
        m_Data.shapes.push_back(MeshBlendShape{0, 1, true, false});
        m_Data.shapes.push_back(MeshBlendShape{1, 1, false, false});
        m_Data.shapes.push_back(MeshBlendShape{2, 1, false, false});
        MeshBlendShapeChannel single;
        single.frameIndex = 0;
        single.frameCount = 1;
        MeshBlendShapeChannel twoFrames;
        twoFrames.frameIndex = 1;
        twoFrames.frameCount = 2;
        m_Data.channels = {single, twoFrames};
        // One full weight for each entry of shapes, in the same order: channel 1 starts at frame 1
        // and so reads 50 and 100.
        for (float full : {100.0f, 50.0f, 100.0f})
            m_Data.fullWeights.push_back(full);
    }

    // The deformed position and normal for the two channels' weights, optionally skinned by a
    // translation of (0, 0, 10).
    std::vector<uint8_t> Deform(float weight0, float weight1, bool skinned)
    {
        std::vector<uint8_t> source(24, 0);
        WriteFloats(source, 12, {0, 0, 1});
        std::vector<uint8_t> destination(24, 0);
        SkinRecord record(skinned ? 1 : 0, 2, kPacked24, 1, source, destination);
        record.info->blendShapes = &m_Data;
        record.info->blendShapeWeights[0] = weight0;
        record.info->blendShapeWeights[1] = weight1;
        // Declared outside the branch because the record keeps a pointer to it until the
        // deformation has run.
        const int32_t bone = 0;
        if (skinned)
        {
            record.info->skinMatrices[0] = Translation(0, 0, 10);
            record.info->bonesPerVertex = 1;
            record.info->boneWeights = &bone;
        }
        DeformSkinnedMesh(*record.info);
        return destination;
    }

    BlendShapeData m_Data;
};
} // namespace

TEST_F(BlendShapeDeformTest, FrameWeightsFollowTheFullWeights)
{
    // Below its first full weight a channel fades in from nothing: 25 of 50 gives half of frame
    // one. Between two frames it blends both: 75 is halfway from 50 to 100, so each counts 0.5.
    // Past the last full weight it stays there, so 150 acts like 100. A weight as small as 0.0001
    // counts as none.
    const struct
    {
        float weight0, weight1;
        Vector3f position;
    } cases[] = {
        {50, 0, Vector3f(0.5f, 0, 0)},
        {150, 0, Vector3f(1, 0, 0)},
        {0.0001f, 0, Vector3f(0, 0, 0)},
        {0, 25, Vector3f(0, 0.5f, 0)},
        {0, 75, Vector3f(0, 0.5f, 0.5f)},
        {0, 100, Vector3f(0, 0, 1)},
        {0, 120, Vector3f(0, 0, 1)},
        {0, 0.0001f, Vector3f(0, 0, 0)},
        {100, 50, Vector3f(1, 1, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.position, ReadVector(Deform(c.weight0, c.weight1, false), 0)) << c.weight0 << ", " << c.weight1;
}

TEST_F(BlendShapeDeformTest, NormalOffsetsApplyWhereBothHaveNormals)
{
    // Half of the offset (0, 2, 0) is added to the normal (0, 0, 1). Without bones the sum is not
    // normalised, so (0, 1, 1) is expected as it is.
    const std::vector<uint8_t> out = Deform(50, 0, false);
    EXPECT_EQ(Vector3f(0, 1, 1), ReadVector(out, 12));
}

TEST_F(BlendShapeDeformTest, BonesSkinTheBlendedVertices)
{
    // The shape moves the vertex to (1, 0, 0), and the bone's translation then adds (0, 0, 10).
    EXPECT_EQ(Vector3f(1, 0, 10), ReadVector(Deform(100, 0, true), 0));
}
