using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The GUI's clip stack: a pushed rect clips and offsets everything drawn until its pop.
    internal static class GUIClip
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Pop();
    }
}
