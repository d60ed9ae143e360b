using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Work that completes later; a coroutine that yields it resumes when it is done. The engine keeps
    // the native operation's address in the first field.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalDestroy();

        // Drops the operation's reference on the main thread; never throws.
        ~AsyncOperation()
        {
            InternalDestroy();
        }
    }
}
