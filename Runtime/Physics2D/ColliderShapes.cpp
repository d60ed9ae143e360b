/*
 * Checks whether points can serve as a Box2D polygon, finds the closest point on a segment and
 * stores the renderer hooks. The two geometry functions keep no state. The hooks are one table
 * shared by the whole process: what the setter stores, the getter hands out.
 */
#include "Runtime/Physics2D/ColliderShapes.h"

#include <cmath>

#include "Runtime/CoreServices/Utilities/HookTable.h"

namespace
{
constexpr int kMaxPolygonPoints = 8;
// Points closer than 0.05 weld.
constexpr float kWeldDistanceSquared = 0.0025f;
constexpr float kFloatEpsilon = 1.1920929e-7f;

constinit HookTable<Collider2DRendererHooks> s_RendererHooks;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

bool IsValidConvexPolygon(const Vector2f* points, int count)
{
    if (count < 3 || count > kMaxPolygonPoints)
        return false;

    Vector2f kept[kMaxPolygonPoints];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        // A NaN distance compares false, so a point at such a distance from a kept one counts as
        // merged. At 0.03 apart the square, 0.0009, is below 0.0025 and the later point goes.
        bool distinct = true;
        for (int j = 0; j < keptCount && distinct; ++j)
        {
            const Vector2f d = points[i] - kept[j];
            distinct = Dot(d, d) >= kWeldDistanceSquared;
        }
        if (distinct)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the rightmost point (the lower one on equal x).
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[kMaxPolygonPoints];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Rounding could keep the walk from ever returning to start; without this stop it would
        // write past the end of hull.
        if (hullCount == kMaxPolygonPoints)
            return false;
        hull[hullCount++] = current;
        int choice = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (choice == current)
            {
                choice = j;
                continue;
            }
            // A negative cross product puts j clockwise of the choice, so the walk runs
            // counter-clockwise. On one line the farther point wins and those in between drop out.
            const Vector2f r = kept[choice] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = Cross(r, v);
            if (c < 0.0f || (c == 0.0f && Dot(v, v) > Dot(r, r)))
                choice = j;
        }
        current = choice;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;

    float doubleArea = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        const Vector2f edge = b - a;
        // Negated so that a NaN length is rejected too.
        if (!(Dot(edge, edge) > kFloatEpsilon * kFloatEpsilon))
            return false;
        doubleArea += a.x * b.y - a.y * b.x;
    }
    const float area = 0.5f * doubleArea;
    return std::isfinite(area) && area > kFloatEpsilon;
}

Vector2f ClosestPointOnSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    Vector2f direction = b - a;
    const float length = Magnitude(direction);
    // A shorter segment stays unnormalised, which avoids a division by zero; t is then at most
    // 1e-5, so the result is practically a.
    if (length > 1e-5f)
        direction = direction * (1.0f / length);
    float t = Dot(p - a, direction);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > length)
        t = length;
    return a + direction * t;
}

void SetCollider2DRendererHooks(const Collider2DRendererHooks& hooks)
{
    s_RendererHooks.Set(hooks);
}

const Collider2DRendererHooks& GetCollider2DRendererHooks()
{
    return s_RendererHooks.Get();
}
