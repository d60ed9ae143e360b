using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The 2D physics body of a game object.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Rigidbody2D : Component
    {
        public Vector2 velocity
        {
            set { INTERNAL_set_velocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_velocity(ref Vector2 value);

        // A kinematic body is moved by the game only; clearing the flag makes it dynamic and wakes it.
        public extern bool isKinematic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Forces and impulses act on dynamic bodies only.
        public void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D.Force)
        {
            INTERNAL_CALL_AddForce(this, ref force, mode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddForce(Rigidbody2D self, ref Vector2 force, ForceMode2D mode);
    }
}
