using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Base of the components that arrange the child rect transforms of their own rect transform.
    // It gathers the children that take part, holds the padding and the child alignment, keeps the
    // totals the group reports as a layout element, and places one child along one axis. Axis 1
    // positions are measured downwards from the top edge.
    public abstract class LayoutGroup : UIBehaviour, ILayoutElement, ILayoutGroup
    {
        [SerializeField] protected RectOffset m_Padding = new RectOffset();
        [SerializeField] protected TextAnchor m_ChildAlignment = TextAnchor.UpperLeft;

        RectTransform m_Rect;
        protected DrivenRectTransformTracker m_Tracker;
        Vector2 m_TotalMinSize = Vector2.zero;
        Vector2 m_TotalPreferredSize = Vector2.zero;
        Vector2 m_TotalFlexibleSize = Vector2.zero;
        // Gathered by the horizontal input pass and reused by the later passes of the same rebuild.
        readonly List<RectTransform> m_RectChildren = new List<RectTransform>();

        protected LayoutGroup()
        {
        }

        // Compared by identity: assigning another offset object marks the group dirty even when its
        // sides are equal, since the old object may still be changed through other references.
        public RectOffset padding
        {
            get { return m_Padding; }
            set { SetProperty(ref m_Padding, value); }
        }

        public TextAnchor childAlignment
        {
            get { return m_ChildAlignment; }
            set { SetProperty(ref m_ChildAlignment, value); }
        }

        protected RectTransform rectTransform
        {
            get
            {
                if (m_Rect == null)
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        protected List<RectTransform> rectChildren
        {
            get { return m_RectChildren; }
        }

        // Active children that no layout ignorer takes out, in child order.
        public virtual void CalculateLayoutInputHorizontal()
        {
            m_RectChildren.Clear();
            RectTransform rect = rectTransform;
            // Nothing below changes the hierarchy, so the count is asked once.
            int childCount = rect.childCount;
            for (int i = 0; i < childCount; i++)
            {
                RectTransform child = rect.GetChild(i) as RectTransform;
                if (child == null)
                    continue;
                ILayoutIgnorer ignorer = child.GetComponent(typeof(ILayoutIgnorer)) as ILayoutIgnorer;
                if (!child.gameObject.activeInHierarchy || (ignorer != null && ignorer.ignoreLayout))
                    continue;
                m_RectChildren.Add(child);
            }
            m_Tracker.Clear();
        }

        public abstract void CalculateLayoutInputVertical();

        public virtual float minWidth
        {
            get { return GetTotalMinSize(0); }
        }

        public virtual float preferredWidth
        {
            get { return GetTotalPreferredSize(0); }
        }

        public virtual float flexibleWidth
        {
            get { return GetTotalFlexibleSize(0); }
        }

        public virtual float minHeight
        {
            get { return GetTotalMinSize(1); }
        }

        public virtual float preferredHeight
        {
            get { return GetTotalPreferredSize(1); }
        }

        public virtual float flexibleHeight
        {
            get { return GetTotalFlexibleSize(1); }
        }

        public virtual int layoutPriority
        {
            get { return 0; }
        }

        public abstract void SetLayoutHorizontal();

        public abstract void SetLayoutVertical();

        protected override void OnEnable()
        {
            base.OnEnable();
            SetDirty();
        }

        // No longer active, so SetDirty would do nothing: whatever contains the group re-lays out
        // without it through a direct request.
        protected override void OnDisable()
        {
            m_Tracker.Clear();
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            SetDirty();
        }

        // An inner group is resized by its parent group during the same rebuild; only a root group
        // needs a rebuild of its own.
        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            if (IsRootLayoutGroup)
                SetDirty();
        }

        protected virtual void OnTransformChildrenChanged()
        {
            SetDirty();
        }

        // Axis 0 is x, 1 is y; any other raises the index error of Vector2.
        protected float GetTotalMinSize(int axis)
        {
            return m_TotalMinSize[axis];
        }

        protected float GetTotalPreferredSize(int axis)
        {
            return m_TotalPreferredSize[axis];
        }

        protected float GetTotalFlexibleSize(int axis)
        {
            return m_TotalFlexibleSize[axis];
        }

        protected void SetTotalsForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
        {
            m_TotalMinSize[axis] = totalMin;
            m_TotalPreferredSize[axis] = totalPreferred;
            m_TotalFlexibleSize[axis] = totalFlexible;
        }

        // The padding before the block, plus the block's share of the surplus by the alignment's
        // column (axis 0) or row (axis 1). A negative surplus starts the block before the padding.
        protected float GetAlignedStartOffset(int axis, float requiredSpaceWithoutPadding)
        {
            float requiredSpace = requiredSpaceWithoutPadding + PaddingAlong(axis);
            float surplus = rectTransform.rect.size[axis] - requiredSpace;
            float alignment = axis == 0 ? ((int)childAlignment % 3) * 0.5f : ((int)childAlignment / 3) * 0.5f;
            return (axis == 0 ? padding.left : padding.top) + surplus * alignment;
        }

        // Left plus right for axis 0, top plus bottom for axis 1.
        protected float PaddingAlong(int axis)
        {
            return axis == 0 ? padding.horizontal : padding.vertical;
        }

        protected void PlaceChildAlongAxis(RectTransform rect, int axis, float pos, float size)
        {
            if (rect == null)
                return;
            m_Tracker.Add(this, rect, DrivenTransformProperties.Anchors | DrivenTransformProperties.AnchoredPosition | DrivenTransformProperties.SizeDelta);
            rect.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform.Edge.Left : RectTransform.Edge.Top, pos, size);
        }

        // A group under no other group (enabled or not) on its parent's game object.
        protected bool IsRootLayoutGroup
        {
            get
            {
                Transform parent = transform.parent;
                return parent == null || parent.GetComponent(typeof(ILayoutGroup)) == null;
            }
        }

        // Null against null, or the stored value's own Equals with the new one taken as an object,
        // counts as unchanged; anything else is stored and marks the group dirty.
        protected void SetProperty<T>(ref T currentValue, T newValue)
        {
            if ((currentValue == null && newValue == null) || (currentValue != null && currentValue.Equals(newValue)))
                return;
            currentValue = newValue;
            SetDirty();
        }

        protected void SetDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }
    }
}
