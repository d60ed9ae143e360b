/*
 * Checks the data a mesh derives from its bone influences: the reduced two-bone and one-bone
 * forms, the boxes around each bone's vertices, and the skin buffers on the device. These are made
 * on request and kept, so many tests ask once, change the mesh and ask again to see what was
 * dropped. Positions written through a channel pointer go unnoticed until SetChannelsDirty is
 * called. The fixture runs on a device that counts vertex buffers, which shows when skin buffers
 * are made and deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

namespace
{
// Weight i belongs to bone index i, so a bone may be named in a slot that weighs nothing.
BoneInfluence4 Influence(float w0, float w1, float w2, float w3, int32_t b0, int32_t b1, int32_t b2, int32_t b3)
{
    return BoneInfluence4{{w0, w1, w2, w3}, {b0, b1, b2, b3}};
}

Matrix4x4f TranslationMatrix(const Vector3f& offset)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Elements 12 to 14 hold the translation, as the matrix is stored column by column.
    m.m_Data[12] = offset.x;
    m.m_Data[13] = offset.y;
    m.m_Data[14] = offset.z;
    return m;
}

// Counts the device's vertex buffers as they are made and deleted.
class BufferCountingDevice : public MemoryGfxDevice
{
public:
    // Counts and then forwards to the memory device, so the buffers still hold real bytes that a
    // test can inspect.
    VertexBuffer* CreateVertexBuffer() override
    {
        ++created;
        return MemoryGfxDevice::CreateVertexBuffer();
    }
    void DeleteVertexBuffer(VertexBuffer* buffer) override
    {
        ++deleted;
        MemoryGfxDevice::DeleteVertexBuffer(buffer);
    }
    int created = 0;
    int deleted = 0;
};

class MeshSkinDataTest : public MeshTest
{
protected:
    // Replaces the base SetUp, so countingDevice is current and the inherited device stays unused.
    // The inherited TearDown still destroys the meshes before countingDevice goes.
    void SetUp() override { SetGfxDevice(&countingDevice); }

    // Vertices 0..n-1 at (v, 0, 0) with the given influences and identity bind poses.
    Mesh* MakeSkinnedMesh(const std::vector<BoneInfluence4>& skin, int bindPoses)
    {
        // One vertex per influence, so the two arrays have equal length.
        std::vector<Vector3f> positions;
        for (size_t v = 0; v < skin.size(); ++v)
            positions.push_back(Vector3f(float(v), 0.0f, 0.0f));
        Mesh* mesh = MakeMesh(positions);
        mesh->SetBoneWeights(skin.data(), uint32_t(skin.size()));
        // A count of 0 gives an empty array, which is how a test gets a mesh with influences but
        // no bind poses.
        std::vector<Matrix4x4f> poses(size_t(bindPoses), TranslationMatrix(Vector3f(0.0f, 0.0f, 0.0f)));
        mesh->SetBindPoses(poses.data(), uint32_t(poses.size()));
        return mesh;
    }

    BufferCountingDevice countingDevice;
};

// A box that no vertex has grown has its minimum at plus infinity. The sign is tested too, since
// isinf also accepts minus infinity.
bool IsEmptyBox(const MinMaxAABB& box)
{
    return std::isinf(box.m_Min.x) && box.m_Min.x > 0.0f;
}
} // namespace

TEST_F(MeshSkinDataTest, InfluencesReduceToTwoAndOneBones)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(0.5f, 0.25f, 0.25f, 0.0f, 3, 1, 2, 0)}, 4);
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetBoneWeights(2));
    ASSERT_NE(nullptr, two);
    // Bones 3 and 1 stay and their weights are scaled to sum to 1: 0.5 / 0.75 = 0.6666667 and 0.25
    // / 0.75 = 0.33333334.
    EXPECT_EQ(0.6666667f, two->weight[0]);
    EXPECT_EQ(0.33333334f, two->weight[1]);
    EXPECT_EQ(3, two->boneIndex[0]);
    EXPECT_EQ(1, two->boneIndex[1]);
    // The one-bone form is a bare index per vertex, with no weight.
    const auto* one = static_cast<const int32_t*>(mesh->GetBoneWeights(1));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(3, *one);
    // The four-bone form is the stored array itself rather than a copy. Three bones is not a
    // supported form, and a mesh without influences has no reduced one.
    EXPECT_EQ(mesh->GetSharedMeshData().m_Skin.data(), mesh->GetBoneWeights(4));
    EXPECT_EQ(nullptr, mesh->GetBoneWeights(3));
    EXPECT_EQ(nullptr, MakeMesh({Vector3f(0, 0, 0)})->GetBoneWeights(2));
}

TEST_F(MeshSkinDataTest, NegativeBoneIndexIsRememberedUntilTheInfluencesChange)
{
    // The -1 sits in a slot of weight 0 and still fails: the check looks at indices whatever their
    // weight, and no bone count can make a negative one valid.
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, 0, 0, -1, 0)}, 2);
    EXPECT_FALSE(mesh->VerifyBoneIndices(10));
    EXPECT_FALSE(mesh->VerifyBoneIndices(1000));
    const BoneInfluence4 fixed = Influence(1, 0, 0, 0, 0, 0, 7, 0);
    mesh->SetBoneWeights(&fixed, 1);
    // Bone 7 needs at least eight bones, so 8 passes and 7 fails.
    EXPECT_TRUE(mesh->VerifyBoneIndices(8));
    EXPECT_FALSE(mesh->VerifyBoneIndices(7));
}

TEST_F(MeshSkinDataTest, BoundsOfABoneOutsideTheBindPosesLogOnEveryRequest)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, 5, 0, 0, 0)}, 4);
    for (int request = 0; request < 2; ++request)
    {
        // A new capture for each request, so the second pass cannot succeed on the first one's
        // message. The failed result must not be kept as a valid empty answer.
        LogCapture log;
        EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
        EXPECT_NE(std::string::npos, log.Text().find("Bone influences index is not within the number of bones."))
            << "request " << request;
    }
}

TEST_F(MeshSkinDataTest, NoBindPosesAnswerEmptyWithoutCheckingTheInfluences)
{
    // Bone -3 would be reported if the influences were checked; the empty log shows that the
    // missing bind poses end the request first.
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, -3, 0, 0, 0)}, 0);
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
    EXPECT_EQ("", log.Text());
}

TEST_F(MeshSkinDataTest, OnlyWeightedBonesGrowTheirBindSpaceBoxes)
{
    // Vertex 1 names bones 0, 1 and 3 but weighs only bone 2.
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(0, 0, 1, 0, 0, 1, 2, 3)}, 4);
    // Boxes are in each bone's bind space: bone 2's pose lifts vertex 1 from (1, 0, 0) to (1, 10,
    // 0), while vertex 0 stays at the origin for bone 0.
    std::vector<Matrix4x4f> poses = {TranslationMatrix(Vector3f(0, 0, 0)), TranslationMatrix(Vector3f(0, 0, 0)),
                                     TranslationMatrix(Vector3f(0, 10, 0)), TranslationMatrix(Vector3f(0, 0, 0))};
    mesh->SetBindPoses(poses.data(), 4);
    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    ASSERT_EQ(4u, bounds.size());
    EXPECT_TRUE(IsEmptyBox(bounds[1]));
    EXPECT_TRUE(IsEmptyBox(bounds[3]));
    EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].m_Min);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].m_Max);
    EXPECT_EQ(Vector3f(1, 10, 0), bounds[2].m_Min);
    EXPECT_EQ(Vector3f(1, 10, 0), bounds[2].m_Max);
}

TEST_F(MeshSkinDataTest, BlendShapeTargetsWidenTheBoxes)
{
    std::vector<BoneInfluence4> skin(8, Influence(1, 0, 0, 0, 0, 0, 0, 0));
    // Vertices 0 to 6 follow bone 0 and vertex 7 follows bone 1, so a shape that moves vertex 7
    // may widen only the second box.
    skin[7] = Influence(1, 0, 0, 0, 1, 0, 0, 0);
    Mesh* mesh = MakeSkinnedMesh(skin, 2);
    BlendShapeData& shapes = mesh->GetBlendShapes();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 7});
    mesh->SetChannelsDirty(1, false);
    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    ASSERT_EQ(2u, bounds.size());
    // The box holds both the resting position (7, 0, 0) and the one with the shape's offset added,
    // (7, 1, 0).
    EXPECT_EQ(Vector3f(7, 0, 0), bounds[1].m_Min);
    EXPECT_EQ(Vector3f(7, 1, 0), bounds[1].m_Max);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].m_Min);
    EXPECT_EQ(Vector3f(6, 0, 0), bounds[0].m_Max);
}

TEST_F(MeshSkinDataTest, MovingPositionsDropsTheBoneBounds)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, 0, 0, 0, 0)}, 1);
    // This first request fills the cache that the edit below has to invalidate.
    EXPECT_EQ(Vector3f(0, 0, 0), mesh->GetCachedBonesBounds()[0].m_Max);
    mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(0) = Vector3f(2, 0, 0);
    mesh->SetChannelsDirty(1, false);
    EXPECT_EQ(Vector3f(2, 0, 0), mesh->GetCachedBonesBounds()[0].m_Max);
}

TEST_F(MeshSkinDataTest, SkinBuffersHoldTheInfluencesAndAreRebuiltAfterAVertexUpload)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(0.5f, 0.5f, 0, 0, 1, 0, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0),
                                  Influence(1, 0, 0, 0, 1, 0, 0, 0)},
                                 2);
    // Needed because a mesh without indices is given no skin buffer.
    const uint16_t indices[] = {0, 1, 2};
    mesh->SetIndices16(indices, 3, 0, kPrimitiveTriangles);
    const struct
    {
        int bones;
        size_t bytes;
    } cases[] = {{4, 96}, {2, 48}, {1, 12}};
    // Sizes for three vertices: four weights and four indices take 32 bytes each, 96 in all; two
    // of each take 16, so 48; a lone index takes 4, so 12. Asking twice must return the same
    // buffer.
    for (const auto& c : cases)
    {
        VertexBuffer* buffer = mesh->GetSkinBuffer(c.bones);
        ASSERT_NE(nullptr, buffer) << c.bones;
        ASSERT_EQ(c.bytes, MemoryGfxDevice::SizeOf(buffer)) << c.bones;
        const auto& bytes = static_cast<MemoryGfxDevice::MemoryVertexBuffer*>(buffer)->data;
        EXPECT_EQ(0, std::memcmp(bytes.data(), mesh->GetBoneWeights(c.bones), c.bytes)) << c.bones;
        EXPECT_EQ(buffer, mesh->GetSkinBuffer(c.bones)) << c.bones;
    }
    // Taken after the three skin buffers exist, so the differences below count only what the
    // upload and the last request do.
    const int createdBefore = countingDevice.created;
    const int deletedBefore = countingDevice.deleted;
    mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(0) = Vector3f(5, 0, 0);
    mesh->SetChannelsDirty(1, false);
    mesh->UploadToGpu();
    // The three skin buffers went with the upload; asking again makes a new one.
    EXPECT_EQ(deletedBefore + 3, countingDevice.deleted);
    EXPECT_NE(nullptr, mesh->GetSkinBuffer(4));
    // The one new buffer is the skin buffer just requested, so the upload itself must have made
    // none.
    EXPECT_EQ(createdBefore + 1, countingDevice.created);
}

TEST_F(MeshSkinDataTest, MeshWithoutIndicesHasNoSkinBuffer)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(1, 0, 0, 0, 0, 0, 0, 0)}, 1);
    EXPECT_EQ(nullptr, mesh->GetSkinBuffer(4));
    // The reverse case: indices but no influences.
    EXPECT_EQ(nullptr, MakeMesh({Vector3f(0, 0, 0)}, {0, 0, 0})->GetSkinBuffer(4));
}

TEST_F(MeshSkinDataTest, UploadDropsTheReducedInfluencesWithoutTouchingAReadersBlock)
{
    Mesh* mesh = MakeSkinnedMesh({Influence(0.5f, 0.5f, 0, 0, 1, 0, 0, 0)}, 2);
    // The reference is taken before the two-bone form is requested, so that form is built in the
    // block the reader shares. The upload must therefore leave this block alone and drop the form
    // only from the mesh's own.
    SharedMeshData* reader = mesh->AcquireSharedMeshData();
    ASSERT_NE(nullptr, mesh->GetBoneWeights(2));
    mesh->UploadMeshData(false);
    EXPECT_TRUE(mesh->GetSharedMeshData().m_TwoBoneWeights.empty());
    // A reader holding the old block keeps its reduced influences.
    EXPECT_EQ(1u, reader->m_TwoBoneWeights.size());
    reader->Release();
}
