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

    // Control IDs, the copy buffer and the engine's side of the GUI passes.
    public partial class GUIUtility
    {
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

        // The built-in skin of the mode; null when the bundle has none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern GUISkin Internal_GetDefaultSkin(int skinMode);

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
