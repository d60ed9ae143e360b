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
// interface pointer (GetITextRendering), null while the module is not started. Main thread only.
class ITextRendering
{
public:
    // The cached generator of this text and these settings, generated on a miss; null font means
    // the default font, alignment 3 takes the column of the anchor. The record belongs to the
    // module and lives at least until the end of the frame.
    virtual TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment,
                                                    bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                                    float wrapWidth, float tabSize, float lineSpacing, int fontStyle) = 0;
    // Where the caret before character index stands when the generator's text is placed in rect.
    virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index) = 0;

protected:
    ~ITextRendering() = default;
};
} // namespace TextRendering
