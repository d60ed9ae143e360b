using System.Collections.Generic;
using ZolvaEngine.Sprites;

namespace ZolvaEngine.UI
{
    // The graphic that draws a sprite in its rect: stretched (simple), nine-sliced, tiled or
    // partly filled. It reports the sprite's size to the layout system and can refuse raycasts on
    // transparent pixels. Builds append to the pooled list the graphic hands over and allocate
    // nothing: the scratch arrays are static, since builds run one at a time on the main thread.
    public class Image : MaskableGraphic, ISerializationCallbackReceiver, ILayoutElement, ICanvasRaycastFilter
    {
        public enum Type
        {
            Simple,
            Sliced,
            Tiled,
            Filled
        }

        public enum FillMethod
        {
            Horizontal,
            Vertical,
            Radial90,
            Radial180,
            Radial360
        }

        public enum OriginHorizontal
        {
            Left,
            Right
        }

        public enum OriginVertical
        {
            Bottom,
            Top
        }

        public enum Origin90
        {
            BottomLeft,
            TopLeft,
            TopRight,
            BottomRight
        }

        public enum Origin180
        {
            Bottom,
            Left,
            Top,
            Right
        }

        public enum Origin360
        {
            Bottom,
            Right,
            Top,
            Left
        }

        // Beyond this many tiles per axis the tiles grow instead, which bounds a tiled mesh.
        const int k_MaxTilesPerAxis = 100;
        const float k_DefaultPixelsPerUnit = 100f;
        const string k_AlphaTestFailed = "The alpha hit test of this image could not read its texture (";
        const string k_AlphaTestFailedEnd = "); the hit is accepted. Make the texture readable to test its alpha.";

        [SerializeField] Sprite m_Sprite;
        [System.NonSerialized] Sprite m_OverrideSprite;
        [SerializeField] Type m_Type = Type.Simple;
        [SerializeField] bool m_PreserveAspect;
        [SerializeField] bool m_FillCenter = true;
        [SerializeField] FillMethod m_FillMethod = FillMethod.Radial360;
        [Range(0, 1)] [SerializeField] float m_FillAmount = 1.0f;
        [SerializeField] bool m_FillClockwise = true;
        [SerializeField] int m_FillOrigin;
        float m_EventAlphaThreshold = 1;

        static readonly Vector2[] s_VertScratch = new Vector2[4];
        static readonly Vector2[] s_UVScratch = new Vector2[4];
        static readonly Vector2[] s_Xy = new Vector2[4];
        static readonly Vector2[] s_Uv = new Vector2[4];

        protected Image()
        {
        }

        public Sprite sprite
        {
            get { return m_Sprite; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_Sprite, value))
                    SetAllDirty();
            }
        }

        // Reads the sprite actually drawn: the override when there is one.
        public Sprite overrideSprite
        {
            get { return m_OverrideSprite == null ? sprite : m_OverrideSprite; }
            set
            {
                if (SetPropertyUtility.SetClass(ref m_OverrideSprite, value))
                    SetAllDirty();
            }
        }

        public Type type
        {
            get { return m_Type; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_Type, value))
                    SetVerticesDirty();
            }
        }

        public bool preserveAspect
        {
            get { return m_PreserveAspect; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_PreserveAspect, value))
                    SetVerticesDirty();
            }
        }

        public bool fillCenter
        {
            get { return m_FillCenter; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_FillCenter, value))
                    SetVerticesDirty();
            }
        }

        // A new method starts from its first origin.
        public FillMethod fillMethod
        {
            get { return m_FillMethod; }
            set
            {
                if (!SetPropertyUtility.SetStruct(ref m_FillMethod, value))
                    return;
                SetVerticesDirty();
                m_FillOrigin = 0;
            }
        }

        public float fillAmount
        {
            get { return m_FillAmount; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_FillAmount, Mathf.Clamp01(value)))
                    SetVerticesDirty();
            }
        }

        public bool fillClockwise
        {
            get { return m_FillClockwise; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_FillClockwise, value))
                    SetVerticesDirty();
            }
        }

        // Not range-checked here; a radial fill reads it modulo 4.
        public int fillOrigin
        {
            get { return m_FillOrigin; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_FillOrigin, value))
                    SetVerticesDirty();
            }
        }

        // At 1 or above the alpha test is off and every hit inside the rect is accepted.
        public float alphaHitThreshold
        {
            get { return m_EventAlphaThreshold; }
            set { m_EventAlphaThreshold = value; }
        }

        public override Texture mainTexture
        {
            get
            {
                Sprite active = overrideSprite;
                return active == null ? sharedWhiteTexture : active.texture;
            }
        }

        public bool hasBorder
        {
            get
            {
                Sprite active = overrideSprite;
                return active != null && active.border.sqrMagnitude > 0f;
            }
        }

        // From the assigned sprite, not the override.
        public float pixelsPerUnit
        {
            get
            {
                float spritePixelsPerUnit = m_Sprite != null ? m_Sprite.pixelsPerUnit : k_DefaultPixelsPerUnit;
                float referencePixelsPerUnit = canvas != null ? canvas.referencePixelsPerUnit : k_DefaultPixelsPerUnit;
                return spritePixelsPerUnit / referencePixelsPerUnit;
            }
        }

        public virtual void OnBeforeSerialize()
        {
        }

        // Stored origins out of their method's range go back to the first one.
        public virtual void OnAfterDeserialize()
        {
            if (m_FillOrigin < 0)
                m_FillOrigin = 0;
            else if ((m_FillMethod == FillMethod.Horizontal || m_FillMethod == FillMethod.Vertical) && m_FillOrigin > 1)
                m_FillOrigin = 0;
            else if (m_FillOrigin > 3)
                m_FillOrigin = 0;
            m_FillAmount = Mathf.Clamp(m_FillAmount, 0f, 1f);
        }

        public override void SetNativeSize()
        {
            Sprite active = overrideSprite;
            if (active == null)
                return;
            float w = active.rect.width / pixelsPerUnit;
            float h = active.rect.height / pixelsPerUnit;
            rectTransform.anchorMax = rectTransform.anchorMin;
            rectTransform.sizeDelta = new Vector2(w, h);
            SetAllDirty();
        }

        protected override void FillVertices(List<UIVertex> vbo)
        {
            if (overrideSprite == null)
            {
                base.FillVertices(vbo);
                return;
            }
            switch (type)
            {
                case Type.Simple:
                    GenerateSimpleSprite(vbo, m_PreserveAspect);
                    break;
                case Type.Sliced:
                    GenerateSlicedSprite(vbo);
                    break;
                case Type.Tiled:
                    GenerateTiledSprite(vbo);
                    break;
                case Type.Filled:
                    GenerateFilledSprite(vbo, m_PreserveAspect);
                    break;
            }
        }

        void GenerateSimpleSprite(List<UIVertex> vbo, bool preserveAspect)
        {
            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;
            Vector4 v = GetDrawingDimensions(preserveAspect);
            Vector4 uv = DataUtility.GetOuterUV(overrideSprite);
            AddVertex(vbo, ref vert, v.x, v.y, uv.x, uv.y);
            AddVertex(vbo, ref vert, v.x, v.w, uv.x, uv.w);
            AddVertex(vbo, ref vert, v.z, v.w, uv.z, uv.w);
            AddVertex(vbo, ref vert, v.z, v.y, uv.z, uv.y);
        }

        void GenerateSlicedSprite(List<UIVertex> vbo)
        {
            if (!hasBorder)
            {
                GenerateSimpleSprite(vbo, false);
                return;
            }
            Sprite active = overrideSprite;
            Vector4 outer = DataUtility.GetOuterUV(active);
            Vector4 inner = DataUtility.GetInnerUV(active);
            Vector4 padding = DataUtility.GetPadding(active);
            Rect rect = GetPixelAdjustedRect();
            Vector4 border = GetAdjustedBorders(active.border / pixelsPerUnit, rect);
            padding = padding / pixelsPerUnit;

            s_VertScratch[0] = new Vector2(padding.x, padding.y);
            s_VertScratch[3] = new Vector2(rect.width - padding.z, rect.height - padding.w);
            s_VertScratch[1].x = border.x;
            s_VertScratch[1].y = border.y;
            s_VertScratch[2].x = rect.width - border.z;
            s_VertScratch[2].y = rect.height - border.w;
            for (int i = 0; i < 4; ++i)
            {
                s_VertScratch[i].x += rect.x;
                s_VertScratch[i].y += rect.y;
            }

            s_UVScratch[0] = new Vector2(outer.x, outer.y);
            s_UVScratch[1] = new Vector2(inner.x, inner.y);
            s_UVScratch[2] = new Vector2(inner.z, inner.w);
            s_UVScratch[3] = new Vector2(outer.z, outer.w);

            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;
            for (int x = 0; x < 3; ++x)
            {
                int x2 = x + 1;
                for (int y = 0; y < 3; ++y)
                {
                    if (!m_FillCenter && x == 1 && y == 1)
                        continue;
                    int y2 = y + 1;
                    AddQuad(vbo, ref vert,
                        new Vector2(s_VertScratch[x].x, s_VertScratch[y].y), new Vector2(s_VertScratch[x2].x, s_VertScratch[y2].y),
                        new Vector2(s_UVScratch[x].x, s_UVScratch[y].y), new Vector2(s_UVScratch[x2].x, s_UVScratch[y2].y));
                }
            }
        }

        // The centre repeats at the sprite's size, the borders stretch along their edge and repeat
        // across it, the corners are drawn once; a partial last tile is cut with its UVs.
        void GenerateTiledSprite(List<UIVertex> vbo)
        {
            Sprite active = overrideSprite;
            Vector4 outer = DataUtility.GetOuterUV(active);
            Vector4 inner = DataUtility.GetInnerUV(active);
            Vector4 border = active.border;
            Vector2 spriteSize = active.rect.size;
            Rect rect = GetPixelAdjustedRect();

            float tileWidth = (spriteSize.x - border.x - border.z) / pixelsPerUnit;
            float tileHeight = (spriteSize.y - border.y - border.w) / pixelsPerUnit;
            border = GetAdjustedBorders(border / pixelsPerUnit, rect);

            Vector2 uvMin = new Vector2(inner.x, inner.y);
            Vector2 uvMax = new Vector2(inner.z, inner.w);

            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;

            float xMin = border.x;
            float xMax = rect.width - border.z;
            float yMin = border.y;
            float yMax = rect.height - border.w;

            // Also keeps a tile size of 0 or less from stalling the loops below.
            if (xMax - xMin > tileWidth * k_MaxTilesPerAxis || yMax - yMin > tileHeight * k_MaxTilesPerAxis)
            {
                tileWidth = (xMax - xMin) / k_MaxTilesPerAxis;
                tileHeight = (yMax - yMin) / k_MaxTilesPerAxis;
            }

            Vector2 clipped = uvMax;
            Vector2 origin = new Vector2(rect.x, rect.y);
            if (m_FillCenter)
            {
                for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
                {
                    float y2 = y1 + tileHeight;
                    if (y2 > yMax)
                    {
                        clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                        y2 = yMax;
                    }
                    clipped.x = uvMax.x;
                    for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
                    {
                        float x2 = x1 + tileWidth;
                        if (x2 > xMax)
                        {
                            clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                            x2 = xMax;
                        }
                        AddQuad(vbo, ref vert, new Vector2(x1, y1) + origin, new Vector2(x2, y2) + origin, uvMin, clipped);
                    }
                }
            }

            if (!hasBorder)
                return;

            clipped = uvMax;
            for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
            {
                float y2 = y1 + tileHeight;
                if (y2 > yMax)
                {
                    clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                    y2 = yMax;
                }
                AddQuad(vbo, ref vert, new Vector2(0, y1) + origin, new Vector2(xMin, y2) + origin,
                    new Vector2(outer.x, uvMin.y), new Vector2(uvMin.x, clipped.y));
                AddQuad(vbo, ref vert, new Vector2(xMax, y1) + origin, new Vector2(rect.width, y2) + origin,
                    new Vector2(uvMax.x, uvMin.y), new Vector2(outer.z, clipped.y));
            }

            clipped = uvMax;
            for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
            {
                float x2 = x1 + tileWidth;
                if (x2 > xMax)
                {
                    clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuad(vbo, ref vert, new Vector2(x1, 0) + origin, new Vector2(x2, yMin) + origin,
                    new Vector2(uvMin.x, outer.y), new Vector2(clipped.x, uvMin.y));
                AddQuad(vbo, ref vert, new Vector2(x1, yMax) + origin, new Vector2(x2, rect.height) + origin,
                    new Vector2(uvMin.x, uvMax.y), new Vector2(clipped.x, outer.w));
            }

            AddQuad(vbo, ref vert, new Vector2(0, 0) + origin, new Vector2(xMin, yMin) + origin,
                new Vector2(outer.x, outer.y), new Vector2(uvMin.x, uvMin.y));
            AddQuad(vbo, ref vert, new Vector2(xMax, 0) + origin, new Vector2(rect.width, yMin) + origin,
                new Vector2(uvMax.x, outer.y), new Vector2(outer.z, uvMin.y));
            AddQuad(vbo, ref vert, new Vector2(0, yMax) + origin, new Vector2(xMin, rect.height) + origin,
                new Vector2(outer.x, uvMax.y), new Vector2(uvMin.x, outer.w));
            AddQuad(vbo, ref vert, new Vector2(xMax, yMax) + origin, new Vector2(rect.width, rect.height) + origin,
                new Vector2(uvMax.x, uvMax.y), new Vector2(outer.z, outer.w));
        }

        static void AddVertex(List<UIVertex> vbo, ref UIVertex vert, float x, float y, float u, float v)
        {
            vert.position = new Vector3(x, y, 0f);
            vert.uv0 = new Vector2(u, v);
            vbo.Add(vert);
        }

        static void AddQuad(List<UIVertex> vbo, ref UIVertex vert, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax)
        {
            AddVertex(vbo, ref vert, posMin.x, posMin.y, uvMin.x, uvMin.y);
            AddVertex(vbo, ref vert, posMin.x, posMax.y, uvMin.x, uvMax.y);
            AddVertex(vbo, ref vert, posMax.x, posMax.y, uvMax.x, uvMax.y);
            AddVertex(vbo, ref vert, posMax.x, posMin.y, uvMax.x, uvMin.y);
        }

        // Borders wider or taller than the rect shrink in proportion; borders that fit stay.
        static Vector4 GetAdjustedBorders(Vector4 border, Rect rect)
        {
            for (int axis = 0; axis <= 1; axis++)
            {
                float combined = border[axis] + border[axis + 2];
                if (rect.size[axis] < combined && combined != 0)
                {
                    float borderScale = rect.size[axis] / combined;
                    border[axis] *= borderScale;
                    border[axis + 2] *= borderScale;
                }
            }
            return border;
        }

        // The opaque part of the sprite in the rect (x0, y0, x1, y1); keeping the aspect shrinks
        // the rect about its pivot.
        Vector4 GetDrawingDimensions(bool shouldPreserveAspect)
        {
            Sprite active = overrideSprite;
            Vector4 padding = DataUtility.GetPadding(active);
            Vector2 size = new Vector2(active.rect.width, active.rect.height);
            Rect r = GetPixelAdjustedRect();

            int spriteW = Mathf.RoundToInt(size.x);
            int spriteH = Mathf.RoundToInt(size.y);
            Vector4 v = new Vector4(padding.x / spriteW, padding.y / spriteH, (spriteW - padding.z) / spriteW, (spriteH - padding.w) / spriteH);

            if (shouldPreserveAspect && size.sqrMagnitude > 0.0f)
            {
                float spriteRatio = size.x / size.y;
                float rectRatio = r.width / r.height;
                if (spriteRatio > rectRatio)
                {
                    float oldHeight = r.height;
                    r.height = r.width * (1.0f / spriteRatio);
                    r.y += (oldHeight - r.height) * rectTransform.pivot.y;
                }
                else
                {
                    float oldWidth = r.width;
                    r.width = r.height * spriteRatio;
                    r.x += (oldWidth - r.width) * rectTransform.pivot.x;
                }
            }

            return new Vector4(r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w);
        }

        // What a horizontal or vertical strip or a pie slice of the sprite covers; see RadialCut.
        void GenerateFilledSprite(List<UIVertex> vbo, bool preserveAspect)
        {
            if (m_FillAmount < 0.001f)
                return;
            Vector4 v = GetDrawingDimensions(preserveAspect);
            Vector4 outer = DataUtility.GetOuterUV(overrideSprite);
            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;

            float tx0 = outer.x;
            float ty0 = outer.y;
            float tx1 = outer.z;
            float ty1 = outer.w;

            if (m_FillMethod == FillMethod.Horizontal || m_FillMethod == FillMethod.Vertical)
            {
                if (m_FillMethod == FillMethod.Horizontal)
                {
                    float fill = (tx1 - tx0) * m_FillAmount;
                    if (m_FillOrigin == 1)
                    {
                        v.x = v.z - (v.z - v.x) * m_FillAmount;
                        tx0 = tx1 - fill;
                    }
                    else
                    {
                        v.z = v.x + (v.z - v.x) * m_FillAmount;
                        tx1 = tx0 + fill;
                    }
                }
                else
                {
                    float fill = (ty1 - ty0) * m_FillAmount;
                    if (m_FillOrigin == 1)
                    {
                        v.y = v.w - (v.w - v.y) * m_FillAmount;
                        ty0 = ty1 - fill;
                    }
                    else
                    {
                        v.w = v.y + (v.w - v.y) * m_FillAmount;
                        ty1 = ty0 + fill;
                    }
                }
            }

            s_Xy[0] = new Vector2(v.x, v.y);
            s_Xy[1] = new Vector2(v.x, v.w);
            s_Xy[2] = new Vector2(v.z, v.w);
            s_Xy[3] = new Vector2(v.z, v.y);
            s_Uv[0] = new Vector2(tx0, ty0);
            s_Uv[1] = new Vector2(tx0, ty1);
            s_Uv[2] = new Vector2(tx1, ty1);
            s_Uv[3] = new Vector2(tx1, ty0);

            // Origins outside 0..3 are read modulo 4 rather than indexing past the corners.
            int origin = ((m_FillOrigin % 4) + 4) % 4;
            if (m_FillAmount < 1f && m_FillMethod != FillMethod.Horizontal && m_FillMethod != FillMethod.Vertical)
            {
                if (m_FillMethod == FillMethod.Radial90)
                {
                    if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, origin))
                        AddQuad(vbo, ref vert, s_Xy, s_Uv);
                    return;
                }
                if (m_FillMethod == FillMethod.Radial180)
                {
                    for (int side = 0; side < 2; ++side)
                    {
                        int first = origin > 1 ? 1 : 0;
                        bool isFirst = side == first;
                        if (origin == 0 || origin == 2)
                            SetBox(v, outer, isFirst ? 0f : 0.5f, isFirst ? 0.5f : 1f, 0f, 1f);
                        else
                            SetBox(v, outer, 0f, 1f, isFirst ? 0.5f : 0f, isFirst ? 1f : 0.5f);
                        float amount = Mathf.Clamp01(m_FillAmount * 2f - (m_FillClockwise ? side : 1 - side));
                        if (RadialCut(s_Xy, s_Uv, amount, m_FillClockwise, (side + origin + 3) % 4))
                            AddQuad(vbo, ref vert, s_Xy, s_Uv);
                    }
                    return;
                }
                if (m_FillMethod == FillMethod.Radial360)
                {
                    for (int corner = 0; corner < 4; ++corner)
                    {
                        SetBox(v, outer, corner < 2 ? 0f : 0.5f, corner < 2 ? 0.5f : 1f,
                            (corner == 0 || corner == 3) ? 0f : 0.5f, (corner == 0 || corner == 3) ? 0.5f : 1f);
                        int k = (corner + origin) % 4;
                        float amount = Mathf.Clamp01(m_FillAmount * 4f - (m_FillClockwise ? k : 3 - k));
                        if (RadialCut(s_Xy, s_Uv, amount, m_FillClockwise, (corner + 2) % 4))
                            AddQuad(vbo, ref vert, s_Xy, s_Uv);
                    }
                    return;
                }
            }
            AddQuad(vbo, ref vert, s_Xy, s_Uv);
        }

        // The box of the drawing bounds and outer UVs between the given factors, corners in quad order.
        static void SetBox(Vector4 v, Vector4 outer, float fx0, float fx1, float fy0, float fy1)
        {
            float x0 = Mathf.Lerp(v.x, v.z, fx0), x1 = Mathf.Lerp(v.x, v.z, fx1);
            float y0 = Mathf.Lerp(v.y, v.w, fy0), y1 = Mathf.Lerp(v.y, v.w, fy1);
            float u0 = Mathf.Lerp(outer.x, outer.z, fx0), u1 = Mathf.Lerp(outer.x, outer.z, fx1);
            float w0 = Mathf.Lerp(outer.y, outer.w, fy0), w1 = Mathf.Lerp(outer.y, outer.w, fy1);
            s_Xy[0] = new Vector2(x0, y0);
            s_Xy[1] = new Vector2(x0, y1);
            s_Xy[2] = new Vector2(x1, y1);
            s_Xy[3] = new Vector2(x1, y0);
            s_Uv[0] = new Vector2(u0, w0);
            s_Uv[1] = new Vector2(u0, w1);
            s_Uv[2] = new Vector2(u1, w1);
            s_Uv[3] = new Vector2(u1, w0);
        }

        static void AddQuad(List<UIVertex> vbo, ref UIVertex vert, Vector2[] positions, Vector2[] uvs)
        {
            for (int i = 0; i < 4; ++i)
                AddVertex(vbo, ref vert, positions[i].x, positions[i].y, uvs[i].x, uvs[i].y);
        }

        // Cuts one quad (positions and UVs alike, so the texture is clipped, not squeezed) to the
        // swept fraction about its corner; false when nothing is left to draw.
        static bool RadialCut(Vector2[] xy, Vector2[] uv, float fill, bool invert, int corner)
        {
            if (fill < 0.001f)
                return false;
            if ((corner & 1) == 1)
                invert = !invert;
            if (!invert && fill > 0.999f)
                return true;
            float angle = Mathf.Clamp01(fill);
            if (invert)
                angle = 1f - angle;
            angle *= 1.5707964f;
            float cos = Mathf.Cos(angle);
            float sin = Mathf.Sin(angle);
            RadialCut(xy, cos, sin, invert, corner);
            RadialCut(uv, cos, sin, invert, corner);
            return true;
        }

        // Moves the points of one quad so that it covers the angle from its pivot corner; the
        // steps read the points as the earlier steps left them.
        static void RadialCut(Vector2[] xy, float cos, float sin, bool invert, int corner)
        {
            int i0 = corner;
            int i1 = (corner + 1) % 4;
            int i2 = (corner + 2) % 4;
            int i3 = (corner + 3) % 4;

            if ((corner & 1) == 1)
            {
                if (sin > cos)
                {
                    cos /= sin;
                    sin = 1f;
                    if (invert)
                    {
                        xy[i1].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i2].x = xy[i1].x;
                    }
                }
                else if (cos > sin)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!invert)
                    {
                        xy[i2].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i3].y = xy[i2].y;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (invert)
                    xy[i1].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                else
                    xy[i3].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
            }
            else
            {
                if (cos > sin)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!invert)
                    {
                        xy[i1].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i2].y = xy[i1].y;
                    }
                }
                else if (sin > cos)
                {
                    cos /= sin;
                    sin = 1f;
                    if (invert)
                    {
                        xy[i2].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i3].x = xy[i2].x;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (invert)
                    xy[i3].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                else
                    xy[i1].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
            }
        }

        public virtual void CalculateLayoutInputHorizontal()
        {
        }

        public virtual void CalculateLayoutInputVertical()
        {
        }

        public virtual float minWidth
        {
            get { return 0; }
        }

        public virtual float preferredWidth
        {
            get
            {
                Sprite active = overrideSprite;
                if (active == null)
                    return 0;
                if (type == Type.Sliced || type == Type.Tiled)
                    return DataUtility.GetMinSize(active).x / pixelsPerUnit;
                return active.rect.size.x / pixelsPerUnit;
            }
        }

        public virtual float flexibleWidth
        {
            get { return -1; }
        }

        public virtual float minHeight
        {
            get { return 0; }
        }

        public virtual float preferredHeight
        {
            get
            {
                Sprite active = overrideSprite;
                if (active == null)
                    return 0;
                if (type == Type.Sliced || type == Type.Tiled)
                    return DataUtility.GetMinSize(active).y / pixelsPerUnit;
                return active.rect.size.y / pixelsPerUnit;
            }
        }

        public virtual float flexibleHeight
        {
            get { return -1; }
        }

        public virtual int layoutPriority
        {
            get { return 0; }
        }

        // Off at a threshold of 1 or more, and for an image without a sprite. A texture that
        // cannot be read is logged and the hit accepted.
        public virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera eventCamera)
        {
            if (m_EventAlphaThreshold >= 1)
                return true;
            Sprite active = overrideSprite;
            if (active == null)
                return true;

            Vector2 local;
            RectTransformUtility.ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, out local);
            Rect rect = GetPixelAdjustedRect();
            local.x += rectTransform.pivot.x * rect.width;
            local.y += rectTransform.pivot.y * rect.height;
            local = MapCoordinate(local, rect);

            Rect spriteRect = active.textureRect;
            Vector2 normalized = new Vector2(local.x / spriteRect.width, local.y / spriteRect.height);
            float x = Mathf.Lerp(spriteRect.x, spriteRect.xMax, normalized.x) / active.texture.width;
            float y = Mathf.Lerp(spriteRect.y, spriteRect.yMax, normalized.y) / active.texture.height;
            try
            {
                return active.texture.GetPixelBilinear(x, y).a >= m_EventAlphaThreshold;
            }
            catch (ZolvaException e)
            {
                Debug.LogError(k_AlphaTestFailed + e.Message + k_AlphaTestFailedEnd, this);
                return true;
            }
        }

        // A point of the drawn rect back in pixels of the sprite's rect: scaled for simple and
        // filled images, through the border zones for sliced and tiled ones.
        Vector2 MapCoordinate(Vector2 local, Rect rect)
        {
            Sprite active = overrideSprite;
            Rect spriteRect = active.rect;
            if (type == Type.Simple || type == Type.Filled)
                return new Vector2(local.x * spriteRect.width / rect.width, local.y * spriteRect.height / rect.height);

            Vector4 border = active.border;
            Vector4 adjustedBorder = GetAdjustedBorders(border / pixelsPerUnit, rect);
            for (int i = 0; i < 2; i++)
            {
                if (local[i] <= adjustedBorder[i])
                    continue;
                if (rect.size[i] - local[i] <= adjustedBorder[i + 2])
                {
                    local[i] -= (rect.size[i] - spriteRect.size[i]);
                    continue;
                }
                if (type == Type.Sliced)
                {
                    float lerp = Mathf.InverseLerp(adjustedBorder[i], rect.size[i] - adjustedBorder[i + 2], local[i]);
                    local[i] = Mathf.Lerp(border[i], spriteRect.size[i] - border[i + 2], lerp);
                }
                else
                {
                    local[i] -= adjustedBorder[i];
                    local[i] = Mathf.Repeat(local[i], spriteRect.size[i] - border[i] - border[i + 2]);
                    local[i] += border[i];
                }
            }
            return local;
        }
    }
}
