using System;
using ZolvaEngine;

namespace ScriptGUITests
{
    // The one exception class the test copy's EndGUIFromException handles.
    public class HandledGUIException : Exception
    {
    }

    // What the next OnGUI calls do.
    public enum GUIAction
    {
        Record = 0,
        ThrowHandled = 1,
        ThrowUnhandled = 2
    }

    public class GUIScript : MonoBehaviour
    {
        public static GUIAction s_Action;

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

        void OnGUI()
        {
            GUIPassLog.Record("OnGUI");
            if (s_Action == GUIAction.ThrowHandled)
                throw new HandledGUIException();
            if (s_Action == GUIAction.ThrowUnhandled)
                throw new InvalidOperationException("the GUI failed");
        }
    }

    public class PlainScript : MonoBehaviour
    {
        void Update()
        {
        }
    }
}
