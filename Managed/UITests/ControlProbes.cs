using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    // The graphic the controls tint: a plain image without a sprite.
    public class TargetImage : Image
    {
    }

    // A selectable whose flags a scenario sets directly and whose transitions land in the log.
    public class TestSelectable : Selectable
    {
        public bool logTransitions;

        public string state
        {
            get { return currentSelectionState.ToString(); }
        }

        public void SetFlags(bool inside, bool down, bool selected)
        {
            isPointerInside = inside;
            isPointerDown = down;
            hasSelection = selected;
        }

        public void Evaluate(BaseEventData eventData)
        {
            EvaluateAndTransitionToSelectionState(eventData);
        }

        protected override void DoStateTransition(SelectionState state, bool instant)
        {
            if (logTransitions)
                EventLog.Add(state + (instant ? "!" : ""));
            base.DoStateTransition(state, instant);
        }
    }

    // A button whose transitions land in the log; "!" marks an instant one.
    public class TestButton : Button
    {
        protected override void DoStateTransition(SelectionState state, bool instant)
        {
            EventLog.Add(state + (instant ? "!" : ""));
            base.DoStateTransition(state, instant);
        }
    }

    // A toggle that logs every value its event reports as "name value".
    public class LoggedToggle : Toggle
    {
        protected override void Awake()
        {
            base.Awake();
            onValueChanged.AddListener(LogValue);
        }

        void LogValue(bool value)
        {
            EventLog.Add(name + " " + value);
        }
    }

    public class TestToggleGroup : ToggleGroup
    {
    }
}
