using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.Events;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    [Serializable]
    public class FloatEvent : ZolvaEvent<float>
    {
    }

    [Serializable]
    public class PairEvent : ZolvaEvent<string, string>
    {
    }

    [Serializable]
    public class QuadEvent : ZolvaEvent<string, string, string, string>
    {
    }

    // Counts the method lookups of its stored listeners in the event-argument mode.
    [Serializable]
    public class CountingEvent : ZolvaEvent<float>
    {
        public static int lookups;

        protected override MethodInfo FindMethodWithEventArguments(string name, object targetObj)
        {
            ++lookups;
            return base.FindMethodWithEventArguments(name, targetObj);
        }
    }

    // A behaviour whose event is stored with it.
    public class EventHolder : MonoBehaviour
    {
        public CountingEvent onValue = new CountingEvent();

        void Heard(float value)
        {
            EventCalls.log.Append("heard(" + value + ") ");
        }
    }

    public class BaseReceiver : MonoBehaviour
    {
        void OnlyInBase()
        {
            EventCalls.log.Append("base.OnlyInBase ");
        }

        public void Shown()
        {
            EventCalls.log.Append("base.Shown ");
        }

        public void Shown(int value)
        {
            EventCalls.log.Append("base.Shown(" + value + ") ");
        }
    }

    public class Receiver : BaseReceiver
    {
        public string label = "r";

        public new void Shown()
        {
            EventCalls.log.Append(label + ".Shown ");
        }

        void Plain()
        {
            EventCalls.log.Append(label + ".Plain ");
        }

        void TakeInt(int value)
        {
            EventCalls.log.Append(label + ".TakeInt(" + value + ") ");
        }

        void TakeFloat(float value)
        {
            EventCalls.log.Append(label + ".TakeFloat(" + value + ") ");
        }

        void TakeString(string value)
        {
            EventCalls.log.Append(label + ".TakeString(" + (value ?? "null") + ") ");
        }

        void TakeBool(bool value)
        {
            EventCalls.log.Append(label + ".TakeBool(" + value + ") ");
        }

        void TakeReceiver(Receiver value)
        {
            EventCalls.log.Append(label + ".TakeReceiver(" + (value == null ? "null" : value.label) + ") ");
        }

        void TakeObject(Object value)
        {
            EventCalls.log.Append(label + ".TakeObject(" + (ReferenceEquals(value, null) ? "null" : "object") + ") ");
        }

        void TakePair(string a, string b)
        {
            EventCalls.log.Append(label + ".TakePair(" + a + "," + b + ") ");
        }

        void TakeFour(string a, string b, string c, string d)
        {
            EventCalls.log.Append(label + ".TakeFour(" + a + b + c + d + ") ");
        }

        static void Static()
        {
            EventCalls.log.Append("static ");
        }
    }

    public static class EventCalls
    {
        public static StringBuilder log = new StringBuilder();

        static string Drain()
        {
            string text = log.ToString().TrimEnd();
            log.Length = 0;
            return text;
        }

        static void Set(object target, string field, object value)
        {
            target.GetType().GetField(field, BindingFlags.Instance | BindingFlags.NonPublic).SetValue(target, value);
        }

        static object Get(Type type, object target, string field)
        {
            return type.GetField(field, BindingFlags.Instance | BindingFlags.NonPublic).GetValue(target);
        }

        // A stored listener as scene data gives it.
        static PersistentCall Stored(Object target, string method, int mode, ArgumentCache arguments = null, int callState = 2)
        {
            PersistentCall call = new PersistentCall();
            Set(call, "m_Target", target);
            Set(call, "m_MethodName", method);
            Set(call, "m_Mode", (PersistentListenerMode)mode);
            Set(call, "m_CallState", (ZolvaEventCallState)callState);
            if (arguments != null)
                Set(call, "m_Arguments", arguments);
            return call;
        }

        static ArgumentCache Arguments(int i = 0, float f = 0f, string s = null, bool b = false, Object o = null, string typeName = null)
        {
            ArgumentCache arguments = new ArgumentCache();
            Set(arguments, "m_IntArgument", i);
            Set(arguments, "m_FloatArgument", f);
            Set(arguments, "m_StringArgument", s);
            Set(arguments, "m_BoolArgument", b);
            Set(arguments, "m_ObjectArgument", o);
            Set(arguments, "m_ObjectArgumentTypeName", typeName);
            return arguments;
        }

        static void Store(ZolvaEventBase theEvent, params PersistentCall[] calls)
        {
            PersistentCallGroup group = (PersistentCallGroup)Get(typeof(ZolvaEventBase), theEvent, "m_PersistentCalls");
            ((List<PersistentCall>)Get(typeof(PersistentCallGroup), group, "m_Calls")).AddRange(calls);
        }

        static int Executing(ZolvaEventBase theEvent)
        {
            object calls = Get(typeof(ZolvaEventBase), theEvent, "m_Calls");
            return ((List<BaseInvokableCall>)Get(typeof(InvokableCallList), calls, "m_ExecutingCalls")).Count;
        }

        static Receiver Named(Receiver receiver, string label)
        {
            receiver.label = label;
            return receiver;
        }

        public static string StoredThenRuntime(Receiver a, Receiver b)
        {
            Named(a, "a");
            Named(b, "b");
            ZolvaEvent click = new ZolvaEvent();
            Store(click, Stored(a, "TakeInt", 3, Arguments(i: 3)), Stored(b, "Plain", 1), Stored(a, "TakeString", 5, Arguments(s: "hi")));
            click.AddListener(() => log.Append("runtime1 "));
            click.AddListener(() => log.Append("runtime2 "));
            click.Invoke();
            return Drain();
        }

        public static string ModesOnAFloatEvent(Receiver a)
        {
            Named(a, "a");
            FloatEvent changed = new FloatEvent();
            Store(changed,
                Stored(a, "TakeInt", 3, Arguments(i: 3)),
                Stored(a, "Plain", 1),
                Stored(a, "TakeFloat", 0),
                Stored(a, "TakeInt", 0),       // no TakeInt(float): skipped
                Stored(a, "TakeFloat", 4, Arguments(f: 0.25f)),
                Stored(a, "TakeBool", 6, Arguments(b: true)),
                Stored(a, "TakeString", 5, Arguments(s: null)));
            changed.Invoke(2.5f);
            return Drain();
        }

        public static string BaseAndHiddenMethods(Receiver a)
        {
            Named(a, "a");
            ZolvaEvent click = new ZolvaEvent();
            Store(click, Stored(a, "OnlyInBase", 1), Stored(a, "Shown", 1), Stored(a, "Shown", 3, Arguments(i: 7)), Stored(a, "Static", 1));
            click.Invoke();
            return Drain();
        }

        public static ZolvaEvent StoreTwo(Receiver before, Receiver after)
        {
            Named(before, "before");
            Named(after, "after");
            ZolvaEvent click = new ZolvaEvent();
            Store(click, Stored(before, "Plain", 1), Stored(after, "Plain", 1));
            return click;
        }

        public static string InvokeClick(ZolvaEvent click)
        {
            click.Invoke();
            return Drain();
        }

        public static string ObjectArguments(Receiver a, Receiver other, GameObject notAReceiver)
        {
            Named(a, "a");
            Named(other, "other");
            const string receiverType = "BindingsTests.Receiver, BindingsTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
            ArgumentCache right = Arguments(o: other, typeName: receiverType);
            ArgumentCache wrong = Arguments(o: notAReceiver, typeName: receiverType);
            ArgumentCache unknown = Arguments(o: notAReceiver, typeName: "NoSuchType, NoSuchAssembly");
            right.OnAfterDeserialize();
            ZolvaEvent click = new ZolvaEvent();
            Store(click, Stored(a, "TakeReceiver", 2, right), Stored(a, "TakeReceiver", 2, wrong), Stored(a, "TakeObject", 2, unknown),
                Stored(a, "TakeObject", 2, Arguments()));
            click.Invoke();
            return right.objectArgumentTypeName + " | " + Drain();
        }

        public static string ListenersChangedFromInsideAListener()
        {
            FloatEvent changed = new FloatEvent();
            ZolvaAction<float> late = v => log.Append("late(" + v + ") ");
            ZolvaAction<float> doomed = v => log.Append("doomed(" + v + ") ");
            bool first = true;
            changed.AddListener(v =>
            {
                log.Append("first(" + v + ") ");
                if (first)
                {
                    changed.AddListener(late);
                    changed.RemoveListener(doomed);
                    first = false;
                }
            });
            changed.AddListener(doomed);
            changed.AddListener(doomed);
            changed.Invoke(1f);
            changed.Invoke(2f);
            return Drain();
        }

        public static string RemoveListenerTakesEveryCopy()
        {
            ZolvaEvent click = new ZolvaEvent();
            ZolvaAction twice = () => log.Append("twice ");
            click.AddListener(twice);
            click.AddListener(() => log.Append("other "));
            click.AddListener(twice);
            click.RemoveListener(twice);
            click.Invoke();
            return Drain();
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string InvokeErrors(Receiver a)
        {
            MethodInfo takeFloat = typeof(Receiver).GetMethod("TakeFloat", BindingFlags.Instance | BindingFlags.NonPublic);
            InvokableCall<float> call = new InvokableCall<float>(a, takeFloat);
            InvokableCall<string, string> pair = new InvokableCall<string, string>(a, typeof(Receiver).GetMethod("TakePair", BindingFlags.Instance | BindingFlags.NonPublic));
            ZolvaEvent<float> nullListener = new FloatEvent();
            nullListener.AddListener(null);
            return string.Join(" ", new string[] {
                Raised(() => call.Invoke(new object[0])),
                Raised(() => call.Invoke(new object[] { 1f, 2f })),
                Raised(() => call.Invoke(new object[] { null })),
                Raised(() => call.Invoke(null)),
                Raised(() => call.Invoke(new object[] { "text" })),
                Raised(() => pair.Invoke(new object[] { "x", 3 })),
                Raised(() => new InvokableCall<float>(null, takeFloat)),
                Raised(() => new InvokableCall<float>(a, null)),
                Raised(() => nullListener.Invoke(1f)),
            }) + " | " + Drain();
        }

        public static string SkippedCalls(Receiver a)
        {
            Named(a, "a");
            ZolvaEvent click = new ZolvaEvent();
            Store(click, Stored(a, "Plain", 1, null, 0), Stored(a, "Plain", 7), Stored(a, "Plain", -1), Stored(a, "", 1), Stored(null, "Plain", 1),
                Stored(a, "Missing", 1), Stored(a, "Plain", 1, null, 1));
            click.Invoke();
            return Drain();
        }

        public static string ExceptionEndsTheInvocation()
        {
            ZolvaEvent click = new ZolvaEvent();
            bool raise = true;
            click.AddListener(() => log.Append("one "));
            click.AddListener(() => { if (raise) throw new InvalidOperationException("listener failed"); });
            click.AddListener(() => log.Append("three "));
            string first;
            try
            {
                click.Invoke();
                first = "no exception";
            }
            catch (InvalidOperationException e)
            {
                first = e.Message + " " + Executing(click);
            }
            first += " " + Drain();
            raise = false;
            click.Invoke();
            return first + " | " + Drain() + " " + Executing(click);
        }

        public static string NestedInvocation(Receiver a)
        {
            Named(a, "a");
            FloatEvent changed = new FloatEvent();
            Store(changed, Stored(a, "TakeFloat", 0));
            int depth = 0;
            changed.AddListener(v =>
            {
                log.Append("raise(" + v + ") ");
                if (depth++ == 0)
                    changed.Invoke(v + 10f);
            });
            changed.AddListener(v => log.Append("last(" + v + ") "));
            changed.Invoke(1f);
            string text = Drain() + " " + Executing(changed);
            changed.Invoke(5f);
            return text + " | " + Drain();
        }

        public static string ManyArguments(Receiver a)
        {
            Named(a, "a");
            PairEvent pair = new PairEvent();
            Store(pair, Stored(a, "TakePair", 0), Stored(a, "TakeString", 5, Arguments(s: "s")));
            pair.Invoke("x", "y");
            QuadEvent quad = new QuadEvent();
            Store(quad, Stored(a, "TakeFour", 0), Stored(a, "TakePair", 0));
            quad.Invoke("1", "2", "3", "4");
            return Drain();
        }

        public static string Describe()
        {
            return new FloatEvent().ToString();
        }

        // The holder's event, invoked twice.
        public static string InvokeHeld(EventHolder holder, float value)
        {
            holder.onValue.Invoke(value);
            holder.onValue.Invoke(value + 1f);
            return Drain() + " lookups " + CountingEvent.lookups;
        }

        public static void StoreHeld(EventHolder holder)
        {
            CountingEvent.lookups = 0;
            Store(holder.onValue, Stored(holder, "Heard", 0));
        }
    }
}
