/*
 * Checks renderers that are created for temporary use and the list that owns them. The first tests
 * initialize a stack-allocated renderer and read back its layer, transform class, bounds and
 * per-renderer settings. The later ones hand heap-allocated renderers to a list, directly or
 * through AddIntermediateRendererToList, and follow ownership through a counter that goes up in
 * the destructor. That counter is a local of the test and is declared before the renderers, so it
 * outlives them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// An intermediate kind that counts its own destructions.
class CountedRenderer : public IntermediateRenderer
{
public:
    // Keeps a reference, so the counter must live longer than the renderer, including one that a
    // list destroys later.
    explicit CountedRenderer(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountedRenderer() override { ++m_Destroyed; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    void OnMeshDeleted() override {}

private:
    int& m_Destroyed;
};

// Puts x into element 12, the x translation of a column-major 4x4 matrix, so a local centre of 1
// moved by 5 ends at 6.
Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.m_Data[12] = x;
    return matrix;
}

TEST(IntermediateRenderer, InitializingFixesTheTransformAndMarksItVisible)
{
    int destroyed = 0;
    {
        // The inner block ends the renderer's life before the count is checked at the end of the
        // test.
        CountedRenderer renderer(destroyed);
        const AABB local(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f));
        // Layer 32 is one past the last bit of a 32-bit mask. It is stored as 0, which makes the
        // mask 1 << 0 = 1.
        renderer.Initialize(Translation(5.0f), local, PPtr<Material>(), 32, 0, false);
        EXPECT_EQ(0, renderer.GetLayer()) << "a layer of 32 or more is stored as 0";
        EXPECT_EQ(1u, renderer.GetLayerMask());
        EXPECT_EQ(kRendererIntermediate, renderer.GetRendererKind());
        EXPECT_TRUE(renderer.IsVisibleInScene());
        EXPECT_FALSE(renderer.IsTransformDirty() || renderer.IsBoundsDirty());
        AABB world;
        renderer.GetWorldAABB(world);
        // The local centre (1, 0, 0) plus the translation of 5 gives 6; a pure translation leaves
        // the extent as it was.
        EXPECT_EQ(Vector3f(6.0f, 0.0f, 0.0f), world.m_Center);
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), world.m_Extent);
        EXPECT_EQ(1, renderer.GetMaterialCount());
        EXPECT_EQ(0, renderer.GetCastShadows());
        EXPECT_EQ(nullptr, renderer.GetMesh());

        // Initializing the same object again replaces its layer. 31 is the highest valid layer and
        // gives 1 << 31 = 0x80000000.
        renderer.Initialize(Translation(0.0f), local, PPtr<Material>(), 31, 1, true);
        EXPECT_EQ(0x80000000u, renderer.GetLayerMask());
    }
    EXPECT_EQ(1, destroyed);
}

TEST(IntermediateRenderer, TheFixedMatrixIsClassifiedByItsScale)
{
    struct Row
    {
        Vector3f scale;
        // 0 stands for unscaled, 1 for the same scale on all axes and 2 for differing axes. The
        // row (-3, 3, 3) expects 1, so magnitudes are compared and a mirrored axis does not count
        // as a different scale.
        int expected;
    };
    // Within 0.00001 of 1 counts as unscaled; a zero axis is non-uniform.
    const Row rows[] = {{{1.0f, 1.0f, 1.0f}, 0}, {{1.000005f, 0.999995f, 1.0f}, 0}, {{2.0f, 2.0f, 2.0f}, 1}, {{1.0f, 2.0f, 1.0f}, 2}, {{0.0f, 1.0f, 1.0f}, 2}, {{-3.0f, 3.0f, 3.0f}, 1}};
    int destroyed = 0;
    CountedRenderer renderer(destroyed);
    const AABB local(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    for (const Row& row : rows)
    {
        Matrix4x4f matrix;
        matrix.SetScale(row.scale);
        // A translation is added to show that it has no influence on the class, which depends on
        // the scale alone.
        matrix.m_Data[12] = 4.0f;
        renderer.Initialize(matrix, local, PPtr<Material>(), 0, 1, true);
        EXPECT_EQ(row.expected, renderer.GetTransformType()) << row.scale.x << " " << row.scale.y << " " << row.scale.z;
        // Compares with a classification made straight from the matrix at the same tolerance, and
        // shows that a second read gives the same answer.
        EXPECT_EQ(matrix.ClassifyScale(0.00001f), renderer.GetTransformType()) << "read twice";
    }
}

TEST(IntermediateRenderer, LightmapScaleOffsetsAndPropertiesAreEachRenderersOwn)
{
    int destroyed = 0;
    CountedRenderer first(destroyed);
    CountedRenderer second(destroyed);
    // The first two numbers are the scale and the last two the offset, so the defaults change
    // nothing.
    const Vector4f defaults(1.0f, 1.0f, 0.0f, 0.0f);
    // Index 1 is set before index 0, so the checks catch a first write that leaves the other index
    // unfilled.
    first.SetLightmapST(1, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    EXPECT_EQ(Vector4f(2.0f, 3.0f, 4.0f, 5.0f), first.GetLightmapST(1));
    EXPECT_EQ(defaults, first.GetLightmapST(0));
    EXPECT_EQ(defaults, second.GetLightmapST(0)) << "the other renderer keeps the defaults";
    EXPECT_EQ(defaults, second.GetLightmapST(1));
    first.SetLightmapST(0, Vector4f(6.0f, 7.0f, 8.0f, 9.0f));
    EXPECT_EQ(Vector4f(2.0f, 3.0f, 4.0f, 5.0f), first.GetLightmapST(1)) << "a second set keeps the first";

    EXPECT_EQ(nullptr, first.GetCustomProperties()) << "no overrides until a creator points at them";
    // Asking for the block does not put it to use: GetCustomProperties still returns null
    // afterwards, and it takes UseProperties to point the renderer at its own block.
    ShaderPropertyBlock& own = first.GetProperties();
    EXPECT_TRUE(own.GetEntries().empty());
    EXPECT_EQ(&own, &first.GetProperties()) << "one block per renderer";
    EXPECT_EQ(nullptr, first.GetCustomProperties());
    second.UseProperties();
    EXPECT_EQ(&second.GetProperties(), second.GetCustomProperties());
    EXPECT_NE(&own, second.GetCustomProperties());
}

TEST(IntermediateRenderers, ClearingFromAnIndexKeepsTheRenderersBeforeIt)
{
    int destroyed = 0;
    IntermediateRenderers list;
    std::vector<CountedRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
    {
        // The list takes ownership on Add, so the test never deletes these. The pointers kept in
        // the vector dangle once the list has destroyed their renderers, and only renderers[1] is
        // used after the first Clear.
        auto* renderer = new CountedRenderer(destroyed);
        // The loop index serves as both translation and layer, so a node or box found later tells
        // which renderer it came from.
        renderer->Initialize(Translation(float(i)), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(), i, 1, true);
        list.Add(*renderer);
        renderers.push_back(renderer);
    }
    ASSERT_EQ(4u, list.GetCount());
    EXPECT_EQ(-1, list.GetSceneNodes()[2].occlusionIndex);
    EXPECT_EQ(2, list.GetSceneNodes()[2].layer);

    // With four entries this destroys those at 2 and 3. Nodes and bounding boxes are parallel
    // arrays and must shrink together.
    list.Clear(2);
    EXPECT_EQ(2, destroyed);
    ASSERT_EQ(2u, list.GetCount());
    ASSERT_EQ(2u, list.GetBoundingBoxes().size());
    EXPECT_EQ(static_cast<BaseRenderer*>(renderers[1]), list.GetSceneNodes()[1].renderer);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), list.GetBoundingBoxes()[1].m_Center);

    // Past the end nothing changes: the list is never lengthened with unfilled nodes.
    list.Clear(7);
    EXPECT_EQ(2u, list.GetCount());
    EXPECT_EQ(2, destroyed);

    // Destroys the remaining two, which brings the count to four.
    list.Clear(0);
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(4, destroyed);
}

TEST(IntermediateRenderers, RenderersGoToTheCamerasListOrTheScenes)
{
    int destroyed = 0;
    {
        // The scene lives in its own block, so its lists are destroyed before the count of three
        // is checked.
        RecordingScene scene;
        EXPECT_TRUE(AddIntermediateRendererToList(*new CountedRenderer(destroyed), nullptr));
        // Any non-null pointer picks the camera's list here. The object behind it is not a Camera,
        // so it must not be read as one.
        Camera* camera = reinterpret_cast<Camera*>(&scene);
        EXPECT_TRUE(AddIntermediateRendererToList(*new CountedRenderer(destroyed), camera));
        EXPECT_TRUE(AddIntermediateRendererToList(*new CountedRenderer(destroyed), camera));
        EXPECT_EQ(1u, scene.sceneList.GetCount());
        EXPECT_EQ(2u, scene.cameraList.GetCount());
    }
    EXPECT_EQ(3, destroyed) << "the lists own their renderers";

    // The scene is gone by now. The call returns false and has already destroyed the renderer, so
    // a caller must not touch it after a failure.
    EXPECT_FALSE(AddIntermediateRendererToList(*new CountedRenderer(destroyed), nullptr));
    EXPECT_EQ(4, destroyed) << "without a scene there is no list to keep the renderer";
}
} // namespace
