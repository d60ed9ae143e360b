#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

struct UTF16String;

namespace TextRendering
{
class Font;
struct TextMeshGenerator;

// How subsystems that do not link the text module reach generated text: through the module's
// interface pointer (GetITextRendering), null while the module is not started. The five
// operations keep this slot order. Main thread only.
class ITextRendering
{
public:
    // The cached generator of this text and these settings, generated on a miss; null font means
    // the default font, alignment 3 takes the column of the anchor, anchor 9 matches any anchor.
    // The record belongs to the module and lives at least until the end of the frame.
    virtual TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment,
                                                    bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                                    float wrapWidth, float tabSize, float lineSpacing, int fontStyle) = 0;
    // Where the caret before character index stands when the generator's text is placed in rect.
    virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index) = 0;
    // The index of the character under point when the generator's text is placed in rect.
    virtual int GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) = 0;
    // Deletes every cached generator.
    virtual void ClearTextMeshGenerators() = 0;
    // The index of the first character of text that does not fit into width (Font's query).
    virtual int GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int fontSize, int fontStyle, float width) = 0;

protected:
    ~ITextRendering() = default;
};
} // namespace TextRendering
