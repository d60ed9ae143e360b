using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // The graphic that draws a string with a font inside its rect transform. The engine's generator
    // lays the text out; the text converts its vertices from pixels to units and forwards them.
    // Drawing and layout queries use separate generators, so asking for a preferred size never
    // throws away the drawn layout. While enabled the text is tracked for its font, so a rebuilt
    // glyph texture redraws it.
    public class Text : MaskableGraphic, ILayoutElement
    {
        [SerializeField] FontData m_FontData = FontData.CreateDefault();
        [TextArea(3, 10)] [SerializeField] protected string m_Text = string.Empty;

        TextGenerator m_TextCache;
        TextGenerator m_TextCacheForLayout;

        static protected Material s_DefaultText;

        // Set only while this text fills its vertices: a glyph-texture rebuild its own layout causes
        // must not queue it again.
        [System.NonSerialized] protected bool m_Rebuilding;

        // Sized for the current text, four vertices a character and a spare one.
        public TextGenerator textGenerator
        {
            get
            {
                if (m_TextCache == null)
                    m_TextCache = m_Text.Length != 0 ? new TextGenerator(m_Text.Length) : new TextGenerator();
                return m_TextCache;
            }
        }

        public TextGenerator layoutTextGenerator
        {
            get
            {
                if (m_TextCacheForLayout == null)
                    m_TextCacheForLayout = new TextGenerator();
                return m_TextCacheForLayout;
            }
        }

        // The engine's text material, fetched again whenever it was destroyed.
        public override Material defaultMaterial
        {
            get
            {
                if (s_DefaultText == null)
                    s_DefaultText = Canvas.GetDefaultCanvasTextMaterial();
                return s_DefaultText;
            }
        }

        // The font's glyph texture; else the texture of the text's own material; else white.
        public override Texture mainTexture
        {
            get
            {
                if (font != null && font.material != null && font.material.mainTexture != null)
                    return font.material.mainTexture;
                if (m_Material != null)
                    return m_Material.mainTexture;
                return base.mainTexture;
            }
        }

        public Font font
        {
            get { return m_FontData.font; }
            set
            {
                if (m_FontData.font == value)
                    return;
                FontUpdateTracker.UntrackText(this);
                m_FontData.font = value;
                FontUpdateTracker.TrackText(this);
                SetAllDirty();
            }
        }

        // Setting null or empty stores the empty string and redraws, without a layout pass.
        public virtual string text
        {
            get { return m_Text; }
            set
            {
                if (string.IsNullOrEmpty(value))
                {
                    if (string.IsNullOrEmpty(m_Text))
                        return;
                    m_Text = string.Empty;
                    SetVerticesDirty();
                }
                else if (m_Text != value)
                {
                    m_Text = value;
                    SetVerticesDirty();
                    SetLayoutDirty();
                }
            }
        }

        public bool richText
        {
            get { return m_FontData.richText; }
            set
            {
                if (m_FontData.richText == value)
                    return;
                m_FontData.richText = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public bool bestFit
        {
            get { return m_FontData.bestFit; }
            set
            {
                if (m_FontData.bestFit == value)
                    return;
                m_FontData.bestFit = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public int bestFitMinSize
        {
            get { return m_FontData.bestFitMinSize; }
            set
            {
                if (m_FontData.bestFitMinSize == value)
                    return;
                m_FontData.bestFitMinSize = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public int bestFitMaxSize
        {
            get { return m_FontData.bestFitMaxSize; }
            set
            {
                if (m_FontData.bestFitMaxSize == value)
                    return;
                m_FontData.bestFitMaxSize = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public TextAnchor alignment
        {
            get { return m_FontData.alignment; }
            set
            {
                if (m_FontData.alignment == value)
                    return;
                m_FontData.alignment = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public int fontSize
        {
            get { return m_FontData.fontSize; }
            set
            {
                if (m_FontData.fontSize == value)
                    return;
                m_FontData.fontSize = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public HorizontalWrapMode horizontalOverflow
        {
            get { return m_FontData.horizontalOverflow; }
            set
            {
                if (m_FontData.horizontalOverflow == value)
                    return;
                m_FontData.horizontalOverflow = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public VerticalWrapMode verticalOverflow
        {
            get { return m_FontData.verticalOverflow; }
            set
            {
                if (m_FontData.verticalOverflow == value)
                    return;
                m_FontData.verticalOverflow = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public float lineSpacing
        {
            get { return m_FontData.lineSpacing; }
            set
            {
                if (m_FontData.lineSpacing == value)
                    return;
                m_FontData.lineSpacing = value;
                SetVerticesAndLayoutDirty();
            }
        }

        public FontStyle fontStyle
        {
            get { return m_FontData.fontStyle; }
            set
            {
                if (m_FontData.fontStyle == value)
                    return;
                m_FontData.fontStyle = value;
                SetVerticesAndLayoutDirty();
            }
        }

        void SetVerticesAndLayoutDirty()
        {
            SetVerticesDirty();
            SetLayoutDirty();
        }

        // Generator pixels per unit: a dynamic font renders at the canvas's scale; a font with a
        // fixed texture draws its own size at the text's size.
        public float pixelsPerUnit
        {
            get
            {
                Canvas localCanvas = canvas;
                if (!localCanvas)
                    return 1;
                if (!font || font.dynamic)
                    return localCanvas.scaleFactor;
                if (m_FontData.fontSize <= 0 || font.fontSize <= 0)
                    return 1;
                return font.fontSize / (float)m_FontData.fontSize;
            }
        }

        // The font's glyph texture was rebuilt: the drawn layout's texture coordinates are stale.
        public void OnFontTextureChanged()
        {
            if (!this)
            {
                FontUpdateTracker.UntrackText(this);
                return;
            }
            if (m_Rebuilding)
                return;
            textGenerator.Invalidate();
            if (!IsActive())
                return;
            // Inside a rebuild pass the registry would drop a new mark, so the geometry is made now.
            if (CanvasUpdateRegistry.IsRebuildingGraphics() || CanvasUpdateRegistry.IsRebuildingLayout())
                UpdateGeometry();
            else
                SetAllDirty();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            textGenerator.Invalidate();
            FontUpdateTracker.TrackText(this);
        }

        protected override void OnDisable()
        {
            FontUpdateTracker.UntrackText(this);
            base.OnDisable();
        }

        protected override void UpdateGeometry()
        {
            if (font != null)
                base.UpdateGeometry();
        }

        // The generation request for the text's settings in a box of the given size. A font with a
        // fixed texture gets no sizes: it draws at its own.
        public TextGenerationSettings MakeGenerationSettings(Vector2 extents)
        {
            var settings = new TextGenerationSettings();
            settings.extents = extents;
            if (font != null && font.dynamic)
            {
                settings.fontSize = m_FontData.fontSize;
                settings.bestFitMinSize = m_FontData.bestFitMinSize;
                settings.bestFitMaxSize = m_FontData.bestFitMaxSize;
            }
            settings.textAnchor = m_FontData.alignment;
            settings.scaleFactor = pixelsPerUnit;
            settings.color = color;
            settings.font = font;
            settings.pivot = rectTransform.pivot;
            settings.richText = m_FontData.richText;
            settings.lineSpacing = m_FontData.lineSpacing;
            settings.fontStyle = m_FontData.fontStyle;
            settings.bestFit = m_FontData.bestFit;
            settings.updateBounds = false;
            settings.horizontalOverflow = m_FontData.horizontalOverflow;
            settings.verticalOverflow = m_FontData.verticalOverflow;
            return settings;
        }

        public static Vector2 AnchorToPivot(TextAnchor anchor)
        {
            switch (anchor)
            {
                case TextAnchor.LowerLeft: return new Vector2(0, 0);
                case TextAnchor.LowerCenter: return new Vector2(0.5f, 0);
                case TextAnchor.LowerRight: return new Vector2(1, 0);
                case TextAnchor.MiddleLeft: return new Vector2(0, 0.5f);
                case TextAnchor.MiddleCenter: return new Vector2(0.5f, 0.5f);
                case TextAnchor.MiddleRight: return new Vector2(1, 0.5f);
                case TextAnchor.UpperLeft: return new Vector2(0, 1);
                case TextAnchor.UpperCenter: return new Vector2(0.5f, 1);
                case TextAnchor.UpperRight: return new Vector2(1, 1);
                default: return Vector2.zero;
            }
        }

        // The generator's vertices in units, moved so that the alignment's corner of the rect lands
        // on a whole pixel of a pixel-perfect canvas.
        protected override void FillVertices(List<UIVertex> vbo)
        {
            if (font == null)
                return;
            m_Rebuilding = true;
            try
            {
                FillGeneratedVertices(vbo);
            }
            finally
            {
                m_Rebuilding = false;
            }
        }

        void FillGeneratedVertices(List<UIVertex> vbo)
        {
            Vector2 extents = rectTransform.rect.size;
            TextGenerationSettings settings = MakeGenerationSettings(extents);
            textGenerator.Populate(m_Text, settings);

            Rect inputRect = rectTransform.rect;
            Vector2 textAnchorPivot = AnchorToPivot(m_FontData.alignment);
            Vector2 refPoint = Vector2.zero;
            refPoint.x = textAnchorPivot.x == 1 ? inputRect.xMax : inputRect.xMin;
            refPoint.y = textAnchorPivot.y == 0 ? inputRect.yMin : inputRect.yMax;
            Vector2 roundingOffset = PixelAdjustPoint(refPoint) - refPoint;

            IList<UIVertex> verts = textGenerator.vertices;
            float unitsPerPixel = 1 / pixelsPerUnit;
            for (int i = 0; i < verts.Count; i++)
            {
                UIVertex uiv = verts[i];
                uiv.position *= unitsPerPixel;
                if (roundingOffset != Vector2.zero)
                {
                    uiv.position.x += roundingOffset.x;
                    uiv.position.y += roundingOffset.y;
                }
                vbo.Add(uiv);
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
                TextGenerationSettings settings = MakeGenerationSettings(Vector2.zero);
                return layoutTextGenerator.GetPreferredWidth(m_Text, settings) / pixelsPerUnit;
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
                TextGenerationSettings settings = MakeGenerationSettings(new Vector2(rectTransform.rect.size.x, 0.0f));
                return layoutTextGenerator.GetPreferredHeight(m_Text, settings) / pixelsPerUnit;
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
    }
}
