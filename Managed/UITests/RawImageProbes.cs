using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public class TestRawImage : RawImage
    {
        static readonly List<UIVertex> s_Vertices = new List<UIVertex>();

        public List<UIVertex> Build()
        {
            s_Vertices.Clear();
            FillVertices(s_Vertices);
            return s_Vertices;
        }

        // The host makes no white texture; a test lends one and takes it back.
        public static void LendWhiteTexture(Texture2D texture)
        {
            s_WhiteTexture = texture;
        }
    }

    public static class RawImageScenarios
    {
        public static string Build(TestRawImage image)
        {
            return ImageScenarios.Quads(image.Build(), true);
        }

        public static void SetTexture(RawImage image, Texture texture)
        {
            image.texture = texture;
        }

        public static void SetUVRect(RawImage image, float x, float y, float width, float height)
        {
            image.uvRect = new Rect(x, y, width, height);
        }

        // "anchorMin anchorMax sizeDelta" after SetNativeSize.
        public static string NativeSize(RawImage image)
        {
            image.SetNativeSize();
            RectTransform rect = image.rectTransform;
            return rect.anchorMin + " " + rect.anchorMax + " " + rect.sizeDelta;
        }

        // "draws white | vertices" with white standing in for the white texture.
        public static string WithoutTexture(TestRawImage image, Texture2D white)
        {
            TestRawImage.LendWhiteTexture(white);
            string result = (image.mainTexture == white) + " | " + ImageScenarios.Quads(image.Build(), true);
            TestRawImage.LendWhiteTexture(null);
            return result;
        }
    }
}
