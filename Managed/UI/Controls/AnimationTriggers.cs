using System;

namespace ZolvaEngine.UI
{
    // The animator trigger parameters an animation transition fires, one per look.
    [Serializable]
    public class AnimationTriggers
    {
        const string kDefaultNormalTrigger = "Normal";
        const string kDefaultHighlightedTrigger = "Highlighted";
        const string kDefaultPressedTrigger = "Pressed";
        const string kDefaultDisabledTrigger = "Disabled";

        [SerializeField] string m_NormalTrigger = kDefaultNormalTrigger;
        [SerializeField] string m_HighlightedTrigger = kDefaultHighlightedTrigger;
        [SerializeField] string m_PressedTrigger = kDefaultPressedTrigger;
        [SerializeField] string m_DisabledTrigger = kDefaultDisabledTrigger;

        public string normalTrigger
        {
            get { return m_NormalTrigger; }
            set { m_NormalTrigger = value; }
        }

        public string highlightedTrigger
        {
            get { return m_HighlightedTrigger; }
            set { m_HighlightedTrigger = value; }
        }

        public string pressedTrigger
        {
            get { return m_PressedTrigger; }
            set { m_PressedTrigger = value; }
        }

        public string disabledTrigger
        {
            get { return m_DisabledTrigger; }
            set { m_DisabledTrigger = value; }
        }
    }
}
