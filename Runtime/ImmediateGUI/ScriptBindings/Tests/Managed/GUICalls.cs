using System;
using System.Reflection;
using System.Runtime.Serialization;
using ZolvaEngine;

namespace GUIBindingsTests
{
    // What the GUI bindings' tests run on the managed side. Members the engine keeps internal are
    // reached by reflection.
    public static class GUICalls
    {
        const BindingFlags Any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

        static object Invoke(Type type, string name, object target, params object[] arguments)
        {
            try
            {
                return type.GetMethod(name, Any).Invoke(target, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        static object Get(Type type, string name, object target)
        {
            return type.GetField(name, Any).GetValue(target);
        }

        // "<exception class>: <message>" of what the call raised, or "none".
        static string Outcome(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // A wrapper whose constructor never ran: it holds no record. It is never finalised.
        static T WithoutRecord<T>()
        {
            T wrapper = (T)FormatterServices.GetUninitializedObject(typeof(T));
            GC.SuppressFinalize(wrapper);
            return wrapper;
        }

        public static string NullRecordOutcome(int which)
        {
            switch (which)
            {
                case 0:
                    return Outcome(() => { int left = WithoutRecord<RectOffset>().left; });
                case 1:
                    return Outcome(() => { string name = WithoutRecord<GUIStyle>().name; });
                case 2:
                    return Outcome(() => { EventType type = WithoutRecord<Event>().type; });
                case 3:
                    return Outcome(() => { WithoutRecord<GUIStyleState>().textColor = new Color(1, 1, 1, 1); });
                case 4:
                    return Outcome(() => Invoke(typeof(RectOffset), "INTERNAL_CALL_Remove", null, null, new Rect(0, 0, 1, 1)));
                case 5:
                    return Outcome(() => Event.PopEvent(null));
                default:
                    return Outcome(() => { bool active = WithoutRecord<TouchScreenKeyboard>().active; });
            }
        }

        public static Rect Remove(int left, int right, int top, int bottom, Rect rect)
        {
            return new RectOffset(left, right, top, bottom).Remove(rect);
        }

        public static GUIStyle NewStyle()
        {
            return new GUIStyle();
        }

        public static void SetMarginAndPadding(GUIStyle style, int margin, int padding)
        {
            style.margin.left = margin;
            style.padding.left = padding;
        }

        public static Event NewEvent()
        {
            return new Event();
        }

        public static string CommandNameOf(Event e)
        {
            return e.commandName;
        }

        public static bool EventsEqual(Event a, object b)
        {
            return a.Equals(b);
        }

        public static int EventHash(Event e)
        {
            return e.GetHashCode();
        }

        // The current event before and after the engine makes the master event current twice.
        public static string CurrentEventReport()
        {
            typeof(Event).GetField("s_Current", Any).SetValue(null, null);
            typeof(Event).GetField("s_MasterEvent", Any).SetValue(null, null);
            Event before = Event.current;
            Invoke(typeof(Event), "Internal_MakeMasterEventCurrent", null);
            Event first = Event.current;
            Invoke(typeof(Event), "Internal_MakeMasterEventCurrent", null);
            Event second = Event.current;
            return (before == null ? "null" : "set") + " " + (first != null && ReferenceEquals(first, second) ? "same" : "different");
        }

        public static void MakeMasterEventCurrent()
        {
            Invoke(typeof(Event), "Internal_MakeMasterEventCurrent", null);
        }

        public static bool PopInto(Event e)
        {
            return Event.PopEvent(e);
        }

        public static TouchScreenKeyboard OpenKeyboard(string text)
        {
            return TouchScreenKeyboard.Open(text, TouchScreenKeyboardType.Default, true, false);
        }

        // "text active done cancelled" after the keyboard's native object is gone and its text and
        // active flag were set.
        public static string KeyboardAfterDestroy(TouchScreenKeyboard keyboard)
        {
            Invoke(typeof(TouchScreenKeyboard), "Destroy", keyboard);
            keyboard.text = "typed";
            keyboard.active = true;
            return "'" + keyboard.text + "' " + keyboard.active + " " + keyboard.done + " " + keyboard.wasCanceled;
        }

        public static bool KeyboardSupported()
        {
            return TouchScreenKeyboard.isSupported;
        }

        public static void ExitGUI()
        {
            Invoke(typeof(GUIUtility), "Internal_ExitGUI", null);
        }

        public static int ControlID()
        {
            return GUIUtility.GetControlID(0, FocusType.Passive);
        }

        public static GUISkin NewSkin()
        {
            return ScriptableObject.CreateInstance<GUISkin>();
        }

        static GUIStyle Named(string name)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            return style;
        }

        // "<found by 'LABEL'> <custom found by 'label'> <slot keeps the built-in>"
        public static string LookupReport(GUISkin skin)
        {
            skin.customStyles = new GUIStyle[0];
            bool builtinByCase = ReferenceEquals(skin.GetStyle("LABEL"), skin.label);
            GUIStyle custom = Named("Label");
            skin.customStyles = new GUIStyle[] { custom };
            bool customWins = ReferenceEquals(skin.FindStyle("label"), custom);
            bool slotKept = !ReferenceEquals(skin.label, custom) && skin.label.name == "label";
            return builtinByCase + " " + customWins + " " + slotKept;
        }

        // "<later of two same-named wins> <a null entry is skipped> <count of styles enumerated>"
        public static string CustomStylesReport(GUISkin skin)
        {
            GUIStyle first = Named("Panel");
            GUIStyle second = Named("panel");
            skin.customStyles = new GUIStyle[] { first, null, second };
            int count = 0;
            foreach (GUIStyle style in skin)
                count += style != null ? 1 : 0;
            return ReferenceEquals(skin.FindStyle("PANEL"), second) + " " + (skin.FindStyle("") == null) + " " + count;
        }

        public static IntPtr ErrorStyleRecord(GUISkin skin)
        {
            GUIStyle unknown = skin.GetStyle("no such style");
            GUIStyle again = skin.GetStyle("no such style either");
            return ReferenceEquals(unknown, again) ? (IntPtr)Get(typeof(GUIStyle), "m_Ptr", unknown) : IntPtr.Zero;
        }

        public static void SetFont(GUISkin skin, Font font)
        {
            skin.font = font;
        }

        public static void MakeCurrent(GUISkin skin)
        {
            Invoke(typeof(GUISkin), "MakeCurrent", skin);
        }

        public static float LineHeight(GUIStyle style)
        {
            return style.lineHeight;
        }

        // "<same object> <its text>" of two Temp calls.
        public static string TempReport()
        {
            GUIContent first = (GUIContent)Invoke(typeof(GUIContent), "Temp", null, "first");
            GUIContent second = (GUIContent)Invoke(typeof(GUIContent), "Temp", null, "second");
            return ReferenceEquals(first, second) + " " + second.text;
        }

        public static GUIContent NewContent(string text, Texture image)
        {
            GUIContent content = new GUIContent(text);
            typeof(GUIContent).GetField("m_Image", Any).SetValue(content, image);
            return content;
        }
    }
}
