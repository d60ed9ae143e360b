using System;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // The on/off control: a click or a submit flips it, its check mark fades in or out, and its
    // event reports the new state. In a group, turning it on turns the other members off.
    public class Toggle : Selectable, IPointerClickHandler, ISubmitHandler, ICanvasElement
    {
        public enum ToggleTransition
        {
            None = 0,
            Fade = 1
        }

        [Serializable]
        public class ToggleEvent : ZolvaEvent<bool>
        {
        }

        const float kFadeDuration = 0.1f;

        public ToggleTransition toggleTransition = ToggleTransition.Fade;
        public Graphic graphic;
        [SerializeField] ToggleGroup m_Group;
        public ToggleEvent onValueChanged = new ToggleEvent();
        [SerializeField] bool m_IsOn;

        protected Toggle()
        {
        }

        public ToggleGroup group
        {
            get { return m_Group; }
            set
            {
                ChangeGroup(value, true);
                ShowCheckmark(true);
            }
        }

        public bool isOn
        {
            get { return m_IsOn; }
            set { Set(value, true); }
        }

        public virtual void Rebuild(CanvasUpdate executing)
        {
        }

        Transform ICanvasElement.transform
        {
            get { return transform; }
        }

        bool ICanvasElement.IsDestroyed()
        {
            return IsDestroyed();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            ChangeGroup(m_Group, false);
            ShowCheckmark(true);
        }

        // Leaves the group without forgetting it, so enabling joins it again.
        protected override void OnDisable()
        {
            ChangeGroup(null, false);
            base.OnDisable();
        }

        protected override void Start()
        {
            ShowCheckmark(true);
        }

        public void ChangeGroup(ToggleGroup newGroup, bool assign)
        {
            ToggleGroup oldGroup = m_Group;
            if (m_Group != null)
                m_Group.RemoveToggle(this);
            if (assign)
                m_Group = newGroup;
            if (m_Group != null && IsActive())
                m_Group.AddToggle(this);
            if (newGroup != null && newGroup != oldGroup && isOn && IsActive())
                m_Group.ToggleTurnedOn(this);
        }

        public void Set(bool value)
        {
            Set(value, true);
        }

        // The event fires with the stored state, also when the group forced it back on: a click
        // on the only lit member of an exclusive group reports true.
        public void Set(bool value, bool sendCallback)
        {
            if (m_IsOn == value)
                return;
            m_IsOn = value;
            if (m_Group != null && IsActive())
            {
                if (m_IsOn || (!m_Group.AnyOn() && !m_Group.allowSwitchOff))
                {
                    m_IsOn = true;
                    m_Group.ToggleTurnedOn(this);
                }
            }
            ShowCheckmark(toggleTransition == ToggleTransition.None);
            if (sendCallback)
                onValueChanged.Invoke(m_IsOn);
        }

        public void ShowCheckmark(bool instant)
        {
            if (graphic == null)
                return;
            graphic.CrossFadeAlpha(m_IsOn ? 1f : 0f, instant ? 0f : kFadeDuration, true);
        }

        void FlipState()
        {
            if (!IsActive() || !IsInteractable())
                return;
            isOn = !m_IsOn;
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            FlipState();
        }

        public virtual void OnSubmit(BaseEventData eventData)
        {
            FlipState();
        }
    }
}
