#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"

namespace TextRendering
{
// A style request: bit 0 bold, bit 1 italic.
enum FontStyle : int32_t
{
    kStyleDefault = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3
};

// One glyph of a font: where its image lies in the font's texture and the quad it draws.
struct CharacterInfo
{
    // Character code minus the font's ASCII start offset, after case mapping.
    uint32_t index = 0;
    // In texture coordinates; a negative height runs downwards from y.
    Rectf uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // In pixels at the font's size: x from the pen position, y upwards from the ascent line, and
    // a negative height (the quad extends downwards).
    Rectf vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The advance in pixels, before the font's kerning factor.
    float width = 0.0f;
    // Pixel size the glyph was rendered at; 0 is the font's own size.
    int32_t size = 0;
    int32_t style = kStyleDefault;
    int32_t lastUsedFrame = 0;
    // The image is stored rotated in the texture.
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    // Version 2; 44 bytes in the stream. Size, style and last use are not stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        // The first layout had no advance of its own: the quad's width was the advance.
        if (transfer.IsReading() && transfer.IsOldVersion(1))
            width = vert.width;
    }
};
} // namespace TextRendering
