#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ImmediateGUI/GUIClipState.h"
#include "Runtime/ImmediateGUI/GUIContent.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
void FillOpaqueTexel(Texture2D&, uint8_t* texel, int, int, int, int, void*)
{
    *texel = 255;
}

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}

// A repaint pass on an 800 × 600 screen whose top clip shows (0, 0, 200, 100), a default font for
// styles, and a text module that measures every text 50 × 20.
struct GUIStyleDrawingTest : ::testing::Test
{
    void SetUp() override
    {
        SetGfxDevice(&device);
        InitializeScreenManager();
        GetScreenManager().SetCurrentSize(800, 600);
        InitializeGUIState();
        // Styles without a font of their own fall back on this one, not on the missing built-in.
        Object* font = Object::Produce(TextRendering::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        objects.push_back(font);
        GUIStyle::SetDefaultFont(font->GetInstanceID());
        event.type = InputEvent::kRepaint;
        GetGUIState().SetCurrentEvent(&event);
        Clip().BeginOnGUI(event);
        Clip().Push(event, Rectf(0.0f, 0.0f, 200.0f, 100.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    }
    void TearDown() override
    {
        Clip().Pop(event);
        Clip().EndOnGUI(event);
        CleanupGUIState();
        GUIStyle::SetDefaultFont(0);
        for (Object* object : objects)
            DestroySingleObject(object);
        CleanupScreenManager();
        ResetIPhoneScreenState();
        RemoveTestGfxDevice();
    }

    static GUIClipState& Clip() { return GetGUIState().GetClipState(); }

    InstanceID MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateHiddenTexture2D(nullptr, width, height, kTexFormatAlpha8, &FillOpaqueTexel, nullptr, 0, false);
        objects.push_back(texture);
        return texture->GetInstanceID();
    }

    GUIContent TextContent(const char* text = "label")
    {
        GUIContent content;
        content.text = UTF16String(text);
        return content;
    }

    TestGfxDevice device;
    FixedSizeTextModule text{50.0f, 20.0f};
    InputEvent event;
    std::vector<Object*> objects;
};
} // namespace

TEST_F(GUIStyleDrawingTest, ANewStyleDrawsBlackTextUnwrappedWithMarkupAndStretchesOnlyInWidth)
{
    const GUIStyle style;
    EXPECT_TRUE(style.m_RichText);
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_StretchHeight);

    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, Rectf(10.0f, 10.0f, 100.0f, 30.0f), TextContent(), false, false, false, false);
    ASSERT_TRUE(plan.visible);
    EXPECT_EQ(&style.m_States[0], plan.state);
    ASSERT_EQ(1u, text.requests.size());
    EXPECT_EQ(0.0f, text.requests[0].wrapWidth);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), text.requests[0].color);
    // Upper left, the text rect at the content rect's corner.
    ExpectRect(Rectf(10.0f, 10.0f, 50.0f, 20.0f), plan.placement.textRect, "text");
}

TEST_F(GUIStyleDrawingTest, TheStateShownFollowsTheSituationAndTheBackgroundsThatExist)
{
    enum
    {
        N = 1,
        H = 2,
        A = 4,
        F = 8,
        ON = 16,
        OH = 32,
        OA = 64,
        OF = 128
    };
    struct Row
    {
        const char* name;
        int backgrounds;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    const Row rows[] = {
        {"hover without a background keeps the normal look", N, true, false, false, false, true, 0},
        {"hover with a background", N | H, true, false, false, false, true, 1},
        {"active needs hover too", N | H | A, false, true, false, false, true, 0},
        {"active under the mouse", N | H | A, true, true, false, false, true, 2},
        {"focused", N | F, false, false, false, true, true, 3},
        {"focused without its own look falls back to hover", N | H, false, false, false, true, true, 1},
        {"disabled shows normal whatever the flags", N | H | A | F, true, true, false, true, false, 0},
        {"on shows on-normal", ON, false, false, true, false, true, 4},
        {"on under the mouse", ON | OH, true, false, true, false, true, 5},
        {"on and active", ON | OH | OA, true, true, true, false, true, 6},
        {"on and focused", OF, false, false, true, true, true, 7},
        {"on and disabled keeps on-normal", ON | OH, true, false, true, false, false, 4},
        {"on and disabled without on-normal", OH, true, false, true, false, false, 0},
        {"on without any on look", N, true, false, true, false, true, 0},
    };
    const InstanceID background = MakeTexture(8, 8);
    for (const Row& row : rows)
    {
        GUIStyle style;
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            style.m_States[i].m_Background.m_InstanceID = (row.backgrounds & (1 << i)) != 0 ? background : 0;
        GetGUIState().m_Enabled = row.enabled ? 1 : 0;
        const GUIStyleState& state = GetGUIStyleState(style, row.hover, row.active, row.on, row.focus);
        EXPECT_EQ(&style.m_States[row.expected], &state) << row.name;
    }
}

TEST_F(GUIStyleDrawingTest, DisabledDrawingHalvesTheAlphas)
{
    GetGUIState().m_Enabled = 0;
    GetGUIState().m_BackgroundColor = ColorRGBA(1.0f, 0.5f, 1.0f, 0.8f);
    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(GUIStyle(), Rectf(0.0f, 0.0f, 60.0f, 30.0f), TextContent(), false, false, false, false);
    EXPECT_FLOAT_EQ(0.4f, plan.backgroundColor.a);
    EXPECT_FLOAT_EQ(0.5f, plan.backgroundColor.g);
    EXPECT_FLOAT_EQ(0.5f, plan.contentColor.a);
    EXPECT_FLOAT_EQ(0.5f, plan.textColor.a);
}

TEST_F(GUIStyleDrawingTest, RectsAreSnappedToWholePixelsAndOverflowExtendsTheBackground)
{
    GUIStyle style;
    style.m_Overflow = {1, 2, 3, 4};
    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, Rectf(10.4f, 10.6f, 20.2f, 5.5f), GUIContent(), false, false, false, false);
    ExpectRect(Rectf(10.0f, 11.0f, 21.0f, 5.0f), plan.rect, "snapped");
    ExpectRect(Rectf(9.0f, 8.0f, 24.0f, 12.0f), plan.backgroundRect, "background");

    style.m_FixedWidth = 30.0f;
    style.m_FixedHeight = 12.0f;
    ExpectRect(Rectf(10.0f, 11.0f, 30.0f, 12.0f),
               PlanGUIStyleDraw(style, Rectf(10.4f, 10.6f, 20.2f, 5.5f), GUIContent(), false, false, false, false).rect, "fixed");
}

TEST_F(GUIStyleDrawingTest, ControlsAboveOrBelowTheVisibleRectDrawNothing)
{
    struct Row
    {
        float y, height;
        bool visible;
    };
    const Row rows[] = {{150.0f, 20.0f, false}, {-30.0f, 20.0f, false}, {100.0f, 20.0f, true}, {-20.0f, 20.0f, true}, {40.0f, 10.0f, true}};
    for (const Row& row : rows)
    {
        const Rectf rect(0.0f, row.y, 50.0f, row.height);
        EXPECT_EQ(row.visible, PlanGUIStyleDraw(GUIStyle(), rect, TextContent(), false, false, false, false).visible) << row.y;

        // Drawing a control that is cut leaves the published clip rect alone.
        const Rectf sentinel(1.0f, 2.0f, 3.0f, 4.0f);
        SetGUIClipRect(sentinel);
        DrawGUIStyle(GUIStyle(), rect, TextContent(), false, false, false, false);
        const Rectf& published = GetGUIClipRect();
        EXPECT_EQ(!row.visible, published.x == sentinel.x && published.width == sentinel.width) << row.y;
    }
}

TEST_F(GUIStyleDrawingTest, TheNineAnchorsPlaceTheTextInTheContentRect)
{
    const Rectf contentRect(0.0f, 0.0f, 100.0f, 50.0f);
    const Vector2f expected[] = {{0, 0}, {35, 0}, {70, 0}, {0, 20}, {35, 20}, {70, 20}, {0, 40}, {35, 40}, {70, 40}, {0, 0}};
    for (int alignment = 0; alignment < 10; ++alignment)
    {
        GUIStyle style;
        style.m_Alignment = alignment;
        const GUIContentPlacement placement = PlaceGUIContent(style, contentRect, Vector2f(0.0f, 0.0f), Vector2f(30.0f, 10.0f));
        EXPECT_FLOAT_EQ(expected[alignment].x, placement.textRect.x) << alignment;
        EXPECT_FLOAT_EQ(expected[alignment].y, placement.textRect.y) << alignment;
        EXPECT_FLOAT_EQ(0.0f, placement.imageRect.width) << alignment;
    }
    // The content offset moves the origin.
    GUIStyle offset;
    offset.m_ContentOffset = Vector2f(2.0f, -3.0f);
    const Rectf moved = PlaceGUIContent(offset, contentRect, Vector2f(0.0f, 0.0f), Vector2f(30.0f, 10.0f)).textRect;
    EXPECT_FLOAT_EQ(2.0f, moved.x);
    EXPECT_FLOAT_EQ(-3.0f, moved.y);
}

TEST_F(GUIStyleDrawingTest, AnImageLeftOfTextIsScaledDownAndTheTextCentredBesideIt)
{
    GUIStyle style;
    const GUIContentPlacement left =
        PlaceGUIContent(style, Rectf(0.0f, 0.0f, 100.0f, 32.0f), Vector2f(64.0f, 64.0f), Vector2f(50.0f, 20.0f));
    ExpectRect(Rectf(0.0f, 0.0f, 32.0f, 32.0f), left.imageRect, "image");
    ExpectRect(Rectf(33.0f, 6.0f, 50.0f, 20.0f), left.textRect, "text");
    EXPECT_FLOAT_EQ(82.0f, left.contentSize.x);
    EXPECT_FLOAT_EQ(32.0f, left.contentSize.y);

    style.m_ImagePosition = 1;
    const GUIContentPlacement above =
        PlaceGUIContent(style, Rectf(0.0f, 0.0f, 100.0f, 52.0f), Vector2f(64.0f, 64.0f), Vector2f(50.0f, 20.0f));
    ExpectRect(Rectf(9.0f, 0.0f, 32.0f, 32.0f), above.imageRect, "image above");
    ExpectRect(Rectf(0.0f, 32.0f, 50.0f, 20.0f), above.textRect, "text below");

    // With word wrap the text wraps in what the scaled image leaves of the content rect.
    style.m_ImagePosition = 0;
    style.m_WordWrap = true;
    GUIContent content = TextContent();
    content.image = MakeTexture(64, 64);
    PlanGUIStyleDraw(style, Rectf(0.0f, 0.0f, 100.0f, 32.0f), content, false, false, false, false);
    ASSERT_EQ(1u, text.requests.size());
    EXPECT_FLOAT_EQ(68.0f, text.requests[0].wrapWidth);
}

TEST_F(GUIStyleDrawingTest, WordWrapLimitsTheMinimumWidthTo32)
{
    FixedSizeTextModule wide(120.0f, 20.0f);
    GUIStyle style;
    style.m_Padding = {4, 6, 2, 3};
    float minWidth = 0.0f, maxWidth = 0.0f;
    CalcGUIStyleMinMaxWidth(style, TextContent(), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(130.0f, minWidth);
    EXPECT_FLOAT_EQ(130.0f, maxWidth);

    style.m_WordWrap = true;
    CalcGUIStyleMinMaxWidth(style, TextContent(), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(42.0f, minWidth);
    EXPECT_FLOAT_EQ(130.0f, maxWidth);
    // Measured unwrapped.
    EXPECT_EQ(0.0f, wide.requests.back().wrapWidth);

    style.m_FixedWidth = 77.0f;
    CalcGUIStyleMinMaxWidth(style, TextContent(), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(77.0f, minWidth);
    EXPECT_FLOAT_EQ(77.0f, maxWidth);
}

TEST_F(GUIStyleDrawingTest, WithoutTheTextModuleNothingIsMeasuredOrWritten)
{
    SetITextRendering(nullptr);
    GUIStyle style;
    float minWidth = -1.0f, maxWidth = -2.0f;
    CalcGUIStyleMinMaxWidth(style, TextContent(), minWidth, maxWidth);
    EXPECT_EQ(-1.0f, minWidth);
    EXPECT_EQ(-2.0f, maxWidth);
    EXPECT_EQ(nullptr, PlanGUIStyleDraw(style, Rectf(0.0f, 0.0f, 60.0f, 30.0f), TextContent(), false, false, false, false).generator);
    EXPECT_FLOAT_EQ(0.0f, CalcGUIStyleHeight(style, TextContent(), 100.0f));
    EXPECT_FLOAT_EQ(0.0f, GetGUIStyleCursorPixelPosition(style, Rectf(10.0f, 10.0f, 50.0f, 50.0f), TextContent(), 2).x);
}

TEST_F(GUIStyleDrawingTest, SizesAddThePaddingAndAnEmptyContentIsOneLineHigh)
{
    Object* fontObject = Object::Produce(TextRendering::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    objects.push_back(fontObject);
    auto* font = static_cast<TextRendering::Font*>(fontObject);
    GUIStyle style;
    style.m_Font.m_InstanceID = font->GetInstanceID();
    style.m_Padding = {4, 6, 2, 3};
    const float lineHeight = GetGUIStyleLineHeight(style);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), lineHeight);

    const Vector2f empty = CalcGUIStyleSize(style, GUIContent());
    EXPECT_FLOAT_EQ(10.0f, empty.x);
    EXPECT_FLOAT_EQ(lineHeight + 5.0f, empty.y);
    const Vector2f withText = CalcGUIStyleSize(style, TextContent());
    EXPECT_FLOAT_EQ(60.0f, withText.x);
    EXPECT_FLOAT_EQ(25.0f, withText.y);
    EXPECT_FLOAT_EQ(25.0f, CalcGUIStyleHeight(style, TextContent(), 100.0f));

    // An image left of the text adds its width; the taller part sets the height.
    GUIContent both = TextContent();
    both.image = MakeTexture(16, 40);
    const Vector2f withImage = CalcGUIStyleSize(style, both);
    EXPECT_FLOAT_EQ(76.0f, withImage.x);
    EXPECT_FLOAT_EQ(45.0f, withImage.y);

    style.m_FixedWidth = 33.0f;
    style.m_FixedHeight = 44.0f;
    const Vector2f fixed = CalcGUIStyleSize(style, TextContent());
    EXPECT_FLOAT_EQ(33.0f, fixed.x);
    EXPECT_FLOAT_EQ(44.0f, fixed.y);

    // A font size of the style scales the font's own line spacing.
    style.m_Font.m_InstanceID = font->GetInstanceID();
    style.m_FontSize = font->GetFontSize() * 2;
    if (font->GetFontSize() != 0)
        EXPECT_FLOAT_EQ(2.0f * font->GetLineSpacing(), GetGUIStyleLineHeight(style));
}

TEST_F(GUIStyleDrawingTest, AClipRectIsPublishedOnlyWhenClippingIsOnAndTheContentDoesNotFit)
{
    struct Row
    {
        int clipping;
        Rectf rect;
        bool clipped;
        Rectf clip;
    };
    const Row rows[] = {
        {0, Rectf(10.0f, 10.0f, 30.0f, 10.0f), false, Rectf()},
        {1, Rectf(10.0f, 10.0f, 60.0f, 30.0f), false, Rectf()},
        {1, Rectf(10.0f, 10.0f, 30.0f, 30.0f), true, Rectf(10.0f, 10.0f, 30.0f, 30.0f)},
        // Cut by the visible rect (0, 0, 200, 100).
        {1, Rectf(180.0f, 90.0f, 30.0f, 15.0f), true, Rectf(180.0f, 90.0f, 20.0f, 10.0f)},
    };
    for (const Row& row : rows)
    {
        GUIStyle style;
        style.m_TextClipping = row.clipping;
        const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, row.rect, TextContent(), false, false, false, false);
        EXPECT_EQ(row.clipped, plan.clipped) << row.rect.x << "," << row.rect.width;
        if (row.clipped)
            ExpectRect(row.clip, plan.clipRect, "clip");
        // Whatever was cut, the visible rect is published again afterwards.
        DrawGUIStyle(style, row.rect, TextContent(), false, false, false, false);
        ExpectRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f), GetGUIClipRect(), "published afterwards");
    }
}

TEST_F(GUIStyleDrawingTest, AControlIDDrawsHoverActiveAndFocusFromTheGUIState)
{
    GUIStyle style;
    const InstanceID background = MakeTexture(8, 8);
    for (int i = 0; i < 4; ++i)
        style.m_States[i].m_Background.m_InstanceID = background;
    GUIState& gui = GetGUIState();
    const Rectf rect(10.0f, 10.0f, 50.0f, 20.0f);

    // The pass began with the mouse at (0, 0), outside the rect: the mouse is not used.
    gui.m_MouseUsed = 0;
    DrawGUIStyleWithControlID(style, rect, GUIContent(), 7, false);
    EXPECT_EQ(0, gui.m_MouseUsed);

    // Inside it: the mouse is used.
    Clip().Pop(event);
    Clip().EndOnGUI(event);
    event.mousePosition = Vector2f(20.0f, 15.0f);
    Clip().BeginOnGUI(event);
    Clip().Push(event, Rectf(0.0f, 0.0f, 200.0f, 100.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    DrawGUIStyleWithControlID(style, rect, GUIContent(), 7, false);
    EXPECT_EQ(1, gui.m_MouseUsed);

    // The states the flags lead to, through the plan the same call makes.
    gui.GetSharedControlIDs().hotControl = 7;
    EXPECT_EQ(&style.m_States[2], PlanGUIStyleDraw(style, rect, GUIContent(), true, true, false, false).state);
    gui.GetSharedControlIDs().hoverAllowed = false;
    EXPECT_EQ(&style.m_States[0], PlanGUIStyleDraw(style, rect, GUIContent(), true, false, false, false).state);
}

TEST_F(GUIStyleDrawingTest, ALabelDrawsOnlyWhileRepainting)
{
    GUIStyle style;
    event.type = InputEvent::kMouseDown;
    DoGUIStyleLabel(style, Rectf(0.0f, 0.0f, 60.0f, 30.0f), TextContent());
    EXPECT_TRUE(text.requests.empty());
    event.type = InputEvent::kRepaint;
    DoGUIStyleLabel(style, Rectf(0.0f, 0.0f, 60.0f, 30.0f), TextContent());
    EXPECT_EQ(1u, text.requests.size());
}

TEST_F(GUIStyleDrawingTest, TheCaretIsPlacedInTheContentRectPlusTheContentOffset)
{
    GUIStyle style;
    style.m_Padding = {4, 6, 2, 3};
    style.m_ContentOffset = Vector2f(1.0f, 1.0f);
    const Vector2f caret = GetGUIStyleCursorPixelPosition(style, Rectf(10.0f, 20.0f, 100.0f, 50.0f), TextContent(), 2);
    EXPECT_FLOAT_EQ(18.0f, caret.x);
    EXPECT_FLOAT_EQ(27.0f, caret.y);
}
