#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Texture;
struct ChannelAssigns;
struct FlareSlot;

enum
{
    kFlareClassID = 121
};

// One sprite of a flare: an image of the flare texture placed along the line from the light
// through the screen centre.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    // 0 at the light, 1 at the screen centre, 2 mirrored through it.
    float m_Position = 0.0f;
    // Half size in hundredths of the flare's depth in front of the camera.
    float m_Size = 0.0f;
    ColorRGBA m_Color{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_UseLightColor = false;
    bool m_Rotate = false;
    bool m_Zoom = false;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// One flare vertex as drawn: position, colour bytes and uv0 (channel mask 13).
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

// An image's rectangle on the flare texture: left and right edges across, top and bottom edges
// measured down from the texture's top.
struct FlareImageRect
{
    float left, right, top, bottom;
};

// Red, green and blue bytes decoded from sRGB, for a linear-space project; alpha kept.
ColorRGBA32 DecodeSRGBBytes(const ColorRGBA32& color);
// The rectangle of image index under texture layout (0: one large image and four small ones; 1:
// one large, two medium and eight small; k >= 2: a (k - 1) x (k - 1) grid), inset by half a texel.
FlareImageRect GetFlareImageRect(int layout, uint32_t index, const Vector2f& halfTexel);

// A lens flare asset: a texture holding every image, how the texture is cut, and the elements.
// Drawn by the flare manager for each light or lens flare that names it.
class Flare : public NamedObject
{
public:
    enum
    {
        kClassID = kFlareClassID
    };

    explicit Flare(MemLabelId label);
    ~Flare() override;

    void SetDefaults() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Flare"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
        transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
        transfer.Transfer(m_Elements, "m_Elements", 0x800);
        transfer.Transfer(m_UseFog, "m_UseFog");
        transfer.Align();
    }

    // Null when the texture does not resolve.
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout);
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    // Writes four vertices per element into out (room for 4 × element count) for a flare at
    // camera-space position p of the slot's colour, at intensity (fade × brightness, before fog),
    // which scales the colours through the linear-to-sRGB curve. fogFactor dims it by
    // (1 - fogFactor) when the asset uses fog.
    void BuildVertices(const Vector3f& p, const ColorRGBA& slotColor, float intensity, float fogFactor,
                       bool linearColorSpace, FlareVertex* out);
    // BuildVertices into a quad chunk of the device's dynamic buffer, drawn with channels; a refused
    // chunk draws nothing.
    void Render(const Vector3f& p, const FlareSlot& slot, const ChannelAssigns& channels, float intensity);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void ComputeHalfTexel();

    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
    // -1 until computed from the texture.
    Vector2f m_HalfTexel{-1.0f, -1.0f};
};
