using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class GraphicScenarios
    {
        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        public static void SetColor(Graphic graphic, float r, float g, float b, float a)
        {
            graphic.color = new Color(r, g, b, a);
        }

        public static void LogDirtyCallbacks(TestGraphic graphic)
        {
            graphic.LogDirtyCallbacks();
        }

        public static void StopLoggingDirtyCallbacks(TestGraphic graphic)
        {
            graphic.StopLoggingDirtyCallbacks();
        }

        public static void SetAllDirty(Graphic graphic)
        {
            graphic.SetAllDirty();
        }

        public static void Rebuild(Graphic graphic, int stage)
        {
            graphic.Rebuild((CanvasUpdate)stage);
        }

        public static void AppendQuad(GameObject holder)
        {
            holder.GetComponent<RecordingVertexModifier>().appendQuad = true;
        }

        // The names of the graphics the registry holds for the canvas, in set order.
        public static string Registered(Canvas canvas)
        {
            IList<Graphic> graphics = GraphicRegistry.GetGraphicsForCanvas(canvas);
            var names = new List<string>();
            for (int i = 0; i < graphics.Count; i++)
                names.Add(NameOf(graphics[i]));
            return names.Count == 0 ? "-" : string.Join(" ", names.ToArray());
        }

        public static string CanvasOf(Graphic graphic)
        {
            return NameOf(graphic.canvas);
        }

        // Two modifiers, each replacing the material with a copy of the default one named after
        // itself: the rendering material is the last one's, and each saw its predecessor's.
        public static string MaterialModifiersInOrder(Graphic graphic)
        {
            RecordingMaterialModifier[] modifiers = graphic.GetComponents<RecordingMaterialModifier>();
            RecordingMaterialModifier first = modifiers[0];
            RecordingMaterialModifier second = modifiers[1];
            first.replacement = new Material(Graphic.defaultGraphicMaterial) { name = "first copy" };
            second.replacement = new Material(Graphic.defaultGraphicMaterial) { name = "second copy" };
            graphic.material = null;
            string result = NameOf(graphic.materialForRendering);
            Object.DestroyImmediate(first.replacement);
            Object.DestroyImmediate(second.replacement);
            return result + " | " + EventLog.Take();
        }

        public static string DefaultMaterialName(Graphic graphic)
        {
            return NameOf(graphic.material) + " " + (graphic.material == Canvas.GetDefaultCanvasMaterial()) + " " + (graphic.mainTexture == Texture2D.whiteTexture);
        }

        public static void SetFilter(GameObject holder, bool accepts)
        {
            holder.GetComponent<RecordingRaycastFilter>().accepts = accepts;
        }

        public static bool Raycast(Graphic graphic, float x, float y)
        {
            return graphic.Raycast(new Vector2(x, y), null);
        }

        // At the next layout stage the element resizes the rect.
        public static void ResizeAtLayout(LayoutStageElement element, RectTransform rect, float width, float height)
        {
            element.atLayout = () => rect.sizeDelta = new Vector2(width, height);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(element);
        }

        public static void Resize(RectTransform rect, float width, float height)
        {
            rect.sizeDelta = new Vector2(width, height);
        }

        public static void CrossFadeColor(Graphic graphic, float r, float g, float b, float a, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
        {
            graphic.CrossFadeColor(new Color(r, g, b, a), duration, ignoreTimeScale, useAlpha, useRGB);
        }

        public static void CrossFadeAlpha(Graphic graphic, float alpha, float duration, bool ignoreTimeScale)
        {
            graphic.CrossFadeAlpha(alpha, duration, ignoreTimeScale);
        }

        // A cross-fade to the colour the renderer has now.
        public static void CrossFadeToCurrent(Graphic graphic, float duration)
        {
            graphic.CrossFadeColor(graphic.canvasRenderer.GetColor(), duration, false, true, true);
        }

        public static string RendererColor(Graphic graphic)
        {
            return graphic.canvasRenderer.GetColor().ToString();
        }

        public static string GraphicColor(Graphic graphic)
        {
            return graphic.color.ToString();
        }
    }
}
