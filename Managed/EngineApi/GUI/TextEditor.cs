using System;

namespace ZolvaEngine
{
    // The editing state of one text: the text in a content, the caret and the other end of the
    // selection (character indices), and the scroll that keeps the caret inside the field. Copy and
    // paste go through the GUI copy buffer.
    public class TextEditor
    {
        GUIContent m_Content = new GUIContent();
        GUIStyle m_Style = GUIStyle.none;
        Rect m_Position;
        bool m_Multiline;
        bool m_IsPasswordField;
        bool m_HasFocus;
        Vector2 m_ScrollOffset = Vector2.zero;
        bool m_TextHeightChanged;
        Vector2 m_GraphicalCursorPos;
        int m_CursorIndex;
        int m_SelectIndex;
        // The column caret movement remembers; every change of the caret here forgets it.
#pragma warning disable 414
        bool m_HasHorizontalCursorPos;
        int m_AltCursorIndex = -1;
#pragma warning restore 414

        public GUIContent content
        {
            get { return m_Content; }
            set { m_Content = value; }
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set { m_Style = value; }
        }

        public Rect position
        {
            get { return m_Position; }
            set { m_Position = value; }
        }

        public bool multiline
        {
            get { return m_Multiline; }
            set { m_Multiline = value; }
        }

        public bool isPasswordField
        {
            get { return m_IsPasswordField; }
            set { m_IsPasswordField = value; }
        }

        public bool hasFocus
        {
            get { return m_HasFocus; }
        }

        public Vector2 scrollOffset
        {
            get { return m_ScrollOffset; }
        }

        public Vector2 graphicalCursorPos
        {
            get { return m_GraphicalCursorPos; }
        }

        public bool textHeightChanged
        {
            get { return m_TextHeightChanged; }
        }

        public int cursorIndex
        {
            get { return m_CursorIndex; }
            set { m_CursorIndex = value; }
        }

        public int selectIndex
        {
            get { return m_SelectIndex; }
            set { m_SelectIndex = value; }
        }

        public string text
        {
            get { return m_Content.text; }
            set { m_Content.text = value; }
        }

        // Caret movement forgets the column it was remembering.
        void ClearCursorPos()
        {
            m_HasHorizontalCursorPos = false;
            m_AltCursorIndex = -1;
        }

        public void OnFocus()
        {
            if (m_Multiline)
            {
                m_CursorIndex = m_SelectIndex = 0;
                ClearCursorPos();
            }
            else
            {
                SelectAll();
            }
            m_HasFocus = true;
        }

        public void SelectAll()
        {
            m_CursorIndex = 0;
            m_SelectIndex = m_Content.text.Length;
            ClearCursorPos();
        }

        // Indices beyond the text are lowered to its length first.
        public bool DeleteSelection()
        {
            int length = m_Content.text.Length;
            if (m_CursorIndex > length)
                m_CursorIndex = length;
            if (m_SelectIndex > length)
                m_SelectIndex = length;
            if (m_CursorIndex == m_SelectIndex)
                return false;
            if (m_CursorIndex < m_SelectIndex)
            {
                m_Content.text = m_Content.text.Substring(0, m_CursorIndex) + m_Content.text.Substring(m_SelectIndex, length - m_SelectIndex);
                m_SelectIndex = m_CursorIndex;
            }
            else
            {
                m_Content.text = m_Content.text.Substring(0, m_SelectIndex) + m_Content.text.Substring(m_CursorIndex, length - m_CursorIndex);
                m_CursorIndex = m_SelectIndex;
            }
            ClearCursorPos();
            return true;
        }

        // A null text is refused before anything is deleted, so the selection is never lost.
        public void ReplaceSelection(string replace)
        {
            if (replace == null)
                throw new ArgumentNullException("replace");
            DeleteSelection();
            m_Content.text = m_Content.text.Insert(m_CursorIndex, replace);
            m_SelectIndex = m_CursorIndex += replace.Length;
            ClearCursorPos();
            UpdateScrollOffset();
            m_TextHeightChanged = true;
        }

        public void UpdateScrollOffset()
        {
            int cursorPos = m_CursorIndex;
            m_GraphicalCursorPos = m_Style.GetCursorPixelPosition(new Rect(0, 0, m_Position.width, m_Position.height), m_Content, cursorPos);
            RectOffset padding = m_Style.padding;
            Rect r = padding.Remove(m_Position);
            Vector2 contentSize = new Vector2(m_Style.CalcSize(m_Content).x, m_Style.CalcHeight(m_Content, m_Position.width));
            if (contentSize.x < m_Position.width)
            {
                m_ScrollOffset.x = 0;
            }
            else
            {
                if (m_GraphicalCursorPos.x + 1 > m_ScrollOffset.x + r.width)
                    m_ScrollOffset.x = m_GraphicalCursorPos.x - r.width;
                if (m_GraphicalCursorPos.x < m_ScrollOffset.x + padding.left)
                    m_ScrollOffset.x = m_GraphicalCursorPos.x - padding.left;
            }
            if (contentSize.y < r.height)
            {
                m_ScrollOffset.y = 0;
                return;
            }
            float lineHeight = m_Style.lineHeight;
            if (m_GraphicalCursorPos.y + lineHeight > m_ScrollOffset.y + r.height + padding.top)
                m_ScrollOffset.y = m_GraphicalCursorPos.y - r.height - padding.top + lineHeight;
            if (m_GraphicalCursorPos.y < m_ScrollOffset.y + padding.top)
                m_ScrollOffset.y = m_GraphicalCursorPos.y - padding.top;
            if (m_ScrollOffset.y > 0 && contentSize.y - m_ScrollOffset.y < r.height)
                m_ScrollOffset.y = contentSize.y - r.height - padding.top - padding.bottom;
            if (m_ScrollOffset.y < 0)
                m_ScrollOffset.y = 0;
        }

        public void Copy()
        {
            if (m_SelectIndex == m_CursorIndex || m_IsPasswordField)
                return;
            int start = Math.Min(m_CursorIndex, m_SelectIndex);
            int end = Math.Max(m_CursorIndex, m_SelectIndex);
            GUIUtility.systemCopyBuffer = m_Content.text.Substring(start, end - start);
        }

        // A Windows line break becomes one space; any other line feed or carriage return a space too.
        static string ReplaceNewlines(string text)
        {
            return text.Replace("\r\n", " ").Replace('\n', ' ').Replace('\r', ' ');
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (pasted == string.Empty)
                return false;
            if (!m_Multiline)
                pasted = ReplaceNewlines(pasted);
            ReplaceSelection(pasted);
            return true;
        }
    }
}
