#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/InstanceID.h"

// The engine records behind the managed RectOffset and GUIStyle, with the layout their script fields
// are stored in. They live with the scripting bridge because script fields of these types must load
// whether or not the immediate-mode GUI, which draws with them, is part of the build; that GUI builds
// on these records rather than the other way round.

// Four edge distances in pixels.
struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

// A style's reference to a texture or font. Only the instance ID is kept, stored under the engine
// name of the target's reference type: the target classes belong to subsystems above this one.
template<class Target>
struct GUIStyleReference
{
    InstanceID m_InstanceID = 0;

    static const char* GetTypeString() { return Target::kReferenceTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferObjectReference(m_InstanceID);
    }
};

struct GUIStyleTextureTarget
{
    static constexpr const char* kReferenceTypeName = "PPtr<Texture2D>";
};

struct GUIStyleFontTarget
{
    static constexpr const char* kReferenceTypeName = "PPtr<Font>";
};

// The look of one interaction state.
struct GUIStyleState
{
    GUIStyleReference<GUIStyleTextureTarget> m_Background;
    ColorRGBA m_TextColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

// A style record with its defaults. Copying copies every field, the name by value.
struct GUIStyle
{
    enum
    {
        kStateCount = 8
    };

    std::string m_Name;
    // Normal, hover, active, focused, then the same four of the "on" look.
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    GUIStyleReference<GUIStyleFontTarget> m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // The font of styles that name none (a font's instance ID, 0 for none): set by scripts and
    // cleared at graphics start-up. Main thread.
    static void SetDefaultFont(InstanceID font) { s_DefaultFont = font; }
    static InstanceID GetDefaultFontID() { return s_DefaultFont; }

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStateCount] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
            transfer.Transfer(m_States[i], kStateNames[i]);
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        // The booleans are packed in pairs, each pair padded to 4.
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }

private:
    static inline InstanceID s_DefaultFont = 0;
};
