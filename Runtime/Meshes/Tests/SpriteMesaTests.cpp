#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Meshes/Tests/RendererMesaFixture.h"

namespace
{
// Sprite renderers of two shapes and three tints drawn through the fixed-function path, so that
// the target shows the tinted vertex colours where each sprite lies.
class SpriteMesaTest : public RendererMesaFixture
{
protected:
    void SetUp() override
    {
        RendererMesaFixture::SetUp();
        if (device == nullptr)
            return;
        // A unit quad and a triangle of three vertices over the same unit square.
        quad = MakeSprite({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 2, 3, 0});
        triangle = MakeSprite({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    }

    void TearDown() override
    {
        for (SpriteRenderer* renderer : renderers)
            DestroySingleObject(renderer);
        for (Sprite* sprite : {quad, triangle})
            if (sprite != nullptr)
                DestroySingleObject(sprite);
        RendererMesaFixture::TearDown();
    }

    Sprite* MakeSprite(std::vector<Vector2f> corners, std::vector<uint16_t> indices)
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SpriteRenderData& data = sprite->GetRenderData();
        for (const Vector2f& corner : corners)
        {
            SpriteVertex vertex;
            vertex.pos = Vector3f(corner.x, corner.y, 0.0f);
            vertex.uv = corner;
            data.vertices.push_back(vertex);
        }
        for (uint16_t index : indices)
            data.indices.push_back(index);
        return sprite;
    }

    // A renderer of the sprite tinted by colour, placed by scale and offset (powers of two, so the
    // batch's transformed vertices and the device's matrix give the same positions exactly).
    void Place(Sprite* sprite, const ColorRGBA& color, float scale, float x, float y)
    {
        auto* renderer = static_cast<SpriteRenderer*>(
            Object::Produce(kSpriteRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->SetSprite(sprite);
        renderer->SetColor(color);
        renderers.push_back(renderer);
        BatchInstance instance{};
        instance.world.SetIdentity();
        instance.world[0] = instance.world[5] = scale;
        instance.world[12] = x;
        instance.world[13] = y;
        instance.renderer = renderer;
        instance.transformType = kBatchTransformScaled;
        instances.push_back(instance);
    }

    Sprite* quad = nullptr;
    Sprite* triangle = nullptr;
    std::vector<SpriteRenderer*> renderers;
    std::vector<BatchInstance> instances;
};
} // namespace

TEST_F(SpriteMesaTest, BatchedSpriteRenderersDrawLikeEachDrawnAlone)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // Overlapping, so the draw order shows as well.
    Place(quad, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, -1.0f, -1.0f);
    Place(triangle, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, -0.5f, -0.5f);
    Place(quad, ColorRGBA(0.25f, 0.5f, 1.0f, 1.0f), 0.5f, 0.25f, 0.25f);
    Place(triangle, ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f), 0.5f, 0.5f, -0.75f);
    const MeshBatch batch = {instances.data(), uint32_t(instances.size()), 1};
    renderers[0]->RenderDynamicBatch(batch, channels);
    const std::vector<uint8_t> batched = AllPixels();
    EXPECT_EQ(1, device->GetFrameStats().dynamicBatch.batches) << "one group for all four";

    ClearTarget();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        device->SetWorldMatrixAndType(instances[i].world, instances[i].transformType);
        EXPECT_TRUE(renderers[i]->Render(0, channels));
    }
    const std::vector<uint8_t> unbatched = AllPixels();

    EXPECT_TRUE(batched == unbatched);
    EXPECT_EQ(0xFF0000FFu, Pixel(2, 2)) << "the first quad";
    EXPECT_EQ(0x00FF00FFu, Pixel(kSize / 4 + 2, kSize / 4 + 2)) << "the triangle over it";
    EXPECT_EQ(kClearColor, Pixel(kSize - 2, kSize - 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}
