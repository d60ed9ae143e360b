using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A named set of styles: twenty built-in slots and any custom styles, found by name without
    // regard to letter case. A custom style named like a built-in one takes its name in the lookup,
    // never its slot.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUISkin : ScriptableObject, IEnumerable
    {
        [SerializeField]
        Font m_Font;
        [SerializeField]
        GUIStyle m_Box;
        [SerializeField]
        GUIStyle m_Button;
        [SerializeField]
        GUIStyle m_Toggle;
        [SerializeField]
        GUIStyle m_Label;
        [SerializeField]
        GUIStyle m_TextField;
        [SerializeField]
        GUIStyle m_TextArea;
        [SerializeField]
        GUIStyle m_Window;
        [SerializeField]
        GUIStyle m_HorizontalSlider;
        [SerializeField]
        GUIStyle m_HorizontalSliderThumb;
        [SerializeField]
        GUIStyle m_VerticalSlider;
        [SerializeField]
        GUIStyle m_VerticalSliderThumb;
        [SerializeField]
        GUIStyle m_HorizontalScrollbar;
        [SerializeField]
        GUIStyle m_HorizontalScrollbarThumb;
        [SerializeField]
        GUIStyle m_HorizontalScrollbarLeftButton;
        [SerializeField]
        GUIStyle m_HorizontalScrollbarRightButton;
        [SerializeField]
        GUIStyle m_VerticalScrollbar;
        [SerializeField]
        GUIStyle m_VerticalScrollbarThumb;
        [SerializeField]
        GUIStyle m_VerticalScrollbarUpButton;
        [SerializeField]
        GUIStyle m_VerticalScrollbarDownButton;
        [SerializeField]
        GUIStyle m_ScrollView;
        [SerializeField]
        GUIStyle[] m_CustomStyles;
        [SerializeField]
        GUISettings m_Settings = new GUISettings();

        // Built from the slots and custom styles; never stored.
        Dictionary<string, GUIStyle> m_Styles;

        static GUIStyle s_Error;

        internal delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;
        internal static GUISkin current;

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        internal void OnEnable()
        {
            Apply();
        }

        // The skin's font; on the current skin it also becomes the font of styles that name none.
        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                Apply();
            }
        }

        public GUIStyle box
        {
            get { return m_Box; }
            set { m_Box = value; Apply(); }
        }

        public GUIStyle button
        {
            get { return m_Button; }
            set { m_Button = value; Apply(); }
        }

        public GUIStyle toggle
        {
            get { return m_Toggle; }
            set { m_Toggle = value; Apply(); }
        }

        public GUIStyle label
        {
            get { return m_Label; }
            set { m_Label = value; Apply(); }
        }

        public GUIStyle textField
        {
            get { return m_TextField; }
            set { m_TextField = value; Apply(); }
        }

        public GUIStyle textArea
        {
            get { return m_TextArea; }
            set { m_TextArea = value; Apply(); }
        }

        public GUIStyle window
        {
            get { return m_Window; }
            set { m_Window = value; Apply(); }
        }

        public GUIStyle horizontalSlider
        {
            get { return m_HorizontalSlider; }
            set { m_HorizontalSlider = value; Apply(); }
        }

        public GUIStyle horizontalSliderThumb
        {
            get { return m_HorizontalSliderThumb; }
            set { m_HorizontalSliderThumb = value; Apply(); }
        }

        public GUIStyle verticalSlider
        {
            get { return m_VerticalSlider; }
            set { m_VerticalSlider = value; Apply(); }
        }

        public GUIStyle verticalSliderThumb
        {
            get { return m_VerticalSliderThumb; }
            set { m_VerticalSliderThumb = value; Apply(); }
        }

        public GUIStyle horizontalScrollbar
        {
            get { return m_HorizontalScrollbar; }
            set { m_HorizontalScrollbar = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarThumb
        {
            get { return m_HorizontalScrollbarThumb; }
            set { m_HorizontalScrollbarThumb = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarLeftButton
        {
            get { return m_HorizontalScrollbarLeftButton; }
            set { m_HorizontalScrollbarLeftButton = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarRightButton
        {
            get { return m_HorizontalScrollbarRightButton; }
            set { m_HorizontalScrollbarRightButton = value; Apply(); }
        }

        public GUIStyle verticalScrollbar
        {
            get { return m_VerticalScrollbar; }
            set { m_VerticalScrollbar = value; Apply(); }
        }

        public GUIStyle verticalScrollbarThumb
        {
            get { return m_VerticalScrollbarThumb; }
            set { m_VerticalScrollbarThumb = value; Apply(); }
        }

        public GUIStyle verticalScrollbarUpButton
        {
            get { return m_VerticalScrollbarUpButton; }
            set { m_VerticalScrollbarUpButton = value; Apply(); }
        }

        public GUIStyle verticalScrollbarDownButton
        {
            get { return m_VerticalScrollbarDownButton; }
            set { m_VerticalScrollbarDownButton = value; Apply(); }
        }

        public GUIStyle scrollView
        {
            get { return m_ScrollView; }
            set { m_ScrollView = value; Apply(); }
        }

        public GUIStyle[] customStyles
        {
            get { return m_CustomStyles; }
            set { m_CustomStyles = value; Apply(); }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        internal static GUIStyle error
        {
            get
            {
                if (s_Error == null)
                    s_Error = new GUIStyle();
                return s_Error;
            }
        }

        internal void Apply()
        {
            if (m_CustomStyles == null)
                Debug.Log("The GUI skin has no custom style list; only its built-in styles are found by name.");
            BuildStyleCache();
        }

        void Register(ref GUIStyle slot, string key)
        {
            if (slot == null)
                slot = new GUIStyle();
            slot.name = key;
            m_Styles[key] = slot;
        }

        void BuildStyleCache()
        {
            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            Register(ref m_Box, "box");
            Register(ref m_Button, "button");
            Register(ref m_Toggle, "toggle");
            Register(ref m_Label, "label");
            Register(ref m_Window, "window");
            Register(ref m_TextField, "textfield");
            Register(ref m_TextArea, "textarea");
            Register(ref m_HorizontalSlider, "horizontalslider");
            Register(ref m_HorizontalSliderThumb, "horizontalsliderthumb");
            Register(ref m_VerticalSlider, "verticalslider");
            Register(ref m_VerticalSliderThumb, "verticalsliderthumb");
            Register(ref m_HorizontalScrollbar, "horizontalscrollbar");
            Register(ref m_HorizontalScrollbarThumb, "horizontalscrollbarthumb");
            Register(ref m_HorizontalScrollbarLeftButton, "horizontalscrollbarleftbutton");
            Register(ref m_HorizontalScrollbarRightButton, "horizontalscrollbarrightbutton");
            Register(ref m_VerticalScrollbar, "verticalscrollbar");
            Register(ref m_VerticalScrollbarThumb, "verticalscrollbarthumb");
            Register(ref m_VerticalScrollbarUpButton, "verticalscrollbarupbutton");
            Register(ref m_VerticalScrollbarDownButton, "verticalscrollbardownbutton");
            Register(ref m_ScrollView, "scrollview");
            if (m_CustomStyles != null)
            {
                foreach (GUIStyle style in m_CustomStyles)
                {
                    if (style != null)
                        m_Styles[style.name] = style;
                }
            }
            error.stretchHeight = true;
            error.normal.textColor = new Color(1, 0, 0, 1);
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("A style was looked up in a GUI skin that has been destroyed.");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            return m_Styles.TryGetValue(styleName, out style) ? style : null;
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Event current = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + (this != null ? name : string.Empty) + "' " +
                             (current != null ? current.type.ToString() : string.Empty));
            return error;
        }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleCache();
            return m_Styles.Values.GetEnumerator();
        }
    }
}
