using System.Collections.Generic;
using ZolvaEngine;

namespace UIBindingsTests
{
    // Each method reaches one managed member of the canvas API; the C++ tests hand in the engine
    // objects' wrappers and read the results.
    public static class UICalls
    {
        public static int RenderMode(Canvas canvas) { return (int)canvas.renderMode; }
        public static bool IsRootCanvas(Canvas canvas) { return canvas.isRootCanvas; }
        public static Camera WorldCamera(Canvas canvas) { return canvas.worldCamera; }
        public static float ScaleFactor(Canvas canvas) { return canvas.scaleFactor; }
        public static void SetScaleFactor(Canvas canvas, float value) { canvas.scaleFactor = value; }
        public static float ReferencePixelsPerUnit(Canvas canvas) { return canvas.referencePixelsPerUnit; }
        public static void SetReferencePixelsPerUnit(Canvas canvas, float value) { canvas.referencePixelsPerUnit = value; }
        public static bool PixelPerfect(Canvas canvas) { return canvas.pixelPerfect; }
        public static int RenderOrder(Canvas canvas) { return canvas.renderOrder; }
        public static int SortingOrder(Canvas canvas) { return canvas.sortingOrder; }
        public static int CachedSortingLayerValue(Canvas canvas) { return canvas.cachedSortingLayerValue; }
        public static Material DefaultMaterial() { return Canvas.GetDefaultCanvasMaterial(); }
        public static Material DefaultTextMaterial() { return Canvas.GetDefaultCanvasTextMaterial(); }

        public static bool Interactable(CanvasGroup group) { return group.interactable; }
        public static bool BlocksRaycasts(CanvasGroup group) { return group.blocksRaycasts; }
        public static bool IgnoreParentGroups(CanvasGroup group) { return group.ignoreParentGroups; }

        public static void SetColor(CanvasRenderer renderer, Color color) { renderer.SetColor(color); }
        public static Color GetColor(CanvasRenderer renderer) { return renderer.GetColor(); }
        public static void SetIsMask(CanvasRenderer renderer, bool isMask) { renderer.isMask = isMask; }
        public static void SetMaterial(CanvasRenderer renderer, Material material, Texture texture) { renderer.SetMaterial(material, texture); }
        public static void Clear(CanvasRenderer renderer) { renderer.Clear(); }
        public static int AbsoluteDepth(CanvasRenderer renderer) { return renderer.absoluteDepth; }

        // count vertices whose x positions are 0, 1, 2, ...
        static UIVertex[] Numbered(int count)
        {
            UIVertex[] vertices = new UIVertex[count];
            for (int i = 0; i < count; i++)
            {
                vertices[i] = UIVertex.simpleVert;
                vertices[i].position = new Vector3(i, 0f, 0f);
            }
            return vertices;
        }

        public static void SetVerticesArray(CanvasRenderer renderer, int length, int size)
        {
            renderer.SetVertices(length < 0 ? null : Numbered(length), size);
        }

        // A list of count numbered vertices whose backing array is larger than the list.
        public static void SetVerticesList(CanvasRenderer renderer, int count)
        {
            List<UIVertex> list = null;
            if (count >= 0)
            {
                list = new List<UIVertex>(count + 8);
                list.AddRange(Numbered(count));
            }
            renderer.SetVertices(list);
        }

        public static bool ContainsScreenPoint(RectTransform rect, Vector2 point, Camera camera)
        {
            return RectTransformUtility.RectangleContainsScreenPoint(rect, point, camera);
        }

        public static Vector2 PixelAdjustPoint(Vector2 point, Transform element, Canvas canvas)
        {
            return RectTransformUtility.PixelAdjustPoint(point, element, canvas);
        }

        public static Rect PixelAdjustRect(RectTransform rect, Canvas canvas)
        {
            return RectTransformUtility.PixelAdjustRect(rect, canvas);
        }
    }
}
