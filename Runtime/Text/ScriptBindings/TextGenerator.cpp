#include "Runtime/Text/ScriptBindings/TextGenerator.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Utilities/UTF8.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/UTF16String.h"

namespace TextRendering
{
namespace
{
// Keeps an extent that equals the text exactly from cutting it off by rounding.
const float kExtentPadding = 0.0001f;

int32_t ScaledSize(int32_t size, float scaleFactor)
{
    return std::min(TruncateTextSize(float(size) * scaleFactor), kMaxFontSize);
}

// Column 0 left, 1 centre, 2 right; row 0 upper, 1 middle, 2 lower. Anchors past 8 are upper left.
int32_t AnchorColumn(int32_t anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
}

int32_t AnchorRow(int32_t anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
}

using Float2 = float __attribute__((vector_size(8)));
using Int2 = int32_t __attribute__((vector_size(8)));

// Adding -0 leaves every float as it is, +0 and -0 included.
const float kUnshifted = -0.0f;

// (x + shift) + dx and -(y + dy) for the positions of vertices [begin, end), a pair at a time.
void MoveVertices(UIVertex* vertices, size_t begin, size_t end, float shift, float dx, float dy)
{
    const Float2 before = {shift, kUnshifted};
    const Float2 offset = {dx, dy};
    const Int2 negateY = {0, int32_t(0x80000000u)};
    for (size_t i = begin; i < end; ++i)
    {
        Float2 xy;
        std::memcpy(&xy, &vertices[i].position, sizeof(xy));
        xy = std::bit_cast<Float2>(std::bit_cast<Int2>((xy + before) + offset) ^ negateY);
        std::memcpy(&vertices[i].position, &xy, sizeof(xy));
    }
}

// The same for count vertices, the layout's pending shift applied to its characters' quads on
// the way: the layout would have added it before the offset.
void MoveToGeneratorSpace(UIVertex* vertices, size_t count, float dx, float dy, const TextLayout::LineShift& shift)
{
    const size_t shiftEnd = std::min(count, 4 * size_t(std::max(shift.end, 0)));
    const size_t shiftBegin = std::min(shiftEnd, 4 * size_t(std::max(shift.begin, 0)));
    MoveVertices(vertices, 0, shiftBegin, kUnshifted, dx, dy);
    MoveVertices(vertices, shiftBegin, shiftEnd, shift.dx, dx, dy);
    MoveVertices(vertices, shiftEnd, count, kUnshifted, dx, dy);
}

float AnchorOffset(int32_t cell, float space)
{
    if (cell == 1)
        return std::floor(space * 0.5f + 0.5f);
    if (cell == 2)
        return std::floor(space + 0.5f);
    return 0.0f;
}
} // namespace

// What a generation works in besides the results: the text in UTF-16 and the layout's arrays.
struct TextGenerator::Scratch
{
    Scratch() : text(kMemUTF16String),
                layout(kMemDynamicArray) {}

    dynamic_array<uint16_t> text;
    TextLayoutBuffers layout;
    bool inUse = false;
};

// Lends a generation the generator's scratch. A script answering an atlas rebuild may populate
// the same generator again from inside a generation, while the outer layout still reads the
// scratch: the inner generation gets a scratch of its own.
class TextGenerator::ScratchUse
{
public:
    explicit ScratchUse(std::unique_ptr<Scratch>& kept)
    {
        if (kept == nullptr)
            kept = std::make_unique<Scratch>();
        if (kept->inUse)
            m_Nested = std::make_unique<Scratch>();
        m_Scratch = m_Nested != nullptr ? m_Nested.get() : kept.get();
        m_Scratch->inUse = true;
    }
    ~ScratchUse() { m_Scratch->inUse = false; }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;

    Scratch& Get() { return *m_Scratch; }

private:
    std::unique_ptr<Scratch> m_Nested;
    Scratch* m_Scratch;
};

TextGenerator::TextGenerator() : m_Vertices(kMemDynamicArray),
                                 m_Characters(kMemDynamicArray),
                                 m_Lines(kMemDynamicArray)
{
}

TextGenerator::~TextGenerator() = default;
TextGenerator::TextGenerator(TextGenerator&& other) noexcept = default;
TextGenerator& TextGenerator::operator=(TextGenerator&& other) noexcept = default;

bool TextGenerator::Populate(const std::string& text, Font* font, const TextGenerationArguments& arguments)
{
    m_Valid = false;
    if (font == nullptr)
        return false;

    const float scaleFactor = arguments.scaleFactor;
    const Vector2f boxExtents(arguments.extents.x * scaleFactor + kExtentPadding, arguments.extents.y * scaleFactor + kExtentPadding);
    TextLayoutSettings settings;
    settings.color = arguments.color;
    settings.extents = boxExtents;
    if (arguments.verticalOverflow == 1)
        settings.extents.y = FLT_MAX;
    if (arguments.horizontalOverflow == 1)
        settings.extents.x = FLT_MAX;
    settings.richText = arguments.richText;
    settings.fontStyle = arguments.fontStyle;
    settings.sizeScale = scaleFactor;
    settings.lineSpacing = arguments.lineSpacing;
    settings.alignment = AnchorColumn(arguments.anchor);
    settings.tabSize = 4;
    settings.pixelCorrect = true;
    settings.continueOutOfBounds = arguments.generateOutOfBounds;
    // The last line's alignment goes in with the move into the generator's space.
    settings.leaveLastShift = true;

    const int32_t minimum = ScaledSize(arguments.bestFitMinSize, scaleFactor);
    const int32_t maximum = ScaledSize(std::max(arguments.bestFitMinSize, arguments.bestFitMaxSize), scaleFactor);
    int32_t start = ScaledSize(arguments.fontSize, scaleFactor);
    if (arguments.bestFit)
    {
        if (start > maximum)
            start = maximum;
        if (start < minimum)
            start = minimum;
    }
    settings.fontSize = start;
    // Passes after the first scale the starting size; a start of 0 stands for the font's own size.
    const float ratioBase = float(start != 0 ? start : font->GetFontSize());

    const size_t vertexRoom = 4 * text.size() + 4;
    m_Vertices.resize(vertexRoom);
    ScratchUse use(m_Scratch);
    Scratch& scratch = use.Get();
    // A UTF-8 byte never gives more than one UTF-16 unit.
    scratch.text.resize(text.size());
    int units = 0;
    if (!text.empty())
        UTF8ToUTF16(text.data(), int(text.size()), scratch.text.data(), units);
    UTF16String text16;
    text16.text = scratch.text.data();
    text16.length = units;

    int32_t low = minimum;
    int32_t high = maximum;
    int32_t lastFit = start;
    int32_t tried = start;
    bool finalPass = !arguments.bestFit;
    for (;;)
    {
        settings.scale = tried == start || ratioBase == 0.0f ? 1.0f : float(tried) / ratioBase;
        TextLayout layout(text16, *font, settings, m_Vertices, &scratch.layout);
        const bool fits = layout.Prepare() && layout.Layout();
        if (!finalPass)
        {
            if (fits)
                lastFit = low = tried;
            else
                high = tried - 1;
            if (high < low)
                high = low = minimum;
            m_Vertices.resize(vertexRoom);
            if (high == low)
            {
                finalPass = true;
                tried = lastFit;
            }
            else
            {
                tried = low + (high - low + 1) / 2;
            }
            continue;
        }

        m_FontSizeUsedForBestFit = tried;
        int32_t anchor = arguments.anchor;
        if (layout.GetLineHeight() > settings.extents.y && anchor >= 3 && anchor <= 8)
            anchor = AnchorColumn(anchor);
        const Rectf rect = layout.GetTextRect();
        m_RectExtents.y = arguments.updateBounds && arguments.verticalOverflow == 1 ? rect.height : boxExtents.y;
        m_RectExtents.x = arguments.updateBounds && arguments.horizontalOverflow == 1 ? rect.width : boxExtents.x;

        const float xOffset = AnchorOffset(AnchorColumn(anchor), m_RectExtents.x) - arguments.pivot.x * m_RectExtents.x;
        const float yOffset = AnchorOffset(AnchorRow(anchor), m_RectExtents.y - rect.height) - (1.0f - arguments.pivot.y) * m_RectExtents.y;
        // Only the vertices written are kept: the final resize cuts the rest off.
        m_VertexCount = layout.GetVertexCount();
        const TextLayout::LineShift& shift = layout.GetPendingShift();
        MoveToGeneratorSpace(m_Vertices.data(), size_t(m_VertexCount), xOffset, yOffset, shift);
        const int32_t characterCount = layout.GetCharacterCount();
        m_Characters.resize(size_t(characterCount) + 1);
        const Vector2f* carets = layout.GetCarets().data();
        const float* advances = layout.GetAdvances().data();
        UICharInfo* characters = m_Characters.data();
        const auto convert = [=](int32_t begin, int32_t end, float shiftX) {
            for (int32_t i = begin; i < end; ++i)
                characters[i] = UICharInfo{Vector2f((carets[i].x + shiftX) + xOffset, -(carets[i].y + yOffset)), advances[i]};
        };
        const int32_t shiftEnd = std::clamp(shift.end, 0, characterCount + 1);
        const int32_t shiftBegin = std::clamp(shift.begin, 0, shiftEnd);
        convert(0, shiftBegin, kUnshifted);
        convert(shiftBegin, shiftEnd, shift.dx);
        convert(shiftEnd, characterCount + 1, kUnshifted);
        const size_t lineCount = layout.GetLineStarts().size();
        m_Lines.resize(lineCount);
        for (size_t i = 0; i < lineCount; ++i)
            m_Lines[i] = UILineInfo{layout.GetLineStarts()[i], int32_t(layout.GetLineHeights()[i])};
        m_Vertices.resize(size_t(m_VertexCount));
        m_Valid = true;
        return true;
    }
}
} // namespace TextRendering
