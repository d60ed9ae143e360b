/*
 * Draws small coloured meshes with Mesa and compares the pixels. Two of the tests render the same
 * content in two ways and require identical images: sub-meshes against a hand-made index buffer,
 * and one batch against separate draws. The third edits colours between draws. Each image must be
 * copied out before ClearTarget wipes the target for the next one, and the tests skip when the
 * fixture has no device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Meshes/Tests/RendererMesaFixture.h"

namespace
{
// A mesh with a triangle sub-mesh over the left half of the target and a quad sub-mesh over the
// top right quarter, each vertex with its own colour, drawn through the fixed-function path.
class MeshMesaTest : public RendererMesaFixture
{
protected:
    // Seven vertices serve both sub-meshes: 0 to 2 the triangle, 3 to 6 the quad. Without a device
    // mesh stays null, which TearDown checks.
    void SetUp() override
    {
        RendererMesaFixture::SetUp();
        if (device == nullptr)
            return;

        mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResizeVertices(7, kPosition | kColor);
        SetVertex(0, Vector3f(-1, -1, 0), ColorRGBA32(255, 0, 0, 255));
        SetVertex(1, Vector3f(0, -1, 0), ColorRGBA32(0, 255, 0, 255));
        SetVertex(2, Vector3f(-1, 1, 0), ColorRGBA32(0, 0, 255, 255));
        SetVertex(3, Vector3f(0.25f, 0.25f, 0), ColorRGBA32(200, 10, 10, 255));
        SetVertex(4, Vector3f(1, 0.25f, 0), ColorRGBA32(10, 200, 10, 255));
        SetVertex(5, Vector3f(1, 1, 0), ColorRGBA32(10, 10, 200, 255));
        SetVertex(6, Vector3f(0.25f, 1, 0), ColorRGBA32(90, 90, 90, 255));
        // The count comes before the indices, which are stored into sub-meshes 0 and 1.
        mesh->SetSubMeshCount(2, false);
        const uint16_t triangle[3] = {0, 1, 2};
        const uint16_t quad[4] = {3, 4, 5, 6};
        mesh->SetIndices16(triangle, 3, 0, kPrimitiveTriangles);
        mesh->SetIndices16(quad, 4, 1, kPrimitiveQuads);
    }

    // The mesh goes before the base class tears down, while the device it was drawn with is still
    // there.
    void TearDown() override
    {
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        RendererMesaFixture::TearDown();
    }

    // Writes straight into the mesh's vertex data and then marks both channels as changed. v must
    // be below the seven vertices allocated in SetUp.
    void SetVertex(uint32_t v, const Vector3f& position, ColorRGBA32 color)
    {
        mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(v) = position;
        mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4).At(v) = color;
        mesh->SetChannelsDirty(kPosition | kColor, false);
    }

    Mesh* mesh = nullptr;
};
}

// The quad 3-4-5-6 must come out as the triangles 3-4-5 and 3-5-6. Its corners have different
// colours, so a split along the other diagonal would shade the inside differently and fail the
// comparison.
TEST_F(MeshMesaTest, SubMeshesDrawLikeTheirTrianglesDrawnDirectly)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    DrawMeshRaw(channels, *mesh, 0, nullptr);
    DrawMeshRaw(channels, *mesh, 1, nullptr);
    const std::vector<uint8_t> throughMesh = AllPixels();

    ClearTarget();
    MeshBuffers buffers;
    // The vertex streams still come from the mesh, so the two images can differ only through the
    // indices and the way the draw is issued.
    ASSERT_TRUE(mesh->GetVertexBufferData(buffers, channels.sourceMap, nullptr, 0));
    const uint16_t triangles[9] = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    IndexBuffer* indices = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(indices, 0, 0, sizeof(triangles), triangles);
    // One range covers both shapes: 3 + 6 = 9 indices over all 7 vertices.
    DrawBuffersRange range;
    range.indexCount = 9;
    range.vertexCount = 7;
    device->DrawBuffers(indices, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, channels);
    device->DeleteIndexBuffer(indices);
    const std::vector<uint8_t> direct = AllPixels();

    // Two blank images would also be equal, so the next lines check that the triangle and the quad
    // are really there and that the lower right corner is empty.
    EXPECT_TRUE(throughMesh == direct);
    EXPECT_NE(kClearColor, Pixel(4, kSize / 2));
    EXPECT_NE(kClearColor, Pixel(kSize - 4, kSize - 4));
    EXPECT_EQ(kClearColor, Pixel(kSize - 4, 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

// The first draw matters: it makes the mesh use its original colours once, so the second shows
// whether an edit reaches a mesh that has already been drawn.
TEST_F(MeshMesaTest, EditedReadableMeshDrawsItsNewVertices)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    DrawMeshRaw(channels, *mesh, 1, nullptr);
    const uint32_t before = Pixel(kSize - 4, kSize - 4);
    for (uint32_t v = 3; v < 7; ++v)
        mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4).At(v) =
            ColorRGBA32(0, 255, 255, 255);
    // Reports the colours written through the channel pointer; the writes themselves tell the mesh
    // nothing.
    mesh->SetChannelsDirty(kColor, false);
    ClearTarget();
    DrawMeshRaw(channels, *mesh, 1, nullptr);
    EXPECT_NE(before, Pixel(kSize - 4, kSize - 4));
    // Pixel has red in the highest byte and alpha in the lowest, so opaque (0, 255, 255) reads
    // 0x00FFFFFF. All four corners share the colour, so interpolation cannot change it.
    EXPECT_EQ(0x00FFFFFFu, Pixel(kSize - 4, kSize - 4));
}

TEST_F(MeshMesaTest, BatchedMeshRenderersDrawLikeEachDrawnAlone)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // Scales and offsets by powers of two: the batch's transformed vertices and the device's
    // matrix give the same positions, so every pixel must match.
    std::vector<InstanceID> gameObjects;
    std::vector<BatchInstance> instances;
    // Each row is a scale for x and y, then the x and y offsets. The first maps the corner (-1,
    // -1) to -1 * 0.5 - 0.5 = -1 on both axes, which is why the pixel at (2, 2) must be covered.
    const float placements[3][3] = {{0.5f, -0.5f, -0.5f}, {0.25f, 0.5f, 0.25f}, {0.5f, 0.25f, -0.75f}};
    for (const float* placement : placements)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("M");
        gameObjects.push_back(gameObject->GetInstanceID());
        std::string error;
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, kMeshRendererClassID, nullptr, &error));
        ASSERT_NE(nullptr, renderer) << error;
        renderer->SetSharedMesh(mesh);
        BatchInstance instance{};
        instance.world.SetIdentity();
        // The matrix is stored by columns: 0 and 5 are the x and y scales, 12 and 13 the
        // translation. z keeps its scale of 1.
        instance.world[0] = instance.world[5] = placement[0];
        instance.world[12] = placement[1];
        instance.world[13] = placement[2];
        instance.renderer = renderer;
        instance.subMeshIndex = 0;
        instance.transformType = kBatchTransformScaled;
        instances.push_back(instance);
    }
    // The batch points into instances, which must not grow or go away until the draws are done.
    const MeshBatch batch = {instances.data(), uint32_t(instances.size()), 1};
    RenderMeshBatch(*device, batch, channels);
    const std::vector<uint8_t> batched = AllPixels();

    ClearTarget();
    for (const BatchInstance& instance : instances)
    {
        // A batch of one instance draws that renderer by itself. The order stays the same as in
        // the group, so overlaps would resolve alike.
        const MeshBatch alone = {&instance, 1, 0};
        RenderMeshBatch(*device, alone, channels);
    }
    const std::vector<uint8_t> unbatched = AllPixels();

    EXPECT_TRUE(batched == unbatched);
    EXPECT_NE(kClearColor, Pixel(2, 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
    // The objects go after the last draw, since the instances hold plain pointers to their
    // renderers, and before TearDown destroys the mesh they share.
    for (InstanceID id : gameObjects)
        DestroyObjectImmediately(Object::IDToPointer(id, 0), false);
    Renderer::ProcessPendingUpdates();
}
