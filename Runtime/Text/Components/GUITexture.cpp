/*
 * Places a texture by its transform and pixel inset and draws it as a quad cut by its borders.
 * RenderGUIElement starts from the same GetScreenRect that the layer's hit test asks for, then
 * rounds the edges, splits them into columns and rows and draws them in a pixel projection. The
 * material is shared between elements rather than owned by one, and CleanupClass lets go of it.
 */
#include "Runtime/Text/Components/GUITexture.h"

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Text/Components/GUIDrawing.h"
#include "Runtime/Text/GUITextureQuad.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
ZOLVA_DEFINE_TRANSFER_SLOTS(GUITexture)

GUITexture::GUITexture(MemLabelId label)
    : GUIElement(label),
      m_LeftBorder(0),
      m_RightBorder(0),
      m_TopBorder(0),
      m_BottomBorder(0),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f),
      m_PixelInset(0.0f, 0.0f, 0.0f, 0.0f)
{
}

// The texture reference is not reset.
void GUITexture::SetDefaults()
{
    GUIElement::SetDefaults();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

// The transform's scale spreads evenly around its position, and the inset is added in pixels. With
// a width of 1000, position 0.25, scale 0.5, inset x 10 and inset width 20, the element runs from
// 10 to 530. A scale of 0 leaves just the inset.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float width = cameraRect.width;
    const float height = cameraRect.height;
    const float xMin = width * (position.x - scale.x / 2.0f) + m_PixelInset.x;
    const float yMin = height * (position.y - scale.y / 2.0f) + m_PixelInset.y;
    // The inset's x moves both edges, while its width moves only this one.
    const float xMax = width * (position.x + scale.x / 2.0f) + m_PixelInset.x + m_PixelInset.width;
    const float yMax = height * (position.y + scale.y / 2.0f) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    Material* material = GetGUITextureMaterial();
    if (texture == nullptr || material == nullptr)
        return;
    const Rectf rect = GetScreenRect(cameraRect);
    const float width = float(texture->GetDataWidth());
    const float height = float(texture->GetDataHeight());
    // The edges are rounded, not the size, so two elements that share an edge value meet on the
    // same pixel without a gap or overlap.
    const float left = RoundGUIPixel(rect.x);
    const float right = RoundGUIPixel(rect.x + rect.width);
    const float bottom = RoundGUIPixel(rect.y);
    const float top = RoundGUIPixel(rect.y + rect.height);
    // Screen pixels grow upwards, as texture rows do.
    const GUIQuadEdges columns = MakeGUIQuadEdges(left, right, m_LeftBorder, m_RightBorder, width);
    // The bottom border comes first because it belongs to the lower edge; swapping the pair would
    // swap the cells' sizes.
    const GUIQuadEdges rows = MakeGUIQuadEdges(bottom, top, m_BottomBorder, m_TopBorder, height);
    ColorRGBA32 color;
    ColorRGBA32::FromFloat(color, m_Color);

    SavedDeviceMatrices saved;
    // The projection starts at (0, 0) whatever the camera rectangle's x and y are, which matches
    // GetScreenRect. It must be loaded before the quad is drawn.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), GetGfxDevice(), true, false);
    DrawGUIQuad(columns, rows, false, color, *texture, *material);
}

void GUITexture::RegisterClass()
{
    // GUIText registers the same parent, so whichever class comes first creates the record and the
    // other finds it.
    if (Object::GetClassRecord(GUIElement::kClassID) == nullptr)
        GUIElement::RegisterClass();
    Object::RegisterClass(kClassID, GUIElement::kClassID, "GUITexture", sizeof(GUITexture),
                          &Object::ProduceHelper<GUITexture>, false);
}

void GUITexture::CleanupClass()
{
    ForgetGUITextureMaterial();
}

void GUITexture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &GUITexture::RegisterClass, nullptr, nullptr, &GUITexture::CleanupClass);
}
} // namespace TextRendering
