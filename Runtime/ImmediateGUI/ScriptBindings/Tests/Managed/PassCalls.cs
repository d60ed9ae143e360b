using System;
using System.Reflection;
using ZolvaEngine;

namespace GUIBindingsTests
{
    // GUI passes as the engine runs them; the native test sets the current event's type and the GUI
    // depth around each call.
    public static class PassCalls
    {
        const BindingFlags Any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;

        static object InvokeUtility(string name, params object[] arguments)
        {
            try
            {
                return typeof(GUIUtility).GetMethod(name, Any).Invoke(null, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        static string Outcome(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static string Text(Rect r)
        {
            return r.x + "," + r.y + "," + r.width + "," + r.height;
        }

        // "<skin is the default skin> <its name> <rect the control got>" of one pass of the owner.
        public static string Pass(int owner)
        {
            InvokeUtility("BeginGUI", 0, owner, 1);
            GUISkin skin = GUI.skin;
            Rect rect = GUILayoutUtility.GetRect(30, 20, LayoutCalls.Unstretched());
            InvokeUtility("EndGUI", 1);
            return (skin == GUIUtility.GetDefaultSkin()) + " " + skin.name + " " + Text(rect);
        }

        // Whether EndGUI left the scratch content cleared.
        public static bool TempClearedAfterPass(int owner)
        {
            InvokeUtility("BeginGUI", 0, owner, 1);
            GUIContent.Temp("kept until the pass ends");
            InvokeUtility("EndGUI", 1);
            GUIContent scratch = (GUIContent)typeof(GUIContent).GetField("s_Text", BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
            return scratch.text == null;
        }

        public static string EndFromException(int which)
        {
            Exception exception;
            switch (which)
            {
                case 0:
                    exception = new ExitGUIException();
                    break;
                case 1:
                    exception = new TargetInvocationException(new ExitGUIException());
                    break;
                case 2:
                    exception = new InvalidOperationException();
                    break;
                default:
                    exception = null;
                    break;
            }
            return InvokeUtility("EndGUIFromException", exception).ToString();
        }

        public static string SkinOutsideAPass()
        {
            return Outcome(() => { GUISkin skin = GUI.skin; });
        }

        // A labelled group or a bare one at (10, 10, 20, 20), begun and ended.
        public static void Group(bool bare)
        {
            Rect rect = new Rect(10, 10, 20, 20);
            if (bare)
                GUI.BeginGroup(rect, GUIContent.none, GUIStyle.none);
            else
                GUI.BeginGroup(rect, new GUIContent("group"), new GUIStyle());
        }

        public static void EndGroup()
        {
            GUI.EndGroup();
        }

        // A vertical group with the style, or the empty style, holding one control.
        public static void Vertical(int owner, bool styled)
        {
            InvokeUtility("BeginGUI", 0, owner, 1);
            GUILayout.BeginVertical(new GUIContent("content"), styled ? new GUIStyle() : GUIStyle.none);
            GUILayoutUtility.GetRect(30, 20, GUIStyle.none);
            GUILayout.EndVertical();
            InvokeUtility("EndGUI", 1);
        }

        // "<open groups> <cursor>" after an area's begin, then after its end.
        public static string AreaInUsedEvent(int owner)
        {
            InvokeUtility("BeginGUI", 0, owner, 1);
            GUILayout.BeginArea(new Rect(5, 5, 50, 50), new GUIContent("area"), new GUIStyle());
            int begun = GUILayoutUtility.current.layoutGroups.Count;
            GUILayout.EndArea();
            int ended = GUILayoutUtility.current.layoutGroups.Count;
            GUILayout.EndArea();
            InvokeUtility("EndGUI", 1);
            return begun + " " + ended;
        }
    }
}
