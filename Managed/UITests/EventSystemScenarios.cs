using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class EventSystemScenarios
    {
        public static void AddEventSystem(GameObject holder)
        {
            holder.AddComponent<EventSystem>();
        }

        public static void AddModule(GameObject holder, string label, bool supported, bool wantsActivation)
        {
            RecordingModule module = holder.AddComponent<RecordingModule>();
            module.label = label;
            module.supported = supported;
            module.wantsActivation = wantsActivation;
        }

        public static void SetWantsActivation(GameObject holder, string label, bool wantsActivation)
        {
            foreach (RecordingModule module in holder.GetComponents<RecordingModule>())
            {
                if (module.label == label)
                    module.wantsActivation = wantsActivation;
            }
        }

        public static void SetEnabled(GameObject holder, bool enabled)
        {
            holder.GetComponent<EventSystem>().enabled = enabled;
        }

        // Whether the holder's event system is the current one, and its current module.
        public static string State(GameObject holder)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            var module = eventSystem.currentInputModule as RecordingModule;
            return "current=" + (EventSystem.current == eventSystem) + " module=" + (module != null ? module.label : "none");
        }

        // The answers for the left mouse button and for finger 3.
        public static string PointerOver(GameObject holder)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            return "left=" + eventSystem.IsPointerOverGameObject() + " finger=" + eventSystem.IsPointerOverGameObject(3);
        }

        public static string Take()
        {
            return EventLog.Take();
        }

        static string Select(EventSystem eventSystem, GameObject selected)
        {
            eventSystem.SetSelectedGameObject(selected);
            return EventLog.Take();
        }

        // Selecting the selection again sends nothing; another object gets select after the old
        // selection's deselect.
        public static string SelectionEvents(GameObject holder, GameObject a, GameObject b)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            string text = Select(eventSystem, a) + " | " + Select(eventSystem, a) + " | " + Select(eventSystem, b) + " | " + Select(eventSystem, null);
            return text + " | selected=" + (eventSystem.currentSelectedGameObject == null ? "null" : eventSystem.currentSelectedGameObject.name);
        }

        public static void SetReselectTarget(GameObject reselector, GameObject other)
        {
            reselector.GetComponent<Reselector>().other = other;
        }

        public static string ReentrantSelection(GameObject holder, GameObject reselector)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            string text = Select(eventSystem, reselector);
            return text + " | selected=" + eventSystem.currentSelectedGameObject.name + " guard=" + eventSystem.alreadySelecting;
        }

        // The destroyed selection stays referenced and compares equal to null.
        public static string DestroyedSelection(GameObject holder, GameObject selected)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            eventSystem.SetSelectedGameObject(selected);
            Object.DestroyImmediate(selected);
            GameObject kept = eventSystem.currentSelectedGameObject;
            return "equalsNull=" + (kept == null) + " referenced=" + !ReferenceEquals(kept, null);
        }

        // Activity along the probe's enabled flag and its parent's activity, then after destruction.
        public static string Activity(GameObject probeHolder, GameObject parent)
        {
            MessageProbe probe = probeHolder.GetComponent<MessageProbe>();
            string text = "active=" + probe.IsActive();
            probe.enabled = false;
            text += " disabled=" + probe.IsActive();
            probe.enabled = true;
            parent.SetActive(false);
            text += " inactiveParent=" + probe.IsActive();
            parent.SetActive(true);
            text += " reactivated=" + probe.IsActive() + " destroyed=" + probe.IsDestroyed();
            Object.DestroyImmediate(probe);
            text += "/" + probe.IsDestroyed();
            EventLog.Take();
            return text;
        }
    }
}
