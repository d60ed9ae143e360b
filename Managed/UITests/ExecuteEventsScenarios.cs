using System;
using System.Collections.Generic;
using System.Reflection;
using ZolvaEngine;
using ZolvaEngine.Events;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class ExecuteEventsScenarios
    {
        static string NameOf(GameObject gameObject)
        {
            return gameObject == null ? "null" : gameObject.name;
        }

        static PointerEventData Pointer()
        {
            return new PointerEventData(null);
        }

        // The holder gets two recorders around a disabled one and a throwing one.
        public static void AddHandlers(GameObject holder)
        {
            holder.AddComponent<ClickRecorder>().label = "first";
            ClickRecorder disabled = holder.AddComponent<ClickRecorder>();
            disabled.label = "disabled";
            disabled.enabled = false;
            holder.AddComponent<ThrowingClickHandler>();
            holder.AddComponent<ClickRecorder>().label = "last";
        }

        public static void AddClickRecorder(GameObject holder, bool enabled)
        {
            holder.AddComponent<ClickRecorder>().enabled = enabled;
        }

        public static void AddNestedBubbler(GameObject holder, GameObject start)
        {
            holder.AddComponent<NestedBubbler>().start = start;
        }

        public static string Click(GameObject target)
        {
            bool handled = ExecuteEvents.Execute(target, Pointer(), ExecuteEvents.pointerClickHandler);
            return "handled=" + handled + " " + EventLog.Take();
        }

        public static string ClickWhileInactive(GameObject target)
        {
            target.SetActive(false);
            string text = Click(target);
            target.SetActive(true);
            return text;
        }

        // Base event data where the click handlers expect pointer data.
        public static string ClickWithBaseData(GameObject target)
        {
            bool handled = ExecuteEvents.Execute(target, new BaseEventData(null), ExecuteEvents.pointerClickHandler);
            return "handled=" + handled + " " + EventLog.Take();
        }

        public static string Bubble(GameObject root)
        {
            GameObject handledBy = ExecuteEvents.ExecuteHierarchy(root, Pointer(), ExecuteEvents.pointerClickHandler);
            return "handledBy=" + NameOf(handledBy) + " " + EventLog.Take();
        }

        public static string HandlerOf(GameObject root)
        {
            return NameOf(ExecuteEvents.GetEventHandler<IPointerClickHandler>(root)) + " canHandle=" +
                   (root != null && ExecuteEvents.CanHandleEvent<IPointerClickHandler>(root));
        }

        static void AddEntry(EventTrigger trigger, EventTriggerType kind, string label)
        {
            var entry = new EventTrigger.Entry();
            entry.eventID = kind;
            entry.callback.AddListener(data => EventLog.Add(label));
            trigger.triggers.Add(entry);
        }

        static string Send<T>(GameObject target, BaseEventData data, ExecuteEvents.EventFunction<T> function) where T : IEventSystemHandler
        {
            ExecuteEvents.Execute(target, data, function);
            return EventLog.Take();
        }

        // Entries run by kind in list order; a new entry reacts to clicks until its kind changes.
        public static string TriggerEntries(GameObject holder)
        {
            EventTrigger trigger = holder.AddComponent<EventTrigger>();
            AddEntry(trigger, EventTriggerType.PointerClick, "click1");
            AddEntry(trigger, EventTriggerType.PointerDown, "down");
            AddEntry(trigger, EventTriggerType.PointerClick, "click2");
            AddEntry(trigger, EventTriggerType.Select, "select");
            var fresh = new EventTrigger.Entry();
            fresh.callback.AddListener(data => EventLog.Add("fresh"));
            trigger.triggers.Add(fresh);

            string text = "click: " + Send(holder, Pointer(), ExecuteEvents.pointerClickHandler);
            text += " | down: " + Send(holder, Pointer(), ExecuteEvents.pointerDownHandler);
            text += " | select: " + Send(holder, new BaseEventData(null), ExecuteEvents.selectHandler);
            text += " | drag: " + Send(holder, Pointer(), ExecuteEvents.dragHandler);
            fresh.eventID = EventTriggerType.Drag;
            text += " | click: " + Send(holder, Pointer(), ExecuteEvents.pointerClickHandler);
            text += " | drag: " + Send(holder, Pointer(), ExecuteEvents.dragHandler);
            return text;
        }

        static FieldInfo Field(Type type, string name)
        {
            return type.GetField(name, BindingFlags.Instance | BindingFlags.NonPublic);
        }

        // A click entry whose callback holds one persistent call, as a loaded scene stores it, to a
        // listener method taking the event data.
        public static string TriggerPersistentCall(GameObject holder)
        {
            EventTrigger trigger = holder.AddComponent<EventTrigger>();
            TriggerListener listener = holder.AddComponent<TriggerListener>();
            var entry = new EventTrigger.Entry();
            var call = new PersistentCall();
            Field(typeof(PersistentCall), "m_Target").SetValue(call, listener);
            Field(typeof(PersistentCall), "m_MethodName").SetValue(call, "OnTriggered");
            object group = Field(typeof(ZolvaEventBase), "m_PersistentCalls").GetValue(entry.callback);
            ((List<PersistentCall>)Field(typeof(PersistentCallGroup), "m_Calls").GetValue(group)).Add(call);
            trigger.triggers.Add(entry);
            PointerEventData data = Pointer();
            data.pointerId = 7;
            return Send(holder, data, ExecuteEvents.pointerClickHandler);
        }

        // A callback that empties the list ends the walk there, without an index error.
        public static string TriggerEntriesRemovedDuringDispatch(GameObject holder)
        {
            EventTrigger trigger = holder.AddComponent<EventTrigger>();
            var clearing = new EventTrigger.Entry();
            clearing.callback.AddListener(data => { EventLog.Add("clear"); trigger.triggers.RemoveRange(1, trigger.triggers.Count - 1); });
            trigger.triggers.Add(clearing);
            AddEntry(trigger, EventTriggerType.PointerClick, "second");
            AddEntry(trigger, EventTriggerType.PointerClick, "third");
            string text = Send(holder, Pointer(), ExecuteEvents.pointerClickHandler);
            return text + " | left=" + trigger.triggers.Count;
        }
    }
}
