/*
 * Checks the short-lived renderers that AddMeshIntermediateRenderer puts into a culling list:
 * their bounds, layer, sub-mesh index, batching and memory. With a null camera they land in the
 * scene's list, otherwise in the camera's. The lists end their lives, so tests that add renderers
 * clear the list they used before finishing, and a renderer pointer must not be used after that.
 * The mesh keeps a list of its renderers as well, which has to follow destruction from either
 * side.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"

namespace
{
// Holds the scene that receives the renderers and shortens their creation to the arguments the
// tests vary.
class MeshIntermediateRendererTest : public MeshTest
{
protected:
    Matrix4x4f Identity() const
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        return matrix;
    }

    // A mesh of two triangle sub-meshes over a unit square.
    Mesh* MakeTwoPartMesh()
    {
        Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2});
        // The second sub-mesh must exist before its indices are set at index 1. Together, 0-1-2
        // and 0-2-3 cover the square.
        mesh->SetSubMeshCount(2, false);
        const uint16_t second[] = {0, 2, 3};
        mesh->SetIndices16(second, 3, 1, kPrimitiveTriangles);
        return mesh;
    }

    // The returned pointer is borrowed: the renderer lives until scene.sceneList is cleared. The
    // null last argument is the camera.
    MeshIntermediateRenderer* Add(Mesh* mesh, int layer = 0, int subMesh = 0)
    {
        return AddMeshIntermediateRenderer(Identity(), mesh, PPtr<Material>(), layer, 1, true, subMesh, nullptr);
    }

    RecordingScene scene;
};

// Without a mesh the renderer is still created and listed, so callers get a non-null pointer that
// simply draws nothing.
TEST_F(MeshIntermediateRendererTest, ANullMeshGivesZeroBoundsAndNoDrawOrBatch)
{
    MeshIntermediateRenderer* renderer = Add(nullptr, 32);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(Vector3f(0, 0, 0), scene.sceneList.GetBoundingBoxes()[0].m_Extent);
    EXPECT_FALSE(renderer->Render(0, ChannelAssigns()));
    EXPECT_FALSE(renderer->CanDynamicBatch());
    RendererMeshInfo info;
    EXPECT_FALSE(renderer->GetRendererMeshInfo(info));
    EXPECT_EQ(0, renderer->GetLayer()) << "layer 32 is stored as 0";
    // Layer 0 gives the mask 1 << 0 = 1.
    EXPECT_EQ(1u, renderer->GetLayerMask());
    EXPECT_EQ(kRendererIntermediate, renderer->GetRendererKind());
    scene.sceneList.Clear(0);
}

TEST_F(MeshIntermediateRendererTest, SubMeshIndicesOutsideTheMeshBecomeZero)
{
    Mesh* mesh = MakeTwoPartMesh();
    struct Case
    {
        bool withMesh;
        int given, stored;
    };
    // The mesh has sub-meshes 0 and 1, so -1 and 2 become 0 while 1 is kept. Without a mesh there
    // is no count to check against, and 5 and -1 are stored as given.
    const Case cases[] = {{true, -1, 0}, {true, 2, 0}, {true, 1, 1}, {false, 5, 5}, {false, -1, -1}};
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer = Add(c.withMesh ? mesh : nullptr, 0, c.given);
        EXPECT_EQ(c.stored, renderer->GetSubsetIndex(3)) << c.given << (c.withMesh ? " with" : " without") << " a mesh";
    }
    // Three of the five cases pass the mesh, and those without one join no mesh's list.
    EXPECT_EQ(3, mesh->GetIntermediateRenderers().Count());
    scene.sceneList.Clear(0);
    EXPECT_TRUE(mesh->GetIntermediateRenderers().IsEmpty()) << "destroyed renderers leave the mesh's list";
}

TEST_F(MeshIntermediateRendererTest, ADrawingRendererTakesTheMeshsBoundsAndBatches)
{
    Mesh* mesh = MakeTwoPartMesh();
    MeshIntermediateRenderer* renderer = Add(mesh, 4, 1);
    // The matrix is the identity, so the box in the scene equals the mesh's own.
    EXPECT_EQ(mesh->GetBounds().m_Center, scene.sceneList.GetBoundingBoxes()[0].m_Center);
    EXPECT_EQ(4, scene.sceneList.GetSceneNodes()[0].layer);
    EXPECT_TRUE(renderer->CanDynamicBatch());
    RendererMeshInfo info;
    ASSERT_TRUE(renderer->GetRendererMeshInfo(info));
    // The cast gives the address of the mesh's IBatchMesh base, which is the pointer the info
    // holds.
    EXPECT_EQ(static_cast<IBatchMesh*>(mesh), info.mesh);
    EXPECT_EQ(mesh, renderer->GetMesh());
    scene.sceneList.Clear(0);
}

TEST_F(MeshIntermediateRendererTest, ADestroyedMeshLeavesTheRendererDrawingNothing)
{
    Mesh* mesh = MakeTwoPartMesh();
    MeshIntermediateRenderer* renderer = Add(mesh);
    // Destroying the mesh clears the renderer's pointer to it, so the calls below see a null mesh
    // and not a dangling one.
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer->GetMesh());
    EXPECT_FALSE(renderer->Render(0, ChannelAssigns()));
    EXPECT_FALSE(renderer->CanDynamicBatch());
    EXPECT_EQ(1u, scene.sceneList.GetCount()) << "it stays until its list is cleared";
    scene.sceneList.Clear(0);
}

TEST_F(MeshIntermediateRendererTest, TheSortingKindKeepsItsOrderAndTheCallersBounds)
{
    const AABB bounds(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    // The address serves only as a non-null camera key that selects cameraList. The object behind
    // it is a RecordingScene, so nothing on this path may read it as a Camera.
    Camera* camera = reinterpret_cast<Camera*>(&scene);
    auto* renderer = AddMeshIntermediateRendererWithSortingOrder(Identity(), nullptr, 513, bounds, PPtr<Material>(), 2,
                                                                 0, false, 0, camera);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(513, renderer->GetDistanceSortingOrder());
    ASSERT_EQ(1u, scene.cameraList.GetCount());
    // With no mesh to take bounds from, the centre at x 2 can come only from the box passed in.
    EXPECT_EQ(Vector3f(2, 0, 0), scene.cameraList.GetBoundingBoxes()[0].m_Center);
    scene.cameraList.Clear(0);
}

// All 300 renderers are alive together, so they need 300 different blocks. After the clear, the
// next 300 must come from the same set, in any order.
TEST_F(MeshIntermediateRendererTest, PoolBlocksAreReusedFromFrameToFrame)
{
    std::set<void*> firstFrame;
    for (int i = 0; i < 300; ++i)
        firstFrame.insert(Add(nullptr));
    scene.sceneList.Clear(0);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(1u, firstFrame.count(Add(nullptr))) << "renderer " << i << " took a new block";
    scene.sceneList.Clear(0);
}

// Uses no fixture, so no scene is set up and there is no list to add to.
TEST(MeshIntermediateRendererNoScene, CreationWithoutAListReturnsNull)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    EXPECT_EQ(nullptr, AddMeshIntermediateRenderer(matrix, nullptr, PPtr<Material>(), 0, 1, true, 0, nullptr));
}
} // namespace
