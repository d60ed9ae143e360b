using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // An ICMP echo to a dotted IPv4 address, sent by the networking one at a time off the main
    // thread: isDone once it ended, time in milliseconds, -1 when no reply came.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Ping
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public Ping(string address)
        {
            Init(address);
        }

        ~Ping()
        {
            Cleanup();
        }

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string ip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init(string address);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }
}
