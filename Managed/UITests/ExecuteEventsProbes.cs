using System;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // Logs "<object>.<label>" for each click it receives.
    public class ClickRecorder : MonoBehaviour, IPointerClickHandler
    {
        public string label = "click";

        public void OnPointerClick(PointerEventData eventData)
        {
            EventLog.Add(name + "." + label);
        }
    }

    // The target of an event trigger's stored call.
    public class TriggerListener : MonoBehaviour
    {
        public void OnTriggered(BaseEventData eventData)
        {
            EventLog.Add(name + ".triggered " + (eventData as PointerEventData).pointerId);
        }
    }

    public class ThrowingClickHandler : MonoBehaviour, IPointerClickHandler
    {
        public void OnPointerClick(PointerEventData eventData)
        {
            EventLog.Add(name + ".throws");
            throw new InvalidOperationException("The click handler failed.");
        }
    }

    // Bubbles a click of its own from another object while it handles one.
    public class NestedBubbler : MonoBehaviour, IPointerClickHandler
    {
        public GameObject start;

        public void OnPointerClick(PointerEventData eventData)
        {
            GameObject inner = ExecuteEvents.ExecuteHierarchy(start, eventData, ExecuteEvents.pointerClickHandler);
            EventLog.Add(name + ".nested->" + (inner == null ? "null" : inner.name));
        }
    }
}
