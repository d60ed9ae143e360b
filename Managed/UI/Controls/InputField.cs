using System;
using System.Collections.Generic;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // The text-entry control, single- or multi-line. It shows its text through an assigned Text and
    // edits it in place from key events, or, where the platform has an on-screen keyboard, lets
    // the keyboard own the text while editing and mirrors it once a frame. This file holds the text
    // model: configuration, content-type presets, the rules for typed characters and the two
    // events; editing and display live in the other InputField files. Main thread only.
    public partial class InputField : Selectable, IPointerClickHandler, IBeginDragHandler, IDragHandler, IEndDragHandler,
        IUpdateSelectedHandler, ISubmitHandler, ICanvasElement
    {
        public enum ContentType
        {
            Standard = 0,
            Autocorrected = 1,
            IntegerNumber = 2,
            DecimalNumber = 3,
            Alphanumeric = 4,
            Name = 5,
            EmailAddress = 6,
            Password = 7,
            Pin = 8,
            Custom = 9
        }

        public enum InputType
        {
            Standard = 0,
            AutoCorrect = 1,
            Password = 2
        }

        public enum CharacterValidation
        {
            None = 0,
            Integer = 1,
            Decimal = 2,
            Alphanumeric = 3,
            Name = 4,
            EmailAddress = 5
        }

        public enum LineType
        {
            SingleLine = 0,
            MultiLineSubmit = 1,
            MultiLineNewline = 2
        }

        public enum EditState
        {
            Continue = 0,
            Finish = 1
        }

        [Serializable]
        public class SubmitEvent : ZolvaEvent<string>
        {
        }

        [Serializable]
        public class OnChangeEvent : ZolvaEvent<string>
        {
        }

        // Returns the character to insert at charIndex, or 0 to refuse it.
        public delegate char OnValidateInput(string text, int charIndex, char addedChar);

        // A '.' goes in only while the text holds none: one decimal point.
        const string k_DecimalTestString = ".";
        // One apostrophe per name.
        const string k_ApostropheTestString = "'";
        // What an address's local part allows beside letters, digits, '@' and '.'.
        const string k_EmailExtraCharacters = "!#$%&'*+-/=?^_`{|}~";

        [SerializeField] protected Text m_TextComponent;
        [SerializeField] protected Graphic m_Placeholder;
        [SerializeField] ContentType m_ContentType = ContentType.Standard;
        [SerializeField] InputType m_InputType = InputType.Standard;
        [SerializeField] char m_MaskCharacter = '*';
        [SerializeField] TouchScreenKeyboardType m_KeyboardType = TouchScreenKeyboardType.Default;
        [SerializeField] LineType m_LineType = LineType.SingleLine;
        [SerializeField] bool m_HideKeyboardInput;
        [SerializeField] CharacterValidation m_CharacterValidation = CharacterValidation.None;
        [SerializeField] int m_CharacterLimit;
        [SerializeField] SubmitEvent m_OnEditEnd = new SubmitEvent();
        [SerializeField] OnChangeEvent m_OnTextChanged = new OnChangeEvent();
        OnValidateInput m_OnValidateInput;
        [SerializeField] Color m_SelectionColor = new Color(168f / 255f, 206f / 255f, 255f / 255f, 192f / 255f);
        [SerializeField] protected string m_Text = string.Empty;
        [SerializeField] float m_CaretBlinkRate = 0.85f;

        protected int m_AnchorIndex;
        protected int m_FocusIndex;
        RectTransform m_CaretRect;
        UIVertex[] m_CaretVertices;
        TextGenerator m_DisplayGenerator;
        CanvasRenderer m_CaretRenderer;
        bool m_GeneratingDisplay;
        readonly List<UIVertex> m_CaretMesh = new List<UIVertex>();
        bool m_Editing;
        bool m_ActivateNextFrame;
        bool m_DragActive;
        bool m_DragOutside;
        bool m_CaretShown;
        Coroutine m_BlinkRoutine;
        float m_BlinkStartTime;
        protected int m_VisibleStart;
        protected int m_VisibleEnd;
        Coroutine m_DragRoutine;
        string m_TextBeforeEdit = string.Empty;
        bool m_WasCanceled;
        bool m_PressTransitionDone;
        readonly Event m_EventBuffer = new Event();

        // The one on-screen keyboard, shared by every input field; none until one is opened.
        static TouchScreenKeyboard s_ActiveKeyboard;
        static readonly char[] s_WordSeparators = { ' ', '.', ',' };

        protected InputField()
        {
        }

        // The keyboard's text while it owns the text; else the field's own.
        public string text
        {
            get
            {
                if (s_ActiveKeyboard != null && s_ActiveKeyboard.active && TouchScreenKeyboard.isSupported)
                    return s_ActiveKeyboard.text;
                return m_Text;
            }
            set
            {
                // The text is a plain string value: an absent one is the empty text.
                if (value == null)
                    value = string.Empty;
                if (text == value)
                    return;
                m_Text = value;
                if (s_ActiveKeyboard != null)
                    s_ActiveKeyboard.text = m_Text;
                if (m_AnchorIndex > m_Text.Length)
                    m_AnchorIndex = m_FocusIndex = m_Text.Length;
                SendOnTextChanged();
                RefreshDisplay();
            }
        }

        public bool isEditing
        {
            get { return m_Editing; }
        }

        public float caretBlinkRate
        {
            get { return m_CaretBlinkRate; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_CaretBlinkRate, value) && m_Editing)
                    StartCaretBlink();
            }
        }

        public Text textComponent
        {
            get { return m_TextComponent; }
            set { SetPropertyUtility.SetClass(ref m_TextComponent, value); }
        }

        public Graphic placeholder
        {
            get { return m_Placeholder; }
            set { SetPropertyUtility.SetClass(ref m_Placeholder, value); }
        }

        public Color selectionColor
        {
            get { return m_SelectionColor; }
            set { SetPropertyUtility.SetColor(ref m_SelectionColor, value); }
        }

        public SubmitEvent onEditEnd
        {
            get { return m_OnEditEnd; }
            set { SetPropertyUtility.SetClass(ref m_OnEditEnd, value); }
        }

        public OnChangeEvent onTextChanged
        {
            get { return m_OnTextChanged; }
            set { SetPropertyUtility.SetClass(ref m_OnTextChanged, value); }
        }

        public OnValidateInput onValidateInput
        {
            get { return m_OnValidateInput; }
            set { SetPropertyUtility.SetClass(ref m_OnValidateInput, value); }
        }

        public int characterLimit
        {
            get { return m_CharacterLimit; }
            set { SetPropertyUtility.SetStruct(ref m_CharacterLimit, value); }
        }

        public ContentType contentType
        {
            get { return m_ContentType; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_ContentType, value))
                    ApplyContentType();
            }
        }

        public LineType lineType
        {
            get { return m_LineType; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_LineType, value))
                    MakeCustomUnless(ContentType.Standard, ContentType.Autocorrected);
            }
        }

        public InputType inputType
        {
            get { return m_InputType; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_InputType, value))
                    MakeCustom();
            }
        }

        public TouchScreenKeyboardType keyboardType
        {
            get { return m_KeyboardType; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_KeyboardType, value))
                    MakeCustom();
            }
        }

        public CharacterValidation characterValidation
        {
            get { return m_CharacterValidation; }
            set
            {
                if (SetPropertyUtility.SetStruct(ref m_CharacterValidation, value))
                    MakeCustom();
            }
        }

        public bool isMultiLine
        {
            get { return m_LineType == LineType.MultiLineSubmit || m_LineType == LineType.MultiLineNewline; }
        }

        public char maskCharacter
        {
            get { return m_MaskCharacter; }
            set { SetPropertyUtility.SetStruct(ref m_MaskCharacter, value); }
        }

        public bool wasCanceled
        {
            get { return m_WasCanceled; }
        }

        // The platforms whose keyboard shows its own input line draw no caret unless asked to hide it.
        public bool hideKeyboardInput
        {
            get
            {
                switch ((int)Application.platform)
                {
                    case 8:
                    case 11:
                    case 22:
                        return m_HideKeyboardInput;
                    default:
                        return true;
                }
            }
            set { SetPropertyUtility.SetStruct(ref m_HideKeyboardInput, value); }
        }

        // A composition in progress is shown at the anchor but is not part of the text; the indices
        // editing and display use count it.
        static int compositionLength
        {
            get
            {
                string composition = Input.compositionString;
                return composition == null ? 0 : composition.Length;
            }
        }

        protected int caretPositionInternal
        {
            get { return m_FocusIndex + compositionLength; }
            set
            {
                m_FocusIndex = value;
                ClampIndex(ref m_FocusIndex);
            }
        }

        protected int caretSelectPositionInternal
        {
            get { return m_AnchorIndex + compositionLength; }
            set
            {
                m_AnchorIndex = value;
                ClampIndex(ref m_AnchorIndex);
            }
        }

        bool hasTextSelection
        {
            get { return caretSelectPositionInternal != caretPositionInternal; }
        }

        public int caretPosition
        {
            get { return caretPositionInternal; }
            set
            {
                selectionAnchorPosition = value;
                selectionFocusPosition = value;
            }
        }

        public int selectionAnchorPosition
        {
            get { return caretSelectPositionInternal; }
            set
            {
                if (compositionLength != 0)
                    return;
                m_AnchorIndex = value;
                ClampIndex(ref m_AnchorIndex);
            }
        }

        public int selectionFocusPosition
        {
            get { return caretPositionInternal; }
            set
            {
                if (compositionLength != 0)
                    return;
                m_FocusIndex = value;
                ClampIndex(ref m_FocusIndex);
            }
        }

        protected void ClampIndex(ref int index)
        {
            if (index < 0)
                index = 0;
            else if (index > text.Length)
                index = text.Length;
        }

        // The presets write the four settings directly, so a preset never turns itself into Custom.
        void ApplyContentType()
        {
            switch (m_ContentType)
            {
                case ContentType.Standard:
                    SetPreset(m_LineType, InputType.Standard, TouchScreenKeyboardType.Default, CharacterValidation.None);
                    break;
                case ContentType.Autocorrected:
                    SetPreset(m_LineType, InputType.AutoCorrect, TouchScreenKeyboardType.Default, CharacterValidation.None);
                    break;
                case ContentType.IntegerNumber:
                    SetPreset(LineType.SingleLine, InputType.Standard, TouchScreenKeyboardType.NumberPad, CharacterValidation.Integer);
                    break;
                case ContentType.DecimalNumber:
                    SetPreset(LineType.SingleLine, InputType.Standard, TouchScreenKeyboardType.NumbersAndPunctuation,
                        CharacterValidation.Decimal);
                    break;
                case ContentType.Alphanumeric:
                    SetPreset(LineType.SingleLine, InputType.Standard, TouchScreenKeyboardType.ASCIICapable, CharacterValidation.Alphanumeric);
                    break;
                case ContentType.Name:
                    SetPreset(LineType.SingleLine, InputType.Standard, TouchScreenKeyboardType.Default, CharacterValidation.Name);
                    break;
                case ContentType.EmailAddress:
                    SetPreset(LineType.SingleLine, InputType.Standard, TouchScreenKeyboardType.EmailAddress,
                        CharacterValidation.EmailAddress);
                    break;
                case ContentType.Password:
                    SetPreset(LineType.SingleLine, InputType.Password, TouchScreenKeyboardType.Default, CharacterValidation.None);
                    break;
                case ContentType.Pin:
                    SetPreset(LineType.SingleLine, InputType.Password, TouchScreenKeyboardType.NumberPad, CharacterValidation.Integer);
                    break;
            }
        }

        void SetPreset(LineType line, InputType input, TouchScreenKeyboardType keyboard, CharacterValidation validation)
        {
            m_LineType = line;
            m_InputType = input;
            m_KeyboardType = keyboard;
            m_CharacterValidation = validation;
        }

        void MakeCustom()
        {
            if (m_ContentType != ContentType.Custom)
                contentType = ContentType.Custom;
        }

        void MakeCustomUnless(params ContentType[] allowed)
        {
            if (m_ContentType == ContentType.Custom || Array.IndexOf(allowed, m_ContentType) >= 0)
                return;
            contentType = ContentType.Custom;
        }

        // Typed characters go in only when the field edits in place: on a platform with an
        // on-screen keyboard the keyboard delivers the text.
        protected virtual void Append(char input)
        {
            if (TouchScreenKeyboard.isSupported)
                return;
            if (m_OnValidateInput != null)
                input = m_OnValidateInput(text, caretSelectPositionInternal, input);
            else if (m_CharacterValidation != CharacterValidation.None)
                input = Validate(text, caretSelectPositionInternal, input);
            if (input == 0)
                return;
            Insert(input);
        }

        // Control characters, line breaks included, are dropped; each other character goes through
        // the virtual Append(char).
        protected virtual void Append(string input)
        {
            if (TouchScreenKeyboard.isSupported)
                return;
            for (int i = 0; i < input.Length; ++i)
            {
                if (input[i] >= ' ')
                    Append(input[i]);
            }
        }

        // A refusal at the limit after a selection was deleted still reports the change, since the
        // text did change.
        protected void Insert(char c)
        {
            bool deleted = hasTextSelection;
            DeleteSelection();
            if (m_CharacterLimit > 0 && text.Length >= m_CharacterLimit)
            {
                if (deleted)
                    SendOnTextChanged();
                return;
            }
            m_Text = text.Insert(m_AnchorIndex, c.ToString());
            int caret = caretSelectPositionInternal + 1;
            caretSelectPositionInternal = caret;
            caretPositionInternal = caret;
            SendOnTextChanged();
        }

        protected void DeleteSelection()
        {
            if (!hasTextSelection)
                return;
            int anchor = caretSelectPositionInternal;
            int focus = caretPositionInternal;
            string current = text;
            if (anchor < focus)
            {
                m_Text = current.Substring(0, anchor) + current.Substring(focus);
                caretPositionInternal = anchor;
            }
            else
            {
                m_Text = current.Substring(0, focus) + current.Substring(anchor);
                caretSelectPositionInternal = focus;
            }
        }

        protected void SendOnTextChanged()
        {
            if (m_OnTextChanged != null)
                m_OnTextChanged.Invoke(text);
        }

        protected void SendOnEditEnd()
        {
            if (m_OnEditEnd != null)
                m_OnEditEnd.Invoke(m_Text);
        }

        // The character to insert at pos, or 0 to refuse it.
        protected char Validate(string text, int pos, char ch)
        {
            if (m_CharacterValidation == CharacterValidation.None || !enabled)
                return ch;
            switch (m_CharacterValidation)
            {
                case CharacterValidation.Integer:
                case CharacterValidation.Decimal:
                    return ValidateNumber(text, pos, ch);
                case CharacterValidation.Alphanumeric:
                    return IsAsciiLetterOrDigit(ch) ? ch : (char)0;
                case CharacterValidation.Name:
                    return ValidateName(text, pos, ch);
                case CharacterValidation.EmailAddress:
                    return ValidateEmail(text, pos, ch);
                default:
                    return (char)0;
            }
        }

        char ValidateNumber(string text, int pos, char ch)
        {
            // Nothing may go in front of a leading minus.
            if (pos == 0 && text.Length > 0 && text[0] == '-')
                return (char)0;
            if (ch >= '0' && ch <= '9')
                return ch;
            if (ch == '-' && pos == 0)
                return ch;
            if (ch == '.' && m_CharacterValidation == CharacterValidation.Decimal && !text.Contains(k_DecimalTestString))
                return ch;
            return (char)0;
        }

        static bool IsAsciiLetterOrDigit(char ch)
        {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        }

        // The character at index clamped into the text; fallback for an empty text.
        static char CharAt(string text, int index, char fallback)
        {
            if (text.Length == 0)
                return fallback;
            return text[Mathf.Clamp(index, 0, text.Length - 1)];
        }

        // Words start upper case, the rest follows lower case; an apostrophe and a space each go in
        // only between other characters.
        static char ValidateName(string text, int pos, char ch)
        {
            char last = CharAt(text, pos, ' ');
            char next = CharAt(text, pos + 1, '\n');
            if (char.IsLetter(ch))
            {
                if (last == ' ' && char.IsLower(ch))
                    return char.ToUpper(ch);
                if (char.IsUpper(ch) && last != ' ' && last != '\'')
                    return char.ToLower(ch);
                return ch;
            }
            if (ch == '\'' && last != ' ' && last != '\'' && next != '\'' && !text.Contains(k_ApostropheTestString))
                return ch;
            if (ch == ' ' && last != ' ' && last != '\'' && next != ' ' && next != '\'')
                return ch;
            return (char)0;
        }

        static char ValidateEmail(string text, int pos, char ch)
        {
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            if (ch == '@' && text.IndexOf('@') == -1)
                return ch;
            if (k_EmailExtraCharacters.IndexOf(ch) != -1)
                return ch;
            if (ch == '.')
            {
                char last = CharAt(text, pos, ' ');
                char next = CharAt(text, pos + 1, ' ');
                if (last != '.' && next != '.')
                    return ch;
            }
            return (char)0;
        }
    }
}
