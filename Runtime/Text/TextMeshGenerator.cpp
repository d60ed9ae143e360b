#include "Runtime/Text/TextMeshGenerator.h"

#include <cmath>

namespace TextRendering
{
Vector2f GetAnchorPointInRect(const Rectf& rect, int anchor, float textHeight, bool pixelCorrect)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float column = float(anchor % 3) * 0.5f;
    Vector2f point(rect.x + rect.width * column, rect.y);
    switch (anchor / 3)
    {
        case 1: point.y += (rect.height - textHeight) * 0.5f; break;
        case 2: point.y += rect.height - textHeight; break;
        default: break;
    }
    if (pixelCorrect)
        point = Vector2f(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
    return point;
}
} // namespace TextRendering
