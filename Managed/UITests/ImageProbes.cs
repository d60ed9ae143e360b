using System.Collections.Generic;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // An image whose geometry the scenarios read straight from its build.
    public class TestImage : Image
    {
        static readonly List<UIVertex> s_Vertices = new List<UIVertex>();

        public List<UIVertex> Build()
        {
            s_Vertices.Clear();
            FillVertices(s_Vertices);
            return s_Vertices;
        }
    }

    // A maskable graphic drawing the base quad.
    public class TestMaskableGraphic : MaskableGraphic
    {
    }

    public static class ImageScenarios
    {
        static string Number(float value)
        {
            return value.ToString("0.###");
        }

        // "x,y u,v" per vertex, quads separated by " | "; "-" for none.
        internal static string Quads(List<UIVertex> vertices, bool withUVs)
        {
            if (vertices.Count == 0)
                return "-";
            var text = new StringBuilder();
            for (int i = 0; i < vertices.Count; i++)
            {
                if (i > 0)
                    text.Append(i % 4 == 0 ? " | " : " ");
                UIVertex v = vertices[i];
                text.Append(Number(v.position.x) + "," + Number(v.position.y));
                if (withUVs)
                    text.Append(" " + Number(v.uv0.x) + "," + Number(v.uv0.y));
            }
            return text.ToString();
        }

        public static string Build(TestImage image)
        {
            return Quads(image.Build(), true);
        }

        // The positions alone, checking that each UV is the position over the rect's size (a sprite
        // filling its texture in a rect whose pivot is its lower left corner).
        public static string BuildPositions(TestImage image)
        {
            List<UIVertex> vertices = image.Build();
            Rect rect = image.rectTransform.rect;
            for (int i = 0; i < vertices.Count; i++)
            {
                UIVertex v = vertices[i];
                if (Mathf.Abs(v.uv0.x - v.position.x / rect.width) > 1e-4f || Mathf.Abs(v.uv0.y - v.position.y / rect.height) > 1e-4f)
                    return "UV " + Number(v.uv0.x) + "," + Number(v.uv0.y) + " off at vertex " + i;
            }
            return Quads(vertices, false);
        }

        public static int QuadCount(TestImage image)
        {
            return image.Build().Count / 4;
        }

        // The quad of the given index, with its UVs.
        public static string Quad(TestImage image, int index)
        {
            List<UIVertex> vertices = image.Build();
            return Quads(vertices.GetRange(index * 4, 4), true);
        }

        public static void SetSprite(Image image, Sprite sprite, bool asOverride)
        {
            if (asOverride)
                image.overrideSprite = sprite;
            else
                image.sprite = sprite;
        }

        public static void Configure(Image image, int type, bool preserveAspect, bool fillCenter)
        {
            image.type = (Image.Type)type;
            image.preserveAspect = preserveAspect;
            image.fillCenter = fillCenter;
        }

        public static void Fill(Image image, int method, int origin, float amount, bool clockwise)
        {
            image.type = Image.Type.Filled;
            image.fillMethod = (Image.FillMethod)method;
            image.fillOrigin = origin;
            image.fillAmount = amount;
            image.fillClockwise = clockwise;
        }

        // The stored origin after setting a method and then the amount given.
        public static string MethodAndAmount(Image image, int method, float amount)
        {
            image.fillMethod = (Image.FillMethod)method;
            image.fillAmount = amount;
            return image.fillOrigin + " " + Number(image.fillAmount);
        }

        public static void SetOrigin(Image image, int origin)
        {
            image.fillOrigin = origin;
        }

        // What a load leaves of a stored method, origin and amount.
        public static string AfterLoad(Image image, int method, int origin, float amount)
        {
            image.fillMethod = (Image.FillMethod)method;
            image.fillOrigin = origin;
            typeof(Image).GetField("m_FillAmount", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).SetValue(image, amount);
            image.OnAfterDeserialize();
            return image.fillOrigin + " " + Number(image.fillAmount);
        }

        public static string Sizes(Image image)
        {
            return Number(image.preferredWidth) + "x" + Number(image.preferredHeight) + " min " + Number(image.minWidth) + "x" + Number(image.minHeight) +
                   " flexible " + Number(image.flexibleWidth) + "x" + Number(image.flexibleHeight) + " priority " + image.layoutPriority +
                   " ppu " + Number(image.pixelsPerUnit);
        }

        public static string SetNativeSize(Image image)
        {
            image.SetNativeSize();
            RectTransform rect = image.rectTransform;
            return "anchorMax=" + rect.anchorMax + " size=" + Number(rect.sizeDelta.x) + "x" + Number(rect.sizeDelta.y);
        }

        public static bool AlphaHit(Image image, float threshold, float x, float y)
        {
            image.alphaHitThreshold = threshold;
            return image.IsRaycastLocationValid(new Vector2(x, y), null);
        }

        // A texture of the given size whose left half is transparent and right half opaque;
        // unreadable after its upload when asked.
        public static Texture2D HalfTransparent(int width, int height, bool readable)
        {
            var texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
            var colors = new Color[width * height];
            for (int i = 0; i < colors.Length; i++)
                colors[i] = new Color(1f, 1f, 1f, (i % width) < width / 2 ? 0f : 1f);
            texture.SetPixels(colors);
            texture.Apply(false, !readable);
            return texture;
        }

        public static string MainTexture(Image image, Texture expected)
        {
            return (image.mainTexture == expected) + " " + (image.mainTexture == Graphic.sharedWhiteTexture) + " border=" + image.hasBorder;
        }
    }
}
