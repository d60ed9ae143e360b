using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // Lines in the order they were added, taken all at once.
    public sealed class LineLog
    {
        readonly List<string> m_Lines = new List<string>();

        public void Add(string line)
        {
            m_Lines.Add(line);
        }

        // The lines joined by spaces, then forgotten; "-" when there were none.
        public string Take()
        {
            string text = m_Lines.Count == 0 ? "-" : string.Join(" ", m_Lines.ToArray());
            m_Lines.Clear();
            return text;
        }
    }

    // What the event system's modules and receivers saw, one word per call, in order.
    public static class EventLog
    {
        static readonly LineLog s_Log = new LineLog();

        public static void Add(string line)
        {
            s_Log.Add(line);
        }

        // "-" when nothing was seen.
        public static string Take()
        {
            return s_Log.Take();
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
