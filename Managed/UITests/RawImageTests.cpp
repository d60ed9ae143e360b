/*
 * Checks the quad a raw image builds, its native size and the changes that mark it dirty. The
 * fixture makes textures and images through managed scenario methods, and Build returns the
 * vertices as text, with a position and a UV for each corner. A test sets up an image, changes its
 * texture, UV rect or pivot, then compares that text. Textures are remembered by instance ID so
 * that TearDown can destroy them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"

using namespace UITest;

namespace
{
// Raw images centred on their rects outside any canvas, over textures made from code.
class RawImageTest : public GraphicTest
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Textures)
        {
            // The ID is looked up again because the texture may already be gone; a raw pointer
            // kept from creation could dangle.
            if (Object* texture = FindLiveObject(id))
                DestroyObjectImmediately(texture, false);
        }
    }

    ScriptingObject* Texture(int width, int height)
    {
        bool readable = true;
        ScriptingObject* wrapper = CallOk("ImageScenarios", "HalfTransparent", {&width, &height, &readable});
        m_Textures.push_back(ScriptingObjectGetInstanceID(wrapper));
        return wrapper;
    }

    MadeGraphic RawImage(float width, float height, ScriptingObject* texture)
    {
        MadeGraphic image = MakeGraphic("raw", nullptr, "TestRawImage", {}, width, height);
        CallOk("RawImageScenarios", "SetTexture", {image.graphic, texture});
        return image;
    }

    // The floats go to the managed method by address, so they must stay alive until the call
    // returns.
    static void SetUVRect(const MadeGraphic& image, float x, float y, float width, float height)
    {
        CallOk("RawImageScenarios", "SetUVRect", {image.graphic, &x, &y, &width, &height});
    }

    static std::string Build(const MadeGraphic& image) { return CallText("RawImageScenarios", "Build", {image.graphic}); }

    std::vector<InstanceID> m_Textures;
};

TEST_F(RawImageTest, TheQuadSpansTheRectFromThePivot)
{
    MadeGraphic image = RawImage(100, 100, Texture(64, 64));
    EXPECT_EQ(Build(image), "-50,-50 0,0 -50,50 0,1 50,50 1,1 50,-50 1,0");
    image.rect->SetPivot(Vector2f(0.0f, 0.0f));
    // The UV rect is x, y, width, height: the corners run from 0.25 to 0.25 + 0.5 = 0.75 across
    // and from 0.5 to 0.5 + 0.25 = 0.75 up.
    SetUVRect(image, 0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(Build(image), "0,0 0.25,0.5 0,100 0.25,0.75 100,100 0.75,0.75 100,0 0.75,0.5");
}

TEST_F(RawImageTest, AnOddTexelCountShrinksThatAxisAndNoTexelsCountAsEven)
{
    // An odd texel count is divided by the next even number, so 65 texels high put the top edge at
    // (65 / 66 - 0.5) x 100 = 48.485. The bottom and left edges stay where they are.
    const struct
    {
        int width, height;
        float uvWidth, uvHeight;
        const char* expected;
    } rows[] = {
        // 63 texels wide: the right edge at (63 / 64 - 0.5) x 100.
        {63, 64, 1.0f, 1.0f, "-50,-50 0,0 -50,50 0,1 48.438,50 1,1 48.438,-50 1,0"},
        {64, 65, 1.0f, 1.0f, "-50,-50 0,0 -50,48.485 0,1 50,48.485 1,1 50,-50 1,0"},
        // No texel on an axis: full size there, never 0 / 0.
        {64, 64, 0.0f, 1.0f, "-50,-50 0,0 -50,50 0,1 50,50 0,1 50,-50 0,0"},
    };
    for (const auto& row : rows)
    {
        MadeGraphic image = RawImage(100, 100, Texture(row.width, row.height));
        SetUVRect(image, 0.0f, 0.0f, row.uvWidth, row.uvHeight);
        EXPECT_EQ(Build(image), row.expected) << row.width << "x" << row.height << " uv " << row.uvWidth;
    }
}

TEST_F(RawImageTest, NativeSizeShowsTheUVRectAtOneUnitATexel)
{
    // The 10 x 10 start size has to give way to 32 texels x 2 UV repeats = 64 units on each axis.
    // The upper anchor also collapses onto the lower one, so the size no longer depends on a
    // parent.
    MadeGraphic image = RawImage(10, 10, Texture(32, 32));
    SetUVRect(image, 0.0f, 0.0f, 2.0f, 2.0f);
    image.rect->SetAnchorMin(Vector2f(0.5f, 0.5f));
    image.rect->SetAnchorMax(Vector2f(1.0f, 1.0f));
    EXPECT_EQ(CallText("RawImageScenarios", "NativeSize", {image.graphic}), "(0.5, 0.5) (0.5, 0.5) (64.0, 64.0)");
    EXPECT_EQ(Build(image), "-32,-32 0,0 -32,32 0,2 32,32 2,2 32,-32 2,0");
}

TEST_F(RawImageTest, AnUnchangedTextureOrRectMarksNothing)
{
    ScriptingObject* texture = Texture(16, 16);
    MadeGraphic image = RawImage(100, 100, texture);
    Frame();
    CallOk("TextScenarios", "LogDirtyCallbacks", {image.graphic});
    CallOk("RawImageScenarios", "SetTexture", {image.graphic, texture});
    SetUVRect(image, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Take(), "-");
    CallOk("RawImageScenarios", "SetTexture", {image.graphic, Texture(8, 8)});
    SetUVRect(image, 0.0f, 0.0f, 0.5f, 1.0f);
    // A new texture marks vertices and material; a new UV rect marks vertices alone.
    EXPECT_EQ(Take(), "raw.vertices raw.material raw.vertices");
}

TEST_F(RawImageTest, WithoutATextureItDrawsWhiteAndEmitsNoVertices)
{
    MadeGraphic image = RawImage(100, 100, nullptr);
    EXPECT_EQ(CallText("RawImageScenarios", "WithoutTexture", {image.graphic, Texture(4, 4)}), "True | -");
}
} // namespace
