using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // An input field whose protected model, window and caret the scenarios reach directly; its
    // two events land in a log of their own, apart from the graphics' event log, as
    // "changed:TEXT" and "end:TEXT".
    public class TestInputField : InputField
    {
        public static readonly LineLog events = new LineLog();

        public void LogEvents()
        {
            onTextChanged.AddListener(value => events.Add("changed:" + value));
            onEditEnd.AddListener(value => events.Add("end:" + value));
        }

        // The stored indices, without the composition's length.
        public void SetStoredIndices(int anchor, int focus)
        {
            m_AnchorIndex = anchor;
            m_FocusIndex = focus;
        }

        public string Stored()
        {
            return "[" + m_Text + "] " + m_AnchorIndex + " " + m_FocusIndex;
        }

        public void DoInsert(char c)
        {
            Insert(c);
        }

        public char DoValidate(string value, int pos, char c)
        {
            return Validate(value, pos, c);
        }

        public void DoDeleteSelection()
        {
            DeleteSelection();
        }

        public void DoAppend(string value)
        {
            Append(value);
        }

        public void DoRefresh()
        {
            RefreshDisplay();
        }

        public string Window()
        {
            return m_VisibleStart + " " + m_VisibleEnd;
        }

        public Vector2 ToLocal(Vector2 screen)
        {
            return ScreenToTextLocal(screen);
        }

        public int IndexAt(Vector2 local)
        {
            return IndexAtLocalPoint(local);
        }

        public int LineAt(Vector2 local)
        {
            return LineAtLocalY(local, textComponent.textGenerator);
        }

        public EditState DoHandleKey(Event evt)
        {
            return HandleKey(evt);
        }

        public List<UIVertex> CaretMesh()
        {
            var mesh = new List<UIVertex>();
            FillCaretMesh(mesh);
            return mesh;
        }
    }

    // Lower-cases every character it is given and refuses 'q'; it replaces the built-in validation.
    public static class LowerCaseValidator
    {
        public static char Validate(string text, int index, char c)
        {
            return c == 'q' ? (char)0 : char.ToLowerInvariant(c);
        }
    }
}
