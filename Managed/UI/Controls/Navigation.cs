using System;

namespace ZolvaEngine.UI
{
    // How a selectable hands the selection on when it is moved: not at all, by a geometric search
    // along one or both axes, or to the four neighbours it names. No equality of its own: setters
    // compare it with the runtime's value equality, field by field.
    [Serializable]
    public struct Navigation
    {
        // Bit 1 searches horizontally, bit 2 vertically.
        [Flags]
        public enum Mode
        {
            None = 0,
            Horizontal = 1,
            Vertical = 2,
            Automatic = 3,
            Explicit = 4
        }

        [SerializeField] Mode m_Mode;
        [SerializeField] Selectable m_SelectOnUp;
        [SerializeField] Selectable m_SelectOnDown;
        [SerializeField] Selectable m_SelectOnLeft;
        [SerializeField] Selectable m_SelectOnRight;

        public Mode mode
        {
            get { return m_Mode; }
            set { m_Mode = value; }
        }

        // The four neighbours are used only in explicit mode.
        public Selectable selectOnUp
        {
            get { return m_SelectOnUp; }
            set { m_SelectOnUp = value; }
        }

        public Selectable selectOnDown
        {
            get { return m_SelectOnDown; }
            set { m_SelectOnDown = value; }
        }

        public Selectable selectOnLeft
        {
            get { return m_SelectOnLeft; }
            set { m_SelectOnLeft = value; }
        }

        public Selectable selectOnRight
        {
            get { return m_SelectOnRight; }
            set { m_SelectOnRight = value; }
        }

        public static Navigation defaultNavigation
        {
            get
            {
                var defaultNav = new Navigation();
                defaultNav.m_Mode = Mode.Automatic;
                return defaultNav;
            }
        }
    }
}
