/*
 * Lays a text out as four vertices for each character and for a closing newline, with index lists
 * by material and arrays of carets, advances and line data. Prepare must run first: it reads the
 * tags, requests the glyphs and sizes the arrays. Layout then walks the text, moving a pen and the
 * line and word state kept in members. PlaceGlyphRun handles plain stretches and leaves tabs,
 * newlines and wrapping glyphs to the single-character methods. Lines are aligned and lowered
 * after they are finished, by moving their quads and carets. Character i owns the vertices from 4
 * * i, which the index arithmetic relies on.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/UTF16String.h"

namespace TextRendering
{
namespace
{
const uint16_t kSpace = ' ';

// Kerning pairs are ordered by the low byte of each character read as a signed byte.
std::pair<int8_t, int8_t> KerningKey(uint32_t first, uint32_t second)
{
    // FindKerning searches by this key, so the font's kerning list has to be sorted by it.
    // Characters with equal low bytes share a key: 0x0141 counts as 0x41.
    return {int8_t(uint8_t(first)), int8_t(uint8_t(second))};
}

// floor(v + 0.5) when pixelCorrect, without a library call. Most values are advances and widths,
// never negative, whose floor below 2^23 is their truncation; otherwise, without a branch: a float
// of magnitude 2^23 or more is whole already, and NaN and the infinities are their own floor.
inline float RoundPixel(float value, bool pixelCorrect)
{
    if (!pixelCorrect)
        return value;
    // 2.5 becomes 3.0 and stays 3; -1.2 becomes -0.7, truncates to 0 and is then lowered to -1.
    const float shifted = value + 0.5f;
    if (shifted >= 0.0f && shifted < 8388608.0f)
        return float(int32_t(shifted));
    const bool canHaveFraction = std::fabs(shifted) < 8388608.0f;
    // Zero takes the place of values an int cannot hold, because converting those would be
    // undefined; the last line returns shifted for them instead.
    const float truncated = float(int32_t(canHaveFraction ? shifted : 0.0f));
    const float floored = truncated > shifted ? truncated - 1.0f : truncated;
    return canHaveFraction ? floored : shifted;
}

// RoundPixel (pixel-correct) of a rectangle's four values at once, lane for lane the same.
Rectf RoundPixels(const Rectf& rect)
{
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    // The cast needs Rectf to be exactly four floats in a row.
    const Float4 value = std::bit_cast<Float4>(rect);
    const Float4 shifted = value + Float4{0.5f, 0.5f, 0.5f, 0.5f};
    const Int4 bits = std::bit_cast<Int4>(shifted);
    // Clearing the sign bit gives the magnitude. The comparison then yields lanes of all ones or
    // all zeros that serve as masks; NaN compares false, so its bits pass through unchanged.
    const Float4 magnitude = std::bit_cast<Float4>(bits & Int4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
    const Int4 canHaveFraction = magnitude < Float4{8388608.0f, 8388608.0f, 8388608.0f, 8388608.0f};
    const Float4 safe = std::bit_cast<Float4>(bits & canHaveFraction);
    const Float4 truncated = __builtin_convertvector(__builtin_convertvector(safe, Int4), Float4);
    const Int4 over = truncated > shifted;
    // The bits of 1.0 survive the mask only in lanes where truncation went upwards, so 1 is
    // subtracted just from negative values with a fraction.
    const Float4 floored = truncated - std::bit_cast<Float4>(std::bit_cast<Int4>(Float4{1.0f, 1.0f, 1.0f, 1.0f}) & over);
    return std::bit_cast<Rectf>((std::bit_cast<Int4>(floored) & canHaveFraction) | (bits & ~canHaveFraction));
}

// What a glyph without a record draws: nothing, with no advance.
const CharacterInfo kAbsentGlyph;

using Float2 = float __attribute__((vector_size(8)));
using Int2 = int32_t __attribute__((vector_size(8)));

// Pairs of floats go to the vertices in one store each.
void StorePair(void* destination, Float2 value)
{
    // memcpy stores the pair without asking for the alignment of a vector or breaking the aliasing
    // rules.
    std::memcpy(destination, &value, sizeof(value));
}

// The quad of a glyph whose rectangles are vert and uv, with the pen at (x, y, z).
void WriteGlyphQuad(UIVertex* quad, float x, float y, float z, const Rectf& vert, const Rectf& uv, bool flipped, ColorRGBA32 color)
{
    const float left = x + vert.x;
    const float right = left + vert.width;
    // vert is measured upwards while the pen's y grows downwards, hence the subtraction: with y
    // 20, vert.y 8 and a height of -10 the edges lie at 12 and 22.
    const float top = y - vert.y;
    const float bottom = y - (vert.y + vert.height);
    StorePair(&quad[0].position, Float2{left, top});
    StorePair(&quad[1].position, Float2{right, top});
    StorePair(&quad[2].position, Float2{right, bottom});
    StorePair(&quad[3].position, Float2{left, bottom});
    // (x, y) is the texture's left and bottom, (x + width, y + height) its right and top. A rotated
    // glyph exchanges the corners of vertices 0 and 2.
    Float2 leftBottom;
    Float2 size;
    // Reads x with y, and width with height, as pairs; this holds only while they are neighbours
    // in Rectf.
    std::memcpy(&leftBottom, &uv.x, sizeof(leftBottom));
    std::memcpy(&size, &uv.width, sizeof(size));
    const Float2 rightTop = leftBottom + size;
    const Float2 leftTop = {leftBottom[0], rightTop[1]};
    const Float2 rightBottom = {rightTop[0], leftBottom[1]};
    // The mask picks the corners without a branch. Vertices 1 and 3 keep the same texture corners
    // either way.
    const Int2 exchange = flipped ? Int2{-1, -1} : Int2{0, 0};
    const Int2 first = (std::bit_cast<Int2>(leftTop) & ~exchange) | (std::bit_cast<Int2>(rightBottom) & exchange);
    const Int2 third = (std::bit_cast<Int2>(rightBottom) & ~exchange) | (std::bit_cast<Int2>(leftTop) & exchange);
    StorePair(&quad[0].uv0, std::bit_cast<Float2>(first));
    StorePair(&quad[1].uv0, rightTop);
    StorePair(&quad[2].uv0, std::bit_cast<Float2>(third));
    StorePair(&quad[3].uv0, leftBottom);
    for (int v = 0; v < 4; ++v)
    {
        quad[v].position.z = z;
        quad[v].color = color;
    }
}

// The two triangles of the quad whose first vertex is base.
void WriteQuadIndices(uint16_t* quad, int32_t base)
{
    const uint16_t b = uint16_t(base);
    if constexpr (std::endian::native == std::endian::little)
    {
        // Two stores instead of six. A quad starts at a multiple of 4, so b + 3 stays below 65536
        // and no index carries into the next.
        const uint64_t first = uint64_t(b) * 0x0001000100010001ull + 0x0002000000020001ull;
        const uint32_t last = uint32_t(b) * 0x00010001u + 0x00000003u;
        std::memcpy(quad, &first, sizeof(first));
        std::memcpy(quad + 4, &last, sizeof(last));
    }
    else
    {
        quad[0] = uint16_t(b + 1);
        quad[1] = uint16_t(b + 2);
        quad[2] = b;
        quad[3] = uint16_t(b + 2);
        quad[4] = uint16_t(b + 3);
        quad[5] = b;
    }
}

// Glyph requests may rebuild the atlas, which destroys objects; those destructions wait until the
// requests are done. The previous state comes back, so a caller that deferred them keeps it.
class ImmediateDestroyDeferral
{
public:
    ImmediateDestroyDeferral() : m_WasDisabled(GetDisableImmediateDestroy()) { SetDisableImmediateDestroy(true); }
    ~ImmediateDestroyDeferral() { SetDisableImmediateDestroy(m_WasDisabled); }

private:
    bool m_WasDisabled;
};
} // namespace

TextLayoutBuffers::TextLayoutBuffers(MemLabelId label)
    : characterLineHeights(label),
      carets(label),
      lineStarts(label),
      lineHeights(label),
      advances(label),
      glyphs(label)
{
    for (TextLayoutArray<uint16_t>& indices : subMeshIndices)
        indices.set_memory_label(label);
}

TextLayout::TextLayout(const UTF16String& text, Font& font, const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices,
                       TextLayoutBuffers* buffers)
    : m_Buffers(buffers != nullptr ? *buffers : m_OwnBuffers.emplace(kMemTempAlloc)),
      m_Vertices(vertices),
      m_Font(font),
      m_Text(text.text),
      m_TextLength(text.length),
      m_Settings(settings)
{
    // A font size of 0 in the settings stands for the font's own size. The added half rounds to
    // whole pixels: size 13 at scale 1.5 is 19.5, which becomes 20.
    const int32_t size = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    m_PixelSize = TruncateTextSize(float(size) * settings.scale + 0.5f);
    m_Buffers.formatStack.Init(settings.color, m_PixelSize, settings.fontStyle);
    // Decides the path through the text: a font with kerning pairs has its characters placed one
    // by one, since PlaceGlyphRun applies no kerning.
    m_HasKerning = !font.GetKerningValues().empty();
}

inline float TextLayout::PixelRound(float value) const
{
    return RoundPixel(value, m_Settings.pixelCorrect);
}

float TextLayout::LineHeightForSize(int32_t size) const
{
    const int32_t fontSize = m_Font.GetFontSize();
    // Line spacing belongs to the font's own size and grows in proportion: a spacing of 18 at size
    // 16 gives 36 at size 32. A size of 0 on either side uses the spacing unscaled.
    const float height = size != 0 && fontSize != 0 ? float(size) * m_Font.GetLineSpacing() / float(fontSize) : m_Font.GetLineSpacing();
    return PixelRound(height * m_Settings.lineSpacing);
}

// Returns false when not even one line of default height fits the extents. The buffers are ready
// by then all the same.
bool TextLayout::Prepare()
{
    std::vector<TextFormatChange>& changes = m_Buffers.formatChanges;
    changes.clear();
    if (m_Settings.richText)
        TextFormatting::GetFormatChanges(m_Text, m_TextLength, changes);

    m_MaterialCount = 1;
    int32_t minimumSize = m_PixelSize;
    for (TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatSize) != 0)
        {
            // A tag size of 0, as left by a missing or unreadable value, means the size of the
            // text. m_PixelSize already contains the scale, so only an explicit size is multiplied
            // by it: 20 at scale 2 becomes 40.
            change.size = std::min(change.size != 0 ? int32_t(float(change.size) * m_Settings.sizeScale * m_Settings.scale)
                                                    : int32_t(float(m_PixelSize) * m_Settings.sizeScale),
                                   kMaxFontSize);
            // The smallest size in the text sets the default line height, so a line written wholly
            // in small letters can be lower than the rest.
            minimumSize = std::min(minimumSize, change.size);
        }
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            // The unsigned comparison also catches negative numbers. The material later picks an
            // entry of subMeshIndices, so it must lie inside that array.
            if (uint32_t(change.material) >= uint32_t(kMaxMaterials))
            {
                WarningStringMsg("Only %d materials are allowed per TextMesh.", int(kMaxMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    // Read before the glyphs are requested: a generation nested in a rebuild may lay its own text
    // out into the same array meanwhile.
    const size_t vertexRoom = std::max<size_t>(m_Vertices.size(), 4);
    {
        ImmediateDestroyDeferral deferral;
        const std::vector<TextFormatChange> noChanges;
        // The space is requested separately because its advance is needed for the tab width even
        // if the text contains none.
        m_Font.CacheFontForText(&kSpace, 1, m_PixelSize, m_Settings.fontStyle, noChanges);
        // The changes are read in place: a rebuild regenerates other texts while the glyphs are
        // requested, and no other layout is lent this layout's buffers.
        m_Buffers.glyphs.clear();
        // One entry per text unit, so that a character's index finds its glyph; a null entry is
        // drawn as the absent glyph.
        m_Buffers.glyphs.resize(size_t(m_TextLength), nullptr);
        const bool cached = m_Font.CacheFontForText(m_Text, m_TextLength, m_PixelSize, m_Settings.fontStyle, changes,
                                                    m_Buffers.glyphs.data());
        // A static font caches nothing, and its queries log their overrides one by one.
        m_GlyphsKnown = cached && m_Font.IsDynamic();
    }

    float spaceAdvance = m_Font.GetCharacterAdvance(kSpace, m_PixelSize, m_Settings.fontStyle);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // A damaged font's advance may be no number or one too large for a pixel count: such a tab
    // width has no stops.
    const float tabWidth = spaceAdvance * float(m_Settings.tabSize);
    // 2147483520 is the largest float below 2^31, so whatever is smaller converts safely to int.
    // NaN fails the comparison and also ends at 0.
    m_TabWidth = std::fabs(tabWidth) < 2147483520.0f ? int32_t(tabWidth) : 0;

    const int32_t fontSize = m_Font.GetFontSize();
    const float height = minimumSize != 0 && fontSize != 0 ? float(minimumSize) * m_Font.GetLineSpacing() / float(fontSize)
                                                           : m_Font.GetLineSpacing();
    m_DefaultLineHeight = PixelRound(height * m_Settings.lineSpacing);
    m_LineHeight = m_DefaultLineHeight;
    m_TopLineHeight = LineHeightForSize(m_Buffers.formatStack.Top().size);

    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    // The size of the vertex array limits the text: 44 vertices leave room for 10 characters
    // besides the closing newline.
    m_CharacterCount = std::min(int32_t((vertexRoom - 4) / 4), m_TextLength);
    // Indices have 16 bits. 16382 characters need 65532 vertices and pass; one more reaches 65536,
    // and the text is cut to kMaxCharacters.
    if (4 * int64_t(m_CharacterCount) + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_CharacterCount = kMaxCharacters;
    }
    // The closing newline always writes a quad: an array without room for it gets one, as does an
    // array a nested generation left shorter than it was.
    const size_t vertexCount = 4 * size_t(m_CharacterCount) + 4;
    if (m_Vertices.size() < vertexCount)
        m_Vertices.resize(vertexCount);

    // One more than the characters, for the closing newline. Line heights are appended as the walk
    // goes on and only reserved here, while carets and advances are written by index and need
    // their full size now.
    const size_t entries = size_t(m_CharacterCount) + 1;
    m_Buffers.characterLineHeights.clear();
    m_Buffers.characterLineHeights.reserve(entries);
    for (TextLayoutArray<uint16_t>& indices : m_Buffers.subMeshIndices)
        indices.clear();
    m_Buffers.subMeshIndices[0].reserve(6 * size_t(m_CharacterCount));
    m_Buffers.carets.clear();
    m_Buffers.carets.resize(entries, Vector2f(0.0f, 0.0f));
    m_Buffers.advances.clear();
    m_Buffers.advances.resize(entries, 0.0f);
    m_Buffers.lineStarts.clear();
    m_Buffers.lineHeights.clear();
    m_VertexWrite = 0;

    m_Fits = m_DefaultLineHeight <= m_Settings.extents.y;
    return m_Fits;
}

bool TextLayout::Layout()
{
    const bool fits = LayoutCharacters();
    // AlignLine holds back the shift of the latest line. With leaveLastShift it stays in
    // m_PendingShift, and that line's vertices and carets are not yet aligned.
    if (!m_Settings.leaveLastShift)
        ApplyPendingShift();
    return fits;
}

bool TextLayout::LayoutCharacters()
{
    const int32_t changeCount = int32_t(m_Buffers.formatChanges.size());
    // The bound is inclusive: at m_CharacterCount a newline is supplied, so the last line is
    // finished in the same way as the others.
    for (m_Index = 0; m_Index <= m_CharacterCount; ++m_Index)
    {
        // While changes remain, any index may start a tag, so characters go singly; runs begin
        // after the last change. Either branch must leave a line height for m_Index, because
        // placing the character reads it.
        if (m_NextFormatChange < changeCount)
            ApplyFormatChanges();
        else
        {
            // This may advance m_Index, even to the closing newline, so the character must be read
            // after it and not before.
            if (!m_HasKerning)
                PlaceGlyphRun();
            m_Buffers.characterLineHeights.push_back(m_TopLineHeight);
        }
        const uint16_t character = m_Index < m_CharacterCount ? m_Text[m_Index] : uint16_t('\n');
        // Taken before the character is placed, and so before kerning moves the pen.
        m_Buffers.carets[size_t(m_Index)] = Vector2f(m_Pen.x, m_Pen.y);
        switch (character)
        {
            case '\t':
                if (!PlaceTab())
                    return false;
                break;
            case ' ':
                PlaceSpace();
                break;
            case '\n':
                if (!NewLine())
                {
                    // A closing newline is followed by no further line, so it does not matter that
                    // none would fit. Only an earlier newline makes the text overflow.
                    m_Fits = m_Fits && m_Index == m_CharacterCount;
                    if (!m_Settings.continueOutOfBounds)
                        return m_Fits;
                }
                break;
            default:
                if (!PlaceCharacter(character))
                    return false;
                break;
        }
    }
    return m_Fits;
}

void TextLayout::ApplyFormatChanges()
{
    // A loop, because tags may follow one another directly and a quad's closing record shares its
    // start.
    while (m_NextFormatChange < int32_t(m_Buffers.formatChanges.size()) && m_Index >= m_Buffers.formatChanges[size_t(m_NextFormatChange)].start)
    {
        const TextFormatChange& change = m_Buffers.formatChanges[size_t(m_NextFormatChange)];
        // For "<b>x" the index goes from 0 to 3. The three empty quads written below keep 'x' at
        // vertex 12, which is 4 * 3.
        m_Index += change.length;
        if (m_Index > m_CharacterCount)
        {
            // A tag cut off by the end of the text (or the character limit): the heights of the
            // skipped characters are filled in, so that the closing newline reads its own.
            m_Index = m_CharacterCount;
            m_Buffers.characterLineHeights.resize(std::max(m_Buffers.characterLineHeights.size() + 1, size_t(m_Index) + 1), m_LineHeight);
            return;
        }
        for (int32_t i = 0; i < change.length; ++i)
        {
            WriteDegenerateQuad();
            m_Buffers.characterLineHeights.push_back(m_LineHeight);
        }
        m_Buffers.formatStack.ApplyFormatChange(change);
        m_TopLineHeight = LineHeightForSize(m_Buffers.formatStack.Top().size);

        // The image takes over the empty quad just written for the tag's last character, so at
        // least one quad must exist.
        if ((change.flags & kFormatQuad) != 0 && (change.flags & kFormatClosing) == 0 && m_VertexWrite >= 4)
        {
            const TextFormat& top = m_Buffers.formatStack.Top();
            const int32_t fontSize = m_Font.GetFontSize();
            const float ascent = m_Font.GetAscent();
            // The image is as tall as the ascent at the current size: ascent 12 with font size 16
            // and text size 32 gives 24. Its width follows from the ratio in the tag.
            const float quadHeight = fontSize != 0 ? ascent * float(top.size != 0 ? top.size : fontSize) / float(fontSize) : ascent;
            const float quadWidth = quadHeight * (change.width / change.height);
            UIVertex* quad = m_Vertices.data() + (m_VertexWrite - 4);
            const float x = m_Pen.x;
            const float y = m_Pen.y;
            // The lower edge lies one ascent below the pen, and the image extends upwards from
            // there.
            const Vector2f positions[4] = {{x, y + ascent - quadHeight}, {x + quadWidth, y + ascent - quadHeight}, {x + quadWidth, y + ascent}, {x, y + ascent}};
            const Vector2f uvs[4] = {{change.x, change.y + change.height}, {change.x + change.width, change.y + change.height}, {change.x + change.width, change.y}, {change.x, change.y}};
            for (int v = 0; v < 4; ++v)
            {
                quad[v].position = Vector3f(positions[v].x, positions[v].y, m_Pen.z);
                quad[v].uv0 = uvs[v];
                quad[v].color = top.color;
            }
            m_Pen.x += PixelRound(quadWidth);
            m_LineWidth = m_Pen.x;
            m_LineHeight = std::max(m_LineHeight, quadWidth);
            // m_Index already stands behind the tag, so the quad taken over belongs to m_Index -
            // 1, whose vertices start at 4 * m_Index - 4.
            AppendQuadIndices(top.material, 4 * m_Index - 4);
        }
        ++m_NextFormatChange;
    }
    // Pushed after the changes are applied, so the character now at m_Index gets the height of its
    // new format.
    m_Buffers.characterLineHeights.push_back(m_TopLineHeight);
}

// Puts four vertices on the pen and appends no indices, so nothing is drawn but the character
// keeps its place in the vertex order. Colour and texture coordinates are left untouched.
void TextLayout::WriteDegenerateQuad()
{
    UIVertex* quad = m_Vertices.data() + m_VertexWrite;
    for (int v = 0; v < 4; ++v)
        quad[v].position = m_Pen;
    m_VertexWrite += 4;
}

void TextLayout::AppendQuadIndices(int32_t material, int32_t base)
{
    WriteQuadIndices(m_Buffers.subMeshIndices[material].append_uninitialized(6), base);
}

// The entry at begin is read unconditionally, so it must exist; an end at or before begin gives
// that one height.
float TextLayout::MaxCharacterLineHeight(int32_t begin, int32_t end) const
{
    float height = m_Buffers.characterLineHeights[size_t(begin)];
    for (int32_t i = begin + 1; i < end; ++i)
        height = std::max(height, m_Buffers.characterLineHeights[size_t(i)]);
    return height;
}

const CharacterInfo* TextLayout::GlyphAt(uint16_t character, const TextFormat& format) const
{
    // The cached list is addressed by m_Index, so this is valid only for the character being
    // placed. The format matters only when the font has to be asked.
    return m_GlyphsKnown ? m_Buffers.glyphs[size_t(m_Index)] : m_Font.GetCharacterInfo(character, format.size, format.style);
}

bool TextLayout::FindKerning(uint16_t character, float& offset) const
{
    const Font::KerningValues& kerning = m_Font.GetKerningValues();
    const auto key = KerningKey(uint32_t(m_PreviousCharacter), character);
    const auto order = [](const std::pair<std::pair<uint16_t, uint16_t>, float>& entry, const std::pair<int8_t, int8_t>& wanted) {
        return KerningKey(entry.first.first, entry.first.second) < wanted;
    };
    // A binary search, which works only while the list is ordered by KerningKey.
    const auto found = std::lower_bound(kerning.begin(), kerning.end(), key, order);
    if (found == kerning.end() || KerningKey(found->first.first, found->first.second) != key)
        return false;
    offset = found->second;
    // The stored offset belongs to the font's own size: -1 at size 16 becomes -2 for a text of 32
    // pixels.
    if (m_PixelSize != 0 && m_Font.GetFontSize() != 0)
        offset = PixelRound(offset * float(m_PixelSize) / float(m_Font.GetFontSize()));
    return true;
}

// Chooses the rounding and the glyph source once per run, so the loop itself does not test them
// for each character.
void TextLayout::PlaceGlyphRun()
{
    const bool pixelCorrect = m_Settings.pixelCorrect;
    if (m_GlyphsKnown)
    {
        const CharacterInfo* const* glyphs = m_Buffers.glyphs.data();
        const auto glyphAt = [glyphs](int32_t index, uint16_t) { return glyphs[index]; };
        pixelCorrect ? PlaceGlyphRun<true>(glyphAt) : PlaceGlyphRun<false>(glyphAt);
        return;
    }
    // Size and style can be fixed for the whole run, because runs start only when no format change
    // is left.
    const TextFormat& top = m_Buffers.formatStack.Top();
    const int32_t size = top.size;
    const int32_t style = top.style;
    const Font& font = m_Font;
    const auto glyphAt = [&font, size, style](int32_t, uint16_t character) { return font.GetCharacterInfo(character, size, style); };
    pixelCorrect ? PlaceGlyphRun<true>(glyphAt) : PlaceGlyphRun<false>(glyphAt);
}

template<bool PixelCorrect, class GlyphLookup>
void TextLayout::PlaceGlyphRun(const GlyphLookup& glyphAt)
{
    const int32_t start = m_Index;
    const int32_t count = m_CharacterCount - start;
    if (count <= 0)
        return;
    // Everything the characters read is copied out first: the colour bytes written to the
    // vertices may alias any member, which would otherwise be read again after every quad.
    const TextFormat& top = m_Buffers.formatStack.Top();
    const ColorRGBA32 color = top.color;
    const float wrapWidth = m_Settings.extents.x;
    const float advanceScale = m_Font.GetKerning();
    const float penY = m_Pen.y;
    const float penZ = m_Pen.z;
    // Each array is read and written at the run's k-th character through one index.
    const uint16_t* text = m_Text + start;
    Vector2f* carets = m_Buffers.carets.data() + start;
    float* advances = m_Buffers.advances.data() + start;
    UIVertex* quads = m_Vertices.data() + m_VertexWrite;
    // Room for the longest run; cut back to the characters placed.
    TextLayoutArray<float>& lineHeights = m_Buffers.characterLineHeights;
    TextLayoutArray<uint16_t>& indices = m_Buffers.subMeshIndices[top.material];
    const size_t lineHeightsBefore = lineHeights.size();
    const size_t indicesBefore = indices.size();
    // Both arrays are extended for the longest case before the loop and do not grow inside it, so
    // these pointers stay valid until the final resize.
    float* lineHeight = lineHeights.append_uninitialized(size_t(count));
    uint16_t* const firstIndex = indices.append_uninitialized(6 * size_t(count));
    uint16_t* index = firstIndex;
    const float characterLineHeight = m_TopLineHeight;
    const int32_t firstVertex = 4 * start;

    float penX = m_Pen.x;
    float lineWidth = m_LineWidth;
    float wordWidth = m_WordWidth;
    float lineEndX = m_LineEndX;
    float wordStartX = m_WordStartX;
    float pendingSpaceWidth = m_PendingSpaceWidth;
    // The run's last glyph and last space, as k; -1 for none. The pending spaces, the word start
    // and the previous character follow from them once the run ends.
    int32_t lastGlyph = -1;
    int32_t lastSpace = -1;
    int32_t k = 0;
    for (; k < count; ++k)
    {
        const uint16_t character = text[k];
        // The break leaves k on this character, so the caller finds m_Index there and places it
        // itself.
        if (character == '\t' || character == '\n')
            break;
        const CharacterInfo* info = glyphAt(start + k, character);
        UIVertex* const quad = quads + 4 * k;
        if (character == kSpace)
        {
            // A space's advance is not rounded, and it never wraps.
            const float advance = info != nullptr ? info->width * advanceScale : 0.0f;
            lineHeight[k] = characterLineHeight;
            StorePair(&carets[k], Float2{penX, penY});
            advances[k] = advance;
            for (int v = 0; v < 4; ++v)
            {
                StorePair(&quad[v].position, Float2{penX, penY});
                quad[v].position.z = penZ;
            }
            // A pending width of 0 marks the first space after a glyph. The visible line ends
            // here, so trailing spaces do not count when it is aligned.
            if (pendingSpaceWidth == 0.0f)
                lineEndX = penX;
            pendingSpaceWidth += advance;
            lastSpace = k;
            wordWidth = 0.0f;
            penX += advance;
            wordStartX = penX;
            continue;
        }
        const CharacterInfo& glyph = info != nullptr ? *info : kAbsentGlyph;
        const float advance = RoundPixel(glyph.width * advanceScale, PixelCorrect);
        // A glyph that wraps takes the general path.
        if (wrapWidth > 0.0f && penX + advance > wrapWidth)
            break;
        const Rectf vert = PixelCorrect ? RoundPixels(glyph.vert) : glyph.vert;
        const Rectf uv = glyph.uv;
        const bool flipped = glyph.flipped;

        lineHeight[k] = characterLineHeight;
        StorePair(&carets[k], Float2{penX, penY});
        advances[k] = advance;
        WriteGlyphQuad(quad, penX, penY, penZ, vert, uv, flipped, color);
        WriteQuadIndices(index, firstVertex + 4 * k);
        index += 6;
        lastGlyph = k;

        wordWidth += advance;
        penX += advance;
        // Spaces join the line width only once a glyph follows. With 5 pixels each, "a b" goes
        // from 5 over a pending 5 to 15, while "a " stays at 5.
        lineWidth += pendingSpaceWidth + advance;
        pendingSpaceWidth = 0.0f;
    }

    // Cuts off the room not used. Heights exist for spaces too, but indices only for glyphs, so
    // the two counts differ.
    lineHeights.resize(lineHeightsBefore + size_t(k));
    indices.resize(indicesBefore + size_t(index - firstIndex));
    m_Index = start + k;
    // Every character after the run's last glyph is a pending space.
    if (lastGlyph >= 0)
    {
        // Spaces leave the line's height alone.
        m_LineHeight = std::max(m_LineHeight, characterLineHeight);
        m_PreviousCharacter = text[lastGlyph];
        m_PendingSpaceCount = k - 1 - lastGlyph;
    }
    else
    {
        m_PendingSpaceCount += k;
    }
    if (lastSpace >= 0)
        m_WordStart = start + lastSpace + 1;
    m_Pen.x = penX;
    m_LineWidth = lineWidth;
    m_WordWidth = wordWidth;
    m_LineEndX = lineEndX;
    m_WordStartX = wordStartX;
    m_PendingSpaceWidth = pendingSpaceWidth;
    m_VertexWrite += 4 * k;
}

// Returns false when the layout has to stop because the next line would not fit.
bool TextLayout::PlaceCharacter(uint16_t character)
{
    const TextFormat& top = m_Buffers.formatStack.Top();
    const CharacterInfo* info = GlyphAt(character, top);
    const CharacterInfo& glyph = info != nullptr ? *info : kAbsentGlyph;
    // Copied out before any vertex is written: the compiler cannot tell the glyph and the
    // vertices apart.
    Rectf vert = glyph.vert;
    const Rectf uv = glyph.uv;
    const bool flipped = glyph.flipped;
    const ColorRGBA32 color = top.color;
    const float advance = PixelRound(glyph.width * m_Font.GetKerning());
    m_Buffers.advances[size_t(m_Index)] = advance;
    if (m_Settings.pixelCorrect)
        vert = RoundPixels(vert);

    float kerningOffset = 0.0f;
    // -1 means that no character has been placed before, so there is no pair to look up.
    if (m_PreviousCharacter != -1 && m_HasKerning && FindKerning(character, kerningOffset))
    {
        // Pen, line width and word width move together, because WrapLine later carries them over
        // to the new line.
        m_Pen.x += kerningOffset;
        m_LineWidth += kerningOffset;
        m_WordWidth += kerningOffset;
    }

    const Vector3f pen = m_Pen;
    // The quad is written before the width is checked. WrapLine then moves it along with its word,
    // or takes it back when the layout stops.
    WriteGlyphQuad(m_Vertices.data() + m_VertexWrite, pen.x, pen.y, pen.z, vert, uv, flipped, color);
    m_VertexWrite += 4;
    AppendQuadIndices(top.material, 4 * m_Index);

    m_LineHeight = std::max(m_LineHeight, m_Buffers.characterLineHeights[size_t(m_Index)]);

    if (m_Settings.extents.x > 0.0f && pen.x + advance > m_Settings.extents.x && !WrapLine())
        return false;

    m_WordWidth += advance;
    // Added to the member and not to the copy in pen, since WrapLine may have moved m_Pen to the
    // next line.
    m_Pen.x += advance;
    m_LineWidth += m_PendingSpaceWidth + advance;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_PreviousCharacter = character;
    return true;
}

// Ends the line before the current word and carries that word, including the character at m_Index,
// over to a new one. It runs before the character's advance is added; PlaceCharacter adds it
// afterwards.
bool TextLayout::WrapLine()
{
    // The word fills the line from its start, so there is no space to break at. It is broken
    // before the current character, which then starts the new line.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = m_Index;
        m_WordWidth = 0.0f;
        m_WordStartX = m_LineEndX = m_Pen.x;
    }
    // The end is at least one past the start, so that a line without characters still yields a
    // height.
    float finishedHeight = MaxCharacterLineHeight(m_LineStart, std::max(m_WordStart, m_LineStart + 1));
    m_LineHeight = std::max(m_DefaultLineHeight, MaxCharacterLineHeight(m_WordStart, m_Index + 1));

    bool stopping = false;
    // There must be room for both the finished line and the one that receives the word.
    if (m_Pen.y + finishedHeight + m_LineHeight > m_Settings.extents.y)
    {
        m_Fits = false;
        if (!m_Settings.continueOutOfBounds)
        {
            // When stopping, the word is not moved, so its characters up to the current one stay
            // on this line and count towards its height.
            finishedHeight = MaxCharacterLineHeight(m_LineStart, std::max(m_Index, m_LineStart + 1));
            stopping = true;
        }
    }
    const float offset = GetLineOffset(finishedHeight);
    if (offset != 0.0f)
        MoveCharacters(m_LineStart, stopping ? m_Index : m_WordStart, 0.0f, offset);
    m_Buffers.lineStarts.push_back(m_LineStart);
    m_Buffers.lineHeights.push_back(finishedHeight);

    if (stopping)
    {
        // Takes back the quad of the character that no longer fits.
        m_VertexWrite -= 4;
        AlignLine(m_LineStart, m_Index - m_PendingSpaceCount, m_Pen.x - m_PendingSpaceWidth);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_Pen.x);
        m_Pen.y += finishedHeight;
        return false;
    }
    // Aligned by the width up to the spaces before the word, whereas the maximum width below runs
    // to the start of the word and includes them.
    AlignLine(m_LineStart, m_WordStart, m_LineEndX);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    m_Pen.y += finishedHeight;
    // With the word starting at x 60 and the pen at 85, its characters move left by 60 and down by
    // the finished height, and the pen goes on at 25.
    MoveCharacters(m_WordStart, m_Index + 1, -m_WordStartX, finishedHeight);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

void TextLayout::PlaceSpace()
{
    WriteDegenerateQuad();
    const CharacterInfo* info = GlyphAt(kSpace, m_Buffers.formatStack.Top());
    const float advance = info != nullptr ? info->width * m_Font.GetKerning() : 0.0f;
    m_Buffers.advances[size_t(m_Index)] = advance;
    // Only while no space width is pending, so that a row of spaces keeps the line end set by its
    // first one.
    if (m_PendingSpaceWidth == 0.0f)
        m_LineEndX = m_Pen.x;
    m_PendingSpaceWidth += advance;
    m_PendingSpaceCount += 1;
    m_WordStart = m_Index + 1;
    m_WordWidth = 0.0f;
    m_Pen.x += advance;
    m_WordStartX = m_Pen.x;
}

bool TextLayout::PlaceTab()
{
    if (m_PendingSpaceWidth == 0.0f)
        m_LineEndX = m_Pen.x;
    // Spaces before a tab stop being trailing ones: the line width is set to the tab stop below
    // and covers them.
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;

    // A tab width of 0 pixels has no stops: the tab stays where the pen is.
    float tabStop = m_Pen.x;
    if (m_TabWidth != 0)
        tabStop = float(m_TabWidth * (TruncateTextSize(m_Pen.x / float(m_TabWidth)) + 1));

    // A tab whose stop lies beyond the width ends the line as a newline would, and the text goes
    // on at the start of the next.
    if (m_Settings.extents.x > 0.0f && tabStop > m_Settings.extents.x)
    {
        WriteDegenerateQuad();
        m_Buffers.advances[size_t(m_Index)] = 0.0f;
        if (!FinishLine())
        {
            m_Fits = false;
            if (!m_Settings.continueOutOfBounds)
                return false;
        }
        ResetLine();
        return true;
    }
    m_Pen.x = m_LineWidth = tabStop;
    WriteDegenerateQuad();
    m_WordStart = m_Index + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = m_Pen.x;
    return true;
}

// Closes the line including the character at m_Index and returns whether another line as high as
// that character fits. The limit itself counts: a pen at 18 plus a height of 18 fits extents of
// 36.
bool TextLayout::FinishLine()
{
    AlignLine(m_LineStart, m_Index + 1, m_LineWidth);
    const float offset = GetLineOffset(m_LineHeight);
    if (offset != 0.0f)
        MoveCharacters(m_LineStart, m_Index + 1, 0.0f, offset);
    m_Buffers.lineStarts.push_back(m_LineStart);
    m_Buffers.lineHeights.push_back(m_LineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    m_Pen.y += m_LineHeight;
    return m_Pen.y + m_Buffers.characterLineHeights[size_t(m_Index)] <= m_Settings.extents.y;
}

// The word's width and x are left as they are: a space or tab sets them, and WrapLine sets them
// for a word that starts its line.
void TextLayout::ResetLine()
{
    m_LineHeight = m_DefaultLineHeight;
    m_Pen.x = m_LineWidth = m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_WordStart = m_LineStart = m_Index + 1;
}

// When the layout stops here the line state is not reset, but the pen has already moved below the
// finished line, which GetTextRect uses as the height.
bool TextLayout::NewLine()
{
    WriteDegenerateQuad();
    m_Buffers.advances[size_t(m_Index)] = 0.0f;
    const bool nextLineFits = FinishLine();
    if (!nextLineFits && !m_Settings.continueOutOfBounds)
        return false;
    ResetLine();
    return nextLineFits;
}

// Carets move with their quads, so that cursor positions still match what is drawn.
void TextLayout::MoveCharacters(int32_t begin, int32_t end, float dx, float dy)
{
    for (int32_t i = begin; i < end; ++i)
    {
        UIVertex* quad = m_Vertices.data() + 4 * size_t(i);
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position.x += dx;
            quad[v].position.y += dy;
        }
        m_Buffers.carets[size_t(i)].x += dx;
        m_Buffers.carets[size_t(i)].y += dy;
    }
}

void TextLayout::ShiftCharacters(int32_t begin, int32_t end, float dx)
{
    UIVertex* quad = m_Vertices.data() + 4 * size_t(begin);
    Vector2f* caret = m_Buffers.carets.data() + begin;
    for (int32_t i = begin; i < end; ++i, quad += 4, ++caret)
    {
        for (int v = 0; v < 4; ++v)
            quad[v].position.x += dx;
        caret->x += dx;
    }
}

void TextLayout::AlignLine(int32_t begin, int32_t end, float width)
{
    if (m_Settings.alignment != 1 && m_Settings.alignment != 2)
        return;
    // Until it is applied only the line's offset moves the characters, by 0 along x: x + 0 + dx
    // is x + dx + 0 bit for bit.
    ApplyPendingShift();
    m_PendingShift.begin = begin;
    m_PendingShift.end = end;
    // Lines are placed around x = 0: a width of 50 shifts by -25 when centred and by -50 when
    // right-aligned. Rounding happens after the sign change, so a centred width of 51 gives -25.5
    // and then -25.
    m_PendingShift.dx = m_Settings.alignment == 1 ? PixelRound(-width * 0.5f) : -width;
}

void TextLayout::ApplyPendingShift()
{
    if (m_PendingShift.begin < m_PendingShift.end)
        ShiftCharacters(m_PendingShift.begin, m_PendingShift.end, m_PendingShift.dx);
    // Replaced by a default shift, so that a second call does not move the same characters again.
    m_PendingShift = LineShift();
}

// Gives the distance a line is lowered when its height differs from the usual one. For a static
// font that is simply the extra height: 24 against a default of 18 gives 6.
float TextLayout::GetLineOffset(float height) const
{
    if (!m_Font.IsDynamic())
        return height - m_DefaultLineHeight;
    // A font without a size or a line spacing has no scale to offset by.
    if (m_Font.GetFontSize() == 0 || m_Font.GetLineSpacing() == 0.0f)
        return 0.0f;
    // The line spacing setting is divided out first, because the font relates sizes to its own
    // unscaled line heights.
    const float lineHeight = m_Settings.lineSpacing != 0.0f ? height / m_Settings.lineSpacing : 0.0f;
    const float sizeOfLine = m_Font.FontSizeForLineHeight(lineHeight);
    // The ascent grows with the size: an ascent of 12 at font size 16 and a line of size 32 give
    // 12 * (2 - 1) = 12 pixels.
    return PixelRound(m_Font.GetAscent() * (sizeOfLine / float(m_Font.GetFontSize()) - 1.0f));
}

// Meant to be called after Layout: the width is that of the widest line and the height is where
// the pen ended. The rectangle lies around x = 0 as the lines do, so a centred width of 50 starts
// at -25.
Rectf TextLayout::GetTextRect() const
{
    const float width = m_MaxLineWidth;
    switch (m_Settings.alignment)
    {
        case 0:
            return Rectf(0.0f, 0.0f, PixelRound(width), m_Pen.y);
        case 1:
            return Rectf(-PixelRound(width * 0.5f), 0.0f, PixelRound(width), m_Pen.y);
        case 2:
        {
            const float rounded = PixelRound(width);
            return Rectf(-rounded, 0.0f, std::fabs(rounded), m_Pen.y);
        }
        default:
            return Rectf(0.0f, 0.0f, 0.0f, m_Pen.y);
    }
}
} // namespace TextRendering
