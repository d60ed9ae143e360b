/*
 * Draws and measures GUI styles: a background, an image and text within one rect. For drawing, the
 * mouse, focus and enabled flags choose one of the style's looks, a plan is worked out with
 * colours, text mesh, placement and clip rect, and then the background and the content are drawn
 * from that plan, in this order. Measuring uses the same text generator and image lookup but
 * leaves images unscaled. Tints, the enabled flag, the visible rect and the control IDs come from
 * the shared GUI state, which must exist before drawing starts.
 */
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/ImmediateGUI/GUIContent.h"
#include "Runtime/ImmediateGUI/GUIResources.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Text/DrawGUITexture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/ITextRendering.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"

using TextRendering::Font;
using TextRendering::ITextRendering;
using TextRendering::TextMeshGenerator;

namespace
{
// Indexes into a style's m_States. An "on" look is kOnSet plus the plain index, so on-hover is 4 +
// 1 = 5 and on-focused is 4 + 3 = 7; both halves must keep the same order.
enum StateIndex
{
    kNormal = 0,
    kHover = 1,
    kActive = 2,
    kFocused = 3,
    // The "on" set follows the four plain ones.
    kOnSet = 4
};

enum ImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

// Text is generated with its horizontal alignment taken from the anchor, tabs of 16 and single
// line spacing.
const int kAlignmentFromAnchor = 3;
const float kTabSize = 16.0f;
const float kLineSpacing = 1.0f;
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

Texture* ResolveTexture(InstanceID id)
{
    return PPtr<Texture>(id).Resolve();
}

bool HasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.m_Background.m_InstanceID) != nullptr;
}

// A rect (10, 10, 100, 30) with padding left 4, right 6, top 2, bottom 3 becomes (14, 12, 90, 25).
// The result is not clamped, so padding larger than the rect gives a negative size.
Rectf ShrinkByPadding(const GUIStyle& style, const Rectf& rect)
{
    const RectOffset& padding = style.m_Padding;
    return Rectf(rect.x + float(padding.m_Left), rect.y + float(padding.m_Top),
                 rect.width - float(padding.m_Left + padding.m_Right), rect.height - float(padding.m_Top + padding.m_Bottom));
}

float PaddingWidth(const GUIStyle& style)
{
    return float(style.m_Padding.m_Left + style.m_Padding.m_Right);
}

float PaddingHeight(const GUIStyle& style)
{
    return float(style.m_Padding.m_Top + style.m_Padding.m_Bottom);
}

// Halves go up for either sign: 20.5 gives 21 and -1.5 gives -1. Rounding away from zero would
// treat positions left of or above the origin differently.
float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}

// The image's size, or (0, 0) when the content has none or the style shows text only.
Vector2f ImageSize(const GUIStyle& style, const GUIContent& content)
{
    Texture* image = style.m_ImagePosition != kTextOnly ? ResolveTexture(content.image) : nullptr;
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

bool ShowsText(const GUIStyle& style, const GUIContent& content)
{
    return style.m_ImagePosition != kImageOnly && content.text.length > 0;
}

// The scale that fits an image of size into width × height, at most 1; 1 for an empty image.
float FitScale(const Vector2f& size, float width, float height)
{
    // Written as negated comparisons so that NaN also takes this branch, and a zero size never
    // reaches the divisions below.
    if (!(size.x > 0.0f) || !(size.y > 0.0f))
        return 1.0f;
    // The ratio itself can exceed 1: a 10 × 10 image in 40 × 20 gives 2. Callers clamp it, so
    // images shrink to fit but are not enlarged.
    return std::min(width / size.x, height / size.y);
}

float Clamp01(float value)
{
    return std::max(0.0f, std::min(1.0f, value));
}

// The text module's generator for the content's text drawn into rect; null without the module,
// and for a word-wrapped image-only style.
TextMeshGenerator* GetGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content, const ColorRGBA& color)
{
    ITextRendering* text = GetITextRendering();
    if (text == nullptr)
        return nullptr;
    // Stays 0 for a style without word wrap.
    float wrapWidth = 0.0f;
    if (style.m_WordWrap)
    {
        if (style.m_ImagePosition == kImageOnly)
            return nullptr;
        const Rectf contentRect = ShrinkByPadding(style, rect);
        wrapWidth = contentRect.width;
        const Vector2f image = ImageSize(style, content);
        if (style.m_ImagePosition == kImageLeft && image.x > 0.0f)
        {
            // The text width is not known yet, so the image is fitted to the whole content rect. A
            // 32 × 32 image in a content rect of 100 × 20 scales by 0.625 to 20 wide, which leaves
            // 80 for the text to wrap in.
            const float scale = Clamp01(FitScale(image, contentRect.width, contentRect.height));
            wrapWidth -= RoundHalfUp(scale * image.x);
        }
    }
    ColorRGBA32 color32;
    ColorRGBA32::FromFloat(color32, color);
    return text->GetTextMeshGenerator(content.text, GetGUIStyleFont(style), style.m_Alignment, kAlignmentFromAnchor,
                                      style.m_RichText, true, color32, style.m_FontSize, wrapWidth, kTabSize, kLineSpacing,
                                      style.m_FontStyle);
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBA32 ToColor32(const ColorRGBA& color)
{
    ColorRGBA32 result;
    ColorRGBA32::FromFloat(result, color);
    return result;
}

// The intersection of two rects; a rect without area when they do not overlap.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x);
    const float y = std::max(a.y, b.y);
    // Rects that do not overlap would give a negative extent: spans 0 to 10 and 20 to 30 give 10 -
    // 20 = -10. Clamping makes it exactly 0, which DrawContent compares against.
    const float width = std::max(0.0f, std::min(a.x + a.width, b.x + b.width) - x);
    const float height = std::max(0.0f, std::min(a.y + a.height, b.y + b.height) - y);
    return Rectf(x, y, width, height);
}

// The generator's mesh with its anchor point at the text rect, through the clip-text material.
void DrawText(const GUIStyle& style, const TextMeshGenerator& generator, const Rectf& textRect)
{
    Material* material = GetGUIClipTextMaterial();
    // Without a material or an active subshader the index is negative and the text is skipped.
    const int subShader = material != nullptr ? material->GetActiveSubShaderIndex() : -1;
    if (subShader < 0 || generator.mesh == nullptr)
        return;
    // Named once: every label of every repaint sets both.
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kMainTex("_MainTex");
    // The text colour was already given to the generator when the mesh was made, so the material
    // stays white; a tint here would be applied on top of it.
    material->SetColor(kColor, kWhite);
    if (Font* font = GetGUIStyleFont(style))
    {
        if (Texture* fontTexture = ResolveTexture(TextRendering::GetMaterialMainTextureID(*font)))
            material->SetTexture(kMainTex, fontTexture);
    }

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Vector2f anchor =
        TextRendering::GetAnchorPointInRect(textRect, generator.anchor, generator.rect.height, generator.pixelCorrect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(anchor.x, anchor.y, 0.0f));
    // The mesh is placed by moving the view rather than by rewriting its vertices, so one
    // generated mesh can be drawn at different positions.
    device.SetViewMatrix(view);
    const uint32_t channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that yields no channel assignments is skipped, and the remaining passes still
        // draw.
        if (const ChannelAssigns* assigns = material->SetPass(pass, GetShaderGlobalState(), subShader))
            DrawMeshViaDynamicVBO(*assigns, *generator.mesh, channels);
    }
    // Whatever is drawn next expects the matrices it had before, so both go back once the last
    // pass is done.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawBackground(const GUIStyle& style, const GUIStyleDrawPlan& plan, const Rectf& visible)
{
    // Set before the test for a background, so the visible rect is the clip in force even for a
    // style that draws none.
    SetGUIClipRect(visible);
    Texture* background = ResolveTexture(plan.state->m_Background.m_InstanceID);
    if (background == nullptr)
        return;
    const RectOffset& border = style.m_Border;
    DrawGUITexture(plan.backgroundRect, background, border.m_Left, border.m_Right, border.m_Top, border.m_Bottom,
                   ToColor32(plan.backgroundColor), GetGUIClipMaterial());
}

void DrawContent(const GUIStyle& style, const GUIContent& content, const GUIStyleDrawPlan& plan, const Rectf& visible)
{
    // An empty clip rect means that none of the content can show. Returning here leaves the
    // visible rect set by DrawBackground in place.
    if (plan.clipped && (plan.clipRect.width == 0.0f || plan.clipRect.height == 0.0f))
        return;
    SetGUIClipRect(plan.clipped ? plan.clipRect : visible);
    const GUIContentPlacement& placement = plan.placement;
    if (placement.textRect.width != 0.0f && plan.generator != nullptr)
        DrawText(style, *plan.generator, placement.textRect);
    Texture* image = style.m_ImagePosition != kTextOnly ? ResolveTexture(content.image) : nullptr;
    if (placement.imageRect.width != 0.0f && image != nullptr)
        DrawGUITexture(placement.imageRect, image, 0, 0, 0, 0, ToColor32(plan.contentColor), GetGUIClipMaterial());
    // The narrower clip belongs to this content alone; left in place it would cut off later
    // drawing.
    if (plan.clipped)
        SetGUIClipRect(visible);
}
} // namespace

// Picks the look by letting later rules overwrite earlier ones, and a look counts only if its
// background texture resolves. For a control that is hovered and pressed, the active look wins
// when it has a background; otherwise the hover look chosen before it stays. A style without
// backgrounds therefore ends at its plain normal state, whatever the flags say, and takes its text
// colour from there.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    const GUIStyleState* states = style.m_States;
    const int set = on ? kOnSet : 0;
    auto usable = [&](int index) { return HasBackground(states[set + index]); };
    const bool enabled = GetGUIState().m_Enabled != 0;

    int candidate = -1;
    if (isHover && usable(kHover))
        candidate = kHover;
    if (hasKeyboardFocus)
    {
        // Focus outranks hover. A style without a focused background shows its hover look instead,
        // even when the mouse is elsewhere.
        if (usable(kFocused))
            candidate = kFocused;
        else if (usable(kHover))
            candidate = kHover;
    }
    // Pressed counts only together with hover, so the active look goes away while the mouse is off
    // the control.
    if (isActive && isHover && usable(kActive))
        candidate = kActive;
    if (!enabled)
        candidate = kNormal;

    // A disabled control that is on skips this return and takes the on-normal look below, or the
    // plain normal one if that has no background.
    if (candidate >= 0 && usable(candidate) && (enabled || !on))
        return states[set + candidate];
    if (on && usable(kNormal))
        return states[kOnSet + kNormal];
    return states[kNormal];
}

// Scales the image to fit, sizes image and text as one block, then aligns the block in
// contentRect. Take a content rect (0, 0, 100, 20), a 32 × 32 image on the left, 40 × 16 text,
// alignment 4 and no offset. The scale is min(60 / 32, 20 / 32) = 0.625, the image becomes 20 × 20
// and the block 60 × 20, so x = 20 and y = 0. The image lands at (20, 0) and the text at (41, 2).
GUIContentPlacement PlaceGUIContent(const GUIStyle& style, const Rectf& contentRect, const Vector2f& imageSize,
                                    const Vector2f& textSize)
{
    GUIContentPlacement placement;
    const float iw = imageSize.x, ih = imageSize.y, tw = textSize.x, th = textSize.y;
    Vector2f scaled = imageSize;
    Vector2f& size = placement.contentSize;
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
        case kImageAbove:
        case kImageOnly:
            // The text keeps its full size and the image gets what is left. Text as wide as the
            // content rect leaves 0, so in the image-left case the image vanishes.
            if (iw > 0.0f)
            {
                float scale;
                if (style.m_ImagePosition == kImageLeft)
                    scale = Clamp01(FitScale(imageSize, contentRect.width - tw, contentRect.height));
                else if (style.m_ImagePosition == kImageAbove)
                    scale = Clamp01(FitScale(imageSize, contentRect.width, contentRect.height - th));
                else
                    scale = std::min(FitScale(imageSize, contentRect.width, contentRect.height), 1.0f);
                scaled = Vector2f(RoundHalfUp(scale * iw), RoundHalfUp(scale * ih));
            }
            if (style.m_ImagePosition == kImageLeft)
                size = Vector2f(scaled.x + tw, std::max(th, scaled.y));
            else if (style.m_ImagePosition == kImageAbove)
                size = Vector2f(std::max(scaled.x, tw), scaled.y + th);
            else
                size = scaled;
            break;
        case kTextOnly:
            size = textSize;
            break;
        default:
            return placement;
    }

    const int alignment = style.m_Alignment;
    // Alignments 0 to 8 count through a 3 × 3 grid row by row: 5 gives column 2 and row 1, so ax =
    // 1 and ay = 0.5, the middle of the right edge. Other values fall back to the top left.
    const bool anchored = alignment >= 0 && alignment <= 8;
    const float ax = anchored ? float(alignment % 3) * 0.5f : 0.0f;
    const float ay = anchored ? float(alignment / 3) * 0.5f : 0.0f;
    const float x = RoundHalfUp(contentRect.x + ax * (contentRect.width - size.x) + style.m_ContentOffset.x);
    const float y = RoundHalfUp(contentRect.y + ay * (contentRect.height - size.y) + style.m_ContentOffset.y);
    const float sw = scaled.x, sh = scaled.y;
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
            if (sw > 0.0f)
                placement.imageRect = Rectf(x, y + (size.y - sh) * 0.5f, sw, sh);
            // With an image shown, the text starts one unit after it. That unit is not part of
            // contentSize, so alignment and the clipping test do not count it.
            if (tw > 0.0f)
                placement.textRect = Rectf(sw > 0.0f ? x + sw + 1.0f : x, y + (size.y - th) * 0.5f, tw, th);
            break;
        case kImageAbove:
            // Image and text are centred separately within the block's width, whatever the
            // alignment; the alignment moves the block as a whole.
            if (sw > 0.0f)
                placement.imageRect = Rectf(RoundHalfUp(x + (size.x - sw) * 0.5f), y, sw, sh);
            if (tw > 0.0f)
                placement.textRect = Rectf(RoundHalfUp(x + (size.x - tw) * 0.5f), y + sh, tw, th);
            break;
        case kImageOnly:
            if (sw > 0.0f)
                placement.imageRect = Rectf(RoundHalfUp(x + (size.x - sw) * 0.5f), y, sw, sh);
            break;
        default:
            if (tw > 0.0f)
                placement.textRect = Rectf(x, y, tw, th);
            break;
    }
    return placement;
}

// Works out everything the draw step needs. The order matters: the state gives the text colour,
// the colour goes into the text mesh, the mesh gives the text size, and the size decides placement
// and clipping. When the rect is not visible only rect and visible are filled in, so callers must
// test visible before using the rest.
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover,
                                  bool isActive, bool on, bool hasKeyboardFocus)
{
    GUIState& gui = GetGUIState();
    GUIStyleDrawPlan plan;
    const float width = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : rect.width;
    const float height = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : rect.height;
    // The edges are rounded, not the size, so rects that share an edge still meet. With x = 10.4
    // and width 20.3 the left edge is 10, the right edge is 31 and the width becomes 21.
    const float left = RoundHalfUp(rect.x), top = RoundHalfUp(rect.y);
    const float right = RoundHalfUp(rect.x + width), bottom = RoundHalfUp(rect.y + height);
    plan.rect = Rectf(left, top, right - left, bottom - top);
    const Rectf& visible = gui.GetClipState().GetVisibleRect();
    // Only the vertical extent is tested, and touching edges count as visible. A rect wholly to
    // the left or right is still planned and left to the clip rect.
    plan.visible = visible.y <= bottom && top <= visible.y + visible.height;
    if (!plan.visible)
        return plan;

    const bool hoverAllowed = gui.GetSharedControlIDs().hoverAllowed;
    // As the active look needs hover, clearing hoverAllowed suppresses the pressed look as well.
    plan.state = &GetGUIStyleState(style, isHover && hoverAllowed, isActive, on, hasKeyboardFocus);
    // Overflow enlarges the background alone; content is still laid out from plan.rect. An
    // overflow of 2 on each side turns (10, 10, 100, 20) into (8, 8, 104, 24).
    const RectOffset& overflow = style.m_Overflow;
    plan.backgroundRect = Rectf(plan.rect.x - float(overflow.m_Left), plan.rect.y - float(overflow.m_Top),
                                plan.rect.width + float(overflow.m_Left + overflow.m_Right),
                                plan.rect.height + float(overflow.m_Top + overflow.m_Bottom));
    plan.backgroundColor = Multiply(gui.m_Color, gui.m_BackgroundColor);
    plan.contentColor = Multiply(gui.m_Color, gui.m_ContentColor);
    plan.textColor = Multiply(plan.state->m_TextColor, plan.contentColor);
    // Disabled drawing fades by halving alpha after the tints are multiplied: tint alphas 0.8 and
    // 0.5 give 0.4, then 0.2. It must come before the generator call, which takes textColor.
    if (!gui.m_Enabled)
    {
        plan.backgroundColor.a *= 0.5f;
        plan.contentColor.a *= 0.5f;
        plan.textColor.a *= 0.5f;
    }

    plan.generator = ShowsText(style, content) ? GetGenerator(style, plan.rect, content, plan.textColor) : nullptr;
    const Vector2f textSize =
        plan.generator != nullptr ? Vector2f(plan.generator->rect.width, plan.generator->rect.height) : Vector2f(0.0f, 0.0f);
    const Rectf contentRect = ShrinkByPadding(style, plan.rect);
    plan.placement = PlaceGUIContent(style, contentRect, ImageSize(style, content), textSize);
    const Vector2f& contentSize = plan.placement.contentSize;
    // Clipping applies only when the content is larger than the padded rect. Content that fits but
    // is moved by m_ContentOffset is not clipped here.
    plan.clipped = style.m_TextClipping != 0 && (contentSize.x > contentRect.width || contentSize.y > contentRect.height);
    // The clip window moves along with the content offset, and intersecting it with the visible
    // rect keeps it from reaching outside the enclosing clip.
    if (plan.clipped)
        plan.clipRect = Intersect(Rectf(contentRect.x + style.m_ContentOffset.x, contentRect.y + style.m_ContentOffset.y,
                                        contentRect.width, contentRect.height),
                                  visible);
    return plan;
}

void DrawGUIStyle(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                  bool on, bool hasKeyboardFocus)
{
    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (!plan.visible)
        return;
    const Rectf visible = GetGUIState().GetClipState().GetVisibleRect();
    DrawBackground(style, plan, visible);
    DrawContent(style, content, plan, visible);
}

// Derives the look from the current event and the shared state, so a current event must be set.
// The control ID should come from GetControlID: 0 is what the hot and keyboard controls hold when
// there is none, and would match both.
void DrawGUIStyleWithControlID(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int controlID, bool on)
{
    GUIState& gui = GetGUIState();
    const InputEvent& event = *gui.GetCurrentEvent();
    const bool mouseInRect = rect.Contains(event.mousePosition.x, event.mousePosition.y);
    if (mouseInRect && gui.GetClipState().IsMouseInClip())
        gui.m_MouseUsed = 1;
    const bool enabled = gui.m_Enabled != 0;
    // The control stays hot while the mouse is dragged off it, but it looks pressed only while the
    // mouse is inside the rect.
    const bool isActive = gui.GetSharedControlIDs().hotControl == controlID && enabled && mouseInRect;
    const bool hasKeyboardFocus = gui.m_KeyboardControl == controlID && enabled && gui.m_KeyboardFocusVisible != 0;
    DrawGUIStyle(style, rect, content, mouseInRect, isActive, on, hasKeyboardFocus);
}

void DoGUIStyleLabel(const GUIStyle& style, const Rectf& rect, const GUIContent& content)
{
    // Labels take no input, so the other event types pass without any work.
    if (GetGUIState().GetCurrentEvent()->type == InputEvent::kRepaint)
        DrawGUIStyle(style, rect, content, false, false, false, false);
}

Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIContent& content)
{
    // With both dimensions fixed the content cannot change the result, so no text is generated.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (ShowsText(style, content))
    {
        if (TextMeshGenerator* generator = GetGenerator(style, Rectf(0.0f, 0.0f, 0.0f, 0.0f), content, kWhite))
            text = Vector2f(generator->rect.width, generator->rect.height);
    }
    const Vector2f image = ImageSize(style, content);
    Vector2f size(0.0f, 0.0f);
    switch (style.m_ImagePosition)
    {
        // Images count at full size here. A 16 × 16 image left of 40 × 12 text gives 56 × 16, and
        // padding of 4 left and right and 2 above and below makes it 64 × 20.
        case kImageLeft:
            size = Vector2f(text.x + image.x, std::max(text.y, image.y));
            break;
        case kImageAbove:
            size = Vector2f(std::max(text.x, image.x), text.y + image.y);
            break;
        case kImageOnly:
            size = image;
            break;
        case kTextOnly:
            size = text;
            break;
        default:
            break;
    }
    // Content with neither image nor text still gets one line of height, so an empty text field
    // does not collapse to its padding.
    const bool hasImage = ResolveTexture(content.image) != nullptr;
    if (style.m_ImagePosition != kImageOnly && !hasImage && content.text.length == 0)
        size.y = GetGUIStyleLineHeight(style);
    // A fixed dimension replaces content and padding together, so padding is not added to it.
    return Vector2f(style.m_FixedWidth != 0.0f ? style.m_FixedWidth : size.x + PaddingWidth(style),
                    style.m_FixedHeight != 0.0f ? style.m_FixedHeight : size.y + PaddingHeight(style));
}

float CalcGUIStyleHeight(const GUIStyle& style, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    const float imageHeight = ImageSize(style, content).y;
    float textHeight = 0.0f;
    // The tall rect leaves the width to decide how far a left image shrinks and so where the text
    // wraps; its height is not the result. The generator is asked even for empty text, unlike in
    // CalcGUIStyleSize.
    if (TextMeshGenerator* generator = GetGenerator(style, Rectf(0.0f, 0.0f, width, 1000.0f), content, kWhite))
        textHeight = generator->rect.height;
    float height = 0.0f;
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
            height = std::max(textHeight, imageHeight);
            break;
        case kImageAbove:
            height = imageHeight + textHeight;
            break;
        case kImageOnly:
            height = imageHeight;
            break;
        case kTextOnly:
            height = textHeight;
            break;
        default:
            break;
    }
    return height + PaddingHeight(style);
}

// For word-wrapped text 200 wide with a 16 wide image on the left and padding 4 + 4, the minimum
// is 32 + 16 + 8 = 56 and the maximum 200 + 16 + 8 = 224. Without the text module both outputs
// keep the caller's values unless the width is fixed, so callers should initialise them.
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& minWidth, float& maxWidth)
{
    if (style.m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return;
    }
    ITextRendering* text = GetITextRendering();
    if (text == nullptr)
        return;
    // Size and style apply only with the style's own font; the fallback fonts measure at their own.
    const bool ownFont = PPtr<Font>(style.m_Font.m_InstanceID).Resolve() != nullptr;
    const TextMeshGenerator* generator = text->GetTextMeshGenerator(
        content.text, GetGUIStyleFont(style), style.m_Alignment, kAlignmentFromAnchor, style.m_RichText, true,
        ToColor32(kWhite), ownFont ? style.m_FontSize : 0, 0.0f, kTabSize, kLineSpacing, ownFont ? style.m_FontStyle : 0);
    const float textWidth = generator != nullptr ? generator->rect.width : 0.0f;
    maxWidth = textWidth;
    // Wrapped text may shrink to 32, or to its own width if that is less; unwrapped text cannot
    // shrink, so minimum and maximum are equal.
    minWidth = style.m_WordWrap ? std::min(textWidth, 32.0f) : textWidth;
    const float imageWidth = ImageSize(style, content).x;
    if (imageWidth > 0.0f)
    {
        // An image-only style discards the measured text, while the other layouts combine it with
        // the image width just as CalcGUIStyleSize does.
        if (style.m_ImagePosition == kImageOnly)
            minWidth = maxWidth = imageWidth;
        else if (style.m_ImagePosition == kImageAbove)
        {
            minWidth = std::max(minWidth, imageWidth);
            maxWidth = std::max(maxWidth, imageWidth);
        }
        else if (style.m_ImagePosition == kImageLeft)
        {
            minWidth += imageWidth;
            maxWidth += imageWidth;
        }
    }
    minWidth += PaddingWidth(style);
    maxWidth += PaddingWidth(style);
}

float GetGUIStyleLineHeight(const GUIStyle& style)
{
    const Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return 0.0f;
    // The font's line spacing belongs to its own size and is scaled to the style's: size 24 with a
    // font of size 16 and spacing 18 gives 24 × 18 / 16 = 27. Testing both sizes for 0 avoids the
    // division and leaves the spacing unscaled.
    if (style.m_FontSize != 0 && font->GetFontSize() != 0)
        return float(style.m_FontSize) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int index)
{
    const GUIState& gui = GetGUIState();
    const ColorRGBA color = Multiply(style.m_States[kNormal].m_TextColor, Multiply(gui.m_Color, gui.m_ContentColor));
    TextMeshGenerator* generator = GetGenerator(style, rect, content, color);
    // A non-null generator also shows that the text module is present, which the call below relies
    // on.
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The caret is found in the padded rect, and the content offset is added afterwards so that it
    // moves along with the drawn text.
    const Vector2f caret = GetITextRendering()->GetCursorPosition(*generator, ShrinkByPadding(style, rect), index);
    return Vector2f(caret.x + style.m_ContentOffset.x, caret.y + style.m_ContentOffset.y);
}
