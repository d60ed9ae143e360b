using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of the values a coroutine yields to say when it resumes.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }

    // Resumes the coroutine after the given seconds of game time, in a later frame. The engine reads
    // the seconds as the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    // Resumes the coroutine after the next fixed step.
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    // Resumes the coroutine at the end of the frame, after rendering.
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // A running coroutine, as StartCoroutine answers it; yielding it waits until it ends. The engine
    // creates these and keeps its record's address in the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        private Coroutine()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();

        // An exception escaping a finalizer ends the process: the release never throws.
        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }
}
