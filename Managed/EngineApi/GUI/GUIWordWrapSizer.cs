namespace ZolvaEngine
{
    // An entry whose height depends on the width the layout gives it: word-wrapped text.
    internal sealed class GUIWordWrapSizer : GUILayoutEntry
    {
        readonly GUIContent m_Content;
        // The height limits the options gave; 0 for none.
        readonly float m_ForcedMinHeight;
        readonly float m_ForcedMaxHeight;

        public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options) : base(0, 0, 0, 0, style)
        {
            m_Content = new GUIContent(content);
            ApplyOptions(options);
            m_ForcedMinHeight = m_MinHeight;
            m_ForcedMaxHeight = m_MaxHeight;
        }

        public override void CalcWidth()
        {
            if (m_MinWidth != 0 && m_MaxWidth != 0)
                return;
            float minWidth;
            float maxWidth;
            style.CalcMinMaxWidth(m_Content, out minWidth, out maxWidth);
            if (m_MinWidth == 0)
                m_MinWidth = minWidth;
            if (m_MaxWidth == 0)
                m_MaxWidth = maxWidth;
        }

        public override void CalcHeight()
        {
            if (m_ForcedMinHeight != 0 && m_ForcedMaxHeight != 0)
                return;
            float height = style.CalcHeight(m_Content, m_Rect.width);
            m_MinHeight = m_ForcedMinHeight != 0 ? m_ForcedMinHeight : height;
            m_MaxHeight = m_ForcedMaxHeight != 0 ? m_ForcedMaxHeight : height;
        }
    }
}
