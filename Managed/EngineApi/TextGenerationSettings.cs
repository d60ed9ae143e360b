using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One layout request. Two requests that compare equal give the same result, so the generator
    // reuses its last one for them: colours compare at 8-bit precision, and generateOutOfBounds
    // is passed through without taking part.
    [StructLayout(LayoutKind.Sequential)]
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        // Size in points; 0 for fonts with a fixed glyph texture.
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        // Pixels per unit of the target.
        public float scaleFactor;
        public FontStyle fontStyle;
        public TextAnchor textAnchor;
        public bool bestFit;
        public int bestFitMinSize;
        public int bestFitMaxSize;
        // Also measure the generated text, for the generator's rectExtents.
        public bool updateBounds;
        public VerticalWrapMode verticalOverflow;
        public HorizontalWrapMode horizontalOverflow;
        // The box to lay out in, in units, and its normalised pivot.
        public Vector2 extents;
        public Vector2 pivot;
        public bool generateOutOfBounds;

        static bool CompareColors(Color left, Color right)
        {
            Color32 a = left;
            Color32 b = right;
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }

        static bool CompareVector2(Vector2 left, Vector2 right)
        {
            return Mathf.Approximately(left.x, right.x) && Mathf.Approximately(left.y, right.y);
        }

        public bool Equals(TextGenerationSettings other)
        {
            return CompareColors(color, other.color) && fontSize == other.fontSize && Mathf.Approximately(scaleFactor, other.scaleFactor)
                && bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize
                && Mathf.Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText
                && textAnchor == other.textAnchor && bestFit == other.bestFit && updateBounds == other.updateBounds
                && horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow
                && CompareVector2(extents, other.extents) && CompareVector2(pivot, other.pivot) && font == other.font;
        }
    }
}
