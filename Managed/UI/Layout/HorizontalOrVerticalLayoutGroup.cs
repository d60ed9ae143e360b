namespace ZolvaEngine.UI
{
    // Children stacked in one row or column with spacing. Along the main axis they share the room by
    // minimum, preferred and flexible sizes; across it each is sized and aligned in the padded area.
    public abstract class HorizontalOrVerticalLayoutGroup : LayoutGroup
    {
        [SerializeField] protected float m_Spacing = 0;
        [SerializeField] protected bool m_ChildForceExpandWidth = true;
        [SerializeField] protected bool m_ChildForceExpandHeight = true;

        public float spacing
        {
            get { return m_Spacing; }
            set { SetProperty(ref m_Spacing, value); }
        }

        // Every child's flexible width counts as at least 1.
        public bool childForceExpandWidth
        {
            get { return m_ChildForceExpandWidth; }
            set { SetProperty(ref m_ChildForceExpandWidth, value); }
        }

        public bool childForceExpandHeight
        {
            get { return m_ChildForceExpandHeight; }
            set { SetProperty(ref m_ChildForceExpandHeight, value); }
        }

        // Across the stack the totals are the largest child's plus padding; along it the children's
        // sizes and the spacing between them add up.
        protected void ComputeTotalsAlongAxis(int axis, bool isVertical)
        {
            float combinedPadding = PaddingAlong(axis);
            float totalMin = combinedPadding;
            float totalPreferred = combinedPadding;
            float totalFlexible = 0;
            bool crossAxis = isVertical ^ (axis == 1);
            for (int i = 0; i < rectChildren.Count; i++)
            {
                RectTransform child = rectChildren[i];
                float min, preferred, flexible;
                GetChildSizes(child, axis, out min, out preferred, out flexible);
                if (crossAxis)
                {
                    totalMin = Mathf.Max(min + combinedPadding, totalMin);
                    totalPreferred = Mathf.Max(preferred + combinedPadding, totalPreferred);
                    totalFlexible = Mathf.Max(flexible, totalFlexible);
                }
                else
                {
                    totalMin += min + spacing;
                    totalPreferred += preferred + spacing;
                    totalFlexible += flexible;
                }
            }
            if (!crossAxis && rectChildren.Count > 0)
            {
                totalMin -= spacing;
                totalPreferred -= spacing;
            }
            totalPreferred = Mathf.Max(totalMin, totalPreferred);
            SetTotalsForAxis(totalMin, totalPreferred, totalFlexible, axis);
        }

        protected void PlaceChildrenAlongAxis(int axis, bool isVertical)
        {
            float size = rectTransform.rect.size[axis];
            bool crossAxis = isVertical ^ (axis == 1);
            if (crossAxis)
            {
                float innerSize = size - PaddingAlong(axis);
                for (int i = 0; i < rectChildren.Count; i++)
                {
                    RectTransform child = rectChildren[i];
                    float min, preferred, flexible;
                    GetChildSizes(child, axis, out min, out preferred, out flexible);
                    float required = Mathf.Clamp(innerSize, min, flexible > 0 ? size : preferred);
                    PlaceChildAlongAxis(child, axis, GetAlignedStartOffset(axis, required), required);
                }
                return;
            }

            float pos = axis == 0 ? padding.left : padding.top;
            // Children that take no extra room are aligned as one block.
            if (GetTotalFlexibleSize(axis) == 0 && GetTotalPreferredSize(axis) < size)
                pos = GetAlignedStartOffset(axis, GetTotalPreferredSize(axis) - PaddingAlong(axis));

            float blend = 0;
            if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
                blend = Mathf.Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));

            float extraPerFlexibleUnit = 0;
            if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0)
                extraPerFlexibleUnit = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);

            for (int i = 0; i < rectChildren.Count; i++)
            {
                RectTransform child = rectChildren[i];
                float min, preferred, flexible;
                GetChildSizes(child, axis, out min, out preferred, out flexible);
                float childSize = min + (preferred - min) * blend + flexible * extraPerFlexibleUnit;
                PlaceChildAlongAxis(child, axis, pos, childSize);
                pos += childSize + spacing;
            }
        }

        void GetChildSizes(RectTransform child, int axis, out float min, out float preferred, out float flexible)
        {
            LayoutUtility.GetLayoutSizes(child, axis, out min, out preferred, out flexible);
            if (axis == 0 ? childForceExpandWidth : childForceExpandHeight)
                flexible = Mathf.Max(flexible, 1);
        }
    }
}
