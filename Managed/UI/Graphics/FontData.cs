using System;

namespace ZolvaEngine.UI
{
    // A text's font settings, stored with the text. The properties store without side effects; the
    // text's own properties mark it dirty. Sizes read from a file are clamped to what a text may use.
    [Serializable]
    public class FontData : ISerializationCallbackReceiver
    {
        const int k_MaxStoredSize = 300;

        [SerializeField] Font m_Font;
        [SerializeField] int m_FontSize;
        [SerializeField] FontStyle m_FontStyle;
        [SerializeField] bool m_BestFit;
        [SerializeField] int m_BestFitMinSize;
        [SerializeField] int m_BestFitMaxSize;
        [SerializeField] TextAnchor m_Alignment;
        [SerializeField] bool m_RichText;
        [SerializeField] HorizontalWrapMode m_HorizontalOverflow;
        [SerializeField] VerticalWrapMode m_VerticalOverflow;
        [SerializeField] float m_LineSpacing;

        // The settings of a new text: 14 points, best fit between 10 and 40, upper left, rich text.
        public static FontData CreateDefault()
        {
            return new FontData
            {
                m_FontSize = 14,
                m_LineSpacing = 1f,
                m_FontStyle = FontStyle.Normal,
                m_BestFit = false,
                m_BestFitMinSize = 10,
                m_BestFitMaxSize = 40,
                m_Alignment = TextAnchor.UpperLeft,
                m_HorizontalOverflow = HorizontalWrapMode.Wrap,
                m_VerticalOverflow = VerticalWrapMode.Bounded,
                m_RichText = true
            };
        }

        public Font font
        {
            get { return m_Font; }
            set { m_Font = value; }
        }

        public int fontSize
        {
            get { return m_FontSize; }
            set { m_FontSize = value; }
        }

        public FontStyle fontStyle
        {
            get { return m_FontStyle; }
            set { m_FontStyle = value; }
        }

        public bool bestFit
        {
            get { return m_BestFit; }
            set { m_BestFit = value; }
        }

        public int bestFitMinSize
        {
            get { return m_BestFitMinSize; }
            set { m_BestFitMinSize = value; }
        }

        public int bestFitMaxSize
        {
            get { return m_BestFitMaxSize; }
            set { m_BestFitMaxSize = value; }
        }

        public TextAnchor alignment
        {
            get { return m_Alignment; }
            set { m_Alignment = value; }
        }

        public bool richText
        {
            get { return m_RichText; }
            set { m_RichText = value; }
        }

        public HorizontalWrapMode horizontalOverflow
        {
            get { return m_HorizontalOverflow; }
            set { m_HorizontalOverflow = value; }
        }

        public VerticalWrapMode verticalOverflow
        {
            get { return m_VerticalOverflow; }
            set { m_VerticalOverflow = value; }
        }

        public float lineSpacing
        {
            get { return m_LineSpacing; }
            set { m_LineSpacing = value; }
        }

        public void OnBeforeSerialize()
        {
        }

        public void OnAfterDeserialize()
        {
            m_FontSize = Mathf.Clamp(m_FontSize, 0, k_MaxStoredSize);
            m_BestFitMinSize = Mathf.Clamp(m_BestFitMinSize, 0, k_MaxStoredSize);
            m_BestFitMaxSize = Mathf.Clamp(m_BestFitMaxSize, 0, k_MaxStoredSize);
        }
    }
}
