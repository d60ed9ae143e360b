#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"

namespace TextRendering
{
// The largest pixel size text is rasterised at. Font sizes and size tags are held to it: FreeType
// renders whatever size it is asked for, and one glyph at tens of thousands of pixels takes
// seconds and gigabytes.
const int32_t kMaxFontSize = 1000;

// Kind bits of a TextFormatChange; a closing tag keeps the kind bits of the tag it closes.
enum TextFormatFlags : int32_t
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000
};

// One rich-text tag of a text. The tag's characters stay in the text; consumers skip length units
// from start. A quad is followed by an implicit closing record of length 0.
struct TextFormatChange
{
    int32_t start = 0;
    int32_t length = 0;
    int32_t reserved = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    int32_t flags = kFormatClosing;
};

// The format in force while walking a text.
struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// The formats opened so far; the last is the current one.
struct TextFormatStack
{
    void Init(ColorRGBA32 color, int32_t size, int32_t style);
    // A closing change pops; any other pushes a copy of the top with the change's style bits,
    // colour, size and material applied as its kind bits say.
    void ApplyFormatChange(const TextFormatChange& change);
    const TextFormat& Top() const { return formats.back(); }

    std::vector<TextFormat> formats;
};

// The rich-text tag scanner. Texts are UTF-16 units; '<', '/', '=', '>' and ' ' compare as whole
// units, tag and attribute names on each unit's low byte folded to lower case, and values are
// collected as low bytes. Nothing is logged: what is no tag stays plain text.
namespace TextFormatting
{
// Fills changes (expected empty) with one record per tag. When the tags are not properly nested
// the list is emptied and false returned, so the text shows its tags as characters.
bool GetFormatChanges(const uint16_t* text, int32_t length, std::vector<TextFormatChange>& changes);
// The tag number (0 b, 1 i, 2 color, 3 size, 4 material, 5 quad, 6 x, 7 y, 8 width, 9 height) of
// the tag at position, or -1; position then stands after the name.
int ParseTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing);
// The name number of an attribute followed by '=' at position, or -1; position then stands on
// the '='.
int ParseAttributeName(const uint16_t* text, int32_t length, int32_t& position);
// The value after the '=' at position, up to '>' (or ' ' with stopAtSpace) or the end; one pair
// of matching quotes around it is dropped. Empty, position unmoved, when no '=' stands there.
std::string ParseAttributeValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace);
// A colour name (ignoring ASCII case) or #rgb, #rgba, #rrggbb, #rrggbbaa; opaque white otherwise.
ColorRGBA32 ParseColor(const std::string& value);
// The attributes of a quad tag from position up to its '>' or the end of the text.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change);
// True when every closing record closes the open record of the same kind and none stays open.
bool ValidateFormatChanges(const std::vector<TextFormatChange>& changes);
} // namespace TextFormatting
} // namespace TextRendering
