namespace ZolvaEngine
{
    // A group whose content may be larger than the group: the content keeps its measured size and
    // the group keeps the size it was given, with a scrollbar flag set where the content overflows.
    // Whoever makes one sets its scrollbar styles.
    internal sealed class GUIScrollGroup : GUILayoutGroup
    {
        public float m_CalcMinWidth;
        public float m_CalcMaxWidth;
        public float m_CalcMinHeight;
        public float m_CalcMaxHeight;
        public float m_ClientWidth;
        public float m_ClientHeight;
        public bool m_AllowHorizontalScroll = true;
        public bool m_AllowVerticalScroll = true;
        public bool m_NeedsHorizontalScrollbar;
#pragma warning disable 649
        public bool m_NeedsVerticalScrollbar;
        public GUIStyle m_HorizontalScrollbar;
        public GUIStyle m_VerticalScrollbar;
#pragma warning restore 649

        // The smallest a scrolling side measures, unless a minimum was given.
        const float kScrollingMinimum = 32;

        public override void CalcWidth()
        {
            float givenMin = m_MinWidth;
            float givenMax = m_MaxWidth;
            if (m_AllowHorizontalScroll)
                m_MinWidth = m_MaxWidth = 0;
            base.CalcWidth();
            m_CalcMinWidth = m_MinWidth;
            m_CalcMaxWidth = m_MaxWidth;
            if (!m_AllowHorizontalScroll)
                return;
            if (m_MinWidth > kScrollingMinimum)
                m_MinWidth = kScrollingMinimum;
            if (givenMin != 0)
                m_MinWidth = givenMin;
            if (givenMax != 0)
            {
                m_MaxWidth = givenMax;
                m_StretchWidth = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            float clientWidth = m_NeedsVerticalScrollbar ? width - m_VerticalScrollbar.fixedWidth - m_VerticalScrollbar.margin.left : width;
            if (m_AllowHorizontalScroll && clientWidth < m_CalcMinWidth)
            {
                m_NeedsHorizontalScrollbar = true;
                m_MinWidth = m_CalcMinWidth;
                m_MaxWidth = m_CalcMaxWidth;
                base.SetHorizontal(x, m_CalcMinWidth);
                m_Rect.width = width;
                m_ClientWidth = m_CalcMinWidth;
                return;
            }
            m_NeedsHorizontalScrollbar = false;
            if (m_AllowHorizontalScroll)
            {
                m_MinWidth = m_CalcMinWidth;
                m_MaxWidth = m_CalcMaxWidth;
            }
            base.SetHorizontal(x, clientWidth);
            m_Rect.width = width;
            m_ClientWidth = clientWidth;
        }

        public override void CalcHeight()
        {
            float givenMin = m_MinHeight;
            float givenMax = m_MaxHeight;
            if (m_AllowVerticalScroll)
                m_MinHeight = m_MaxHeight = 0;
            base.CalcHeight();
            m_CalcMinHeight = m_MinHeight;
            m_CalcMaxHeight = m_MaxHeight;
            if (m_NeedsHorizontalScrollbar)
            {
                float scrollbarHeight = m_HorizontalScrollbar.fixedHeight + m_HorizontalScrollbar.margin.top;
                m_MinHeight += scrollbarHeight;
                m_MaxHeight += scrollbarHeight;
            }
            if (!m_AllowVerticalScroll)
                return;
            if (m_MinHeight > kScrollingMinimum)
                m_MinHeight = kScrollingMinimum;
            if (givenMin != 0)
                m_MinHeight = givenMin;
            if (givenMax != 0)
            {
                m_MaxHeight = givenMax;
                m_StretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            float clientHeight = height;
            if (m_NeedsHorizontalScrollbar)
                clientHeight -= m_HorizontalScrollbar.fixedHeight + m_HorizontalScrollbar.margin.top;
            if (m_AllowVerticalScroll && clientHeight < m_CalcMinHeight)
            {
                if (!m_NeedsHorizontalScrollbar && !m_NeedsVerticalScrollbar)
                {
                    m_ClientWidth = Mathf.Max(m_Rect.width - m_VerticalScrollbar.fixedWidth - m_VerticalScrollbar.margin.left, m_CalcMinWidth);
                    float keptWidth = m_Rect.width;
                    SetHorizontal(m_Rect.x, m_ClientWidth);
                    CalcHeight();
                    m_Rect.width = keptWidth;
                }
                float keptMin = m_MinHeight;
                float keptMax = m_MaxHeight;
                m_MinHeight = m_CalcMinHeight;
                m_MaxHeight = m_CalcMaxHeight;
                base.SetVertical(y, m_CalcMinHeight);
                m_MinHeight = keptMin;
                m_MaxHeight = keptMax;
                m_Rect.height = height;
                m_ClientHeight = m_CalcMinHeight;
                return;
            }
            if (m_AllowVerticalScroll)
            {
                m_MinHeight = m_CalcMinHeight;
                m_MaxHeight = m_CalcMaxHeight;
            }
            base.SetVertical(y, clientHeight);
            m_Rect.height = height;
            m_ClientHeight = clientHeight;
        }
    }
}
