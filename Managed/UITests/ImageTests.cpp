/*
 * Checks how a UI image turns its sprite and settings into vertices, layout sizes and hit tests.
 * Native code builds textures and sprites, and the managed ImageScenarios methods apply them to an
 * image and report back, mostly as text compared with literal strings. The fixture records the
 * assets it makes by instance ID and destroys them after the test. A test usually makes a texture,
 * wraps it in a sprite, assigns that to an image, configures the image and then reads its mesh.
 * Rects here use 100 reference pixels per unit, so a sprite at 100 pixels per unit maps one pixel
 * to one unit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Tests/StoredSprite.h"
#include "Runtime/Textures/Texture2D.h"

using namespace UITest;

namespace
{
// These values go to the managed Configure as plain ints, so a changed number selects another type
// without any compile error.
enum ImageType
{
    kSimple = 0,
    kSliced = 1,
    kTiled = 2,
    kFilled = 3
};

// Passed as plain ints too. The method decides which origins are valid, so the tables below always
// pair a method with an origin.
enum FillMethodNumber
{
    kHorizontal = 0,
    kVertical = 1,
    kRadial90 = 2,
    kRadial180 = 3,
    kRadial360 = 4
};

// Images on rect transforms outside any canvas (100 reference pixels per unit), over sprites made
// from code: whole textures, a bordered one, one with transparent padding, and a wide one.
class ImageTest : public GraphicTest
{
protected:
    // Walks the list backwards so that a sprite goes before the texture it refers to, since the
    // texture was recorded first.
    void TearDown() override
    {
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        {
            // Looking the ID up again skips an asset that is already gone, where a stored raw
            // pointer would dangle.
            if (Object* asset = FindLiveObject(*it))
                DestroyObjectImmediately(asset, false);
        }
    }

    // An ARGB texture whose left half is transparent.
    Texture2D* Texture(int width, int height, bool readable = true)
    {
        // Value arguments are passed by address, as Mono's invoke convention wants, while managed
        // objects are passed as they are.
        ScriptingObject* wrapper = CallOk("ImageScenarios", "HalfTransparent", {&width, &height, &readable});
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(wrapper));
        m_Assets.push_back(texture->GetInstanceID());
        return texture;
    }

    // The sprite of the whole rect of the texture, inset by padding on every side.
    ScriptingObject* MakeSprite(Texture2D* texture, Rectf rect, Vector4f border = Vector4f(0, 0, 0, 0), float pixelsPerUnit = 100.0f,
                                float padding = 0.0f)
    {
        // The sprite gets its data through serialization: the stored fields are written to a
        // stream and read into a blank Sprite, which lets a test choose the border, the padding
        // and the pixels per unit freely.
        StoredSprite stored;
        stored.rect = rect;
        stored.border = border;
        stored.pixelsToUnits = pixelsPerUnit;
        stored.texture = PPtr<Texture2D>(texture);
        // Padding comes off both sides, hence the factor 2: a 64 x 64 rect with padding 8 keeps
        // the 48 x 48 part starting at 8,8.
        stored.textureRect = Rectf(rect.x + padding, rect.y + padding, rect.width - 2 * padding, rect.height - 2 * padding);
        stored.textureRectOffset = Vector2f(padding, padding);
        auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ReadObject(*sprite, WriteFields(stored), false);
        // Comes after the read, so that the sprite wakes with its fields already filled in.
        sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Assets.push_back(sprite->GetInstanceID());
        return Wrap(sprite);
    }

    // A test image of the given size; pivot (0, 0) puts its rect at the origin.
    MadeGraphic Image(float width, float height, bool cornerPivot = true)
    {
        // With cornerPivot a 100 x 50 image spans 0..100 by 0..50. Without it the pivot stays
        // central and a 100 x 100 image spans -50..50 on both axes, which the aspect and alpha
        // tests rely on.
        MadeGraphic image = MakeGraphic("image", nullptr, "TestImage", {}, width, height);
        if (cornerPivot)
            image.rect->SetPivot(Vector2f(0.0f, 0.0f));
        return image;
    }

    static void SetSprite(const MadeGraphic& image, ScriptingObject* sprite, bool asOverride = false)
    {
        CallOk("ImageScenarios", "SetSprite", {image.graphic, sprite, &asOverride});
    }

    // Each call sends all three settings, so an omitted one goes out as its default here and does
    // not keep what an earlier call chose.
    static void Configure(const MadeGraphic& image, int type, bool preserveAspect = false, bool fillCenter = true)
    {
        CallOk("ImageScenarios", "Configure", {image.graphic, &type, &preserveAspect, &fillCenter});
    }

    // The text lists each vertex as "x,y u,v", and a quad runs bottom left, top left, top right,
    // bottom right.
    static std::string Build(const MadeGraphic& image) { return CallText("ImageScenarios", "Build", {image.graphic}); }
    static int QuadCount(const MadeGraphic& image) { return Unbox<int>(CallOk("ImageScenarios", "QuadCount", {image.graphic})); }
    static std::string Quad(const MadeGraphic& image, int index) { return CallText("ImageScenarios", "Quad", {image.graphic, &index}); }

    // In creation order, which TearDown depends on. Code that makes another asset must append its
    // ID here.
    std::vector<InstanceID> m_Assets;
};
} // namespace

TEST_F(ImageTest, WithoutASpriteTheImageDrawsTheBaseQuadWithTheWhiteTexture)
{
    MadeGraphic image = Image(100, 50);
    // No sprite is set yet, so the quad covers the full rect and the UVs run over the whole 0..1
    // range.
    EXPECT_EQ(Build(image), "0,0 0,0 0,50 0,1 100,50 1,1 100,0 1,0");
    Texture2D* texture = Texture(64, 64);
    EXPECT_EQ(CallText("ImageScenarios", "MainTexture", {image.graphic, Wrap(texture)}), "False True border=False");
    SetSprite(image, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(16, 16, 16, 16)));
    // Setting the sprite flips all three answers: the main texture is now the given one, no longer
    // the white one, and the 16-pixel borders are reported.
    EXPECT_EQ(CallText("ImageScenarios", "MainTexture", {image.graphic, Wrap(texture)}), "True False border=True");
}

TEST_F(ImageTest, SimpleKeepsTheSpritesOpaquePartAndSlicedWithoutBordersIsSimple)
{
    Texture2D* texture = Texture(64, 64);
    MadeGraphic image = Image(100, 100);
    // The 8 pixels of padding are 8 / 64 = 0.125 of the sprite, so on 100 units the quad is inset
    // by 12.5 on each side and the UVs run from 0.125 to 0.875.
    SetSprite(image, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(0, 0, 0, 0), 100.0f, 8.0f));
    EXPECT_EQ(Build(image), "12.5,12.5 0.125,0.125 12.5,87.5 0.125,0.875 87.5,87.5 0.875,0.875 87.5,12.5 0.875,0.125");

    SetSprite(image, MakeSprite(texture, Rectf(0, 0, 64, 64)));
    const std::string simple = Build(image);
    // With all borders zero there is nothing to slice, so the mesh must equal the simple one
    // character for character.
    Configure(image, kSliced);
    EXPECT_EQ(Build(image), simple);
    EXPECT_EQ(simple, "0,0 0,0 0,100 0,1 100,100 1,1 100,0 1,0");
}

TEST_F(ImageTest, ASlicedImageNarrowerThanItsBordersScalesThemAndCanLeaveOutItsCentre)
{
    Texture2D* texture = Texture(64, 64);
    MadeGraphic image = Image(20, 100);
    // The borders need 16 + 16 = 32 units but the image is 20 wide, so each shrinks to 16 * 20 /
    // 32 = 10. The height of 100 has room for both, so vertically they stay 16. The UVs keep 0.25
    // either way, because only positions are scaled.
    SetSprite(image, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(16, 16, 16, 16)));
    Configure(image, kSliced);
    // The centre column has no width left, yet its three quads are still emitted and counted.
    EXPECT_EQ(QuadCount(image), 9);
    EXPECT_EQ(Quad(image, 0), "0,0 0,0 0,16 0,0.25 10,16 0.25,0.25 10,0 0.25,0") << "both side borders scaled by 20 / 32";
    EXPECT_EQ(Quad(image, 4), "10,16 0.25,0.25 10,84 0.25,0.75 10,84 0.75,0.75 10,16 0.75,0.25") << "the centre column, squeezed to nothing";

    // Only the middle one of the nine quads depends on the fill-centre flag.
    Configure(image, kSliced, false, false);
    EXPECT_EQ(QuadCount(image), 8);
}

TEST_F(ImageTest, TiledRepeatsTheCentreCutsTheLastTileAndNeverDrawsMoreThanAHundredAPerAxis)
{
    Texture2D* texture = Texture(64, 64);
    // 96 / 64 = 1.5 tiles across and exactly one up, so there are two quads and the second is cut
    // at half its width.
    MadeGraphic image = Image(96, 64);
    SetSprite(image, MakeSprite(texture, Rectf(0, 0, 64, 64)));
    Configure(image, kTiled);
    EXPECT_EQ(QuadCount(image), 2);
    EXPECT_EQ(Quad(image, 1), "64,0 0,0 64,64 0,1 96,64 0.5,1 96,0 0.5,0") << "the half tile shows half the texture";

    // One unit per tile (6400 pixels per unit over 100 reference pixels): 1000 units would be a
    // thousand columns.
    MadeGraphic wide = Image(1000, 100);
    // A tile would be 64 / 6400 * 100 = 1 unit. The width would need 1000 columns, so tiles are
    // widened to 1000 / 100 = 10 units. The height needs exactly 100 rows and keeps its 1-unit
    // tiles.
    SetSprite(wide, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(0, 0, 0, 0), 6400.0f));
    Configure(wide, kTiled);
    EXPECT_EQ(QuadCount(wide), 10000) << "100 columns of 10 units by 100 rows of 1";
    EXPECT_EQ(Quad(wide, 0), "0,0 0,0 0,1 0,1 10,1 1,1 10,0 1,0");

    MadeGraphic bordered = Image(100, 100);
    // Inside the borders 100 - 32 = 68 units remain and the centre tile is 32, so 68 / 32 = 2.125
    // rounds up to 3 tiles per axis.
    SetSprite(bordered, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(16, 16, 16, 16)));
    Configure(bordered, kTiled);
    EXPECT_EQ(QuadCount(bordered), 25) << "3 x 3 centre tiles, 12 border pieces and 4 corners";
    // Leaving out the centre removes the 3 x 3 tiles: 25 - 9 = 16.
    Configure(bordered, kTiled, false, false);
    EXPECT_EQ(QuadCount(bordered), 16);
}

TEST_F(ImageTest, AFillMethodChangeResetsTheOriginAndTheAmountIsClamped)
{
    MadeGraphic image = Image(100, 100);
    // A non-zero origin is needed here, otherwise a reset to 0 could not be told from no reset.
    int origin = 2;
    CallOk("ImageScenarios", "SetOrigin", {image.graphic, &origin});
    const struct
    {
        int method;
        float amount;
        const char* expected;
    } steps[] = {{kRadial360, 1.5f, "2 1"}, {kRadial90, -1.0f, "0 0"}, {kRadial90, 0.25f, "0 0.25"}};
    // The steps share one image, so their order matters. The first keeps origin 2 because the
    // method does not change, and 1.5 clamps to 1. The second switches the method, which drops the
    // origin to 0, and -1 clamps to 0.
    for (const auto& s : steps)
    {
        int method = s.method;
        float amount = s.amount;
        EXPECT_EQ(CallText("ImageScenarios", "MethodAndAmount", {image.graphic, &method, &amount}), s.expected) << method << " " << amount;
    }
}

TEST_F(ImageTest, PreserveAspectCentresAtThePivotAndSizesFollowTheSprite)
{
    Texture2D* texture = Texture(256, 128);
    // The sprite is twice as wide as high, so in the 100 x 100 rect it keeps the width and halves
    // the height, giving -50,-25 to 50,25 around the central pivot.
    ScriptingObject* wide = MakeSprite(texture, Rectf(0, 0, 200, 100));
    MadeGraphic image = Image(100, 100, false);
    SetSprite(image, wide);
    Configure(image, kSimple, true);
    const std::string built = Build(image);
    EXPECT_EQ(built.substr(0, built.find(' ')), "-50,-25");
    EXPECT_NE(built.find("50,25"), std::string::npos) << built;

    EXPECT_EQ(CallText("ImageScenarios", "Sizes", {image.graphic}), "200x100 min 0x0 flexible -1x-1 priority 0 ppu 1");
    EXPECT_EQ(CallText("ImageScenarios", "SetNativeSize", {image.graphic}), "anchorMax=(0.5, 0.5) size=200x100");

    MadeGraphic bordered = Image(100, 100);
    // The border is left 8, bottom 4, right 16, top 12. Sliced and tiled images ask only for the
    // border sums, 8 + 16 = 24 by 4 + 12 = 16, while simple and filled ones ask for the full 64 x
    // 64.
    SetSprite(bordered, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(8, 4, 16, 12)));
    const struct
    {
        int type;
        const char* sizes;
    } types[] = {{kSimple, "64x64"}, {kSliced, "24x16"}, {kTiled, "24x16"}, {kFilled, "64x64"}};
    for (const auto& t : types)
    {
        Configure(bordered, t.type);
        const std::string sizes = CallText("ImageScenarios", "Sizes", {bordered.graphic});
        EXPECT_EQ(sizes.substr(0, sizes.find(' ')), t.sizes) << "type " << t.type;
    }

    MadeGraphic overridden = Image(100, 100);
    // At 200 pixels per unit the sprite would measure 32 x 32 if that value counted; the expected
    // size stays 64 x 64 with a ratio of 1.
    SetSprite(overridden, MakeSprite(texture, Rectf(0, 0, 64, 64), Vector4f(0, 0, 0, 0), 200.0f), true);
    EXPECT_EQ(CallText("ImageScenarios", "Sizes", {overridden.graphic}), "64x64 min 0x0 flexible -1x-1 priority 0 ppu 1")
        << "the override's own pixels per unit are not read";
    // With no sprite at all the preferred size falls to zero, but the pixels-per-unit ratio is
    // still 1.
    MadeGraphic empty = Image(100, 100);
    EXPECT_EQ(CallText("ImageScenarios", "Sizes", {empty.graphic}), "0x0 min 0x0 flexible -1x-1 priority 0 ppu 1");
}

TEST_F(ImageTest, TheAlphaTestReadsTheTextureOnlyBelowThresholdOneAndAcceptsWhatItCannotRead)
{
    // The central pivot puts x = -25 in the transparent left half of the texture and x = 25 in the
    // other half.
    MadeGraphic image = Image(100, 100, false);
    SetSprite(image, MakeSprite(Texture(64, 64), Rectf(0, 0, 64, 64)));
    const struct
    {
        float threshold;
        float x;
        bool hit;
    } cases[] = {{1.0f, -25.0f, true}, {0.5f, -25.0f, false}, {0.5f, 25.0f, true}, {0.0f, -25.0f, true}};
    // The transparent point hits at threshold 1, where nothing is sampled, misses at 0.5, and hits
    // again at 0 because an alpha equal to the threshold passes.
    for (const auto& c : cases)
    {
        float threshold = c.threshold, x = c.x, y = 0.0f;
        EXPECT_EQ(Unbox<bool>(CallOk("ImageScenarios", "AlphaHit", {image.graphic, &threshold, &x, &y})), c.hit)
            << "threshold " << c.threshold << " at " << c.x;
    }

    // Uses a texture created as not readable and the point that missed at 0.5 above, so a hit here
    // can only come from the fallback.
    MadeGraphic locked = Image(100, 100, false);
    SetSprite(locked, MakeSprite(Texture(64, 64, false), Rectf(0, 0, 64, 64)));
    LogRecorder recorder;
    float threshold = 1.0f, x = -25.0f, y = 0.0f;
    EXPECT_TRUE(Unbox<bool>(CallOk("ImageScenarios", "AlphaHit", {locked.graphic, &threshold, &x, &y})));
    EXPECT_TRUE(recorder.entries.empty()) << "the default threshold never reads the texture";
    threshold = 0.5f;
    EXPECT_TRUE(Unbox<bool>(CallOk("ImageScenarios", "AlphaHit", {locked.graphic, &threshold, &x, &y})));
    // Stops the test unless exactly one message was logged, which also keeps the index below in
    // range. The message must name the image's own component.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].instanceID, locked.behaviour->GetInstanceID());
}

TEST_F(ImageTest, ALoadPutsOutOfRangeOriginsBackToTheFirstAndClampsTheAmount)
{
    // Horizontal and vertical fills have origins 0 and 1, the radial ones 0 to 3. An origin
    // outside its range goes to 0, not to the nearest valid one: radial 180 with 4 gives 0, not 3.
    // Radial 90 with 3 is still valid and stays.
    MadeGraphic image = Image(100, 100);
    const struct
    {
        int method;
        int origin;
        float amount;
        const char* expected;
    } cases[] = {
        {kHorizontal, 2, 0.5f, "0 0.5"},
        {kVertical, 1, 1.5f, "1 1"},
        {kRadial90, 3, -1.0f, "3 0"},
        {kRadial180, 4, 0.5f, "0 0.5"},
        {kRadial360, -1, 0.5f, "0 0.5"},
    };
    for (const auto& c : cases)
    {
        int method = c.method, origin = c.origin;
        float amount = c.amount;
        EXPECT_EQ(CallText("ImageScenarios", "AfterLoad", {image.graphic, &method, &origin, &amount}), c.expected)
            << "method " << c.method << " origin " << c.origin;
    }
}

// Over a 100 x 100 rect at the origin with a sprite filling its texture, so every UV is the
// position over 100 (the scenario checks that) and only positions are listed.
TEST_F(ImageTest, TheFilledMeshTable)
{
    MadeGraphic image = Image(100, 100);
    SetSprite(image, MakeSprite(Texture(64, 64), Rectf(0, 0, 64, 64)));
    // A radial 90 fill of 0.5 stops at the diagonal, so the corner 100,0 moves to 100,100 and a
    // triangle is left. A radial 360 fill works per quadrant: 0.25 is one full quadrant, 0.5 is
    // two quads and 0.125 is half a quadrant. Origin 5 gives the same mesh as 1, as 5 modulo 4
    // does. A full amount gives the plain quad whatever the origin or direction.
    const struct
    {
        int method;
        int origin;
        float amount;
        bool clockwise;
        // Four corner positions per quad, with " | " between quads; "-" means no quad at all, as
        // for an amount of 0.0005.
        const char* quads;
    } cases[] = {
        {kHorizontal, 0, 0.25f, true, "0,0 0,100 25,100 25,0"},
        {kHorizontal, 1, 0.25f, true, "75,0 75,100 100,100 100,0"},
        {kVertical, 1, 0.5f, true, "0,50 0,100 100,100 100,50"},
        {kVertical, 0, 0.5f, true, "0,0 0,50 100,50 100,0"},
        {kRadial90, 0, 0.5f, true, "0,0 0,100 100,100 100,100"},
        {kRadial180, 0, 0.5f, true, "0,0 0,100 50,100 50,0"},
        {kRadial180, 0, 0.5f, false, "50,0 50,100 100,100 100,0"},
        {kRadial360, 0, 0.25f, true, "0,0 0,50 50,50 50,0"},
        {kRadial360, 0, 0.5f, true, "0,0 0,50 50,50 50,0 | 0,50 0,100 50,100 50,50"},
        {kRadial360, 0, 0.125f, true, "0,0 0,0 50,50 50,0"},
        {kRadial360, 1, 0.25f, true, "50,0 50,50 100,50 100,0"},
        {kRadial360, 5, 0.25f, true, "50,0 50,50 100,50 100,0"},
        {kRadial90, 2, 1.0f, true, "0,0 0,100 100,100 100,0"},
        {kRadial360, 0, 1.0f, false, "0,0 0,100 100,100 100,0"},
        {kRadial360, 0, 0.0005f, true, "-"},
        {kHorizontal, 0, 0.0005f, true, "-"},
    };
    for (const auto& c : cases)
    {
        int method = c.method, origin = c.origin;
        float amount = c.amount;
        bool clockwise = c.clockwise;
        // The same image serves every row, so all four settings are sent each time.
        CallOk("ImageScenarios", "Fill", {image.graphic, &method, &origin, &amount, &clockwise});
        EXPECT_EQ(CallText("ImageScenarios", "BuildPositions", {image.graphic}), c.quads)
            << "method " << c.method << " origin " << c.origin << " amount " << c.amount << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}
