using System;
using ZolvaEngine;

namespace GUIBindingsTests
{
    // The text editor's cases; the copy buffer is the engine's.
    public static class EditorCalls
    {
        static TextEditor Editor(string text, int cursor, int select)
        {
            TextEditor editor = new TextEditor();
            editor.text = text;
            editor.cursorIndex = cursor;
            editor.selectIndex = select;
            return editor;
        }

        static string State(TextEditor editor)
        {
            return "'" + editor.text + "' " + editor.cursorIndex + "," + editor.selectIndex;
        }

        // Focused, everything selected, then copied.
        public static void FocusAndCopy(string text, bool password)
        {
            TextEditor editor = Editor(text, 0, 0);
            editor.isPasswordField = password;
            editor.OnFocus();
            editor.Copy();
        }

        // "<pasted> <text> <caret>,<selection>" of a paste into an empty single-line editor.
        public static string PasteIntoEmpty()
        {
            TextEditor editor = Editor(string.Empty, 0, 0);
            bool pasted = editor.Paste();
            return pasted + " " + State(editor);
        }

        public static string Delete(string text, int cursor, int select)
        {
            TextEditor editor = Editor(text, cursor, select);
            bool deleted = editor.DeleteSelection();
            return deleted + " " + State(editor);
        }

        // What replacing a whole selection with null raised, and the text after it.
        public static string ReplaceWithNull(string text)
        {
            TextEditor editor = Editor(text, 0, text.Length);
            string outcome = "none";
            try
            {
                editor.ReplaceSelection(null);
            }
            catch (ArgumentException e)
            {
                outcome = e.GetType().Name;
            }
            return outcome + " " + State(editor);
        }
    }
}
