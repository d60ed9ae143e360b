/*
 * Drives a skinned mesh renderer through its public calls and checks when it is deformed, what
 * bounds it reports, what it draws and how it binds to an animator. Most tests build a small
 * two-bone renderer, move a bone or change a setting, then go either through BecameVisible and the
 * update pass or straight to Render. Results are read back from the skinned buffer or from the
 * draws and ended vertex writes that the fixture's device recorded. A deformation started by the
 * update pass may still be pending, so its job is ended before vertices are read. Two helpers at
 * the top support the log context test and the old-format reading test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Shared by the whole file because the hook is a plain function with no state of its own; a test
// clears it before installing the hook.
std::vector<int> s_SkinnedLogContexts;

// Keeps just the instance ID of each message, so a test can tell which object a message was logged
// against as well as what it said.
void RecordSkinnedLogContext(const char*, int, const char*, int, int, int instanceID, int, void*)
{
    s_SkinnedLogContexts.push_back(instanceID);
}

// The renderer's fields as an older file stored them: the mesh under "m_LodMesh".
struct OldSkinnedMeshRenderer
{
    // These defaults are the values the reading test expects back.
    int32_t quality = 2;
    bool updateWhenOffscreen = true;
    PPtr<Mesh> mesh;

    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(quality, "m_Quality");
        transfer.Transfer(updateWhenOffscreen, "m_UpdateWhenOffscreen");
        // The bool takes a single byte, so the stream is padded before the mesh reference.
        transfer.Align();
        transfer.Transfer(mesh, "m_LodMesh");
    }
};

// Runs the one Transfer of the stored struct twice, once to build the type tree and once to write
// the bytes, so the layout description and the data agree. The renderer then reads by that tree,
// which is how it meets the old field name.
void ReadOldSkinnedMeshRenderer(OldSkinnedMeshRenderer& stored, SkinnedMeshRenderer& renderer)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &stored, sizeof(stored));
    builder.BeginTransfer("Base", "SkinnedMeshRenderer", &stored, 0);
    stored.Transfer(builder);
    builder.EndTransfer();
    std::vector<uint8_t> bytes = WriteFields(stored);
    // Taken before the padding below, so that the reader's range ends with the real data and not
    // with the zeros.
    const size_t length = bytes.size();
    // The cacher is given whole blocks. The fields must fit in one block, since a longer stream
    // would be cut short here.
    bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
    // Points into the vector's storage, so bytes must neither be resized nor go away while the
    // reader is in use.
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", "SkinnedMeshRenderer", nullptr, true);
    renderer.TransferChecked(reader);
    reader.EndTransfer();
}
} // namespace

// Updating offscreen is not enough to be deformed: the bounds track the bones, but the skinned
// buffer appears only after BecameVisible and a pass.
TEST_F(SkinnedMeshTest, NeverDeformedUntilVisibleWhileBoundsFollowTheBones)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    renderer.SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_FALSE(renderer.IsInActiveList());
    EXPECT_EQ(nullptr, renderer.GetSkinnedVertices());

    Bone(1).SetPosition(Vector3f(0, 10, 0));
    renderer.UpdateRenderer();
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(10.0f, bounds.GetMax().y);

    renderer.BecameVisible();
    EXPECT_TRUE(renderer.IsInActiveList());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    ASSERT_NE(nullptr, renderer.GetSkinnedVertices());
    // The pass may leave the deformation running, so the job is ended before the vertices are
    // read.
    renderer.EndPendingGeometryJob();
    // Vertex 1 rests at (1, 0, 0) and weighs the bones 0.25 and 0.75, so the second bone's move of
    // 10 lifts it by 0.75 * 10 = 7.5.
    EXPECT_EQ(Vector3f(1, 7.5f, 0), SkinnedPosition(renderer, 1));
    renderer.BecameInvisible();
    EXPECT_FALSE(renderer.IsInActiveList());
}

// Bounds that depend on bones can change without the renderer being told, so either updating
// offscreen or having a root bone makes UpdateRenderer queue it again. With neither, it drops out
// of the queue.
TEST_F(SkinnedMeshTest, BoneBoundsKeepTheRendererComingBackToTheUpdatePass)
{
    const struct
    {
        bool updateWhenOffscreen;
        bool rootBone;
        bool pending;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
        renderer.SetUpdateWhenOffscreen(c.updateWhenOffscreen);
        if (c.rootBone)
            renderer.SetRootBone(&Bone(0));
        // Empties the queue first, so that a pending state seen below comes from UpdateRenderer
        // and not from the setup.
        Renderer::ProcessPendingUpdates();
        renderer.UpdateRenderer();
        EXPECT_EQ(c.pending, renderer.IsPendingUpdate()) << c.updateWhenOffscreen << c.rootBone;
        EXPECT_FALSE(renderer.IsInActiveList());
    }
}

TEST_F(SkinnedMeshTest, AnUnloadedRootBoneFallsBackToTheRenderersTransform)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // An ID with no loaded object behind it: the reference is set but does not resolve.
    renderer.SetRootBone(PPtr<Transform>(InstanceID(0x7ffffff0)));
    EXPECT_EQ(renderer.GetGameObject().GetTransform(), renderer.GetActualRootBone());
    renderer.SetRootBone(&Bone(1));
    EXPECT_EQ(&Bone(1), renderer.GetActualRootBone());
}

TEST_F(SkinnedMeshTest, AScaledRootDrawsScaledOnlyWithoutBoneWeights)
{
    for (bool weights : {false, true})
    {
        SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer(weights);
        renderer.GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        // Skinned vertices are placed by the unscaled bones: the scale is not drawn but the root's
        // local bounds carry it.
        EXPECT_FLOAT_EQ(weights ? 1.0f : 2.0f, renderer.GetWorldMatrix().m_Data[0]) << weights;
        // World extent is local extent times the root's scale of 2: 0.25 * 2 = 0.5 with weights
        // and 0.5 * 2 = 1 without.
        EXPECT_FLOAT_EQ(weights ? 0.25f : 0.5f, renderer.GetLocalBounds().m_Extent.x) << weights;
        EXPECT_FLOAT_EQ(weights ? 0.5f : 1.0f, bounds.m_Extent.x) << weights;
        // The local bounds are in the space of the drawn matrix.
        AABB drawn;
        // GetLocalAABB differs from GetLocalBounds when there are weights: the drawn matrix has no
        // scale then, so it must already hold the 0.5 that GetLocalBounds gives as 0.25.
        TransformAABB(renderer.GetLocalAABB(), renderer.GetWorldMatrix(), drawn);
        EXPECT_FLOAT_EQ(bounds.m_Extent.x, drawn.m_Extent.x) << weights;
    }
}

TEST_F(SkinnedMeshTest, QualityZeroTakesTheQualityLevelsBlendWeights)
{
    // Rows with quality 0 follow the level: one weight needs no renormalising, two or four do. The
    // last two rows set a quality that disagrees with the level, and the renderer's own value
    // wins.
    const struct
    {
        int quality;
        int blendWeights;
        bool renormalise;
    } cases[] = {{0, 1, false}, {0, 2, true}, {0, 4, true}, {1, 4, false}, {2, 1, true}};
    for (const auto& c : cases)
    {
        ScopedBlendWeights level(c.blendWeights);
        SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
        renderer.SetQuality(c.quality);
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        EXPECT_EQ(c.renormalise, (renderer.GetTransformType() & 2) != 0) << c.quality << ", " << c.blendWeights;
    }
}

TEST_F(SkinnedMeshTest, BoneHashesThatDoNotMatchTheBindPosesAreReportedOnTheMesh)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    const uint32_t hash = 7;
    // One hash against two bind poses is a mismatch in count.
    renderer.GetCachedMesh()->SetBoneNameHashes(&hash, 1, 0);
    LogCapture log;
    s_SkinnedLogContexts.clear();
    // Installed just around the bind, so that messages from the setup are not counted, and removed
    // before the checks.
    SetPostLogHook(&RecordSkinnedLogContext);
    renderer.BindToAnimator();
    SetPostLogHook(nullptr);
    EXPECT_NE(std::string::npos, log.Text().find("Bones do not match bindpose.")) << log.Text();
    ASSERT_EQ(1u, s_SkinnedLogContexts.size());
    // The message carries the mesh as its context, not the renderer.
    EXPECT_EQ(renderer.GetCachedMesh()->GetInstanceID(), s_SkinnedLogContexts[0]);
    EXPECT_EQ(nullptr, renderer.GetBoundAnimator());
}

TEST_F(SkinnedMeshTest, ADeletedMeshLeavesNothingToDrawOrDeform)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    EXPECT_EQ(2u, renderer.GetBlendShapeCount());
    // The mesh goes while the renderer still refers to it. The cached pointer must turn null, or
    // the calls below would reach freed memory.
    DestroySingleObject(renderer.GetCachedMesh());
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    EXPECT_EQ(0u, renderer.GetBlendShapeCount());
    EXPECT_EQ(nullptr, renderer.GetMesh());
    EXPECT_FALSE(renderer.Render(0, PositionChannels()));
}

TEST_F(SkinnedMeshTest, OlderFilesNameTheMeshMLodMesh)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // A second mesh, apart from the one the renderer already has, so the last check can pass only
    // if the stored reference was read.
    Mesh* mesh = MakeTwoBoneMesh(true);
    OldSkinnedMeshRenderer stored;
    stored.mesh = mesh;
    ReadOldSkinnedMeshRenderer(stored, renderer);
    EXPECT_EQ(2, renderer.GetQuality());
    EXPECT_TRUE(renderer.GetUpdateWhenOffscreen());
    // The cached mesh is refreshed from the reference just read before it is compared.
    renderer.UpdateCachedMesh();
    EXPECT_EQ(mesh, renderer.GetCachedMesh());
}

TEST_F(SkinnedMeshTest, RenderDrawsTheDeformedVerticesWithTheMeshsIndices)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    Bone(1).SetPosition(Vector3f(0, 4, 0));
    // No update pass has run, so Render has to deform the vertices itself.
    ASSERT_TRUE(renderer.Render(0, PositionChannels()));
    ASSERT_EQ(1u, device.draws.size());
    const std::vector<uint8_t>& drawn = device.draws[0].vertices;
    // Three vertices of three floats: 3 * 12 = 36 bytes, with vertex 1 starting at byte 12.
    ASSERT_EQ(36u, drawn.size());
    Vector3f moved;
    std::memcpy(&moved, drawn.data() + 12, sizeof(moved));
    // The second bone's share of the move is 0.75 * 4 = 3.
    EXPECT_EQ(Vector3f(1, 3, 0), moved);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), device.draws[0].indices);
}

TEST_F(SkinnedMeshTest, ADamagedBonesPerVertexPreparesNothing)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // Three is not a bones-per-vertex count the skinning accepts. Preparation returns null and
    // Render reports failure without issuing a draw.
    renderer.SetQuality(3);
    EXPECT_EQ(nullptr, renderer.PrepareSkinInfo(0, nullptr));
    EXPECT_FALSE(renderer.Render(0, PositionChannels()));
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(SkinnedMeshTest, InfluencesBeyondTheBindPosesAreRefusedWithTheRendererNamed)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    // Only vertex 1 is bad, naming bone 5 where there are two. One such index refuses the whole
    // mesh, as it would read past the end of the matrices.
    const BoneInfluence4 bad[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {5, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    renderer.GetCachedMesh()->SetBoneWeights(bad, 3);
    LogCapture log;
    EXPECT_EQ(nullptr, renderer.PrepareSkinInfo(0, nullptr));
    EXPECT_NE(std::string::npos, log.Text().find("Bone influences do not match bones.")) << log.Text();
}

TEST_F(SkinnedMeshTest, DestroyingARendererWithAPendingJobEndsTheJobFirst)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    renderer.BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // A nonzero fence shows that a job is still held, which the destruction below depends on.
    ASSERT_NE(0u, renderer.GetGeometryJobFence());
    const size_t ended = device.endedVertexWrites.size();
    DestroyObjectImmediately(&renderer.GetGameObject(), false);
    // Exactly one more ended write: the job's mapped vertex buffer is closed once during
    // destruction.
    EXPECT_EQ(ended + 1, device.endedVertexWrites.size());
}

TEST_F(SkinnedMeshTest, AnAnimatorOnTheSameObjectGivesRootIndexZeroWithoutAPath)
{
    FakeAnimation animation;
    SkinnedMeshRenderer& renderer = MakeAnimatedRenderer(animation, false);
    renderer.BindToAnimator();
    EXPECT_NE(nullptr, renderer.GetBoundAnimator());
    EXPECT_EQ(0u, renderer.GetRootSkeletonIndex());
    // The fake's index for a hash is its remainder by 90, so 101 and 102 become 11 and 12.
    EXPECT_EQ((std::vector<uint16_t>{11, 12}),
              std::vector<uint16_t>(renderer.GetSkeletonIndices().begin(), renderer.GetSkeletonIndices().end()));
    // Just the two bone hashes are asked for; the root needs no lookup when the animator sits on
    // the same object.
    EXPECT_EQ((std::vector<uint32_t>{101, 102}), animation.askedHashes);
}

TEST_F(SkinnedMeshTest, AnAnimatorAboveFindsTheRendererByItsPathHash)
{
    FakeAnimation animation;
    SkinnedMeshRenderer& renderer = MakeAnimatedRenderer(animation, true);
    renderer.BindToAnimator();
    const std::string path = "S";
    const uint32_t hash = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(path.data()), uInt(path.size())));
    // The renderer's own path comes first, then the two bones. The path is relative to the
    // animator, here just "S", hashed with CRC-32.
    ASSERT_EQ(3u, animation.askedHashes.size());
    EXPECT_EQ(hash, animation.askedHashes[0]);
    EXPECT_EQ(hash % 90, renderer.GetRootSkeletonIndex());
    // Releasing the binding on the animator's event.
    renderer.GetBoundAnimator()->InvokeEvent(3);
    EXPECT_EQ(nullptr, renderer.GetBoundAnimator());
    EXPECT_TRUE(renderer.GetSkeletonIndices().empty());
}

TEST_F(SkinnedMeshTest, AnimatorPoseDrivesTheSkinMatrices)
{
    FakeAnimation animation;
    SkinnedMeshRenderer& renderer = MakeAnimatedRenderer(animation, false);
    // Belongs to the class, not to the animation object above, so it applies to every fake.
    FakeAnimation::poseOffset = Vector3f(0, 4, 0);
    ASSERT_TRUE(renderer.Render(0, PositionChannels()));
    ASSERT_EQ(1u, device.draws.size());
    Vector3f moved;
    std::memcpy(&moved, device.draws[0].vertices.data() + 12, sizeof(moved));
    // Both bones are moved by the pose: (1, 0, 0) + (0, 4, 0), each bone's own index added in x.
    EXPECT_EQ(Vector3f(1 + 0.25f * 11 + 0.75f * 12, 4, 0), moved);
}
