using System;
using System.Text;

namespace ZolvaEngine
{
    // Recording doubles of the managed GUI pass, compiled only into the test copy of the engine
    // assembly that the script GUI tests load, where they join the engine's own GUIUtility. Every
    // call is appended to GUIPassLog.
    public partial class GUIUtility
    {
        internal static void BeginGUI(int secondMode, int instanceID, int layoutMode)
        {
            GUIPassLog.Record("BeginGUI(" + secondMode + "," + instanceID + "," + layoutMode + ")");
            if (GUIPassLog.throwInBeginGUI)
                throw new InvalidOperationException("BeginGUI failed");
        }

        internal static void EndGUI(int layoutMode)
        {
            GUIPassLog.Record("EndGUI(" + layoutMode + ")");
            if (GUIPassLog.throwInEndGUI)
                throw new InvalidOperationException("EndGUI failed");
        }

        // Takes one exception class of the tests as its own.
        internal static bool EndGUIFromException(Exception exception)
        {
            GUIPassLog.Record("EndGUIFromException(" + exception.GetType().Name + ")");
            return exception.GetType().FullName == "ScriptGUITests.HandledGUIException";
        }
    }

    // One log shared by the doubles, the test scripts and the engine-side recorders of the tests.
    public static class GUIPassLog
    {
        static readonly StringBuilder s_Log = new StringBuilder();
        public static bool throwInBeginGUI;
        public static bool throwInEndGUI;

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

        public static void Reset()
        {
            s_Log.Length = 0;
            throwInBeginGUI = false;
            throwInEndGUI = false;
        }

        public static void SetThrowInBeginGUI(bool value)
        {
            throwInBeginGUI = value;
        }

        public static void SetThrowInEndGUI(bool value)
        {
            throwInEndGUI = value;
        }
    }
}
