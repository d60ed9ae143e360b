/*
 * Tests how a terrain's quad tree picks the patches to draw for a camera and how their buffers
 * live from frame to frame. A frame runs in a fixed order: SetupCamera chooses levels from each
 * patch's error, EnforceNeighbourLevels evens out the steps between patches, Render emits
 * renderers into the camera's list, and drawing that list builds the buffers. Most tests write the
 * errors by hand to force a known choice, then read the nodes' states and edge masks. Level 0 is
 * the finest, and patches are written as level:x,z.
 */
#include <cmath>
#include <limits>

#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
class QuadTreeTest : public TerrainRendererTest
{
protected:
    // A terrain of 2^levels x 2^levels finest patches at the origin, every patch of error 1.
    TerrainData* MakeTerrain(int levels, const char* name = "ground")
    {
        TerrainData* data = MakeData(name);
        FillGrid(data->GetHeightmap(), levels, Vector3f(1, 10, 1), [](int x, int z) { return (x * 37 + z * 11) % 500; });
        // Written after the fill, so each patch ends with this error whatever its heights are.
        SetErrors(*data, 1.0f);
        return data;
    }
    // The default maximumLOD of -1 is clamped to 0, which lets the tree go down to its finest
    // patches. The large base map distance keeps nearby terrains on their splat materials.
    void Choose(TerrainRenderer& renderer, Camera& camera, int maximumLOD = -1, float baseMapDistance = 1000.0f)
    {
        renderer.SetupCamera(camera, maximumLOD, 5.0f, baseMapDistance);
    }
    // Two terrains, left on the -x side of right, choose for the camera.
    void ChooseSideBySide(TerrainRenderer& left, TerrainRenderer& right, Camera& camera)
    {
        left.SetNeighbours(nullptr, &right, nullptr, nullptr);
        right.SetNeighbours(&left, nullptr, nullptr, nullptr);
        Choose(left, camera);
        Choose(right, camera);
    }
    // The edge mask tests call this before they read edgeMask.
    void Emit(TerrainRenderer& renderer, Camera& camera, Material* const* materials, int count, Material* baseMap)
    {
        renderer.Render(camera, 0, false, 0, nullptr, materials, count, baseMap);
    }
};
} // namespace

TEST_F(QuadTreeTest, TheErrorScaleFollowsTheCamera)
{
    TerrainData* data = MakeTerrain(1);
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    renderer.SetupCamera(camera, 0, 5.0f, 10.0f);
    // 1 / tan(30 degrees) / (2 * 5 / 100 pixels).
    EXPECT_NEAR(1.0 / std::tan(M_PI / 6.0) / 0.1, renderer.GetErrorScale(), 1e-3);
    camera.SetFieldOfView(90.0f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 400));
    renderer.SetupCamera(camera, 0, 2.0f, 10.0f);
    // With 90 degrees the tangent is 1, and 2 * 2 / 400 = 0.01 gives a scale of 100. The window is
    // 200 wide and 400 high, so using the width would give 50.
    EXPECT_NEAR(1.0 / (4.0 / 400.0), renderer.GetErrorScale(), 1e-3);
}

TEST_F(QuadTreeTest, AFarCameraDrawsTheRootAloneWithOneRendererPerMaterial)
{
    TerrainData* data = MakeTerrain(2);
    Camera& camera = MakeCamera(Vector3f(32, 5, -1e5f));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* splats[] = {MakeMaterial(), MakeMaterial()};
    // The base map distance exceeds the camera's 1e5, otherwise the base map would replace the two
    // splat passes.
    Choose(renderer, camera, -1, 1e6f);
    EXPECT_EQ((std::vector<std::string>{"2:0,0"}), DrawnNodes(renderer));
    Emit(renderer, camera, splats, 2, MakeMaterial());
    const std::vector<QuadTreeNodeRenderer*> renderers = RenderersOf(camera);
    ASSERT_EQ(2u, renderers.size());
    EXPECT_EQ(splats[0]->GetInstanceID(), renderers[0]->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(splats[1]->GetInstanceID(), renderers[1]->GetMaterial(0).GetInstanceID());
}

TEST_F(QuadTreeTest, BeyondTheBaseMapDistanceOneRendererDrawsTheBaseMap)
{
    TerrainData* data = MakeTerrain(1);
    Camera& camera = MakeCamera(Vector3f(16, 5, -500));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* splats[] = {MakeMaterial(), MakeMaterial(), MakeMaterial()};
    Material* baseMap = MakeMaterial();
    // The terrain starts at z = 0 and the camera is 500 in front of it, well past the 100 given
    // here.
    Choose(renderer, camera, -1, 100.0f);
    Emit(renderer, camera, splats, 3, baseMap);
    const std::vector<QuadTreeNodeRenderer*> renderers = RenderersOf(camera);
    ASSERT_EQ(1u, renderers.size());
    EXPECT_EQ(baseMap->GetInstanceID(), renderers[0]->GetMaterial(0).GetInstanceID());
    // The renderer sits at the terrain with the node's bounds.
    AABB bounds;
    renderers[0]->GetWorldAABB(bounds);
    EXPECT_EQ(data->GetHeightmap().GetBounds().m_Center, bounds.m_Center);
}

TEST_F(QuadTreeTest, TheMaximumLevelOfDetailIsClampedAtBothEnds)
{
    TerrainData* data = MakeTerrain(2);
    // Large errors: every patch wants its finest level.
    SetErrors(*data, 1e6f);
    Camera& camera = MakeCamera(Vector3f(10, 5, 10));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    // Level 2 is the root of this tree, so 99 becomes 2 and even these errors cannot split it.
    Choose(renderer, camera, 99);
    EXPECT_EQ(2, renderer.GetMaximumLOD());
    EXPECT_EQ((std::vector<std::string>{"2:0,0"}), DrawnNodes(renderer));
    Choose(renderer, camera, -4);
    EXPECT_EQ(0, renderer.GetMaximumLOD());
    // At level 0 the terrain is 4 x 4 patches.
    EXPECT_EQ(16u, DrawnNodes(renderer).size());
    Choose(renderer, camera, 1);
    EXPECT_EQ((std::vector<std::string>{"1:0,0", "1:1,0", "1:0,1", "1:1,1"}), DrawnNodes(renderer));
}

TEST_F(QuadTreeTest, EdgeMasksStitchToCoarserNeighbours)
{
    TerrainData* data = MakeTerrain(2);
    // The root and the patch (0, 0) of level 1 split; everything else is drawn where it is.
    SetErrors(*data, 0.0f);
    for (int level : {1, 2})
        HeightmapTestAccess::Errors(data->GetHeightmap())[size_t(data->GetHeightmap().GetPatchIndex(0, 0, level))] = 1e6f;
    Camera& camera = MakeCamera(Vector3f(8, 100, 8));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* material = MakeMaterial();
    Choose(renderer, camera);
    renderer.EnforceNeighbourLevels();
    Emit(renderer, camera, &material, 1, material);
    // Four finest patches fill the split corner and three patches of level 1 cover the rest.
    // Levels differ by one at most, so EnforceNeighbourLevels has nothing to add.
    EXPECT_EQ((std::vector<std::string>{"0:0,0", "0:1,0", "0:0,1", "0:1,1", "1:1,0", "1:0,1", "1:1,1"}), DrawnNodes(renderer));
    // (1, 0) of level 0: -x and +z finer or equal, -z open, +x coarser.
    EXPECT_EQ(1 | 4 | 8, renderer.FindNode(1, 0, 0)->edgeMask);
    EXPECT_EQ(1 | 2 | 8, renderer.FindNode(0, 1, 0)->edgeMask);
    EXPECT_EQ(15, renderer.FindNode(0, 0, 0)->edgeMask);
    // The coarser patch keeps its full edge beside finer ones: only the finer side drops vertices.
    EXPECT_EQ(15, renderer.FindNode(1, 0, 1)->edgeMask);
}

TEST_F(QuadTreeTest, AdjacentTerrainsStayWithinOneLevelAndTheCoarserSideSplits)
{
    TerrainData* fine = MakeTerrain(2, "fine");
    TerrainData* coarse = MakeTerrain(2, "coarse");
    // The left terrain splits down to level 0 and the right one stays at its level 2 root, a step
    // of two levels across the border.
    SetErrors(*fine, 1e6f);
    SetErrors(*coarse, 0.0f);
    Camera& camera = MakeCamera(Vector3f(32, 5, 32));
    TerrainRenderer left(fine->GetInstanceID(), Vector3f(0, 0, 0));
    TerrainRenderer right(coarse->GetInstanceID(), Vector3f(64, 0, 0));
    ChooseSideBySide(left, right, camera);
    EXPECT_EQ((std::vector<std::string>{"2:0,0"}), DrawnNodes(right));
    // Called on both sides because either one may hold the coarser patch. Here the right root
    // splits once, which brings the step down to one level.
    left.EnforceNeighbourLevels();
    right.EnforceNeighbourLevels();
    // Every drawn patch of the right terrain's first column is at most one level above level 0.
    EXPECT_EQ(QuadTreeNode::kSplit, right.FindNode(0, 0, 2)->state);
    for (int z = 0; z < 4; ++z)
    {
        SCOPED_TRACE(z);
        int drawnLevel = -1;
        for (int level = 0; level <= 2; ++level)
        {
            // Shifting finds the patch that covers row z at each level: row 3 lies in 1:0,1 and in
            // 2:0,0. One of them is drawn, and it should be the one of level 1.
            const QuadTreeNode* node = right.FindNode(0, z >> level, level);
            if (node->state == QuadTreeNode::kDrawn)
                drawnLevel = level;
        }
        EXPECT_EQ(1, drawnLevel);
    }
    Material* material = MakeMaterial();
    Emit(left, camera, &material, 1, material);
    Emit(right, camera, &material, 1, material);
    // The fine side's border patches meet a coarser patch across the border and stitch to it.
    EXPECT_EQ(1 | 4 | 8, left.FindNode(3, 0, 0)->edgeMask & (1 | 4 | 8));
    // The bit for +x is clear, as the patch across the border is of level 1.
    EXPECT_EQ(0, left.FindNode(3, 1, 0)->edgeMask & 2);
}

TEST_F(QuadTreeTest, ANeighbourOfFewerLevelsLeavesAnOpenEdge)
{
    TerrainData* big = MakeTerrain(2, "big");
    TerrainData* small = MakeTerrain(1, "small");
    // Both terrains stay at their roots: level 2, 64 units wide, beside level 1, 32 units wide.
    SetErrors(*big, 0.0f);
    SetErrors(*small, 0.0f);
    Camera& camera = MakeCamera(Vector3f(32, 500, 32));
    TerrainRenderer left(big->GetInstanceID(), Vector3f(0, 0, 0));
    TerrainRenderer right(small->GetInstanceID(), Vector3f(64, 0, 0));
    ChooseSideBySide(left, right, camera);
    left.EnforceNeighbourLevels();
    right.EnforceNeighbourLevels();
    // A position outside the level's grid gives null, and level 2 has one patch only.
    EXPECT_EQ(nullptr, left.FindNode(1, 0, 2));
    EXPECT_EQ(QuadTreeNode::kDrawn, left.FindNode(0, 0, 2)->state);
    Material* material = MakeMaterial();
    Emit(left, camera, &material, 1, material);
    Emit(right, camera, &material, 1, material);
    // The small terrain has no level 2, so the big root finds no patch of its own level there and
    // treats the edge as open.
    EXPECT_EQ(15, left.FindNode(0, 0, 2)->edgeMask);
    // The smaller terrain does stitch to the coarser root beside it.
    EXPECT_EQ(2 | 4 | 8, right.FindNode(0, 0, 1)->edgeMask);
}

TEST_F(QuadTreeTest, BuffersGoBackToThePoolAndAreReusedWhenTheCameraMovesBackAndForth)
{
    TerrainData* data = MakeTerrain(1);
    SetErrors(*data, 20.0f);
    Camera& camera = MakeCamera(Vector3f(16, 5, 16));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* material = MakeMaterial();
    // One whole frame in the order the renderer needs. Buffers are made or reused while the list
    // is drawn, so the device's counts mean something only after DrawAndClear.
    auto frame = [&](const Vector3f& position) {
        camera.GetGameObject().GetTransform()->SetPosition(position);
        Choose(renderer, camera);
        renderer.EnforceNeighbourLevels();
        Emit(renderer, camera, &material, 1, material);
        DrawAndClear(camera);
    };
    frame(Vector3f(16, 5, 16));
    EXPECT_EQ(4u, DrawnNodes(renderer).size());
    EXPECT_EQ(4, device.vertexBuffersMade);
    frame(Vector3f(16, 5, -1e5f));
    EXPECT_EQ(1u, DrawnNodes(renderer).size());
    // The four fine patches gave back their buffers and the root took one of them, leaving 4 - 1 =
    // 3 and making none.
    EXPECT_EQ(3u, renderer.GetPooledVertexBufferCount());
    frame(Vector3f(16, 5, 16));
    EXPECT_EQ(4u, DrawnNodes(renderer).size());
    EXPECT_EQ(4, device.vertexBuffersMade);
    // The root's buffer went back too, so all four are in use again.
    EXPECT_EQ(0u, renderer.GetPooledVertexBufferCount());
    // A frame that changes nothing rebuilds nothing.
    const size_t uploads = device.vertexUsages.size();
    frame(Vector3f(16, 5, 16));
    EXPECT_EQ(uploads, device.vertexUsages.size());
    // Vertices upload dynamic, the shared indices static.
    for (int usage : device.vertexUsages)
        EXPECT_EQ(1, usage);
    for (int usage : device.indexUsages)
        EXPECT_EQ(0, usage);
}

TEST_F(QuadTreeTest, ResetRefreshAndReleaseStartTheBuffersAndErrorsAnew)
{
    TerrainData* data = MakeTerrain(1);
    SetErrors(*data, 20.0f);
    Camera& camera = MakeCamera(Vector3f(16, 5, 16));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* material = MakeMaterial();
    Choose(renderer, camera);
    Emit(renderer, camera, &material, 1, material);
    DrawAndClear(camera);
    ASSERT_EQ(4, device.vertexBuffersMade);

    // New errors in the heightmap reach the nodes through RefreshErrors, which also marks the
    // vertices for a rebuild.
    SetErrors(*data, 7.0f);
    renderer.RefreshErrors();
    EXPECT_EQ(7.0f, renderer.FindNode(1, 1, 0)->error);
    EXPECT_NE(0, renderer.FindNode(1, 1, 0)->flags & QuadTreeNode::kVerticesDirty);

    renderer.ReleaseBuffers();
    // Released buffers are deleted, not pooled, so the next draw has to make new ones.
    EXPECT_EQ(4, device.vertexBuffersDeleted);
    EXPECT_EQ(device.indexBuffersMade, device.indexBuffersDeleted);
    EXPECT_EQ(nullptr, renderer.FindNode(1, 1, 0)->vertexBuffer);
    Choose(renderer, camera);
    Emit(renderer, camera, &material, 1, material);
    DrawAndClear(camera);
    // The count runs on: four from the first draw and four after the release.
    EXPECT_EQ(8, device.vertexBuffersMade);

    // A finer map: the tree starts anew at the new level count, the drawn buffers in the pool.
    FillGrid(data->GetHeightmap(), 2, Vector3f(1, 10, 1), [](int, int) { return 0; });
    renderer.ResetTree();
    EXPECT_EQ(2, renderer.GetLevels());
    EXPECT_EQ(4u, renderer.GetPooledVertexBufferCount());
    // Patch (3, 3) exists only in the new 4 x 4 grid, so finding it shows that the tree was
    // rebuilt.
    EXPECT_EQ(QuadTreeNode::kNotDrawn, renderer.FindNode(3, 3, 0)->state);
    // A real mask lies between 0 and 15; -1 says that none has been worked out yet.
    EXPECT_EQ(-1, renderer.FindNode(0, 0, 2)->edgeMask);
}

TEST_F(QuadTreeTest, AnInfiniteErrorRebuildsTheVerticesEveryFrame)
{
    TerrainData* data = MakeTerrain(0);
    // With no finer level to split into, the single patch is drawn whatever its error, and the
    // infinity serves as the sign to rebuild.
    SetErrors(*data, std::numeric_limits<float>::infinity());
    Camera& camera = MakeCamera(Vector3f(8, 5, 8));
    TerrainRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* material = MakeMaterial();
    for (int frame = 0; frame < 3; ++frame)
    {
        Choose(renderer, camera);
        Emit(renderer, camera, &material, 1, material);
        DrawAndClear(camera);
    }
    // Three frames give three uploads, unlike the still camera with finite errors above, yet they
    // all go through one buffer.
    EXPECT_EQ(3u, device.vertexUsages.size());
    EXPECT_EQ(1, device.vertexBuffersMade);
}
