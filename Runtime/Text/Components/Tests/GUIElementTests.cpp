#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Components/GUILayer.h"
#include "Runtime/Text/Components/GUIText.h"
#include "Runtime/Text/Components/GUITexture.h"
#include "Runtime/Text/Components/Tests/RecordingGUIElement.h"
#include "Runtime/Text/Components/Tests/TextComponentsTestSupport.h"
#include "Runtime/Text/DrawGUITexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using TextRendering::GUIElement;
using TextRendering::GUILayer;
using TextRendering::GUIText;
using TextRendering::GUITexture;

namespace
{
// A camera with a GUI layer over a 1024 x 768 window, and elements made on demand.
class GUIElementTest : public TextComponentsTest
{
protected:
    // The window rectangle and the element set are process-wide, so the old window is saved before
    // it is replaced, and changes left in the queue are applied before the test adds its own.
    void SetUp() override
    {
        TextComponentsTest::SetUp();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        GameObject* eye = NewGameObject("Eye");
        Add<Camera>(*eye);
        m_Layer = Add<GUILayer>(*eye);
        // Elements of earlier tests are gone: their removals wait in the set.
        TextRendering::ApplyPendingGUIElementChanges();
        // The list is static, and names left by an earlier test would break the exact comparisons.
        RecordingGUIElement::Drawn().clear();
    }
    void TearDown() override
    {
        // The base goes first so that removals it causes are already queued when the next line
        // applies them.
        TextComponentsTest::TearDown();
        TextRendering::ApplyPendingGUIElementChanges();
        GetRenderManager().SetWindowRect(m_SavedWindow);
    }

    // Only z is set on the transform, because the rectangle is given directly. The element joins
    // the set through the queue and is neither drawn nor hit before the next apply.
    RecordingGUIElement* Element(const char* name, const Rectf& rect, float z, int layer = 0)
    {
        GameObject* gameObject = NewGameObject(name);
        gameObject->GetTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        gameObject->SetLayer(layer);
        auto* element = Add<RecordingGUIElement>(*gameObject);
        element->name = name;
        element->rect = rect;
        return element;
    }

    // The texture is put in m_Objects beside the other objects the tests produce directly.
    Texture2D* NewTexture(int size)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1);
        m_Objects.push_back(texture);
        return texture;
    }

    GUILayer* m_Layer = nullptr;
    Rectf m_SavedWindow;
};

// Each element's last change has to win: one is switched off and on again and must be drawn, the
// other ends switched off and must not be, although both were added in the same frame.
TEST_F(GUIElementTest, ChangesWithinOneFrameApplyInOrder)
{
    RecordingGUIElement* kept = Element("kept", Rectf(0.0f, 0.0f, 10.0f, 10.0f), 0.0f);
    RecordingGUIElement* dropped = Element("dropped", Rectf(0.0f, 0.0f, 10.0f, 10.0f), 0.0f);
    kept->SetEnabled(false);
    kept->SetEnabled(true);
    dropped->SetEnabled(false);
    m_Layer->Render();
    EXPECT_EQ(RecordingGUIElement::Drawn(), std::vector<std::string>{"kept"});
}

// The front element is created first, so drawing in order of creation would give the wrong list.
// The point (120, 120) lies in both rectangles, which leaves z to decide the hit.
TEST_F(GUIElementTest, ElementsDrawByAscendingZAndTheLargestZIsHit)
{
    Element("front", Rectf(100.0f, 100.0f, 50.0f, 50.0f), 2.0f);
    Element("back", Rectf(100.0f, 100.0f, 50.0f, 50.0f), 1.0f);
    m_Layer->Render();
    EXPECT_EQ(RecordingGUIElement::Drawn(), (std::vector<std::string>{"back", "front"}));
    auto* hit = static_cast<RecordingGUIElement*>(m_Layer->HitTestPoint(120.0f, 120.0f));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, "front");
}

// Drawing first shows that the element is in the set and seen by the camera, so the missing hit
// can only come from the layer bit that HitTestPoint takes out of the mask.
TEST_F(GUIElementTest, AnElementOnLayerTwoIsDrawnButNeverHit)
{
    Element("ignored", Rectf(100.0f, 100.0f, 50.0f, 50.0f), 0.0f, 2);
    m_Layer->Render();
    EXPECT_EQ(RecordingGUIElement::Drawn(), std::vector<std::string>{"ignored"});
    EXPECT_EQ(m_Layer->HitTestPoint(120.0f, 120.0f), nullptr);
}

TEST_F(GUIElementTest, TheRightAndTopEdgesAreOutside)
{
    Element("square", Rectf(10.0f, 10.0f, 20.0f, 20.0f), 0.0f);
    m_Layer->Render();
    const struct
    {
        float x, y;
        bool hit;
    } rows[] = {{10.0f, 10.0f, true}, {29.5f, 29.5f, true}, {30.0f, 15.0f, false}, {15.0f, 30.0f, false}, {9.5f, 15.0f, false}};
    for (const auto& row : rows)
        EXPECT_EQ(m_Layer->HitTestPoint(row.x, row.y) != nullptr, row.hit) << row.x << "," << row.y;
    // Outside the camera's viewport nothing is hit.
    EXPECT_EQ(m_Layer->HitTestPoint(-1.0f, 15.0f), nullptr);
}

// With a scale of 0 only the inset is left, moved to the middle of the window: 0.5 * 1024 - 32 is
// 480 and 0.5 * 768 - 32 is 352.
TEST_F(GUIElementTest, AGUITextureWithoutScaleCoversItsInsetCentred)
{
    GameObject* gameObject = NewGameObject("Centre");
    gameObject->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    gameObject->GetTransform()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture* texture = Add<GUITexture>(*gameObject);
    texture->SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    const Rectf rect = texture->GetScreenRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    EXPECT_FLOAT_EQ(rect.x, 480.0f);
    EXPECT_FLOAT_EQ(rect.y, 352.0f);
    EXPECT_FLOAT_EQ(rect.width, 64.0f);
    EXPECT_FLOAT_EQ(rect.height, 64.0f);
    // Without a texture it draws nothing but is still hit.
    m_Layer->Render();
    EXPECT_TRUE(m_Device.Recorded().chunkVertexCounts.empty());
    // The middle of the window lies within 480 to 544 and 352 to 416.
    EXPECT_EQ(m_Layer->HitTestPoint(512.0f, 384.0f), texture);
}

// Nine cells share a grid of 4 x 4 corners, which makes 16 vertices; a single quad has 4. The
// element draws the grid even with borders of 0, whereas the plain call does so only when given
// borders.
TEST_F(GUIElementTest, AGUITextureDrawsNineCellsAndAPlainDrawOneQuad)
{
    GameObject* gameObject = NewGameObject("Textured");
    gameObject->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUITexture* element = Add<GUITexture>(*gameObject);
    Texture2D* texture = NewTexture(4);
    element->SetTexture(texture);
    m_Layer->Render();
    DrawGUITexture(Rectf(0.0f, 0.0f, 8.0f, 8.0f), texture, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), nullptr);
    DrawGUITexture(Rectf(0.0f, 0.0f, 8.0f, 8.0f), texture, 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_EQ(m_Device.Recorded().chunkVertexCounts, (std::vector<uint32_t>{16, 4, 16}));
    EXPECT_EQ(m_Device.Recorded().draws, 3);
    // Without room in the dynamic buffer nothing is drawn.
    m_Device.Recorded().refuse = true;
    m_Layer->Render();
    // The count is still that of the three draws above, so the refused one added nothing.
    EXPECT_EQ(m_Device.Recorded().draws, 3);
}

TEST_F(GUIElementTest, DrawingANullTextureIsAnError)
{
    LogCapture log;
    // The capture has to exist before this call, or the message would not be caught.
    DrawGUITexture(Rectf(0.0f, 0.0f, 8.0f, 8.0f), nullptr, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_NE(LogCapture::Text().find("DrawGUITexture: texture is null"), std::string::npos);
    EXPECT_TRUE(m_Device.Recorded().chunkVertexCounts.empty());
}

// Covers three cases of the fallback: nothing set, only a font set, and only a material set. The
// second font carries its own default material, so a result taken from the wrong source shows up
// as a different pointer.
TEST_F(GUIElementTest, AGUITextFallsBackToTheFontMaterialAndTheBuiltInFont)
{
    StoredFont source = FixedGlyphFontSource();
    auto* ownMaterial = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(ownMaterial);
    source.defaultMaterial = PPtr<Object>(ownMaterial->GetInstanceID());
    auto* ownFont = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(ownFont);
    // The rest of the test relies on the font having loaded with its material, so a failure ends
    // the test here.
    ASSERT_TRUE(CheckedReadInto(StoreSource(source), *ownFont));
    Material* builtinMaterial = m_Font->GetDefaultMaterial().Resolve();

    GUIText* text = Add<GUIText>(*NewGameObject("Text"));
    EXPECT_EQ(text->GetFontAndMaterial(), std::make_pair(m_Font, builtinMaterial));
    text->SetFont(PPtr<Font>(ownFont));
    EXPECT_EQ(text->GetFontAndMaterial(), std::make_pair(ownFont, ownMaterial));
    // Clearing the font leaves the material as the only thing set, and it must then be paired with
    // the built-in font.
    text->SetFont(PPtr<Font>());
    text->SetMaterial(ownMaterial);
    EXPECT_EQ(text->GetFontAndMaterial(), std::make_pair(m_Font, ownMaterial));
}

TEST_F(GUIElementTest, APixelCorrectGUITextStartsOnAWholePixel)
{
    GameObject* gameObject = NewGameObject("Text");
    gameObject->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText* text = Add<GUIText>(*gameObject);
    text->SetText("ab");
    text->SetPixelOffset(Vector2f(0.4f, 0.0f));
    // The camera rectangle is not used by text, so an empty one will do.
    Rectf rect = text->GetScreenRect(Rectf());
    // floor(512.9) = 512; the upper-left anchor hangs the 10 x 12 text below the position.
    EXPECT_FLOAT_EQ(rect.x, 512.0f);
    EXPECT_FLOAT_EQ(rect.y, 384.0f - 12.0f);
    EXPECT_FLOAT_EQ(rect.width, 10.0f);
    EXPECT_FLOAT_EQ(rect.height, 12.0f);
    // Centre alignment keeps the box at the position; a lower-right anchor ends it there.
    text->SetAlignment(1);
    // The alignment shifts only the mesh while drawing, so the reported box must not move.
    EXPECT_FLOAT_EQ(text->GetScreenRect(Rectf()).x, 512.0f);
    text->SetAnchor(8);
    rect = text->GetScreenRect(Rectf());
    // The right anchor moves the box left by its width, 512 - 10, and the lower anchor raises it
    // by its height, so its bottom edge sits at 384.
    EXPECT_FLOAT_EQ(rect.x, 502.0f);
    EXPECT_FLOAT_EQ(rect.y, 384.0f);
}

// A rectangle of no width or height holds no point, since no coordinate is both at least x and
// less than x + 0.
TEST_F(GUIElementTest, AGUITextWithoutTextHasAZeroRectAndIsNeverHit)
{
    GameObject* gameObject = NewGameObject("Empty");
    gameObject->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText* text = Add<GUIText>(*gameObject);
    const Rectf rect = text->GetScreenRect(Rectf());
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.width, 0.0f);
    EXPECT_EQ(rect.height, 0.0f);
    // Applies the queued addition, so the null hit below comes from the element's rectangle and
    // not from its absence from the set.
    m_Layer->Render();
    EXPECT_EQ(m_Layer->HitTestPoint(512.0f, 384.0f), nullptr);
    EXPECT_TRUE(m_Device.Recorded().chunkVertexCounts.empty());
}
} // namespace
