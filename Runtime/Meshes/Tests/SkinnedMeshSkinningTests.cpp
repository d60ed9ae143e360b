/*
 * Checks the skinning work itself: which blend shapes count as active, whether a renderer goes to
 * the GPU or to a geometry job, and what vertices come out. Preparation can be called directly,
 * giving a SkinMeshInfo that the test must release, or indirectly through Render and the update
 * pass. The GPU test swaps in a device that records requests and a settings object that turns GPU
 * skinning on, and undoes both before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// A memory device that skins on the GPU: it hands out pose buffers and records the requests.
class GpuSkinningDevice : public MemoryGfxDevice
{
public:
    // An opaque non-null handle: nothing in this device reads through it, and each call returns
    // the same address.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return reinterpret_cast<GPUSkinPoseBuffer*>(&m_PoseStorage); }
    // Records the request and deforms nothing, so tests can check what was asked for but not the
    // resulting vertices.
    void SkinOnGPU(const VertexStreamSource&, VertexBuffer* destination, GPUSkinPoseBuffer*, const VertexStreamSource& weights,
                   int vertexCount, int bonesPerVertex, uint32_t, bool flushNow) override
    {
        // Filled by position, so the order must match the fields of Request.
        requests.push_back({destination, weights.buffer, vertexCount, bonesPerVertex, flushNow});
    }

    struct Request
    {
        VertexBuffer* destination;
        VertexBuffer* weights;
        int vertexCount;
        int bonesPerVertex;
        bool flushNow;
    };
    std::vector<Request> requests;

private:
    int m_PoseStorage = 0;
};

// Player settings with GPU skinning on, in the settings slot while in scope.
class ScopedGpuSkinningSetting
{
public:
    ScopedGpuSkinningSetting()
    {
        // Read before the slot is overwritten, so the destructor can put it back.
        m_Previous = GetGameManagerAt(kGameManagerSlotPlayerSettings);
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->gpuSkinning = true;
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Settings);
    }
    ~ScopedGpuSkinningSetting()
    {
        // The slot is restored before the settings are destroyed, so it never points at a deleted
        // object.
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }

private:
    Object* m_Previous;
    PlayerSettings* m_Settings;
};

class SkinnedMeshSkinningTest : public SkinnedMeshTest
{
protected:
    // Channel 0's frame moves vertex 1 by (0, 1, 0) at full weight 100.
    static void AddSmileOffset(Mesh& mesh)
    {
        BlendShapeData& shapes = mesh.GetBlendShapes();
        // The closing 1 is the index of the vertex that moves.
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
        // The shape's count must be raised with the added entry, or the shape would still cover no
        // vertices.
        shapes.shapes[0].vertexCount = 1;
    }
};
} // namespace

TEST_F(SkinnedMeshSkinningTest, OnlyWeightsAboveTheThresholdMakeShapesActive)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    const struct
    {
        float weights[2];
        // The count runs up to the last active channel rather than counting the active ones: {0,
        // 0.001} gives 2 because channel 1 is active, while {30, 0.00005} stops at 1. A weight of
        // 0.0001 is still inactive.
        int active;
    } cases[] = {{{0, 0}, 0}, {{0.0001f, 0.0001f}, 0}, {{50, 0}, 1}, {{0, 0.001f}, 2}, {{30, 0.00005f}, 1}};
    for (const auto& c : cases)
    {
        renderer.SetBlendShapeWeight(0, c.weights[0]);
        renderer.SetBlendShapeWeight(1, c.weights[1]);
        SkinMeshInfo* info = renderer.PrepareSkinInfo(SkinnedMeshRenderer::kSkinKeepVertexBuffer, nullptr);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.active, info->blendShapeCount) << c.weights[0] << ", " << c.weights[1];
        // With no active shape the weight array is null, so the count has to be checked before it
        // is read.
        EXPECT_EQ(c.active != 0, info->blendShapes != nullptr);
        // The caller owns the prepared info and releases it on each turn.
        SkinMeshInfo::Release(info);
    }
}

// The list stays empty until a weight is first set, then takes the mesh's full channel count with
// the others at zero.
TEST_F(SkinnedMeshSkinningTest, SettingAWeightGrowsTheListToTheChannelCount)
{
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    EXPECT_TRUE(renderer.GetBlendShapeWeights().empty());
    renderer.SetBlendShapeWeight(1, 25.0f);
    ASSERT_EQ(2u, renderer.GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(0));
    EXPECT_EQ(25.0f, renderer.GetBlendShapeWeight(1));

    LogCapture log;
    // An index outside either end is logged and ignored; the list does not grow, and reading such
    // an index gives 0.
    renderer.SetBlendShapeWeight(2, 5.0f);
    renderer.SetBlendShapeWeight(-1, 5.0f);
    EXPECT_NE(std::string::npos, log.Text().find("Array index (2) is out of bounds (size=2)")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Array index (-1) is out of bounds (size=2)")) << log.Text();
    EXPECT_EQ(2u, renderer.GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(2));
}

TEST_F(SkinnedMeshSkinningTest, ActiveShapesKeepARendererOffTheGPU)
{
    GpuSkinningDevice gpu;
    // Set before the renderer is made, so that its buffers come from this device.
    SetGfxDevice(&gpu);
    ScopedGpuSkinningSetting setting;
    SkinnedMeshRenderer& renderer = MakeTwoBoneRenderer();
    for (float weight : {0.0f, 50.0f})
    {
        renderer.SetBlendShapeWeight(0, weight);
        SkinMeshInfo* info = renderer.PrepareSkin(SkinnedMeshRenderer::kSkinAllowGPU, nullptr);
        ASSERT_NE(nullptr, info);
        // Shapes are not part of what is sent to the GPU, so a weight of 50 turns the renderer
        // back to the CPU even though the flag allows the GPU.
        EXPECT_EQ(weight == 0.0f, info->useGPU) << weight;
        if (info->useGPU)
            EXPECT_NE(nullptr, info->gpuBoneWeights);
        SkinMeshInfo::Release(info);
    }
    // The loop leaves the weight at 50, which would keep the pass below off the GPU.
    renderer.SetBlendShapeWeight(0, 0.0f);
    renderer.BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The one request comes from the pass; the PrepareSkin calls above sent none.
    ASSERT_EQ(1u, gpu.requests.size());
    EXPECT_EQ(renderer.GetSkinnedVertices(), gpu.requests[0].destination);
    EXPECT_EQ(3, gpu.requests[0].vertexCount);
    EXPECT_TRUE(gpu.requests[0].flushNow);
    // No geometry job is started for a GPU request, so there is no fence to wait for.
    EXPECT_EQ(0u, renderer.GetGeometryJobFence());
    // Everything made on this device goes with it.
    Mesh* mesh = renderer.GetCachedMesh();
    // The mesh pointer was fetched first because the renderer goes with its object. Both must be
    // gone before the fixture's device returns, as the local one ends with this test.
    DestroyObjectImmediately(&renderer.GetGameObject(), false);
    DestroySingleObject(mesh);
    SetGfxDevice(&device);
}

TEST_F(SkinnedMeshSkinningTest, BindPosesWithoutBonesOrAnimatorDrawShapesOnly)
{
    Mesh* mesh = MakeTwoBoneMesh(true);
    AddSmileOffset(*mesh);
    // No bones are set although the mesh has bind poses. Preparation then reports zero bones
    // instead of failing, and the shapes still apply.
    SkinnedMeshRenderer& renderer = AddRenderer(MakeGameObject("S"), mesh);
    renderer.SetBlendShapeWeight(0, 100.0f);
    SkinMeshInfo* info = renderer.PrepareSkinInfo(SkinnedMeshRenderer::kSkinKeepVertexBuffer, nullptr);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0, info->boneCount);
    EXPECT_EQ(1, info->blendShapeCount);
    SkinMeshInfo::Release(info);
    ASSERT_TRUE(renderer.Render(0, PositionChannels()));
    ASSERT_EQ(1u, device.draws.size());
    Vector3f moved;
    std::memcpy(&moved, device.draws[0].vertices.data() + 12, sizeof(moved));
    // Full weight adds the whole offset: (1, 0, 0) + (0, 1, 0).
    EXPECT_EQ(Vector3f(1, 1, 0), moved);
}

TEST_F(SkinnedMeshSkinningTest, ThePassDeformsOnlyTheActiveListIntoMappedBuffers)
{
    SkinnedMeshRenderer& shown = MakeTwoBoneRenderer();
    // Taken before the second renderer is made, so that the bone moved below is the shown
    // renderer's.
    Transform& shownBone = Bone(1);
    SkinnedMeshRenderer& hidden = MakeTwoBoneRenderer();
    shown.BecameVisible();
    shownBone.SetPosition(Vector3f(0, 4, 0));
    EXPECT_EQ(1, SkinnedMeshRenderer::CountActiveRenderers());
    const size_t endedBefore = device.endedVertexWrites.size();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(nullptr, hidden.GetSkinnedVertices());
    ASSERT_NE(0u, shown.GetGeometryJobFence());
    // Ending the job clears the fence and closes the mapped buffer, which the device records as
    // one write of 3 * 12 = 36 bytes.
    shown.EndPendingGeometryJob();
    EXPECT_EQ(0u, shown.GetGeometryJobFence());
    ASSERT_EQ(endedBefore + 1, device.endedVertexWrites.size());
    EXPECT_EQ(36, device.endedVertexWrites.back());
    // Vertex 1 follows the second bone by 0.75 * 4 = 3.
    EXPECT_EQ(Vector3f(1, 3, 0), SkinnedPosition(shown, 1));
    EXPECT_EQ(Vector3f(0, 1, 0), SkinnedPosition(shown, 2));
}

TEST_F(SkinnedMeshSkinningTest, ChannelLookupsByIndexNameAndHash)
{
    Mesh* mesh = MakeTwoBoneMesh(false);
    const BlendShapeData& shapes = mesh->GetBlendShapes();
    EXPECT_STREQ("frown", GetBlendShapeChannelName(shapes, 1));
    // An index out of range gives an empty string, not null, so callers can use the name
    // unchecked.
    EXPECT_STREQ("", GetBlendShapeChannelName(shapes, 2));
    EXPECT_STREQ("", GetBlendShapeChannelName(shapes, -1));
    EXPECT_EQ(0, FindBlendShapeChannelIndex(shapes, "smile"));
    // Names are matched with case, and a failed lookup by name or hash gives -1.
    EXPECT_EQ(-1, FindBlendShapeChannelIndex(shapes, "Smile"));
    EXPECT_EQ(1, FindBlendShapeChannelIndexByHash(shapes, 1001));
    EXPECT_EQ(-1, FindBlendShapeChannelIndexByHash(shapes, 7));
}
