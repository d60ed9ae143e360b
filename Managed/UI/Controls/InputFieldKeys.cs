using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Editing in place: the key events the GUI queued this frame move the caret and the
    // selection, delete, go through the clipboard, or type characters.
    public partial class InputField
    {
        // The clipboard goes through a fresh single-line text editor each way, so line breaks
        // arrive as spaces and an empty value never clears the copy buffer.
        public static string clipboardText
        {
            get
            {
                TextEditor editor = new TextEditor();
                editor.text = string.Empty;
                editor.Paste();
                return editor.text;
            }
            set
            {
                TextEditor editor = new TextEditor();
                editor.text = value ?? string.Empty;
                editor.SelectAll();
                editor.Copy();
            }
        }

        // Drains the frame's queued events while editing; key-downs edit, anything else is
        // skipped. The display is refreshed once after the keys.
        public virtual void OnUpdateSelected(BaseEventData eventData)
        {
            if (!m_Editing)
                return;
            bool handled = false;
            while (Event.PopEvent(m_EventBuffer))
            {
                if (m_EventBuffer.rawType != EventType.KeyDown)
                    continue;
                handled = true;
                if (HandleKey(m_EventBuffer) == EditState.Finish)
                {
                    DeactivateEditing();
                    break;
                }
            }
            if (handled)
                RefreshDisplay();
            eventData.Use();
        }

        public void ProcessKeyEvent(Event evt)
        {
            HandleKey(evt);
        }

        // Command on the platforms whose shortcuts use it (0, 1 and 3), Control elsewhere.
        static EventModifiers shortcutModifier
        {
            get
            {
                switch ((int)Application.platform)
                {
                    case 0:
                    case 1:
                    case 3:
                        return EventModifiers.Command;
                    default:
                        return EventModifiers.Control;
                }
            }
        }

        protected EditState HandleKey(Event evt)
        {
            EventModifiers modifiers = evt.modifiers;
            bool shift = (modifiers & EventModifiers.Shift) != 0;
            bool word = (modifiers & shortcutModifier) != 0;
            bool shortcut = word && (modifiers & (EventModifiers.Alt | EventModifiers.Shift)) == 0;
            switch (evt.keyCode)
            {
                case KeyCode.Backspace:
                    Backspace();
                    return EditState.Continue;
                case KeyCode.Delete:
                    ForwardDelete();
                    return EditState.Continue;
                case KeyCode.Home:
                    MoveTextStart(shift);
                    return EditState.Continue;
                case KeyCode.End:
                    MoveTextEnd(shift);
                    return EditState.Continue;
                case KeyCode.A:
                    if (shortcut)
                    {
                        SelectAll();
                        return EditState.Continue;
                    }
                    break;
                case KeyCode.C:
                    if (shortcut)
                    {
                        CopySelection();
                        return EditState.Continue;
                    }
                    break;
                case KeyCode.V:
                    if (shortcut)
                    {
                        Append(clipboardText);
                        return EditState.Continue;
                    }
                    break;
                case KeyCode.X:
                    if (shortcut)
                    {
                        CopySelection();
                        DeleteSelection();
                        SendOnTextChanged();
                        RefreshDisplay();
                        return EditState.Continue;
                    }
                    break;
                case KeyCode.LeftArrow:
                    MoveLeft(shift, word);
                    return EditState.Continue;
                case KeyCode.RightArrow:
                    MoveRight(shift, word);
                    return EditState.Continue;
                case KeyCode.UpArrow:
                    MoveUp(shift, true);
                    return EditState.Continue;
                case KeyCode.DownArrow:
                    MoveDown(shift, true);
                    return EditState.Continue;
                case KeyCode.Return:
                case KeyCode.KeypadEnter:
                    if (m_LineType != LineType.MultiLineNewline)
                        return EditState.Finish;
                    break;
                case KeyCode.Escape:
                    m_WasCanceled = true;
                    return EditState.Finish;
            }
            char c = evt.character;
            if (!isMultiLine && c == '\t')
                return EditState.Continue;
            if (c == '\r' || c == (char)3)
                c = '\n';
            if (IsTypeableChar(c))
                Append(c);
            if (c == 0 && compositionLength > 0)
                RefreshDisplay();
            return EditState.Continue;
        }

        // A masked field never puts its text in the copy buffer.
        void CopySelection()
        {
            if (m_InputType != InputType.Password)
                clipboardText = SelectedText();
        }

        bool IsTypeableChar(char c)
        {
            if (c == 127)
                return false;
            if (c == '\t' || c == '\n')
                return true;
            return m_TextComponent.font.HasCharacter(c);
        }

        string SelectedText()
        {
            if (!hasTextSelection)
                return string.Empty;
            int start = Mathf.Min(caretPositionInternal, caretSelectPositionInternal);
            int end = Mathf.Max(caretPositionInternal, caretSelectPositionInternal);
            return text.Substring(start, end - start);
        }

        // The moving end goes to the start.
        public void SelectAll()
        {
            caretSelectPositionInternal = text.Length;
            caretPositionInternal = 0;
        }

        public void MoveTextStart(bool shift)
        {
            if (shift)
                caretPositionInternal = 0;
            else
            {
                caretSelectPositionInternal = 0;
                caretPositionInternal = caretSelectPositionInternal;
            }
            RefreshDisplay();
        }

        public void MoveTextEnd(bool shift)
        {
            int end = text.Length;
            if (shift)
                caretPositionInternal = end;
            else
            {
                caretSelectPositionInternal = end;
                caretPositionInternal = caretSelectPositionInternal;
            }
            RefreshDisplay();
        }

        void MoveCaret(int position, bool shift)
        {
            if (shift)
                caretPositionInternal = position;
            else
            {
                caretSelectPositionInternal = position;
                caretPositionInternal = position;
            }
        }

        void CollapseSelection(bool toStart)
        {
            int position = toStart ? Mathf.Min(caretPositionInternal, caretSelectPositionInternal)
                                   : Mathf.Max(caretPositionInternal, caretSelectPositionInternal);
            caretSelectPositionInternal = position;
            caretPositionInternal = position;
        }

        // Without shift a selection only collapses to its start.
        void MoveLeft(bool shift, bool word)
        {
            if (hasTextSelection && !shift)
            {
                CollapseSelection(true);
                return;
            }
            MoveCaret(word ? PreviousWordStart() : caretPositionInternal - 1, shift);
        }

        void MoveRight(bool shift, bool word)
        {
            if (hasTextSelection && !shift)
            {
                CollapseSelection(false);
                return;
            }
            MoveCaret(word ? NextWordStart() : caretPositionInternal + 1, shift);
        }

        // Without shift a selection collapses to its start and the move goes on from there.
        void MoveUp(bool shift, bool toFirst)
        {
            if (hasTextSelection && !shift)
                CollapseSelection(true);
            MoveCaret(isMultiLine ? IndexOnLineAbove(caretPositionInternal, toFirst) : 0, shift);
        }

        void MoveDown(bool shift, bool toLast)
        {
            if (hasTextSelection && !shift)
                CollapseSelection(false);
            MoveCaret(isMultiLine ? IndexOnLineBelow(caretPositionInternal, toLast) : text.Length, shift);
        }

        public void MoveUp(bool shift)
        {
            MoveUp(shift, true);
        }

        public void MoveDown(bool shift)
        {
            MoveDown(shift, true);
        }

        int NextWordStart()
        {
            string current = text;
            int from = caretPositionInternal + 1;
            if (from >= current.Length)
                return current.Length;
            int separator = current.IndexOfAny(s_WordSeparators, from);
            return separator == -1 ? current.Length : separator + 1;
        }

        int PreviousWordStart()
        {
            int from = caretPositionInternal - 2;
            if (from < 0)
                return 0;
            int separator = text.LastIndexOfAny(s_WordSeparators, from);
            return separator == -1 ? 0 : separator + 1;
        }

        // The first character of the line above at or right of pos's column; the end of that line
        // when the line is shorter.
        int IndexOnLineAbove(int pos, bool toFirst)
        {
            TextGenerator gen = cachedInputTextGenerator;
            if (pos >= gen.visibleCharacterCount)
                return 0;
            IList<UICharInfo> characters = gen.characters;
            float x = characters[pos].cursorPosition.x;
            int line = LineOfIndex(gen, pos);
            if (line < 1)
                return toFirst ? 0 : pos;
            int end = gen.lines[line].startCharIndex - 1;
            for (int i = gen.lines[line - 1].startCharIndex; i < end; ++i)
            {
                if (characters[i].cursorPosition.x >= x)
                    return i;
            }
            return end;
        }

        int IndexOnLineBelow(int pos, bool toLast)
        {
            TextGenerator gen = cachedInputTextGenerator;
            if (pos >= gen.visibleCharacterCount)
                return text.Length;
            IList<UICharInfo> characters = gen.characters;
            float x = characters[pos].cursorPosition.x;
            int line = LineOfIndex(gen, pos);
            if (line + 1 >= gen.lineCount)
                return toLast ? text.Length : pos;
            int end = LineEndIndex(gen, line + 1);
            for (int i = gen.lines[line + 1].startCharIndex; i < end; ++i)
            {
                if (characters[i].cursorPosition.x >= x)
                    return i;
            }
            return end;
        }

        void Backspace()
        {
            if (hasTextSelection)
                DeleteSelection();
            else
            {
                int anchor = caretSelectPositionInternal;
                if (anchor <= 0)
                    return;
                m_Text = text.Remove(anchor - 1, 1);
                caretSelectPositionInternal = anchor - 1;
                caretPositionInternal = anchor - 1;
            }
            SendOnTextChanged();
            RefreshDisplay();
        }

        void ForwardDelete()
        {
            if (hasTextSelection)
                DeleteSelection();
            else
            {
                int anchor = caretSelectPositionInternal;
                if (anchor >= text.Length)
                    return;
                m_Text = text.Remove(anchor, 1);
            }
            SendOnTextChanged();
            RefreshDisplay();
        }
    }
}
