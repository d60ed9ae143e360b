/*
 * Tests how sprite renderers compute bounds, fill their property block, convert colours and split
 * batches into draws. The fixture makes sprites by reading stored fields into an object, then
 * draws them singly with Render or together with DrawBatch, and looks at what an in-memory device
 * recorded. SpriteBlockDevice takes the place of that device where the property blocks and fences
 * matter. It is a local of the test and the current device is global, so the fixture's own device
 * has to be set again before the recorder goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/Tests/SpriteTestSupport.h"

namespace
{
// Records, for every property block applied, the texture ID of its "_MainTex" (0 when absent),
// and how many draws had been made before it.
class SpriteBlockDevice : public MemoryGfxDevice
{
public:
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t) override
    {
        uint32_t texture = 0;
        const int32_t mainTex = FastPropertyName("_MainTex").index;
        // The dimension check keeps a plain number named "_MainTex" from being taken for a
        // texture. The entry's offset leads to the ID in the value array.
        for (size_t i = 0; i < entryCount; ++i)
            if (entries[i].name == mainTex && entries[i].textureDimension != 0)
                texture = values[entries[i].offset];
        appliedTextures.push_back(texture);
        drawsBeforeBlock.push_back(draws.size());
    }
    // Asking for the next fence leaves the counter alone; inserting one returns the current value
    // and advances it. The number of fences inserted is therefore nextFence minus its starting
    // value of 7.
    uint32_t GetNextCPUFence() override { return nextFence; }
    uint32_t InsertCPUFence() override { return nextFence++; }

    std::vector<uint32_t> appliedTextures;
    std::vector<size_t> drawsBeforeBlock;
    uint32_t nextFence = 7;
};

class SpriteRendererTest : public MeshTest
{
protected:
    void TearDown() override
    {
        // Going by instance ID skips objects that no longer exist. The game objects and their
        // renderers go first, before the base fixture is torn down.
        for (InstanceID id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        MeshTest::TearDown();
    }

    SpriteRenderer& MakeRenderer(Sprite* sprite = nullptr)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("S");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        std::string error;
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(*gameObject, kSpriteRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        if (sprite != nullptr)
            renderer->SetSprite(sprite);
        return *renderer;
    }

    // A sprite of `quads` unit quads in a row (4 vertices and 6 indices each) over a 32 x 16
    // rectangle at 100 pixels per unit, drawn from `texture` (may be null).
    Sprite* MakeSprite(Texture2D* texture, int quads = 1)
    {
        StoredSprite stored;
        stored.rect = Rectf(0.0f, 0.0f, 32.0f, 16.0f);
        stored.texture = texture;
        stored.textureRect = stored.rect;
        for (int q = 0; q < quads; ++q)
        {
            const float x = float(q);
            // Indices count from the quad's own first vertex, so the second quad uses 4, 5, 6, 6,
            // 7, 4. The 16-bit indices limit a sprite to 16384 quads.
            const uint16_t base = uint16_t(stored.positions.size());
            for (const Vector3f& corner : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
                stored.positions.push_back(corner + Vector3f(x, 0, 0));
            for (uint16_t index : {0, 1, 2, 2, 3, 0})
                stored.indices.push_back(uint16_t(base + index));
        }
        Sprite* sprite = Make<Sprite>(kSpriteClassID);
        // The sprite is filled the way a loaded one is, by reading the written fields and then
        // waking it, so the renderers see the state that loading leaves.
        ReadObject<NativeStreamReader>(WriteFields(stored), *sprite);
        sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return sprite;
    }

    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        return texture;
    }

    static BatchInstance Instance(SpriteRenderer& renderer, const Vector3f& position = Vector3f(0, 0, 0))
    {
        // Value initialisation leaves the transform type at zero. The instance keeps a bare
        // pointer, so the renderer has to live until the batch is drawn.
        BatchInstance instance{};
        instance.world.SetTranslate(position);
        instance.renderer = &renderer;
        return instance;
    }

    static void DrawBatch(const std::vector<BatchInstance>& instances)
    {
        const MeshBatch batch = {instances.data(), uint32_t(instances.size()), 1};
        // The first instance's renderer draws on behalf of the whole list, which therefore must
        // not be empty. The other instances may belong to other renderers and sprites.
        dynamic_cast<SpriteRenderer*>(instances[0].renderer)->RenderDynamicBatch(batch, ChannelAssigns());
    }

    static AABB Bounds(SpriteRenderer& renderer)
    {
        AABB world;
        renderer.GetWorldAABB(world);
        return world;
    }

    // The colour bytes of the first vertex of a draw of position-colour-uv vertices.
    static ColorRGBA32 FirstColor(const MemoryGfxDevice::Draw& draw)
    {
        ColorRGBA32 color;
        // The colour follows the three position floats, so it starts at byte 12.
        memcpy(&color, draw.vertices.data() + 12, 4);
        return color;
    }

private:
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(SpriteRendererTest, WithoutASpriteTheBoundsAreZeroAndNothingIsDrawnOrBatched)
{
    SpriteRenderer& renderer = MakeRenderer();
    EXPECT_EQ(kRendererSprite, renderer.GetRendererKind());
    EXPECT_EQ(0, renderer.GetCastShadows());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), renderer.GetColor());
    const AABB bounds = Bounds(renderer);
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetLocalAABB().m_Extent);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.m_Extent);
    EXPECT_FALSE(renderer.Render(0, ChannelAssigns()));
    DrawBatch({Instance(renderer), Instance(renderer)});
    EXPECT_TRUE(device.draws.empty());
    RendererMeshInfo info;
    EXPECT_FALSE(renderer.GetRendererMeshInfo(info));
    EXPECT_EQ(nullptr, renderer.GetCustomProperties()) << "no sprite, no texture properties";

    // An assigned sprite that has no geometry is a case of its own: the renderer has a sprite to
    // ask, yet there must still be no draw.
    Sprite* empty = Make<Sprite>(kSpriteClassID);
    renderer.SetSprite(empty);
    EXPECT_FALSE(renderer.Render(0, ChannelAssigns())) << "a sprite without a mesh";
    DrawBatch({Instance(renderer)});
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(SpriteRendererTest, TheBoundsFollowTheSpriteAndTheSameSpriteAgainMarksNothing)
{
    Sprite* sprite = MakeSprite(nullptr);
    SpriteRenderer& renderer = MakeRenderer(sprite);
    // Computing the world bounds also clears the dirty flag, which the checks below rely on. The
    // game object has not been moved, so world and sprite bounds agree.
    const AABB bounds = Bounds(renderer);
    EXPECT_EQ(sprite->CalculateBounds(0, 0).m_Center, bounds.m_Center);
    EXPECT_EQ(sprite->CalculateBounds(0, 0).m_Extent, bounds.m_Extent);
    EXPECT_FALSE(renderer.IsBoundsDirty());

    // Setting the same sprite must not cause needless bounds work, while removing it must, since
    // the bounds then shrink to zero.
    renderer.SetSprite(sprite);
    EXPECT_FALSE(renderer.IsBoundsDirty()) << "the same sprite again";
    renderer.SetSprite(PPtr<Sprite>());
    EXPECT_TRUE(renderer.IsBoundsDirty());
    EXPECT_EQ(Vector3f(0, 0, 0), Bounds(renderer).m_Extent);
}

TEST_F(SpriteRendererTest, TheBlockCarriesTheSpriteTextureAndItsTexelSize)
{
    Texture2D* texture = MakeTexture(64, 32);
    SpriteRenderer& renderer = MakeRenderer(MakeSprite(texture));
    ShaderPropertyBlock* block = renderer.GetCustomProperties();
    ASSERT_NE(nullptr, block);
    const float* texel = block->GetVector(FastPropertyName("_MainTex_TexelSize"));
    ASSERT_NE(nullptr, texel);
    // The order is one over width, one over height, width, height.
    EXPECT_EQ(Vector4f(1.0f / 64.0f, 1.0f / 32.0f, 64.0f, 32.0f), Vector4f(texel[0], texel[1], texel[2], texel[3]));
    SpriteBlockDevice recorder;
    SetGfxDevice(&recorder);
    EXPECT_TRUE(renderer.Render(0, ChannelAssigns()));
    EXPECT_EQ(std::vector<uint32_t>{texture->GetSecondaryTextureID()}, recorder.appliedTextures);
    EXPECT_EQ(1u, recorder.draws.size());
    const uint32_t withTexture = block->GetHash();

    // A sprite without a texture replaces both entries in place.
    renderer.SetSprite(MakeSprite(nullptr));
    // Still two entries: the texture and its texel size are overwritten, not removed or added a
    // second time. The block pointer stays valid, but the vector is fetched again.
    EXPECT_EQ(2u, block->GetEntries().size());
    texel = block->GetVector(FastPropertyName("_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Vector4f(texel[0], texel[1], texel[2], texel[3]));
    EXPECT_NE(withTexture, block->GetHash());
    EXPECT_TRUE(renderer.Render(0, ChannelAssigns()));
    // The recorder keeps the IDs of both renders, the second being 0 for the sprite without a
    // texture.
    EXPECT_EQ((std::vector<uint32_t>{texture->GetSecondaryTextureID(), 0}), recorder.appliedTextures);
    SetGfxDevice(&device);

    // A "_MainTex" of another shape is reported and kept.
    SpriteRenderer& other = MakeRenderer();
    // The name is already taken by a float, so the sprite's texture cannot be stored under it. The
    // caller's value must survive and the conflict must be logged.
    ShaderPropertyBlock floats;
    floats.SetFloat(FastPropertyName("_MainTex"), 3.0f);
    other.SetPropertyBlock(floats);
    LogCapture log;
    other.SetSprite(MakeSprite(texture));
    EXPECT_NE(std::string::npos, log.Text().find("The material property is different from already stored property."));
    ASSERT_NE(nullptr, other.GetCustomProperties()->GetFloat(FastPropertyName("_MainTex")));
    EXPECT_EQ(3.0f, *other.GetCustomProperties()->GetFloat(FastPropertyName("_MainTex")));
}

TEST_F(SpriteRendererTest, AMirroredSpriteKeepsNormalCulling)
{
    SpriteRenderer& renderer = MakeRenderer(MakeSprite(nullptr));
    renderer.GetGameObject().GetTransform()->SetLocalScale(Vector3f(-1, 1, 1));
    // The transform type is brought up to date along with the bounds, so they are asked for before
    // each check.
    Bounds(renderer);
    // The mask keeps the low three bits. They must read 2 for the scale (-1, 1, 1) and for (1, 1,
    // 1) alike.
    EXPECT_EQ(2, renderer.GetTransformType() & 7) << "never mirrored, always non-uniform";
    renderer.GetGameObject().GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    Bounds(renderer);
    EXPECT_EQ(2, renderer.GetTransformType() & 7);
}

TEST_F(SpriteRendererTest, TheColourIsMadeLinearInALinearProjectAboveOneToo)
{
    struct Row
    {
        // With 0 the colour is packed as it stands: 0.5 * 255 + 0.5 = 128. With 1 the red, green
        // and blue parts are made linear first.
        int colorSpace;
        ColorRGBA color;
        ColorRGBA32 expected;
    } const rows[] = {
        {0, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(128, 128, 128, 128)},
        // 0.214 * 255 + 0.5 truncates to 55; alpha stays as it is.
        {1, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(55, 55, 55, 128)},
        // 2 ^ 2.2 packs to 255; 0.02 / 12.92 to 0.
        {1, ColorRGBA(2.0f, 0.02f, 1.0f, 1.0f), ColorRGBA32(255, 0, 255, 255)},
    };
    Sprite* sprite = MakeSprite(nullptr);
    SpriteRenderer& renderer = MakeRenderer(sprite);
    for (const Row& row : rows)
    {
        // The scope ends with each row, so the colour space does not carry over to the next.
        ColorSpaceScope scope(row.colorSpace);
        renderer.SetColor(row.color);
        device.draws.clear();
        ASSERT_TRUE(renderer.Render(0, ChannelAssigns()));
        ASSERT_EQ(1u, device.draws.size());
        EXPECT_EQ(row.expected.AsWord(), FirstColor(device.draws[0]).AsWord()) << "colour space " << row.colorSpace;
        // The batch path writes its own vertices, so it is checked separately against the same
        // bytes. Clearing the list makes draw 0 the batched one.
        device.draws.clear();
        DrawBatch({Instance(renderer)});
        ASSERT_EQ(1u, device.draws.size());
        EXPECT_EQ(row.expected.AsWord(), FirstColor(device.draws[0]).AsWord()) << "batched, colour space " << row.colorSpace;
    }
    // Ties the 0.214 used in the row above to the conversion function itself.
    EXPECT_NEAR(0.214f, GammaToLinearSpace(0.5f), 0.0005f);
}

TEST_F(SpriteRendererTest, GroupsStopAtTheIndexLimitAndALargeSpriteIsAGroupAlone)
{
    Sprite* quad = MakeSprite(nullptr);
    std::vector<BatchInstance> instances;
    // Each quad adds 6 indices. 341 of them make 2046, and one more would make 2052, which no
    // longer fits the group. The remaining 401 - 341 = 60 form the second draw.
    for (int i = 0; i < 401; ++i)
        instances.push_back(Instance(MakeRenderer(quad), Vector3f(float(i), 0, 0)));
    DrawBatch(instances);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(341u * 6u, device.draws[0].indices.size()) << "341 sprites of 6 indices: 2046";
    EXPECT_EQ(60u * 6u, device.draws[1].indices.size());
    // Read before the next batch is drawn, as it covers the two groups made so far.
    EXPECT_EQ(2, device.GetFrameStats().dynamicBatch.batches);

    // 500 quads: 3000 indices.
    Sprite* large = MakeSprite(nullptr, 500);
    device.draws.clear();
    // The large sprite exceeds the limit on its own but is still drawn whole. It also splits its
    // neighbours: one quad before it, then the 3000 indices, then two quads together, so the order
    // of the instances is kept.
    DrawBatch({instances[0], Instance(MakeRenderer(large)), instances[1], instances[2]});
    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(6u, device.draws[0].indices.size());
    EXPECT_EQ(3000u, device.draws[1].indices.size());
    EXPECT_EQ(12u, device.draws[2].indices.size());
}

TEST_F(SpriteRendererTest, TwoTexturesInterleavedAreEachDrawnWithTheirOwn)
{
    SpriteBlockDevice recorder;
    SetGfxDevice(&recorder);
    Texture2D* first = MakeTexture(8, 8);
    Texture2D* second = MakeTexture(16, 16);
    Sprite* a = MakeSprite(first);
    Sprite* b = MakeSprite(second);
    // Shares its texture with the first sprite but is not in the batch, which shows that the fence
    // is kept by sprite and not by texture.
    Sprite* idle = MakeSprite(first);
    // The order a, a, b, a, b, b gives four groups: aa, b, a, bb. Equal textures are merged only
    // where they are adjacent, since sorting them would change what is drawn on top.
    DrawBatch({Instance(MakeRenderer(a)), Instance(MakeRenderer(a)), Instance(MakeRenderer(b)), Instance(MakeRenderer(a)),
               Instance(MakeRenderer(b)), Instance(MakeRenderer(b))});
    const uint32_t firstID = first->GetSecondaryTextureID();
    const uint32_t secondID = second->GetSecondaryTextureID();
    EXPECT_EQ((std::vector<uint32_t>{firstID, secondID, firstID, secondID}), recorder.appliedTextures);
    // The n-th block is applied after exactly n earlier draws, counting from zero, so no group is
    // drawn with the texture of the one before it.
    EXPECT_EQ((std::vector<size_t>{0, 1, 2, 3}), recorder.drawsBeforeBlock) << "each group under its own block";
    ASSERT_EQ(4u, recorder.draws.size());
    EXPECT_EQ(12u, recorder.draws[0].indices.size());
    EXPECT_EQ(6u, recorder.draws[1].indices.size());
    EXPECT_EQ(12u, recorder.draws[3].indices.size());
    EXPECT_TRUE(a->IsDrawFencePending());
    EXPECT_TRUE(b->IsDrawFencePending());
    EXPECT_FALSE(idle->IsDrawFencePending()) << "only batched sprites are stamped";
    // Four groups move the counter from 7 to 11.
    EXPECT_EQ(11u, recorder.nextFence) << "one fence per group";
    SetGfxDevice(&device);
}
} // namespace
