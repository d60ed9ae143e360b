using System.Text;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class InputModuleScenarios
    {
        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        public static string Direction(float x, float y, float deadZone)
        {
            return ModuleHelpersProbe.Direction(x, y, deadZone).ToString();
        }

        public static string DefaultDirection(float x, float y)
        {
            return ModuleHelpersProbe.DefaultDirection(x, y).ToString();
        }

        public static string CommonRoot(GameObject g1, GameObject g2)
        {
            return NameOf(ModuleHelpersProbe.CommonRoot(g1, g2));
        }

        static EventSystem EventSystemOf(GameObject holder)
        {
            EventSystem eventSystem = holder.GetComponent<EventSystem>();
            return eventSystem != null ? eventSystem : holder.AddComponent<EventSystem>();
        }

        // The modules go on the event system's game object, after it.
        public static void AddStandalone(GameObject holder, bool allowActivationOnMobileDevice)
        {
            EventSystemOf(holder);
            holder.AddComponent<StandaloneProbe>().allowActivationOnMobileDevice = allowActivationOnMobileDevice;
        }

        public static void AddTouch(GameObject holder)
        {
            EventSystemOf(holder);
            holder.AddComponent<TouchProbe>();
        }

        public static void AddRecordingModule(GameObject holder, string label, bool wantsActivation)
        {
            EventSystemOf(holder);
            EventSystemScenarios.AddModule(holder, label, true, wantsActivation);
        }

        // The target is hit inside the rectangle (engine pixels), behind the targets added before.
        public static void AddTarget(GameObject raycasterHolder, GameObject target, float x, float y, float width, float height)
        {
            RectRaycaster raycaster = raycasterHolder.GetComponent<RectRaycaster>();
            if (raycaster == null)
                raycaster = raycasterHolder.AddComponent<RectRaycaster>();
            raycaster.Add(target, new Rect(x, y, width, height));
        }

        public static void UseMoves(GameObject target)
        {
            target.GetComponent<NavigationRecorder>().useMoves = true;
        }

        public static string CurrentModule(GameObject holder)
        {
            BaseInputModule module = EventSystemOf(holder).currentInputModule;
            if (module == null)
                return "none";
            RecordingModule recording = module as RecordingModule;
            return recording != null ? recording.label : module.GetType().Name;
        }

        public static void Select(GameObject holder, GameObject target)
        {
            EventSystemOf(holder).SetSelectedGameObject(target);
        }

        public static void SetFirstSelected(GameObject holder, GameObject target)
        {
            EventSystemOf(holder).firstSelectedGameObject = target;
        }

        public static string Selected(GameObject holder)
        {
            return NameOf(EventSystemOf(holder).currentSelectedGameObject);
        }

        public static void SetEventSystemEnabled(GameObject holder, bool enabled)
        {
            EventSystemOf(holder).enabled = enabled;
        }

        static string Describe(PointerEventData data)
        {
            if (data == null)
                return "none";
            var text = new StringBuilder();
            text.Append("enter=").Append(NameOf(data.pointerEnter)).Append(" hovered=");
            for (int i = 0; i < data.hovered.Count; i++)
                text.Append(i == 0 ? "" : ",").Append(NameOf(data.hovered[i]));
            text.Append(" delta=").Append(data.delta).Append(" press=").Append(NameOf(data.pointerPress));
            return text.ToString();
        }

        // The standalone module's data of one mouse button: "none" without it, else what it is
        // over and hovers, its delta and its press.
        public static string MousePointer(GameObject holder, int pointerId)
        {
            return Describe(holder.GetComponent<StandaloneProbe>().Pointer(pointerId));
        }

        // The touch module's data of every live finger, as for a mouse button, joined by " | ";
        // "none" without fingers.
        public static string TouchPointers(GameObject holder)
        {
            var text = new StringBuilder();
            foreach (PointerEventData data in holder.GetComponent<TouchProbe>().Pointers())
                text.Append(text.Length == 0 ? "" : " | ").Append(Describe(data));
            return text.Length == 0 ? "none" : text.ToString();
        }
    }
}
