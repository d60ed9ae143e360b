#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Text/UIVertex.h"

namespace TextRendering
{
class Font;

// A generated character as the managed UICharInfo holds it: the caret before it and its advance.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is copied into managed arrays");

// A generated line as the managed UILineInfo holds it.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(UILineInfo) == 8, "UILineInfo is copied into managed arrays");

// The managed generation settings, one by one.
struct TextGenerationArguments
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t fontSize = 0;
    // Multiplies font sizes, the best-fit limits, size tags and extents.
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    // 1: the text may run past the height / the width.
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    // The reported extents follow the text on the axes that overflow.
    bool updateBounds = false;
    // 0 to 8, upper left to lower right, row by row.
    int32_t anchor = 0;
    Vector2f extents = Vector2f(0.0f, 0.0f);
    // 0 to 1, from the left and from the bottom.
    Vector2f pivot = Vector2f(0.0f, 0.0f);
    bool generateOutOfBounds = false;
};

// The engine half of a managed ZolvaEngine.TextGenerator, which owns it through its native pointer.
// Its arrays, and those its layouts work in, are reused from one Populate to the next. Main
// thread only.
class TextGenerator
{
public:
    TextGenerator();
    ~TextGenerator();
    TextGenerator(TextGenerator&& other) noexcept;
    TextGenerator& operator=(TextGenerator&& other) noexcept;

    // Lays text (UTF-8) out with font, choosing the size by best fit when asked, and keeps the
    // vertices, characters and lines in the generator's space (y up, the pivot at the origin).
    // A null font generates nothing: false, and the arrays keep their old content.
    bool Populate(const std::string& text, Font* font, const TextGenerationArguments& arguments);

    bool IsValid() const { return m_Valid; }
    Vector2f GetRectExtents() const { return m_RectExtents; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }

private:
    struct Scratch;
    class ScratchUse;

    // Made by the first Populate.
    std::unique_ptr<Scratch> m_Scratch;
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_RectExtents = Vector2f(0.0f, 0.0f);
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsedForBestFit = 0;
};
} // namespace TextRendering
