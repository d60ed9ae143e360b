#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

class Mesh;

namespace TextRendering
{
// One generated text of the text module's cache: the fields its clients read. The module owns the
// record and keeps it only while it is requested frame after frame, so clients must not hold it
// past the frame that returned it.
struct TextMeshGenerator
{
    // The glyph quads, with position, colour and the first texture coordinates.
    Mesh* mesh = nullptr;
    // The area the text covers, in layout space.
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // 0 to 8: rows upper, middle, lower; within a row left, centre, right.
    int32_t anchor = 0;
    bool pixelCorrect = false;
};

// The point of rect at which a text of textHeight with the given anchor starts: the left edge,
// centre or right edge, and the top, the height centred, or the bottom less the text. Anchors
// outside 0 to 8 answer (0, 0). Pixel correction snaps both to whole pixels (halves up).
Vector2f GetAnchorPointInRect(const Rectf& rect, int anchor, float textHeight, bool pixelCorrect);
} // namespace TextRendering
