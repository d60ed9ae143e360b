using System;
using System.Collections.Generic;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // Makes its toggles mutually exclusive: turning one on turns every other member off and,
    // unless switching off is allowed, the last one that is on cannot be turned off. Members
    // register from their enabling to their disabling, in that order, which is the order they are
    // turned off and searched in.
    public class ToggleGroup : UIBehaviour
    {
        [SerializeField] bool m_AllowSwitchOff = false;

        readonly List<Toggle> m_Toggles = new List<Toggle>();

        static Predicate<Toggle> s_IsOn;

        const string kNotAMember = "The toggle {0} is not a member of the toggle group {1}.";

        protected ToggleGroup()
        {
        }

        public bool allowSwitchOff
        {
            get { return m_AllowSwitchOff; }
            set { m_AllowSwitchOff = value; }
        }

        void CheckMember(Toggle toggle)
        {
            if (toggle == null || !m_Toggles.Contains(toggle))
                throw new ArgumentException(string.Format(kNotAMember, toggle, this));
        }

        // Every other member goes off, with its event, in list order.
        public void ToggleTurnedOn(Toggle toggle)
        {
            CheckMember(toggle);
            for (int i = 0; i < m_Toggles.Count; i++)
            {
                if (m_Toggles[i] == toggle)
                    continue;
                m_Toggles[i].isOn = false;
            }
        }

        public void RemoveToggle(Toggle toggle)
        {
            if (m_Toggles.Contains(toggle))
                m_Toggles.Remove(toggle);
        }

        public void AddToggle(Toggle toggle)
        {
            if (!m_Toggles.Contains(toggle))
                m_Toggles.Add(toggle);
        }

        public bool AnyOn()
        {
            if (s_IsOn == null)
                s_IsOn = IsOn;
            return m_Toggles.Find(s_IsOn) != null;
        }

        // The members that are on, in list order, read as the sequence is walked.
        public IEnumerable<Toggle> OnToggles()
        {
            for (int i = 0; i < m_Toggles.Count; i++)
            {
                if (m_Toggles[i].isOn)
                    yield return m_Toggles[i];
            }
        }

        // Turns every member off even where switching off is not allowed; the setting is kept.
        public void TurnAllOff()
        {
            bool oldAllowSwitchOff = m_AllowSwitchOff;
            m_AllowSwitchOff = true;
            for (int i = 0; i < m_Toggles.Count; i++)
                m_Toggles[i].isOn = false;
            m_AllowSwitchOff = oldAllowSwitchOff;
        }

        static bool IsOn(Toggle toggle)
        {
            return toggle.isOn;
        }
    }
}
