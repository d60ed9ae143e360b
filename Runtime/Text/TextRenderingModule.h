#pragma once

#include "Runtime/Text/ITextRendering.h"

namespace TextRendering
{
// The text module's interface object: it holds no state and forwards each operation to the text
// mesh cache or the font. One exists while the module is started, published through
// SetITextRendering.
class TextRenderingModule final : public ITextRendering
{
public:
    TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                            bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth,
                                            float tabSize, float lineSpacing, int fontStyle) override;
    Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index) override;
    int GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override;
    void ClearTextMeshGenerators() override;
    int GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int fontSize, int fontStyle, float width) override;
};
} // namespace TextRendering

// The text rendering module's part in the engine's start-up. RegisterModuleCallbacks_TextRendering
// runs once before the engine registers its classes; the module's classes (fonts, GUI texts, text
// meshes) then install, and its start-up publishes the interface and fills its frame, scene-load
// and device hooks. Its clean-up takes them out again, withdraws the interface and empties the
// text mesh cache.
void RegisterModuleClasses_TextRendering();
void RegisterModuleCallbacks_TextRendering();
void* TextRenderingModule_Initialize(void* previous);
void* TextRenderingModule_Cleanup(void* previous);

// The legacy GUI's engine classes (GUIElement, GUILayer, GUITexture) in the engine's class list;
// the cameras' GUI step drawing a camera's GUILayer, and the player's emptying of the text mesh
// cache before it destroys every object. Call once while the project's lists register.
void RegisterTextClassInstallers();
void RegisterTextPlayerHooks();
