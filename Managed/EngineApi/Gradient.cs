using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A colour ramp kept in an engine gradient; the engine holds its address in the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Gradient
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public Gradient()
        {
            Init();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        // The engine frees the gradient on the main thread; the call never throws.
        ~Gradient()
        {
            Cleanup();
        }
    }
}
