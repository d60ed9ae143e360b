using System;
using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // Writes a graphic's dirty callbacks to the event log as "name.layout", "name.vertices" and
    // "name.material".
    public sealed class DirtyLog
    {
        readonly string m_Name;

        DirtyLog(string name)
        {
            m_Name = name;
        }

        public static void Attach(Graphic graphic)
        {
            var log = new DirtyLog(graphic.name);
            graphic.RegisterDirtyLayoutCallback(log.Layout);
            graphic.RegisterDirtyVerticesCallback(log.Vertices);
            graphic.RegisterDirtyMaterialCallback(log.Material);
        }

        void Layout()
        {
            EventLog.Add(m_Name + ".layout");
        }

        void Vertices()
        {
            EventLog.Add(m_Name + ".vertices");
        }

        void Material()
        {
            EventLog.Add(m_Name + ".material");
        }
    }

    // A text whose vertices the scenarios read straight from its build; its geometry updates land
    // in the event log as "name.geometry".
    public class TestText : Text
    {
        static readonly List<UIVertex> s_Vertices = new List<UIVertex>();

        public List<UIVertex> Build()
        {
            s_Vertices.Clear();
            FillVertices(s_Vertices);
            return s_Vertices;
        }

        protected override void UpdateGeometry()
        {
            EventLog.Add(name + ".geometry");
            base.UpdateGeometry();
        }
    }

    public static class TextScenarios
    {
        static string Number(float value)
        {
            return value.ToString("0.###");
        }

        public static void LogDirtyCallbacks(Graphic graphic)
        {
            DirtyLog.Attach(graphic);
        }

        public static void SetText(Text text, string value)
        {
            text.text = value;
        }

        // "<null>" for null, else the stored string in brackets.
        public static string StoredText(Text text)
        {
            return text.text == null ? "<null>" : "[" + text.text + "]";
        }

        public static void SetFont(Text text, Font font)
        {
            text.font = font;
        }

        public static void SetFontSize(Text text, int size)
        {
            text.fontSize = size;
        }

        public static void SetAlignment(Text text, int alignment)
        {
            text.alignment = (TextAnchor)alignment;
        }

        // Each mirrored property given its current value, then each given another; the event log
        // after each round, as "same: ... | changed: ...".
        public static string AssignEveryProperty(Text text)
        {
            EventLog.Take();
            AssignAll(text, text.fontSize, text.fontStyle, text.bestFit, text.bestFitMinSize, text.bestFitMaxSize, text.alignment,
                text.richText, text.horizontalOverflow, text.verticalOverflow, text.lineSpacing);
            text.font = text.font;
            string same = EventLog.Take();
            AssignAll(text, text.fontSize + 1, FontStyle.Bold, !text.bestFit, text.bestFitMinSize + 1, text.bestFitMaxSize + 1,
                TextAnchor.LowerRight, !text.richText, HorizontalWrapMode.Overflow, VerticalWrapMode.Overflow, text.lineSpacing + 1);
            return "same: " + same + " | changed: " + EventLog.Take();
        }

        static void AssignAll(Text text, int fontSize, FontStyle fontStyle, bool bestFit, int minSize, int maxSize, TextAnchor alignment,
            bool richText, HorizontalWrapMode horizontal, VerticalWrapMode vertical, float lineSpacing)
        {
            text.fontSize = fontSize;
            text.fontStyle = fontStyle;
            text.bestFit = bestFit;
            text.bestFitMinSize = minSize;
            text.bestFitMaxSize = maxSize;
            text.alignment = alignment;
            text.richText = richText;
            text.horizontalOverflow = horizontal;
            text.verticalOverflow = vertical;
            text.lineSpacing = lineSpacing;
        }

        // How far the built vertices lie from the generator's, converted to units: "dx,dy" of the
        // first vertex, after checking that every vertex moved by the same amount.
        public static string BuildOffset(TestText text)
        {
            List<UIVertex> built = text.Build();
            IList<UIVertex> generated = text.textGenerator.vertices;
            if (built.Count == 0 || built.Count != generated.Count)
                return "counts " + built.Count + " " + generated.Count;
            float unitsPerPixel = 1f / text.pixelsPerUnit;
            Vector3 first = built[0].position - generated[0].position * unitsPerPixel;
            for (int i = 1; i < built.Count; i++)
            {
                Vector3 offset = built[i].position - generated[i].position * unitsPerPixel;
                if (Mathf.Abs(offset.x - first.x) > 1e-4f || Mathf.Abs(offset.y - first.y) > 1e-4f || offset.z != first.z)
                    return "vertex " + i + " moved differently";
            }
            return Number(first.x) + "," + Number(first.y);
        }

        // "pixels-per-unit | generated width | built width", the widths spanned by the vertices.
        public static string Scale(TestText text)
        {
            List<UIVertex> built = text.Build();
            IList<UIVertex> generated = text.textGenerator.vertices;
            float generatedMin = float.MaxValue, generatedMax = float.MinValue;
            float builtMin = float.MaxValue, builtMax = float.MinValue;
            for (int i = 0; i < built.Count; i++)
            {
                generatedMin = Mathf.Min(generatedMin, generated[i].position.x);
                generatedMax = Mathf.Max(generatedMax, generated[i].position.x);
                builtMin = Mathf.Min(builtMin, built[i].position.x);
                builtMax = Mathf.Max(builtMax, built[i].position.x);
            }
            return Number(text.pixelsPerUnit) + " | " + Number(generatedMax - generatedMin) + " | " + Number(builtMax - builtMin);
        }

        public static float PixelsPerUnit(Text text, int fontSize)
        {
            text.fontSize = fontSize;
            return text.pixelsPerUnit;
        }

        // The stored sizes of a copy of the text's game object, cloned as a load reads it.
        public static string ClonedSizes(Text text, int fontSize, int minSize, int maxSize)
        {
            text.fontSize = fontSize;
            text.bestFitMinSize = minSize;
            text.bestFitMaxSize = maxSize;
            Text copy = ZolvaEngine.Object.Instantiate(text);
            string sizes = copy.fontSize + " " + copy.bestFitMinSize + " " + copy.bestFitMaxSize;
            ZolvaEngine.Object.DestroyImmediate(copy.gameObject);
            return sizes;
        }

        // "preferred width, height | the layout generator's own answers | drawn layout kept": the
        // drawing generator's vertex list is not refilled by the queries.
        public static string PreferredSizes(TestText text)
        {
            text.Build();
            IEnumerator<UIVertex> drawn = text.textGenerator.vertices.GetEnumerator();
            float width = text.preferredWidth;
            float height = text.preferredHeight;
            float layoutWidth = text.layoutTextGenerator.GetPreferredWidth(text.text, text.MakeGenerationSettings(Vector2.zero)) / text.pixelsPerUnit;
            float layoutHeight = text.layoutTextGenerator.GetPreferredHeight(text.text,
                text.MakeGenerationSettings(new Vector2(text.rectTransform.rect.width, 0f))) / text.pixelsPerUnit;
            text.Build();
            IList<UIVertex> after = text.textGenerator.vertices;
            bool kept = true;
            try
            {
                drawn.MoveNext();
            }
            catch (InvalidOperationException)
            {
                kept = false;
            }
            return Number(width) + " " + Number(height) + " | " + Number(layoutWidth) + " " + Number(layoutHeight) + " | " + kept + " " + after.Count;
        }

        public static ContentSizeFitter FitWidth(GameObject holder)
        {
            var fitter = holder.AddComponent<ContentSizeFitter>();
            fitter.horizontalFit = ContentSizeFitter.FitMode.FitPreferredSize;
            return fitter;
        }

        public static string WidthAndPreferred(Text text)
        {
            return Number(text.rectTransform.rect.width) + " " + Number(text.preferredWidth);
        }

        public static void SetEnabled(Behaviour behaviour, bool enabled)
        {
            behaviour.enabled = enabled;
        }
    }
}
