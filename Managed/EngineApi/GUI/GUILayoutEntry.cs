using System;
using System.Text;

namespace ZolvaEngine
{
    // One laid-out control: its size limits, stretch weights and the rect the layout gives it. A
    // maximum of 0 means none was given; a stretch weight of 0 keeps the size fixed.
    internal class GUILayoutEntry
    {
        public float m_MinWidth;
        public float m_MaxWidth;
        public float m_MinHeight;
        public float m_MaxHeight;
        public Rect m_Rect = new Rect(0, 0, 0, 0);
        public int m_StretchWidth;
        public int m_StretchHeight;
        GUIStyle m_Style;

        protected static int s_Indent;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            m_MinWidth = minWidth;
            m_MaxWidth = maxWidth;
            m_MinHeight = minHeight;
            m_MaxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            this.style = style;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            m_MinWidth = minWidth;
            m_MaxWidth = maxWidth;
            m_MinHeight = minHeight;
            m_MaxHeight = maxHeight;
            this.style = style;
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                ApplyStyleSettings(value);
            }
        }

        public virtual RectOffset margin
        {
            get { return style.margin; }
        }

        public virtual void CalcWidth()
        {
        }

        public virtual void CalcHeight()
        {
        }

        public virtual void SetHorizontal(float x, float width)
        {
            m_Rect.x = x;
            m_Rect.width = width;
        }

        public virtual void SetVertical(float y, float height)
        {
            m_Rect.y = y;
            m_Rect.height = height;
        }

        protected virtual void ApplyStyleSettings(GUIStyle style)
        {
            m_StretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            m_StretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.m_Type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                        m_MinWidth = m_MaxWidth = (float)option.m_Value;
                        m_StretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                        m_MinHeight = m_MaxHeight = (float)option.m_Value;
                        m_StretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.minWidth:
                        m_MinWidth = (float)option.m_Value;
                        if (m_MaxWidth < m_MinWidth)
                            m_MaxWidth = m_MinWidth;
                        break;
                    case GUILayoutOption.Type.maxWidth:
                        m_MaxWidth = (float)option.m_Value;
                        if (m_MinWidth > m_MaxWidth)
                            m_MinWidth = m_MaxWidth;
                        m_StretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.minHeight:
                        m_MinHeight = (float)option.m_Value;
                        if (m_MaxHeight < m_MinHeight)
                            m_MaxHeight = m_MinHeight;
                        break;
                    case GUILayoutOption.Type.maxHeight:
                        m_MaxHeight = (float)option.m_Value;
                        if (m_MinHeight > m_MaxHeight)
                            m_MinHeight = m_MaxHeight;
                        m_StretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.stretchWidth:
                        m_StretchWidth = (int)option.m_Value;
                        break;
                    case GUILayoutOption.Type.stretchHeight:
                        m_StretchHeight = (int)option.m_Value;
                        break;
                }
            }
            if (m_MaxWidth != 0 && m_MaxWidth < m_MinWidth)
                m_MaxWidth = m_MinWidth;
            if (m_MaxHeight != 0 && m_MaxHeight < m_MinHeight)
                m_MaxHeight = m_MinHeight;
        }

        protected static string Indent()
        {
            return new StringBuilder().Append(' ', s_Indent).ToString();
        }

        public override string ToString()
        {
            return Indent() + ZolvaString.Format("{1}-{0} ({2},{3},{4},{5})   -   W: {6}-{7}{8}, H: {9}-{10}{11}",
                                                style != null ? style.name : "NULL style", GetType(), m_Rect.x, m_Rect.xMax, m_Rect.y,
                                                m_Rect.yMax, m_MinWidth, m_MaxWidth, m_StretchWidth != 0 ? "+" : string.Empty, m_MinHeight,
                                                m_MaxHeight, m_StretchHeight != 0 ? "+" : string.Empty);
        }
    }
}
