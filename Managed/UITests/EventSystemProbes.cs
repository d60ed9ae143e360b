using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // What the event system's modules and receivers saw, one word per call, in order.
    public static class EventLog
    {
        static readonly List<string> s_Lines = new List<string>();

        public static void Add(string line)
        {
            s_Lines.Add(line);
        }

        // "-" when nothing was seen.
        public static string Take()
        {
            string text = s_Lines.Count == 0 ? "-" : string.Join(" ", s_Lines.ToArray());
            s_Lines.Clear();
            return text;
        }
    }

    // An input module whose answers the scenario sets and whose calls land in the log.
    public class RecordingModule : BaseInputModule
    {
        public string label = "";
        public bool supported = true;
        public bool wantsActivation;

        public override bool IsModuleSupported()
        {
            return supported;
        }

        public override bool ShouldActivateModule()
        {
            EventLog.Add(label + ".should");
            return wantsActivation;
        }

        public override void UpdateModule()
        {
            EventLog.Add(label + ".update");
        }

        public override void ActivateModule()
        {
            EventLog.Add(label + ".activate");
        }

        public override void DeactivateModule()
        {
            EventLog.Add(label + ".deactivate");
        }

        public override void Process()
        {
            EventLog.Add(label + ".process");
        }

        // Over an object for the left mouse button only.
        public override bool IsPointerOverGameObject(int pointerId)
        {
            return pointerId == -1;
        }
    }

    public class SelectRecorder : MonoBehaviour, ISelectHandler, IDeselectHandler
    {
        public void OnSelect(BaseEventData eventData)
        {
            EventLog.Add(name + ".select");
        }

        public void OnDeselect(BaseEventData eventData)
        {
            EventLog.Add(name + ".deselect");
        }
    }

    // Selects another object from its select handler, through the event data.
    public class Reselector : MonoBehaviour, ISelectHandler
    {
        public GameObject other;

        public void OnSelect(BaseEventData eventData)
        {
            EventLog.Add(name + ".select");
            eventData.selectedObject = other;
            EventLog.Add("guard=" + EventSystem.current.alreadySelecting);
        }
    }

    // The engine messages a UI component receives through the base class's handlers.
    public class MessageProbe : UIBehaviour
    {
        protected override void Awake()
        {
            EventLog.Add("Awake");
        }

        protected override void OnEnable()
        {
            EventLog.Add("OnEnable");
        }

        protected override void OnDisable()
        {
            EventLog.Add("OnDisable");
        }

        protected override void OnDestroy()
        {
            EventLog.Add("OnDestroy");
        }

        protected override void OnBeforeTransformParentChanged()
        {
            EventLog.Add("OnBeforeTransformParentChanged");
        }

        protected override void OnTransformParentChanged()
        {
            EventLog.Add("OnTransformParentChanged");
        }
    }
}
