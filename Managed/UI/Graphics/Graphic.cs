using System.Collections.Generic;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI.CoroutineTween;

namespace ZolvaEngine.UI
{
    // Base of every visible UI element. A graphic keeps itself registered with the canvas that
    // draws it and, once a frame when dirty, rebuilds its quads and material into the canvas
    // renderer of its game object. A change never rebuilds at once: it marks the graphic dirty and
    // queues it with the canvas update registry. Cross-fades tween the renderer's colour only.
    public abstract class Graphic : UIBehaviour, ICanvasElement
    {
        static protected Material s_DefaultUI;
        static protected Texture2D s_WhiteTexture;

        [SerializeField] protected Material m_Material;
        [SerializeField] Color m_Color = Color.white;

        RectTransform m_RectTransform;
        CanvasRenderer m_CanvasRender;
        Canvas m_Canvas;

        bool m_VertsDirty;
        bool m_MaterialDirty;

        [System.NonSerialized] protected ZolvaAction m_OnDirtyLayoutCallback;
        [System.NonSerialized] protected ZolvaAction m_OnDirtyVertsCallback;
        [System.NonSerialized] protected ZolvaAction m_OnDirtyMaterialCallback;

        [System.NonSerialized] readonly TweenRunner<ColorTween> m_ColorTweenRunner;

        // Pooled lists start with room for 75 quads, so a typical rebuild never grows one.
        const int k_VertexListCapacity = 300;
        protected static readonly ObjectPool<List<UIVertex>> s_VboPool = new ObjectPool<List<UIVertex>>(
            l => { if (l.Capacity < k_VertexListCapacity) l.Capacity = k_VertexListCapacity; },
            l => l.Clear());

        protected Graphic()
        {
            if (m_ColorTweenRunner == null)
                m_ColorTweenRunner = new TweenRunner<ColorTween>();
            m_ColorTweenRunner.Init(this);
        }

        // The engine's canvas material, fetched again only when it was destroyed.
        public static Material defaultGraphicMaterial
        {
            get
            {
                if (s_DefaultUI == null)
                    s_DefaultUI = Canvas.GetDefaultCanvasMaterial();
                return s_DefaultUI;
            }
        }

        public static Texture2D sharedWhiteTexture
        {
            get { return s_WhiteTexture; }
        }

        public Color color
        {
            get { return m_Color; }
            set
            {
                if (SetPropertyUtility.SetColor(ref m_Color, value))
                    SetVerticesDirty();
            }
        }

        public RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_RectTransform, null))
                    m_RectTransform = GetComponent<RectTransform>();
                return m_RectTransform;
            }
        }

        public Canvas canvas
        {
            get
            {
                if (m_Canvas == null)
                    CacheCanvas();
                return m_Canvas;
            }
        }

        public CanvasRenderer canvasRenderer
        {
            get
            {
                if (m_CanvasRender == null)
                    m_CanvasRender = GetComponent<CanvasRenderer>();
                return m_CanvasRender;
            }
        }

        // The renderer's place in its canvas's drawing order; -1 while it is not drawn.
        public int depth
        {
            get { return canvasRenderer.absoluteDepth; }
        }

        public virtual Material defaultMaterial
        {
            get { return defaultGraphicMaterial; }
        }

        public virtual Material material
        {
            get { return m_Material != null ? m_Material : defaultMaterial; }
            set
            {
                if (m_Material == value)
                    return;
                m_Material = value;
                SetMaterialDirty();
            }
        }

        // The material after every material modifier of the game object, in component order;
        // the material getter runs first, so masking applies before the modifiers.
        public virtual Material materialForRendering
        {
            get
            {
                List<Component> components = ComponentListPool.Get();
                GetComponents(typeof(IMaterialModifier), components);
                Material current = material;
                for (int i = 0; i < components.Count; i++)
                    current = (components[i] as IMaterialModifier).GetModifiedMaterial(current);
                ComponentListPool.Release(components);
                return current;
            }
        }

        public virtual Texture mainTexture
        {
            get { return s_WhiteTexture; }
        }

        public virtual void SetAllDirty()
        {
            SetLayoutDirty();
            SetVerticesDirty();
            SetMaterialDirty();
        }

        public virtual void SetLayoutDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            if (m_OnDirtyLayoutCallback != null)
                m_OnDirtyLayoutCallback();
        }

        public virtual void SetVerticesDirty()
        {
            if (!IsActive())
                return;
            m_VertsDirty = true;
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
            if (m_OnDirtyVertsCallback != null)
                m_OnDirtyVertsCallback();
        }

        public virtual void SetMaterialDirty()
        {
            if (!IsActive())
                return;
            m_MaterialDirty = true;
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
            if (m_OnDirtyMaterialCallback != null)
                m_OnDirtyMaterialCallback();
        }

        // The flags drop after the update, so a mark set during the update itself is lost.
        public virtual void Rebuild(CanvasUpdate update)
        {
            if (update != CanvasUpdate.PreRender)
                return;
            if (m_VertsDirty)
            {
                UpdateGeometry();
                m_VertsDirty = false;
            }
            if (m_MaterialDirty)
            {
                UpdateMaterial();
                m_MaterialDirty = false;
            }
        }

        // The vertex modifiers run even when the rect is empty, and the renderer always gets the
        // list. Without a canvas renderer this raises the null-reference error, which the registry
        // logs.
        protected virtual void UpdateGeometry()
        {
            List<UIVertex> vbo = s_VboPool.Get();
            RectTransform rect = rectTransform;
            if (rect != null)
            {
                Rect r = rect.rect;
                if (r.width >= 0 && r.height >= 0)
                    FillVertices(vbo);
            }

            List<Component> components = ComponentListPool.Get();
            GetComponents(typeof(IVertexModifier), components);
            for (int i = 0; i < components.Count; i++)
                (components[i] as IVertexModifier).ModifyVertices(vbo);
            ComponentListPool.Release(components);

            CanvasRenderer renderer = canvasRenderer;
            if (renderer == null)
            {
                s_VboPool.Release(vbo);
                throw new System.NullReferenceException(string.Format(k_NoCanvasRenderer, name));
            }
            renderer.SetVertices(vbo);
            s_VboPool.Release(vbo);
        }

        const string k_NoCanvasRenderer = "The graphic {0} has no canvas renderer to draw into.";

        protected virtual void UpdateMaterial()
        {
            if (IsActive())
                canvasRenderer.SetMaterial(materialForRendering, mainTexture);
        }

        // One quad over the pixel-adjusted rect, first, second, third and fourth vertex going
        // clockwise from the lower left.
        protected virtual void FillVertices(List<UIVertex> vbo)
        {
            Rect r = GetPixelAdjustedRect();
            UIVertex vert = UIVertex.simpleVert;
            vert.color = color;
            AppendVertex(vbo, ref vert, r.x, r.y, 0f, 0f);
            AppendVertex(vbo, ref vert, r.x, r.y + r.height, 0f, 1f);
            AppendVertex(vbo, ref vert, r.x + r.width, r.y + r.height, 1f, 1f);
            AppendVertex(vbo, ref vert, r.x + r.width, r.y, 1f, 0f);
        }

        static void AppendVertex(List<UIVertex> vbo, ref UIVertex vert, float x, float y, float u, float v)
        {
            vert.position = new Vector3(x, y, 0f);
            vert.uv0 = new Vector2(u, v);
            vbo.Add(vert);
        }

        public virtual void SetNativeSize()
        {
        }

        public Rect GetPixelAdjustedRect()
        {
            Canvas c = canvas;
            if (c == null || !c.pixelPerfect)
                return rectTransform.rect;
            return RectTransformUtility.PixelAdjustRect(rectTransform, c);
        }

        public Vector2 PixelAdjustPoint(Vector2 point)
        {
            Canvas c = canvas;
            if (c == null || !c.pixelPerfect)
                return point;
            return RectTransformUtility.PixelAdjustPoint(point, transform, c);
        }

        public static Color CreateColorFromAlpha(float alpha)
        {
            return new Color(0f, 0f, 0f, alpha);
        }

        public void RegisterDirtyLayoutCallback(ZolvaAction action)
        {
            m_OnDirtyLayoutCallback += action;
        }

        public void UnregisterDirtyLayoutCallback(ZolvaAction action)
        {
            m_OnDirtyLayoutCallback -= action;
        }

        public void RegisterDirtyVerticesCallback(ZolvaAction action)
        {
            m_OnDirtyVertsCallback += action;
        }

        public void UnregisterDirtyVerticesCallback(ZolvaAction action)
        {
            m_OnDirtyVertsCallback -= action;
        }

        public void RegisterDirtyMaterialCallback(ZolvaAction action)
        {
            m_OnDirtyMaterialCallback += action;
        }

        public void UnregisterDirtyMaterialCallback(ZolvaAction action)
        {
            m_OnDirtyMaterialCallback -= action;
        }

        // Outside every canvas the graphic keeps the canvas it had.
        void CacheCanvas()
        {
            List<Canvas> list = CanvasListPool.Get();
            gameObject.GetComponentsInParent(false, list);
            if (list.Count > 0)
                m_Canvas = list[0];
            CanvasListPool.Release(list);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            CacheCanvas();
            GraphicRegistry.RegisterGraphicForCanvas(canvas, this);
            if (s_WhiteTexture == null)
                s_WhiteTexture = Texture2D.whiteTexture;
            SetAllDirty();
            SendGraphicEnabledDisabled();
        }

        protected override void OnDisable()
        {
            GraphicRegistry.UnregisterGraphicForCanvas(canvas, this);
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (canvasRenderer != null)
                canvasRenderer.Clear();
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            SendGraphicEnabledDisabled();
            base.OnDisable();
        }

        protected override void OnRectTransformDimensionsChange()
        {
            if (!gameObject.activeInHierarchy)
                return;
            SetVerticesDirty();
            if (!CanvasUpdateRegistry.IsRebuildingLayout())
                SetLayoutDirty();
        }

        protected override void OnBeforeTransformParentChanged()
        {
            GraphicRegistry.UnregisterGraphicForCanvas(canvas, this);
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }

        protected override void OnTransformParentChanged()
        {
            if (!IsActive())
                return;
            CacheCanvas();
            GraphicRegistry.RegisterGraphicForCanvas(canvas, this);
            SetAllDirty();
        }

        protected override void OnCanvasHierarchyChanged()
        {
            if (!IsActive())
                return;
            Canvas previous = m_Canvas;
            CacheCanvas();
            if (previous == m_Canvas)
                return;
            GraphicRegistry.UnregisterGraphicForCanvas(previous, this);
            GraphicRegistry.RegisterGraphicForCanvas(m_Canvas, this);
        }

        protected override void OnDidApplyAnimationProperties()
        {
            SetAllDirty();
        }

        void SendGraphicEnabledDisabled()
        {
            List<Component> components = ComponentListPool.Get();
            GetComponents(typeof(IGraphicEnabledDisabled), components);
            for (int i = 0; i < components.Count; i++)
                (components[i] as IGraphicEnabledDisabled).OnSiblingGraphicEnabledDisabled();
            ComponentListPool.Release(components);
        }

        // The hit filter after the rectangle test: every raycast filter from here to the root is
        // asked, except canvas groups above the nearest one that ignores its parents.
        public virtual bool Raycast(Vector2 sp, Camera eventCamera)
        {
            List<Component> components = ComponentListPool.Get();
            bool ignoreParentGroups = false;
            for (Transform t = transform; t != null; t = t.parent)
            {
                t.GetComponents(components);
                for (int i = 0; i < components.Count; i++)
                {
                    ICanvasRaycastFilter filter = components[i] as ICanvasRaycastFilter;
                    // An earlier filter may have destroyed the ones after it.
                    if (filter == null || components[i] == null)
                        continue;
                    CanvasGroup group = components[i] as CanvasGroup;
                    if (group != null)
                    {
                        if (ignoreParentGroups)
                            continue;
                        ignoreParentGroups = group.ignoreParentGroups;
                    }
                    // A filter that destroyed this graphic or the object it stands on ends the test: nothing is hit.
                    if (!filter.IsRaycastLocationValid(sp, eventCamera) || this == null || t == null)
                    {
                        ComponentListPool.Release(components);
                        return false;
                    }
                }
            }
            ComponentListPool.Release(components);
            return true;
        }

        Transform ICanvasElement.transform
        {
            get { return transform; }
        }

        bool ICanvasElement.IsDestroyed()
        {
            return IsDestroyed();
        }

        public void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
        {
            CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
        }

        // Tweens only the renderer's colour; the graphic's colour and vertices stay as they are.
        public void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
        {
            CanvasRenderer renderer = canvasRenderer;
            if (renderer == null || (!useRGB && !useAlpha))
                return;
            Color current = renderer.GetColor();
            if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a)
                return;

            ColorTween.ColorTweenMode mode = useRGB && useAlpha ? ColorTween.ColorTweenMode.All
                : useRGB ? ColorTween.ColorTweenMode.RGB : ColorTween.ColorTweenMode.Alpha;
            var colorTween = new ColorTween { duration = duration, startColor = current, targetColor = targetColor };
            colorTween.AddOnChangedCallback(renderer.SetColor);
            colorTween.ignoreTimeScale = ignoreTimeScale;
            colorTween.tweenMode = mode;
            m_ColorTweenRunner.StartTween(colorTween);
        }

        public void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
        {
            CrossFadeColor(CreateColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
        }
    }
}
