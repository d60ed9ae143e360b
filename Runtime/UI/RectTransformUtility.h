#pragma once

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;
class Canvas;
class RectTransform;
class Transform;

// The geometry the managed UI library asks of rect transforms: hit tests of screen points and
// snapping of UI points and rectangles to the screen's pixel grid. Main thread only; nothing is
// retained.
namespace RectTransformUtility
{
// Whether the screen point lies inside the rect transform's world quad. Without a camera (an
// overlay canvas, whose world units are screen pixels) the point is compared with the quad in x
// and y, edges included; with one, the camera's ray through the point must hit either triangle
// of the quad. No rect transform: true.
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera);

// The element-space point moved so that it lands on the canvas's pixel grid. Unchanged without a
// transform or canvas, on a world-space canvas, at a root scale factor of 0 and for a canvas
// without a rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The same against the grid of a canvas rect transform at the given scale factor.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, RectTransform* canvasRect, float scale);

// The rect transform's rectangle with its edges on the canvas's pixel grid; (0, 0, 0, 0) without
// a rect transform, and the rectangle unchanged where PixelAdjustPoint leaves points unchanged.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rectTransform, RectTransform* canvasRect, float scale);

// The sub-pixel error of the positions of the transform's ancestors below stop (or up to the
// root), in units of 1 / scale; z is 0.
Vector3f PixelAdjustOffset(const Transform& transform, const Transform* stop, float scale);
// 0 when (x, y) is inside the quad (even-odd rule); else its distance to the nearest edge, in
// x and y.
float PointInQuadDistance(const Vector3f corners[4], float x, float y);
float DistanceToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end);
} // namespace RectTransformUtility
