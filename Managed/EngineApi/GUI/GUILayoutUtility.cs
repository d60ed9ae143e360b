using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Automatic layout of GUI controls.
    public class GUILayoutUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Rect Internal_GetWindowRect(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
    }
}
