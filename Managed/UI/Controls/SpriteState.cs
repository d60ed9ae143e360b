using System;

namespace ZolvaEngine.UI
{
    // The sprites of a sprite-swap transition; the normal look shows the image's own sprite. No
    // equality of its own: setters compare it with the runtime's value equality, field by field.
    [Serializable]
    public struct SpriteState
    {
        [SerializeField] Sprite m_HighlightedSprite;
        [SerializeField] Sprite m_PressedSprite;
        [SerializeField] Sprite m_DisabledSprite;

        public Sprite highlightedSprite
        {
            get { return m_HighlightedSprite; }
            set { m_HighlightedSprite = value; }
        }

        public Sprite pressedSprite
        {
            get { return m_PressedSprite; }
            set { m_PressedSprite = value; }
        }

        public Sprite disabledSprite
        {
            get { return m_DisabledSprite; }
            set { m_DisabledSprite = value; }
        }
    }
}
