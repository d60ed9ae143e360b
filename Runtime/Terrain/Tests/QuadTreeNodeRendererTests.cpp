/*
 * Tests the renderers that a terrain puts into a camera's list, one for each drawn patch and
 * material pass. The fixture lets a TerrainRenderer choose and emit a single patch, then the tests
 * call Render on the listed renderers themselves and read what the recording device saw: uploads,
 * buffers made, draws and the order of events. Vertices are built on the first such Render and
 * kept on the quad tree node, which is why passes over one node share them. The last test needs no
 * terrain and compares a bounds shortcut with the general transform.
 */
#include <cstring>

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
class QuadTreeNodeRendererTest : public TerrainRendererTest
{
protected:
    // One drawn root patch of a one-level terrain with materials, its renderers left in the
    // camera's list.
    void SetUpPatch(int materialCount)
    {
        // Zero levels above the finest make the root the only patch, so there is no neighbour to
        // stitch to and its edges stay full.
        data = MakeData();
        FillGrid(data->GetHeightmap(), 0, Vector3f(1, 10, 1), [](int x, int z) { return x * z; });
        camera = &MakeCamera(Vector3f(8, 5, -100));
        renderer = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0));
        for (int i = 0; i < materialCount; ++i)
            materials.push_back(MakeMaterial());
        renderer->SetupCamera(*camera, -1, 5.0f, 1000.0f);
        // This only fills the camera's list. No draw reaches the device until a test calls Render
        // on a listed renderer.
        renderer->Render(*camera, 0, false, 0, nullptr, materials.data(), materialCount, materials[0]);
    }
    void TearDown() override
    {
        // The order matters: the listed renderers were set up with the terrain renderer, so they
        // leave the list before it is destroyed, and the base fixture goes last. The camera is
        // null if a test stopped before making one.
        if (camera != nullptr)
            camera->GetIntermediateRenderers().Clear(0);
        renderer.reset();
        TerrainRendererTest::TearDown();
    }

    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<TerrainRenderer> renderer;
    std::vector<Material*> materials;
};
} // namespace

TEST_F(QuadTreeNodeRendererTest, TwoSplatPassesBuildTheVerticesOnce)
{
    SetUpPatch(2);
    const std::vector<QuadTreeNodeRenderer*> renderers = RenderersOf(*camera);
    ASSERT_EQ(2u, renderers.size());
    for (QuadTreeNodeRenderer* patch : renderers)
        EXPECT_TRUE(patch->Render(0, ChannelAssigns()));
    // The first pass uploads the vertices; the second finds them on the node and uploads nothing.
    EXPECT_EQ(1u, device.vertexUsages.size());
    ASSERT_EQ(2u, device.draws.size());
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    // 17 * 17 vertices, and 16 * 16 * 2 triangles for the unstitched grid.
    EXPECT_EQ(289u, draw.range.vertexCount);
    EXPECT_EQ(32u, draw.stream.stride);
    EXPECT_EQ(3u * 512u, draw.range.indexCount);
    EXPECT_EQ(size_t(32 * 289), draw.vertices.size());
    // The vertices are the heightmap's: vertex (3, 5) at 3 * 17 + 5.
    float position[3];
    // The position is the first thing in each 32-byte vertex, so vertex 56 starts at byte 1792.
    memcpy(position, draw.vertices.data() + 32 * (3 * 17 + 5), sizeof(position));
    EXPECT_EQ(3.0f, position[0]);
    EXPECT_FLOAT_EQ(data->GetHeightmap().GetSampleHeight(3, 5), position[1]);
    EXPECT_EQ(5.0f, position[2]);
    EXPECT_EQ(device.draws[0].stream.buffer, device.draws[1].stream.buffer);
}

TEST_F(QuadTreeNodeRendererTest, ADirtyNodeReturnsItsOldBufferBeforeItRebuilds)
{
    SetUpPatch(1);
    QuadTreeNodeRenderer* patch = RenderersOf(*camera)[0];
    patch->Render(0, ChannelAssigns());
    QuadTreeNode* node = renderer->FindNode(0, 0, 0);
    VertexBuffer* first = node->vertexBuffer;
    ASSERT_NE(nullptr, first);
    // Marks the node as if its heights and its edge mask had both changed.
    node->flags |= QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty;
    patch->Render(0, ChannelAssigns());
    // The same pointer with an empty pool shows the order: the old buffer goes into the pool first
    // and is then taken out again. Taking before returning would make a second buffer and leave
    // one pooled.
    EXPECT_EQ(first, node->vertexBuffer);
    EXPECT_EQ(1, device.vertexBuffersMade);
    EXPECT_EQ(0u, renderer->GetPooledVertexBufferCount());
    EXPECT_EQ(0, node->flags & (QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty));
    // The index buffer of the mask is shared, not made again.
    EXPECT_EQ(1, device.indexBuffersMade);
    EXPECT_EQ(2u, device.vertexUsages.size());
}

TEST_F(QuadTreeNodeRendererTest, ARendererWithoutANodeDrawsNothing)
{
    SetUpPatch(1);
    QuadTreeNodeRenderer* empty = new QuadTreeNodeRenderer();
    ASSERT_NE(nullptr, empty);
    // The null node is the case under test. This renderer is never put into the camera's list, so
    // the test deletes it itself.
    empty->Initialize(renderer.get(), nullptr, 0, nullptr);
    EXPECT_FALSE(empty->Render(0, ChannelAssigns()));
    delete empty;
    EXPECT_TRUE(device.events.empty());
}

TEST_F(QuadTreeNodeRendererTest, ThePropertyBlockIsAppliedBeforeTheDraw)
{
    SetUpPatch(1);
    QuadTreeNodeRenderer* patch = RenderersOf(*camera)[0];
    patch->GetProperties().AddFloat(FastPropertyName("_Tint"), 0.5f);
    patch->UseProperties();
    patch->Render(0, ChannelAssigns());
    // The device has recorded nothing before this Render, so the list holds just this one draw and
    // its properties.
    EXPECT_EQ((std::vector<std::string>{"properties", "draw"}), device.events);
}

TEST_F(QuadTreeNodeRendererTest, TheRendererTakesTheTerrainsLightmapAndProbeSettings)
{
    data = MakeData();
    FillGrid(data->GetHeightmap(), 0, Vector3f(1, 10, 1), [](int, int) { return 0; });
    camera = &MakeCamera(Vector3f(8, 5, -100));
    GameObject* anchor = CreateGameObjectWithTransform("anchor");
    Keep(anchor);
    // Built by hand, not with SetUpPatch, because the lightmap settings have to be in place before
    // Render creates the patch renderers. The offset (4, 0, 2) is there to show up in the world
    // matrix.
    renderer = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(4, 0, 2));
    // Index 0 gets only a lightmap index and index 1 only a scale and offset, so the defaults, -1
    // and a scale of 1, are checked on the other one and a mix-up would show.
    renderer->SetLightmapIndex(0, 3);
    renderer->SetLightmapScaleOffset(1, Vector4f(2, 2, 0.5f, 0.25f));
    Material* material = MakeMaterial();
    renderer->SetupCamera(*camera, -1, 5.0f, 1000.0f);
    renderer->Render(*camera, 9, true, 2, anchor->GetTransform(), &material, 1, material);
    QuadTreeNodeRenderer* patch = RenderersOf(*camera)[0];
    EXPECT_EQ(3, patch->GetLightmapIndexInt(0));
    EXPECT_EQ(-1, patch->GetLightmapIndexInt(1));
    EXPECT_EQ(Vector4f(2, 2, 0.5f, 0.25f).z, patch->GetLightmapST(1).z);
    EXPECT_EQ(1.0f, patch->GetLightmapST(0).x);
    EXPECT_EQ(2, patch->GetReflectionProbeUsage());
    EXPECT_EQ(anchor->GetTransform()->GetInstanceID(), patch->GetProbeAnchor().GetInstanceID());
    EXPECT_EQ(9, patch->GetLayer());
    // The bool true given to Render arrives as 2.
    EXPECT_EQ(2, patch->GetCastShadows());
    // Elements 12 and 14 are the x and z of the translation.
    EXPECT_EQ(4.0f, patch->GetWorldMatrix().m_Data[12]);
    EXPECT_EQ(2.0f, patch->GetWorldMatrix().m_Data[14]);
}

TEST(QuadTreeNodeRendererBounds, TranslatedBoundsAreTransformAABBsBitForBit)
{
    // Signed zeros show differences that == hides: -0 + -0 stays -0, but -0 + 0 gives +0.
    const float negativeZero = -0.0f;
    const struct
    {
        AABB bounds;
        Vector3f translation;
    } cases[] = {
        {AABB(Vector3f(8, 2.5f, 8), Vector3f(8, 2.5f, 8)), Vector3f(512, 0, 1024)},
        {AABB(Vector3f(-3.25f, -1e-30f, 7e20f), Vector3f(0.1f, 0, 3)), Vector3f(-0.3f, 1e-7f, -7e20f)},
        {AABB(Vector3f(negativeZero, negativeZero, negativeZero), Vector3f(negativeZero, 1, negativeZero)),
         Vector3f(negativeZero, negativeZero, 0)},
        {AABB(Vector3f(negativeZero, -2, 0), Vector3f(-1, -2, -3)), Vector3f(negativeZero, 2, negativeZero)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bounds.m_Center.x << " " << c.bounds.m_Center.y << " " << c.translation.x);
        Matrix4x4f matrix;
        matrix.SetTranslate(c.translation);
        AABB expected;
        TransformAABB(c.bounds, matrix, expected);
        const AABB translated = QuadTreeNodeRenderer::Translated(c.bounds, c.translation);
        // Compared as bytes, since -0.0f == 0.0f would let a wrong sign through.
        EXPECT_EQ(0, std::memcmp(&expected, &translated, sizeof(AABB)));
    }
}
