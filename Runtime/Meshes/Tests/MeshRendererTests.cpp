/*
 * Checks how a mesh renderer keeps up with the mesh it shows: when static batching ends, which
 * sub-meshes its bounds cover, what is left once the mesh is deleted, and how a filter passes its
 * mesh on. The fixture builds GameObjects and meshes through helpers and remembers them by
 * instance ID, so that teardown can remove the GameObjects before the base class destroys the
 * meshes. Bounds are computed on request, so tests that look at dirty marks first ask for a box to
 * clear the marks left by setup. The batching test swaps in a device that records the property
 * blocks applied to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
class MeshRendererTest : public MeshTest
{
protected:
    // The order matters: the GameObjects and their renderers go first, then pending renderer
    // updates are run, and only then does the base class destroy the meshes and take the device
    // away.
    void TearDown() override
    {
        // An ID whose object is already gone gives null and is skipped, so a test may destroy a
        // GameObject itself.
        for (InstanceID id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        MeshTest::TearDown();
    }

    GameObject& MakeGameObject()
    {
        GameObject* gameObject = CreateGameObjectWithTransform("M");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // Each call makes a new GameObject for its renderer, so renderers made here never share one.
    MeshRenderer& MakeRenderer()
    {
        std::string error;
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(MakeGameObject(), kMeshRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return *renderer;
    }

    // Three triangle sub-meshes side by side along x: sub-mesh i covers x in [2i, 2i + 1].
    Mesh* MakeThreePartMesh()
    {
        // Nine vertices, three for each part: sub-mesh 2 uses vertices 6 to 8, whose x runs from 4
        // to 5.
        std::vector<Vector3f> positions;
        for (int i = 0; i < 3; ++i)
            for (const Vector3f& corner : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
                positions.push_back(corner + Vector3f(2.0f * float(i), 0, 0));
        Mesh* mesh = MakeMesh(positions, {0, 1, 2});
        // Sub-meshes 1 and 2 must exist before they are filled, because a sub-mesh index past the
        // count is refused.
        mesh->SetSubMeshCount(3, false);
        for (uint16_t i = 1; i < 3; ++i)
        {
            const uint16_t indices[] = {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)};
            mesh->SetIndices16(indices, 3, i, kPrimitiveTriangles);
        }
        // MakeMesh computed the bounds when only sub-mesh 0 had indices, so they are computed
        // again now that all three are filled.
        mesh->RecalculateBounds();
        return mesh;
    }

    // The world box is requested for its side effect and then dropped: it brings the renderer's
    // bounds up to date, so the local box read next reflects the latest mesh and mapping.
    AABB LocalBounds(MeshRenderer& renderer)
    {
        AABB world;
        renderer.GetWorldAABB(world);
        return renderer.GetLocalAABB();
    }

private:
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(MeshRendererTest, TheSameMeshAgainKeepsStaticBatchingAndANewOneEndsIt)
{
    Mesh* a = MakeThreePartMesh();
    Mesh* b = MakeThreePartMesh();
    MeshRenderer& renderer = MakeRenderer();
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 2);
    renderer.SetSharedMesh(a);
    EXPECT_EQ(2u, renderer.GetSubsetIndices().size()) << "a first mesh keeps the mapping";
    AABB world;
    // Clears the dirty marks left by the first mesh, so the check below sees only what setting the
    // same mesh again marks.
    renderer.GetWorldAABB(world);

    renderer.SetSharedMesh(a);
    EXPECT_EQ(2u, renderer.GetSubsetIndices().size());
    EXPECT_FALSE(renderer.IsTransformDirty() || renderer.IsBoundsDirty()) << "an unchanged mesh marks nothing";
    EXPECT_EQ(uint32_t(a->GetInstanceID()), renderer.GetStaticBatchMeshID());

    // Mesh b has the same content as a, so it is the change of object that drops the mapping, not
    // a difference in shape.
    renderer.SetSharedMesh(b);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(0u, renderer.GetStaticBatchMeshID());
    EXPECT_EQ(b, renderer.GetCachedMesh());
}

TEST_F(MeshRendererTest, StaticallyBatchedBoundsCoverOnlyTheMappedSubMeshes)
{
    Mesh* mesh = MakeThreePartMesh();
    MeshRenderer& renderer = MakeRenderer();
    renderer.SetSharedMesh(mesh);
    // With no mapping the box covers the whole mesh, x from 0 to 5, which puts its centre at 2.5.
    const AABB whole = LocalBounds(renderer);
    EXPECT_FLOAT_EQ(2.5f, whole.m_Center.x);

    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 1);
    AABB mapped = LocalBounds(renderer);
    // Sub-meshes 0 and 1 together span x from 0 to 3: centre 1.5 and, as the extent is half the
    // size, extent 1.5.
    EXPECT_FLOAT_EQ(1.5f, mapped.m_Center.x);
    EXPECT_FLOAT_EQ(1.5f, mapped.m_Extent.x);

    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 2);
    mapped = LocalBounds(renderer);
    // Sub-mesh 2 alone spans x from 4 to 5, hence centre 4.5 and extent 0.5.
    EXPECT_FLOAT_EQ(4.5f, mapped.m_Center.x);
    EXPECT_FLOAT_EQ(0.5f, mapped.m_Extent.x);

    // A mapping past the mesh's sub-meshes (a combined mesh replaced by a smaller one) adds nothing.
    renderer.SetMaterialCount(2);
    // Slot 0 still maps sub-mesh 2, so the box has to stay where it was.
    renderer.SetSubsetIndex(1, 9);
    mapped = LocalBounds(renderer);
    EXPECT_FLOAT_EQ(4.5f, mapped.m_Center.x);
    // Now the only slot maps a sub-mesh that does not exist, and the box shrinks to zero size.
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 9);
    EXPECT_EQ(Vector3f(0, 0, 0), LocalBounds(renderer).m_Extent);
}

TEST_F(MeshRendererTest, ADeletedMeshDrawsNothing)
{
    Mesh* mesh = MakeThreePartMesh();
    MeshRenderer& renderer = MakeRenderer();
    renderer.SetSharedMesh(mesh);
    RendererMeshInfo info;
    // Succeeds while the mesh lives, which proves that the failures below come from the deletion.
    EXPECT_TRUE(renderer.GetRendererMeshInfo(info));
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    EXPECT_FALSE(renderer.Render(0, ChannelAssigns()));
    EXPECT_FALSE(renderer.GetRendererMeshInfo(info));
    EXPECT_EQ(0u, renderer.GetMeshHandle());
    EXPECT_EQ(Vector3f(0, 0, 0), LocalBounds(renderer).m_Extent);
}

TEST_F(MeshRendererTest, ARendererAddedAfterTheFilterGetsItsMesh)
{
    Mesh* mesh = MakeThreePartMesh();
    GameObject& gameObject = MakeGameObject();
    auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, kMeshFilterClassID, nullptr, nullptr));
    // The filter has its mesh before a renderer exists to hear of it, so the renderer has to fetch
    // the mesh when it is added. The second half covers the other route, a change while both are
    // present.
    filter->SetSharedMesh(mesh);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, kMeshRendererClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(mesh, renderer->GetCachedMesh());

    Mesh* other = MakeThreePartMesh();
    filter->SetSharedMesh(other);
    EXPECT_EQ(other, renderer->GetCachedMesh());
}

// Records the first value word of every property block the renderers apply.
class BlockRecordingDevice : public MemoryGfxDevice
{
public:
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry*, size_t, const uint32_t* values, size_t valueCount) override
    {
        // A block without values is recorded as 0, so each call still leaves one entry.
        float value = 0.0f;
        if (valueCount > 0)
            memcpy(&value, values, sizeof(float));
        appliedBlocks.push_back(value);
    }
    std::vector<float> appliedBlocks;
};

TEST_F(MeshRendererTest, RunsWithDifferentPropertyBlocksAreDrawnUnderTheirOwn)
{
    BlockRecordingDevice recorder;
    SetGfxDevice(&recorder);
    Mesh* mesh = MakeThreePartMesh();
    const FastPropertyName colour("_Tint");
    std::vector<BatchInstance> instances;
    // Five instances form three runs: 1 1, 2 2 and 1. The last one needs its block applied again
    // because the run before it set 2.
    for (float value : {1.0f, 1.0f, 2.0f, 2.0f, 1.0f})
    {
        MeshRenderer& renderer = MakeRenderer();
        renderer.SetSharedMesh(mesh);
        ShaderPropertyBlock block;
        block.SetFloat(colour, value);
        renderer.SetPropertyBlock(block);
        BatchInstance instance{};
        instance.world.SetIdentity();
        instance.renderer = &renderer;
        instances.push_back(instance);
    }
    const MeshBatch batch = {instances.data(), uint32_t(instances.size()), 1};
    static_cast<MeshRenderer*>(instances[0].renderer)->RenderDynamicBatch(batch, ChannelAssigns());
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 1.0f}), recorder.appliedBlocks);
    EXPECT_FALSE(recorder.draws.empty());
    // The recorder lives in this function, so the fixture's own device becomes current again
    // before the recorder goes out of scope.
    SetGfxDevice(&device);
}

TEST_F(MeshRendererTest, MeshEditsMarkTheBoundsDirty)
{
    Mesh* mesh = MakeThreePartMesh();
    MeshRenderer& renderer = MakeRenderer();
    renderer.SetSharedMesh(mesh);
    // Uses up the marks left by SetSharedMesh, so that only the notification below can set them
    // again.
    LocalBounds(renderer);
    mesh->RecalculateBoundsAndNotify();
    EXPECT_TRUE(renderer.IsTransformDirty() && renderer.IsBoundsDirty());
}
} // namespace
