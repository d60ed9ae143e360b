using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Sizes its own rect transform, per axis, to the minimum or preferred size that the layout
    // elements of its game object report. A self controller: the layout rebuilder runs it before
    // the other controllers of its game object.
    public class ContentSizeFitter : UIBehaviour, ILayoutSelfController
    {
        public enum FitMode
        {
            NoFit = 0,
            FitMinSize = 1,
            FitPreferredSize = 2
        }

        [SerializeField] protected FitMode m_HorizontalFit = FitMode.NoFit;
        [SerializeField] protected FitMode m_VerticalFit = FitMode.NoFit;

        RectTransform m_Rect;
        DrivenRectTransformTracker m_Tracker;

        protected ContentSizeFitter()
        {
        }

        public FitMode horizontalFit
        {
            get { return m_HorizontalFit; }
            set { if (SetPropertyUtility.SetStruct(ref m_HorizontalFit, value)) SetDirty(); }
        }

        public FitMode verticalFit
        {
            get { return m_VerticalFit; }
            set { if (SetPropertyUtility.SetStruct(ref m_VerticalFit, value)) SetDirty(); }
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

        // The enclosing layout takes the rect transform back.
        protected override void OnDisable()
        {
            m_Tracker.Clear();
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }

        protected override void OnRectTransformDimensionsChange()
        {
            SetDirty();
        }

        public virtual void SetLayoutHorizontal()
        {
            m_Tracker.Clear();
            FitAlongAxis(0);
        }

        public virtual void SetLayoutVertical()
        {
            FitAlongAxis(1);
        }

        void FitAlongAxis(int axis)
        {
            FitMode fit = axis == 0 ? horizontalFit : verticalFit;
            if (fit == FitMode.NoFit)
                return;
            m_Tracker.Add(this, rectTransform, axis == 0 ? DrivenTransformProperties.SizeDeltaX : DrivenTransformProperties.SizeDeltaY);
            float size = fit == FitMode.FitMinSize ? LayoutUtility.GetMinSize(rectTransform, axis) : LayoutUtility.GetPreferredSize(rectTransform, axis);
            rectTransform.SetSizeWithCurrentAnchors((RectTransform.Axis)axis, size);
        }

        protected void SetDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }
    }
}
