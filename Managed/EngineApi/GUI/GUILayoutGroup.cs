using System;
using System.Collections.Generic;
using System.Text;

namespace ZolvaEngine
{
    // A box of layout entries in a column or a row. The width pass measures the children, the
    // horizontal placement hands out x and width; then the same for heights. A group without a style
    // moves its children's outer margins onto itself instead of keeping them as padding.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
        public bool m_Vertical = true;
        public bool m_LocalCoords;
        public float m_Spacing;
        // Set by whoever makes a window's top level; nothing in the engine does yet.
#pragma warning disable 649
        public bool m_IsWindow;
#pragma warning restore 649
        public int m_WindowID = -1;
        public int m_Cursor;
        protected int m_StretchCountX = 100;
        protected int m_StretchCountY = 100;
        protected bool m_WidthUsesPadding;
        protected bool m_HeightUsesPadding;
        protected float m_ChildrenMinWidth = 100;
        protected float m_ChildrenMaxWidth = 100;
        protected float m_ChildrenMinHeight = 100;
        protected float m_ChildrenMaxHeight = 100;
        readonly RectOffset m_GroupMargin = new RectOffset();

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public override RectOffset margin
        {
            get { return m_GroupMargin; }
        }

        protected override void ApplyStyleSettings(GUIStyle style)
        {
            base.ApplyStyleSettings(style);
            RectOffset styleMargin = style.margin;
            m_GroupMargin.left = styleMargin.left;
            m_GroupMargin.right = styleMargin.right;
            m_GroupMargin.top = styleMargin.top;
            m_GroupMargin.bottom = styleMargin.bottom;
        }

        public override void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.m_Type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                    case GUILayoutOption.Type.minWidth:
                    case GUILayoutOption.Type.maxWidth:
                        m_HeightUsesPadding = true;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                    case GUILayoutOption.Type.minHeight:
                    case GUILayoutOption.Type.maxHeight:
                        m_WidthUsesPadding = true;
                        break;
                    case GUILayoutOption.Type.spacing:
                        m_Spacing = (int)option.m_Value;
                        break;
                }
            }
        }

        public void ResetCursor()
        {
            m_Cursor = 0;
        }

        public GUILayoutEntry GetNext()
        {
            if (m_Cursor < m_Entries.Count)
                return m_Entries[m_Cursor++];
            throw new ArgumentException("Getting control " + m_Cursor + "'s position in a group with only " + m_Entries.Count +
                                        " controls when doing " + Event.current.rawType +
                                        ": the controls of this event differ from those of the layout event.");
        }

        public void Add(GUILayoutEntry entry)
        {
            m_Entries.Add(entry);
        }

        static bool IsSpace(GUILayoutEntry entry)
        {
            return entry.style == GUILayoutUtility.spaceStyle;
        }

        // Children side by side along the distributed axis: each child's share between its minimum
        // and maximum, plus the room beyond every maximum split by stretch weight; the gap between
        // neighbours is the larger of the two margins that meet, none around spaces.
        struct Distribution
        {
            public float t;
            public float extra;
        }

        static Distribution Distribute(float available, float childrenMin, float childrenMax, int stretchCount)
        {
            Distribution d;
            d.t = childrenMin != childrenMax ? Mathf.Clamp((available - childrenMin) / (childrenMax - childrenMin), 0.0f, 1.0f) : 0.0f;
            d.extra = available > childrenMax && stretchCount > 0 ? (available - childrenMax) / stretchCount : 0.0f;
            return d;
        }

        public override void CalcWidth()
        {
            if (m_Entries.Count == 0)
            {
                m_MaxWidth = m_MinWidth = style.padding.horizontal;
                return;
            }
            int leftMarginMin = 0;
            int rightMarginMin = 0;
            m_ChildrenMinWidth = 0;
            m_ChildrenMaxWidth = 0;
            m_StretchCountX = 0;
            bool first = true;
            if (m_Vertical)
            {
                foreach (GUILayoutEntry entry in m_Entries)
                {
                    entry.CalcWidth();
                    RectOffset margins = entry.margin;
                    if (!IsSpace(entry))
                    {
                        if (first)
                        {
                            leftMarginMin = margins.left;
                            rightMarginMin = margins.right;
                            first = false;
                        }
                        else
                        {
                            leftMarginMin = Mathf.Min(margins.left, leftMarginMin);
                            rightMarginMin = Mathf.Min(margins.right, rightMarginMin);
                        }
                        m_ChildrenMinWidth = Mathf.Max(entry.m_MinWidth + margins.horizontal, m_ChildrenMinWidth);
                        m_ChildrenMaxWidth = Mathf.Max(entry.m_MaxWidth + margins.horizontal, m_ChildrenMaxWidth);
                    }
                    m_StretchCountX += entry.m_StretchWidth;
                }
                m_ChildrenMinWidth -= leftMarginMin + rightMarginMin;
                m_ChildrenMaxWidth -= leftMarginMin + rightMarginMin;
            }
            else
            {
                int lastMargin = 0;
                foreach (GUILayoutEntry entry in m_Entries)
                {
                    entry.CalcWidth();
                    RectOffset margins = entry.margin;
                    if (!IsSpace(entry))
                    {
                        int gap = first ? 0 : Mathf.Max(lastMargin, margins.left);
                        first = false;
                        m_ChildrenMinWidth += entry.m_MinWidth + m_Spacing + gap;
                        m_ChildrenMaxWidth += entry.m_MaxWidth + m_Spacing + gap;
                        lastMargin = margins.right;
                    }
                    else
                    {
                        m_ChildrenMinWidth += entry.m_MinWidth;
                        m_ChildrenMaxWidth += entry.m_MaxWidth;
                    }
                    m_StretchCountX += entry.m_StretchWidth;
                }
                m_ChildrenMinWidth -= m_Spacing;
                m_ChildrenMaxWidth -= m_Spacing;
                leftMarginMin = m_Entries[0].margin.left;
                rightMarginMin = lastMargin;
            }
            float leftPadding;
            float rightPadding;
            if (style != GUIStyle.none || m_WidthUsesPadding)
            {
                leftPadding = Mathf.Max(style.padding.left, leftMarginMin);
                rightPadding = Mathf.Max(style.padding.right, rightMarginMin);
            }
            else
            {
                m_GroupMargin.left = leftMarginMin;
                m_GroupMargin.right = rightMarginMin;
                leftPadding = rightPadding = 0;
            }
            m_MinWidth = Mathf.Max(m_MinWidth, m_ChildrenMinWidth + leftPadding + rightPadding);
            if (m_MaxWidth == 0)
            {
                m_StretchWidth += m_StretchCountX + (style.stretchWidth ? 1 : 0);
                m_MaxWidth = m_ChildrenMaxWidth + leftPadding + rightPadding;
            }
            else
            {
                m_StretchWidth = 0;
            }
            m_MaxWidth = Mathf.Max(m_MaxWidth, m_MinWidth);
            if (style.fixedWidth != 0)
            {
                m_MaxWidth = m_MinWidth = style.fixedWidth;
                m_StretchWidth = 0;
            }
        }

        public override void CalcHeight()
        {
            if (m_Entries.Count == 0)
            {
                m_MaxHeight = m_MinHeight = style.padding.vertical;
                return;
            }
            int topMarginMin = 0;
            int bottomMarginMin = 0;
            m_ChildrenMinHeight = 0;
            m_ChildrenMaxHeight = 0;
            m_StretchCountY = 0;
            if (m_Vertical)
            {
                int lastMargin = 0;
                bool first = true;
                foreach (GUILayoutEntry entry in m_Entries)
                {
                    entry.CalcHeight();
                    RectOffset margins = entry.margin;
                    if (!IsSpace(entry))
                    {
                        int gap = first ? 0 : Mathf.Max(lastMargin, margins.top);
                        first = false;
                        m_ChildrenMinHeight += entry.m_MinHeight + m_Spacing + gap;
                        m_ChildrenMaxHeight += entry.m_MaxHeight + m_Spacing + gap;
                        lastMargin = margins.bottom;
                    }
                    else
                    {
                        m_ChildrenMinHeight += entry.m_MinHeight;
                        m_ChildrenMaxHeight += entry.m_MaxHeight;
                    }
                    m_StretchCountY += entry.m_StretchHeight;
                }
                m_ChildrenMinHeight -= m_Spacing;
                m_ChildrenMaxHeight -= m_Spacing;
                topMarginMin = m_Entries[0].margin.top;
                bottomMarginMin = lastMargin;
            }
            else
            {
                // Side by side the children's heights are compared without their margins; the
                // smallest top and bottom margins start from 0.
                foreach (GUILayoutEntry entry in m_Entries)
                {
                    entry.CalcHeight();
                    RectOffset margins = entry.margin;
                    if (!IsSpace(entry))
                    {
                        topMarginMin = Mathf.Min(margins.top, topMarginMin);
                        bottomMarginMin = Mathf.Min(margins.bottom, bottomMarginMin);
                        m_ChildrenMinHeight = Mathf.Max(entry.m_MinHeight, m_ChildrenMinHeight);
                        m_ChildrenMaxHeight = Mathf.Max(entry.m_MaxHeight, m_ChildrenMaxHeight);
                    }
                    m_StretchCountY += entry.m_StretchHeight;
                }
            }
            float topPadding;
            float bottomPadding;
            if (style != GUIStyle.none || m_HeightUsesPadding)
            {
                topPadding = Mathf.Max(style.padding.top, topMarginMin);
                bottomPadding = Mathf.Max(style.padding.bottom, bottomMarginMin);
            }
            else
            {
                m_GroupMargin.top = topMarginMin;
                m_GroupMargin.bottom = bottomMarginMin;
                topPadding = bottomPadding = 0;
            }
            m_MinHeight = Mathf.Max(m_MinHeight, m_ChildrenMinHeight + topPadding + bottomPadding);
            if (m_MaxHeight == 0)
            {
                m_StretchHeight += m_StretchCountY + (style.stretchHeight ? 1 : 0);
                m_MaxHeight = m_ChildrenMaxHeight + topPadding + bottomPadding;
            }
            else
            {
                m_StretchHeight = 0;
            }
            m_MaxHeight = Mathf.Max(m_MaxHeight, m_MinHeight);
            if (style.fixedHeight != 0)
            {
                m_MaxHeight = m_MinHeight = style.fixedHeight;
                m_StretchHeight = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            RectOffset padding = style.padding;
            float cursor = m_LocalCoords ? 0 : x;
            if (m_Vertical)
            {
                if (style != GUIStyle.none)
                {
                    foreach (GUILayoutEntry entry in m_Entries)
                    {
                        RectOffset margins = entry.margin;
                        float left = Mathf.Max(margins.left, padding.left);
                        float childWidth = width - Mathf.Max(margins.right, padding.right) - left;
                        entry.SetHorizontal(cursor + left, entry.m_StretchWidth != 0 ? childWidth : Mathf.Clamp(childWidth, entry.m_MinWidth, entry.m_MaxWidth));
                    }
                }
                else
                {
                    float start = cursor - margin.left;
                    float span = width + margin.horizontal;
                    foreach (GUILayoutEntry entry in m_Entries)
                    {
                        RectOffset margins = entry.margin;
                        float childWidth = span - margins.horizontal;
                        entry.SetHorizontal(start + margins.left, entry.m_StretchWidth != 0 ? childWidth : Mathf.Clamp(childWidth, entry.m_MinWidth, entry.m_MaxWidth));
                    }
                }
                return;
            }
            float available = width;
            if (style != GUIStyle.none)
            {
                float leftPadding = padding.left;
                float rightPadding = padding.right;
                if (m_Entries.Count != 0)
                {
                    leftPadding = Mathf.Max(leftPadding, m_Entries[0].margin.left);
                    rightPadding = Mathf.Max(rightPadding, m_Entries[m_Entries.Count - 1].margin.right);
                }
                cursor += leftPadding;
                available = width - rightPadding - leftPadding;
            }
            available -= m_Spacing * (m_Entries.Count - 1);
            Distribution d = Distribute(available, m_ChildrenMinWidth, m_ChildrenMaxWidth, m_StretchCountX);
            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in m_Entries)
            {
                float childWidth = Mathf.Lerp(entry.m_MinWidth, entry.m_MaxWidth, d.t) + d.extra * entry.m_StretchWidth;
                if (!IsSpace(entry))
                {
                    RectOffset margins = entry.margin;
                    cursor += Mathf.Max(first ? 0 : margins.left, lastMargin);
                    first = false;
                    lastMargin = margins.right;
                }
                entry.SetHorizontal(Mathf.Round(cursor), Mathf.Round(childWidth));
                cursor += childWidth + m_Spacing;
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (m_Entries.Count == 0)
                return;
            RectOffset padding = style.padding;
            float cursor = m_LocalCoords ? 0 : y;
            if (!m_Vertical)
            {
                if (style != GUIStyle.none)
                {
                    foreach (GUILayoutEntry entry in m_Entries)
                    {
                        RectOffset margins = entry.margin;
                        float top = Mathf.Max(margins.top, padding.top);
                        float childHeight = height - Mathf.Max(margins.bottom, padding.bottom) - top;
                        entry.SetVertical(cursor + top, entry.m_StretchHeight != 0 ? childHeight : Mathf.Clamp(childHeight, entry.m_MinHeight, entry.m_MaxHeight));
                    }
                }
                else
                {
                    float start = cursor - margin.top;
                    float span = height + margin.vertical;
                    foreach (GUILayoutEntry entry in m_Entries)
                    {
                        RectOffset margins = entry.margin;
                        float childHeight = span - margins.vertical;
                        entry.SetVertical(start + margins.top, entry.m_StretchHeight != 0 ? childHeight : Mathf.Clamp(childHeight, entry.m_MinHeight, entry.m_MaxHeight));
                    }
                }
                return;
            }
            float available = height;
            if (style != GUIStyle.none)
            {
                float topPadding = Mathf.Max(padding.top, m_Entries[0].margin.top);
                float bottomPadding = Mathf.Max(padding.bottom, m_Entries[m_Entries.Count - 1].margin.bottom);
                cursor += topPadding;
                available = height - bottomPadding - topPadding;
            }
            available -= m_Spacing * (m_Entries.Count - 1);
            Distribution d = Distribute(available, m_ChildrenMinHeight, m_ChildrenMaxHeight, m_StretchCountY);
            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in m_Entries)
            {
                float childHeight = Mathf.Lerp(entry.m_MinHeight, entry.m_MaxHeight, d.t) + d.extra * entry.m_StretchHeight;
                if (!IsSpace(entry))
                {
                    RectOffset margins = entry.margin;
                    cursor += Mathf.Max(first ? 0 : margins.top, lastMargin);
                    first = false;
                    lastMargin = margins.bottom;
                }
                entry.SetVertical(Mathf.Round(cursor), Mathf.Round(childHeight));
                cursor += childHeight + m_Spacing;
            }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder(base.ToString());
            text.Append(" [");
            text.Append(m_ChildrenMinHeight);
            text.Append("] {\n");
            s_Indent += 4;
            foreach (GUILayoutEntry entry in m_Entries)
                text.Append(entry.ToString()).Append('\n');
            s_Indent -= 4;
            text.Append(Indent()).Append('}');
            return text.ToString();
        }
    }
}
