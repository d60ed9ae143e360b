#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Text/Components/GUIElement.h"

class Texture;

namespace TextRendering
{
// A legacy GUI element that draws a texture over the camera's image: the rectangle its transform
// spans in viewport units plus a pixel inset, drawn in nine cells whose borders keep their pixel
// size, tinted by its colour through the shared GUI texture material. Holds references only.
class GUITexture : public GUIElement
{
public:
    enum
    {
        kClassID = 131
    };

    explicit GUITexture(MemLabelId label);
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "GUITexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Nothing without a texture.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // The transform's rectangle in a camera rectangle of that width and height (its x and y are
    // not used), plus the inset.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);

    static void RegisterClass();
    static void CleanupClass();
    static void InstallClassCallbacks();

private:
    int32_t m_LeftBorder;
    int32_t m_RightBorder;
    int32_t m_TopBorder;
    int32_t m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color;
    Rectf m_PixelInset;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
} // namespace TextRendering
