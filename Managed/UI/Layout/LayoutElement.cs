using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Sizes set by hand that override, on its game object, those of images and texts (priority 0):
    // every value that is not negative wins. It can also take its rect transform out of the
    // parent group's layout.
    public class LayoutElement : UIBehaviour, ILayoutElement, ILayoutIgnorer
    {
        [SerializeField] bool m_IgnoreLayout = false;
        [SerializeField] float m_MinWidth = -1;
        [SerializeField] float m_MinHeight = -1;
        [SerializeField] float m_PreferredWidth = -1;
        [SerializeField] float m_PreferredHeight = -1;
        [SerializeField] float m_FlexibleWidth = -1;
        [SerializeField] float m_FlexibleHeight = -1;

        protected LayoutElement()
        {
        }

        public virtual bool ignoreLayout
        {
            get { return m_IgnoreLayout; }
            set { if (SetPropertyUtility.SetStruct(ref m_IgnoreLayout, value)) SetDirty(); }
        }

        public virtual float minWidth
        {
            get { return m_MinWidth; }
            set { if (SetPropertyUtility.SetStruct(ref m_MinWidth, value)) SetDirty(); }
        }

        public virtual float minHeight
        {
            get { return m_MinHeight; }
            set { if (SetPropertyUtility.SetStruct(ref m_MinHeight, value)) SetDirty(); }
        }

        public virtual float preferredWidth
        {
            get { return m_PreferredWidth; }
            set { if (SetPropertyUtility.SetStruct(ref m_PreferredWidth, value)) SetDirty(); }
        }

        public virtual float preferredHeight
        {
            get { return m_PreferredHeight; }
            set { if (SetPropertyUtility.SetStruct(ref m_PreferredHeight, value)) SetDirty(); }
        }

        public virtual float flexibleWidth
        {
            get { return m_FlexibleWidth; }
            set { if (SetPropertyUtility.SetStruct(ref m_FlexibleWidth, value)) SetDirty(); }
        }

        public virtual float flexibleHeight
        {
            get { return m_FlexibleHeight; }
            set { if (SetPropertyUtility.SetStruct(ref m_FlexibleHeight, value)) SetDirty(); }
        }

        public virtual int layoutPriority
        {
            get { return 1; }
        }

        public virtual void CalculateLayoutInputHorizontal()
        {
        }

        public virtual void CalculateLayoutInputVertical()
        {
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            SetDirty();
        }

        // By now the element is no longer active, so SetDirty would do nothing: the request is made
        // directly, or the layout it took part in would keep its values.
        protected override void OnDisable()
        {
            LayoutRebuilder.RequestLayoutRebuild(transform as RectTransform);
            base.OnDisable();
        }

        protected override void OnBeforeTransformParentChanged()
        {
            SetDirty();
        }

        protected override void OnTransformParentChanged()
        {
            SetDirty();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            SetDirty();
        }

        protected void SetDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(transform as RectTransform);
        }
    }
}
