#pragma once

#include <string>
#include <utility>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Text/Components/GUIElement.h"

class Material;

namespace TextRendering
{
class Font;
struct TextMeshGenerator;

// The legacy GUI's text element: a glyph mesh of the text mesh cache drawn over the camera's image
// at its transform's position in viewport units, in whole screen pixels (pixel-correct) or scaled
// by the transform and the font. Its font and material fall back to the font's material and to the
// built-in "Arial.ttf". Holds references only. Main thread only.
class GUIText : public GUIElement
{
public:
    enum
    {
        kClassID = 132
    };

    explicit GUIText(MemLabelId label);
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "GUIText"; }
    // Version 3.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Nothing for an empty text or without a font and material.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // In screen pixels of the render manager's window; (0, 0, 0, 0) for an empty text or without a
    // font. The camera rectangle is not used.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The element's font and material: its own, the font's material for a missing material, and
    // the built-in "Arial.ttf" with its material for what is still missing. (null, null), logged
    // the first time, when the built-in font or its material is missing.
    std::pair<Font*, Material*> GetFontAndMaterial() const;
    Material* GetMaterial() const { return GetFontAndMaterial().second; }
    void SetMaterial(Material* material);

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // The cached glyph mesh of the text in font; null for an empty text.
    TextMeshGenerator* GetGenerator(Font& font) const;
    // Where the layout's origin goes relative to the element's position, before the alignment.
    Vector2f GetAnchorOffset(const TextMeshGenerator& generator) const;
    // The viewport-to-layout scale when not pixel-correct.
    Vector3f GetScale(const Font& font) const;

    std::string m_Text;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    ColorRGBA32 m_Color;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 2048);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_Alignment, "m_Alignment", 2048);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
} // namespace TextRendering
