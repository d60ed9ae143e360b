/*
 * Draws a string as a cached glyph mesh over the camera's image and reports the rectangle it
 * covers. Both paths pick a font with GetFontAndMaterial, fetch the mesh for the current settings
 * from GetGenerator and place it with GetAnchorOffset, so a change to the placement has to be made
 * in both. Pixel-correct text is placed on whole pixels; other text is scaled in viewport units
 * through GetScale. Layout y grows downwards while screen y grows upwards, which is why the signs
 * of y flip along the way.
 */
#include "Runtime/Text/Components/GUIText.h"

#include <cmath>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Text/Components/GUIDrawing.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace TextRendering
{
namespace
{
// Whether the default font's absence was reported; it is reported once.
bool s_DefaultFontReported = false;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float PixelRound(float value)
{
    return std::floor(value + 0.5f);
}

// The world position is read as a fraction of the view: x 0.5 is the middle. Without a transform
// the element sits at the bottom left corner.
Vector3f ElementPosition(const GUIElement& element)
{
    const Transform* transform = element.GetGameObjectPtr() != nullptr ? element.GetGameObjectPtr()->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ElementScale(const GUIElement& element)
{
    const Transform* transform = element.GetGameObjectPtr() != nullptr ? element.GetGameObjectPtr()->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldScale() : Vector3f(1.0f, 1.0f, 1.0f);
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(GUIText)

GUIText::GUIText(MemLabelId label)
    : GUIElement(label),
      m_Alignment(0),
      m_Anchor(0),
      m_LineSpacing(1.0f),
      m_TabSize(4.0f),
      m_PixelCorrect(true),
      m_RichText(true),
      m_PixelOffset(0.0f, 0.0f),
      m_FontSize(0),
      m_FontStyle(0),
      m_Color(255, 255, 255, 255)
{
}

// Resets the layout settings only. The text, font, material, size, style, colour and rich text
// flag keep their values.
void GUIText::SetDefaults()
{
    GUIElement::SetDefaults();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

std::pair<Font*, Material*> GUIText::GetFontAndMaterial() const
{
    Font* font = m_Font.Resolve();
    Material* material = m_Material.Resolve();
    // The font's own material comes before the built-in one, because it belongs to that font's
    // glyphs.
    if (font != nullptr && material == nullptr)
        material = font->GetDefaultMaterial().Resolve();
    if (font != nullptr && material != nullptr)
        return {font, material};

    // Reached only when something is still missing, so an element with a complete pair never asks
    // for the built-in font.
    Font* defaultFont = TextMeshGenerator::GetDefaultFont();
    Material* defaultMaterial = defaultFont != nullptr ? defaultFont->GetDefaultMaterial().Resolve() : nullptr;
    // Without a complete built-in pair the result is empty in both halves, even if the element has
    // a font of its own. Callers therefore never see a font without a material.
    if (defaultFont == nullptr || defaultMaterial == nullptr)
    {
        // The flag is shared by all elements, so after one report the other message is not logged
        // either.
        if (!s_DefaultFontReported)
            LogString(defaultFont == nullptr ? "Couldn't load default font!" : "Couldn't load default font material!");
        s_DefaultFontReported = true;
        return {nullptr, nullptr};
    }
    return {font != nullptr ? font : defaultFont, material != nullptr ? material : defaultMaterial};
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

// Every layout setting is an argument of the lookup, so the setters need not invalidate anything:
// the next call simply asks for the mesh with the new values.
TextMeshGenerator* GUIText::GetGenerator(Font& font) const
{
    if (m_Text.empty())
        return nullptr;
    return TextMeshGenerator::Get(UTF16String(m_Text.c_str()), &font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect,
                                  m_Color, m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
}

Vector2f GUIText::GetAnchorOffset(const TextMeshGenerator& generator) const
{
    const float width = generator.rect.width;
    const float height = generator.rect.height;
    // The rectangle has a negative width so that a right anchor moves the text to the left. For a
    // text of 10 x 12, anchor 0 (upper left) gives (0, 0) and anchor 8 (lower right) gives (-10,
    // 12).
    return GetAnchorPointInRect(Rectf(0.0f, 0.0f, -width, 2.0f * height), m_Anchor, height, m_PixelCorrect);
}

Vector3f GUIText::GetScale(const Font& font) const
{
    const Vector3f scale = ElementScale(*this);
    const float pixelScale = font.GetPixelScale();
    // The negative y factor turns the downward layout into upward viewport units. With a transform
    // scale of 1 and a pixel scale of 1 the result is (0.05, -0.05, 1).
    return Vector3f(scale.x * pixelScale * 0.05f, scale.y * pixelScale * -0.05f, 1.0f);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    const auto [font, material] = GetFontAndMaterial();
    if (m_Text.empty() || font == nullptr || material == nullptr)
        return;
    const TextMeshGenerator* generator = GetGenerator(*font);
    if (generator == nullptr || generator->mesh == nullptr || generator->mesh->GetIndexCount() == 0)
        return;

    // Taken after the early returns and before the projection and view are replaced below; it has
    // to stay in scope until the last pass is drawn.
    SavedDeviceMatrices saved;
    GfxDevice& device = GetGfxDevice();
    const float width = generator->rect.width;
    const Vector2f anchor = GetAnchorOffset(*generator);
    float xOffset = anchor.x;
    // Moves the mesh by half its width for alignment 1 and by its full width for alignment 2, so
    // that the box stays where the anchor puts it. GetScreenRect reports that box and so leaves
    // this shift out. A width of 7 shifts by 4 when pixel-correct, by 3.5 otherwise.
    if (m_Alignment == 1)
        xOffset += m_PixelCorrect ? PixelRound(width * 0.5f) : width * 0.5f;
    else if (m_Alignment == 2)
        xOffset += width;
    const Vector3f position = ElementPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // Position and offset are summed before rounding, so fractions of both count together:
        // 0.25 of 800 pixels plus an offset of 0.6 is 200.6 and lands on 201.
        const float tx = std::floor(position.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float ty = std::floor(position.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        // A layout point (x, y), y growing downwards, lands at (tx + xOffset + x, ty + anchor.y - y).
        view.SetTranslate(Vector3f(tx, ty, 0.0f));
        // The steps apply to a layout point in reverse order: first the offset, then the mirroring
        // of y, then the move to the position. The anchor's y is negated here because the
        // mirroring negates it again.
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        view.Translate(Vector3f(xOffset, -anchor.y, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        // One unit spans the whole view in each direction, so the transform's position can be used
        // directly.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        const Vector3f scale = GetScale(*font);
        // The offset is in layout units and has to be scaled first. As scale.y is normally
        // negative, subtracting raises the text: an anchor y of 12 at -0.05 moves it up by 0.6.
        view.SetTranslate(Vector3f(position.x + xOffset * scale.x, position.y - anchor.y * scale.y, 0.0f));
        view.Scale(scale);
    }
    device.SetViewMatrix(view);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const int subShader = material->GetActiveSubShaderIndex();
    // A negative index means there is no subshader to draw with, and the pass loop is skipped.
    const int passCount = subShader >= 0 ? material->GetPassCount() : 0;
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (const ChannelAssigns* assigns = material->SetPass(pass, GetShaderGlobalState(), subShader))
            DrawMeshViaDynamicVBO(*assigns, *generator->mesh, channels);
    }
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = GetFontAndMaterial().first;
    // The empty text has to be caught here because GetGenerator returns null for it.
    if (m_Text.empty() || font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const TextMeshGenerator* generator = GetGenerator(*font);
    const float width = generator->rect.width;
    const float height = generator->rect.height;
    const Vector2f anchor = GetAnchorOffset(*generator);
    const Vector3f position = ElementPosition(*this);
    const Rectf& window = GetRenderManager().GetWindowRect();
    if (m_PixelCorrect)
    {
        const float tx = std::floor(window.width * position.x + m_PixelOffset.x + 0.5f);
        const float ty = std::floor(window.height * position.y + m_PixelOffset.y + 0.5f);
        // A Rectf starts at its bottom edge, but the text hangs down from its anchor, hence the
        // subtracted height: with ty 384, anchor y 0 and height 12 the rectangle starts at 372.
        return Rectf(tx + anchor.x, ty + anchor.y - height, width, height);
    }
    const Vector3f scale = GetScale(*font);
    Rectf rect((position.x + anchor.x * scale.x) * window.width, (position.y - anchor.y * scale.y) * window.height,
               width * scale.x * window.width, height * scale.y * window.height);
    // With the usual negative y scale, y is the top edge and the height is negative. Hit tests
    // need a positive height, so y 300 with height -40 becomes y 260 with height 40.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

void GUIText::RegisterClass()
{
    if (Object::GetClassRecord(GUIElement::kClassID) == nullptr)
        GUIElement::RegisterClass();
    Object::RegisterClass(kClassID, GUIElement::kClassID, "GUIText", sizeof(GUIText), &Object::ProduceHelper<GUIText>, false);
}

// The class keeps no state that needs setting up or tearing down, so only registration is passed.
void GUIText::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &GUIText::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace TextRendering
