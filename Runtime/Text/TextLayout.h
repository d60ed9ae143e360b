#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/UIVertex.h"

struct UTF16String;

namespace TextRendering
{
class Font;
struct CharacterInfo;

template<class T>
using TextLayoutArray = dynamic_array<T>;

// The arrays a layout fills. A caller that generates often keeps one and lends it to each of its
// layouts in turn, so that a generation in the steady state allocates nothing; a layout lent none
// uses arrays of its own in the thread's scratch memory. A layout clears what it is lent, and one
// set must not be lent to two live layouts at once.
struct TextLayoutBuffers
{
    enum
    {
        kMaxMaterials = 8
    };

    explicit TextLayoutBuffers(MemLabelId label);

    std::vector<TextFormatChange> formatChanges;
    TextLayoutArray<uint16_t> subMeshIndices[kMaxMaterials];
    TextLayoutArray<float> characterLineHeights;
    TextLayoutArray<Vector2f> carets;
    TextLayoutArray<int32_t> lineStarts;
    TextLayoutArray<float> lineHeights;
    TextLayoutArray<float> advances;
    // Each character's glyph record, as the font found it while caching the text.
    TextLayoutArray<const CharacterInfo*> glyphs;
    TextFormatStack formatStack;
};

// What one generation lays out, and how.
struct TextLayoutSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    // 0: the font's own size.
    int32_t fontSize = 0;
    // The width wraps (0 or less: no wrapping); the height bounds the lines.
    Vector2f extents = Vector2f(0.0f, 0.0f);
    bool richText = false;
    int32_t fontStyle = 0;
    // Multiplies the values of size tags.
    float sizeScale = 1.0f;
    // Multiplies every line height.
    float lineSpacing = 1.0f;
    // Multiplies the font size and the size tags.
    float scale = 1.0f;
    // 0 left, 1 centre, 2 right.
    int32_t alignment = 0;
    // In spaces.
    int32_t tabSize = 4;
    // Rounds advances, glyph rectangles and line heights to whole pixels.
    bool pixelCorrect = false;
    // Goes on laying out after the text has overflowed the height.
    bool continueOutOfBounds = false;
    // Leaves the last aligned line's shift to the caller, who moves every vertex anyway (see
    // TextLayout::GetPendingShift).
    bool leaveLastShift = false;
};

// Lays a UTF-16 text out into glyph quads, one quad of four vertices per character (spaces, tags
// and newlines get degenerate quads), with 16-bit triangle indices per material, carets, advances
// and line records. Coordinates are pixels with y growing downward from the top of the first line.
//
// One per generation: construct, Prepare, Layout, read the results, destroy. The text, the font,
// the vertex array and the buffers (when given) are borrowed and must outlive it; the vertex
// array's size on entry (4 per character plus 4) limits how many characters are laid out. Main
// thread only.
class TextLayout
{
public:
    enum
    {
        kMaxMaterials = TextLayoutBuffers::kMaxMaterials,
        kMaxCharacters = 16382
    };

    TextLayout(const UTF16String& text, Font& font, const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices,
               TextLayoutBuffers* buffers = nullptr);

    // Reads the tags, caches every needed glyph in the font and sizes the outputs. False when even
    // one default-height line exceeds the extents height.
    bool Prepare();
    // Places every character; false when the text overflowed the extents height.
    bool Layout();
    // The rectangle the text covers: x from the alignment, y 0, the widest line, the height laid out.
    Rectf GetTextRect() const;

    // Results of Layout.
    int32_t GetCharacterCount() const { return m_CharacterCount; }
    int32_t GetVertexCount() const { return m_VertexWrite; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const TextLayoutArray<uint16_t>& GetSubMeshIndices(int32_t material) const { return m_Buffers.subMeshIndices[material]; }
    // characterCount + 1 entries each: the pen before each character, and its advance.
    const TextLayoutArray<Vector2f>& GetCarets() const { return m_Buffers.carets; }
    const TextLayoutArray<float>& GetAdvances() const { return m_Buffers.advances; }
    const TextLayoutArray<int32_t>& GetLineStarts() const { return m_Buffers.lineStarts; }
    const TextLayoutArray<float>& GetLineHeights() const { return m_Buffers.lineHeights; }
    // The height of the line in progress.
    float GetLineHeight() const { return m_LineHeight; }
    // Characters [begin, end) moved along x by dx.
    struct LineShift
    {
        int32_t begin = 0;
        int32_t end = 0;
        float dx = 0.0f;
    };
    // With leaveLastShift, the last aligned line's shift, which the vertices and carets of its
    // characters still lack: their x is x + dx before anything else is added. Otherwise none.
    const LineShift& GetPendingShift() const { return m_PendingShift; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }

private:
    void ApplyFormatChanges();
    // Places the glyphs from index on while nothing but the pen changes between them: no tag
    // remains, the font has no kerning pairs, and none of them wraps. Each is placed as
    // PlaceCharacter would, with the state kept in registers; index ends on the first character
    // left to the general path.
    void PlaceGlyphRun();
    // The same with each character's glyph record from glyphAt(index, character), rounding to
    // whole pixels when PixelCorrect.
    template<bool PixelCorrect, class GlyphLookup>
    void PlaceGlyphRun(const GlyphLookup& glyphAt);
    bool PlaceCharacter(uint16_t character);
    // The kerning between the previous glyph and character, in pixels at the layout's size; false
    // when the font has no pair for them.
    bool FindKerning(uint16_t character, float& offset) const;
    // Wraps the line before the glyph at index, which overhangs the width; false when the next
    // line does not fit and the layout stops.
    bool WrapLine();
    void PlaceSpace();
    bool PlaceTab();
    bool NewLine();
    bool LayoutCharacters();
    // Shifts the characters of a centred or right-aligned line, once any earlier line's pending
    // shift is applied; the line's own shift waits until the next line's or the end.
    void AlignLine(int32_t begin, int32_t end, float width);
    void ApplyPendingShift();
    void MoveCharacters(int32_t begin, int32_t end, float dx, float dy);
    // MoveCharacters along x alone, as alignment moves them.
    void ShiftCharacters(int32_t begin, int32_t end, float dx);
    float GetLineOffset(float height) const;
    // The line height a character at size needs.
    float LineHeightForSize(int32_t size) const;
    // floor(v + 0.5) when pixel-correct.
    float PixelRound(float value) const;
    float MaxCharacterLineHeight(int32_t begin, int32_t end) const;
    // The glyph record of the character at index, at the top format's size and style; null for none.
    const CharacterInfo* GlyphAt(uint16_t character, const TextFormat& format) const;
    void WriteDegenerateQuad();
    void AppendQuadIndices(int32_t material, int32_t base);
    // Ends the line at index like a newline does (alignment, offset, line record, pen); false when
    // the next line would not fit.
    bool FinishLine();
    void ResetLine();

    // Made only when the caller lends none.
    std::optional<TextLayoutBuffers> m_OwnBuffers;
    TextLayoutBuffers& m_Buffers;
    dynamic_array<UIVertex>& m_Vertices;
    Font& m_Font;
    int32_t m_PixelSize;
    const uint16_t* m_Text;
    int32_t m_TextLength;
    TextLayoutSettings m_Settings;
    int32_t m_NextFormatChange = 0;
    int32_t m_Index = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    int32_t m_CharacterCount = 0;
    int32_t m_MaterialCount = 1;
    float m_LineHeight = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_LineEndX = 0.0f;
    float m_WordStartX = 0.0f;
    float m_PendingSpaceWidth = 0.0f;
    int32_t m_PendingSpaceCount = 0;
    float m_MaxLineWidth = 0.0f;
    Vector3f m_Pen = Vector3f(0.0f, 0.0f, 0.0f);
    float m_DefaultLineHeight = 0.0f;
    // The line height the top format's size needs, kept with the format stack: most texts change
    // size seldom, if ever.
    float m_TopLineHeight = 0.0f;
    // The tab width in pixels, from the tab size in spaces.
    int32_t m_TabWidth = 0;
    // The glyph records are in the buffers' glyphs; otherwise each is asked of the font.
    bool m_GlyphsKnown = false;
    // Read once: no glyph of a font without pairs looks its kerning up.
    bool m_HasKerning = false;
    bool m_Fits = true;
    // In vertices from the start of the array.
    int32_t m_VertexWrite = 0;
    LineShift m_PendingShift;
};

// A float converted to an int as text sizes are: truncated toward zero after 0.99999994 is taken
// off a negative value.
inline int32_t TruncateTextSize(float value)
{
    if (value < 0.0f)
        value -= 0.99999994f;
    return int32_t(value);
}
} // namespace TextRendering
