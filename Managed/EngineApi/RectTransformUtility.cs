using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Geometry the UI needs on top of rect transforms.
    public sealed class RectTransformUtility
    {
        RectTransformUtility()
        {
        }

        // Whether the screen point falls inside the rect; without a camera the rect's world units are
        // screen pixels (an overlay canvas).
        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint, Camera cam)
        {
            return INTERNAL_CALL_RectangleContainsScreenPoint(rect, ref screenPoint, cam);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform rect, ref Vector2 screenPoint, Camera cam);

        // The element-space point moved onto the canvas's pixel grid.
        public static Vector2 PixelAdjustPoint(Vector2 point, Transform elementTransform, Canvas canvas)
        {
            Vector2 output;
            INTERNAL_CALL_PixelAdjustPoint(ref point, elementTransform, canvas, out output);
            return output;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_PixelAdjustPoint(ref Vector2 point, Transform elementTransform, Canvas canvas, out Vector2 output);

        // The rect's rectangle with its edges on the canvas's pixel grid.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Rect PixelAdjustRect(RectTransform rectTransform, Canvas canvas);

        // The camera's ray through the screen point; without a live camera, a ray straight into the
        // screen from z = -100.
        public static Ray ScreenPointToRay(Camera cam, Vector2 screenPos)
        {
            if (cam != null)
                return cam.ScreenPointToRay(screenPos);
            Vector3 origin = screenPos;
            origin.z -= 100f;
            return new Ray(origin, Vector3.forward);
        }

        // Where the screen point's ray meets the plane of the rect; false when it does not.
        public static bool ScreenPointToWorldPointInRectangle(RectTransform rect, Vector2 screenPoint, Camera cam, out Vector3 worldPoint)
        {
            worldPoint = Vector3.zero;
            Ray ray = ScreenPointToRay(cam, screenPoint);
            Plane plane = new Plane(rect.rotation * Vector3.back, rect.position);
            float distance;
            if (!plane.Raycast(ray, out distance))
                return false;
            worldPoint = ray.GetPoint(distance);
            return true;
        }

        // The same point in the rect's own space.
        public static bool ScreenPointToLocalPointInRectangle(RectTransform rect, Vector2 screenPoint, Camera cam, out Vector2 localPoint)
        {
            localPoint = Vector2.zero;
            Vector3 worldPoint;
            if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, out worldPoint))
                return false;
            localPoint = rect.InverseTransformPoint(worldPoint);
            return true;
        }

        // Mirrors the layout on one axis; children first, and always with their positions.
        public static void FlipLayoutOnAxis(RectTransform rect, int axis, bool keepPositioning, bool recursive)
        {
            if (rect == null)
                return;

            if (recursive)
                ForEachChildRect(rect, child => FlipLayoutOnAxis(child, axis, false, true));

            Vector2 pivot = rect.pivot;
            pivot[axis] = 1.0f - pivot[axis];
            rect.pivot = pivot;

            if (keepPositioning)
                return;

            Vector2 anchoredPosition = rect.anchoredPosition;
            anchoredPosition[axis] = -anchoredPosition[axis];
            rect.anchoredPosition = anchoredPosition;

            Vector2 anchorMin = rect.anchorMin;
            Vector2 anchorMax = rect.anchorMax;
            float oldMin = anchorMin[axis];
            anchorMin[axis] = 1 - anchorMax[axis];
            anchorMax[axis] = 1 - oldMin;
            rect.anchorMin = anchorMin;
            rect.anchorMax = anchorMax;
        }

        // Swaps the x and y of the layout; children first, and always with their positions.
        public static void FlipLayoutAxes(RectTransform rect, bool keepPositioning, bool recursive)
        {
            if (rect == null)
                return;

            if (recursive)
                ForEachChildRect(rect, child => FlipLayoutAxes(child, false, true));

            rect.pivot = GetTransposed(rect.pivot);
            rect.sizeDelta = GetTransposed(rect.sizeDelta);

            if (keepPositioning)
                return;

            rect.anchoredPosition = GetTransposed(rect.anchoredPosition);
            rect.anchorMin = GetTransposed(rect.anchorMin);
            rect.anchorMax = GetTransposed(rect.anchorMax);
        }

        // The live rect transform children, by index; plain transforms are skipped with their subtrees.
        static void ForEachChildRect(RectTransform rect, Events.ZolvaAction<RectTransform> action)
        {
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform childRect = rect.GetChild(i) as RectTransform;
                if (childRect != null)
                    action(childRect);
            }
        }

        static Vector2 GetTransposed(Vector2 input)
        {
            return new Vector2(input.y, input.x);
        }
    }
}
