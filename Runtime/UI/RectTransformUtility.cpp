/*
 * Tests screen points against a rect transform's world quad and snaps points and rectangles to a
 * canvas's pixel grid. The overloads taking a Canvas find its rect transform and scale factor and
 * pass them to the overloads that do the work. Those build a PixelGrid, which maps from element
 * space to canvas space, rounds there and maps back. Hit tests without a camera go through
 * PointInQuadDistance, and those with one intersect a ray with two triangles.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/UI/Canvas.h"

namespace
{
// The rectangle's corners in its own space: bottom-left, top-left, top-right, bottom-right.
void GetWorldCorners(RectTransform& rectTransform, Vector3f corners[4])
{
    const Rectf r = rectTransform.GetRect();
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0.0f), Vector3f(r.x, r.y + r.height, 0.0f),
                               Vector3f(r.x + r.width, r.y + r.height, 0.0f), Vector3f(r.x + r.width, r.y, 0.0f)};
    for (int i = 0; i < 4; ++i)
        corners[i] = rectTransform.TransformPoint(local[i]);
}

// m applied to p with the divide by w; the origin when w is too small to divide by.
Vector3f MultiplyPointPerspective(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // Written as a negated comparison so that a NaN w, for which every comparison is false, also
    // ends at the origin.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m.MultiplyPoint3(p) / w;
}

// Element space to canvas space and back, with what snapping a point there needs.
struct PixelGrid
{
    Matrix4x4f elementToCanvas;
    Matrix4x4f canvasToElement;
    Rectf canvasRect;
    // Must not be 0, because Snap divides by it; both callers return early in that case.
    float scale;
    Vector3f offset;

    PixelGrid(Transform& element, RectTransform& canvasRectTransform, float scaleFactor)
    {
        elementToCanvas = canvasRectTransform.GetWorldToLocalMatrix();
        // Points are multiplied on the right, so the element's matrix applies first: element to
        // world, then world to canvas.
        elementToCanvas *= element.GetLocalToWorldMatrix();
        Matrix4x4f::Invert_Full(elementToCanvas, canvasToElement);
        canvasRect = canvasRectTransform.GetRect();
        scale = scaleFactor;
        offset = RectTransformUtility::PixelAdjustOffset(element, &canvasRectTransform, scaleFactor);
    }

    // The element-space point (its z kept through both conversions) snapped in canvas space.
    Vector2f Snap(float x, float y) const
    {
        const Vector3f q = MultiplyPointPerspective(elementToCanvas, Vector3f(x + offset.x, y + offset.y, offset.z));
        // Adding 0.5 before floor rounds to the nearest step, counted from the canvas rectangle's
        // edge. With canvasRect.x -320 and scale 2, a q.x of 10.3 gives floor(20.6 + 320 + 0.5) =
        // 341, then (-320 + 341) / 2 = 10.5.
        const float snappedX = (canvasRect.x + std::floor(scale * q.x - canvasRect.x + 0.5f)) / scale;
        const float snappedY = (canvasRect.y + std::floor(scale * q.y - canvasRect.y + 0.5f)) / scale;
        const Vector3f back = MultiplyPointPerspective(canvasToElement, Vector3f(snappedX, snappedY, q.z));
        return Vector2f(back.x, back.y);
    }
};

// The canvas's grid: its rect transform and its root's scale factor; null on a world-space
// canvas or one without a rect transform.
RectTransform* CanvasGridRect(Canvas* canvas)
{
    if (canvas == nullptr || canvas->GetRenderMode() == Canvas::kRenderModeWorld)
        return nullptr;
    return canvas->GetRectTransform();
}
} // namespace

namespace RectTransformUtility
{
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera)
{
    if (rectTransform == nullptr)
        return true;
    Vector3f corners[4];
    GetWorldCorners(*rectTransform, corners);
    // Comparing with exactly 0 works because PointInQuadDistance returns a literal 0 for a point
    // inside; on an edge the computed distance itself has to be 0.
    if (camera == nullptr)
        return PointInQuadDistance(corners, screenPoint.x, screenPoint.y) == 0.0f;
    const Ray ray = camera->ScreenPointToRay(screenPoint.x, screenPoint.y);
    // Corners 0 and 2 form the diagonal shared by both triangles, which depends on GetWorldCorners
    // going round the perimeter in order.
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    RectTransform* canvasRect = CanvasGridRect(canvas);
    if (canvasRect == nullptr)
        return point;
    return PixelAdjustPoint(point, transform, canvasRect, canvas->GetScaleFactor());
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, RectTransform* canvasRect, float scale)
{
    if (transform == nullptr || canvasRect == nullptr || scale == 0.0f)
        return point;
    return PixelGrid(*transform, *canvasRect, scale).Snap(point.x, point.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    RectTransform* canvasRect = CanvasGridRect(canvas);
    if (canvasRect == nullptr)
        return rectTransform->GetRect();
    return PixelAdjustRect(rectTransform, canvasRect, canvas->GetScaleFactor());
}

Rectf PixelAdjustRect(RectTransform* rectTransform, RectTransform* canvasRect, float scale)
{
    if (rectTransform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rectTransform->GetRect();
    if (canvasRect == nullptr || scale == 0.0f)
        return r;
    // The midpoints of the edges: each edge moves on its own axis only.
    const PixelGrid grid(*rectTransform, *canvasRect, scale);
    const Vector2f left = grid.Snap(r.x, r.y + r.height * 0.5f);
    const Vector2f bottom = grid.Snap(r.x + r.width * 0.5f, r.y);
    const Vector2f right = grid.Snap(r.x + r.width, r.y + r.height * 0.5f);
    const Vector2f top = grid.Snap(r.x + r.width * 0.5f, r.y + r.height);
    // The size is taken from the snapped edges rather than kept. At scale 1, on a grid of whole
    // numbers and with no ancestor offset, edges at 10.4 and 20.6 land on 10 and 21, so a width of
    // 10.2 becomes 11.
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

Vector3f PixelAdjustOffset(const Transform& transform, const Transform* stop, float scale)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    // The walk starts at the parent, so the transform's own position does not count towards the
    // error.
    for (const Transform* ancestor = transform.GetParent(); ancestor != nullptr && ancestor != stop; ancestor = ancestor->GetParent())
    {
        const Vector3f& position = ancestor->GetLocalPosition();
        // Adds how far rounding would move this ancestor, in pixels: position 10.3 at scale 2 is
        // 20.6, rounds to 21 and adds 0.4. With 0.4999 an exact half goes down, where Snap sends
        // it up.
        sum.x += std::floor(position.x * scale + 0.4999f) - position.x * scale;
        sum.y += std::floor(position.y * scale + 0.4999f) - position.y * scale;
    }
    // Converts the pixel sum back, so the 0.4 above becomes 0.2; scale must not be 0 here either.
    return Vector3f(sum.x / scale, sum.y / scale, 0.0f);
}

float PointInQuadDistance(const Vector3f corners[4], float x, float y)
{
    bool inside = false;
    // Starting j at 3 makes the first edge the closing one, from the last corner to the first.
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[j];
        const Vector3f& b = corners[i];
        const bool crosses = (a.y < y && b.y > y) || (a.y > y && b.y < y);
        // crosses is tested first, so the division never meets a horizontal edge, whose b.y - a.y
        // would be 0.
        if (crosses && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(x, y, 0.0f);
    // The closing edge seeds the minimum, and the loop adds the other three.
    float nearest = DistanceToSegment(point, Vector3f(corners[3].x, corners[3].y, 0.0f), Vector3f(corners[0].x, corners[0].y, 0.0f));
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0.0f);
        const Vector3f b(corners[i + 1].x, corners[i + 1].y, 0.0f);
        nearest = std::min(nearest, DistanceToSegment(point, a, b));
    }
    return nearest;
}

float DistanceToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end)
{
    const Vector3f d = end - start;
    const float lengthSquared = SqrMagnitude(d);
    // A segment whose ends coincide has no direction to project on, and the division below would
    // be by 0.
    if (lengthSquared == 0.0f)
        return Magnitude(point - start);
    // t is where the point projects on the segment, 0 at start and 1 at end. From (0, 0) to (10,
    // 0), the point (3, 4) gives t 0.3 and distance 4, while (-3, 4) gives t -0.3 and is measured
    // to start, distance 5.
    const float t = Dot(point - start, d) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(point - start);
    if (t > 1.0f)
        return Magnitude(point - end);
    return Magnitude(point - (start + d * t));
}
} // namespace RectTransformUtility
