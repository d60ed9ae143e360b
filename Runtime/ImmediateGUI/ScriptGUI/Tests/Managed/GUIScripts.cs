using System;
using System.Reflection;
using System.Text;
using ZolvaEngine;

namespace ScriptGUITests
{
    // What the next OnGUI calls do.
    public enum GUIAction
    {
        Record = 0,
        ThrowExit = 1,
        ThrowUnhandled = 2,
        ThrowWrappedExit = 3,
        // Asks the layout for one control of 30 by 20 and records the rect it gets.
        AskForRect = 4,
        // Leaves the layout without a top level, so that ending a layout pass fails.
        BreakLayout = 5
    }

    // One log shared by the test scripts and the engine-side recorders of the tests.
    public static class GUIPassLog
    {
        static readonly StringBuilder s_Log = new StringBuilder();

        public static void Record(string entry)
        {
            s_Log.Append(entry).Append(';');
        }

        public static string Drain()
        {
            string log = s_Log.ToString();
            s_Log.Length = 0;
            return log;
        }
    }

    public class GUIScript : MonoBehaviour
    {
        public static GUIAction s_Action;
        static GUIStyle s_Unstretched;

        public static void SetAction(int action)
        {
            s_Action = (GUIAction)action;
        }

        void Main()
        {
            GUIPassLog.Record("Main");
        }

        void Start()
        {
            GUIPassLog.Record("Start");
        }

        // Records the skin the pass began with: the built-in skin, or none when its mode has none.
        void OnGUI()
        {
            GUISkin skin = GUI.skin;
            GUIPassLog.Record("OnGUI(" + (skin != null ? skin.name : "no skin") + ")");
            switch (s_Action)
            {
                case GUIAction.ThrowExit:
                    throw new ExitGUIException();
                case GUIAction.ThrowUnhandled:
                    throw new InvalidOperationException("the GUI failed");
                case GUIAction.ThrowWrappedExit:
                    throw new InvalidOperationException("leaving", new ExitGUIException());
                case GUIAction.AskForRect:
                    RecordRect();
                    break;
                case GUIAction.BreakLayout:
                    BreakLayout();
                    break;
            }
        }

        static void RecordRect()
        {
            if (s_Unstretched == null)
            {
                s_Unstretched = new GUIStyle();
                s_Unstretched.stretchWidth = false;
            }
            Rect r = GUILayoutUtility.GetRect(30, 20, s_Unstretched);
            GUIPassLog.Record("rect " + r.x + "," + r.y + "," + r.width + "," + r.height);
        }

        static void BreakLayout()
        {
            const BindingFlags any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;
            object current = typeof(GUILayoutUtility).GetField("current", any).GetValue(null);
            current.GetType().GetField("topLevel", any).SetValue(current, null);
        }
    }

    public class PlainScript : MonoBehaviour
    {
        void Update()
        {
        }
    }
}
