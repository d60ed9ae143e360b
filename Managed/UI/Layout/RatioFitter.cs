using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Keeps its rect transform at a width-to-height ratio: one side from the other, or fitted inside
    // or covering the parent. It works at once, whenever it is enabled, changed or resized, not in
    // the layout rebuilder's passes. Its own resize comes back through the dimensions message and
    // settles there, since the recomputed size is the one just set and an unchanged rect sends none.
    public class AspectRatioFitter : UIBehaviour, ILayoutSelfController
    {
        public enum AspectMode
        {
            NoControl = 0,
            HeightFromWidth = 1,
            WidthFromHeight = 2,
            FitInsideParent = 3,
            CoverParent = 4
        }

        [SerializeField] AspectMode m_AspectMode = AspectMode.NoControl;
        [SerializeField] float m_AspectRatio = 1;

        RectTransform m_Rect;
        DrivenRectTransformTracker m_Tracker;

        protected AspectRatioFitter()
        {
        }

        public AspectMode aspectMode
        {
            get { return m_AspectMode; }
            set { if (SetPropertyUtility.SetStruct(ref m_AspectMode, value)) SetDirty(); }
        }

        // Width divided by height.
        public float aspectRatio
        {
            get { return m_AspectRatio; }
            set { if (SetPropertyUtility.SetStruct(ref m_AspectRatio, value)) SetDirty(); }
        }

        RectTransform rectTransform
        {
            get
            {
                if (m_Rect == null)
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        protected override void OnEnable()
        {
            SetDirty();
        }

        protected override void OnDisable()
        {
            m_Tracker.Clear();
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }

        protected override void OnRectTransformDimensionsChange()
        {
            UpdateRect();
        }

        public virtual void SetLayoutHorizontal()
        {
        }

        public virtual void SetLayoutVertical()
        {
        }

        protected void SetDirty()
        {
            if (!IsActive())
                return;
            UpdateRect();
        }

        void UpdateRect()
        {
            if (!IsActive())
                return;
            m_Tracker.Clear();
            switch (m_AspectMode)
            {
                case AspectMode.HeightFromWidth:
                    rectTransform.SetSizeWithCurrentAnchors(RectTransform.Axis.Vertical, rectTransform.rect.width / m_AspectRatio);
                    break;
                case AspectMode.WidthFromHeight:
                    rectTransform.SetSizeWithCurrentAnchors(RectTransform.Axis.Horizontal, rectTransform.rect.height * m_AspectRatio);
                    break;
                case AspectMode.FitInsideParent:
                case AspectMode.CoverParent:
                    rectTransform.anchorMin = Vector2.zero;
                    rectTransform.anchorMax = Vector2.one;
                    rectTransform.anchoredPosition = Vector2.zero;
                    Vector2 parentSize = GetParentSize();
                    // Fitting inside a parent wider than the ratio keeps the parent's height;
                    // covering it keeps the parent's width.
                    if ((parentSize.y * m_AspectRatio < parentSize.x) != (m_AspectMode == AspectMode.FitInsideParent))
                        rectTransform.sizeDelta = new Vector2(0, SizeDeltaForSize(parentSize.x / m_AspectRatio, 1));
                    else
                        rectTransform.sizeDelta = new Vector2(SizeDeltaForSize(parentSize.y * m_AspectRatio, 0), 0);
                    break;
            }
        }

        // The sizeDelta component that gives the rect that size under its current anchors.
        float SizeDeltaForSize(float size, int axis)
        {
            return size - GetParentSize()[axis] * (rectTransform.anchorMax[axis] - rectTransform.anchorMin[axis]);
        }

        Vector2 GetParentSize()
        {
            RectTransform parent = rectTransform.parent as RectTransform;
            if (!parent)
                return Vector2.zero;
            return parent.rect.size;
        }
    }
}
