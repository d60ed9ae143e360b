#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Text/ITextRendering.h"
#include "Runtime/Text/TextMeshGenerator.h"

// A text module whose every text measures one fixed size, recording what each request asked for.
// Installed as the text module for the life of the object.
class FixedSizeTextModule : public TextRendering::ITextRendering
{
public:
    struct Request
    {
        float wrapWidth;
        int fontSize;
        int fontStyle;
        ColorRGBA32 color;
        int anchor;
    };

    FixedSizeTextModule(float width, float height);
    ~FixedSizeTextModule();
    FixedSizeTextModule(const FixedSizeTextModule&) = delete;
    FixedSizeTextModule& operator=(const FixedSizeTextModule&) = delete;

    TextRendering::TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, TextRendering::Font* font, int anchor,
                                                           int alignment, bool richText, bool pixelCorrect,
                                                           ColorRGBA32 color, int fontSize, float wrapWidth,
                                                           float tabSize, float lineSpacing, int fontStyle) override;
    // The caret stands (3, 4) from the rect's corner.
    Vector2f GetCursorPosition(TextRendering::TextMeshGenerator& generator, const Rectf& rect, int index) override;

    TextRendering::TextMeshGenerator generator;
    std::vector<Request> requests;
};
