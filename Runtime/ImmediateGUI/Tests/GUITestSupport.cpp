#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"

#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

FixedSizeTextModule::FixedSizeTextModule(float width, float height)
{
    generator.rect = Rectf(0.0f, 0.0f, width, height);
    SetITextRendering(this);
}

FixedSizeTextModule::~FixedSizeTextModule()
{
    SetITextRendering(nullptr);
}

TextRendering::TextMeshGenerator* FixedSizeTextModule::GetTextMeshGenerator(const UTF16String&, TextRendering::Font*,
                                                                           int anchor, int, bool, bool pixelCorrect,
                                                                           ColorRGBA32 color, int fontSize,
                                                                           float wrapWidth, float, float, int fontStyle)
{
    requests.push_back({wrapWidth, fontSize, fontStyle, color, anchor});
    generator.anchor = anchor;
    generator.pixelCorrect = pixelCorrect;
    return &generator;
}

Vector2f FixedSizeTextModule::GetCursorPosition(TextRendering::TextMeshGenerator&, const Rectf& rect, int)
{
    return Vector2f(rect.x + 3.0f, rect.y + 4.0f);
}
