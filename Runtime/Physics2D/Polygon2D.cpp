/*
 * Edits the path list of a polygon: resizing it, replacing one path, or refilling it from a sprite
 * outline that the renderer hook produces.
 */
#include "Runtime/Physics2D/Polygon2D.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Physics2D/ColliderShapes.h"

namespace
{
// The outline's settings: alpha tolerance, hole detection, no extrusion, detail.
constexpr float kOutlineDetail = 0.25f;
constexpr uint8_t kOutlineAlphaTolerance = 200;
constexpr int kOutlineOptions = 1;
constexpr float kOutlineExtrude = 0.0f;
} // namespace

Polygon2D::Polygon2D()
{
    m_Paths.push_back({Vector2f(-1.0f, -1.0f), Vector2f(-1.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, -1.0f)});
}

void Polygon2D::ResizePathList(int count)
{
    // A negative count is treated as 0; cast directly, it would become a huge size.
    m_Paths.resize(size_t(count < 0 ? 0 : count));
}

void Polygon2D::ReplacePath(int index, const Path& points)
{
    // Lets a caller set the first path of an empty list without resizing it first; any other index
    // must already exist.
    if (m_Paths.empty() && index == 0)
        m_Paths.resize(1);
    if (index < 0 || size_t(index) >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[size_t(index)] = points;
}

void Polygon2D::FillFromSpriteOutline(GameObject& gameObject, const Vector2f& offset)
{
    // Cleared before the hook runs, so the old paths do not survive when no outline can be made.
    m_Paths.clear();
    const Collider2DRendererHooks& hooks = GetCollider2DRendererHooks();
    if (!hooks.generateSpriteOutline(gameObject, kOutlineDetail, kOutlineAlphaTolerance, kOutlineOptions, kOutlineExtrude, m_Paths))
        return;
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& point : path)
            point = point + offset;
}
