using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // What a careless handler does from inside the event it is given (the first of the kind "acts"
    // names, or of any kind), once: switch off or destroy (later or at once) a component, switch off
    // or destroy its object, or add a receiver.
    public class Wrecker : MonoBehaviour, IPointerDownHandler, IPointerEnterHandler, IPointerExitHandler
    {
        public string label = "";
        public string action = "none";
        public string acts = "";
        public Behaviour victim;
        public GameObject target;

        public void OnPointerDown(PointerEventData eventData) { Hear("down"); }
        public void OnPointerEnter(PointerEventData eventData) { Hear("enter"); }
        public void OnPointerExit(PointerEventData eventData) { Hear("exit"); }

        void Hear(string message)
        {
            EventLog.Add(label + "." + message);
            if (acts.Length > 0 && acts != message)
                return;
            string act = action;
            action = "none";
            switch (act)
            {
            case "disable":
                victim.enabled = false;
                break;
            case "destroy":
                Destroy(target);
                break;
            case "destroyAtOnce":
                if (victim != null)
                    DestroyImmediate(victim);
                else
                    DestroyImmediate(target);
                break;
            case "deactivate":
                target.SetActive(false);
                break;
            case "add":
                target.AddComponent<EventRecorder>().label = "added";
                break;
            }
        }
    }

    // Logs "<label>.<event>" for the pointer events it gets; the label is its own field, so a call
    // on a destroyed recorder would still show.
    public class EventRecorder : MonoBehaviour, IPointerDownHandler, IPointerEnterHandler, IPointerExitHandler
    {
        public string label = "";

        public void OnPointerDown(PointerEventData eventData) { EventLog.Add(label + ".down"); }
        public void OnPointerEnter(PointerEventData eventData) { EventLog.Add(label + ".enter"); }
        public void OnPointerExit(PointerEventData eventData) { EventLog.Add(label + ".exit"); }
    }

    // A raycaster that logs its raycasts and, in its first, does its action to itself or to the
    // raycaster it names.
    public class WreckingRaycaster : BaseRaycaster
    {
        public string label = "";
        public string action = "none";
        public BaseRaycaster victim;

        public override Camera eventCamera
        {
            get { return null; }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            EventLog.Add(label);
            string act = action;
            action = "none";
            BaseRaycaster done = victim != null ? victim : this;
            if (act == "disable")
                done.enabled = false;
            else if (act == "destroyAtOnce")
                DestroyImmediate(done);
            else if (act == "deactivate")
                done.gameObject.SetActive(false);
        }
    }

    // The hover bookkeeping of the module base, driven directly.
    public class HoverProbe : BaseInputModule
    {
        public override void Process()
        {
        }

        public void Hover(PointerEventData pointer, GameObject target)
        {
            HandlePointerExitAndEnter(pointer, target);
        }
    }

    // A raycast filter that, the first time it is asked, destroys its target at once and lets the
    // point through.
    public class WreckingFilter : MonoBehaviour, ICanvasRaycastFilter
    {
        public GameObject target;
        bool done;

        public bool IsRaycastLocationValid(Vector2 sp, Camera eventCamera)
        {
            if (!done)
            {
                done = true;
                DestroyImmediate(target);
            }
            return true;
        }
    }
}
