#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Text/UTF16String.h"

class Mesh;

namespace TextRendering
{
class Font;

// One generated text of the text module's process-wide cache: a mesh per distinct text, font and
// layout settings. The cache owns every record and deletes one once it has gone 6 frames without
// a request, so clients must not hold a record past the frame that returned it. Main thread only.
struct TextMeshGenerator
{
    // The glyph quads, with position, colour and the first texture coordinates; hidden, not saved.
    Mesh* mesh = nullptr;
    // The default font's when none was given; 0 when there is none.
    InstanceID font = 0;
    // The area the text covers, in layout space.
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // 0 to 8: rows upper, middle, lower; within a row left, centre, right.
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    // Both 0 for a font that is not dynamic.
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    UTF16String text;
    // The pen before each character and after the last, from the layout.
    std::vector<Vector2f> carets;
    // The time manager's frame count when the record was last returned.
    int32_t lastUsedFrame = 0;

    TextMeshGenerator() = default;
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;
    // Destroys the mesh.
    ~TextMeshGenerator();

    enum
    {
        kAnyAnchor = 9,
        kAlignmentFromAnchor = 3
    };

    // The cached record of these settings, generated and appended on a miss; never null. A null
    // font means the built-in "Arial.ttf" (a record without a font and without triangles when it
    // is missing). Size and style overrides of a font that is not dynamic are dropped, with a
    // warning when a new record is made.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                  bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth, float tabSize,
                                  float lineSpacing, int fontStyle);
    // The caret before character index (clamped into the text) in rect.
    static Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int index);
    // The character under point in rect: a binary search over the carets by line, then by the
    // midpoints between neighbouring carets.
    static int GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point);
    // Deletes every record.
    static void Flush();
    // Deletes the records not requested for more than 5 frames; once per frame.
    static void GarbageCollect();
    // The records in order of creation (for the module's clients and tests).
    static const std::vector<TextMeshGenerator*>& GetCachedGenerators();
    // The built-in "Arial.ttf", loaded on first need and kept; null when the resources lack it.
    static Font* GetDefaultFont();

private:
    void Generate();
};

// The point of rect at which a text of textHeight with the given anchor starts: the left edge,
// centre or right edge, and the top, the height centred, or the bottom less the text. Anchors
// outside 0 to 8 answer (0, 0). Pixel correction snaps both to whole pixels (halves up).
Vector2f GetAnchorPointInRect(const Rectf& rect, int anchor, float textHeight, bool pixelCorrect);
// The same for a generated text: its anchor, its height and its pixel correction.
Vector2f GetAnchorPointInRect(const TextMeshGenerator& generator, const Rectf& rect);
} // namespace TextRendering
