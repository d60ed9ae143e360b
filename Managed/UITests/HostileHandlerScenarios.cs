using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // Event dispatch whose handlers destroy, switch off or add what the dispatch walks.
    public static class HostileHandlerScenarios
    {
        // The holder gets a wrecker and, after it, a recorder; the wrecker's action aims at
        // "next" (the recorder), "self" (the wrecker) or "object" (the holder).
        public static void AddWreckerBeforeRecorder(GameObject holder, string action, string aim)
        {
            Wrecker wrecker = holder.AddComponent<Wrecker>();
            EventRecorder recorder = holder.AddComponent<EventRecorder>();
            wrecker.label = "wrecker";
            recorder.label = "after";
            wrecker.action = action;
            wrecker.target = holder;
            wrecker.victim = aim == "next" ? recorder : aim == "self" ? (Behaviour)wrecker : null;
        }

        public static string PointerDown(GameObject target)
        {
            bool handled = ExecuteEvents.Execute(target, new PointerEventData(null), ExecuteEvents.pointerDownHandler);
            return "handled=" + handled + " " + EventLog.Take();
        }

        public static void SetFilterTarget(GameObject holder, GameObject target)
        {
            holder.GetComponent<WreckingFilter>().target = target;
        }

        public static void AddRecorder(GameObject holder)
        {
            holder.AddComponent<EventRecorder>().label = holder.name;
        }

        // Each object of the chain gets a recorder; the one named wrecks gets a wrecker in front,
        // doing the action to the object named victim on the event named acts.
        public static void AddHoverChain(GameObject leaf, GameObject mid, GameObject top, int wrecks, string action, int victim, string acts)
        {
            GameObject[] chain = { leaf, mid, top };
            for (int i = 0; i < chain.Length; ++i)
            {
                if (i == wrecks)
                {
                    Wrecker wrecker = chain[i].AddComponent<Wrecker>();
                    wrecker.label = chain[i].name + ".wrecker";
                    wrecker.action = action;
                    wrecker.acts = acts;
                    wrecker.target = chain[victim];
                }
                chain[i].AddComponent<EventRecorder>().label = chain[i].name;
            }
        }

        // The pointer moves from "from" (none when null) onto "to": the events, then what it hovers.
        public static string Hover(GameObject moduleHolder, GameObject from, GameObject to)
        {
            HoverProbe probe = moduleHolder.GetComponent<HoverProbe>();
            if (probe == null)
            {
                moduleHolder.AddComponent<EventSystem>();
                probe = moduleHolder.AddComponent<HoverProbe>();
            }
            var pointer = new PointerEventData(null);
            if (from != null)
            {
                probe.Hover(pointer, from);
                EventLog.Take();
            }
            probe.Hover(pointer, to);
            var hovered = new List<string>();
            foreach (GameObject gameObject in pointer.hovered)
                hovered.Add(gameObject == null ? "destroyed" : gameObject.name);
            return EventLog.Take() + " | hovered " + (hovered.Count == 0 ? "-" : string.Join(" ", hovered.ToArray()));
        }

        // Three raycasters on the holders, in order; the first does the action to itself or, when
        // aimed at "next", to the second. Then one raycast of every raycaster, twice.
        public static string RaycastAll(GameObject systemHolder, GameObject first, GameObject second, GameObject third, string action, string aim)
        {
            GameObject[] holders = { first, second, third };
            var raycasters = new WreckingRaycaster[holders.Length];
            for (int i = 0; i < holders.Length; ++i)
            {
                raycasters[i] = holders[i].AddComponent<WreckingRaycaster>();
                raycasters[i].label = holders[i].name;
            }
            raycasters[0].action = action;
            raycasters[0].victim = aim == "next" ? raycasters[1] : null;
            EventSystem system = systemHolder.AddComponent<EventSystem>();
            var data = new PointerEventData(system);
            var results = new List<RaycastResult>();
            system.RaycastAll(data, results);
            string once = EventLog.Take();
            system.RaycastAll(data, results);
            return once + " | " + EventLog.Take();
        }
    }
}
