using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of the 2D colliders.
    [StructLayout(LayoutKind.Sequential)]
    public class Collider2D : Behaviour
    {
        // The body the collider's shapes are attached to; null for a collider on no body or without shapes.
        public extern Rigidbody2D attachedRigidbody
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
