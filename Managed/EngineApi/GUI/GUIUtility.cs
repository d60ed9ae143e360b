using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Whether a control takes keyboard focus: Keyboard and Native controls are visited by Tab.
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2
    }

    // Thrown to leave a GUI pass early; the pass ends without an error report.
    public sealed class ExitGUIException : Exception
    {
    }

    // Control IDs, the copy buffer and the engine's side of the GUI passes. The engine calls
    // BeginGUI, EndGUI and EndGUIFromException by name around each behaviour's OnGUI.
    public partial class GUIUtility
    {
        static int s_SkinMode;
        static int s_OwnerID;

        // The ID of the control asking: stable from pass to pass while the same controls ask in the
        // same order; counting up outside a pass.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetControlID(int hint, FocusType focus);

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal static GUISkin GetDefaultSkin()
        {
            return Internal_GetDefaultSkin(s_SkinMode);
        }

        // The built-in skin of the mode; null when the bundle has none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern GUISkin Internal_GetDefaultSkin(int skinMode);

        static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OwnerID = instanceID;
            GUI.skin = null;
            if (useGUILayout != 0)
            {
                GUILayoutUtility.SelectCache(instanceID, false);
                GUILayoutUtility.Begin(instanceID);
            }
            GUI.changed = false;
        }

        // Kind 1 lays out the pass's controls, kind 2 across the whole screen, after the layout event.
        static void EndGUI(int layoutType)
        {
            try
            {
                if (Event.current.type == EventType.Layout)
                {
                    if (layoutType == 1)
                        GUILayoutUtility.Layout();
                    else if (layoutType == 2)
                        GUILayoutUtility.LayoutFullScreen();
                }
                GUILayoutUtility.SelectCache(s_OwnerID, false);
                GUIContent.ClearStaticCache();
            }
            finally
            {
                Internal_ExitGUI();
            }
        }

        // True when the exception only meant to leave the pass.
        static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is ExitGUIException) && !(exception.InnerException is ExitGUIException))
                return false;
            Internal_ExitGUI();
            return true;
        }

        internal static void CheckOnGUI()
        {
            if (Internal_GetGUIDepth() <= 0)
                throw new ArgumentException("GUI functions can only be called from inside OnGUI.");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetGUIDepth();

        internal static extern bool mouseUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
