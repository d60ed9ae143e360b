/*
 * Checks the path a PolygonCollider2D holds after it joins an object that has a SpriteRenderer,
 * once with a sprite and once without. The fixture sets a recording graphics device and the
 * outline hook before each test, and builds the texture, sprite and renderer in code. Each test
 * adds the renderer before the collider and reads the path straight after, with nothing in between
 * to refresh the outline. TearDown undoes the set-up and clears the device last.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <algorithm>

#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Textures/Tests/SpriteTestSupport.h"

namespace
{
// Polygon colliders beside sprite renderers, with the outline hook the player installs.
class SpriteOutlineColliderTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        Collider2DRendererHooks hooks;
        hooks.generateSpriteOutline = &GenerateSpriteRendererOutline;
        SetCollider2DRendererHooks(hooks);
    }
    void TearDown() override
    {
        // A default-constructed hook set replaces the one from SetUp, so the outline function does
        // not stay installed for other fixtures in the same process.
        SetCollider2DRendererHooks(Collider2DRendererHooks());
        Physics2DTest::TearDown();
        // The texture and sprite are destroyed while the device is still set, and only after the
        // base class has torn down.
        for (InstanceID id : m_Assets)
            DestroySingleObject(Object::IDToPointer(id, 0));
        // The device is a member of the fixture, so the global pointer must be dropped before the
        // fixture itself is destroyed.
        SetGfxDevice(nullptr);
    }

    // A 16 x 16 texture, opaque over [4, 12) x [2, 10), as a sprite of the whole texture at
    // 16 pixels per unit with its pivot in the middle.
    Sprite* MakeSquareSprite()
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(texture->GetInstanceID());
        EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
        std::vector<ColorRGBA32> pixels(256);
        // Pixels are stored row by row: the first opaque one, (4, 2), has index 2 * 16 + 4 = 36.
        // In all 8 * 8 = 64 of the 256 are opaque.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y * 16 + x)] = ColorRGBA32(255, 255, 255, x >= 4 && x < 12 && y >= 2 && y < 10 ? 255 : 0);
        texture->SetPixels32(0, pixels.data(), int64_t(pixels.size()));
        StoredSprite stored;
        stored.rect = Rectf(0.0f, 0.0f, 16.0f, 16.0f);
        stored.pixelsToUnits = 16.0f;
        stored.texture = texture;
        stored.textureRect = stored.rect;
        auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(sprite->GetInstanceID());
        // The sprite is filled by reading back serialised fields, then awakened, as a loaded one
        // would be.
        ReadObject<NativeStreamReader>(WriteFields(stored), *sprite);
        sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return sprite;
    }

    SpriteRenderer* AddSpriteRenderer(GameObject& gameObject, Sprite* sprite)
    {
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, kSpriteRendererClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, renderer);
        renderer->SetSprite(sprite);
        return renderer;
    }

private:
    RecordingTextureDevice m_Device;
    // IDs of the textures and sprites made by the test, noted as soon as each is produced so that
    // TearDown finds them even after a failed expectation.
    std::vector<InstanceID> m_Assets;
};

TEST_F(SpriteOutlineColliderTest, APolygonColliderTakesItsSpritesOutline)
{
    Sprite* sprite = MakeSquareSprite();
    GameObject* drawn = MakeObject("Drawn", Vector3f(0.0f, 0.0f, 0.0f));
    AddSpriteRenderer(*drawn, sprite);
    AddBody(*drawn);
    auto* polygon = AddCollider<PolygonCollider2D>(*drawn, kPolygonCollider2DClassID);

    SpriteOutlinePaths expected;
    // The direct call gives the reference path. The comparison below is exact, point for point, so
    // it holds only while the hook's outline comes out the same as this call's.
    sprite->GenerateOutline(200, 1, expected, 0, 0.25f);
    ASSERT_EQ(1u, expected.size());
    ASSERT_EQ(1, polygon->GetPolygon().GetPathCount());
    EXPECT_EQ(expected[0], polygon->GetPolygon().GetPath(0));
    // The opaque square spans x in [-4, 4] and y in [-6, 2] pixels around the pivot; the outline
    // encloses it without cutting into it, a few pixels out at most.
    Vector2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
    // The bounds start inverted, so the first point replaces both corners.
    for (const Vector2f& point : polygon->GetPolygon().GetPath(0))
    {
        low = Vector2f(std::min(low.x, point.x), std::min(low.y, point.y));
        high = Vector2f(std::max(high.x, point.x), std::max(high.y, point.y));
    }
    // Three pixels are 0.1875 units, so low.x may lie in [-0.4375, -0.25] and high.y in [0.125,
    // 0.3125]. The square sits off centre in y, so a vertically flipped outline would fail.
    const float pixel = 1.0f / 16.0f;
    EXPECT_TRUE(low.x <= -0.25f && low.x >= -0.25f - 3 * pixel) << low.x;
    EXPECT_TRUE(high.x >= 0.25f && high.x <= 0.25f + 3 * pixel) << high.x;
    EXPECT_TRUE(low.y <= -0.375f && low.y >= -0.375f - 3 * pixel) << low.y;
    EXPECT_TRUE(high.y >= 0.125f && high.y <= 0.125f + 3 * pixel) << high.y;
    EXPECT_FALSE(polygon->GetFixtures().empty()) << "the outline became the collider's shape";
}

TEST_F(SpriteOutlineColliderTest, WithoutASpriteThePolygonKeepsItsDefaultShape)
{
    GameObject* empty = MakeObject("Empty", Vector3f(0.0f, 0.0f, 0.0f));
    // The renderer is present but has no sprite, so there is nothing to outline.
    AddSpriteRenderer(*empty, nullptr);
    auto* polygon = AddCollider<PolygonCollider2D>(*empty, kPolygonCollider2DClassID);
    ASSERT_EQ(1, polygon->GetPolygon().GetPathCount());
    EXPECT_EQ(5u, polygon->GetPolygon().GetPath(0).size()) << "the default pentagon";
}
} // namespace
