using System;
using System.Collections;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // The clickable control: fires its click event when clicked with the left pointer button or
    // submitted while selected. The game wires its buttons to its screens through the event's
    // persistent listeners.
    public class Button : Selectable, IPointerClickHandler, ISubmitHandler
    {
        [Serializable]
        public class ButtonClickedEvent : ZolvaEvent
        {
        }

        [SerializeField] ButtonClickedEvent m_OnClick = new ButtonClickedEvent();

        protected Button()
        {
        }

        public ButtonClickedEvent onClick
        {
            get { return m_OnClick; }
            set { m_OnClick = value; }
        }

        void Press()
        {
            if (!IsActive() || !IsInteractable())
                return;
            m_OnClick.Invoke();
        }

        // Whether the press and release met over this button is the input module's decision; the
        // button only checks the pointer button and its own activity.
        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            Press();
        }

        // The pressed look for the fade, then the stored state's look again; the stored state
        // itself does not change. A listener may have switched the button off meanwhile.
        public virtual void OnSubmit(BaseEventData eventData)
        {
            Press();
            if (!IsActive() || !IsInteractable())
                return;
            DoStateTransition(SelectionState.Pressed, false);
            StartCoroutine(OnFinishSubmit());
        }

        // One step a frame on unscaled time; the first step already counts its frame.
        IEnumerator OnFinishSubmit()
        {
            float fadeTime = colors.fadeDuration;
            float elapsedTime = 0f;
            while (elapsedTime < fadeTime)
            {
                elapsedTime += Time.unscaledDeltaTime;
                yield return null;
            }
            DoStateTransition(currentSelectionState, false);
        }
    }
}
