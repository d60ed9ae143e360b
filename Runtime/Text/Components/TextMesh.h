#pragma once

#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

class Mesh;

namespace TextRendering
{
class Font;

// Shows a string as geometry in the scene: copies the text mesh cache's glyph mesh for its text
// into a mesh of its own, scaled by the character size and the font's pixel scale and placed by
// anchor, alignment and z offset, and hands that mesh to the MeshRenderer of its game object,
// whose empty first material slot takes the font's material. Owns its mesh (hidden, not saved),
// destroyed with it. Main thread only.
class TextMesh : public Component
{
public:
    enum
    {
        kClassID = kTextMeshClassID
    };

    explicit TextMesh(MemLabelId label);
    ~TextMesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "TextMesh"; }
    // Version 3.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The own mesh, made on first call.
    Mesh* GetMesh();
    // m_Font, else the built-in "Arial.ttf" (null when neither exists).
    Font* GetFont() const;
    // Points the game object's MeshRenderer at the own mesh and gives its empty first material
    // slot the font's material; nothing while the game object is missing or inactive.
    void SetupMeshRenderer();
    // Rebuilds the own mesh from the cached glyph mesh of the current settings.
    void ApplyToMesh();
    // Every live text mesh rebuilds (after the glyph atlas moved).
    static void ApplyToAllTextMeshes();

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text)
    {
        m_Text = text;
        ApplyToMesh();
    }
    void SetFont(PPtr<Font> font)
    {
        m_Font = font;
        ApplyToMesh();
    }
    void SetAnchor(int anchor)
    {
        m_Anchor = int16_t(anchor);
        ApplyToMesh();
    }
    void SetAlignment(int alignment)
    {
        m_Alignment = int16_t(alignment);
        ApplyToMesh();
    }
    void SetCharacterSize(float size)
    {
        m_CharacterSize = size;
        ApplyToMesh();
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_RichText;
    Mesh* m_Mesh;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
} // namespace TextRendering
