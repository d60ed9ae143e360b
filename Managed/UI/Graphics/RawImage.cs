using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Draws a whole texture as one quad; the UV rectangle selects, scales or scrolls the part shown.
    public class RawImage : MaskableGraphic
    {
        [SerializeField] Texture m_Texture;
        [SerializeField] Rect m_UVRect = new Rect(0f, 0f, 1f, 1f);

        public override Texture mainTexture
        {
            get { return m_Texture == null ? sharedWhiteTexture : m_Texture; }
        }

        public Texture texture
        {
            get { return m_Texture; }
            set
            {
                if (m_Texture == value)
                    return;
                m_Texture = value;
                SetVerticesDirty();
                SetMaterialDirty();
            }
        }

        public Rect uvRect
        {
            get { return m_UVRect; }
            set
            {
                if (m_UVRect == value)
                    return;
                m_UVRect = value;
                SetVerticesDirty();
            }
        }

        // The shown part of the texture at one unit a texel; the rect transform's anchors close up.
        public override void SetNativeSize()
        {
            Texture tex = mainTexture;
            if (tex == null)
                return;
            int w = Mathf.RoundToInt(tex.width * uvRect.width);
            int h = Mathf.RoundToInt(tex.height * uvRect.height);
            rectTransform.anchorMax = rectTransform.anchorMin;
            rectTransform.sizeDelta = new Vector2(w, h);
        }

        // The quad spans the rect from the pivot; an odd texel count shrinks it by w / (w + 1) on that
        // axis, the left or bottom edge staying put. An axis showing no texel draws at full size.
        // Without a texture nothing is drawn: the white texture stands in only as the material's.
        protected override void FillVertices(List<UIVertex> vbo)
        {
            Texture tex = m_Texture;
            if (tex == null)
                return;
            int w = Mathf.RoundToInt(tex.width * uvRect.width);
            int h = Mathf.RoundToInt(tex.height * uvRect.height);
            float paddedW = EvenTexelFactor(w);
            float paddedH = EvenTexelFactor(h);

            Vector2 pivot = rectTransform.pivot;
            Rect r = rectTransform.rect;
            float x0 = (0f - pivot.x) * r.width;
            float y0 = (0f - pivot.y) * r.height;
            float x1 = (paddedW - pivot.x) * r.width;
            float y1 = (paddedH - pivot.y) * r.height;

            vbo.Clear();
            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;
            AppendCorner(vbo, ref vert, x0, y0, m_UVRect.xMin, m_UVRect.yMin);
            AppendCorner(vbo, ref vert, x0, y1, m_UVRect.xMin, m_UVRect.yMax);
            AppendCorner(vbo, ref vert, x1, y1, m_UVRect.xMax, m_UVRect.yMax);
            AppendCorner(vbo, ref vert, x1, y0, m_UVRect.xMax, m_UVRect.yMin);
        }

        // 1 for an even count, w / (w + 1) for an odd one; a count of 0 counts as even, where the
        // quotient would be 0 / 0.
        static float EvenTexelFactor(int texels)
        {
            if (texels == 0)
                return 1f;
            return texels / (float)(texels + (texels & 1));
        }

        static void AppendCorner(List<UIVertex> vbo, ref UIVertex vert, float x, float y, float u, float v)
        {
            vert.position = new Vector3(x, y, 0f);
            vert.uv0 = new Vector2(u, v);
            vbo.Add(vert);
        }
    }
}
