using System;

namespace ZolvaEngine.UI
{
    // The tints of a colour-tint transition, one per look, with a multiplier applied to the whole
    // colour (alpha included) and the fade's length in unscaled seconds. No equality of its own:
    // setters compare it with the runtime's value equality, field by field.
    [Serializable]
    public struct ColorBlock
    {
        [SerializeField] Color m_NormalColor;
        [SerializeField] Color m_HighlightedColor;
        [SerializeField] Color m_PressedColor;
        [SerializeField] Color m_DisabledColor;
        [SerializeField] float m_ColorMultiplier;
        [SerializeField] float m_FadeDuration;

        public Color normalColor
        {
            get { return m_NormalColor; }
            set { m_NormalColor = value; }
        }

        public Color highlightedColor
        {
            get { return m_HighlightedColor; }
            set { m_HighlightedColor = value; }
        }

        public Color pressedColor
        {
            get { return m_PressedColor; }
            set { m_PressedColor = value; }
        }

        public Color disabledColor
        {
            get { return m_DisabledColor; }
            set { m_DisabledColor = value; }
        }

        public float colorMultiplier
        {
            get { return m_ColorMultiplier; }
            set { m_ColorMultiplier = value; }
        }

        public float fadeDuration
        {
            get { return m_FadeDuration; }
            set { m_FadeDuration = value; }
        }

        // Made from 8-bit colours divided by 255.
        public static ColorBlock defaultColorBlock
        {
            get
            {
                var c = new ColorBlock();
                c.m_NormalColor = new Color32(255, 255, 255, 255);
                c.m_HighlightedColor = new Color32(245, 245, 245, 255);
                c.m_PressedColor = new Color32(200, 200, 200, 255);
                c.m_DisabledColor = new Color32(200, 200, 200, 128);
                c.m_ColorMultiplier = 1.0f;
                c.m_FadeDuration = 0.1f;
                return c;
            }
        }
    }
}
