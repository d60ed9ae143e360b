using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Controls at fixed rects.
    public class GUI
    {
        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, IntPtr style);
    }
}
