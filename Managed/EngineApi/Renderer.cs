using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of the components that draw. Reading material or materials gives the renderer its own
    // copies, which it then keeps; the shared material is the one other renderers may use too.
    [StructLayout(LayoutKind.Sequential)]
    public class Renderer : Component
    {
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Null when the renderer has no material slot; setting gives it at least one.
        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material[] materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int sortingLayerID
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int sortingOrder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
