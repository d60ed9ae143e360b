/*
 * Checks what scripts see of textures, render textures, sprites and sprite renderers, and which
 * exceptions they get for refused requests. Tests make native objects through the fixture, wrap
 * them, call the managed classes TextureCalls, SpriteCalls and RendererCalls, and compare the
 * answers with the native state. Textures made by scripts are remembered by ID and destroyed in
 * TearDown. Where a refusal is also logged, a BindingsLogRecorder captures the entries so that the
 * test can require them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/RenderingTestClasses.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Textures/Tests/SpriteTestSupport.h"

using namespace BindingsTest;

namespace
{
const char* const kNotReadable =
    "ZolvaEngine.ZolvaException: Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
    "the texture readable in the Texture Import Settings.";

// Builds the full text that Describe returns, by replacing the two characters of "%s" with the
// texture's name.
std::string NotReadableMessage(const char* name)
{
    std::string text = kNotReadable;
    return text.replace(text.find("%s"), 2, name);
}

// Passing null for the output list asks for the count alone.
int LiveTextureCount()
{
    return Object::FindObjectsOfType(kTexture2DClassID, nullptr, false);
}

// Builds a managed Color array. The elements are written through ColorRGBA, so its size and layout
// must match the managed struct.
ScriptingArray* ColorArray(const std::vector<ColorRGBA>& colors)
{
    ScriptingClass* klass = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Color");
    ScriptingArray* array = ScriptingArrayNew(klass, sizeof(ColorRGBA), int(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        *static_cast<ColorRGBA*>(ScriptingArrayElementAddress(array, int(i), sizeof(ColorRGBA))) = colors[i];
    return array;
}

// Sprites and textures made by the test or by scripts; what scripts made is destroyed here too.
class TextureBindingsTest : public SpriteTest
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Created)
            DestroySingleObject(Object::IDToPointer(id, 0));
        // The base class cleans up last, once the script-made textures are gone.
        SpriteTest::TearDown();
    }

    // Unwraps a texture that a script made and records its ID for TearDown. A null native pointer
    // is passed on without being recorded, so the caller has to check for it.
    Texture2D* Created(ScriptingObject* wrapper)
    {
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(wrapper));
        if (texture != nullptr)
            m_Created.push_back(texture->GetInstanceID());
        return texture;
    }

    Texture2D* Create(int width, int height)
    {
        return Created(CallOk("TextureCalls", "Create", {&width, &height}));
    }

    Texture2D* Readable(int width, int height, bool mipMaps, const char* name)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, mipMaps ? kTexInitMipMaps : 0, 1));
        texture->SetName(name);
        return texture;
    }

    std::vector<InstanceID> m_Created;
};
}

TEST_F(TextureBindingsTest, NewTextureIsARGB32WithMipMapsInSRGB)
{
    Texture2D* texture = Create(32, 32);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(texture->GetStoredColorSpace(), 1) << "not linear";
    EXPECT_TRUE(texture->GetIsReadable());
    ScriptingObject* wrapper = Wrap(texture);
    EXPECT_EQ(Value<int>("TextureCalls", "Width", {wrapper}), 32);
    EXPECT_EQ(Value<int>("TextureCalls", "Height", {wrapper}), 32);

    int width = 8, height = 4, format = kTexFormatRGBA32;
    // A managed bool argument is read through its address as a single byte, hence uint8_t.
    uint8_t mipmap = 0;
    Texture2D* plain = Created(CallOk("TextureCalls", "CreateWith", {&width, &height, &format, &mipmap}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_FALSE(plain->HasMipMap());
}

// The texture's own check logs why; the script gets the exception and no texture stays behind.
TEST_F(TextureBindingsTest, RefusedCreationLeavesNoTexture)
{
    struct Case
    {
        int width, height, format;
    };
    // Each row has one bad value: a width of 16385, format 999 and a width of -1.
    const Case cases[] = {{16385, 4, kTexFormatARGB32}, {4, 4, 999}, {-1, 4, kTexFormatARGB32}};
    // Copied, not bound by const reference: the arguments are passed as void*, which a pointer to
    // a const member does not convert to.
    for (Case c : cases)
    {
        const int before = LiveTextureCount();
        uint8_t mipmap = 1;
        // Made anew for each case, so that entries from an earlier refusal cannot satisfy the
        // check below.
        BindingsLogRecorder recorder;
        ScriptingException* exception = nullptr;
        Call("TextureCalls", "CreateWith", {&c.width, &c.height, &c.format, &mipmap}, &exception);
        EXPECT_EQ(Describe(exception), "ZolvaEngine.ZolvaException: Failed to create texture because of invalid parameters.")
            << c.width << "x" << c.height << " format " << c.format;
        EXPECT_FALSE(recorder.entries.empty()) << "the texture logs its own refusal";
        EXPECT_EQ(LiveTextureCount(), before);
    }
}

TEST_F(TextureBindingsTest, UnreadableTextureRaisesWithItsName)
{
    Texture2D* texture = Readable(4, 4, false, "Locked");
    texture->SetIsReadable(false);
    ScriptingObject* wrapper = Wrap(texture);
    // The coordinates are valid, so the exception can only come from the missing readability.
    // Reading a pixel and applying changes raise the same text.
    float u = 0.5f, v = 0.5f;
    ScriptingException* exception = nullptr;
    Call("TextureCalls", "Bilinear", {wrapper, &u, &v}, &exception);
    EXPECT_EQ(Describe(exception), NotReadableMessage("Locked"));
    Call("TextureCalls", "Apply", {wrapper}, &exception);
    EXPECT_EQ(Describe(exception), NotReadableMessage("Locked"));
}

TEST_F(TextureBindingsTest, ApplyThatDropsReadabilityRefusesLaterWrites)
{
    Texture2D* texture = Readable(2, 2, false, "Painted");
    ScriptingObject* wrapper = Wrap(texture);
    const std::vector<ColorRGBA> red(4, ColorRGBA(1, 0, 0, 1));
    // Four colours fill the 2 x 2 texture. The same call succeeds here and raises below, so the
    // difference is the readability that ApplyWith dropped in between.
    CallOk("TextureCalls", "SetAll", {wrapper, ColorArray(red)});
    uint8_t updateMipmaps = 0, makeNoLongerReadable = 1;
    const size_t uploads = device.uploads.size();
    CallOk("TextureCalls", "ApplyWith", {wrapper, &updateMipmaps, &makeNoLongerReadable});
    // The pixels must reach the device in the same call that gives up readability, since scripts
    // cannot write or apply them afterwards.
    EXPECT_GT(device.uploads.size(), uploads);
    EXPECT_FALSE(texture->GetIsReadable());

    ScriptingException* exception = nullptr;
    Call("TextureCalls", "SetAll", {wrapper, ColorArray(red)}, &exception);
    EXPECT_EQ(Describe(exception), NotReadableMessage("Painted"));
}

// A level's block is the texture's size shifted by the level, at least one pixel a side.
TEST_F(TextureBindingsTest, SetPixelsOfALevelWritesThatLevelsSize)
{
    Texture2D* texture = Readable(16, 4, true, "Levels");
    ScriptingObject* wrapper = Wrap(texture);
    struct Case
    {
        int level, width, height;
    };
    // 16 x 4 shifted by 3 is 2 x 0, and the zero side is raised to 1, which gives 2 x 1. By level
    // 4 both sides are 1.
    const Case cases[] = {{0, 16, 4}, {1, 8, 2}, {2, 4, 1}, {3, 2, 1}, {4, 1, 1}};
    for (Case c : cases)
    {
        const std::vector<ColorRGBA> colors(size_t(c.width * c.height), ColorRGBA(0, 1, 0, 1));
        CallOk("TextureCalls", "SetLevel", {wrapper, ColorArray(colors), &c.level});
        std::vector<ColorRGBA32> pixels(colors.size());
        ASSERT_TRUE(texture->GetPixels(0, 0, c.width, c.height, c.level, pixels.data(), 0)) << "level " << c.level;
        for (const ColorRGBA32& pixel : pixels)
            EXPECT_EQ(pixel, ColorRGBA32(0, 255, 0, 255)) << "level " << c.level;
    }
    // One colour too few for level 3's 2 x 1 block: the texture refuses it.
    BindingsLogRecorder recorder;
    int level = 3;
    // CallOk, because a wrong colour count raises nothing in the script: the refusal shows only in
    // the log.
    CallOk("TextureCalls", "SetLevel", {wrapper, ColorArray({ColorRGBA(0, 0, 1, 1)}), &level});
    EXPECT_FALSE(recorder.entries.empty());
}

TEST_F(TextureBindingsTest, BilinearReadOfAReadableTexture)
{
    Texture2D* texture = Readable(2, 1, false, "Ramp");
    const ColorRGBA32 pixels[] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255)};
    texture->SetPixels32(0, pixels, 2);
    float u = 0.5f, v = 0.5f;
    const ColorRGBA color = Value<ColorRGBA>("TextureCalls", "Bilinear", {Wrap(texture), &u, &v});
    // Compared with the native read at the same coordinates, so this tests that the binding passes
    // them and the colour through, not the filtering itself.
    EXPECT_EQ(color, texture->GetPixelBilinear(0, 0.5f, 0.5f));
}

TEST_F(TextureBindingsTest, RenderTextureSizeIsItsOwn)
{
    RenderTexture* target = Make<RenderTexture>(kRenderTextureClassID);
    target->SetWidth(300);
    target->SetHeight(200);
    // The same managed Width and Height calls serve Texture2D above, so they must answer for the
    // actual class of the texture.
    EXPECT_EQ(Value<int>("TextureCalls", "Width", {Wrap(target)}), 300);
    EXPECT_EQ(Value<int>("TextureCalls", "Height", {Wrap(target)}), 200);
}

TEST_F(TextureBindingsTest, SpriteGeometry)
{
    Texture2D* texture = Readable(64, 32, false, "Atlas");
    StoredSprite stored;
    // The sprite's rectangle and its place in the texture have different origins, (8, 4) and (16,
    // 8), so a getter that returned the wrong one would fail.
    stored.rect = Rectf(8, 4, 16, 12);
    stored.border = Vector4f(2, 3, 4, 5);
    stored.pixelsToUnits = 32.0f;
    stored.texture = PPtr<Texture2D>(texture);
    stored.textureRect = Rectf(16, 8, 16, 12);
    Sprite* sprite = LoadSprite(stored);
    ScriptingObject* wrapper = Wrap(sprite);

    EXPECT_TRUE(SameFloats(Value<Rectf>("SpriteCalls", "SpriteRect", {wrapper}), stored.rect));
    EXPECT_TRUE(SameFloats(Value<Rectf>("SpriteCalls", "TextureRect", {wrapper}), stored.textureRect));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "Border", {wrapper}), stored.border));
    EXPECT_EQ(Value<float>("SpriteCalls", "PixelsPerUnit", {wrapper}), 32.0f);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("SpriteCalls", "Texture", {wrapper})), texture);
    // The minimum size is the sum of opposite borders: 2 + 4 = 6 wide and 3 + 5 = 8 high. It stays
    // in pixels and is not divided by the 32 pixels per unit.
    EXPECT_TRUE(SameFloats(Value<Vector2f>("SpriteCalls", "MinSize", {wrapper}), Vector2f(6, 8)));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "OuterUV", {wrapper}), sprite->GetOuterUV()));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "InnerUV", {wrapper}), sprite->GetInnerUV()));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "Padding", {wrapper}), sprite->GetPadding()));
}

TEST_F(TextureBindingsTest, SpriteWithoutTextureUsesTheWholeUnitSquare)
{
    StoredSprite stored;
    stored.rect = Rectf(0, 0, 10, 10);
    ScriptingObject* wrapper = Wrap(LoadSprite(stored));
    EXPECT_EQ(CallOk("SpriteCalls", "Texture", {wrapper}), nullptr);
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "OuterUV", {wrapper}), Vector4f(0, 0, 1, 1)));
    EXPECT_TRUE(SameFloats(Value<Vector4f>("SpriteCalls", "InnerUV", {wrapper}), Vector4f(0, 0, 1, 1)));
}

// Packed along its outline (packing bits 01), a sprite has no texture rectangle to give.
TEST_F(TextureBindingsTest, TightlyPackedSpriteHasNoTextureRect)
{
    struct Case
    {
        uint32_t settings;
        bool refused;
    };
    // Only the two lowest bits count. 1 is binary 01 and refused; 3 is 11 and allowed; 5 is 101,
    // whose low bits are again 01, so it is refused although a higher bit is set.
    const Case cases[] = {{0u, false}, {1u, true}, {3u, false}, {5u, true}};
    for (Case c : cases)
    {
        StoredSprite stored;
        stored.settingsRaw = c.settings;
        stored.textureRect = Rectf(1, 2, 3, 4);
        ScriptingException* exception = nullptr;
        Call("SpriteCalls", "TextureRect", {Wrap(LoadSprite(stored))}, &exception);
        EXPECT_EQ(Describe(exception),
                  c.refused ? "ZolvaEngine.ZolvaException: Sprite is not rectangle-packed. TextureRect is invalid." : "<none>")
            << "settings " << c.settings;
    }
}

TEST_F(TextureBindingsTest, DestroyedSpriteRaisesTheNullReference)
{
    StoredSprite stored;
    Sprite* sprite = LoadSprite(stored);
    // The wrapper has to be made before the sprite is destroyed; it then stands for a script still
    // holding a dead reference.
    ScriptingObject* wrapper = Wrap(sprite);
    DestroySingleObject(sprite);
    ScriptingException* exception = nullptr;
    Call("SpriteCalls", "MinSize", {wrapper}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
}

// The sprite is swapped by reference (null clears it); the tint is only stored, for drawing.
TEST_F(TextureBindingsTest, SpriteRendererSpriteAndTint)
{
    StoredSprite stored;
    stored.rect = Rectf(0, 0, 16, 16);
    stored.positions = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0)};
    stored.indices = {0, 1, 2};
    // Both sprites come from the same data and differ only in identity, so the getter must follow
    // the reference itself to tell them apart.
    Sprite* first = LoadSprite(stored);
    Sprite* second = LoadSprite(stored);
    GameObject* gameObject = CreateGameObject("Shown", "SpriteRenderer", nullptr);
    auto* renderer = static_cast<SpriteRenderer*>(gameObject->QueryComponentByType(kSpriteRendererClassID));
    ASSERT_NE(renderer, nullptr);
    ScriptingObject* wrapper = Wrap(renderer);
    EXPECT_EQ(CallOk("RendererCalls", "GetSprite", {wrapper}), nullptr);

    CallOk("RendererCalls", "SetSprite", {wrapper, Wrap(first)});
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("RendererCalls", "GetSprite", {wrapper})), first);
    CallOk("RendererCalls", "SetSprite", {wrapper, Wrap(second)});
    EXPECT_EQ(ScriptingObjectGetCachedPtr(CallOk("RendererCalls", "GetSprite", {wrapper})), second);

    AABB world;
    // Reading the world bounds brings them up to date and clears the dirty flag. Without this step
    // the check after SetColor could not tell whether the tint had set it.
    renderer->GetWorldAABB(world);
    ASSERT_FALSE(renderer->IsBoundsDirty());
    const int slots = renderer->GetMaterialCount();
    // The renderer may have no material slots, so the first material is read, and compared below,
    // only if there is one.
    const InstanceID material = slots > 0 ? renderer->GetMaterial(0).GetInstanceID() : 0;
    ColorRGBA tint(0.0f, 0.0f, 1.0f, 0.5f);
    CallOk("RendererCalls", "SetColor", {wrapper, &tint});
    EXPECT_EQ(renderer->GetColor(), tint);
    EXPECT_FALSE(renderer->IsBoundsDirty()) << "a tint changes no bounds";
    ASSERT_EQ(renderer->GetMaterialCount(), slots) << "nor materials";
    if (slots > 0)
    {
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), material);
    }

    CallOk("RendererCalls", "SetSprite", {wrapper, nullptr});
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), 0);
    EXPECT_EQ(CallOk("RendererCalls", "GetSprite", {wrapper}), nullptr);
    // Unlike a tint, a change of sprite invalidates the bounds. The flag was clear after the tint,
    // so it was set by this last call.
    EXPECT_TRUE(renderer->IsBoundsDirty());
    DestroyObjectImmediately(gameObject, false);
}
