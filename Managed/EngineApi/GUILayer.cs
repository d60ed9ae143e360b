using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Makes its camera draw the legacy GUI's elements, and finds the element under a point.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUILayer : Behaviour
    {
        // The topmost element under a screen position (z plays no part), or null.
        public GUIElement HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern GUIElement INTERNAL_CALL_HitTest(GUILayer self, ref Vector3 screenPosition);
    }
}
